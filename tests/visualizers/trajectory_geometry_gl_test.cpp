#include "tavril/visualizers/trajectory_geometry.h"

#include "tavril/render/render_context.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/body.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/universe.h"

#include "tests/support/circular_trajectory.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/facing_square_geometry.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/recording_geometry.h"
#include "tests/support/recording_line_strip_sink.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sky_view.h"
#include "tests/support/spinning_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::RenderContext;
using tavril::Spectrum;
using tavril::StateVector;
using tavril::TrajectoryGeometry;
using tavril::ViewProjection;
using testsupport::readPixel;
using testsupport::RecordingLineStripSink;
using testsupport::StripVertex;

namespace {

constexpr double kAu = 149597870.7;
constexpr float kFov = float(EIGEN_PI / 2);
// 90° over 256 pixels.
constexpr float kPixelSize = 1.0f / 128.0f;

class TrajectoryGeometryGLTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(m_rc) << m_quiet.text();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { RenderContext::releaseAll(); }

    // Looks down −z with the plot's origin at `origin` in eye coordinates.
    static void placeView(RenderContext& rc, const Eigen::Vector3d& origin, float nearDistance, float farDistance)
    {
        rc.setViewportSize(testsupport::GLTestContext::Width, testsupport::GLTestContext::Height);
        rc.setProjection(ViewProjection::createPerspective(kFov, 1.0f, nearDistance, farDistance));
        Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
        modelView.topRightCorner<3, 1>() = origin.cast<float>();
        rc.setModelView(modelView);
        rc.setModelTranslation(origin);
        rc.setPixelSize(kPixelSize);
    }

    // Both passes, as the renderer calls a translucent item.
    static void drawBothPasses(RenderContext& rc, TrajectoryGeometry& plot, double t)
    {
        for (int pass = 0; pass < 2; ++pass) {
            rc.setRenderPass(pass);
            plot.render(rc, t);
        }
    }

    testsupport::DebugLogCapture m_quiet;
    std::unique_ptr<RenderContext> m_rc;
};

// A horizontal line through the middle of the view, 10 km ahead: x from −20 to 20 km.
CountedPtr<TrajectoryGeometry> horizontalLine(float opacity)
{
    auto plot = makeCounted<TrajectoryGeometry>();
    plot->setOpacity(opacity);
    plot->setLineWidth(5.0f);
    for (int i = 0; i <= 40; ++i) {
        plot->addSample(double(i), StateVector(Eigen::Vector3d(i - 20.0, 0, 0), Eigen::Vector3d(1, 0, 0)));
    }
    return plot;
}

TEST_F(TrajectoryGeometryGLTest, OpacityBlendsOnceBelowNinetyFivePercent)
{
    struct Case {
        bool glsl;
        float opacity;
        int expected;
    };
    const Case cases[] = {
        { true, 0.5f, 128 },
        { false, 0.5f, 128 },
        { true, 0.9f, 230 },
        { true, 0.95f, 255 },
        { false, 0.95f, 255 },
        { true, 1.0f, 255 },
    };
    for (const Case& c : cases) {
        std::unique_ptr<RenderContext> rc(RenderContext::createContext(c.glsl, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        placeView(*rc, Eigen::Vector3d(0, 0, -10), 1.0f, 100.0f);
        CountedPtr<TrajectoryGeometry> plot = horizontalLine(c.opacity);
        drawBothPasses(*rc, *plot, 0.0);
        for (const int x : { 40, 128, 200 }) {
            const testsupport::Rgba pixel = readPixel(x, 128);
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(pixel[channel], c.expected, 2)
                    << "opacity " << c.opacity << (c.glsl ? " GLSL" : " fixed function") << " at x " << x;
            }
        }
        EXPECT_EQ(readPixel(128, 160)[0], 0);
        GLfloat width = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 1.0f);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

TEST_F(TrajectoryGeometryGLTest, PlotsUnderHalfAPixelDrawNothing)
{
    CountedPtr<TrajectoryGeometry> plot = horizontalLine(1.0f);
    RecordingLineStripSink sink;
    plot->setLineStripSink(&sink);
    // About 22 km across at 1e6 km: 0.003 pixels.
    placeView(*m_rc, Eigen::Vector3d(0, 0, -1e6), 1.0f, 1e7f);
    drawBothPasses(*m_rc, *plot, 0.0);
    EXPECT_TRUE(sink.strips.empty());
    // At 1e4 km, 0.3 pixels; at 1e3 km, 3 pixels.
    placeView(*m_rc, Eigen::Vector3d(0, 0, -1e4), 1.0f, 1e7f);
    drawBothPasses(*m_rc, *plot, 0.0);
    EXPECT_TRUE(sink.strips.empty());
    placeView(*m_rc, Eigen::Vector3d(0, 0, -1e3), 1.0f, 1e7f);
    drawBothPasses(*m_rc, *plot, 0.0);
    EXPECT_EQ(sink.strips.size(), 1u);
}

TEST_F(TrajectoryGeometryGLTest, HeldBodyPlotStaysWithinItsLineBudget)
{
    // A body held within half a kilometre of a point 2 km ahead with its
    // velocity kept, as outside its ephemeris: each of its thousand segments
    // strokes the same 9e6 km line past the eye, split finely near it.
    auto plot = makeCounted<TrajectoryGeometry>();
    const int segments = 1000;
    const double dt = 3e5;
    for (int i = 0; i <= segments; ++i) {
        plot->addSample(i * dt, StateVector(Eigen::Vector3d(0, 0.5 * (i % 2), 0), Eigen::Vector3d(30, 0.1, 0)));
    }
    placeView(*m_rc, Eigen::Vector3d(0, 0, -2), 0.001f, 1e8f);
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    drawBothPasses(*m_rc, *plot, segments * dt);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint lines = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &lines);
    glDeleteQueries(1, &query);
    // Ordinary plots draw a few thousand lines; unbounded, this one draws millions.
    EXPECT_LE(lines, 80000u);
    EXPECT_GT(lines, 8u * segments);
    // Still drawn through the middle of the view.
    EXPECT_GT(readPixel(128, 128)[0], 0);
    EXPECT_GT(readPixel(200, 128)[0], 0);
}

// A circle whose data end at endTime: later it holds the state of that end,
// velocity and all, as a planet's ephemeris does past its last year.
class CircleHeldAfter : public testsupport::CircularTrajectory {
public:
    CircleHeldAfter(double radius, double period, double endTime)
        : CircularTrajectory(radius, period)
        , m_end(endTime)
    {
    }

    StateVector state(double t) const override { return CircularTrajectory::state(std::min(t, m_end)); }
    double heldTime(double t) const override { return t > m_end ? m_end : std::nan(""); }

private:
    double m_end;
};

// The orbit line of a body held where its data end runs up to that point
// and no further: a 100 km orbit of period 1000 s whose data end a quarter
// of the way round, at (0, 100 km), where the body was moving toward −x,
// plotted as the view plots an orbit (a window of 0.99 period, 100 samples)
// and seen from 2 km above that point (a pixel is 15.6 m there). Kept
// velocities would stroke ±0.6 km through the point, along x, on every
// sample step past the end.
TEST_F(TrajectoryGeometryGLTest, AHeldBodysOrbitLineEndsWhereItsDataEnd)
{
    constexpr double radius = 100.0;
    constexpr double period = 1000.0;
    constexpr double dataEnd = 250.0;
    constexpr double duration = 990.0;
    const auto orbit = makeCounted<CircleHeldAfter>(radius, period, dataEnd);
    const Eigen::Vector3d origin(0.0, -radius, -2.0);
    const struct {
        const char* what;
        double t;
        bool drawn;
    } cases[] = {
        { "a quarter period past the end", 500.0, true },
        { "a whole window past the end", 2000.0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrajectoryGeometry plot;
        plot.setWindowMode(TrajectoryGeometry::MovingWindow);
        plot.setDuration(duration);
        plot.setLineWidth(3.0f);
        plot.computeSamples(orbit.get(), c.t - duration, c.t, 100);
        placeView(*m_rc, origin, 0.1f, 1000.0f);

        RecordingLineStripSink sink;
        plot.setLineStripSink(&sink);
        m_rc->setRenderPass(0);
        plot.render(*m_rc, c.t);
        const std::vector<StripVertex> vertices = sink.allVertices();
        EXPECT_EQ(!vertices.empty(), c.drawn);
        double farthest = -EIGEN_PI;
        for (const StripVertex& v : vertices) {
            const Eigen::Vector3d position = v.point - origin;
            EXPECT_NEAR(position.norm(), radius, 1e-3);
            farthest = std::max(farthest, std::atan2(position.y(), position.x()));
        }
        if (c.drawn) {
            EXPECT_NEAR(farthest, EIGEN_PI / 2.0, 1e-9) << "the line ends at the held point";
        }

        plot.setLineStripSink(nullptr);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawBothPasses(*m_rc, plot, c.t);
        testsupport::saveScreenshot(c.drawn ? "trajectory_held_quarter" : "trajectory_held_window");
        // The orbit comes in from +x along the middle row and stops at the
        // centre; ahead of the point (left of it) nothing is drawn.
        constexpr int width = testsupport::GLTestContext::Width;
        constexpr int height = testsupport::GLTestContext::Height;
        const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, width, height);
        int litLeft = 0;
        int litRight = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (pixels[std::size_t(4 * (y * width + x))] > 0) {
                    litLeft += x < 126 ? 1 : 0;
                    litRight += x > 130 ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(litLeft, 0);
        if (c.drawn) {
            EXPECT_GE(litRight, 3 * 120);
            EXPECT_GT(readPixel(200, 128)[0], 250);
        } else {
            EXPECT_EQ(litRight, 0);
        }
    }
}

TEST_F(TrajectoryGeometryGLTest, LinesStopAtTheWidestWidth)
{
    // The horizontal line across the view: the catalog's width, scaled by
    // the display's pixel ratio, and the lit rows of a column.
    struct Case {
        float lineWidth;
        float pixelRatio;
        int rows;
    };
    const Case cases[] = { { 5.0f, 1.0f, 5 }, { 5.0f, 2.0f, 10 }, { 100.0f, 1.0f, 16 }, { 12.0f, 3.0f, 16 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lineWidth << " px at ratio " << c.pixelRatio);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        placeView(*m_rc, Eigen::Vector3d(0, 0, -10), 1.0f, 100.0f);
        m_rc->setLineWidthScale(c.pixelRatio);
        CountedPtr<TrajectoryGeometry> plot = horizontalLine(1.0f);
        plot->setLineWidth(c.lineWidth);
        drawBothPasses(*m_rc, *plot, 0.0);
        int rows = 0;
        for (int y = 0; y < testsupport::GLTestContext::Height; ++y) {
            rows += readPixel(100, y)[0] > 0 ? 1 : 0;
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(TrajectoryGeometryGLTest, OrbitOfOneAuStaysOnItsCircleFromAnyDistance)
{
    // 1000 samples give a Hermite error of about 0.6 m; single precision
    // would put vertices up to 8 km off at 1 AU.
    auto orbit = makeCounted<testsupport::CircularTrajectory>(kAu, 365.25 * 86400.0);
    TrajectoryGeometry plot;
    plot.computeSamples(orbit.get(), 0.0, orbit->period(), 1000);
    ASSERT_EQ(plot.curve()->size(), 1001u);
    const double tolerance = 1e-8 * kAu;
    for (const double distance : { 1.0, 1e4, kAu, 100.0 * kAu }) {
        // The camera `distance` above the orbit's point at (1 AU, 0, 0).
        const Eigen::Vector3d origin(-kAu, 0.0, -distance);
        placeView(*m_rc, origin, float(0.5 * distance), float(distance + 4.0 * kAu));
        RecordingLineStripSink sink;
        plot.setLineStripSink(&sink);
        m_rc->setRenderPass(0);
        plot.render(*m_rc, 0.0);
        const std::vector<StripVertex> vertices = sink.allVertices();
        ASSERT_GT(vertices.size(), 10u) << distance;
        double worst = 0.0;
        for (const StripVertex& v : vertices) {
            const Eigen::Vector3d position = v.point - origin;
            worst = std::max(worst, std::abs(position.norm() - kAu));
            EXPECT_NEAR(position.z(), 0.0, tolerance);
        }
        EXPECT_LT(worst, tolerance) << "camera " << distance << " km away, " << vertices.size() << " vertices";
    }
}

TEST_F(TrajectoryGeometryGLTest, FramesTurnTheSamplesAtTheDrawingTime)
{
    const double rate = 1e-3;
    const double t = 300.0;
    auto orbit = makeCounted<testsupport::CircularTrajectory>(1000.0, 1e4);
    TrajectoryGeometry plot;
    plot.computeSamples(orbit.get(), 0.0, 5000.0, 100);
    plot.setFrame(makeCounted<testsupport::SpinningFrame>(
        Eigen::Quaterniond::Identity(), Eigen::Vector3d::UnitZ(), rate));
    RecordingLineStripSink sink;
    plot.setLineStripSink(&sink);
    const Eigen::Vector3d origin(0, 0, -3000);
    placeView(*m_rc, origin, 100.0f, 1e5f);
    m_rc->setRenderPass(0);
    plot.render(*m_rc, t);
    ASSERT_FALSE(sink.strips.empty());
    const Eigen::Vector3d first = sink.strips.front().front().point - origin;
    const Eigen::Vector3d expected = Eigen::AngleAxisd(rate * t, Eigen::Vector3d::UnitZ()) * Eigen::Vector3d(1000, 0, 0);
    EXPECT_LT((first - expected).norm(), 1e-9);
}

// A plot in the axes of a body draws nothing while the body does not exist:
// the axes it is turned by are none then, and no line stands anywhere.
TEST_F(TrajectoryGeometryGLTest, AFrameWithoutAxesPlacesNoPath)
{
    auto orbit = makeCounted<testsupport::CircularTrajectory>(1000.0, 1e4);
    TrajectoryGeometry plot;
    plot.computeSamples(orbit.get(), 0.0, 5000.0, 100);
    auto probe = testsupport::makeFixedEntity("Probe", Eigen::Vector3d::Zero());
    testsupport::setLifetime(*probe, 0.0, 1000.0);
    plot.setFrame(makeCounted<tavril::BodyFixedFrame>(probe));
    const Eigen::Vector3d origin(0, 0, -3000);
    placeView(*m_rc, origin, 100.0f, 1e5f);
    m_rc->setRenderPass(0);
    for (const double t : { 500.0, 2000.0 }) {
        SCOPED_TRACE(t);
        RecordingLineStripSink sink;
        plot.setLineStripSink(&sink);
        plot.render(*m_rc, t);
        plot.setLineStripSink(nullptr);
        if (t < 1000.0) {
            ASSERT_FALSE(sink.strips.empty());
            for (const auto& strip : sink.strips) {
                for (const StripVertex& vertex : strip) {
                    EXPECT_TRUE(vertex.point.allFinite());
                }
            }
        } else {
            EXPECT_TRUE(sink.strips.empty());
        }
    }
}

TEST_F(TrajectoryGeometryGLTest, MovingWindowFadesItsTail)
{
    // A 100 km orbit of period 1000 s seen from 300 km above: 42.7 pixels
    // across. At t = 1000 the window covers 100 … 1000 s, fading in over the
    // first 450 s.
    auto orbit = makeCounted<testsupport::CircularTrajectory>(100.0, 1000.0);
    TrajectoryGeometry plot;
    plot.setWindowMode(TrajectoryGeometry::MovingWindow);
    plot.setDuration(900.0);
    plot.setFade(0.5);
    plot.setLineWidth(3.0f);
    const double t = 1000.0;
    plot.computeSamples(orbit.get(), t - 900.0, t, 200);
    placeView(*m_rc, Eigen::Vector3d(0, 0, -300), 10.0f, 1000.0f);
    drawBothPasses(*m_rc, plot, t);
    testsupport::saveScreenshot("trajectory_fading_tail");

    const auto brightnessAt = [](double time) {
        const double angle = 2.0 * EIGEN_PI * time / 1000.0;
        const double radius = 100.0 / 300.0 * 128.0;
        return readPixel(int(std::floor(128.0 + radius * std::cos(angle))),
            int(std::floor(128.0 + radius * std::sin(angle))))[0];
    };
    EXPECT_GE(brightnessAt(750.0), 250) << "after the fade";
    EXPECT_GE(brightnessAt(600.0), 250);
    EXPECT_NEAR(brightnessAt(325.0), 128, 20) << "halfway through the fade";
    EXPECT_LE(brightnessAt(150.0), 40) << "near the faded end";
    EXPECT_EQ(brightnessAt(50.0), 0) << "before the window";
}

TEST_F(TrajectoryGeometryGLTest, RendererDrawsPlotsAcrossDepthSpansWithoutGaps)
{
    // From the camera at the origin, a line whose points (0.3 s, 100, −s),
    // s from 150 to 20000 km, project to the column x = 166.4 from y = 213
    // down to y = 128.6. Squares on the left half split the depth range.
    auto universe = makeCounted<tavril::Universe>();
    auto plot = makeCounted<TrajectoryGeometry>();
    plot->setColor(Spectrum(0, 1, 0));
    plot->setLineWidth(3.0f);
    for (double s = 150.0; s <= 20000.0; s *= 1.25) {
        plot->addSample(s, StateVector(Eigen::Vector3d(0.3 * s, 100.0, -s), Eigen::Vector3d(0.3, 0.0, -1.0)));
    }
    CountedPtr<tavril::Entity> origin = testsupport::makeFixedEntity("origin", Eigen::Vector3d::Zero());
    origin->setVisualizer("traj - line", makeCounted<testsupport::GeometryVisualizer>(plot));
    universe->addEntity(origin);
    int index = 0;
    for (const double depth : { 400.0, 1500.0, 6000.0 }) {
        universe->addEntity(testsupport::makeFixedBody("square " + std::to_string(index++),
            Eigen::Vector3d(-0.5 * depth, 0, -depth),
            makeCounted<testsupport::FacingSquareGeometry>(float(0.1 * depth), Spectrum(1, 0, 0))));
    }

    tavril::UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    ASSERT_EQ(renderer.beginViewSet(universe.get(), 0.0), 0);
    ASSERT_EQ(renderer.renderView(nullptr, Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity(),
                  ViewProjection::createPerspective(kFov, 1.0f, 1e-3f, 1e9f), Eigen::Vector4i(0, 0, 256, 256), nullptr),
        0);
    ASSERT_EQ(renderer.endViewSet(), 0);
    testsupport::saveScreenshot("trajectory_across_spans");

    int spansOnTheLine = 0;
    std::string spans;
    for (const tavril::DepthSpan& span : renderer.spans()) {
        spans += " (" + std::to_string(span.near) + ", " + std::to_string(span.far) + ")";
        if (span.far > 150.0f && span.near < 20000.0f) {
            ++spansOnTheLine;
        }
    }
    EXPECT_GE(spansOnTheLine, 3) << spans;
    for (int y = 130; y <= 211; ++y) {
        int brightest = 0;
        for (int x = 164; x <= 168; ++x) {
            brightest = std::max(brightest, int(readPixel(x, y)[1]));
        }
        EXPECT_GE(brightest, 250) << "gap at y " << y << "; spans" << spans;
    }
}

} // namespace
