#include "SpiceUsr.h"

#include "common/constants.h"
#include "tests/support/ck_segment_words.h"
#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>

// A mission made of the kernels a mission team publishes, written here: the
// spacecraft's SPK, its bus attitude in a C-kernel, its clock, the frames of
// the bus and of a camera mounted on it, the camera's field of view and the
// Earth's orientation. The bus keeps its +X axis on the Earth's centre on a
// circular equatorial orbit, and the camera looks along that axis.

namespace {

using Vector6 = Eigen::Matrix<double, 6, 1>;

constexpr double kGm = 398600.4418;
constexpr double kOrbitRadius = 7000.0;
constexpr double kEarthRadius = 6378.1366;
const double kMeanMotion = std::sqrt(kGm / (kOrbitRadius * kOrbitRadius * kOrbitRadius));
// The Earth's prime meridian: W = 100 + 360.9856235 d degrees about the J2000 pole.
constexpr double kMeridianAtEpoch = 100.0;
constexpr double kMeridianRate = 360.9856235;
constexpr double kTicksPerSecond = 1000.0;

// The bus's C-matrix: its rows are the bus axes in J2000, +X to the Earth, +Z along the orbit's pole.
Eigen::Matrix3d busAttitude(double et)
{
    const double angle = kMeanMotion * et;
    Eigen::Matrix3d c;
    c << -std::cos(angle), -std::sin(angle), 0.0, std::sin(angle), -std::cos(angle), 0.0, 0.0, 0.0, 1.0;
    return c;
}

class SyntheticMission : public testsupport::SpiceToolkitFixture {
protected:
    void SetUp() override
    {
        SpiceToolkitFixture::SetUp();
        ASSERT_TRUE(load(writeFile("earth.tpc",
            "KPL/PCK\n\\begindata\nBODY399_POLE_RA = ( 0 0 0 )\nBODY399_POLE_DEC = ( 90 0 0 )\n"
            "BODY399_PM = ( 100 360.9856235 0 )\nBODY399_RADII = ( 6378.1366 6378.1366 6378.1366 )\n\\begintext\n")));
        ASSERT_TRUE(load(writeFile("mission.tsc",
            "KPL/SCLK\n\\begindata\nSCLK_KERNEL_ID = ( @2000-JAN-01 )\nSCLK_DATA_TYPE_77 = ( 1 )\n"
            "SCLK01_N_FIELDS_77 = ( 2 )\nSCLK01_MODULI_77 = ( 4294967296 1000 )\nSCLK01_OFFSETS_77 = ( 0 0 )\n"
            "SCLK01_OUTPUT_DELIM_77 = ( 1 )\nSCLK_PARTITION_START_77 = ( 0 )\nSCLK_PARTITION_END_77 = ( 4.29E12 )\n"
            "SCLK01_COEFFICIENTS_77 = ( 0 @2000-JAN-01/12:00 1 )\n\\begintext\n")));
        ASSERT_TRUE(load(writeFile("mission.tf",
            "KPL/FK\n\\begindata\n"
            "FRAME_MISSION_BUS = -77000\nFRAME_-77000_NAME = 'MISSION_BUS'\nFRAME_-77000_CLASS = 3\n"
            "FRAME_-77000_CLASS_ID = -77000\nFRAME_-77000_CENTER = -77\nCK_-77000_SCLK = -77\nCK_-77000_SPK = -77\n"
            "FRAME_MISSION_CAMERA = -77100\nFRAME_-77100_NAME = 'MISSION_CAMERA'\nFRAME_-77100_CLASS = 4\n"
            "FRAME_-77100_CLASS_ID = -77100\nFRAME_-77100_CENTER = -77\n"
            "TKFRAME_-77100_RELATIVE = 'MISSION_BUS'\nTKFRAME_-77100_SPEC = 'ANGLES'\n"
            "TKFRAME_-77100_ANGLES = ( -90 0 30 )\nTKFRAME_-77100_AXES = ( 2 1 3 )\n"
            "TKFRAME_-77100_UNITS = 'DEGREES'\n\\begintext\n")));
        ASSERT_TRUE(load(writeFile("camera.ti",
            "KPL/IK\n\\begindata\nINS-77100_FOV_SHAPE = 'RECTANGLE'\nINS-77100_FOV_FRAME = 'MISSION_CAMERA'\n"
            "INS-77100_BORESIGHT = ( 0 0 1 )\nINS-77100_FOV_CLASS_SPEC = 'ANGLES'\n"
            "INS-77100_FOV_REF_VECTOR = ( 1 0 0 )\nINS-77100_FOV_REF_ANGLE = 2\nINS-77100_FOV_CROSS_ANGLE = 1\n"
            "INS-77100_FOV_ANGLE_UNITS = 'DEGREES'\n\\begintext\n")));

        // The orbit, propagated as a two-body orbit from one state.
        const double speed = kMeanMotion * kOrbitRadius;
        testsupport::DafWriter spk("DAF/SPK", 2, 6);
        spk.addArray(
            { 0.0, 6000.0 }, { -77, 399, 1, 5 }, "ORBIT", { kOrbitRadius, 0.0, 0.0, 0.0, speed, 0.0, 0.0, kGm, 1.0 });
        ASSERT_TRUE(load(writeFile("orbit.bsp", spk.bytes())));

        // The attitude: a constant-rate interval for the first half, then instances every minute.
        const Eigen::Vector3d spin(0.0, 0.0, kMeanMotion);
        std::vector<testsupport::PointingInstance> instances;
        for (double et = 3000.0; et <= 6000.0; et += 60.0) {
            instances.push_back({ et * kTicksPerSecond, Eigen::Quaterniond(busAttitude(et)), spin });
        }
        testsupport::DafWriter ck("DAF/CK", 2, 6);
        ck.addArray({ 0.0, 3000.0 * kTicksPerSecond }, { -77000, 1, 2, 1 }, "BUS",
            testsupport::constantRateWords({ { 0.0, 3000.0 * kTicksPerSecond, Eigen::Quaterniond(busAttitude(0.0)),
                spin, 1.0 / kTicksPerSecond } }));
        ck.addArray({ 3000.0 * kTicksPerSecond, 6000.0 * kTicksPerSecond }, { -77000, 1, 3, 1 }, "BUS",
            testsupport::interpolatedPointingWords(instances, { 3000.0 * kTicksPerSecond }, true));
        ASSERT_TRUE(load(writeFile("bus.bc", ck.bytes())));
    }
};

} // namespace

TEST_F(SyntheticMission, TheCameraBoresightFallsOnTheSubSpacecraftPoint)
{
    char shape[32];
    char frame[33];
    double boresight[3];
    SpiceInt count = 0;
    double bounds[4][3];
    getfov_c(-77100, 4, sizeof shape, sizeof frame, shape, frame, boresight, &count, bounds);
    ASSERT_FALSE(failed_c()) << takeError().longMessage;
    EXPECT_STREQ(frame, "MISSION_CAMERA");

    for (double et : { 0.0, 1234.5, 3000.0, 4321.0, 5999.0 }) {
        SCOPED_TRACE(et);
        Vector6 spacecraft;
        double lightTime = 0.0;
        spkgeo_c(-77, et, "IAU_EARTH", 399, spacecraft.data(), &lightTime);
        const Eigen::Matrix3d cameraToEarth = rotation(frame, "IAU_EARTH", et);

        // The ray from the spacecraft along the boresight meets the surface below it.
        const Eigen::Vector3d position = spacecraft.head<3>();
        const Eigen::Vector3d direction = (cameraToEarth * Eigen::Vector3d(boresight[0], boresight[1], boresight[2]));
        EXPECT_LT(position.cross(direction).norm(), 1e-6);
        const Eigen::Vector3d ground = position + direction.normalized() * (position.norm() - kEarthRadius);
        const double expectedLongitude
            = kMeanMotion * et - (kMeridianAtEpoch + kMeridianRate * et / 86400.0 + 90.0) * kRadiansPerDegree;
        const double longitude = std::atan2(ground.y(), ground.x());
        EXPECT_NEAR(std::remainder(longitude - expectedLongitude, 2.0 * kPi), 0.0, 1e-12);
        EXPECT_NEAR(ground.z(), 0.0, 1e-6);
        EXPECT_NEAR(ground.norm(), kEarthRadius, 1e-6);

        // The camera is rolled 30 degrees: its +X axis lies between the bus's -Y and -Z axes.
        const Eigen::Matrix3d cameraToJ2000 = rotation(frame, "J2000", et);
        const Eigen::Matrix3d bus = busAttitude(et);
        const Eigen::Vector3d cameraX = -0.5 * bus.row(1).transpose() - std::sqrt(0.75) * bus.row(2).transpose();
        EXPECT_LT((cameraToJ2000.col(0) - cameraX).norm(), 1e-12);

        // Seen from the bus, which turns with the orbit, the Earth stands still straight ahead.
        Vector6 earth;
        spkgeo_c(399, et, "MISSION_BUS", -77, earth.data(), &lightTime);
        ASSERT_FALSE(failed_c()) << takeError().longMessage;
        EXPECT_LT((earth.head<3>() - Eigen::Vector3d(kOrbitRadius, 0.0, 0.0)).norm(), 1e-8);
        EXPECT_LT(earth.tail<3>().norm(), 1e-11);
    }

    // After the attitude data end, the camera has no orientation.
    double m[3][3];
    pxform_c(frame, "IAU_EARTH", 6000.5, m);
    EXPECT_NE(expectError("SPICE(NOFRAMECONNECT)").find("MISSION_CAMERA"), std::string::npos);
}
