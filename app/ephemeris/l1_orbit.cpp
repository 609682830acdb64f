/*
 * Computes a moon's state by summing periodic series into equinoctial elements, adding Chebyshev
 * corrections and converting the elements to position and velocity. Time is counted in days from
 * the theory's epoch; the semi-major axis and gravitational parameter are brought to kilometres
 * and seconds before the conversion. A fixed rotation then carries the result from Jupiter's
 * equator to the J2000 equator.
 */
#include "app/ephemeris/l1_orbit.h"

#include "app/ephemeris/equinoctial_elements.h"
#include "app/ephemeris/satellite_theory_tables.h"
#include "common/constants.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr int kSatelliteCount = 4;
constexpr double kBoundingRadii[kSatelliteCount] = { 430000.0, 680000.0, 1100000.0, 1900000.0 };

// Days from the theory's epoch, JD 2433282.5 (1950 January 1.0), to J2000.0.
constexpr double kDaysFromEpochToJ2000 = kJ2000JulianDate - 2433282.5;
constexpr double kDaysPerJulianYear = 365.25;

// The theory's own convergence of the eccentric longitude.
constexpr double kL1EccentricLongitudeTolerance = 1e-12;

// Values of the five Chebyshev corrections (λ, k, h, q, p). The argument is
// held inside the fit interval: beyond it the polynomials grow without bound.
void chebyshevCorrections(const L1Satellite& moon, double days, double (&corrections)[5])
{
    // Maps the fit interval onto −1 to 1, with its centre at 0, which is where Chebyshev
    // polynomials are bounded by 1.
    const double tau
        = std::clamp((days / kDaysPerJulianYear - kL1ChebyshevCentreYears) / kL1ChebyshevHalfSpanYears, -1.0, 1.0);
    double polynomials[9];
    polynomials[0] = 1.0;
    polynomials[1] = tau;
    // Each polynomial follows from the two before it, so the first two must be set beforehand.
    // With tau = 0.5 the next ones are −0.5 and −1.
    for (int m = 2; m < 9; ++m) {
        polynomials[m] = 2.0 * tau * polynomials[m - 1] - polynomials[m - 2];
    }
    for (int j = 0; j < 5; ++j) {
        double sum = 0.0;
        for (int m = 8; m >= 0; --m) {
            sum += moon.chebyshev[m][j] * polynomials[m];
        }
        // The loop adds the constant coefficient in full, since polynomial 0 is 1, but the series
        // counts it by half.
        corrections[j] = sum - moon.chebyshev[0][j] / 2.0;
    }
}

} // namespace

// The tables are indexed with satellite as given, so it must be within 0 to 3 before this runs.
// The mean motion is in radians per day, so 2π over it is a period in days.
L1Orbit::L1Orbit(int satellite)
    : SatelliteTheoryOrbit(
        satellite, kBoundingRadii[satellite], kTwoPi / kL1Satellites[satellite].meanMotion * kSecondsPerDay)
{
}

tavril::CountedPtr<L1Orbit> L1Orbit::create(int satellite)
{
    return createOrbit<L1Orbit>("L1Orbit", satellite, kSatelliteCount);
}

const Eigen::Matrix3d& L1Orbit::jovianEquatorToJ2000()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The inclination about X acts first, then the node about Z.
    static const Eigen::Matrix3d rotation = (Eigen::AngleAxisd(kL1EquatorNode, Eigen::Vector3d::UnitZ())
        * Eigen::AngleAxisd(kL1EquatorInclination, Eigen::Vector3d::UnitX()))
                                                .toRotationMatrix();
    return rotation;
}

tavril::StateVector L1Orbit::state(double t) const
{
    const L1Satellite& moon = kL1Satellites[m_satellite];
    // At t = 0 this is 2451545.0 − 2433282.5 = 18262.5 days.
    const double x = t / kSecondsPerDay + kDaysFromEpochToJ2000;

    double corrections[5];
    chebyshevCorrections(moon, x, corrections);

    const double a = sumCosines(moon.a, x);
    const std::complex<double> z = sumExponentials(moon.z, x);
    const std::complex<double> zeta = sumExponentials(moon.zeta, x);
    EquinoctialElements elements;
    // The corrections are indexed in the order λ, k, h, q, p, which must match the assignments
    // here.
    elements.lambda = moon.lambda0 + moon.meanMotion * x + sumSines(moon.lambda, x) + corrections[0];
    elements.k = z.real() + corrections[1];
    elements.h = z.imag() + corrections[2];
    elements.q = zeta.real() + corrections[3];
    elements.p = zeta.imag() + corrections[4];

    // From au³/day² to km³/s².
    const double mu
        = moon.mu * kKilometersPerAu * kKilometersPerAu * kKilometersPerAu / (kSecondsPerDay * kSecondsPerDay);
    const double aKm = a * kKilometersPerAu;
    // Kepler's third law applied to the momentary semi-major axis, so n follows its periodic
    // terms; the table's mean motion serves only the longitude and the nominal period.
    const double n = std::sqrt(mu / (aKm * aKm * aKm));

    const tavril::StateVector jovian
        = equinoctialElementsToState(aKm, n, elements, 0.0, kL1EccentricLongitudeTolerance);
    // The rotation does not depend on time, so the velocity needs no extra term for a turning
    // frame.
    return tavril::StateVector(jovianEquatorToJ2000() * jovian.position, jovianEquatorToJ2000() * jovian.velocity);
}
