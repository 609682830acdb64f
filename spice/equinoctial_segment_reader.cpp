#include "spice/equinoctial_segment_reader.h"

#include "common/constants.h"
#include "spice/text_utilities.h"

#include <cmath>

namespace spice {

namespace {

// Newton's method on the equinoctial Kepler equation converges in a few steps
// for the eccentricities an ellipse can have.
constexpr int kMaxKeplerIterations = 100;

// A number with its time derivative, so that the velocity is the exact
// derivative of the position model.
struct Dual {
    double value;
    double rate;
};

Dual operator+(Dual a, Dual b)
{
    return { a.value + b.value, a.rate + b.rate };
}
Dual operator-(Dual a, Dual b)
{
    return { a.value - b.value, a.rate - b.rate };
}
Dual operator*(Dual a, Dual b)
{
    return { a.value * b.value, a.rate * b.value + a.value * b.rate };
}
Dual operator/(Dual a, Dual b)
{
    return { a.value / b.value, (a.rate * b.value - a.value * b.rate) / (b.value * b.value) };
}
Dual operator*(double a, Dual b)
{
    return { a * b.value, a * b.rate };
}
Dual sin(Dual a)
{
    return { std::sin(a.value), std::cos(a.value) * a.rate };
}
Dual cos(Dual a)
{
    return { std::cos(a.value), -std::sin(a.value) * a.rate };
}
Dual sqrt(Dual a)
{
    const double root = std::sqrt(a.value);
    return { root, 0.5 * a.rate / root };
}
Dual constant(double value)
{
    return { value, 0.0 };
}

// The eccentric longitude F solving L = F + h cos F - k sin F.
Dual eccentricLongitude(Dual meanLongitude, Dual h, Dual k)
{
    double f = meanLongitude.value;
    for (int i = 0; i < kMaxKeplerIterations; ++i) {
        const double step = (f + h.value * std::cos(f) - k.value * std::sin(f) - meanLongitude.value)
            / (1.0 - h.value * std::sin(f) - k.value * std::cos(f));
        f -= step;
        if (std::fabs(step) <= 1e-15) {
            break;
        }
    }
    // One more Newton step in dual numbers carries the derivative: F' = (L' - h' cos F + k' sin F)/(1 - h sin F - k cos
    // F).
    const Dual fd = constant(f);
    const Dual residual = fd + h * cos(fd) - k * sin(fd) - meanLongitude;
    const Dual slope = constant(1.0 - h.value * std::sin(f) - k.value * std::cos(f));
    return fd - residual / slope;
}

} // namespace

std::unique_ptr<EquinoctialSegmentReader> EquinoctialSegmentReader::open(const DafArray& array)
{
    std::unique_ptr<EquinoctialSegmentReader> reader(new EquinoctialSegmentReader);
    if (array.size() < kElementCount) {
        array.invalid("it has " + std::to_string(array.size()) + " words, fewer than the "
            + std::to_string(kElementCount) + " of an element set");
        return nullptr;
    }
    if (!array.read(0, kElementCount, reader->m_elements.data())) {
        return nullptr;
    }
    const double* e = reader->m_elements.data();
    for (double value : reader->m_elements) {
        if (!std::isfinite(value)) {
            array.invalid("its elements are not all finite");
            return nullptr;
        }
    }
    if (!(e[1] > 0.0) || !(e[2] * e[2] + e[3] * e[3] < 1.0)) {
        array.invalid("its semi-major axis " + formatDouble(e[1]) + " km and eccentricity "
            + formatDouble(std::sqrt(e[2] * e[2] + e[3] * e[3])) + " do not describe an ellipse");
        return nullptr;
    }
    return reader;
}

bool EquinoctialSegmentReader::state(double et, double state[6])
{
    equinoctialState(m_elements.data(), et, state);
    return true;
}

void equinoctialState(const double elements[12], double et, double state[6])
{
    const double dt = et - elements[0];
    const double a = elements[1];
    // The line of apsides and the node turn at constant rates: (h, k) and (p, q) rotate.
    const Dual apsides = { std::fmod(elements[7] * dt, kTwoPi), elements[7] };
    const Dual node = { std::fmod(elements[9] * dt, kTwoPi), elements[9] };
    const Dual h = elements[2] * cos(apsides) + elements[3] * sin(apsides);
    const Dual k = elements[3] * cos(apsides) - elements[2] * sin(apsides);
    const Dual p = elements[5] * cos(node) + elements[6] * sin(node);
    const Dual q = elements[6] * cos(node) - elements[5] * sin(node);
    // Reducing the rate's contribution first keeps the mean longitude's rounding small.
    const Dual meanLongitude = { std::fmod(elements[4] + std::fmod(elements[8] * dt, kTwoPi), kTwoPi), elements[8] };

    const Dual f = eccentricLongitude(meanLongitude, h, k);
    const Dual beta = constant(1.0) / (constant(1.0) + sqrt(constant(1.0) - h * h - k * k));
    const Dual cosF = cos(f);
    const Dual sinF = sin(f);
    const Dual x = a * ((constant(1.0) - h * h * beta) * cosF + h * k * beta * sinF - k);
    const Dual y = a * ((constant(1.0) - k * k * beta) * sinF + h * k * beta * cosF - h);

    // The equinoctial axes f and g of the orbit plane in the centre's equatorial frame.
    const Dual scale = constant(1.0) / (constant(1.0) + p * p + q * q);
    const Dual fAxis[3] = { (constant(1.0) - p * p + q * q) * scale, 2.0 * p * q * scale, -2.0 * p * scale };
    const Dual gAxis[3] = { 2.0 * p * q * scale, (constant(1.0) + p * p - q * q) * scale, 2.0 * q * scale };
    Dual equatorial[3];
    for (int i = 0; i < 3; ++i) {
        equatorial[i] = x * fAxis[i] + y * gAxis[i];
    }

    // The equatorial frame's x axis is the ascending node of the centre's
    // equator, at right ascension ra + 90 degrees, and its z axis the pole.
    const double ra = elements[10];
    const double dec = elements[11];
    const double node0[3] = { std::cos(ra + kHalfPi), std::sin(ra + kHalfPi), 0.0 };
    const double pole[3] = { std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec) };
    const double third[3] = { pole[1] * node0[2] - pole[2] * node0[1], pole[2] * node0[0] - pole[0] * node0[2],
        pole[0] * node0[1] - pole[1] * node0[0] };
    for (int i = 0; i < 3; ++i) {
        const Dual value = node0[i] * equatorial[0] + third[i] * equatorial[1] + pole[i] * equatorial[2];
        state[i] = value.value;
        state[i + 3] = value.rate;
    }
}

} // namespace spice
