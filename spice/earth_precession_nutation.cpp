/*
 * Computes the Earth's precession, nutation and mean obliquity as angles, and turns them into
 * rotation matrices, with analytic derivatives beside the values. Angles and matrices are separate
 * steps: the precession angles go into one matrix, while the mean obliquity and the nutation,
 * taken at the same time, go together into the other. The nutation matrix takes the vectors that
 * the precession matrix yields, so the full rotation is nutation times precession. Nothing is kept
 * between calls; the only shared data are constant tables.
 */
#include "spice/earth_precession_nutation.h"

#include "common/constants.h"
#include "spice/rotations.h"

#include <cmath>

namespace spice {

namespace {

constexpr double kArcsecond = kPi / (180.0 * 3600.0);
constexpr double kArcsecondsPerTurn = 1296000.0;
// The series' unit, 0.1 milliarcsecond.
constexpr double kSeriesUnit = kArcsecond * 1e-4;

// One term of the 1980 nutation series: the multiples of the Moon's mean
// anomaly, the Sun's, the Moon's argument of latitude, the elongation and the
// node, then the longitude's coefficient and its rate per century, the
// obliquity's and its rate.
struct NutationTerm {
    // Rows of the included table fill these fields by position, so their order must match its
    // columns. Swapping two fields of the same type would still compile.
    int moonAnomaly;
    int sunAnomaly;
    int latitude;
    int elongation;
    int node;
    double longitude;
    double longitudeRate;
    double obliquity;
    double obliquityRate;
};

const NutationTerm kNutationSeries[] = {
#include "spice/nutation_1980_series.inc"
};

// A fundamental argument: a polynomial in arcseconds less whole turns, plus `turns` whole turns per century.
struct FundamentalArgument {
    double c0, c1, c2, c3;
    double turns;

    double value(double t) const
    {
        // Whole turns are dropped before the scaling to radians, which keeps precision when `turns
        // * t` is large: 1325 turns at t = 0.25 is 331.25, leaving 0.25 turn. For negative t the
        // result may be negative, which sine and cosine accept.
        return std::fmod(c0 + (c1 + (c2 + c3 * t) * t) * t, kArcsecondsPerTurn) * kArcsecond
            + std::fmod(turns * t, 1.0) * kTwoPi;
    }
    // Dropping whole turns does not alter the slope, so `turns` counts in full here.
    double rate(double t) const { return (c1 + (2.0 * c2 + 3.0 * c3 * t) * t) * kArcsecond + turns * kTwoPi; }
};

const FundamentalArgument kMoonAnomaly { 485866.733, 715922.633, 31.310, 0.064, 1325.0 };
const FundamentalArgument kSunAnomaly { 1287099.804, 1292581.224, -0.577, -0.012, 99.0 };
const FundamentalArgument kLatitude { 335778.877, 295263.137, -13.257, 0.011, 1342.0 };
const FundamentalArgument kElongation { 1072261.307, 1105601.328, -6.891, 0.019, 1236.0 };
// The node moves backwards: -5 * 1296000 - 482890.539 = -6962890.539 arcseconds per century at t =
// 0.
const FundamentalArgument kNode { 450160.280, -482890.539, 7.455, 0.008, -5.0 };

} // namespace

PrecessionAngles precessionAngles1976(double t0, double t)
{
    // The terms in `t0` only adjust the coefficients. `w` is the linear coefficient of both zeta
    // and z, which differ from the quadratic term on.
    const double w = 2306.2181 + (1.39656 - 0.000139 * t0) * t0;
    const double zeta1 = 0.30188 - 0.000344 * t0;
    const double z1 = 1.09468 + 0.000066 * t0;
    const double theta0 = 2004.3109 + (-0.85330 - 0.000217 * t0) * t0;
    const double theta1 = -0.42665 - 0.000217 * t0;
    PrecessionAngles angles;
    // No angle has a constant term, so t = 0 gives zero angles and an identity matrix.
    angles.zeta = (w + (zeta1 + 0.017998 * t) * t) * t * kArcsecond;
    angles.z = (w + (z1 + 0.018203 * t) * t) * t * kArcsecond;
    angles.theta = (theta0 + (theta1 - 0.041833 * t) * t) * t * kArcsecond;
    // Derivatives of the three cubics with `t0` held fixed; a coefficient changed above must
    // change here too.
    angles.zetaRate = (w + (2.0 * zeta1 + 3.0 * 0.017998 * t) * t) * kArcsecond;
    angles.zRate = (w + (2.0 * z1 + 3.0 * 0.018203 * t) * t) * kArcsecond;
    angles.thetaRate = (theta0 + (2.0 * theta1 - 3.0 * 0.041833 * t) * t) * kArcsecond;
    return angles;
}

Eigen::Matrix3d precessionMatrix(const PrecessionAngles& angles, Eigen::Matrix3d* rate)
{
    const Eigen::Matrix3d a = axisRotation(2, -angles.z);
    const Eigen::Matrix3d b = axisRotation(1, angles.theta);
    const Eigen::Matrix3d c = axisRotation(2, -angles.zeta);
    // Product rule over the three factors. The first and last terms are negative because z and
    // zeta enter the rotations negated.
    if (rate != nullptr) {
        *rate = -angles.zRate * axisRotationDerivative(2, -angles.z) * b * c
            + angles.thetaRate * a * axisRotationDerivative(1, angles.theta) * c
            - angles.zetaRate * a * b * axisRotationDerivative(2, -angles.zeta);
    }
    return a * b * c;
}

Nutation nutation1980(double t)
{
    const double l = kMoonAnomaly.value(t);
    const double lp = kSunAnomaly.value(t);
    const double f = kLatitude.value(t);
    const double d = kElongation.value(t);
    const double om = kNode.value(t);
    const double lRate = kMoonAnomaly.rate(t);
    const double lpRate = kSunAnomaly.rate(t);
    const double fRate = kLatitude.rate(t);
    const double dRate = kElongation.rate(t);
    const double omRate = kNode.rate(t);
    double longitude = 0.0;
    double obliquity = 0.0;
    double longitudeRate = 0.0;
    double obliquityRate = 0.0;
    // Smallest terms first, for the sum's rounding.
    for (auto term = std::rbegin(kNutationSeries); term != std::rend(kNutationSeries); ++term) {
        // The same integer multiples combine the arguments and their rates, so `argumentRate` is
        // the exact derivative of `argument`.
        const double argument = term->moonAnomaly * l + term->sunAnomaly * lp + term->latitude * f
            + term->elongation * d + term->node * om;
        const double argumentRate = term->moonAnomaly * lRate + term->sunAnomaly * lpRate + term->latitude * fRate
            + term->elongation * dRate + term->node * omRate;
        const double s = std::sin(argument);
        const double c = std::cos(argument);
        const double psi = term->longitude + term->longitudeRate * t;
        const double eps = term->obliquity + term->obliquityRate * t;
        longitude += psi * s;
        obliquity += eps * c;
        // Both the coefficient and the argument vary with time, hence two parts in each rate; the
        // obliquity's second part is negative because it sums cosines.
        longitudeRate += term->longitudeRate * s + psi * c * argumentRate;
        obliquityRate += term->obliquityRate * c - eps * s * argumentRate;
    }
    return { longitude * kSeriesUnit, obliquity * kSeriesUnit, longitudeRate * kSeriesUnit,
        obliquityRate * kSeriesUnit };
}

double meanObliquity1980(double t, double* rate)
{
    if (rate != nullptr) {
        *rate = (-46.8150 + (2.0 * -0.00059 + 3.0 * 0.001813 * t) * t) * kArcsecond;
    }
    // At t = 1 this is 84381.448 - 46.8150 - 0.00059 + 0.001813 = 84334.634223 arcseconds, before
    // scaling to radians.
    return (84381.448 + (-46.8150 + (-0.00059 + 0.001813 * t) * t) * t) * kArcsecond;
}

Eigen::Matrix3d nutationMatrix(
    double obliquity, double obliquityRate, const Nutation& nutation, Eigen::Matrix3d* rate)
{
    const double trueObliquity = obliquity + nutation.obliquity;
    const Eigen::Matrix3d a = axisRotation(0, -trueObliquity);
    const Eigen::Matrix3d b = axisRotation(2, -nutation.longitude);
    const Eigen::Matrix3d c = axisRotation(0, obliquity);
    // `obliquityRate` appears in the first and last terms because the mean obliquity is in both
    // outer rotations. With no nutation the two cancel, as they must for a constant identity
    // matrix.
    if (rate != nullptr) {
        *rate = -(obliquityRate + nutation.obliquityRate) * axisRotationDerivative(0, -trueObliquity) * b * c
            - nutation.longitudeRate * a * axisRotationDerivative(2, -nutation.longitude) * c
            + obliquityRate * a * b * axisRotationDerivative(0, obliquity);
    }
    return a * b * c;
}

} // namespace spice
