#pragma once

#include <Eigen/Core>

namespace tavril {

// A colour of the rendering core: red, green and blue held in a four-float
// slot whose fourth value is always 0. All four floats travel together: the
// fixed-function binding passes them as GL colour vectors, so the fourth is
// the alpha of ambient, specular and emission colours.
class Spectrum {
public:
    // Black.
    Spectrum() = default;
    Spectrum(float red, float green, float blue)
        : m_components { red, green, blue, 0.0f }
    {
    }

    static Spectrum Black() { return Spectrum(); }
    static Spectrum White() { return Spectrum(1.0f, 1.0f, 1.0f); }

    float red() const { return m_components[0]; }
    float green() const { return m_components[1]; }
    float blue() const { return m_components[2]; }

    // The four floats, for GL's colour vectors.
    const float* data() const { return m_components; }
    Eigen::Vector3f toVector3() const { return Eigen::Vector3f(red(), green(), blue()); }

    // True when every one of the four floats lies within tolerance of zero.
    bool isZero(float tolerance) const;

    Spectrum operator+(const Spectrum& other) const;
    Spectrum operator*(const Spectrum& other) const;
    Spectrum operator*(float factor) const;

    // Exact comparison of all four floats.
    bool operator==(const Spectrum& other) const;
    bool operator!=(const Spectrum& other) const { return !(*this == other); }

private:
    float m_components[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};

} // namespace tavril
