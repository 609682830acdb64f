/*
 * Draws stored footprints, swaths and sky outlines at chosen times and checks them either as line
 * strips caught by a recording sink or as pixels read back from a GL context. The fixtures set up
 * the GL state and a render context; a test then computes records from a sensor, renders them at
 * some time, and compares. Expected pixels are worked out in the tests from the same field of
 * view, distance and image size that set the camera, so these must change together. The lookup of
 * a swath's shown step is tested by itself, without drawing.
 */
#include "app/observations/stored_sensor_observations.h"

#include "app/observations/sky_observations.h"
#include "app/observations/spice_sensor.h"
#include "common/constants.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/gl_diagnostics.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/frame_axes.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/recording_line_strip_sink.h"
#include "tests/support/scene_builders.h"
#include "tests/support/scoped_gl_capabilities.h"
#include "tests/support/screenshot.h"
#include "tests/support/spice_error_fixture.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_mission_entities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::RenderContext;
using testsupport::readPixel;
using testsupport::Rgba;
using testsupport::vectorsNear;

namespace {

// Serves as the height too, so the images drawn here are square.
constexpr int Size = testsupport::GLTestContext::Width;
constexpr double FovY = 30.0 * kRadiansPerDegree;
constexpr double Distance = 5000.0;
constexpr double Radius = 1000.0;
// Half the angle of the circular instrument written below.
const double HalfAngle = std::atan(0.1);
// Must agree with the INS-7001 keywords in the kernel that SetUp writes.
constexpr int Circle = -7001;
const Rgba Background = { 0, 0, 64, 255 };

// Uniform motion whose evaluations are counted.
class CountingTrajectory : public testsupport::LinearTrajectory {
public:
    using LinearTrajectory::LinearTrajectory;
    tavril::StateVector state(double t) const override
    {
        // Counted on every call, so a test can tell how often drawing a frame asks where the
        // source is.
        ++evaluations;
        return LinearTrajectory::state(t);
    }
    // Mutable because state() is const. Computing records evaluates the trajectory too, so a test
    // sets this to 0 just before the frame it counts.
    mutable int evaluations = 0;
};

// Compares red, green and blue and ignores alpha. The expected colour runs from 0 to 1 and the
// tolerance is in steps of 255: 0.5 becomes 128, so 126 to 130 pass.
bool sameColor(const Rgba& a, const Eigen::Vector3d& expected, int tolerance = 2)
{
    for (int c = 0; c < 3; ++c) {
        if (std::abs(int(a[std::size_t(c)]) - int(std::lround(255.0 * expected[c]))) > tolerance) {
            return false;
        }
    }
    return true;
}

std::string text(const Rgba& pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

// A target globe of 1000 km at the origin, seen from 5000 km along +z, and a
// sensor 3000 km above its pole looking down with a circular field of view.
class ObservationDrawing : public testsupport::SpiceErrorFixture {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture first, then a current context before any GL call,
        // and the kernel loaded before the sensor reads its field of view.
        SpiceErrorFixture::SetUp();
        ASSERT_TRUE(testsupport::GLTestContext::makeCurrent()) << testsupport::GLTestContext::failureReason();
        tavril::clearGLErrors();
        // Puts the framebuffer, masks and tests into a known state, so that the pixels do not
        // depend on what was drawn in the context before.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, Size, Size);
        glUseProgramObjectARB(0);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Holds the messages written while the render context is created, so that they can be
        // shown if creation fails.
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        // One boundary vector, 0.1 to the side at one unit along −z, gives the circle its half
        // angle of atan 0.1, about 5.7°. HalfAngle must follow any change here.
        ASSERT_TRUE(load(writeFile("circle.ti",
            "KPL/IK\n\\begindata\nINS-7001_FOV_FRAME = 'TEST_CAMERA'\nINS-7001_FOV_SHAPE = 'CIRCLE'\n"
            "INS-7001_BORESIGHT = ( 0 0 -1 )\nINS-7001_FOV_BOUNDARY_CORNERS = ( 0.1 0 -1 )\n\\begintext\n")));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        globe = makeCounted<tavril::WorldGeometry>();
        // The globe takes full axes, not semi-axes, hence twice the radius.
        globe->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * Radius)));
        target = testsupport::makeFixedBody("target", Eigen::Vector3d::Zero(), globe);
        // At time 0 the source is 3000 km from the globe's centre, which is 2000 km above the
        // surface, and it moves along +x at 10 km/s.
        source = testsupport::makeEntity("source",
            makeCounted<CountingTrajectory>(Eigen::Vector3d(0.0, 0.0, 3000.0), Eigen::Vector3d(10.0, 0.0, 0.0)));
        sensor = makeCounted<SpiceSensor>(Circle);
        ASSERT_TRUE(sensor->readFieldOfView()) << sensor->errorMessage();
        sensor->setRange(1.0e5);
        // Source and target are passed as raw pointers; the fixture's own members hold both
        // objects during the test.
        sensor->setSource(source.get());
        sensor->setTarget(target.get());
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: this render context goes first, then what the class holds in
        // common, and the base fixture last.
        rc.reset();
        RenderContext::releaseAll();
        SpiceErrorFixture::TearDown();
    }

    CountedPtr<StoredSensorObservations> observe()
    {
        // Each call gives a new, empty collection, but all of them share the fixture's sensor, so
        // a change of its source reaches every collection made here.
        auto observations = makeCounted<StoredSensorObservations>();
        observations->setSensor(sensor.get());
        return observations;
    }

    // The camera 5000 km out along +z of the target's reference axes, looking at its centre.
    void setView(const Eigen::Quaterniond& targetOrientation = Eigen::Quaterniond::Identity())
    {
        rc->setViewportSize(Size, Size);
        rc->setProjection(tavril::ViewProjection::createPerspective(float(FovY), 1.0f, 10.0f, 1.0e5f));
        // The width one pixel covers on a plane one unit from the eye: 2·tan 15° spread over Size
        // pixels.
        rc->setPixelSize(float(2.0 * std::tan(FovY / 2.0) / Size));
        Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
        // The model view takes the target's own axes to the eye's. With the target's orientation
        // as its rotation, the eye's axes stay parallel to the inertial ones however the target is
        // turned.
        modelView.topLeftCorner<3, 3>() = targetOrientation.toRotationMatrix().cast<float>();
        modelView(2, 3) = -float(Distance);
        // The same offset as in the matrix, given in double precision; the two must agree.
        rc->setModelTranslation(Eigen::Vector3d(0.0, 0.0, -Distance));
        rc->setModelView(modelView);
    }

    void setSun(const Eigen::Vector3d& eyeDirection)
    {
        // The light is set under an identity model view so that its direction counts in eye
        // coordinates; the pop then brings the camera's matrix back.
        rc->pushModelView();
        rc->setModelView(Eigen::Matrix4f::Identity());
        tavril::RenderLight light;
        light.kind = tavril::DistantLight;
        light.position = (eyeDirection.normalized() * 1.0e9).cast<float>();
        light.color = tavril::Spectrum::White();
        rc->setLight(0, light);
        rc->setActiveLightCount(1);
        // Without ambient light, brightness is the cosine of the sun's angle alone, as the
        // expected colours assume.
        rc->setAmbientLight(tavril::Spectrum());
        rc->popModelView();
    }

    // The target's globe, then the observations in both passes as the renderer draws them.
    void drawFrame(StoredSensorObservations& observations, double t)
    {
        glClearColor(Background[0] / 255.0f, Background[1] / 255.0f, Background[2] / 255.0f, 1.0f);
        glClearStencil(0);
        // The stencil buffer is cleared along with the others because filled observations are
        // drawn with its help and must not find marks from an earlier frame.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        rc->setRenderPass(0);
        // The globe comes before the observations, so that its colour and depth are in place when
        // they are painted over it.
        globe->render(*rc, t);
        observations.render(*rc, t);
        rc->setRenderPass(1);
        observations.render(*rc, t);
        // Leaves the context in pass 0, where the next frame starts.
        rc->setRenderPass(0);
    }

    // The ray from the eye through the centre of pixel (x, y), eye coordinates.
    static Eigen::Vector3d pixelRay(int x, int y)
    {
        // The distance, in pixels, at which an image Size pixels high spans FovY. Adding 0.5 aims
        // at the pixel's centre, and y counts upward from the bottom row.
        const double focal = Size / 2.0 / std::tan(FovY / 2.0);
        return Eigen::Vector3d((x + 0.5 - Size / 2.0) / focal, (y + 0.5 - Size / 2.0) / focal, -1.0).normalized();
    }

    // Where the ray through a pixel meets a sphere about the target's centre, eye coordinates.
    static bool surfaceAt(int x, int y, double radius, Eigen::Vector3d& point)
    {
        const Eigen::Vector3d centre(0.0, 0.0, -Distance);
        double s = 0.0;
        // The eye is the origin of these coordinates, so s is the distance from the eye along the
        // ray. On a miss, point is left as it was.
        if (!tavril::testRaySphereIntersection(Eigen::Vector3d::Zero(), pixelRay(x, y), centre, radius, &s)) {
            return false;
        }
        // Subtracting the centre leaves the point measured from the middle of the globe along the
        // eye's axes. Normalized, it is the sphere's normal there, which the lighting checks use.
        point = pixelRay(x, y) * s - centre;
        return true;
    }

    std::unique_ptr<RenderContext> rc;
    CountedPtr<tavril::WorldGeometry> globe;
    CountedPtr<tavril::Body> target;
    // A test that puts another entity here must hand it to the sensor again.
    CountedPtr<tavril::Entity> source;
    CountedPtr<SpiceSensor> sensor;
};

} // namespace

TEST(SwathDrawing, ShownStepFollowsTheStepTimes)
{
    SwathRecord swath;
    swath.startTime = 0.0;
    swath.endTime = 1000.0;
    // Steps at 1 to 999 s fill indexes 0 to 998, so the step at k seconds has index k − 1. The
    // start and end times are not in the list.
    for (int k = 1; k < 1000; ++k) {
        swath.stepTimes.push_back(double(k));
    }
    struct Case {
        double t;
        int step;
    };
    // Before the first step the answer is −1. A step counts from its exact time on, so 1.0 gives
    // 0, and at or after the end the answer stays at the last index, 998.
    const Case cases[]
        = { { 0.5, -1 }, { 1.0, 0 }, { 1.5, 0 }, { 999.0, 998 }, { 999.99, 998 }, { 1000.0, 998 }, { 5000.0, 998 } };
    for (const Case& c : cases) {
        EXPECT_EQ(shownSwathStep(swath, c.t), c.step) << c.t;
    }
}

TEST_F(ObservationDrawing, OutlinesReplayTheRecordsAsTimePasses)
{
    setView();
    testsupport::RecordingLineStripSink sink;
    auto observations = observe();
    observations->setLineStripSink(&sink);
    // Four divisions of the swath from 20 to 60 s put its inner steps at 30, 40 and 50 s.
    observations->setAlongTrackDivisions(4);
    ASSERT_EQ(observations->computeFootprint(10.0), 0);
    ASSERT_EQ(observations->computeSwath(20.0, 60.0), 0);
    const FootprintRecord& footprint = observations->footprints().at(0);
    const SwathRecord& swath = observations->swaths().at(0);

    // A footprint shows only once its instant has passed, closed on its first point.
    observations->render(*rc, 10.0);
    EXPECT_TRUE(sink.strips.empty());
    observations->render(*rc, 10.0 + 1e-6);
    // The swath starts at 20 s, so the one strip here belongs to the footprint.
    ASSERT_EQ(sink.strips.size(), 1u);
    ASSERT_EQ(sink.strips[0].size(), footprint.points.size() + 1);
    EXPECT_EQ(sink.strips[0].front().point, footprint.points.front());
    EXPECT_EQ(sink.strips[0].back().point, footprint.points.front());

    // The complete swath: start cap back to front, the max side, the end cap
    // back to front, the min side backwards, and the start cap's last point.
    sink.strips.clear();
    observations->render(*rc, 60.0);
    ASSERT_EQ(sink.strips.size(), 2u);
    std::vector<Eigen::Vector3d> expected(swath.startCap.rbegin(), swath.startCap.rend());
    expected.insert(expected.end(), swath.maxSideEdge.begin(), swath.maxSideEdge.end());
    expected.insert(expected.end(), swath.endCap.rbegin(), swath.endCap.rend());
    expected.insert(expected.end(), swath.minSideEdge.rbegin(), swath.minSideEdge.rend());
    // The outline began with the start cap's last point, as that cap is walked back to front, so
    // the same point closes it.
    expected.push_back(swath.startCap.back());
    const std::vector<testsupport::StripVertex>& outline = sink.strips[1];
    ASSERT_EQ(outline.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(outline[i].point, expected[i]) << i;
        // No colour or opacity has been set on this collection, so the outline is opaque white.
        EXPECT_EQ(outline[i].color, Eigen::Vector4f(1.0f, 1.0f, 1.0f, 1.0f)) << i;
    }

    // Half grown: the edges up to the step shown, closed by the current cap.
    sink.strips.clear();
    observations->render(*rc, 41.0);
    ASSERT_EQ(sink.strips.size(), 2u);
    // At 41 s the steps at 30 and 40 s have passed, which gives two points on each side. The start
    // cap, the current cap and one closing point make up the rest.
    EXPECT_EQ(sink.strips[1].size(), swath.startCap.size() + 2 * 2 + observations->currentCap().size() + 1);

    // Opacity 0 draws nothing for that record.
    auto hidden = observe();
    hidden->setLineStripSink(&sink);
    hidden->setFootprintOpacity(0.0f);
    ASSERT_EQ(hidden->computeFootprint(0.0), 0);
    ASSERT_EQ(hidden->computeSwath(0.0, 10.0), 0);
    sink.strips.clear();
    hidden->render(*rc, 100.0);
    EXPECT_TRUE(sink.strips.empty());

    // Records stored while the sensor had no source stay empty once it has one.
    sensor->setSource(nullptr);
    auto unplaced = observe();
    unplaced->setLineStripSink(&sink);
    // Both calls return 0 even without a source, so the return value does not tell whether a
    // record holds any points.
    ASSERT_EQ(unplaced->computeFootprint(0.0), 0);
    ASSERT_EQ(unplaced->computeSwath(0.0, 10.0), 0);
    sensor->setSource(source.get());
    // At 5 s the swath is still growing and at 100 s it is complete, so the empty records go
    // through both ways of drawing.
    unplaced->render(*rc, 5.0);
    unplaced->render(*rc, 100.0);
    EXPECT_TRUE(sink.strips.empty());
}

TEST_F(ObservationDrawing, TheCurrentCapGrowsIntoTheEndCapWithOnePosePerDraw)
{
    setView();
    auto observations = observe();
    observations->setAlongTrackDivisions(10);
    ASSERT_EQ(observations->computeSwath(-20.0, 20.0), 0);
    // A second swath that is also unfinished at 0 s, needed for the count of evaluations at the
    // end.
    ASSERT_EQ(observations->computeSwath(-10.0, 30.0), 0);
    const SwathRecord& swath = observations->swaths().at(0);
    // Just short of the end, the current cap should match the stored end cap. In 1e-9 s the source
    // moves 1e-8 km, far less than the 1e-6 allowed.
    observations->buildCurrentCap(20.0 - 1e-9, swath, false);
    ASSERT_EQ(observations->currentCap().size(), swath.endCap.size());
    for (std::size_t i = 0; i < swath.endCap.size(); ++i) {
        EXPECT_TRUE(vectorsNear(observations->currentCap()[i], swath.endCap[i], 1e-6)) << i;
    }

    // Two unfinished swaths, one evaluation of the source for the frame.
    testsupport::RecordingLineStripSink sink;
    observations->setLineStripSink(&sink);
    // The cast holds because SetUp gives the source a CountingTrajectory; another kind of
    // trajectory there would make it invalid.
    auto* counting = static_cast<CountingTrajectory*>(testsupport::arcOf(*source)->trajectory());
    // Both computeSwath calls and buildCurrentCap came before, so the count starts afresh for this
    // frame.
    counting->evaluations = 0;
    observations->render(*rc, 0.0);
    EXPECT_EQ(sink.strips.size(), 2u);
    // Both leading caps need the source's place at the same instant, and one evaluation has to
    // serve them both.
    EXPECT_EQ(counting->evaluations, 1);
}

// Where the target has no axes at the time drawn (its attitude data have a
// gap between the steps computed), the leading cap of a growing swath cannot
// be placed: the outline closes across its last step shown, every vertex a
// number, outlined or filled.
TEST_F(ObservationDrawing, AGrowingSwathEndsAtItsLastStepWhileTheTargetHasNoAxes)
{
    setView();
    testsupport::RecordingLineStripSink sink;
    auto observations = observe();
    observations->setLineStripSink(&sink);
    observations->setAlongTrackDivisions(4);
    ASSERT_EQ(observations->computeSwath(20.0, 60.0), 0);
    const SwathRecord& swath = observations->swaths().at(0);
    // Drawn once while the target still has axes, so that a current cap exists. Finding it empty
    // later then shows that the old cap was dropped and not drawn again.
    observations->render(*rc, 45.0);
    ASSERT_EQ(sink.strips.size(), 1u);
    ASSERT_FALSE(observations->currentCap().empty());

    // The swath was computed before this, so its stored edges remain; what can no longer be placed
    // is the cap at the time drawn.
    testsupport::arcOf(*target)->setRotationModel(makeCounted<tavril::FixedRotationModel>(tavril::noAxes()));
    for (const bool filled : { false, true }) {
        SCOPED_TRACE(filled ? "filled" : "outlined");
        observations->setFillInObservations(filled);
        sink.strips.clear();
        drawFrame(*observations, 45.0);
        EXPECT_TRUE(observations->currentCap().empty());
        if (filled) {
            continue;
        }
        // Steps at 30 and 40 s are shown at 45 s.
        std::vector<Eigen::Vector3d> expected(swath.startCap.rbegin(), swath.startCap.rend());
        // The max side runs forward over the two steps shown, those at 30 and 40 s.
        expected.insert(expected.end(), swath.maxSideEdge.begin(), swath.maxSideEdge.begin() + 2);
        // A reverse iterator made from begin() + 2 first yields element 1, so the min side runs
        // back from 40 s to 30 s.
        expected.insert(expected.end(), std::make_reverse_iterator(swath.minSideEdge.begin() + 2),
            swath.minSideEdge.rend());
        expected.push_back(swath.startCap.back());
        // drawFrame renders the observations in two passes, yet the outline must come out once.
        ASSERT_EQ(sink.strips.size(), 1u);
        const std::vector<testsupport::StripVertex>& outline = sink.strips[0];
        ASSERT_EQ(outline.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(outline[i].point, expected[i]) << i;
        }
    }
}

TEST_F(ObservationDrawing, FilledFootprintsPaintTheGlobeInTheirColour)
{
    setView();
    const Eigen::Vector3d sun = Eigen::Vector3d(1.0, 1.0, 1.0).normalized();
    setSun(sun);
    const Eigen::Vector3d fill(1.0, 0.5, 0.25);
    // The footprint's rim seen from the centre: where the rim's ray from 3000 km meets the globe.
    const double rimDistance
        = 3000.0 * std::cos(HalfAngle) - std::sqrt(Radius * Radius - std::pow(3000.0 * std::sin(HalfAngle), 2.0));
    // By the law of sines in the triangle of centre, source and rim point. The rim is about 2031
    // km from the source, so the sine is 2031 · 0.0995 / 1000 ≈ 0.202 and the angle about 0.203
    // rad.
    const double rimAngle = std::asin(rimDistance * std::sin(HalfAngle) / Radius);

    struct Case {
        const char* name;
        int footprints;
        float opacity;
    };
    // The counts lie on either side of 256, where an 8-bit stencil value raised once per footprint
    // could wrap to 0 and leave a hole. All the footprints of a case cover the same ground.
    const Case cases[] = { { "one", 1, 1.0f }, { "255", 255, 1.0f }, { "256", 256, 1.0f }, { "257", 257, 1.0f },
        { "half opaque", 1, 0.5f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto observations = observe();
        observations->setFillInObservations(true);
        observations->setFootprintColor(tavril::Spectrum(float(fill.x()), float(fill.y()), float(fill.z())));
        observations->setFillOpacity(c.opacity);
        for (int i = 0; i < c.footprints; ++i) {
            ASSERT_EQ(observations->computeFootprint(0.0), 0);
        }
        // Drawing must leave the target's geometry and the number of references to it as they
        // were, so the count is taken just before.
        const int refs = globe->refCount();
        drawFrame(*observations, 1.0);
        EXPECT_EQ(target->geometry(), globe.get());
        EXPECT_EQ(globe->refCount(), refs);
        if (c.footprints == 1 && c.opacity == 1.0f) {
            testsupport::saveScreenshotPng("filled_footprint");
        }
        // Samples every sixth pixel in both directions, which covers the whole disc at a small
        // part of the cost.
        for (int y = 2; y < Size; y += 6) {
            for (int x = 2; x < Size; x += 6) {
                Eigen::Vector3d point;
                if (!surfaceAt(x, y, Radius, point)) {
                    continue;
                }
                const double angle = std::acos(point.normalized().z());
                // Away from the footprint's rim, whose pixels are partly
                // either, and from the limb, where the globe's facets show.
                if (std::abs(angle - rimAngle) < 0.03 || point.normalized().z() < 0.5) {
                    continue;
                }
                Eigen::Vector3d onFill;
                // The fill is lit as if it lay on a sphere 1 % larger than the globe, so its
                // normal at a pixel differs slightly from the globe's.
                ASSERT_TRUE(surfaceAt(x, y, 1.01 * Radius, onFill));
                const double white = std::max(0.0, point.normalized().dot(sun));
                const double lit = std::max(0.0, onFill.normalized().dot(sun));
                Eigen::Vector3d expected = Eigen::Vector3d::Constant(white);
                if (angle < rimAngle) {
                    // The fill covers the globe once, by its opacity. With opacity 0.5 and both
                    // cosines at 0.8, red is 0.5 · 0.8 · 1 + 0.5 · 0.8 = 0.8 and blue is 0.5 · 0.8
                    // · 0.25 + 0.4 = 0.5.
                    expected = c.opacity * lit * fill + (1.0 - c.opacity) * expected;
                }
                const Rgba actual = readPixel(x, y);
                EXPECT_TRUE(sameColor(actual, expected))
                    << x << ", " << y << ": " << text(actual) << ", expected " << (255.0 * expected).transpose();
            }
        }
        // The globe reaches asin(1000 / 5000), about 11.5°, from the middle of a view that extends
        // 15° each way. The corner therefore shows the background, and the fill must not touch it.
        EXPECT_EQ(readPixel(2, 2), Background);
    }
}

TEST_F(ObservationDrawing, FilledAreasOfATurnedTriaxialTargetHaveNoHoles)
{
    // Full axes again: the semi-axes are 1000, 800 and 600 km.
    globe->setEllipsoidAxes(Eigen::Vector3f(2000.0f, 1600.0f, 1200.0f));
    // Turned 90° about x: its short axis along the inertial −y, its middle one along +z.
    const Eigen::Quaterniond turned(Eigen::AngleAxisd(kHalfPi, Eigen::Vector3d::UnitX()));
    testsupport::arcOf(*target)->setRotationModel(makeCounted<tavril::FixedRotationModel>(turned));
    // The camera gets the same rotation as the target, since it draws the globe and the records in
    // the target's axes.
    setView(turned);
    setSun(Eigen::Vector3d(0.0, 0.0, 1.0));
    auto observations = observe();
    observations->setFillInObservations(true);
    observations->setFootprintColor(tavril::Spectrum(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(observations->computeFootprint(0.0), 0);
    drawFrame(*observations, 1.0);
    testsupport::saveScreenshotPng("filled_triaxial");
    // The middle of the footprint: red, lit head on.
    int red = 0;
    // The block is small enough to lie well inside the footprint. A hole would show the white
    // globe, with as much green as red.
    for (int y = 118; y <= 138; y += 2) {
        for (int x = 118; x <= 138; x += 2) {
            const Rgba pixel = readPixel(x, y);
            EXPECT_GT(pixel[0], 200) << x << ", " << y << ": " << text(pixel);
            EXPECT_LT(pixel[1], 3) << x << ", " << y << ": " << text(pixel);
            red += pixel[0] > 200 && pixel[1] < 3;
        }
    }
    // Eleven rows of eleven samples, each of which must be red.
    EXPECT_EQ(red, 121);
}

TEST_F(ObservationDrawing, WithoutStencilBitsFilledObservationsAreOutlined)
{
    setView();
    tavril::GLCapabilities capabilities = tavril::GLCapabilities::current();
    // The fills in the other tests rely on a context with at least these stencil bits.
    EXPECT_GE(capabilities.stencilBits, 8);
    // Changes a copy; the scoped object on the next line puts it in force for the rest of this
    // test.
    capabilities.stencilBits = 0;
    testsupport::ScopedGLCapabilities noStencil(capabilities);
    testsupport::RecordingLineStripSink sink;
    auto observations = observe();
    observations->setLineStripSink(&sink);
    observations->setFillInObservations(true);
    ASSERT_EQ(observations->computeFootprint(0.0), 0);
    // Starts after the footprint is computed, so that it holds what drawing writes to the log.
    testsupport::DebugLogCapture log;
    observations->render(*rc, 1.0);
    observations->render(*rc, 2.0);
    // One footprint outlined in each of two frames.
    EXPECT_EQ(sink.strips.size(), 2u);
    // Two frames, one message: the missing stencil is reported once, not at each draw.
    EXPECT_EQ(log.messages().size(), 1u) << log.text();
}

TEST_F(ObservationDrawing, SkyOutlinesShowOnceTheirTimeHasPassed)
{
    // Looking along the sensor's boresight, −z, from the sky sphere's centre.
    rc->setViewportSize(Size, Size);
    rc->setProjection(tavril::ViewProjection::createPerspective(float(FovY), 1.0f, 0.1f, 10.0f));
    rc->setModelView(Eigen::Matrix4f::Identity());
    auto observations = observe();
    observations->setDisplayOnCelestialSphere(true);
    observations->setFootprintColor(tavril::Spectrum(0.0f, 1.0f, 0.0f));
    // Observations from 10 to 20 s at 10 s intervals, both ends included, give two outlines.
    ASSERT_EQ(observations->computeObservations(10.0, 20.0, 10.0), 0);
    ASSERT_EQ(observations->skyOutlines().size(), 2u);
    auto layer = makeCounted<SkyObservations>();
    layer->setObservations(observations.get());

    const double focal = Size / 2.0 / std::tan(FovY / 2.0);
    // The radius of the outline in pixels: a direction HalfAngle off the axis meets the image
    // plane at focal · 0.1.
    const double radius = focal * std::tan(HalfAngle);
    // Lit pixels on the predicted circle, the 4° sectors of it they reach, and lit pixels off it.
    struct Ring {
        int onRing = 0;
        int sectors = 0;
        int elsewhere = 0;
    };
    auto ringPixels = [&]() {
        Ring ring;
        std::vector<bool> sectors(90, false);
        const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, Size, Size);
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                // Four bytes to a pixel, and offset 1 is green, the colour of the outline.
                // Anything under half brightness counts as dark.
                if (pixels[std::size_t(4 * (y * Size + x) + 1)] < 128) {
                    continue;
                }
                const double dx = x + 0.5 - Size / 2.0;
                const double dy = y + 0.5 - Size / 2.0;
                if (std::abs(std::hypot(dx, dy) - radius) <= 1.0) {
                    ++ring.onRing;
                    // atan2 over a full turn runs from −0.5 to 0.5, which becomes −45 to 45
                    // sectors. Adding 90 keeps the index positive, and the remainder brings both
                    // ends together: −180° gives 45, and 180° gives 135, which is 45 again.
                    sectors[std::size_t(std::lround(std::atan2(dy, dx) / kTwoPi * 90.0 + 90.0)) % 90] = true;
                } else {
                    ++ring.elsewhere;
                }
            }
        }
        ring.sectors = int(std::count(sectors.begin(), sectors.end(), true));
        return ring;
    };
    struct Case {
        double t;
        bool shown;
    };
    // At exactly 10 s nothing shows yet. At 100 s the second outline has joined the first on the
    // same circle, because the source moves without turning and the sky shows directions alone.
    for (const Case& c : { Case { 10.0, false }, Case { 10.5, true }, Case { 100.0, true } }) {
        SCOPED_TRACE(c.t);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layer->render(*rc, c.t);
        // glClear leaves the depth buffer alone while depth writes are off, so they are turned on
        // again in case the layer has left them off.
        glDepthMask(GL_TRUE);
        const Ring ring = ringPixels();
        EXPECT_EQ(ring.elsewhere, 0);
        // Every sector must be reached, so a missing closing side would show as a gap in the ring.
        EXPECT_EQ(ring.sectors, c.shown ? 90 : 0);
    }
    testsupport::saveScreenshotPng("sky_outline");

    // Opacity 0, or no source: nothing.
    observations->setFootprintOpacity(0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    layer->render(*rc, 100.0);
    glDepthMask(GL_TRUE);
    EXPECT_EQ(ringPixels().onRing + ringPixels().elsewhere, 0);

    // A square of four directions shows its closing side, from the last back to the first.
    auto square = observe();
    square->setDisplayOnCelestialSphere(true);
    // With one division to a side the circle is drawn as four long chords, so leaving out the
    // closing one would leave a quarter of the outline open.
    square->setSideDivisions(1);
    square->setFootprintColor(tavril::Spectrum(0.0f, 1.0f, 0.0f));
    ASSERT_EQ(square->computeSkyOutline(0.0), 0);
    ASSERT_EQ(square->skyOutlines().at(0).directions.size(), 4u);
    layer->setObservations(square.get());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    layer->render(*rc, 1.0);
    glDepthMask(GL_TRUE);
    const Eigen::Vector3d& last = square->skyOutlines()[0].directions.back();
    const Eigen::Vector3d& first = square->skyOutlines()[0].directions.front();
    // Dividing by −z carries each direction to the plane one unit ahead of the eye, where the side
    // between two directions is a straight line. The mean of its ends therefore lies on it.
    const Eigen::Vector3d middle = (last / -last.z() + first / -first.z()) / 2.0;
    const int mx = int(std::floor(Size / 2.0 + focal * middle.x()));
    const int my = int(std::floor(Size / 2.0 + focal * middle.y()));
    // A block of three by three pixels allows for a line drawn one pixel to the side of the
    // computed point.
    const std::vector<std::uint8_t> around = testsupport::readPixels(mx - 1, my - 1, 3, 3);
    int lit = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        lit += around[4 * i + 1] >= 128;
    }
    EXPECT_GT(lit, 0) << mx << ", " << my;

    // Without a source, nothing.
    sensor->setSource(nullptr);
    layer->setObservations(observations.get());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    layer->render(*rc, 100.0);
    glDepthMask(GL_TRUE);
    EXPECT_EQ(ringPixels().onRing + ringPixels().elsewhere, 0);
}

TEST_F(ObservationDrawing, EachColourOfTheSchemeFillsOnlyItsOwnRecords)
{
    setView();
    setSun(Eigen::Vector3d(0.0, 0.0, 1.0));
    // Climbing as it passes: 2059 km above the surface at 0 s, 2650 km at 120 s.
    source = testsupport::makeEntity("climbing",
        makeCounted<testsupport::LinearTrajectory>(
            Eigen::Vector3d(-600.0, 0.0, 3000.0), Eigen::Vector3d(10.0, 0.0, 5.0)));
    // The sensor was still set to the entity this one has replaced.
    sensor->setSource(source.get());
    tavril::ColorScheme scheme;
    // Five colours over 1.5e6 to 4.0e6 make bands of 0.5e6. In metres, 2.059e6 lies between 2.0e6
    // and 2.5e6 and 2.650e6 between 2.5e6 and 3.0e6, which are the bands with indexes 1 and 2.
    ASSERT_TRUE(scheme.setRange(1.5e6, 4.0e6));
    const Eigen::Vector3d colors[] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 1, 0 }, { 1, 0, 1 } };
    for (const Eigen::Vector3d& color : colors) {
        scheme.addColor(tavril::Spectrum(float(color.x()), float(color.y()), float(color.z())));
    }
    auto observations = observe();
    observations->setColorScheme(scheme);
    observations->setShowResWithColor(true);
    observations->setFillInObservations(true);
    // Two footprints, at 0 and 120 s. Their radii are roughly 220 and 280 km about x = −600 and x
    // = 600, so they do not meet and the middle of the globe stays white.
    ASSERT_EQ(observations->computeObservations(0.0, 120.0, 120.0), 0);
    ASSERT_EQ(observations->footprints().size(), 2u);
    EXPECT_EQ(observations->footprints()[0].color, scheme.colorAt(1));
    EXPECT_EQ(observations->footprints()[1].color, scheme.colorAt(2));
    drawFrame(*observations, 200.0);
    testsupport::saveScreenshotPng("filled_by_resolution");

    // Each boresight met the globe at (±600, 0, 800): lit at 0.8 in its colour.
    const double focal = Size / 2.0 / std::tan(FovY / 2.0);
    // The points at z = 800 are 4200 km from an eye at 5000 km, so 600 km sideways comes to focal
    // · 600 / 4200 pixels.
    const int offset = int(std::floor(focal * 600.0 / 4200.0));
    struct Spot {
        int x;
        Eigen::Vector3d color;
    };
    // The pixel holding −f is −floor(f) − 1, not −floor(f), which is why the left spot has one
    // more subtracted.
    const Spot spots[] = { { Size / 2 - offset - 1, colors[1] }, { Size / 2 + offset, colors[2] } };
    for (const Spot& spot : spots) {
        Eigen::Vector3d onFill;
        ASSERT_TRUE(surfaceAt(spot.x, Size / 2, 1.01 * Radius, onFill));
        const Rgba actual = readPixel(spot.x, Size / 2);
        // The sun stands along +z, so the cosine is the z of the normal.
        EXPECT_TRUE(sameColor(actual, std::max(0.0, onFill.normalized().z()) * spot.color, 3))
            << spot.x << ": " << text(actual);
    }
    // The white globe between them.
    EXPECT_TRUE(sameColor(readPixel(Size / 2, Size / 2), Eigen::Vector3d::Ones()));
}

namespace {

// The synthetic mission drawn in the test context: the Earth as a white globe.
class MissionDrawing : public testsupport::SyntheticMission {
protected:
    void SetUp() override
    {
        // The same known GL state as in ObservationDrawing, on another base fixture. The sensor
        // and the bodies are made in the test itself.
        SyntheticMission::SetUp();
        ASSERT_TRUE(testsupport::GLTestContext::makeCurrent()) << testsupport::GLTestContext::failureReason();
        tavril::clearGLErrors();
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, Size, Size);
        glUseProgramObjectARB(0);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
    }
    void TearDown() override
    {
        // The render context goes before what its class shares, and the mission last.
        rc.reset();
        RenderContext::releaseAll();
        SyntheticMission::TearDown();
    }

    std::unique_ptr<RenderContext> rc;
};

} // namespace

TEST_F(MissionDrawing, FilledFootprintsAndAHalfGrownSwathLieOnTheGroundTrack)
{
    testsupport::SyntheticMissionBodies bodies = testsupport::makeSyntheticMissionBodies();
    auto earth = makeCounted<tavril::WorldGeometry>();
    earth->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * EarthRadius)));
    // The globe must belong to the target body itself, as the fills are drawn over the target's
    // own geometry.
    bodies.earth->setGeometry(earth);
    auto sensor = makeCounted<SpiceSensor>(CameraId);
    ASSERT_TRUE(sensor->readFieldOfView()) << sensor->errorMessage();
    sensor->setRange(1.0e5);
    sensor->setSource(bodies.spacecraft.get());
    sensor->setTarget(bodies.earth.get());
    auto observations = makeCounted<StoredSensorObservations>();
    observations->setSensor(sensor.get());
    observations->setFillInObservations(true);
    observations->setFootprintColor(tavril::Spectrum(1.0f, 0.5f, 0.0f));
    ASSERT_EQ(observations->computeObservations(0.0, 600.0, 60.0), 0);
    // An interval of 0 asks for one continuous swath in place of separate footprints. From 600 to
    // 1200 s, it is half grown at 900 s.
    ASSERT_EQ(observations->computeObservations(600.0, 1200.0, 0.0), 0);

    // At 900 s, from 5000 km above the ground point of 800 s, north up.
    const double t = 900.0;
    // The point of the ground straight below the spacecraft. The written return type makes the
    // lambda return a vector; a bare Eigen expression would refer to temporaries that are gone by
    // then.
    auto groundPoint
        = [&](double et) -> Eigen::Vector3d { return bodies.spacecraft->position(et).normalized() * EarthRadius; };
    const Eigen::Vector3d eye = groundPoint(800.0).normalized() * (EarthRadius + 5000.0);
    const Eigen::Vector3d forward = -eye.normalized();
    // Right, up and backward form the rows of the matrix that takes inertial axes to the eye's.
    // The cross product with +z puts north up and would vanish for an eye straight above a pole.
    const Eigen::Vector3d side = forward.cross(Eigen::Vector3d::UnitZ()).normalized();
    Eigen::Matrix3d view;
    view.row(0) = side;
    view.row(1) = side.cross(forward);
    view.row(2) = -forward;
    Eigen::Matrix4d modelView = Eigen::Matrix4d::Identity();
    // Takes the Earth's axes to inertial ones at the time drawn, then to the eye's. The product is
    // kept in double precision and cut to float at the end, because the distances are as large as
    // the Earth.
    modelView.topLeftCorner<3, 3>() = view * bodies.earth->orientation(t).toRotationMatrix();
    modelView.topRightCorner<3, 1>() = -(view * eye);
    rc->setViewportSize(Size, Size);
    rc->setProjection(tavril::ViewProjection::createPerspective(float(FovY), 1.0f, 100.0f, 1.0e5f));
    rc->setPixelSize(float(2.0 * std::tan(FovY / 2.0) / Size));
    rc->setModelView(modelView.cast<float>());
    rc->pushModelView();
    // As in setSun, the light is set under an identity model view: it shines from behind the
    // camera, and the pop brings the view back.
    rc->setModelView(Eigen::Matrix4f::Identity());
    tavril::RenderLight light;
    light.kind = tavril::DistantLight;
    light.position = Eigen::Vector3f(0.0f, 0.0f, 1.0e9f);
    light.color = tavril::Spectrum::White();
    rc->setLight(0, light);
    rc->setActiveLightCount(1);
    rc->setAmbientLight(tavril::Spectrum());
    rc->popModelView();

    glClearColor(0.0f, 0.0f, 0.25f, 1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    rc->setRenderPass(0);
    // The globe first, then the observations in both passes, the same order as drawFrame.
    earth->render(*rc, t);
    observations->render(*rc, t);
    rc->setRenderPass(1);
    observations->render(*rc, t);
    rc->setRenderPass(0);
    testsupport::saveScreenshotPng("mission_swath");

    // The ground track: filled where the swath has grown to, white beyond.
    const double focal = Size / 2.0 / std::tan(FovY / 2.0);
    auto pixelOf = [&](const Eigen::Vector3d& inertial) -> Eigen::Vector2i {
        // The eye looks along −z, so −e.z() is the depth to divide by. Taking the floor picks the
        // pixel that holds the point.
        const Eigen::Vector3d e = view * (inertial - eye);
        return Eigen::Vector2i(
            int(std::floor(Size / 2.0 + focal * e.x() / -e.z())), int(std::floor(Size / 2.0 + focal * e.y() / -e.z())));
    };
    // Ground points are where the ground was when they were seen: turn them with the Earth to t.
    auto groundAt = [&](double et) -> Eigen::Vector3d {
        // The conjugate takes the point into the Earth's own axes at et, and the orientation at t
        // brings it out again where the ground has turned to.
        const Eigen::Quaterniond turn = bodies.earth->orientation(t) * bodies.earth->orientation(et).conjugate();
        return Eigen::Vector3d(turn * groundPoint(et));
    };
    struct Spot {
        double et;
        bool filled;
    };
    // The swath covers 600 to 900 s at the time drawn, so 650 and 850 s must be filled and 980 s
    // not yet.
    for (const Spot& spot : { Spot { 650.0, true }, Spot { 850.0, true }, Spot { 980.0, false } }) {
        const Eigen::Vector2i p = pixelOf(groundAt(spot.et));
        // Makes sure that the spot is inside the image before its pixel is read.
        ASSERT_TRUE(p.x() > 0 && p.x() < Size && p.y() > 0 && p.y() < Size) << spot.et;
        const Rgba pixel = readPixel(p.x(), p.y());
        if (spot.filled) {
            // The fill has no blue, so red stands well above it, while the white globe has the two
            // equal at any brightness. The difference tells them apart without working out the
            // lighting.
            EXPECT_GT(int(pixel[0]) - int(pixel[2]), 100) << spot.et << ": " << text(pixel);
        } else {
            EXPECT_LT(std::abs(int(pixel[0]) - int(pixel[2])), 3) << spot.et << ": " << text(pixel);
        }
    }
}
