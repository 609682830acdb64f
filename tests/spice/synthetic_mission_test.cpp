#include "SpiceUsr.h"

#include "common/constants.h"
#include "tests/support/synthetic_mission.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>

namespace {

using SyntheticMission = testsupport::SyntheticMission;
using Vector6 = Eigen::Matrix<double, 6, 1>;

} // namespace

TEST_F(SyntheticMission, TheCameraBoresightFallsOnTheSubSpacecraftPoint)
{
    char shape[32];
    char frame[33];
    double boresight[3];
    SpiceInt count = 0;
    double bounds[4][3];
    getfov_c(CameraId, 4, sizeof shape, sizeof frame, shape, frame, boresight, &count, bounds);
    ASSERT_FALSE(failed_c()) << takeError().longMessage;
    EXPECT_STREQ(frame, "MISSION_CAMERA");

    for (double et : { 0.0, 1234.5, 3000.0, 4321.0, 5999.0 }) {
        SCOPED_TRACE(et);
        Vector6 spacecraft;
        double lightTime = 0.0;
        spkgeo_c(SpacecraftId, et, "IAU_EARTH", 399, spacecraft.data(), &lightTime);
        const Eigen::Matrix3d cameraToEarth = rotation(frame, "IAU_EARTH", et);

        // The ray from the spacecraft along the boresight meets the surface below it.
        const Eigen::Vector3d position = spacecraft.head<3>();
        const Eigen::Vector3d direction = (cameraToEarth * Eigen::Vector3d(boresight[0], boresight[1], boresight[2]));
        EXPECT_LT(position.cross(direction).norm(), 1e-6);
        const Eigen::Vector3d ground = position + direction.normalized() * (position.norm() - EarthRadius);
        const double expectedLongitude
            = meanMotion() * et - (MeridianAtEpoch + MeridianRate * et / 86400.0 + 90.0) * kRadiansPerDegree;
        const double longitude = std::atan2(ground.y(), ground.x());
        EXPECT_NEAR(std::remainder(longitude - expectedLongitude, 2.0 * kPi), 0.0, 1e-12);
        EXPECT_NEAR(ground.z(), 0.0, 1e-6);
        EXPECT_NEAR(ground.norm(), EarthRadius, 1e-6);

        // The camera is rolled 30 degrees: its +X axis lies between the bus's -Y and -Z axes.
        const Eigen::Matrix3d cameraToJ2000 = rotation(frame, "J2000", et);
        const Eigen::Matrix3d bus = busAttitude(et);
        const Eigen::Vector3d cameraX = -0.5 * bus.row(1).transpose() - std::sqrt(0.75) * bus.row(2).transpose();
        EXPECT_LT((cameraToJ2000.col(0) - cameraX).norm(), 1e-12);

        // Seen from the bus, which turns with the orbit, the Earth stands still straight ahead.
        Vector6 earth;
        spkgeo_c(399, et, "MISSION_BUS", SpacecraftId, earth.data(), &lightTime);
        ASSERT_FALSE(failed_c()) << takeError().longMessage;
        EXPECT_LT((earth.head<3>() - Eigen::Vector3d(OrbitRadius, 0.0, 0.0)).norm(), 1e-8);
        EXPECT_LT(earth.tail<3>().norm(), 1e-11);
    }

    // After the attitude data end, the camera has no orientation.
    double m[3][3];
    pxform_c(frame, "IAU_EARTH", 6000.5, m);
    EXPECT_NE(expectError("SPICE(NOFRAMECONNECT)").find("MISSION_CAMERA"), std::string::npos);
}
