/*
 * Adds the pull of the Sun and Moon, and the resonance with the Earth's rotation, to a satellite's
 * mean elements. The constructor does the epoch work once: secular rates, coefficients of the
 * periodic terms and, for some orbits, the resonance coefficients. For a time in minutes from the
 * epoch, applySecular comes first and applyPeriodic second, because the former overwrites
 * eccentricity and inclination and would discard the periodic changes. applySecular also moves the
 * stored integrator point, so simultaneous calls on one object need a lock; applyPeriodic only
 * reads. Angles are in radians.
 */
#include "norad/deep_space_perturbations.h"

#include "common/constants.h"
#include "tavril/scene/saturating_cast.h"

#include <algorithm>
#include <cmath>

namespace {

// Solar and lunar mean motions (rad/min), orbit constants and eccentricities.
constexpr double kSolarMeanMotion = 1.19459e-5;
constexpr double kSolarConstant = 2.9864797e-6;
constexpr double kSolarEccentricity = 0.01675;
constexpr double kLunarMeanMotion = 1.5835218e-4;
constexpr double kLunarConstant = 4.7968065e-7;
constexpr double kLunarEccentricity = 0.05490;
// The Sun's orbit: cosine and sine of the obliquity and of its perigee longitude.
constexpr double kSolarCosInclination = 0.91744867;
constexpr double kSolarSinInclination = 0.39785416;
constexpr double kSolarSinPerigee = -0.98088458;
constexpr double kSolarCosPerigee = 0.1945905;

// Earth rotation rate, rad/min.
constexpr double kEarthRotationRate = 4.3752691e-3;

// Geopotential coefficients and phases of the synchronous resonance…
constexpr double kQ22 = 1.7891679e-6;
constexpr double kQ31 = 2.1460748e-6;
constexpr double kQ33 = 2.2123015e-7;
constexpr double kFasx2 = 0.13130908;
constexpr double kFasx4 = 2.8843198;
constexpr double kFasx6 = 0.37448087;
// …and of the half-day resonance.
constexpr double kG22 = 5.7686396;
constexpr double kG32 = 0.95240898;
constexpr double kG44 = 1.8014998;
constexpr double kG52 = 1.0508330;
constexpr double kG54 = 4.4108898;
constexpr double kRoot22 = 1.7891679e-6;
constexpr double kRoot32 = 3.7393792e-7;
constexpr double kRoot44 = 7.3636953e-9;
constexpr double kRoot52 = 1.1428639e-7;
constexpr double kRoot54 = 2.1765803e-9;

// Resonance bands of the mean motion, rad/min.
constexpr double kSynchronousLow = 0.0034906585;
// As periods, 2π / n, the synchronous band runs from 1200 to 1800 minutes, around the sidereal day
// of about 1436.
constexpr double kSynchronousHigh = 0.0052359877;
constexpr double kHalfDayLow = 8.26e-3;
// These limits correspond to periods of about 680 to 761 minutes.
constexpr double kHalfDayHigh = 9.24e-3;
constexpr double kHalfDayMinimumEccentricity = 0.5;

// Below 3° (or above 177°) the node's secular lunar-solar rate, which goes
// with 1 / sin i, is left out.
constexpr double kSmallInclination = 5.2359877e-2;
// Below 0.2 rad (or above π − 0.2) the periodic terms are applied in
// Lyddane's form, free of the 1 / sin i of the node.
constexpr double kLyddaneInclination = 0.2;

// The longest step of the resonance integrator, minutes.
constexpr double kMaximumStep = 720.0;
// Steps far beyond a year of propagation only lengthen; the trajectory never
// asks for more than a year.
constexpr double kMaximumStepCount = 8192.0;

// The third body's orbit about the Earth, with its constants: cosines and
// sines of its argument of perigee, of its inclination to the equator and of
// the satellite's node counted from its own.
struct ThirdBody {
    double cosPerigee, sinPerigee;
    double cosInclination, sinInclination;
    double cosNode, sinNode;
    double constant;
    double meanMotion;
    double eccentricity;
};

// The satellite's epoch quantities that the third-body terms need.
struct SatelliteOrbit {
    // betaSquared is 1 - e² and beta its root. Since beta is a divisor later, the eccentricity has
    // to stay below 1.
    double eccentricity, eccentricitySquared, betaSquared, beta;
    double cosInclination, sinInclination;
    double cosPerigee, sinPerigee;
    double inverseMeanMotion;
};

// The rates belong to eccentricity, inclination, mean anomaly, ω + cos i·Ω and the node, in that
// order. The last still carries a factor sin i, which the constructor divides out. In the periodic
// part, the coefficients ending in 2 and 3 go with the double true anomaly of the body, and those
// ending in 4 with its sine.
struct ThirdBodyTerms {
    double se, si, sl, sgh, sh; // secular rates
    DeepSpacePerturbations::PeriodicTerms periodic;
};

// Works by turning the body's orbit into the satellite's orbital frame, forming quadratic sums of
// the direction cosines, and scaling them by the body's strength. dropNodeRate clears only the
// secular node rate. The periodic h2 and h3 are still filled in, because applyPeriodic uses them
// at low inclination without dividing by sin i.
ThirdBodyTerms thirdBodyTerms(const ThirdBody& body, const SatelliteOrbit& orbit, bool dropNodeRate)
{
    // a1, a7 and a8 are the components of the direction to the body's perigee, with the first axis
    // along the satellite's node and the third along the pole. a3, a9 and a10 are the same for the
    // direction 90° ahead of that perigee.
    const double a1 = body.cosPerigee * body.cosNode + body.sinPerigee * body.cosInclination * body.sinNode;
    const double a3 = -body.sinPerigee * body.cosNode + body.cosPerigee * body.cosInclination * body.sinNode;
    const double a7 = -body.cosPerigee * body.sinNode + body.sinPerigee * body.cosInclination * body.cosNode;
    const double a8 = body.sinPerigee * body.sinInclination;
    const double a9 = body.sinPerigee * body.sinNode + body.cosPerigee * body.cosInclination * body.cosNode;
    const double a10 = body.cosPerigee * body.sinInclination;
    const double cosi = orbit.cosInclination;
    const double sini = orbit.sinInclination;
    // A turn by the inclination about the node gives the components within the orbital plane (a2,
    // a4) and along its normal (a5, a6).
    const double a2 = cosi * a7 + sini * a8;
    const double a4 = cosi * a9 + sini * a10;
    const double a5 = -sini * a7 + cosi * a8;
    const double a6 = -sini * a9 + cosi * a10;

    const double cosw = orbit.cosPerigee;
    const double sinw = orbit.sinPerigee;
    // A further turn by the argument of perigee: x1 and x2 lie along the satellite's perigee, x3
    // and x4 at 90° ahead of it. x5 to x8 are the normal components multiplied by its sine or
    // cosine.
    const double x1 = a1 * cosw + a2 * sinw;
    const double x2 = a3 * cosw + a4 * sinw;
    const double x3 = -a1 * sinw + a2 * cosw;
    const double x4 = -a3 * sinw + a4 * cosw;
    const double x5 = a5 * sinw;
    const double x6 = a6 * sinw;
    const double x7 = a5 * cosw;
    const double x8 = a6 * cosw;

    const double eqsq = orbit.eccentricitySquared;
    const double z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
    const double z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
    const double z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
    double z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * eqsq;
    double z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * eqsq;
    double z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * eqsq;
    const double z11 = -6.0 * a1 * a5 + eqsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
    const double z12 = -6.0 * (a1 * a6 + a3 * a5) + eqsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
    const double z13 = -6.0 * a3 * a6 + eqsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
    const double z21 = 6.0 * a2 * a5 + eqsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
    const double z22 = 6.0 * (a4 * a5 + a2 * a6) + eqsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
    const double z23 = 6.0 * a4 * a6 + eqsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
    // Each sum is doubled in place, so the right-hand side must still see the value from above.
    // For a circular orbit z1 becomes 6·(a1² + a2²) + z31.
    z1 = z1 + z1 + orbit.betaSquared * z31;
    z2 = z2 + z2 + orbit.betaSquared * z32;
    z3 = z3 + z3 + orbit.betaSquared * z33;

    const double s3 = body.constant * orbit.inverseMeanMotion;
    const double s2 = -0.5 * s3 / orbit.beta;
    const double s4 = s3 * orbit.beta;
    // The factor e makes s1 zero for a circular orbit, which then has neither a secular nor a
    // periodic change of eccentricity from these terms.
    const double s1 = -15.0 * orbit.eccentricity * s4;
    const double s5 = x1 * x3 + x2 * x4;
    const double s6 = x2 * x3 + x1 * x4;
    const double s7 = x2 * x4 - x1 * x3;
    const double zn = body.meanMotion;

    ThirdBodyTerms terms;
    terms.se = s1 * zn * s5;
    terms.si = s2 * zn * (z11 + z13);
    terms.sl = -zn * s3 * (z1 + z3 - 14.0 - 6.0 * eqsq);
    terms.sgh = s4 * zn * (z31 + z33 - 6.0);
    terms.sh = dropNodeRate ? 0.0 : -zn * s2 * (z21 + z23);
    terms.periodic.e2 = 2.0 * s1 * s6;
    terms.periodic.e3 = 2.0 * s1 * s7;
    terms.periodic.i2 = 2.0 * s2 * z12;
    terms.periodic.i3 = 2.0 * s2 * (z13 - z11);
    terms.periodic.l2 = -2.0 * s3 * z2;
    terms.periodic.l3 = -2.0 * s3 * (z3 - z1);
    terms.periodic.l4 = -2.0 * s3 * (-21.0 - 9.0 * eqsq) * body.eccentricity;
    terms.periodic.gh2 = 2.0 * s4 * z32;
    terms.periodic.gh3 = 2.0 * s4 * (z33 - z31);
    terms.periodic.gh4 = -18.0 * s4 * body.eccentricity;
    terms.periodic.h2 = -2.0 * s2 * z22;
    terms.periodic.h3 = -2.0 * s2 * (z23 - z21);
    return terms;
}

// Long-period terms of one third body at its mean anomaly: δe, δi, δL, δ(g + h), δh.
struct PeriodicValues {
    double e, i, l, gh, h;
};

} // namespace

// Evaluates the polynomial at the preceding midnight and adds the turn since then at the sidereal
// rate. Julian dates begin at noon, hence the shift by 0.5: 2451545.0 splits into midnight
// 2451544.5 and a fraction of 0.5, which gives 67310.55 s, or about 4.89496 rad. Subtracting the
// floor, rather than truncating, keeps the result from going negative for early dates.
double greenwichMeanSiderealTime(double julianDate)
{
    const double midnight = std::floor(julianDate - 0.5) + 0.5;
    const double dayFraction = julianDate - midnight;
    const double t = (midnight - kJ2000JulianDate) / 36525.0;
    const double seconds
        = 24110.54841 + t * (8640184.812866 + t * (0.093104 - t * 6.2e-6)) + 86636.555366976 * dayFraction;
    const double reduced = seconds - kSecondsPerDay * std::floor(seconds / kSecondsPerDay);
    return reduced * kTwoPi / kSecondsPerDay;
}

// meanMotion is in radians per minute and must not be zero, as its inverse scales all third-body
// terms. The three rates passed in are those found without the Sun and Moon; the resonance later
// combines them with the lunar-solar rates worked out here.
DeepSpacePerturbations::DeepSpacePerturbations(const TleElements& elements, double meanMotion, double semiMajorAxis,
    double meanAnomalyRate, double perigeeRate, double nodeRate)
    : m_epochInclination(elements.inclination)
    , m_epochEccentricity(elements.eccentricity)
    , m_sinInclination(std::sin(elements.inclination))
    , m_cosInclination(std::cos(elements.inclination))
    , m_meanMotion(meanMotion)
    , m_inverseSemiMajorAxis(1.0 / semiMajorAxis)
    , m_epochArgumentOfPerigee(elements.argumentOfPerigee)
    , m_zonalPerigeeRate(perigeeRate)
    , m_siderealTime(greenwichMeanSiderealTime(elements.epoch))
{
    // Days since 1900 January 0.5.
    const double day = elements.epoch - 2415020.0;

    // The Moon's orbit at the epoch.
    const double lunarNode = 4.5236020 - 9.2422029e-4 * day;
    const double sinLunarNode = std::sin(lunarNode);
    const double cosLunarNode = std::cos(lunarNode);
    // The cosine stays between 0.878 and 0.949, so the Moon's inclination to the equator swings
    // between about 18.3° and 28.6°. Its sine therefore never nears zero, and the divisions by it
    // below hold at any epoch.
    const double cosLunarInclination = 0.91375164 - 0.03568096 * cosLunarNode;
    const double sinLunarInclination = std::sqrt(1.0 - cosLunarInclination * cosLunarInclination);
    const double sinLunarEquatorNode = 0.089683511 * sinLunarNode / sinLunarInclination;
    // The sine is at most about 0.29 in size, so the root is real. The positive root is the right
    // one because the Moon's node on the equator stays close to the equinox.
    const double cosLunarEquatorNode = std::sqrt(1.0 - sinLunarEquatorNode * sinLunarEquatorNode);
    const double lunarLongitude = 4.7199672 + 0.22997150 * day;
    const double lunarPerigeeLongitude = 5.8351514 + 0.0019443680 * day;
    // Left unreduced, possibly many turns, since applyPeriodic only takes sines and cosines of
    // angles built from it.
    m_lunarMeanAnomaly = lunarLongitude - lunarPerigeeLongitude;
    // The perigee longitude is counted by way of the node on the ecliptic, while thirdBodyTerms
    // wants it from the node on the equator. This is the arc between the two nodes along the
    // Moon's orbit.
    const double nodeOffset = std::atan2(0.39785416 * sinLunarNode / sinLunarInclination,
        cosLunarEquatorNode * cosLunarNode + 0.91744867 * sinLunarEquatorNode * sinLunarNode);
    const double lunarPerigee = lunarPerigeeLongitude + nodeOffset - lunarNode;
    m_solarMeanAnomaly = 6.2565837 + 0.017201977 * day;

    const double eccentricity = elements.eccentricity;
    SatelliteOrbit orbit;
    orbit.eccentricity = eccentricity;
    orbit.eccentricitySquared = eccentricity * eccentricity;
    orbit.betaSquared = 1.0 - orbit.eccentricitySquared;
    orbit.beta = std::sqrt(orbit.betaSquared);
    orbit.cosInclination = m_cosInclination;
    orbit.sinInclination = m_sinInclination;
    orbit.cosPerigee = std::cos(elements.argumentOfPerigee);
    orbit.sinPerigee = std::sin(elements.argumentOfPerigee);
    orbit.inverseMeanMotion = 1.0 / meanMotion;

    const double sinNode = std::sin(elements.ascendingNode);
    const double cosNode = std::cos(elements.ascendingNode);
    // The Sun's node on the equator is the equinox, from which the satellite's node is already
    // counted, so the node goes in unchanged.
    const ThirdBody sun { kSolarCosPerigee, kSolarSinPerigee, kSolarCosInclination, kSolarSinInclination, cosNode,
        sinNode, kSolarConstant, kSolarMeanMotion, kSolarEccentricity };
    // The node counted from the Moon's own comes from the angle difference formulas, without
    // forming the angle itself.
    const ThirdBody moon { std::cos(lunarPerigee), std::sin(lunarPerigee), cosLunarInclination, sinLunarInclination,
        cosLunarEquatorNode * cosNode + sinLunarEquatorNode * sinNode,
        sinNode * cosLunarEquatorNode - cosNode * sinLunarEquatorNode, kLunarConstant, kLunarMeanMotion,
        kLunarEccentricity };

    // The node rate goes with 1 / sin i; for orbits near the equator it is
    // dropped, and with it the division.
    const bool nearEquator = m_sinInclination < std::sin(kSmallInclination);
    const ThirdBodyTerms solar = thirdBodyTerms(sun, orbit, nearEquator);
    const ThirdBodyTerms lunar = thirdBodyTerms(moon, orbit, nearEquator);
    const double solarNodeRate = nearEquator ? 0.0 : solar.sh / m_sinInclination;
    const double lunarNodeRate = nearEquator ? 0.0 : lunar.sh / m_sinInclination;
    m_eccentricityRate = solar.se + lunar.se;
    m_inclinationRate = solar.si + lunar.si;
    m_lunarSolarMeanAnomalyRate = solar.sl + lunar.sl;
    // sgh is the rate of ω + cos i·Ω, so the share of the node has to come off to leave the rate
    // of the perigee alone.
    m_lunarSolarPerigeeRate
        = solar.sgh - m_cosInclination * solarNodeRate + lunar.sgh - m_cosInclination * lunarNodeRate;
    m_lunarSolarNodeRate = solarNodeRate + lunarNodeRate;

    m_solar = solar.periodic;
    m_lunar = lunar.periodic;

    // Has to come last: it adds the lunar-solar rates set above into the rate of the resonant
    // longitude.
    initializeResonance(elements, meanAnomalyRate, nodeRate);
}

// Picks the resonance from the mean motion and, for the half-day band, the eccentricity, then
// computes the constant amplitudes that resonanceRates uses at every step. An orbit outside both
// bands returns early with no coefficients or integrator point set, and applySecular leaves before
// it would need them. A 12-hour orbit with an eccentricity of 0.1 is such a case.
void DeepSpacePerturbations::initializeResonance(const TleElements& elements, double meanAnomalyRate, double nodeRate)
{
    const double n = m_meanMotion;
    const double e = m_epochEccentricity;
    if (n > kSynchronousLow && n < kSynchronousHigh) {
        m_resonance = Resonance::Synchronous;
    } else if (n >= kHalfDayLow && n <= kHalfDayHigh && e >= kHalfDayMinimumEccentricity) {
        m_resonance = Resonance::HalfDay;
    } else {
        return;
    }

    const double eqsq = e * e;
    const double cosi = m_cosInclination;
    const double sini = m_sinInclination;
    const double cosi2 = cosi * cosi;
    const double aInverse = m_inverseSemiMajorAxis;

    if (m_resonance == Resonance::Synchronous) {
        // The g values depend on the eccentricity and the f values on the inclination. A circular
        // equatorial orbit gives 1 for each g, and f220 = 3, f311 = -1.5 and f330 = 15.
        const double g200 = 1.0 + eqsq * (-2.5 + 0.8125 * eqsq);
        const double g310 = 1.0 + 2.0 * eqsq;
        const double g300 = 1.0 + eqsq * (-6.0 + 6.60937 * eqsq);
        const double f220 = 0.75 * (1.0 + cosi) * (1.0 + cosi);
        const double f311 = 0.9375 * sini * sini * (1.0 + 3.0 * cosi) - 0.75 * (1.0 + cosi);
        const double f330 = 1.875 * (1.0 + cosi) * (1.0 + cosi) * (1.0 + cosi);
        // This local is the common factor 3n²/a², distinct from the member m_del1. The multipliers
        // 2 and 3 below match the multiples of the longitude in the sines these amplitudes go
        // with.
        const double del1 = 3.0 * n * n * aInverse * aInverse;
        m_del2 = 2.0 * del1 * f220 * g200 * kQ22;
        m_del3 = 3.0 * del1 * f330 * g300 * kQ33 * aInverse;
        m_del1 = del1 * f311 * g310 * kQ31 * aInverse;
        m_epochLongitude = elements.meanAnomaly + elements.ascendingNode + elements.argumentOfPerigee - m_siderealTime;
        // The epoch mean motion is taken out because resonanceRates adds the integrated one in its
        // place. At the epoch the two cancel and the plain sum of the rates is left.
        m_longitudeRateOffset = meanAnomalyRate + m_zonalPerigeeRate + nodeRate - kEarthRotationRate
            + m_lunarSolarMeanAnomalyRate + m_lunarSolarPerigeeRate + m_lunarSolarNodeRate - n;
    } else {
        const double eoc = e * eqsq;
        const double g201 = -0.306 - (e - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520;
        // The fits change at different eccentricities, so one orbit can mix branches. At e = 0.68
        // the set up to g422 comes from the upper fit, g520 from the quadratic, and g533, g521 and
        // g532 from the lower fit.
        if (e <= 0.65) {
            g211 = 3.616 - 13.247 * e + 16.290 * eqsq;
            g310 = -19.302 + 117.390 * e - 228.419 * eqsq + 156.591 * eoc;
            g322 = -18.9068 + 109.7927 * e - 214.6334 * eqsq + 146.5816 * eoc;
            g410 = -41.122 + 242.694 * e - 471.094 * eqsq + 313.953 * eoc;
            g422 = -146.407 + 841.880 * e - 1629.014 * eqsq + 1083.435 * eoc;
            g520 = -532.114 + 3017.977 * e - 5740.0 * eqsq + 3708.276 * eoc;
        } else {
            g211 = -72.099 + 331.819 * e - 508.738 * eqsq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * e - 2415.925 * eqsq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * e - 2366.899 * eqsq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * e - 7193.992 * eqsq + 3651.957 * eoc;
            g422 = -3581.69 + 16178.11 * e - 24462.77 * eqsq + 12422.52 * eoc;
            g520 = e > 0.715 ? -5149.66 + 29936.92 * e - 54087.36 * eqsq + 31324.56 * eoc
                             : 1464.74 - 4664.75 * e + 3763.64 * eqsq;
        }
        double g533, g521, g532;
        if (e < 0.7) {
            g533 = -919.2277 + 4988.61 * e - 9064.77 * eqsq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * e - 8491.4146 * eqsq + 5337.524 * eoc;
            g532 = -853.666 + 4690.25 * e - 8624.77 * eqsq + 5341.4 * eoc;
        } else {
            g533 = -37995.78 + 161616.52 * e - 229838.2 * eqsq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * e - 309468.16 * eqsq + 146349.42 * eoc;
            g532 = -40023.88 + 170470.89 * e - 242699.48 * eqsq + 115605.82 * eoc;
        }
        const double sini2 = sini * sini;
        // Every function here except f220 has a factor sin i, so for an equatorial orbit only the
        // d2201 term survives.
        const double f220 = 0.75 * (1.0 + 2.0 * cosi + cosi2);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * sini * (1.0 - 2.0 * cosi - 3.0 * cosi2);
        const double f322 = -1.875 * sini * (1.0 + 2.0 * cosi - 3.0 * cosi2);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 = 9.84375 * sini
            * (sini2 * (1.0 - 2.0 * cosi - 5.0 * cosi2) + 0.33333333 * (-2.0 + 4.0 * cosi + 6.0 * cosi2));
        const double f523 = sini
            * (4.92187512 * sini2 * (-2.0 - 4.0 * cosi + 10.0 * cosi2) + 6.56250012 * (1.0 + 2.0 * cosi - 3.0 * cosi2));
        const double f542 = 29.53125 * sini * (2.0 - 8.0 * cosi + cosi2 * (-12.0 + 8.0 * cosi + 10.0 * cosi2));
        const double f543 = 29.53125 * sini * (-2.0 - 8.0 * cosi + cosi2 * (12.0 + 8.0 * cosi - 10.0 * cosi2));

        // 3n²/aᵏ for the terms of order k = 2 … 5 (TEMP1 of the report), times
        // each order's root to give the terms' scale (TEMP).
        double orderScale = 3.0 * n * n * aInverse * aInverse;
        double termScale = orderScale * kRoot22;
        m_d2201 = termScale * f220 * g201;
        m_d2211 = termScale * f221 * g211;
        orderScale *= aInverse;
        termScale = orderScale * kRoot32;
        m_d3210 = termScale * f321 * g310;
        m_d3222 = termScale * f322 * g322;
        orderScale *= aInverse;
        // The factor 2 here and for kRoot54 goes with the terms whose sine holds twice the
        // longitude, namely d4410, d4422, d5421 and d5433.
        termScale = 2.0 * orderScale * kRoot44;
        m_d4410 = termScale * f441 * g410;
        m_d4422 = termScale * f442 * g422;
        orderScale *= aInverse;
        termScale = orderScale * kRoot52;
        m_d5220 = termScale * f522 * g520;
        m_d5232 = termScale * f523 * g532;
        termScale = 2.0 * orderScale * kRoot54;
        m_d5421 = termScale * f542 * g521;
        m_d5433 = termScale * f543 * g533;
        // The satellite makes two turns while the Earth makes one, so node and sidereal time count
        // double. The perigee is left out here because it enters the arguments of the sines
        // separately.
        m_epochLongitude = elements.meanAnomaly + 2.0 * elements.ascendingNode - 2.0 * m_siderealTime;
        m_longitudeRateOffset = meanAnomalyRate + 2.0 * nodeRate - 2.0 * kEarthRotationRate
            + m_lunarSolarMeanAnomalyRate + 2.0 * m_lunarSolarNodeRate - n;
    }
    m_integrationTime = 0.0;
    m_integratedLongitude = m_epochLongitude;
    m_integratedMeanMotion = n;
}

// Gives the derivatives at the integrator's current point, not at a time of the caller's choosing.
// The second rate comes from the chain rule: the derivative by longitude, times the rate of the
// longitude. The slow drift of the perigee is left out of that derivative.
void DeepSpacePerturbations::resonanceRates(
    double& meanMotionRate, double& meanMotionSecondRate, double& longitudeRate) const
{
    const double li = m_integratedLongitude;
    if (m_resonance == Resonance::Synchronous) {
        meanMotionRate = m_del1 * std::sin(li - kFasx2) + m_del2 * std::sin(2.0 * (li - kFasx4))
            + m_del3 * std::sin(3.0 * (li - kFasx6));
        meanMotionSecondRate = m_del1 * std::cos(li - kFasx2) + 2.0 * m_del2 * std::cos(2.0 * (li - kFasx4))
            + 3.0 * m_del3 * std::cos(3.0 * (li - kFasx6));
    } else {
        // The perigee moves with its zonal rate only, and is taken at the time the integrator has
        // reached. That time must therefore agree with the stored longitude.
        const double omega = m_epochArgumentOfPerigee + m_zonalPerigeeRate * m_integrationTime;
        const double twoOmega = omega + omega;
        const double twoLi = li + li;
        meanMotionRate = m_d2201 * std::sin(twoOmega + li - kG22) + m_d2211 * std::sin(li - kG22)
            + m_d3210 * std::sin(omega + li - kG32) + m_d3222 * std::sin(-omega + li - kG32)
            + m_d4410 * std::sin(twoOmega + twoLi - kG44) + m_d4422 * std::sin(twoLi - kG44)
            + m_d5220 * std::sin(omega + li - kG52) + m_d5232 * std::sin(-omega + li - kG52)
            + m_d5421 * std::sin(omega + twoLi - kG54) + m_d5433 * std::sin(-omega + twoLi - kG54);
        meanMotionSecondRate = m_d2201 * std::cos(twoOmega + li - kG22) + m_d2211 * std::cos(li - kG22)
            + m_d3210 * std::cos(omega + li - kG32) + m_d3222 * std::cos(-omega + li - kG32)
            + m_d5220 * std::cos(omega + li - kG52) + m_d5232 * std::cos(-omega + li - kG52)
            + 2.0
                * (m_d4410 * std::cos(twoOmega + twoLi - kG44) + m_d4422 * std::cos(twoLi - kG44)
                    + m_d5421 * std::cos(omega + twoLi - kG54) + m_d5433 * std::cos(-omega + twoLi - kG54));
    }
    longitudeRate = m_integratedMeanMotion + m_longitudeRateOffset;
    // Up to here the value is a derivative by longitude, so the longitude rate has to be known
    // before this product.
    meanMotionSecondRate *= longitudeRate;
}

// Moves the stored point to t with second-order Taylor steps, forward or backward. From the epoch,
// t = 1500 takes three steps of 500. A following t = 1000 goes back 500 in one step, while t = 700
// is nearer the epoch than 1500 and starts again from there.
void DeepSpacePerturbations::integrateResonance(double t)
{
    // Start again from the epoch when it is nearer than the last point.
    if (std::abs(t) < std::abs(t - m_integrationTime)) {
        m_integrationTime = 0.0;
        m_integratedLongitude = m_epochLongitude;
        m_integratedMeanMotion = m_meanMotion;
    }
    const double span = t - m_integrationTime;
    // The cap is applied while the count is still a double, before the cast. It takes effect
    // beyond 8192 · 720 = 5,898,240 minutes, about 11 years, from where steps grow longer than
    // 720.
    const double stepCount = std::min(std::ceil(std::abs(span) / kMaximumStep), kMaximumStepCount);
    const int steps = tavril::saturatingCast<int>(stepCount);
    // A repeated t gives no steps, and the test avoids dividing zero by zero.
    const double step = steps > 0 ? span / steps : 0.0;
    for (int i = 0; i < steps; ++i) {
        double meanMotionRate = 0.0;
        double meanMotionSecondRate = 0.0;
        double longitudeRate = 0.0;
        resonanceRates(meanMotionRate, meanMotionSecondRate, longitudeRate);
        const double halfStepSquared = 0.5 * step * step;
        // Both updates use rates from the start of the step. The mean motion's rate serves as the
        // second derivative of the longitude, since the offset between the two is constant.
        m_integratedLongitude += longitudeRate * step + meanMotionRate * halfStepSquared;
        m_integratedMeanMotion += meanMotionRate * step + meanMotionSecondRate * halfStepSquared;
        m_integrationTime += step;
    }
    // Replaces the sum of the steps, which may be off by rounding, with the exact time.
    m_integrationTime = t;
}

// Expects the caller's mean anomaly, perigee and node for time t and adds the lunar-solar drift to
// them. Eccentricity and inclination are instead rebuilt from the epoch values, so what the caller
// put there is lost. The mean motion is written only for resonant orbits. Feeding a result back in
// would add the drift twice.
void DeepSpacePerturbations::applySecular(double t, DeepSpaceMeanElements& elements)
{
    elements.meanAnomaly += m_lunarSolarMeanAnomalyRate * t;
    elements.argumentOfPerigee += m_lunarSolarPerigeeRate * t;
    elements.ascendingNode += m_lunarSolarNodeRate * t;
    elements.eccentricity = m_epochEccentricity + m_eccentricityRate * t;
    elements.inclination = m_epochInclination + m_inclinationRate * t;
    // A negative inclination describes the same orbit as a positive one with the node half a turn
    // on and the perigee half a turn back. So i = -0.01, Ω = 1, ω = 2 becomes 0.01, 4.1416 and
    // -1.1416.
    if (elements.inclination < 0.0) {
        elements.inclination = -elements.inclination;
        elements.ascendingNode += kPi;
        elements.argumentOfPerigee -= kPi;
    }
    if (m_resonance == Resonance::None) {
        return;
    }
    // A NaN stored as the integrator's time would make the restart test false in every later call,
    // so one bad time would spoil all that follow. The value is handed out as the mean motion
    // instead, where the caller can see it.
    if (!std::isfinite(t)) {
        // The integrator keeps its last point.
        elements.meanMotion = t;
        return;
    }

    integrateResonance(t);
    elements.meanMotion = m_integratedMeanMotion;
    const double siderealAngle = -elements.ascendingNode + m_siderealTime + t * kEarthRotationRate;
    // Solves the definition of the resonant longitude for the mean anomaly, replacing the value
    // built up above. Node and perigee must already be final. The half turns of a flipped
    // inclination cancel in the first form and make a full turn in the second.
    elements.meanAnomaly = m_resonance == Resonance::Synchronous
        ? m_integratedLongitude - elements.argumentOfPerigee + siderealAngle
        : m_integratedLongitude + 2.0 * siderealAngle;
}

// Adds the long-period changes to elements that applySecular has already brought to time t. The
// inclination at the epoch, not the current one, decides between the two forms, so a satellite
// does not switch from one to the other as time passes.
void DeepSpacePerturbations::applyPeriodic(double t, DeepSpaceMeanElements& elements) const
{
    const auto periodicValues
        = [t](const PeriodicTerms& terms, double epochMeanAnomaly, double meanMotion, double eccentricity) {
              const double meanAnomaly = epochMeanAnomaly + meanMotion * t;
              // The first-order equation of the centre, accurate enough because both bodies have
              // small eccentricities.
              const double trueAnomaly = meanAnomaly + 2.0 * eccentricity * std::sin(meanAnomaly);
              const double sinTrue = std::sin(trueAnomaly);
              // f2 equals -cos(2f) / 4 and f3 equals -sin(2f) / 4 for the true anomaly f, so both
              // stay within ±0.25.
              const double f2 = 0.5 * sinTrue * sinTrue - 0.25;
              const double f3 = -0.5 * sinTrue * std::cos(trueAnomaly);
              PeriodicValues values;
              values.e = terms.e2 * f2 + terms.e3 * f3;
              values.i = terms.i2 * f2 + terms.i3 * f3;
              values.l = terms.l2 * f2 + terms.l3 * f3 + terms.l4 * sinTrue;
              values.gh = terms.gh2 * f2 + terms.gh3 * f3 + terms.gh4 * sinTrue;
              values.h = terms.h2 * f2 + terms.h3 * f3;
              return values;
          };
    const PeriodicValues solar = periodicValues(m_solar, m_solarMeanAnomaly, kSolarMeanMotion, kSolarEccentricity);
    const PeriodicValues lunar = periodicValues(m_lunar, m_lunarMeanAnomaly, kLunarMeanMotion, kLunarEccentricity);
    const double pe = solar.e + lunar.e;
    const double pinc = solar.i + lunar.i;
    const double pl = solar.l + lunar.l;
    double pgh = solar.gh + lunar.gh;
    double ph = solar.h + lunar.h;

    // Taken before the inclination changes, because the low-inclination form expands about the
    // unperturbed value and adds the effect of pinc itself.
    const double sinis = std::sin(elements.inclination);
    const double cosis = std::cos(elements.inclination);
    elements.inclination += pinc;
    elements.eccentricity += pe;

    if (std::sin(m_epochInclination) >= std::sin(kLyddaneInclination)) {
        // ph comes in multiplied by sin i, and pgh as the change of ω + cos i·Ω. The division must
        // come first so that the next line takes off the true node change. The sine is at least
        // about 0.199 in this branch.
        ph /= m_sinInclination;
        pgh -= m_cosInclination * ph;
        elements.argumentOfPerigee += pgh;
        elements.ascendingNode += ph;
        elements.meanAnomaly += pl;
        return;
    }

    // Lyddane's form: perturb sin i·sin Ω, sin i·cos Ω and the longitude
    // M + ω + cos i·Ω, then recover Ω, M and ω.
    const double node = elements.ascendingNode;
    const double sinok = std::sin(node);
    const double cosok = std::cos(node);
    // The first-order change of sin i·sin Ω and sin i·cos Ω. Here ph is used with its factor sin i
    // still in it, so nothing is divided and an inclination of zero is no obstacle.
    const double alfdp = sinis * sinok + ph * cosok + pinc * cosis * sinok;
    const double betdp = sinis * cosok - ph * sinok + pinc * cosis * cosok;
    // pgh also goes in whole, as the longitude contains cos i·Ω. The last term is the change of
    // cos i caused by pinc, times the node.
    const double longitude
        = elements.meanAnomaly + elements.argumentOfPerigee + cosis * node + pl + pgh - pinc * node * sinis;
    // The longitude holds cos i·Ω, so the new node takes the turn of the old
    // one: a jump of 2π in it would move the satellite by 2π·(1 − cos i).
    double newNode = std::atan2(alfdp, betdp);
    // With an old node of 6.2 and -0.05 from atan2, the quotient is 0.995 and rounds to 1, so the
    // new node becomes 6.233.
    newNode += kTwoPi * std::round((node - newNode) / kTwoPi);
    elements.meanAnomaly += pl;
    // The perigee takes what is left, so M + ω + cos i·Ω equals the perturbed longitude. That
    // needs the mean anomaly and the inclination to be updated already.
    elements.argumentOfPerigee = longitude - elements.meanAnomaly - std::cos(elements.inclination) * newNode;
    elements.ascendingNode = newNode;
}
