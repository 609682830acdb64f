/*
 * Evaluates the Moon's pole and prime meridian as secular parts plus sums over thirteen periodic
 * arguments, then turns the three angles into a quaternion or a spin vector. lunarAngles does the
 * series work for both public methods: orientation uses all three of its angles, while
 * angularVelocity takes only the pole direction from it and its rates from the secular constants.
 * Nothing is cached, so each call runs the whole series again.
 */
#include "app/ephemeris/iau_lunar_rotation_model.h"

#include "common/constants.h"

#include <cmath>

namespace {

constexpr double kDaysPerJulianCentury = 36525.0;

// Arguments E1 … E13: degrees at J2000.0 and degrees per day.
constexpr int kArgumentCount = 13;
constexpr double kArguments[kArgumentCount][2] = {
    { 125.045, -0.0529921 },
    { 250.089, -0.1059842 },
    { 260.008, 13.0120009 },
    { 176.625, 13.3407154 },
    { 357.529, 0.9856003 },
    { 311.589, 26.4057084 },
    { 134.963, 13.0649930 },
    { 276.617, 0.3287146 },
    { 34.226, 1.7484877 },
    { 15.134, -0.1589763 },
    { 119.743, 0.0036096 },
    { 239.961, 0.1643573 },
    { 25.053, 12.9590088 },
};

// Coefficients (degrees) of sin E_k in α0, of cos E_k in δ0 and of sin E_k in W.
constexpr double kRightAscensionTerms[kArgumentCount]
    = { -3.8787, -0.1204, 0.0700, -0.0172, 0.0, 0.0072, 0.0, 0.0, 0.0, -0.0052, 0.0, 0.0, 0.0043 };
constexpr double kDeclinationTerms[kArgumentCount]
    = { 1.5419, 0.0239, -0.0278, 0.0068, 0.0, -0.0029, 0.0009, 0.0, 0.0, 0.0008, 0.0, 0.0, -0.0009 };
constexpr double kMeridianTerms[kArgumentCount]
    = { 3.5610, 0.1208, -0.0642, 0.0158, 0.0252, -0.0066, -0.0047, -0.0046, 0.0028, 0.0052, 0.0040, 0.0019, -0.0044 };

// Secular parts: α0 and δ0 in degrees and degrees per Julian century; W in
// degrees, degrees per day and degrees per day².
constexpr double kRightAscension0 = 269.9949;
constexpr double kRightAscensionRate = 0.0031;
constexpr double kDeclination0 = 66.5392;
constexpr double kDeclinationRate = 0.0130;
constexpr double kMeridian0 = 38.3213;
constexpr double kMeridianRate = 13.17635815;
constexpr double kMeridianAcceleration = -1.4e-12;

struct LunarAngles {
    double rightAscension; // α0, rad
    double declination; // δ0, rad
    double meridian; // W, rad
};

LunarAngles lunarAngles(double t)
{
    // The arguments and W run on days, the secular motion of the pole on centuries, so both scales
    // are derived from the seconds in t.
    const double d = t / kSecondsPerDay;
    const double T = d / kDaysPerJulianCentury;
    double rightAscension = kRightAscension0 + kRightAscensionRate * T;
    double declination = kDeclination0 + kDeclinationRate * T;
    double meridian = kMeridian0 + kMeridianRate * d + kMeridianAcceleration * d * d;
    for (int k = 0; k < kArgumentCount; ++k) {
        // Reduced to one turn while still in degrees, which keeps the argument of sin and cos
        // small. For the third argument at d = 1000, 260.008 + 13012.0009 = 13272.0089 becomes
        // 312.0089. Before J2000.0 the result may be negative, since fmod keeps the sign of its
        // dividend; sin and cos accept that.
        const double E = std::fmod(kArguments[k][0] + kArguments[k][1] * d, 360.0) * kRadiansPerDegree;
        rightAscension += kRightAscensionTerms[k] * std::sin(E);
        declination += kDeclinationTerms[k] * std::cos(E);
        meridian += kMeridianTerms[k] * std::sin(E);
    }
    // Only W is reduced: it gains about 13.18 degrees a day, while α0 and δ0 stay near their
    // constants.
    return { rightAscension * kRadiansPerDegree, declination * kRadiansPerDegree,
        std::fmod(meridian, 360.0) * kRadiansPerDegree };
}

Eigen::Quaterniond rotationX(double angle)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitX()));
}

Eigen::Quaterniond rotationZ(double angle)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitZ()));
}

constexpr double kQuarterTurn = 90.0 * kRadiansPerDegree;

} // namespace

Eigen::Quaterniond IAULunarRotationModel::orientation(double t) const
{
    const LunarAngles angles = lunarAngles(t);
    // Read from right to left: spin by W about Z, tilt by 90° − δ0 about X, then turn by α0 + 90°
    // about Z. This carries the body's Z axis onto the pole (α0, δ0); the order cannot be changed.
    return rotationZ(angles.rightAscension + kQuarterTurn) * rotationX(kQuarterTurn - angles.declination)
        * rotationZ(angles.meridian);
}

Eigen::Vector3d IAULunarRotationModel::angularVelocity(double t) const
{
    const LunarAngles angles = lunarAngles(t);
    const double perCentury = kRadiansPerDegree / (kDaysPerJulianCentury * kSecondsPerDay);
    const double rightAscensionRate = kRightAscensionRate * perCentury;
    const double declinationRate = kDeclinationRate * perCentury;
    // The quadratic term of W is left out: its share, 2 · 1.4e-12 · d, is only about 1e-7 degrees
    // per day after a century.
    const double meridianRate = kMeridianRate * kRadiansPerDegree / kSecondsPerDay;

    // The X axis after the turn by α0 + 90°, which is the axis the tilt in orientation() acts
    // about.
    const Eigen::Vector3d node = rotationZ(angles.rightAscension + kQuarterTurn) * Eigen::Vector3d::UnitX();
    const Eigen::Vector3d pole(std::cos(angles.declination) * std::cos(angles.rightAscension),
        std::cos(angles.declination) * std::sin(angles.rightAscension), std::sin(angles.declination));
    // Each rate multiplies its own axis, given in ICRF axes. The declination term is negative
    // because the tilt is 90° − δ0 and shrinks as δ0 grows.
    return rightAscensionRate * Eigen::Vector3d::UnitZ() - declinationRate * node + meridianRate * pole;
}
