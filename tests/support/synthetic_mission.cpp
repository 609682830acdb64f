/*
 * Writes a small set of text and binary kernels, loads them into the toolkit and computes
 * reference values for the same mission. Orbit, attitude and spin all come from meanMotion(), so
 * the bus stays turned to the Earth along the whole orbit. Spacecraft times are ticks, 1000 to the
 * TDB second from J2000. SetUp must run before the outline is asked for or the clock unloaded.
 */
#include "tests/support/synthetic_mission.h"

#include "tests/support/ck_segment_words.h"
#include "tests/support/daf_writer.h"

#include "SpiceUsr.h"

#include <Eigen/Geometry>

#include <vector>

namespace testsupport {

// The spacecraft stands at (cos, sin, 0) times the radius, so the first row is the negated
// position. At et = 0 it is at (7000, 0, 0) and +X is (-1, 0, 0); +Y then points against the
// motion.
Eigen::Matrix3d SyntheticMission::busAttitude(double et)
{
    const double angle = meanMotion() * et;
    Eigen::Matrix3d c;
    c << -std::cos(angle), -std::sin(angle), 0.0, std::sin(angle), -std::cos(angle), 0.0, 0.0, 0.0, 1.0;
    return c;
}

void SyntheticMission::SetUp()
{
    SpiceToolkitFixture::SetUp();
    ASSERT_TRUE(load(writeFile("earth.tpc",
        "KPL/PCK\n\\begindata\nBODY399_POLE_RA = ( 0 0 0 )\nBODY399_POLE_DEC = ( 90 0 0 )\n"
        "BODY399_PM = ( 100 360.9856235 0 )\nBODY399_RADII = ( 6378.1366 6378.1366 6378.1366 )\n\\begintext\n")));
    // The coefficients tie tick 0 to J2000 at one second per 1000 ticks, so et = 60 is tick 60000.
    // TicksPerSecond must agree with the modulus.
    m_clockKernel = writeFile("mission.tsc",
        "KPL/SCLK\n\\begindata\nSCLK_KERNEL_ID = ( @2000-JAN-01 )\nSCLK_DATA_TYPE_77 = ( 1 )\n"
        "SCLK01_N_FIELDS_77 = ( 2 )\nSCLK01_MODULI_77 = ( 4294967296 1000 )\nSCLK01_OFFSETS_77 = ( 0 0 )\n"
        "SCLK01_OUTPUT_DELIM_77 = ( 1 )\nSCLK_PARTITION_START_77 = ( 0 )\nSCLK_PARTITION_END_77 = ( 4.29E12 )\n"
        "SCLK01_COEFFICIENTS_77 = ( 0 @2000-JAN-01/12:00 1 )\n\\begintext\n");
    ASSERT_TRUE(load(m_clockKernel));
    // The camera's angles apply from the last to the first: 30° about Z rolls it about its
    // boresight, then -90° about Y takes that boresight to the bus's +X.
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
    const double speed = meanMotion() * OrbitRadius;
    DafWriter spk("DAF/SPK", 2, 6);
    // One state at epoch 0, then Gm and the number of states. The speed, about 7.546 km/s, is the
    // one that makes the orbit circular.
    spk.addArray({ 0.0, MissionEnd }, { SpacecraftId, 399, 1, 5 }, "ORBIT",
        { OrbitRadius, 0.0, 0.0, 0.0, speed, 0.0, 0.0, Gm, 1.0 });
    ASSERT_TRUE(load(writeFile("orbit.bsp", spk.bytes())));

    // The attitude: a constant-rate interval for the first half, then instances every minute.
    const double half = MissionEnd / 2.0;
    const Eigen::Vector3d spin(0.0, 0.0, meanMotion());
    std::vector<PointingInstance> instances;
    // From 3000 to 6000 s in steps of 60 gives 51 instances, the last exactly at the end of the
    // segment.
    for (double et = half; et <= MissionEnd; et += 60.0) {
        instances.push_back({ et * TicksPerSecond, Eigen::Quaterniond(busAttitude(et)), spin });
    }
    DafWriter ck("DAF/CK", 2, 6);
    // The last value is seconds per tick, which lets a spin in radians per second apply to times
    // in ticks.
    ck.addArray({ 0.0, half * TicksPerSecond }, { -77000, 1, 2, 1 }, "BUS",
        constantRateWords(
            { { 0.0, half * TicksPerSecond, Eigen::Quaterniond(busAttitude(0.0)), spin, 1.0 / TicksPerSecond } }));
    ck.addArray({ half * TicksPerSecond, MissionEnd * TicksPerSecond }, { -77000, 1, 3, 1 }, "BUS",
        interpolatedPointingWords(instances, { half * TicksPerSecond }, true));
    ASSERT_TRUE(load(writeFile("bus.bc", ck.bytes())));
}

void SyntheticMission::unloadClock()
{
    unload_c(m_clockKernel.c_str());
}

SyntheticMission::CameraOutline SyntheticMission::cameraOutline(int pointsPerEdge)
{
    char shape[32];
    char frame[64];
    double boresight[3];
    double corners[4][3];
    SpiceInt count = 0;
    CameraOutline outline;
    getfov_c(CameraId, 4, sizeof shape, sizeof frame, shape, frame, boresight, &count, corners);
    if (failed_c() || count != 4) {
        return outline;
    }
    outline.boresight = Eigen::Vector3d(boresight[0], boresight[1], boresight[2]).normalized();
    // Backwards, to reverse the kernel's order. Dividing by the part along the boresight puts each
    // corner in the unit plane: (0.2, 0.1, 2) about +Z becomes (0.1, 0.05, 1).
    for (int k = 3; k >= 0; --k) {
        const Eigen::Vector3d corner(corners[k][0], corners[k][1], corners[k][2]);
        outline.corners.push_back(corner / corner.dot(outline.boresight));
    }
    const std::vector<Eigen::Vector3d>& plane = outline.corners;
    for (std::size_t k = 0; k < 4; ++k) {
        // The end corner is left to the next edge, so none appears twice: 2 points per edge give
        // each corner and each midpoint, 8 in all.
        for (int j = 0; j < pointsPerEdge; ++j) {
            outline.points.push_back(plane[k] + (plane[(k + 1) % 4] - plane[k]) * (double(j) / pointsPerEdge));
        }
    }
    return outline;
}

} // namespace testsupport
