/*
 * Checks the Moon's rotation model in independent ways. The pole and prime meridian are recomputed
 * from the constants of a planetary kernel and compared with the axes that the model's quaternion
 * turns out; that test is skipped when the kernel is absent. The other tests need no data: they
 * check the pole against the ecliptic pole, the angular velocity against the secular spin rate,
 * and the turn over a sidereal month and half of one.
 */
#include "app/ephemeris/iau_lunar_rotation_model.h"

#include "common/constants.h"
#include "tests/support/shared_data.h"

#include "tavril/scene/counted_ptr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using tavril::makeCounted;

namespace {

// Dividing sine by cosine through atan2 stays accurate for tiny angles, where acos fails: at 1e-10
// rad the cosine differs from 1 by 5e-21, far below what a double resolves. The vectors need not
// have unit length, since both arguments scale alike.
double angleBetween(const Eigen::Vector3d& a, const Eigen::Vector3d& b)
{
    return std::atan2(a.cross(b).norm(), a.dot(b));
}

Eigen::Vector3d unitVector(double rightAscension, double declination)
{
    return { std::cos(declination) * std::cos(rightAscension), std::cos(declination) * std::sin(rightAscension),
        std::sin(declination) };
}

// The numbers of an assignment "NAME = ( … )" in a SPICE text kernel.
std::vector<double> kernelValues(const std::string& text, const std::string& name)
{
    // The added space keeps a longer name with the same beginning from matching. If the name is
    // absent, the later searches start at npos and fail too, so one check after all three is
    // enough.
    const size_t at = text.find(name + " ");
    const size_t open = text.find('(', at);
    const size_t close = text.find(')', open);
    if (at == std::string::npos || open == std::string::npos || close == std::string::npos) {
        return {};
    }
    std::string list = text.substr(open + 1, close - open - 1);
    // The kernel may write exponents as in Fortran; streams read 1.4E-12 but not 1.4D-12.
    std::replace(list.begin(), list.end(), 'D', 'E');
    std::istringstream numbers(list);
    std::vector<double> values;
    // Reading stops at the first thing that is not a number and keeps the values before it; the
    // size checks in the test catch a short list.
    for (double value; numbers >> value;) {
        values.push_back(value);
    }
    return values;
}

} // namespace

// Pole and prime meridian against the Moon's constants in NAIF's pck00010.tpc
// (the IAU model: angles E1 … E13 in degrees and degrees per century).
TEST(IAULunarRotationModel, FollowsTheIAUConstantsOfThePlanetaryKernel)
{
    const std::string path = testsupport::sharedDataPath("spice/picante/kernels/pck/pck00010.tpc");
    if (path.empty()) {
        GTEST_SKIP() << "../shared/data/spice/picante/kernels/pck/pck00010.tpc is not there";
    }
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<double> arguments = kernelValues(text, "BODY3_NUT_PREC_ANGLES");
    const std::vector<double> ra = kernelValues(text, "BODY301_POLE_RA");
    const std::vector<double> dec = kernelValues(text, "BODY301_POLE_DEC");
    const std::vector<double> pm = kernelValues(text, "BODY301_PM");
    const std::vector<double> raTerms = kernelValues(text, "BODY301_NUT_PREC_RA");
    const std::vector<double> decTerms = kernelValues(text, "BODY301_NUT_PREC_DEC");
    const std::vector<double> pmTerms = kernelValues(text, "BODY301_NUT_PREC_PM");
    // These must be ASSERTs: the loop below indexes 13 terms and 13 pairs of constant and rate
    // without further checks.
    ASSERT_EQ(arguments.size(), 26u);
    ASSERT_EQ(ra.size(), 3u);
    ASSERT_EQ(dec.size(), 3u);
    ASSERT_EQ(pm.size(), 3u);
    ASSERT_EQ(raTerms.size(), 13u);
    ASSERT_EQ(decTerms.size(), 13u);
    ASSERT_EQ(pmTerms.size(), 13u);

    IAULunarRotationModel model;
    for (double t : { 0.0, -4.1e9, 7.3e8, 3.2e9 }) {
        SCOPED_TRACE(t);
        const double d = t / kSecondsPerDay;
        const double T = d / 36525.0;
        double alpha = ra[0] + ra[1] * T + ra[2] * T * T;
        double delta = dec[0] + dec[1] * T + dec[2] * T * T;
        // The spin polynomial runs in days, the pole polynomials in centuries of 36525 days.
        double W = pm[0] + pm[1] * d + pm[2] * d * d;
        for (int k = 0; k < 13; ++k) {
            // Right ascension and W take the sine of each angle, declination the cosine. The sums
            // stay in degrees until the loop is done, because the term amplitudes are in degrees.
            const double E = (arguments[2 * k] + arguments[2 * k + 1] * T) * kRadiansPerDegree;
            alpha += raTerms[k] * std::sin(E);
            delta += decTerms[k] * std::cos(E);
            W += pmTerms[k] * std::sin(E);
        }
        alpha *= kRadiansPerDegree;
        delta *= kRadiansPerDegree;
        // W grows by about 13.18° a day and passes 600,000° at the earliest date. The exact fmod
        // removes whole turns before the conversion rounds; a negative remainder does no harm to
        // sine and cosine.
        W = std::fmod(W, 360.0) * kRadiansPerDegree;

        const Eigen::Quaterniond q = model.orientation(t);
        EXPECT_LT(angleBetween(q * Eigen::Vector3d::UnitZ(), unitVector(alpha, delta)), 1e-10);
        // The prime meridian lies W along the equator from its ascending node on the ICRF equator.
        const Eigen::Vector3d node(-std::sin(alpha), std::cos(alpha), 0.0);
        // The node and its cross product with the pole are perpendicular unit vectors in the
        // equator plane, so this turns the node by W about the pole.
        const Eigen::Vector3d primeMeridian = std::cos(W) * node + std::sin(W) * unitVector(alpha, delta).cross(node);
        EXPECT_LT(angleBetween(q * Eigen::Vector3d::UnitX(), primeMeridian), 1e-9);
    }
}

TEST(IAULunarRotationModel, PoleLiesNearTheEclipticPole)
{
    auto model = makeCounted<IAULunarRotationModel>();
    EXPECT_EQ(model->className(), "RotationModel");
    // The declination is 90° less the obliquity of 23.44°. The Moon's axis is tilted by about 1.5°
    // to this pole, well within the 4° allowed.
    const Eigen::Vector3d eclipticPole = unitVector(270.0 * kRadiansPerDegree, 66.56 * kRadiansPerDegree);
    EXPECT_LT(angleBetween(model->orientation(0.0) * Eigen::Vector3d::UnitZ(), eclipticPole), 4.0 * kRadiansPerDegree);
}

// The angular velocity comes from the secular rates only: along the pole, of
// size Ẇ; the full derivative would add the periodic terms' rates.
TEST(IAULunarRotationModel, AngularVelocityIsTheSecularSpinAboutThePole)
{
    IAULunarRotationModel model;
    // From degrees per day to radians per second: about 2.66e-6.
    const double spinRate = 13.17635815 * kRadiansPerDegree / kSecondsPerDay;
    for (double t : { 0.0, -3.0e9, 1.2e8, 6.0e9 }) {
        SCOPED_TRACE(t);
        const Eigen::Vector3d omega = model.angularVelocity(t);
        const Eigen::Vector3d pole = model.orientation(t) * Eigen::Vector3d::UnitZ();
        EXPECT_LT(angleBetween(omega, pole), 0.001 * kRadiansPerDegree);
        EXPECT_NEAR(omega.norm(), spinRate, 1e-5 * spinRate);
    }
}

TEST(IAULunarRotationModel, TurnsOnceAboutThePoleInASiderealMonth)
{
    IAULunarRotationModel model;
    // At 13.176° a day, 27.32 days make 359.98°, so a full turn is missed by only 0.02°; the 2°
    // allowed leave room for the periodic terms.
    const double month = 27.32 * kSecondsPerDay;
    for (double t : { 0.0, -2.0e9, 4.0e8 }) {
        const Eigen::Quaterniond before = model.orientation(t);
        const Eigen::Quaterniond after = model.orientation(t + month);
        EXPECT_LT(before.angularDistance(after), 2.0 * kRadiansPerDegree) << t;
        // Half a month later the prime meridian faces the other way.
        const Eigen::Quaterniond half = model.orientation(t + month / 2);
        EXPECT_GT(
            angleBetween(half * Eigen::Vector3d::UnitX(), before * Eigen::Vector3d::UnitX()), 170.0 * kRadiansPerDegree)
            << t;
    }
}
