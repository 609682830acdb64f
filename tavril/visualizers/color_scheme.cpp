/*
 * Turns numbers into colours using a list of colours and a list of start values. A uniform scheme
 * computes the bin from the range, while an explicit one searches the start values. Adding an
 * explicit colour appends to both lists; addColor, setRange and loading a built-in table respread
 * the start values evenly instead.
 */
#include "tavril/visualizers/color_scheme.h"

#include "tavril/scene/saturating_cast.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavril {

namespace {

const std::array<Spectrum, 11> resolutionColors = {
    Spectrum(0.4f, 0.0f, 0.0f),
    Spectrum(0.3f, 0.3f, 0.0f),
    Spectrum(0.65f, 0.65f, 0.0f),
    Spectrum(1.0f, 1.0f, 0.0f),
    Spectrum(0.5f, 1.0f, 0.0f),
    Spectrum(0.0f, 1.0f, 0.0f),
    Spectrum(0.0f, 1.0f, 0.5f),
    Spectrum(0.0f, 1.0f, 1.0f),
    Spectrum(0.0f, 0.0f, 1.0f),
    Spectrum(0.5f, 0.0f, 1.0f),
    Spectrum(1.0f, 0.0f, 1.0f),
};

const std::array<Spectrum, 12> radiationColors = {
    Spectrum(0.5f, 0.0f, 0.0f),
    Spectrum(1.0f, 0.0f, 0.0f),
    Spectrum(1.0f, 0.33f, 0.0f),
    Spectrum(1.0f, 0.67f, 0.0f),
    Spectrum(1.0f, 1.0f, 0.0f),
    Spectrum(0.0f, 1.0f, 0.0f),
    Spectrum(0.0f, 1.0f, 1.0f),
    Spectrum(0.0f, 0.67f, 1.0f),
    Spectrum(0.0f, 0.0f, 1.0f),
    Spectrum(0.357f, 0.051f, 1.0f),
    Spectrum(0.525f, 0.0f, 0.776f),
    Spectrum(1.0f, 0.51f, 1.0f),
};

} // namespace

ColorScheme::ColorScheme(int tableKind)
{
    setDefaultColors(tableKind);
}

Spectrum ColorScheme::color(double value) const
{
    if (m_colorCount <= 0) {
        return Spectrum::White();
    }
    if (m_uniform) {
        // With 11 colours over 0 to 1, 0.5 gives floor(5.5) = 5; the end value 1 gives 11, which
        // the clamp brings back to the last index, 10.
        const double bin = std::floor((value - m_startValue) / (m_endValue - m_startValue) * double(m_colorCount));
        return m_colors[std::clamp(saturatingCast<int>(bin), 0, m_colorCount - 1)];
    }
    // Searching from the top finds the last start at or below the value: with starts 0, 10, 20, a
    // value of 15 stops at index 1. NaN fails each comparison and falls through to the first
    // colour.
    for (int i = m_colorCount - 1; i >= 1; --i) {
        if (m_startValues[i] <= value) {
            return m_colors[i];
        }
    }
    return m_colors[0];
}

Spectrum ColorScheme::colorAt(int index) const
{
    if (index < 0 || index >= m_colorCount) {
        return Spectrum::White();
    }
    return m_colors[index];
}

double ColorScheme::startValueAt(int index) const
{
    if (index < 0 || index >= m_colorCount || index >= int(m_startValues.size())) {
        return 0.0;
    }
    return m_startValues[index];
}

void ColorScheme::addColor(const Spectrum& color)
{
    m_colors.push_back(color);
    ++m_colorCount;
    updateStartValues();
}

bool ColorScheme::addColorAt(const Spectrum& color, double value)
{
    if (m_colorCount <= 0) {
        m_uniform = false;
        // A scheme without colours may still hold start values from colours cleared earlier; left
        // in place they would put the new ones out of step with their colours.
        m_startValues.clear();
    } else if (m_uniform) {
        return false;
    } else if (value < m_startValues.back()) {
        m_startValue = value;
        return false;
    }
    m_colors.push_back(color);
    m_startValues.push_back(value);
    ++m_colorCount;
    m_endValue = value;
    return true;
}

bool ColorScheme::setRange(double start, double end)
{
    // Written so that NaN is refused too; a range of zero width would make color divide by zero.
    if (!(start < end)) {
        return false;
    }
    m_startValue = start;
    m_endValue = end;
    updateStartValues();
    return true;
}

void ColorScheme::setDefaultColors(int tableKind)
{
    m_colors.clear();
    m_colorCount = 0;
    if (tableKind == ResolutionMap) {
        m_colors.assign(resolutionColors.begin(), resolutionColors.end());
    } else if (tableKind == RadiationMap) {
        m_colors.assign(radiationColors.begin(), radiationColors.end());
    } else {
        return;
    }
    m_colorCount = int(m_colors.size());
    updateStartValues();
}

void ColorScheme::updateStartValues()
{
    m_startValues.clear();
    for (int i = 0; i < m_colorCount; ++i) {
        // Four colours over 0 to 1 start at 0, 0.25, 0.5 and 0.75.
        m_startValues.push_back(m_startValue + (m_endValue - m_startValue) / double(m_colorCount) * double(i));
    }
}

} // namespace tavril
