#include "tavril/geometry/fade_range.h"

namespace tavril {

FadeRange::FadeRange(float minimum, float maximum, float fadeInWidth, float fadeOutWidth)
    : m_minimum(minimum)
    , m_maximum(maximum)
    , m_fadeInWidth(fadeInWidth)
    , m_fadeOutWidth(fadeOutWidth)
{
}

FadeRange::~FadeRange() = default;

float FadeRange::opacity(float value) const
{
    if (value < m_minimum) {
        return 0.0f;
    }
    if (value < m_minimum + m_fadeInWidth) {
        return (value - m_minimum) / m_fadeInWidth;
    }
    if (value < m_maximum - m_fadeOutWidth) {
        return 1.0f;
    }
    if (value < m_maximum) {
        return (m_maximum - value) / m_fadeOutWidth;
    }
    return 0.0f;
}

} // namespace tavril
