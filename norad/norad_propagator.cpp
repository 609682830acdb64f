/*
 * Computes a satellite's position in kilometres and velocity in kilometres per second from one set
 * of mean orbital elements, at a time in minutes from their epoch. The constructor recovers the
 * Brouwer mean motion, then works out the drag and gravity coefficients once, so propagation
 * mostly evaluates polynomials in time. propagate moves the mean elements to the requested time by
 * the near-Earth or the deep-space branch; positionAndVelocity then adds the periodic terms and
 * solves Kepler's equation. The constructor validates nothing, so elements should pass
 * unsupportedTleElementsReason first.
 */
#include "norad/norad_propagator.h"

#include "common/constants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// WGS-72 constants of the report; lengths in earth radii, time in minutes.
constexpr double kEarthRadius = 6378.135; // km
constexpr double kKe = 0.07436691613317341; // √GM, earth radii^1.5 per minute
constexpr double kK2 = 0.0005413079; // ½·J2
constexpr double kK4Times1p25 = 7.762359375e-7; // 1.25·k4, k4 = −⅜·J4
constexpr double kA3OverK2 = 0.004690140306468833; // −J3 / k2
// Measured from the Earth's centre: 1 + 78 / 6378.135. The constructor replaces this pair of
// constants when the perigee is low.
constexpr double kS = 1.0122292801892716; // density function parameter: 78 km altitude
constexpr double kQoms2t = 1.880279159015271e-9; // (q0 − s)⁴, q0 at 120 km
constexpr double kSimplifiedDragPerigee = 1.034492841559484; // 220 km altitude
constexpr double kTwoThirds = 2.0 / 3.0;

// Perigee heights (km) below which the density parameter s follows the perigee.
constexpr double kAdjustedDensityPerigee = 156.0;
constexpr double kLowestDensityPerigee = 98.0;

// Mean elements of a smaller Kozai semi-major axis (earth radii) are an error
// of the models, as in the report's successors: the orbit lies inside the
// Earth, and the recovery of the Brouwer elements no longer converges.
constexpr double kSmallestSemiMajorAxis = 0.95;

// Period (days) from which an orbit is deep-space: 225 minutes.
constexpr double kDeepSpacePeriod = 0.15625;

// Kepler's equation in the long-period variables.
constexpr double kKeplerTolerance = 1e-6; // rad
constexpr int kKeplerEvaluations = 11;
// Near e = 1 a plain Newton step from E = M can leap past the root and never
// come back; no step longer than this stays on the right branch.
constexpr double kKeplerMaximumStep = 0.95; // rad

// (1 + cos i) divides the long-period longitude term; a retrograde equatorial
// orbit would make it infinite.
constexpr double kSmallestOnePlusCosInclination = 1.5e-12;

// Both values must come from the same recovery, because the drag and zonal formulas combine them.
struct RecoveredOrbit {
    double meanMotion; // rad/min
    double semiMajorAxis; // earth radii
};

// The Brouwer mean motion and semi-major axis from the element set's
// (Kozai) mean motion.
RecoveredOrbit recoverMeanMotion(const TleElements& elements)
{
    // Kepler's third law in these units is n = kKe / a^1.5. A mean motion of 0.0043755 rad/min
    // gives a ratio of about 17 and an axis of about 6.61 earth radii.
    const double a1 = std::pow(kKe / elements.meanMotion, kTwoThirds);
    const double cosi = std::cos(elements.inclination);
    const double x3thm1 = 3.0 * cosi * cosi - 1.0;
    const double betao2 = 1.0 - elements.eccentricity * elements.eccentricity;
    const double betao = std::sqrt(betao2);
    // The sign follows 3·cos²i − 1, which is positive below about 54.7° and above about 125.3° of
    // inclination. There the recovered mean motion comes out smaller than the Kozai one. The
    // divisor tends to zero as e approaches 1, so the caller has to ensure e < 1.
    const double del1 = 1.5 * kK2 * x3thm1 / (a1 * a1 * betao * betao2);
    const double a0 = a1 * (1.0 - del1 * (1.0 / 3.0 + del1 * (1.0 + 134.0 / 81.0 * del1)));
    const double del0 = 1.5 * kK2 * x3thm1 / (a0 * a0 * betao * betao2);
    return { elements.meanMotion / (1.0 + del0), a0 / (1.0 - del0) };
}

// Using floor rather than truncation brings negative angles into range as well: −π/2 gives
// floor(−0.25) = −1 and so 3π/2.
double reduceToTwoPi(double angle)
{
    return angle - kTwoPi * std::floor(angle / kTwoPi);
}

// Takes the axis in earth radii and prints it in kilometres on standard output. The caller gets a
// default-constructed state and no exception, so that value is the only failure signal in the
// return.
tavril::StateVector reportDecay(double semiMajorAxis, double eccentricity)
{
    std::printf("ERROR: a = %lf; e = %lf\n", semiMajorAxis * kEarthRadius, eccentricity);
    return tavril::StateVector();
}

} // namespace

// An empty string means the elements are accepted. The order matters: a positive mean motion is
// established before it divides and goes into pow, and e < 1 before recoverMeanMotion divides by
// powers of 1 − e².
std::string unsupportedTleElementsReason(const TleElements& elements)
{
    const double values[] = { elements.epoch, elements.meanMotionDot, elements.meanMotionDotDot, elements.bstar,
        elements.inclination, elements.ascendingNode, elements.eccentricity, elements.argumentOfPerigee,
        elements.meanAnomaly, elements.meanMotion };
    if (!std::all_of(std::begin(values), std::end(values), [](double value) { return std::isfinite(value); })) {
        return "an element is not a finite number";
    }
    if (!(elements.meanMotion > 0.0)) {
        return "the mean motion is not above zero";
    }
    if (!(elements.eccentricity >= 0.0 && elements.eccentricity < 1.0)) {
        return "the eccentricity is outside [0, 1)";
    }
    // The limit applies to the Kozai axis, before recovery. It corresponds to about 0.0803
    // rad/min, or 18.4 revolutions a day; faster mean motions are refused.
    if (!(std::pow(kKe / elements.meanMotion, kTwoThirds) >= kSmallestSemiMajorAxis)) {
        return "the mean motion gives an orbit inside the Earth";
    }
    // Finite, in-range input can still recover badly when e is close to 1, since the correction
    // then grows without bound. The negated test also catches NaN.
    const RecoveredOrbit recovered = recoverMeanMotion(elements);
    if (!(recovered.meanMotion > 0.0 && std::isfinite(recovered.meanMotion) && recovered.semiMajorAxis > 0.0
            && std::isfinite(recovered.semiMajorAxis))) {
        return "the recovered semi-major axis or mean motion is not above zero";
    }
    return std::string();
}

TleModel tleModelFor(const TleElements& elements)
{
    const double meanMotion = recoverMeanMotion(elements).meanMotion;
    return kTwoPi / (1440.0 * meanMotion) >= kDeepSpacePeriod ? TleModel::Sdp4 : TleModel::Sgp4;
}

NoradPropagator::NoradPropagator(const TleElements& elements)
    : m_elements(elements)
{
    const RecoveredOrbit recovered = recoverMeanMotion(elements);
    const double n = recovered.meanMotion;
    const double a = recovered.semiMajorAxis;
    const double e = elements.eccentricity;
    const double bstar = elements.bstar;
    m_meanMotion = n;
    m_semiMajorAxis = a;

    m_cosInclination = std::cos(elements.inclination);
    m_sinInclination = std::sin(elements.inclination);
    const double theta2 = m_cosInclination * m_cosInclination;
    // These three polynomials in cos²i are kept because positionAndVelocity needs them again for
    // the short-period terms; m_x1mth2 equals sin²i.
    m_x3thm1 = 3.0 * theta2 - 1.0;
    m_x1mth2 = 1.0 - theta2;
    m_x7thm1 = 7.0 * theta2 - 1.0;
    const double betao2 = 1.0 - e * e;
    const double betao = std::sqrt(betao2);

    // The atmosphere's density parameter s, lowered for low perigees.
    double s4 = kS;
    double qoms24 = kQoms2t;
    const double perigeeHeight = (a * (1.0 - e) - 1.0) * kEarthRadius;
    if (perigeeHeight < kAdjustedDensityPerigee) {
        // The two limits make s continuous. A perigee of 156 km gives 78 km, the default; 98 km
        // gives 20 km, which then holds for lower perigees. At 130 km the height is 52 km and
        // qoms24 becomes (68 / 6378.135)⁴, about 1.29e-8.
        const double sHeight = perigeeHeight > kLowestDensityPerigee ? perigeeHeight - 78.0 : 20.0;
        qoms24 = std::pow((120.0 - sHeight) / kEarthRadius, 4.0);
        s4 = sHeight / kEarthRadius + 1.0;
    }

    const double pinvsq = 1.0 / (a * a * betao2 * betao2);
    const double tsi = 1.0 / (a - s4);
    m_eta = a * e * tsi;
    const double etasq = m_eta * m_eta;
    const double eeta = e * m_eta;
    // With the axis above s, m_eta exceeds 1 when the perigee lies below s. The absolute value
    // keeps the power 3.5 below from receiving a negative base and giving NaN.
    const double psisq = std::abs(1.0 - etasq);
    const double coef = qoms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double c2 = coef1 * n
        * (a * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq))
            + 0.75 * kK2 * tsi / psisq * m_x3thm1 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    // Fractional loss of √a per minute to first order; the higher drag coefficients are built from
    // its powers.
    m_c1 = bstar * c2;
    // Multiplied by B* and time in propagate, this gives the linear fall in eccentricity.
    m_c4 = 2.0 * n * coef1 * a * betao2
        * (m_eta * (2.0 + 0.5 * etasq) + e * (0.5 + 2.0 * etasq)
            - 2.0 * kK2 * tsi / (a * psisq)
                * (-3.0 * m_x3thm1 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta))
                    + 0.75 * m_x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq))
                        * std::cos(2.0 * elements.argumentOfPerigee)));

    // Secular rates from the zonal harmonics. The leading perigee term changes sign at cos²i =
    // 1/5, near 63.4°. The leading node term is −temp1·cos i, so the node drifts west for prograde
    // orbits, east for retrograde ones, and not at all for polar ones.
    const double theta4 = theta2 * theta2;
    const double temp1 = 3.0 * kK2 * pinvsq * n;
    const double temp2 = temp1 * kK2 * pinvsq;
    const double temp3 = kK4Times1p25 * pinvsq * pinvsq * n;
    m_meanAnomalyRate
        = n + 0.5 * temp1 * betao * m_x3thm1 + 0.0625 * temp2 * betao * (13.0 - 78.0 * theta2 + 137.0 * theta4);
    m_perigeeRate = -0.5 * temp1 * (1.0 - 5.0 * theta2) + 0.0625 * temp2 * (7.0 - 114.0 * theta2 + 395.0 * theta4)
        + temp3 * (3.0 - 36.0 * theta2 + 49.0 * theta4);
    const double xhdot1 = -temp1 * m_cosInclination;
    m_nodeRate = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * theta2) + 2.0 * temp3 * (3.0 - 7.0 * theta2)) * m_cosInclination;
    m_nodeDragCoefficient = 3.5 * betao2 * xhdot1 * m_c1;
    m_t2cof = 1.5 * m_c1;
    m_longPeriodLongitudeCoefficient = 0.125 * kA3OverK2 * m_sinInclination * (3.0 + 5.0 * m_cosInclination)
        / std::max(1.0 + m_cosInclination, kSmallestOnePlusCosInclination);
    m_longPeriodAynCoefficient = 0.25 * kA3OverK2 * m_sinInclination;

    // The deep-space object takes the zonal rates, so it can only be built after them. The return
    // skips the coefficients below, which the deep-space branch of propagate does not read.
    if (tleModelFor(elements) == TleModel::Sdp4) {
        m_deepSpace.emplace(elements, n, a, m_meanAnomalyRate, m_perigeeRate, m_nodeRate);
        return;
    }

    // The terms in 1/e vanish with e in what they move (M + ω), so a circular
    // orbit leaves them out rather than dividing by zero.
    if (e > 0.0) {
        // eeta is of order e², but the difference of cubes it scales in propagate is of order e,
        // so that product also behaves as 1/e.
        const double c3 = coef * tsi * kA3OverK2 * n * m_sinInclination / e;
        m_perigeeDragCoefficient = bstar * c3 * std::cos(elements.argumentOfPerigee);
        m_meanAnomalyDragCoefficient = -kTwoThirds * coef * bstar / eeta;
    }
    m_c5 = 2.0 * coef1 * a * betao2 * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    // The epoch values of the cube and the sine are subtracted in propagate, which makes both
    // periodic drag corrections zero at t = 0.
    m_epochDragFactorCubed = std::pow(1.0 + m_eta * std::cos(elements.meanAnomaly), 3.0);
    m_sinEpochMeanAnomaly = std::sin(elements.meanAnomaly);

    // Below a perigee of 220 km the drag series stops at its lowest powers of time. propagate
    // tests the same flag, so the coefficients set below are not used for such an orbit.
    m_simplifiedDrag = a * (1.0 - e) < kSimplifiedDragPerigee;
    if (!m_simplifiedDrag) {
        const double c1sq = m_c1 * m_c1;
        m_d2 = 4.0 * a * tsi * c1sq;
        const double temp = m_d2 * tsi * m_c1 / 3.0;
        m_d3 = (17.0 * a + s4) * temp;
        m_d4 = 0.5 * temp * a * tsi * (221.0 * a + 31.0 * s4) * m_c1;
        // These follow from integrating the mean motion, which varies as tempa⁻³. Expanding that
        // gives 3·c1·t + (3·d2 + 6·c1²)·t², whose integral has 1.5·c1 for t², as in m_t2cof, and
        // d2 + 2·c1² for t³. A change to m_d2, m_d3 or m_d4 has to be carried through here.
        m_t3cof = m_d2 + 2.0 * c1sq;
        m_t4cof = 0.25 * (3.0 * m_d3 + m_c1 * (12.0 * m_d2 + 10.0 * c1sq));
        m_t5cof = 0.2 * (3.0 * m_d4 + 12.0 * m_c1 * m_d3 + 6.0 * m_d2 * m_d2 + 15.0 * c1sq * (2.0 * m_d2 + c1sq));
    }
}

// t is in minutes, matching the stored rates. The call is not const, because the deep-space part
// keeps its integrator's last point between calls; one object should not be shared between threads
// without a lock.
tavril::StateVector NoradPropagator::propagate(double t)
{
    const TleElements& elements = m_elements;

    // Secular gravity and drag.
    const double xmdf = elements.meanAnomaly + m_meanAnomalyRate * t;
    const double omgadf = elements.argumentOfPerigee + m_perigeeRate * t;
    const double tsq = t * t;
    const double xnode = elements.ascendingNode + m_nodeRate * t + m_nodeDragCoefficient * tsq;
    // The drag polynomial tempa is √(a / a″): past its root the orbit has
    // decayed, and the semi-major axis is taken as not positive.
    double tempa = 1.0 - m_c1 * t;
    // tempe is subtracted from the eccentricity. templ, in minutes, is multiplied by the mean
    // motion to give the angle gained as drag shrinks the orbit.
    double tempe = elements.bstar * m_c4 * t;
    double templ = m_t2cof * tsq;

    ElementsAtTime orbit;
    if (m_deepSpace) {
        DeepSpaceMeanElements mean;
        mean.meanAnomaly = xmdf;
        mean.argumentOfPerigee = omgadf;
        mean.ascendingNode = xnode;
        mean.meanMotion = m_meanMotion;
        m_deepSpace->applySecular(t, mean);
        // applySecular has to run first, as resonance can change the mean motion from which this
        // axis is derived. Multiplying by the absolute value keeps the sign: tempa = −0.1 gives
        // −0.01, which positionAndVelocity rejects, where a plain square would look like a valid
        // orbit.
        orbit.semiMajorAxis = std::pow(kKe / mean.meanMotion, kTwoThirds) * tempa * std::abs(tempa);
        mean.eccentricity -= tempe;
        mean.meanAnomaly += m_meanMotion * templ;
        // The periodic terms go on last, after drag has changed the eccentricity and mean anomaly.
        m_deepSpace->applyPeriodic(t, mean);
        orbit.eccentricity = mean.eccentricity;
        orbit.meanLongitude = mean.meanAnomaly + mean.argumentOfPerigee + mean.ascendingNode;
        orbit.argumentOfPerigee = mean.argumentOfPerigee;
        orbit.ascendingNode = mean.ascendingNode;
        orbit.inclination = mean.inclination;
    } else {
        double xmp = xmdf;
        double omega = omgadf;
        if (!m_simplifiedDrag) {
            const double delomg = m_perigeeDragCoefficient * t;
            const double delm
                = m_meanAnomalyDragCoefficient * (std::pow(1.0 + m_eta * std::cos(xmdf), 3.0) - m_epochDragFactorCubed);
            // The same amount is added to the mean anomaly and taken from the perigee, so their
            // sum, and with it the mean longitude, is unaffected. Only the position of the perigee
            // along the orbit shifts.
            const double temp = delomg + delm;
            xmp = xmdf + temp;
            omega = omgadf - temp;
            const double tcube = tsq * t;
            const double tfour = t * tcube;
            tempa = tempa - m_d2 * tsq - m_d3 * tcube - m_d4 * tfour;
            // Uses the corrected mean anomaly, so it must follow the update of xmp.
            tempe = tempe + elements.bstar * m_c5 * (std::sin(xmp) - m_sinEpochMeanAnomaly);
            templ = templ + m_t3cof * tcube + tfour * (m_t4cof + t * m_t5cof);
        }
        orbit.semiMajorAxis = m_semiMajorAxis * tempa * std::abs(tempa);
        orbit.eccentricity = elements.eccentricity - tempe;
        orbit.meanLongitude = xmp + omega + xnode + m_meanMotion * templ;
        orbit.argumentOfPerigee = omega;
        orbit.ascendingNode = xnode;
        orbit.inclination = elements.inclination;
    }
    return positionAndVelocity(orbit);
}

// Works from the elements at one time and changes no state. An eccentricity that drag has pushed
// slightly below zero still works, because past the first check it enters only through e·cos ω,
// e·sin ω and e².
tavril::StateVector NoradPropagator::positionAndVelocity(const ElementsAtTime& orbit) const
{
    const double a = orbit.semiMajorAxis;
    const double e = orbit.eccentricity;
    // Written so that NaN counts as a failure too.
    if (!(a > 0.0) || !(a * (1.0 - e) > 0.0)) {
        return reportDecay(a, e);
    }

    // Long-period periodics.
    const double beta = std::sqrt(1.0 - e * e);
    const double xn = kKe / std::pow(a, 1.5);
    // Using e·cos ω and e·sin ω in place of e and ω keeps the formulas regular for circular
    // orbits, where ω has no meaning.
    const double axn = e * std::cos(orbit.argumentOfPerigee);
    double temp = 1.0 / (a * beta * beta);
    const double xll = temp * m_longPeriodLongitudeCoefficient * axn;
    const double aynl = temp * m_longPeriodAynCoefficient;
    const double xlt = orbit.meanLongitude + xll;
    const double ayn = e * std::sin(orbit.argumentOfPerigee) + aynl;
    const double elsq = axn * axn + ayn * ayn;
    // The long-period term can raise the effective eccentricity to 1 even when e is below it. Past
    // this point 1 − elsq is positive, as the square roots and divisions below require.
    if (!(elsq < 1.0)) {
        return reportDecay(a, std::isnan(elsq) ? e : std::sqrt(elsq));
    }

    // Kepler's equation for E + ω by Newton's method; the sines and cosines
    // are those of the last iterate evaluated.
    const double capu = reduceToTwoPi(xlt - orbit.ascendingNode);
    double epw = capu;
    double sinepw = 0.0, cosepw = 0.0;
    double temp3 = 0.0, temp4 = 0.0, temp5 = 0.0, temp6 = 0.0;
    for (int i = 0; i < kKeplerEvaluations; ++i) {
        const double previous = epw;
        sinepw = std::sin(previous);
        cosepw = std::cos(previous);
        temp3 = axn * sinepw;
        temp4 = ayn * cosepw;
        temp5 = axn * cosepw;
        temp6 = ayn * sinepw;
        // Solves capu = F − axn·sin F + ayn·cos F. The divisor is at least 1 − √elsq, hence above
        // zero. With axn = 0.1, ayn = 0 and capu = π/2, the first step is 0.1 and the second about
        // −0.0005.
        const double step = (capu - temp4 + temp3 - previous) / (1.0 - temp5 - temp6);
        epw = previous + std::clamp(step, -kKeplerMaximumStep, kKeplerMaximumStep);
        if (std::abs(epw - previous) <= kKeplerTolerance) {
            break;
        }
    }

    // Short-period preliminaries.
    const double ecose = temp5 + temp6;
    const double esine = temp3 - temp4;
    temp = 1.0 - elsq;
    const double pl = a * temp;
    const double r = a * (1.0 - ecose);
    double temp1 = 1.0 / r;
    const double rdot = kKe * std::sqrt(a) * esine * temp1;
    const double rfdot = kKe * std::sqrt(pl) * temp1;
    double temp2 = a * temp1;
    const double betal = std::sqrt(temp);
    temp3 = 1.0 / (1.0 + betal);
    // Cosine and sine of the angle from the node to the satellite. Dividing by 1 + betal rather
    // than by the eccentricity keeps them finite for a circular orbit.
    const double cosu = temp2 * (cosepw - axn + ayn * esine * temp3);
    const double sinu = temp2 * (sinepw - ayn - axn * esine * temp3);
    const double u = std::atan2(sinu, cosu);
    const double sin2u = 2.0 * sinu * cosu;
    const double cos2u = 2.0 * cosu * cosu - 1.0;
    temp = 1.0 / pl;
    temp1 = kK2 * temp;
    temp2 = temp1 * temp;

    // Short-period periodics.
    const double rk = r * (1.0 - 1.5 * temp2 * betal * m_x3thm1) + 0.5 * temp1 * m_x1mth2 * cos2u;
    const double uk = u - 0.25 * temp2 * m_x7thm1 * sin2u;
    const double xnodek = orbit.ascendingNode + 1.5 * temp2 * m_cosInclination * sin2u;
    const double xinck = orbit.inclination + 1.5 * temp2 * m_cosInclination * m_sinInclination * cos2u;
    const double rdotk = rdot - xn * temp1 * m_x1mth2 * sin2u;
    const double rfdotk = rfdot + xn * temp1 * (m_x1mth2 * cos2u + 1.5 * m_x3thm1);

    // Unit vectors towards the satellite (U) and along its motion (V).
    const double sinuk = std::sin(uk);
    const double cosuk = std::cos(uk);
    const double sinik = std::sin(xinck);
    const double cosik = std::cos(xinck);
    const double sinnok = std::sin(xnodek);
    const double cosnok = std::cos(xnodek);
    const double xmx = -sinnok * cosik;
    const double xmy = cosnok * cosik;
    // With node, inclination and uk all zero, U is (1, 0, 0) and V is (0, 1, 0). The two stay
    // perpendicular, so the velocity splits into a radial part along U and a transverse part along
    // V.
    const Eigen::Vector3d unitU(xmx * sinuk + cosnok * cosuk, xmy * sinuk + sinnok * cosuk, sinik * sinuk);
    const Eigen::Vector3d unitV(xmx * cosuk - cosnok * sinuk, xmy * cosuk - sinnok * sinuk, sinik * cosuk);

    // Converts earth radii per minute. A circular orbit of one earth radius moves at kKe, about
    // 0.07437, which becomes about 7.905 km/s.
    constexpr double kKilometresPerSecond = kEarthRadius / 60.0;
    return tavril::StateVector(rk * kEarthRadius * unitU, (rdotk * unitU + rfdotk * unitV) * kKilometresPerSecond);
}
