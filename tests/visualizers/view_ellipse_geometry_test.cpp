/*
 * Draws the outline of an ellipsoidal body as seen from a viewpoint and checks the recorded
 * vertices and the opacity bound for them. The fixture hands the geometry a sink that stores the
 * line strip, sets a camera and a pixel size, and gives it a body of radius 1000 km with a distant
 * Sun on +x. The tests then change the distance, viewpoint or body and call drawFrom, which starts
 * from an empty recording and reports −1 when no strip was begun.
 */
#include "tavril/visualizers/view_ellipse_geometry.h"

#include "tavril/render/line_strip_sink.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/visualizers/view_ellipse_visualizer.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/ellipsoid_geometry.h"
#include "tests/support/gl_test.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sphere_geometry.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::RenderContext;
using tavril::ViewEllipseGeometry;
using testsupport::EllipsoidGeometry;

namespace {

// Counts begun and ended strips apart, so an unclosed strip shows up. Colours are dropped because
// the opacity is read from the render context instead.
class RecordingSink : public tavril::LineStripSink {
public:
    void beginStrip() override { ++strips; }
    void color(const Eigen::Vector4f& /*rgba*/) override { }
    void vertex(const Eigen::Vector3d& position) override { vertices.push_back(position); }
    void endStrip() override { ++ends; }

    int strips = 0;
    int ends = 0;
    std::vector<Eigen::Vector3d> vertices;
};

class ViewEllipseDrawing : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the render context is created, and the log capture
        // lasts until the end of SetUp, so its text can explain a failed creation.
        testsupport::GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        rc->setViewportSize(256, 256);
        rc->setProjection(tavril::ViewProjection::createPerspective(0.256f, 1.0f, 1.0f, 1e6f));
        // Matches the projection: 0.256 across 256 pixels is 0.001 for one. The apparent sizes in
        // the tests follow from this value, so change viewport, projection and pixel size
        // together.
        rc->setPixelSize(0.001f);
        rc->setRenderPass(0);
        ellipse->setBody(body);
        ellipse->setViewpoint(sun);
        ellipse->setLineStripSink(&sink);
    }

    void TearDown() override
    {
        // The geometry was given a bare pointer to the fixture's sink, so it is detached before
        // the fixture goes away.
        ellipse->setLineStripSink(nullptr);
        rc.reset();
        RenderContext::releaseAll();
    }

    // Draws with the body's centre at the given distance from the camera
    // and returns the opacity bound, or -1 when nothing was drawn.
    float drawFrom(double distance)
    {
        // Assigning a fresh value empties the recording but keeps the object's address, so the
        // pointer held by the ellipse stays valid.
        sink = RecordingSink();
        rc->resetModelView();
        rc->translateModelView(Eigen::Vector3f(0.0f, 0.0f, -float(distance)));
        rc->setVertexInfo(tavril::VertexLayout::PositionLayout());
        // An opacity of −1 cannot be mistaken for a drawn one: if the ellipse began a strip
        // without binding its own material, this marker would be returned and the callers' checks
        // would fail.
        tavril::Material marker;
        marker.opacity = -1.0f;
        rc->bindMaterial(marker);
        ellipse->render(*rc, 0.0);
        // Whatever the geometry pushes on the model-view stack it must pop again, also when it
        // draws nothing.
        EXPECT_EQ(rc->modelViewDepth(), 0u);
        if (sink.strips == 0) {
            return -1.0f;
        }
        EXPECT_EQ(sink.strips, 1);
        EXPECT_EQ(sink.ends, 1);
        // 500 segments need 501 vertices, because the first is repeated exactly at the end to
        // close the outline.
        EXPECT_EQ(sink.vertices.size(), 501u);
        EXPECT_EQ(sink.vertices.front(), sink.vertices.back());
        return rc->currentMaterial().opacity;
    }

    std::unique_ptr<RenderContext> rc;
    RecordingSink sink;
    CountedPtr<tavril::Body> body = testsupport::makeFixedBody(
        "Io", Eigen::Vector3d::Zero(), makeCounted<EllipsoidGeometry>(Eigen::Vector3d(1000.0, 1000.0, 1000.0)));
    CountedPtr<tavril::Entity> sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d(1e8, 0.0, 0.0));
    CountedPtr<ViewEllipseGeometry> ellipse = makeCounted<ViewEllipseGeometry>();
};

} // namespace

TEST_F(ViewEllipseDrawing, FadesWithTheBodysApparentSize)
{
    EXPECT_EQ(ellipse->boundingSphereRadius(), 1000.0f);
    EXPECT_EQ(ellipse->depthSpanPolicy(), tavril::Geometry::NearFromRadius);
    EXPECT_FALSE(ellipse->isOpaque());
    // Radius 1000 km seen from 10 000 km: P ≈ 111 px, gone; from 4000 km,
    // P ≈ 333 px, full; at P = 180 px, (90 − 60) / 45 of it.
    EXPECT_EQ(drawFrom(10000.0), -1.0f);
    EXPECT_FLOAT_EQ(drawFrom(4000.0), 0.5f);
    // P is the radius over the distance to the surface, divided by the pixel size: 1000 / (1000 /
    // 0.18) / 0.001 = 180. Half of it is 90, and (90 − 60) / 45 = 2/3 of the default opacity 0.5
    // gives 1/3.
    EXPECT_NEAR(drawFrom(1000.0 + 1000.0 / 0.18), 0.5 / 1.5, 1e-5);
    ellipse->setFadeWithSize(false);
    EXPECT_FLOAT_EQ(drawFrom(10000.0), 0.5f);
    ellipse->setOpacity(1.0f);
    EXPECT_TRUE(ellipse->isOpaque());
}

TEST_F(ViewEllipseDrawing, OutlineIsTheTerminatorInBodyAxes)
{
    // Stops the test if nothing was drawn; the loop would otherwise pass over an empty list
    // without checking anything.
    ASSERT_GT(drawFrom(4000.0), 0.0f);
    for (const Eigen::Vector3d& v : sink.vertices) {
        EXPECT_NEAR(v.x(), 0.0, 1e-6);
        // The outline lies 0.1 km above the surface, at 1.0001 times the radius.
        EXPECT_NEAR(v.norm(), 1000.1, 1e-6);
    }

    // Turned a quarter about z, the body sees the Sun along its −y axis.
    testsupport::arcOf(*body)->setRotationModel(makeCounted<tavril::FixedRotationModel>(
        Eigen::Quaterniond(Eigen::AngleAxisd(EIGEN_PI / 2, Eigen::Vector3d::UnitZ()))));
    ASSERT_GT(drawFrom(4000.0), 0.0f);
    for (const Eigen::Vector3d& v : sink.vertices) {
        EXPECT_NEAR(v.y(), 0.0, 1e-6);
        EXPECT_NEAR(v.norm(), 1000.1, 1e-6);
    }

    tavril::ViewEllipseVisualizer visualizer(body, sun);
    EXPECT_EQ(visualizer.className(), "LocalVisualizer");
    // The tolerance of 0 asks for the body's own orientation unchanged, which the vertices need
    // because they are given in body axes.
    EXPECT_TRUE(testsupport::rotationsNear(visualizer.orientation(body.get(), 0.0), body->orientation(0.0), 0.0));
    ASSERT_NE(visualizer.viewEllipse(), nullptr);
    EXPECT_EQ(visualizer.viewEllipse()->body(), body.get());
    EXPECT_EQ(visualizer.viewEllipse()->viewpoint(), sun.get());
}

TEST_F(ViewEllipseDrawing, NothingWithoutAnEllipsoidOrFromInside)
{
    auto near = testsupport::makeFixedEntity("probe", Eigen::Vector3d(500.0, 0.0, 0.0));
    ellipse->setViewpoint(near);
    EXPECT_EQ(drawFrom(4000.0), -1.0f) << "viewpoint inside the body";
    // Half a kilometre above the surface is enough for an outline, so only the position inside the
    // body suppressed it before.
    auto justOutside = testsupport::makeFixedEntity("probe", Eigen::Vector3d(1000.5, 0.0, 0.0));
    ellipse->setViewpoint(justOutside);
    EXPECT_FLOAT_EQ(drawFrom(4000.0), 0.5f);
    auto lost = testsupport::makeFixedEntity("probe", Eigen::Vector3d(std::nan(""), 0.0, 0.0));
    ellipse->setViewpoint(lost);
    EXPECT_EQ(drawFrom(4000.0), -1.0f) << "viewpoint with no position";
    // Restores a viewpoint that is known to draw, so the two checks below can fail to draw only
    // because of the geometry.
    ellipse->setViewpoint(justOutside);

    // Round as it is, this is not the ellipsoid type used so far, and its shape alone does not
    // earn it an outline.
    body->setGeometry(makeCounted<testsupport::SphereGeometry>(1000.0));
    EXPECT_EQ(drawFrom(4000.0), -1.0f) << "geometry that is not an ellipsoid";
    body->setGeometry(nullptr);
    EXPECT_EQ(drawFrom(4000.0), -1.0f) << "no geometry";
}
