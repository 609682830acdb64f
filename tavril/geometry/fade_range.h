#pragma once

#include "tavril/scene/object.h"

namespace tavril {

// Opacity over a range of values (pixels for labels): 0 below minimum, rising
// linearly over the fade-in width, 1, then falling over the fade-out width to
// 0 at maximum.
class FadeRange : public Object {
public:
    FadeRange(float minimum, float maximum, float fadeInWidth, float fadeOutWidth);
    ~FadeRange() override;

    float opacity(float value) const;
    // Whether opacity is 0 for every value from low to high: all of them lie
    // below the minimum, or all lie where opacity has fallen to 0 for good.
    // False when unsure, with NaN anywhere, or when low > high.
    bool isTransparentThroughout(float low, float high) const;

    float minimum() const { return m_minimum; }
    float maximum() const { return m_maximum; }
    float fadeInWidth() const { return m_fadeInWidth; }
    float fadeOutWidth() const { return m_fadeOutWidth; }

private:
    float m_minimum;
    float m_maximum;
    float m_fadeInWidth;
    float m_fadeOutWidth;
};

} // namespace tavril
