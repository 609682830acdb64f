/*
 * Times the computing of a camera's observations of the Earth, as separate footprints or as one
 * continuous swath, and, when ORRELIS_BENCH_GL is defined, the drawing of both. Each case loads
 * the same three kernels, builds a Scene of Earth, spacecraft and camera, and hands the camera to
 * a StoredSensorObservations. The kernels have to come first, since the scene's trajectory,
 * rotation and field of view rest on them. The computing cases make a new observations object in
 * each iteration, while the drawing case computes once and times only the frames.
 */
#include "bench/spice_kernels.h"

#include "app/ephemeris/spice_rotation_model.h"
#include "app/ephemeris/spice_trajectory.h"
#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "common/constants.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/two_body_rotating_frame.h"

#ifdef ORRELIS_BENCH_GL
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/debug_log.h"
#include "tests/support/gl_test_context.h"

#include <GL/glew.h>
#endif

#include <Eigen/Geometry>

#include <cmath>
#include <memory>

namespace {

// A day of a spacecraft about the Earth (type 13 states), the Earth's
// orientation, and the Cassini narrow-angle camera's field of view.
const char* const kSpacecraftFile = "anise/variable-seg-size-hermite.bsp";
constexpr int kSpacecraft = -200000;
constexpr double kDayStart = 723106870.0;
constexpr int kCamera = -82360;

// Makes a body with a single arc, which the Scene later fetches with firstArc to give it a
// rotation model or a body frame. A null center is passed for the Earth, the root of the scene.
tavril::CountedPtr<tavril::Body> makeBody(const char* name, const tavril::CountedPtr<tavril::Trajectory>& trajectory,
    const tavril::CountedPtr<tavril::Entity>& center)
{
    auto body = tavril::makeCounted<tavril::Body>();
    body->setName(name);
    auto arc = tavril::makeCounted<tavril::Arc>();
    arc->setCenter(center);
    arc->setTrajectory(trajectory);
    arc->setDuration(2.0 * kSecondsPerDay);
    // The arc starts half a day early and lasts two days, so it runs from kDayStart − 43,200 s to
    // kDayStart + 129,600 s. Every time asked for below lies within kDayStart and kDayStart +
    // 86,390 s, well clear of both ends.
    body->chronology()->setBeginning(kDayStart - kSecondsPerDay / 2.0);
    body->chronology()->addArc(arc);
    return body;
}

// The camera on the spacecraft, its boresight on the Earth's centre, the
// spacecraft's body axes turning with its orbit.
struct Scene {
    tavril::CountedPtr<tavril::Body> earth;
    tavril::CountedPtr<tavril::Body> spacecraft;
    // The spacecraft again, for its frame to follow without holding the spacecraft itself.
    tavril::CountedPtr<tavril::Body> track;
    tavril::CountedPtr<SpiceSensor> camera;

    Scene()
    {
        earth = makeBody("EARTH", tavril::makeCounted<tavril::FixedPointTrajectory>(Eigen::Vector3d::Zero()), nullptr);
        earth->chronology()->firstArc()->setRotationModel(
            tavril::makeCounted<SpiceRotationModel>("IAU_EARTH", "J2000"));
        auto globe = tavril::makeCounted<tavril::WorldGeometry>();
        // Full axes, not radii, hence the factor 2: 2 x 6378.1366 = 12,756.2732 km across the
        // equator.
        globe->setEllipsoidAxes(Eigen::Vector3f(2.0f * 6378.1366f, 2.0f * 6378.1366f, 2.0f * 6356.7519f));
        earth->setGeometry(globe);
        // 399 is the Earth's NAIF id, matching the center given to both bodies. They share this
        // one trajectory, so track is always where the spacecraft is.
        auto trajectory = tavril::makeCounted<SpiceTrajectory>(kSpacecraft, 399, "J2000");
        spacecraft = makeBody("SPACECRAFT", trajectory, earth);
        track = makeBody("TRACK", trajectory, earth);
        // Following the spacecraft itself would close a ring of counted pointers (body,
        // chronology, arc, frame, body) that would never be freed.
        spacecraft->chronology()->firstArc()->setBodyFrame(
            tavril::makeCounted<tavril::TwoBodyRotatingFrame>(earth, track));
        camera = tavril::makeCounted<SpiceSensor>(kCamera);
        // The field of view belongs to instrument kCamera and comes from the instrument kernel
        // cas_iss_v10.ti, so that kernel must be loaded by now.
        camera->readFieldOfView();
        // +z of the camera along −x of the frame, towards the Earth.
        camera->setOrientation(Eigen::Quaterniond(Eigen::AngleAxisd(-kHalfPi, Eigen::Vector3d::UnitY())));
        camera->setRange(1.0e6);
        camera->setSource(spacecraft.get());
        camera->setTarget(earth.get());
    }
};

void dayOfFootprints(benchmark::State& state)
{
    // Declared before the scene and so destroyed after it: the kernels outlast everything that
    // reads them.
    bench::SharedKernels kernels(
        state, { kSpacecraftFile, "spiceypytestkernels/pck00010.tpc", "cspyce/cas_iss_v10.ti" });
    if (!kernels.loaded()) {
        return;
    }
    Scene scene;
    for (auto _ : state) {
        auto observations = tavril::makeCounted<StoredSensorObservations>();
        observations->setSensor(scene.camera.get());
        // Both ends count: 1439 steps of 60 s make 1440 footprints, the last at kDayStart + 86,340
        // s. A change to the span or the step must also change the 1440 in the check and in the
        // item count.
        const int result = observations->computeObservations(kDayStart, kDayStart + 1439.0 * 60.0, 60.0);
        if (result != 0 || observations->footprints().size() != 1440) {
            state.SkipWithError("the footprints were not computed");
            break;
        }
        benchmark::DoNotOptimize(observations->footprints().data());
    }
    bench::reportFailure(state, "computeObservations");
    state.SetItemsProcessed(state.iterations() * 1440);
}

void swath(benchmark::State& state)
{
    bench::SharedKernels kernels(
        state, { kSpacecraftFile, "spiceypytestkernels/pck00010.tpc", "cspyce/cas_iss_v10.ti" });
    if (!kernels.loaded()) {
        return;
    }
    Scene scene;
    for (auto _ : state) {
        auto observations = tavril::makeCounted<StoredSensorObservations>();
        observations->setSensor(scene.camera.get());
        // A step of 0 asks for one continuous swath in place of separate footprints, so the check
        // is on swaths() here.
        if (observations->computeObservations(kDayStart, kDayStart + 6000.0, 0.0) != 0
            || observations->swaths().size() != 1) {
            state.SkipWithError("the swath was not computed");
            break;
        }
        benchmark::DoNotOptimize(observations->swaths().data());
    }
    bench::reportFailure(state, "computeObservations");
}

#ifdef ORRELIS_BENCH_GL
void quiet(const char*)
{
}

// One frame of a day's footprints filled on the Earth and a swath still growing, seen from 20,000 km.
void drawFilled(benchmark::State& state)
{
    bench::SharedKernels kernels(
        state, { kSpacecraftFile, "spiceypytestkernels/pck00010.tpc", "cspyce/cas_iss_v10.ti" });
    if (!kernels.loaded()) {
        return;
    }
    if (!testsupport::GLTestContext::makeCurrent()) {
        state.SkipWithError(testsupport::GLTestContext::failureReason().c_str());
        return;
    }
    tavril::setDebugLogSink(&quiet);
    std::unique_ptr<tavril::RenderContext> rc(tavril::RenderContext::createContext(true, 0));
    if (!rc) {
        state.SkipWithError("no render context");
        return;
    }
    Scene scene;
    auto observations = tavril::makeCounted<StoredSensorObservations>();
    observations->setSensor(scene.camera.get());
    observations->setFillInObservations(true);
    // Both calls add to the same object: first the day's footprints, then a swath over its last
    // 6390 s.
    if (observations->computeObservations(kDayStart, kDayStart + 1439.0 * 60.0, 60.0) != 0
        || observations->computeObservations(kDayStart + 80000.0, kDayStart + 86390.0, 0.0) != 0) {
        state.SkipWithError("the observations were not computed");
        return;
    }
    // 10 s after the last footprint (86,340 s) and 40 s before the swath's end (86,390 s), so all
    // footprints are past and the swath is still incomplete.
    const double t = kDayStart + 86350.0;
    rc->setViewportSize(testsupport::GLTestContext::Width, testsupport::GLTestContext::Height);
    rc->setProjection(tavril::ViewProjection::createPerspective(float(40.0 * kRadiansPerDegree), 1.0f, 100.0f, 1.0e6f));
    // The size of a pixel at unit distance. The 20° is half of the projection's 40°, so the two
    // angles must change together.
    rc->setPixelSize(float(2.0 * std::tan(20.0 * kRadiansPerDegree) / testsupport::GLTestContext::Height));
    // From +x, +z up: eye x = inertial −y, eye y = inertial z.
    Eigen::Matrix4d modelView = Eigen::Matrix4d::Identity();
    Eigen::Matrix3d view;
    // Filled row by row, each row an eye axis in inertial coordinates: x = (0, 1, 0), y = (0, 0,
    // 1), z = (1, 0, 0). The determinant is +1, so triangles keep their winding and face culling
    // still drops the far side.
    view << 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0;
    // The Earth's orientation is applied first, from its turning axes to inertial ones, and then
    // the view.
    modelView.topLeftCorner<3, 3>() = view * scene.earth->orientation(t).toRotationMatrix();
    // The eye is 20,000 km from the centre, so the nearest ground is about 13,600 km away, between
    // the near plane at 100 and the far plane at 1,000,000.
    modelView(2, 3) = -20000.0;
    rc->setModelView(modelView.cast<float>());
    rc->setRenderPass(0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        scene.earth->geometry()->render(*rc, t);
        observations->render(*rc, t);
        // GL may queue the draws; waiting for them here puts their cost inside the timed
        // iteration.
        glFinish();
    }
    rc.reset();
    tavril::RenderContext::releaseAll();
}
#endif

} // namespace

// A day of footprints every minute at 500 points each.
BENCHMARK(dayOfFootprints)->Unit(benchmark::kMillisecond);
// One swath of 1000 steps.
BENCHMARK(swath)->Unit(benchmark::kMillisecond);
#ifdef ORRELIS_BENCH_GL
// A fixed three frames, in place of a count the library would pick from the running time.
BENCHMARK(drawFilled)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

BENCHMARK_MAIN();
