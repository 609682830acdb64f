#include "tavril/visualizers/sensor_frustum_geometry.h"

#include "common/constants.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/frame_axes.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/ellipsoid_geometry.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/scene_builders.h"
#include "tests/support/screenshot.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::RenderContext;
using tavril::SensorFrustumGeometry;
using tavril::ViewProjection;
using testsupport::readPixel;

namespace {

constexpr int kSize = testsupport::GLTestContext::Width;
// 90° over the window's 256 pixels.
constexpr float kFov = float(kPi / 2);

class SensorFrustumGLTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(m_rc) << m_quiet.text();
        clear();
    }
    void TearDown() override { RenderContext::releaseAll(); }

    // Also unbinds the program an earlier GLSL context left in use.
    static void clear()
    {
        glUseProgramObjectARB(0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }

    // The camera `distance` km behind the source on the line of +z (the
    // boresight), looking along it: source axes to eye axes turn half a turn about x.
    void placeView(RenderContext& rc, double distance)
    {
        rc.setViewportSize(kSize, kSize);
        rc.setProjection(ViewProjection::createPerspective(kFov, 1.0f, 1.0f, 1.0e4f));
        m_modelView = Eigen::Matrix4d::Identity();
        m_modelView.topLeftCorner<3, 3>() = Eigen::AngleAxisd(kPi, Eigen::Vector3d::UnitX()).toRotationMatrix();
        m_modelView(2, 3) = -distance;
        rc.setModelView(m_modelView.cast<float>());
        rc.setModelTranslation(m_modelView.topRightCorner<3, 1>());
        rc.setPixelSize(2.0f / kSize);
    }

    // Window coordinates (pixels from the lower left corner) of a point in source axes.
    Eigen::Vector2d project(const Eigen::Vector3d& point) const
    {
        const Eigen::Vector3d eye = (m_modelView * point.homogeneous()).head<3>();
        // tan 45° = 1: the window's half width spans x/−z = 1.
        return Eigen::Vector2d(kSize / 2.0 * (1.0 + eye.x() / -eye.z()), kSize / 2.0 * (1.0 + eye.y() / -eye.z()));
    }

    static int brightness(int x, int y) { return readPixel(x, y)[0]; }

    // The brightest red of the 3 × 3 pixels about a window position.
    static int brightestNear(const Eigen::Vector2d& position)
    {
        const int cx = int(std::floor(position.x()));
        const int cy = int(std::floor(position.y()));
        int brightest = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                brightest = std::max(brightest, brightness(cx + dx, cy + dy));
            }
        }
        return brightest;
    }

    testsupport::DebugLogCapture m_quiet;
    std::unique_ptr<RenderContext> m_rc;
    Eigen::Matrix4d m_modelView = Eigen::Matrix4d::Identity();
};

// A frustum on a source at the origin with the ICRF axes, looking along +z.
struct Scene {
    CountedPtr<tavril::Entity> source = testsupport::makeFixedEntity("source", Eigen::Vector3d::Zero());
    CountedPtr<tavril::Entity> farTarget = testsupport::makeFixedEntity("far away", Eigen::Vector3d(1e6, 0.0, 0.0));
    CountedPtr<SensorFrustumGeometry> frustum = makeCounted<SensorFrustumGeometry>();

    // 120° across and 100 km long, its target far aside: every ray ends at the range.
    void makeWide(int shape, float frustumOpacity)
    {
        frustum->setFrustumShape(shape);
        frustum->setHorizontalFov(kWideFov);
        frustum->setVerticalFov(kWideFov);
        frustum->setRange(100.0);
        frustum->setFrustumOpacity(frustumOpacity);
        frustum->setSource(source.get());
        frustum->setTarget(farTarget.get());
    }
    static constexpr double kWideFov = 120.0 * kRadiansPerDegree;
};

// A sphere of the radius (km) at the position.
CountedPtr<tavril::Body> sphere(const Eigen::Vector3d& position, double radius)
{
    return testsupport::makeFixedBody(
        "target", position, makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(radius)));
}

// The entity turned by no axes at any time, as one whose attitude data have
// a gap then.
CountedPtr<tavril::Entity> withoutAxes(CountedPtr<tavril::Entity> entity)
{
    testsupport::arcOf(*entity)->setRotationModel(makeCounted<tavril::FixedRotationModel>(tavril::noAxes()));
    return entity;
}

} // namespace

TEST_F(SensorFrustumGLTest, EdgeRaysEndOnTheTargetOrAtTheRange)
{
    placeView(*m_rc, 100.0);
    // 5° cone: every edge ray leaves the boresight at 2.5°.
    const double alpha = 2.5 * kRadiansPerDegree;
    const Eigen::Vector3d ahead(0.0, 0.0, 10000.0);
    // The near root of a ray at alpha from the boresight to a sphere of 1000 km 10 000 km ahead; the far root from
    // inside a sphere of 1000 km whose centre is 300 km ahead.
    const double nearRoot
        = 10000.0 * std::cos(alpha) - std::sqrt(1000.0 * 1000.0 - std::pow(10000.0 * std::sin(alpha), 2));
    const double farRoot = 300.0 * std::cos(alpha) + std::sqrt(1000.0 * 1000.0 - std::pow(300.0 * std::sin(alpha), 2));
    ASSERT_NEAR(nearRoot, 9090.6295, 1e-4);

    const Eigen::Vector3d firstRay = Eigen::Vector3d(std::tan(alpha), 0.0, 1.0).normalized();
    struct Case {
        const char* name;
        CountedPtr<tavril::Entity> target;
        double range;
        bool withSource;
        // Distances of ray 0 and of every other ray; none when nothing is drawn.
        std::optional<double> firstDistance;
        std::optional<double> otherDistance;
    };
    const Case cases[] = {
        { "sphere ahead", sphere(ahead, 1000.0), 20000.0, true, 0.9999 * nearRoot, 0.9999 * nearRoot },
        { "sphere beyond the range", sphere(ahead, 1000.0), 5000.0, true, 5000.0, 5000.0 },
        { "sphere aside", sphere(Eigen::Vector3d(0.0, 10000.0, 0.0), 1000.0), 20000.0, true, 20000.0, 20000.0 },
        // Without ellipsoidal geometry the target is 1 km across: only the ray through its centre stops there.
        { "plain entity on ray 0", testsupport::makeFixedEntity("target", firstRay * 10000.0), 20000.0, true,
            0.9999 * 9999.0, 20000.0 },
        { "source inside", sphere(Eigen::Vector3d(0.0, 0.0, 300.0), 1000.0), 20000.0, true, 0.9999 * farRoot,
            0.9999 * farRoot },
        { "no target", nullptr, 20000.0, true, std::nullopt, std::nullopt },
        { "target with no position", sphere(Eigen::Vector3d(std::nan(""), 0.0, 1e4), 1000.0), 20000.0, true,
            std::nullopt, std::nullopt },
        // Its surface cannot be turned into place: no ray may pass through it to the range.
        { "target without axes", withoutAxes(sphere(ahead, 1000.0)), 20000.0, true, std::nullopt, std::nullopt },
        { "no source", sphere(ahead, 1000.0), 20000.0, false, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.frustum->setRange(c.range);
        // Opaque: drawn in the opaque pass. A first draw at a target ahead
        // leaves points that must not linger.
        m_rc->setRenderPass(0);
        scene.frustum->setSource(scene.source.get());
        scene.frustum->setTarget(sphere(ahead, 1000.0).get());
        scene.frustum->render(*m_rc, 0.0);
        scene.frustum->setTarget(c.target.get());
        scene.frustum->setSource(c.withSource ? scene.source.get() : nullptr);
        scene.frustum->render(*m_rc, 0.0);

        const std::vector<Eigen::Vector3d>& points = scene.frustum->footprintPoints();
        if (!c.firstDistance) {
            EXPECT_TRUE(points.empty());
            continue;
        }
        ASSERT_EQ(points.size(), 48u);
        const std::vector<Eigen::Vector3d> directions = tavril::sensorFrustumDirections(
            tavril::Elliptical, scene.frustum->horizontalFov(), scene.frustum->verticalFov());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double expected = i == 0 ? *c.firstDistance : *c.otherDistance;
            EXPECT_TRUE(testsupport::vectorsNear(points[i], directions[i] * expected, 1e-7)) << "point " << i;
        }
        EXPECT_EQ(scene.frustum->boundingSphereRadius(), float(c.range));
    }

    SensorFrustumGeometry frustum;
    for (const auto& [opacity, opaque] :
        { std::pair { 0.3f, false }, std::pair { 0.99f, false }, std::pair { 0.995f, true } }) {
        frustum.setFrustumOpacity(opacity);
        EXPECT_EQ(frustum.isOpaque(), opaque) << opacity;
    }
}

// A target without axes leaves the frustum nothing to end on, and a source
// without axes nothing to point along: neither draws a pixel, where the same
// bodies with axes draw the frustum, clipped by the target.
TEST_F(SensorFrustumGLTest, NothingIsDrawnTowardATargetOrFromASourceWithoutAxes)
{
    // A globe of 70 km whose centre lies 75 km ahead catches the 120° cone's
    // edge rays, 60° off the boresight, at its near root.
    const Eigen::Vector3d ahead(0.0, 0.0, 75.0);
    const double alpha = Scene::kWideFov / 2.0;
    const double nearRoot = 75.0 * std::cos(alpha) - std::sqrt(70.0 * 70.0 - std::pow(75.0 * std::sin(alpha), 2));
    struct Case {
        const char* name;
        bool targetTurns;
        bool sourceTurns;
        bool drawn;
    };
    const Case cases[] = {
        { "both with axes", true, true, true },
        { "target without axes", false, true, false },
        { "source without axes", true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        placeView(*m_rc, 50.0);
        Scene scene;
        scene.makeWide(tavril::Elliptical, 1.0f);
        const CountedPtr<tavril::Entity> target = sphere(ahead, 70.0);
        scene.frustum->setTarget((c.targetTurns ? target : withoutAxes(target)).get());
        if (!c.sourceTurns) {
            scene.frustum->setSource(withoutAxes(scene.source).get());
        }
        for (int pass = 0; pass < 2; ++pass) {
            m_rc->setRenderPass(pass);
            scene.frustum->render(*m_rc, 0.0);
        }
        const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
        int lit = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            lit += pixels[i] > 0 ? 1 : 0;
        }
        if (!c.drawn) {
            EXPECT_EQ(lit, 0);
            EXPECT_TRUE(scene.frustum->footprintPoints().empty());
            continue;
        }
        EXPECT_GT(lit, 500);
        ASSERT_EQ(scene.frustum->footprintPoints().size(), 48u);
        for (const Eigen::Vector3d& point : scene.frustum->footprintPoints()) {
            EXPECT_NEAR(point.norm(), 0.9999 * nearRoot, 1e-9);
        }
    }
}

TEST_F(SensorFrustumGLTest, OutlineAndGridLoopsProjectOntoTheirCircles)
{
    // A 120° cone 100 km long, seen from 50 km behind its apex: the outline
    // and the seven loops at k/8 of it come out as circles 24 to 110 pixels across.
    placeView(*m_rc, 50.0);
    Scene scene;
    scene.makeWide(tavril::Elliptical, 0.0f);
    scene.frustum->setGridOpacity(1.0f);
    const double fov = Scene::kWideFov;
    for (int pass = 0; pass < 2; ++pass) {
        m_rc->setRenderPass(pass);
        scene.frustum->render(*m_rc, 0.0);
    }
    testsupport::saveScreenshotPng("sensor_frustum_grid");

    const Eigen::Vector2d center = project(Eigen::Vector3d::Zero());
    auto rim = [&](double theta, double scale) {
        const double half = fov / 2.0;
        return project(100.0 * scale
            * Eigen::Vector3d(std::sin(half) * std::cos(theta), std::sin(half) * std::sin(theta), std::cos(half)));
    };
    // Along directions of the cone's points that carry no spoke.
    for (int i : { 2, 9, 15, 28, 40 }) {
        const double theta = kTwoPi * i / 48.0;
        SCOPED_TRACE(testing::Message() << "point " << i);
        for (int k = 1; k <= 8; ++k) {
            EXPECT_GT(brightestNear(rim(theta, k / 8.0)), 200) << "loop " << k;
            if (k < 8) {
                // Half way to the next loop the window stays dark.
                EXPECT_EQ(brightestNear((rim(theta, k / 8.0) + rim(theta, (k + 1) / 8.0)) / 2.0), 0)
                    << "after loop " << k;
            }
        }
        EXPECT_EQ(brightestNear(center + 1.15 * (rim(theta, 1.0) - center)), 0) << "outside";
    }
    // Eight spokes, at every sixth point from point 0; none half way between them.
    for (int spoke = 0; spoke < 16; ++spoke) {
        const double theta = kTwoPi * spoke / 16.0;
        const bool drawn = spoke % 2 == 0;
        const Eigen::Vector2d between = (rim(theta, 5.0 / 8.0) + rim(theta, 6.0 / 8.0)) / 2.0;
        if (drawn) {
            EXPECT_GT(brightestNear(between), 200) << "spoke " << spoke / 2;
        } else {
            EXPECT_EQ(brightestNear(between), 0) << "between spokes at " << spoke * 22.5 << "°";
        }
    }
}

TEST_F(SensorFrustumGLTest, APyramidHasSpokesToItsCornersOnly)
{
    placeView(*m_rc, 50.0);
    Scene scene;
    scene.makeWide(tavril::Rectangular, 0.0f);
    scene.frustum->setGridOpacity(1.0f);
    m_rc->setRenderPass(1);
    scene.frustum->render(*m_rc, 0.0);
    testsupport::saveScreenshotPng("sensor_frustum_pyramid");

    const std::vector<Eigen::Vector3d>& points = scene.frustum->footprintPoints();
    ASSERT_EQ(points.size(), 48u);
    // Between the loops at 5/8 and 6/8, on the way to each corner and to each edge's middle.
    for (int i = 0; i < 48; i += 6) {
        const Eigen::Vector2d between
            = (project(points[std::size_t(i)] * 5.0 / 8.0) + project(points[std::size_t(i)] * 6.0 / 8.0)) / 2.0;
        if (i % 12 == 0) {
            EXPECT_GT(brightestNear(between), 200) << "corner " << i / 12;
        } else {
            EXPECT_EQ(brightestNear(between), 0) << "edge middle " << i / 12;
        }
    }
}

TEST_F(SensorFrustumGLTest, ATranslucentFrustumDrawsInTheTranslucentPassOnly)
{
    struct Case {
        bool glsl;
        float opacity;
        // Red at a point of the surface after the opaque pass, then after the translucent one.
        int afterOpaquePass;
        int afterTranslucentPass;
    };
    // Drawn in both passes, 0.3 would show as 1 − 0.7² = 0.51.
    const Case cases[] = {
        { true, 0.3f, 0, 77 },
        { false, 0.3f, 0, 77 },
        { true, 0.995f, 254, 254 },
        { false, 0.995f, 254, 254 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.glsl ? "GLSL" : "fixed function") << ", opacity " << c.opacity);
        std::unique_ptr<RenderContext> rc(RenderContext::createContext(c.glsl, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc);
        clear();
        placeView(*rc, 50.0);
        Scene scene;
        scene.makeWide(tavril::Elliptical, c.opacity);
        scene.frustum->setFrustumColor(tavril::Spectrum(1.0f, 0.0f, 0.0f));
        // Inside the surface, between the loops at 4/8 and 5/8 and between two spokes.
        const double theta = kTwoPi / 16.0;
        const double half = Scene::kWideFov / 2.0;
        const Eigen::Vector3d rimPoint = 100.0
            * Eigen::Vector3d(std::sin(half) * std::cos(theta), std::sin(half) * std::sin(theta), std::cos(half));
        const Eigen::Vector2d inside = (project(rimPoint * 4.0 / 8.0) + project(rimPoint * 5.0 / 8.0)) / 2.0;
        const int x = int(inside.x());
        const int y = int(inside.y());

        rc->setRenderPass(0);
        scene.frustum->render(*rc, 0.0);
        EXPECT_NEAR(brightness(x, y), c.afterOpaquePass, 2);
        rc->setRenderPass(1);
        scene.frustum->render(*rc, 0.0);
        EXPECT_NEAR(brightness(x, y), c.afterTranslucentPass, 2);
        if (c.opacity < 0.5f) {
            testsupport::saveScreenshotPng(std::string("sensor_frustum_translucent_") + (c.glsl ? "glsl" : "fixed"));
        }
        clear();
    }
}
