#include "spice/inertial_frames.h"

#include "common/constants.h"
#include "spice/earth_precession_nutation.h"
#include "spice/rotations.h"
#include "spice/text_utilities.h"

#include <cmath>

namespace spice {

namespace {

constexpr double kArcsecond = kPi / (180.0 * 3600.0);

Eigen::Matrix3d rowMajor(const double (&values)[9])
{
    Eigen::Matrix3d m;
    m << values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], values[8];
    return m;
}

} // namespace

const InertialFrames& InertialFrames::instance()
{
    static const InertialFrames* const frames = new InertialFrames;
    return *frames;
}

InertialFrames::InertialFrames()
{
    const Eigen::Matrix3d identity = Eigen::Matrix3d::Identity();
    // IAU 1976 precession from B1950.0 (Julian date 2433282.42345905) to J2000.0.
    const double b1950Centuries = (2433282.42345905 - kJ2000JulianDate) / 36525.0;
    const Eigen::Matrix3d b1950ToJ2000 = precessionMatrix(precessionAngles1976(b1950Centuries, -b1950Centuries));
    const Eigen::Matrix3d b1950 = b1950ToJ2000.transpose();
    // Equinox offsets from B1950, in arcseconds.
    auto offsetFromB1950
        = [&](double arcseconds) -> Eigen::Matrix3d { return axisRotation(2, arcseconds * kArcsecond) * b1950; };
    const Eigen::Matrix3d fk4 = offsetFromB1950(0.525);
    // The DE-400 series, to which these matrices apply, is taken as the J2000 axes.
    const double de140[9] = { 0.9999256765384668, 0.0111817701197967, 0.0048589521583895, -0.0111817701797229,
        0.9999374816848701, -0.0000271545195858, -0.0048589520204830, -0.0000271791849815, 0.9999881948535965 };
    const double de142[9] = { 0.9999256765402605, 0.0111817697320531, 0.0048589526815484, -0.0111817697907755,
        0.9999374816892126, -0.0000271547693170, -0.0048589525464121, -0.0000271789392288, 0.9999881948510477 };
    const double de143[9] = { 0.9999256765435852, 0.0111817743077255, 0.0048589414674762, -0.0111817743300355,
        0.9999374816382505, -0.0000271622115251, -0.0048589414161348, -0.0000271713942366, 0.9999881949053349 };
    // The Mars pole at J2000 of the IAU reports of the 1980s: right ascension 317.681, declination 52.886 degrees.
    const double marsPoleRa = 317.681 * kRadiansPerDegree;
    const double marsPoleDec = 52.886 * kRadiansPerDegree;

    m_frames = {
        { "J2000", identity },
        { "B1950", b1950 },
        { "FK4", fk4 },
        { "DE-118", offsetFromB1950(0.53155) },
        { "DE-96", offsetFromB1950(0.4107) },
        { "DE-102", offsetFromB1950(0.1359) },
        { "DE-108", offsetFromB1950(0.4775) },
        { "DE-111", offsetFromB1950(0.5880) },
        { "DE-114", offsetFromB1950(0.5529) },
        { "DE-122", offsetFromB1950(0.5316) },
        { "DE-125", offsetFromB1950(0.5754) },
        { "DE-130", offsetFromB1950(0.5247) },
        { "GALACTIC",
            axisRotation(2, 327.0 * kRadiansPerDegree) * axisRotation(0, 62.6 * kRadiansPerDegree)
                * axisRotation(2, 282.25 * kRadiansPerDegree) * fk4 },
        // DE-200 and DE-202 were built on the J2000 axes.
        { "DE-200", identity },
        { "DE-202", identity },
        // x along the ascending node of Mars's equator on the Earth's, z along the Mars pole.
        { "MARSIAU", axisRotation(0, 0.5 * kPi - marsPoleDec) * axisRotation(2, 0.5 * kPi + marsPoleRa) },
        // Mean obliquities of J2000 and B1950.
        { "ECLIPJ2000", axisRotation(0, 84381.448 * kArcsecond) },
        { "ECLIPB1950", axisRotation(0, 84404.836 * kArcsecond) * b1950 },
        { "DE-140", rowMajor(de140) },
        { "DE-142", rowMajor(de142) },
        { "DE-143", rowMajor(de143) },
    };
}

int InertialFrames::codeForName(const std::string& name) const
{
    const std::string wanted = toUpper(trim(name));
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        if (wanted == m_frames[i].name) {
            return static_cast<int>(i + 1);
        }
    }
    return 0;
}

std::string InertialFrames::nameForCode(int code) const
{
    return isInertial(code) ? m_frames[static_cast<std::size_t>(code - 1)].name : std::string();
}

const Eigen::Matrix3d& InertialFrames::rotationFromJ2000(int code) const
{
    return m_frames[static_cast<std::size_t>(code - 1)].fromJ2000;
}

Eigen::Matrix3d InertialFrames::rotation(int from, int to) const
{
    return rotationFromJ2000(to) * rotationFromJ2000(from).transpose();
}

} // namespace spice
