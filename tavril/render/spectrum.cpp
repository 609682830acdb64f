/*
 * Adds, multiplies and compares colours; results are built from red, green and blue alone, so
 * their fourth float is 0, while isZero() and the equality test read all four.
 */
#include "tavril/render/spectrum.h"

#include <cmath>

namespace tavril {

bool Spectrum::isZero(float tolerance) const
{
    for (float component : m_components) {
        // The negated <= makes a NaN component count as not zero.
        if (!(std::fabs(component) <= tolerance)) {
            return false;
        }
    }
    return true;
}

Spectrum Spectrum::operator+(const Spectrum& other) const
{
    return Spectrum(red() + other.red(), green() + other.green(), blue() + other.blue());
}

Spectrum Spectrum::operator*(const Spectrum& other) const
{
    return Spectrum(red() * other.red(), green() * other.green(), blue() * other.blue());
}

Spectrum Spectrum::operator*(float factor) const
{
    return Spectrum(red() * factor, green() * factor, blue() * factor);
}

bool Spectrum::operator==(const Spectrum& other) const
{
    for (int i = 0; i < 4; ++i) {
        if (m_components[i] != other.m_components[i]) {
            return false;
        }
    }
    return true;
}

} // namespace tavril
