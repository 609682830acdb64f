/*
 * Renders SPICE camera sensors on a real GL context and checks the footprint points and the on/off
 * state that each render call leaves behind. The fixture adds a render context to a synthetic
 * mission whose kernels supply positions and pointing. One test recomputes the ray and Earth
 * intersections on its own, one uses plain entities with known motion to check windows and range,
 * and the last takes the pointing away. SPICE errors collect in the shared SpiceError log, which
 * has to be empty again when a test ends.
 */
#include "app/observations/spice_sensor.h"

#include "app/ephemeris/spice_error.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_mission_entities.h"

#include "SpiceUsr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::RenderContext;

namespace {

// A render context on the test process's GL context, looking down −z from 1000 km.
std::unique_ptr<RenderContext> makeRenderContext()
{
    // May be null if no context can be created; SetUp asserts on that and prints the captured log.
    std::unique_ptr<RenderContext> rc(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
    if (rc) {
        rc->setViewportSize(testsupport::GLTestContext::Width, testsupport::GLTestContext::Height);
        rc->setProjection(tavril::ViewProjection::createPerspective(1.0f, 1.0f, 1.0f, 1.0e6f));
        Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
        modelView(2, 3) = -1000.0f;
        rc->setModelView(modelView);
        rc->setPixelSize(1.0f / 256.0f);
        // The default opacity is opaque: drawn in this pass.
        rc->setRenderPass(0);
    }
    return rc;
}

class SensorOnMission : public testsupport::SyntheticMission {
protected:
    // The GL context must be current before the render context is made on it. Clearing the SPICE
    // log last means the count in TearDown covers only what the test itself caused.
    void SetUp() override
    {
        SyntheticMission::SetUp();
        ASSERT_TRUE(testsupport::GLTestContext::makeCurrent()) << testsupport::GLTestContext::failureReason();
        m_rc = makeRenderContext();
        ASSERT_TRUE(m_rc) << m_quiet.text();
        SpiceError::instance()->clearLog();
    }
    void TearDown() override
    {
        // The render context goes before the shared release and before the mission is torn down.
        m_rc.reset();
        RenderContext::releaseAll();
        // A test that provokes SPICE errors on purpose has to clear the log itself, or it fails
        // here.
        EXPECT_EQ(SpiceError::instance()->reportCount(), 0);
        SyntheticMission::TearDown();
    }

    testsupport::DebugLogCapture m_quiet;
    std::unique_ptr<RenderContext> m_rc;
};

} // namespace

TEST_F(SensorOnMission, FootprintsFallWhereTheKernelsRaysMeetTheEarth)
{
    testsupport::SyntheticMissionBodies bodies = testsupport::makeSyntheticMissionBodies();
    const CountedPtr<SpiceSensor> sensor = testsupport::makeSyntheticMissionCamera(bodies);
    ASSERT_TRUE(sensor);

    // The test's own rays, twelve points along each edge.
    const CameraOutline outline = cameraOutline(12);
    ASSERT_FALSE(outline.points.empty()) << takeError().longMessage;
    const std::vector<Eigen::Vector3d>& directions = outline.points;
    const char* const frame = CameraOutline::Frame;

    for (double et : { 0.0, 1234.5, 3000.0, 4321.0, 5999.0 }) {
        SCOPED_TRACE(et);
        sensor->render(*m_rc, et);
        EXPECT_TRUE(sensor->isSensorOn());
        const std::vector<Eigen::Vector3d>& points = sensor->footprintPoints();
        ASSERT_EQ(points.size(), directions.size());

        double state[6];
        double lightTime = 0.0;
        // Gives the geometric state of the spacecraft relative to the Earth's centre (399),
        // without light-time correction. The first three numbers are the position in kilometres,
        // the last three the velocity.
        spkgeo_c(SpacecraftId, et, "J2000", 399, state, &lightTime);
        const Eigen::Vector3d origin(state[0], state[1], state[2]);
        const Eigen::Matrix3d cameraToJ2000 = rotation(frame, "J2000", et);
        for (std::size_t i = 0; i < directions.size(); ++i) {
            // The near root of |origin + s w| = R.
            const Eigen::Vector3d w = cameraToJ2000 * directions[i];
            const double a = w.squaredNorm();
            const double half = origin.dot(w);
            const double c = origin.squaredNorm() - EarthRadius * EarthRadius;
            // Solves a * s^2 + 2 * half * s + c = 0 and takes the smaller root, the side facing
            // the spacecraft. From 10000 km straight above a sphere of 6000 km with a unit ray,
            // half = -10000 and c = 6.4e7, so s = 10000 - 6000 = 4000. A ray that misses gives
            // NaN, which fails the comparison below.
            const double s = (-half - std::sqrt(half * half - a * c)) / a;
            // Footprint points are relative to the spacecraft in J2000 axes and stop at 0.9999 of
            // the way to the surface, 0.4 km short on a 4000 km ray.
            EXPECT_LT((points[i] - 0.9999 * s * w).norm(), 1e-6) << "point " << i;
        }
    }
}

TEST_F(SensorOnMission, SensorsShowOnlyDuringTheirWindowsAndTrackTheirRange)
{
    auto source = testsupport::makeFixedEntity("source", Eigen::Vector3d::Zero());
    // Straight ahead of the camera's boresight (+z), receding at 10 km/s from 1000 km.
    auto target = testsupport::makeEntity("target",
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(0.0, 0.0, 1000.0), Eigen::Vector3d(0.0, 0.0, 10.0)));
    using Windows = std::vector<std::pair<double, double>>;
    // Being on and being drawn are separate results: a sensor without a source or target can be on
    // and still have no points.
    struct Case {
        const char* name;
        bool onlyDuringObservations;
        Windows windows;
        bool withSource;
        bool withTarget;
        double t;
        bool on;
        bool drawn;
    };
    // Windows include their end, so t = 1.0 is on and 1.5 is off. They count only when the sensor
    // is limited to observations, which is why the first case is on with none.
    const Case cases[] = {
        { "always", false, {}, true, true, 5.0, true, true },
        { "only during observations, none", true, {}, true, true, 0.0, false, false },
        { "at a window's end", true, { { 0.0, 1.0 } }, true, true, 1.0, true, true },
        { "after the window", true, { { 0.0, 1.0 } }, true, true, 1.5, false, false },
        // Nothing to draw, but shown as far as the sensor goes.
        { "no target", false, {}, true, false, 0.0, true, false },
        { "no source", true, { { 0.0, 1.0 } }, false, true, 0.0, true, false },
        { "no source, after the window", true, { { 0.0, 1.0 } }, false, true, 2.0, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sensor per case, so windows added for one do not carry over to the next.
        auto sensor = makeCounted<SpiceSensor>(CameraId);
        ASSERT_TRUE(sensor->readFieldOfView());
        sensor->setRange(5000.0);
        sensor->setOnlyVisibleDuringObservations(c.onlyDuringObservations);
        for (const auto& [start, end] : c.windows) {
            sensor->addObservationWindow(start, end);
        }
        sensor->setSource(c.withSource ? source.get() : nullptr);
        sensor->setTarget(c.withTarget ? target.get() : nullptr);
        sensor->render(*m_rc, c.t);
        EXPECT_EQ(sensor->isSensorOn(), c.on);
        EXPECT_EQ(sensor->footprintPoints().size(), c.drawn ? 48u : 0u);
    }

    // A sensor whose field of view was never read has no bounds: shown, but nothing to draw.
    auto unread = makeCounted<SpiceSensor>(CameraId);
    unread->setSource(source.get());
    unread->setTarget(target.get());
    unread->render(*m_rc, 0.0);
    EXPECT_TRUE(unread->isSensorOn());
    EXPECT_TRUE(unread->footprintPoints().empty());

    // Tracking, the range follows the target; every ray then reaches that depth along the boresight.
    auto sensor = makeCounted<SpiceSensor>(CameraId);
    ASSERT_TRUE(sensor->readFieldOfView());
    sensor->setSource(source.get());
    sensor->setTarget(target.get());
    sensor->setRange(5000.0);
    EXPECT_EQ(sensor->currentRange(20.0), 5000.0);
    sensor->setRangeTracking(true);
    // The target is at 1000 + 10 * 20 = 1200 km at this time, which replaces the fixed 5000.
    EXPECT_DOUBLE_EQ(sensor->currentRange(20.0), 1200.0);
    for (double t : { 0.0, 50.0 }) {
        sensor->render(*m_rc, t);
        const double distance = 1000.0 + 10.0 * t;
        // Rendering stores the tracked distance as the range and the radius: 1000 km at t = 0,
        // then 1500 km at t = 50.
        EXPECT_EQ(sensor->boundingSphereRadius(), float(distance)) << t;
        EXPECT_DOUBLE_EQ(sensor->range(), distance);
        for (const Eigen::Vector3d& point : sensor->footprintPoints()) {
            // The far end is flat, not a spherical cap: points at the edges share the boresight
            // depth, so their rays are longer than the range.
            EXPECT_NEAR(point.z(), distance, 1e-9) << t;
        }
    }
}

TEST_F(SensorOnMission, NothingIsDrawnWhileThePointingCannotBeComputed)
{
    testsupport::SyntheticMissionBodies bodies = testsupport::makeSyntheticMissionBodies();
    const CountedPtr<SpiceSensor> sensor = testsupport::makeSyntheticMissionCamera(bodies);
    ASSERT_TRUE(sensor);
    // Filled first, so that the empty result below shows old points being dropped and not merely
    // never made.
    sensor->render(*m_rc, 1234.5);
    EXPECT_EQ(sensor->footprintPoints().size(), 48u);

    // Without its clock the camera's frame has no axes, and the frustum no pointing to be drawn along.
    unloadClock();
    sensor->render(*m_rc, 1234.5);
    EXPECT_TRUE(sensor->footprintPoints().empty());
    // The failure must be recorded but not left standing in the toolkit, where it could make later
    // SPICE calls return early.
    EXPECT_FALSE(failed_c());
    EXPECT_GT(SpiceError::instance()->reportCount(), 0);
    // These reports were expected; left in place they would fail the zero count in TearDown.
    SpiceError::instance()->clearLog();
    SpiceError::instance()->clearFailures();
}
