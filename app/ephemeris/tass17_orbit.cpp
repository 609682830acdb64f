/*
 * Turns a time into the position and velocity of one Saturnian satellite by summing trigonometric
 * series held in constant tables. state() first evaluates seven long-period longitude terms,
 * because the grouped series take their argument shifts from them. The sums then correct the
 * tabulated starting values into a mean motion and a set of equinoctial elements, which become a
 * state in the frame of Saturn's equator and finally in ICRF axes.
 */
#include "app/ephemeris/tass17_orbit.h"

#include "app/ephemeris/equinoctial_elements.h"
#include "app/ephemeris/satellite_theory_tables.h"
#include "common/constants.h"
#include "tavril/scene/inertial_frame.h"

#include <cmath>
#include <complex>

namespace {

constexpr int kSatelliteCount = 8;
constexpr double kBoundingRadii[kSatelliteCount]
    = { 200000.0, 250000.0, 300000.0, 400000.0, 550000.0, 1300000.0, 3800000.0, 1600000.0 };

// Satellites whose long-period longitude series shift the arguments: all but Hyperion.
constexpr int kLongPeriodCount = 7;

// Days from J2000.0 to the theory's epoch, JD 2444240.0.
constexpr double kEpochOffsetDays = 7305.0;

// Saturn's equator on the J2000 ecliptic: node 169.5291°, inclination 28.0512°.
const Eigen::Matrix3d& saturnEquatorToEcliptic()
{
    static const double rows[3][3] = {
        { -0.9833473364922412, -0.1603871593615652, 0.0854632957797842 },
        { 0.1817361158757801, -0.8678312794665074, 0.4624292968291581 },
        { 0.0, 0.4702603847778936, 0.8825277165667645 },
    };
    // The rows are written in reading order while Eigen stores matrices by column, so the map must
    // say RowMajor. Without it the matrix would be transposed, which for a rotation is its
    // inverse.
    static const Eigen::Matrix3d rotation = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(&rows[0][0]);
    return rotation;
}

double argumentShift(const TASS17Group& group, const double (&longPeriod)[kLongPeriodCount])
{
    double shift = 0.0;
    for (int k = 0; k < kLongPeriodCount; ++k) {
        shift += group.multipliers[k] * longPeriod[k];
    }
    return shift;
}

// Σ over the groups, last to first, of each group's series at x shifted by
// its argument shift; sum(series, x, shift) evaluates one group.
template <typename Value, typename Sum>
Value sumGroups(const TASS17Groups& groups, int first, double x, const double (&longPeriod)[kLongPeriodCount], Sum sum)
{
    Value total {};
    for (int g = groups.count - 1; g >= first; --g) {
        total += sum(groups.groups[g].series, x, argumentShift(groups.groups[g], longPeriod));
    }
    return total;
}

} // namespace

// The index reads both tables while the base class is being initialised, so it must already lie in
// 0 to 7. Mean motion is in radians per day, which makes the last argument a period in seconds.
TASS17Orbit::TASS17Orbit(int satellite)
    : SatelliteTheoryOrbit(
        satellite, kBoundingRadii[satellite], kTwoPi / kTASS17Satellites[satellite].meanMotion * kSecondsPerDay)
{
}

tavril::CountedPtr<TASS17Orbit> TASS17Orbit::create(int satellite)
{
    return createOrbit<TASS17Orbit>("TASS17Orbit", satellite, kSatelliteCount);
}

Eigen::Matrix3d TASS17Orbit::saturnEquatorToIcrf()
{
    // The right-hand factor acts first: Saturn's equator to the ecliptic, then the ecliptic to
    // ICRF.
    return tavril::InertialFrame::eclipticJ2000()->orientation().toRotationMatrix() * saturnEquatorToEcliptic();
}

tavril::StateVector TASS17Orbit::state(double t) const
{
    // The series count days from the theory's epoch, so t = 0 gives x = 7305.
    const double x = t / kSecondsPerDay + kEpochOffsetDays;

    double longPeriod[kLongPeriodCount];
    // All seven are needed whichever satellite is asked for, since a group's multipliers can mix
    // them. These series are themselves summed without a shift.
    for (int j = 0; j < kLongPeriodCount; ++j) {
        longPeriod[j] = sumSines(kTASS17Satellites[j].lambdaGroups.groups[0].series, x);
    }

    const TASS17Satellite& moon = kTASS17Satellites[m_satellite];
    const double meanMotionOffset
        = moon.initial[0] + sumGroups<double>(moon.meanMotionGroups, 0, x, longPeriod, sumCosines);
    // The series give a relative correction: a sum of 0.001 raises the mean motion by a tenth of a
    // percent.
    const double n = moon.meanMotion * (1.0 + meanMotionOffset);

    // The long-period group of the longitude is already summed as the satellite's own L.
    const int firstLambdaGroup = moon.longPeriodSeries ? 1 : 0;
    double lambda = moon.initial[1] + sumGroups<double>(moon.lambdaGroups, firstLambdaGroup, x, longPeriod, sumSines);
    if (moon.longPeriodSeries) {
        lambda += longPeriod[m_satellite];
    }

    const std::complex<double> z = sumGroups<std::complex<double>>(moon.zGroups, 0, x, longPeriod, sumExponentials);
    const std::complex<double> zeta
        = sumGroups<std::complex<double>>(moon.zetaGroups, 0, x, longPeriod, sumExponentials);
    EquinoctialElements elements;
    // The steady advance uses the tabulated mean motion, not the corrected n, which serves the
    // semi-major axis and the conversion to a state.
    elements.lambda = lambda + moon.meanMotion * x;
    elements.k = moon.initial[2] + z.real();
    elements.h = moon.initial[3] + z.imag();
    elements.q = moon.initial[4] + zeta.real();
    elements.p = moon.initial[5] + zeta.imag();

    // Kepler's third law, a³ = mu / n².
    const double a = std::cbrt(moon.mu / (n * n));
    return rotatedToKilometres(equinoctialElementsToState(a, n, elements, 0.0), saturnEquatorToIcrf());
}
