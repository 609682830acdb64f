/*
 * Builds a moon's equinoctial elements from constant parts plus periodic series, turns them into a
 * state in the frame of Mars's equator and rotates that to the J2000 equator. Time is counted in
 * days from the theory's epoch for the series, but from J2000.0 for the equator's orientation.
 */
#include "app/ephemeris/mars_sat_orbit.h"

#include "app/ephemeris/equinoctial_elements.h"
#include "app/ephemeris/satellite_theory_tables.h"
#include "common/constants.h"

#include <Eigen/Geometry>

#include <cmath>
#include <complex>

namespace {

constexpr int kSatelliteCount = 2;
constexpr double kBoundingRadii[kSatelliteCount] = { 10000.0, 25000.0 };
// In seconds: 0.3192 and 1.2621 days.
constexpr double kPeriodLengths[kSatelliteCount] = { 27578.88, 109045.44 };

// Days from the theory's epoch, JD 2445053.5, to J2000.0.
constexpr double kDaysFromEpochToJ2000 = 6491.5;
constexpr double kDaysPerJulianCentury = 36525.0;

} // namespace

MarsSatOrbit::MarsSatOrbit(int satellite)
    : SatelliteTheoryOrbit(satellite, kBoundingRadii[satellite], kPeriodLengths[satellite])
{
}

tavril::CountedPtr<MarsSatOrbit> MarsSatOrbit::create(int satellite)
{
    return createOrbit<MarsSatOrbit>("MarsSatOrbit", satellite, kSatelliteCount);
}

Eigen::Matrix3d MarsSatOrbit::marsEquatorToJ2000(double t)
{
    // Node N and inclination J of Mars's equator on the J2000 equator.
    const double centuries = t / kSecondsPerDay / kDaysPerJulianCentury;
    // The equator drifts, so the matrix is computed for each t and not kept. One century after
    // J2000.0 the node is at 47.57533 degrees.
    const double node = (47.68143 - 0.1061 * centuries) * kRadiansPerDegree;
    const double inclination = (37.1135 + 0.0609 * centuries) * kRadiansPerDegree;
    return (
        Eigen::AngleAxisd(node, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(inclination, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

tavril::StateVector MarsSatOrbit::state(double t) const
{
    const MarsSatSatellite& moon = kMarsSatSatellites[m_satellite];
    const double x = t / kSecondsPerDay + kDaysFromEpochToJ2000;

    // The six initial values are the constant parts of a, λ, k, h, q and p, in that order.
    const double a = moon.initial[0] + sumCosines(moon.a, x);
    const std::complex<double> z = sumExponentials(moon.z, x);
    const std::complex<double> zeta = sumExponentials(moon.zeta, x);
    EquinoctialElements elements;
    // The secular part is meanMotion · x + acceleration · x², so acceleration is the full
    // coefficient of x², without a factor of one half.
    elements.lambda = moon.initial[1] + sumCosines(moon.lambda, x) + (moon.meanMotion + moon.acceleration * x) * x;
    elements.k = moon.initial[2] + z.real();
    elements.h = moon.initial[3] + z.imag();
    elements.q = moon.initial[4] + zeta.real();
    elements.p = moon.initial[5] + zeta.imag();

    // Uses a and mu in the table's own units; the change to kilometres comes with the rotation
    // below.
    const double n = std::sqrt(moon.mu / (a * a * a));
    return rotatedToKilometres(equinoctialElementsToState(a, n, elements, 0.0), marsEquatorToJ2000(t));
}
