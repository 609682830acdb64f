#include "tavril/geometry/fade_range.h"

#include <algorithm>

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

bool FadeRange::isTransparentThroughout(float low, float high) const
{
    if (!(low <= high)) {
        return false;
    }
    if (high < m_minimum) {
        return true;
    }
    // opacity() returns 0 from its last branch only once value has passed
    // every threshold before it; a width of either sign is allowed for.
    const float fadedOut
        = std::max(std::max(std::max(m_minimum, m_minimum + m_fadeInWidth), m_maximum - m_fadeOutWidth), m_maximum);
    return low >= fadedOut;
}

} // namespace tavril
