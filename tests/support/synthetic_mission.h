#pragma once

#include "tests/support/spice_toolkit_fixture.h"

#include <Eigen/Core>

#include <cmath>
#include <string>
#include <vector>

namespace testsupport {

// A mission made of the kernels a mission team publishes, written into the
// test's scratch folder: the spacecraft's SPK (-77, a circular equatorial
// orbit about the Earth from 0 to 6000 s), its bus attitude in a C-kernel,
// its clock, the frames of the bus ("MISSION_BUS") and of a camera mounted on
// it ("MISSION_CAMERA", rolled 30°), the camera's rectangular field of view
// (instrument -77100, 2° by 1° half angles) and the Earth's orientation
// ("IAU_EARTH", a sphere of 6378.1366 km). The bus keeps its +X axis on the
// Earth's centre and the camera looks along that axis.
class SyntheticMission : public SpiceToolkitFixture {
public:
    static constexpr int SpacecraftId = -77;
    static constexpr int CameraId = -77100;
    static constexpr double Gm = 398600.4418;
    static constexpr double OrbitRadius = 7000.0;
    static constexpr double EarthRadius = 6378.1366;
    // The Earth's prime meridian: W = 100 + 360.9856235 d degrees about the J2000 pole.
    static constexpr double MeridianAtEpoch = 100.0;
    static constexpr double MeridianRate = 360.9856235;
    static constexpr double TicksPerSecond = 1000.0;
    // The span of the orbit and of the attitude, TDB seconds past J2000.
    static constexpr double MissionEnd = 6000.0;

    static double meanMotion() { return std::sqrt(Gm / (OrbitRadius * OrbitRadius * OrbitRadius)); }
    // The bus's C-matrix: its rows are the bus axes in J2000, +X to the Earth, +Z along the orbit's pole.
    static Eigen::Matrix3d busAttitude(double et);
    // The camera's outline as the tests compute it themselves, in the camera
    // frame: the kernel's corners in the plane one unit out along the
    // boresight, clockwise about it (the ANGLES corners run the other way),
    // and pointsPerEdge points along each edge from its first corner.
    struct CameraOutline {
        static constexpr const char* Frame = "MISSION_CAMERA";
        Eigen::Vector3d boresight; // unit
        std::vector<Eigen::Vector3d> corners;
        std::vector<Eigen::Vector3d> points;
    };
    // No points, with the toolkit's error set, without a four-cornered field of view.
    static CameraOutline cameraOutline(int pointsPerEdge);

protected:
    void SetUp() override;
    // Unloads the spacecraft's clock kernel, as a catalog that leaves it out:
    // the bus's C-kernel then gives no pointing at any time.
    void unloadClock();

private:
    std::string m_clockKernel;
};

} // namespace testsupport
