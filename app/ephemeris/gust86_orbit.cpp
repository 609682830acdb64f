/*
 * Computes a satellite's state from trigonometric series. state() turns the time into 15
 * fundamental angles, and every series is summed over integer-style combinations of these. The
 * sums give the mean motion and the equinoctial elements, which become a position and velocity in
 * the elements' frame and are then rotated to J2000 axes in km and km/s. Nothing is carried over
 * between calls.
 */
#include "app/ephemeris/gust86_orbit.h"

#include "app/ephemeris/equinoctial_elements.h"
#include "app/ephemeris/satellite_theory_tables.h"
#include "common/constants.h"

#include <cmath>
#include <complex>

namespace {

constexpr int kSatelliteCount = 5;
// Indexed by satellite number, 0 to 4, like the theory's tables.
constexpr double kBoundingRadii[kSatelliteCount] = { 140000.0, 200000.0, 270000.0, 440000.0, 590000.0 };

// Days from J2000.0 to the theory's epoch, JD 2444239.5 (1980 January 1.0).
constexpr double kEpochOffsetDays = 7305.5;

double argumentOf(const Gust86Term& term, const double (&fundamentals)[15])
{
    double angle = 0.0;
    for (int j = 0; j < 15; ++j) {
        angle += term.multipliers[j] * fundamentals[j];
    }
    return angle;
}

// Σ A·e^(i·argument): the real part sums the cosine series, the imaginary part the sine series.
std::complex<double> sumExponentials(const Gust86Series& series, const double (&fundamentals)[15])
{
    double real = 0.0;
    double imaginary = 0.0;
    // Runs from the last term to the first; the direction affects only rounding.
    for (int i = series.count - 1; i >= 0; --i) {
        const double angle = argumentOf(series.terms[i], fundamentals);
        real += series.terms[i].amplitude * std::cos(angle);
        imaginary += series.terms[i].amplitude * std::sin(angle);
    }
    return { real, imaginary };
}

} // namespace

// The period is that of the satellite's fundamental argument N.
Gust86Orbit::Gust86Orbit(int satellite)
    : SatelliteTheoryOrbit(
        satellite, kBoundingRadii[satellite], kTwoPi / kGust86Arguments[satellite].rate * kSecondsPerDay)
{
}

tavril::CountedPtr<Gust86Orbit> Gust86Orbit::create(int satellite)
{
    // The constructor indexes the tables with the number as given, so one outside 0 to 4 must not
    // reach it.
    return createOrbit<Gust86Orbit>("Gust86Orbit", satellite, kSatelliteCount);
}

const Eigen::Matrix3d& Gust86Orbit::uranianEquatorToJ2000()
{
    static const double rows[3][3] = {
        { 0.9753205572598291, 0.061944378106761074, 0.2119261772583629 },
        { -0.22074285478455186, 0.2529905336992995, 0.9419492459363773 },
        { 0.004733143558215849, -0.9654836528287313, 0.2604206471702025 },
    };
    // Eigen stores matrices by column unless told otherwise; without RowMajor the rows would be
    // read as columns, giving the transpose, which is the inverse rotation.
    static const Eigen::Matrix3d rotation = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(&rows[0][0]);
    return rotation;
}

tavril::StateVector Gust86Orbit::state(double t) const
{
    // t is in seconds from J2000.0, d in days from the theory's epoch: t = 0 gives d = 7305.5.
    const double d = t / kSecondsPerDay + kEpochOffsetDays;
    double fundamentals[15];
    for (int j = 0; j < 15; ++j) {
        // fmod keeps the sign, so angles lie between −2π and 2π, which is enough for sines and
        // cosines.
        fundamentals[j] = std::fmod(kGust86Arguments[j].rate * d + kGust86Arguments[j].phase, kTwoPi);
    }

    const Gust86Satellite& moon = kGust86Satellites[m_satellite];
    // The mean motion is a cosine series, hence the real part; the correction to the longitude
    // below is a sine series, hence the imaginary part.
    const double n = sumExponentials(moon.meanMotion, fundamentals).real();
    const std::complex<double> z = sumExponentials(moon.z, fundamentals);
    const std::complex<double> zeta = sumExponentials(moon.zeta, fundamentals);
    EquinoctialElements elements;
    elements.lambda = moon.lambdaRate * d + moon.lambdaPhase + sumExponentials(moon.lambda, fundamentals).imag();
    elements.k = z.real();
    elements.h = z.imag();
    elements.q = zeta.real();
    elements.p = zeta.imag();

    // Kepler's third law, n²·a³ = μ: μ = 8 and n = 1 give a = 2. The conversion below expects a in
    // AU and n in radians per day.
    const double a = std::cbrt(moon.mu / (n * n));
    // The time step is 0 because lambda has already been advanced to d.
    return rotatedToKilometres(equinoctialElementsToState(a, n, elements, 0.0), uranianEquatorToJ2000());
}
