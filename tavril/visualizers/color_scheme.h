#pragma once

#include "tavril/render/spectrum.h"

#include <vector>

namespace tavril {

// Built-in colour tables a scheme can be filled with.
enum BuiltinColorTable : int {
    ResolutionMap = 0,
    RadiationMap = 1,
};

// Maps a number to a colour: either uniform (the colours split the range
// [startValue, endValue] into equal bins) or explicit (each colour starts at
// its own value). A plain value type.
class ColorScheme {
public:
    // Range 0 to 1, no colours, uniform.
    ColorScheme() = default;
    // As above, filled with the built-in table of that kind (BuiltinColorTable);
    // other kinds leave it empty.
    explicit ColorScheme(int tableKind);

    double startValue() const { return m_startValue; }
    double endValue() const { return m_endValue; }
    int colorCount() const { return m_colorCount; }
    bool isUniform() const { return m_uniform; }

    // The colour for a value. Uniform: bin floor((value − start) / (end − start)
    // × count) clamped to the colours, NaN giving the first and ±∞ the ends.
    // Explicit: the last colour starting at or below the value, else the first.
    // White for a scheme without colours.
    Spectrum color(double value) const;
    // White for an index out of range.
    Spectrum colorAt(int index) const;
    // 0 for an index out of range.
    double startValueAt(int index) const;

    // Appends a colour and spreads the start values evenly over the range.
    void addColor(const Spectrum& color);
    // Appends a colour starting at value; the first such colour makes the
    // scheme explicit. False, adding nothing, on a uniform scheme that has
    // colours already, and when value is below the last start value (which
    // then becomes the range's start).
    bool addColorAt(const Spectrum& color, double value);
    // False and no change unless start < end; else sets the range and spreads
    // the start values evenly over it.
    bool setRange(double start, double end);
    // Replaces the colours by a built-in table spread over the range; any
    // other kind leaves the scheme without colours.
    void setDefaultColors(int tableKind);

private:
    void updateStartValues();

    double m_startValue = 0.0;
    double m_endValue = 1.0;
    int m_colorCount = 0;
    std::vector<Spectrum> m_colors;
    std::vector<double> m_startValues;
    bool m_uniform = true;
};

} // namespace tavril
