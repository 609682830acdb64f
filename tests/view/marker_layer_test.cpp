#include "app/view/marker_layer.h"

#include "common/constants.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/body.h"
#include "tests/support/gl_test.h"
#include "tests/support/scene_builders.h"
#include "tests/support/screenshot.h"
#include "tests/support/sphere_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tavril;
using testsupport::GLTestContext;
using testsupport::makeFixedBody;
using testsupport::makeFixedEntity;

namespace {

constexpr int kSize = GLTestContext::Width;
const double kFovY = 50.0 * kRadiansPerDegree;
const Eigen::Vector4f kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The pixel projection the overlay draws markers in: origin bottom left.
class MarkerLayerTest : public testsupport::PixelProjectionGLTest {
protected:
    void render(const MarkerLayer& layer, double realTime) const
    {
        layer.render(Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity(), projection(), viewport(), 0.0, realTime);
    }

    void renderOne(const Marker& marker, double realTime) const
    {
        MarkerLayer::renderMarker(
            Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity(), projection(), viewport(), 0.0, realTime, marker);
    }

    static ViewProjection projection() { return ViewProjection::createPerspective(float(kFovY), 1.0f, 1.0f, 100.0f); }
    static Eigen::Vector4i viewport() { return Eigen::Vector4i(0, 0, kSize, kSize); }
};

// The brightest red value over a rectangle of pixels.
int brightest(int x, int y, int width, int height)
{
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(x, y, width, height);
    int best = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        best = std::max(best, int(pixels[i]));
    }
    return best;
}

int brightestAnywhere()
{
    return brightest(0, 0, kSize, kSize);
}

// Mid-way along the ring's first segment (0 to 15 degrees) the line is drawn once.
int ringBrightness(double radius)
{
    const double angle = 7.5 * kRadiansPerDegree;
    const double chord = radius * std::cos(angle);
    const int x = int(kSize / 2 + chord * std::cos(angle));
    const int y = int(kSize / 2 + chord * std::sin(angle));
    return brightest(x - 3, y, 7, 1);
}

TEST_F(MarkerLayerTest, SelectionRingGrowsFadesAndExpires)
{
    MarkerLayer layer;
    layer.addMarker(makeFixedEntity("ahead", Eigen::Vector3d(0.0, 0.0, -50.0)), kWhite, 20.0f, 0, 0.0, 0.5);

    // A quarter second into half a second: radius 10 pixels at half strength.
    render(layer, 0.25);
    testsupport::saveScreenshotPng("marker_selection_ring");
    EXPECT_NEAR(ringBrightness(10.0), 128, 2);
    EXPECT_EQ(brightest(kSize / 2 - 5, kSize / 2 - 5, 11, 11), 0) << "the ring's inside";
    EXPECT_EQ(brightest(kSize / 2 + 14, kSize / 2 - 3, 8, 7), 0) << "beyond the ring";

    layer.expireMarkers(0.5);
    EXPECT_TRUE(layer.markers().empty());
    glClear(GL_COLOR_BUFFER_BIT);
    render(layer, 0.5);
    EXPECT_EQ(brightestAnywhere(), 0);
}

TEST_F(MarkerLayerTest, MarkersExpireEachOnItsOwn)
{
    MarkerLayer layer;
    const CountedPtr<Entity> body = makeFixedEntity("ahead", Eigen::Vector3d(0.0, 0.0, -50.0));
    layer.addMarker(body, kWhite, 20.0f, 0, 0.0, 0.5);
    layer.addMarker(body, kWhite, 20.0f, 0, 0.3, 0.5);
    layer.expireMarkers(0.49);
    EXPECT_EQ(layer.markers().size(), 2u);
    layer.expireMarkers(0.5);
    ASSERT_EQ(layer.markers().size(), 1u);
    EXPECT_EQ(layer.markers().front()->startTime, 0.3);
    layer.expireMarkers(0.8);
    EXPECT_TRUE(layer.markers().empty());
}

TEST_F(MarkerLayerTest, PinnedMarkerBehindCameraPointsFromTheBorder)
{
    // Behind the camera, to its left and a little up: the border point is
    // (-1, 0.3) in device coordinates, y = 128 + 0.3 x 128.
    Marker marker;
    marker.body = makeFixedEntity("behind", Eigen::Vector3d(-100.0, 30.0, 50.0));
    marker.color = Eigen::Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    marker.size = 10.0f;
    marker.style = 1;
    marker.pinToEdge = true;
    const double borderY = kSize / 2 + 0.3 * kSize / 2;
    const Eigen::Vector2d dir = Eigen::Vector2d(-1.0, 0.3).normalized();
    // Along the arrow's axis, 6 and 16 pixels in from the border point.
    const auto alongAxis = [&](double inset) -> Eigen::Vector2d { return Eigen::Vector2d(0.0, borderY) - dir * inset; };

    // sin(2.5 t) = -1: the tip sits on the border.
    const double tipOnBorder = 0.6 * kPi;
    renderOne(marker, tipOnBorder);
    testsupport::saveScreenshotPng("marker_edge_arrow");
    const Eigen::Vector2d near = alongAxis(6.0);
    EXPECT_GT(brightest(int(near.x()), int(near.y()), 1, 1), 60);
    EXPECT_EQ(brightest(kSize - 40, 0, 40, kSize), 0) << "nothing at the right border";

    // sin(2.5 t) = 1: the tip 12 pixels inside, so 6 pixels in is empty.
    glClear(GL_COLOR_BUFFER_BIT);
    renderOne(marker, 0.2 * kPi);
    EXPECT_EQ(brightest(int(near.x()), int(near.y()), 1, 1), 0);
    const Eigen::Vector2d deeper = alongAxis(20.0);
    EXPECT_GT(brightest(int(deeper.x()), int(deeper.y()), 1, 1), 60);

    // Unpinned, a body behind the camera has no marker.
    glClear(GL_COLOR_BUFFER_BIT);
    marker.pinToEdge = false;
    renderOne(marker, tipOnBorder);
    EXPECT_EQ(brightestAnywhere(), 0);
}

TEST_F(MarkerLayerTest, FadeSizeDimsByApparentRadius)
{
    // Apparent radius a pixels for a sphere at 100 km: r = a x 2 tan(fov/2) / 256 x 100.
    struct Case {
        double apparentRadius;
        int expected; // ring at half phase: 0.5 x 255 x strength
    };
    const Case cases[] = { { 2.0, 128 }, { 5.0, 128 }, { 7.5, 64 }, { 10.0, 0 }, { 20.0, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apparentRadius);
        glClear(GL_COLOR_BUFFER_BIT);
        const double radius = c.apparentRadius * 2.0 * std::tan(kFovY / 2.0) / kSize * 100.0;
        Marker marker;
        marker.body = makeFixedBody(
            "globe", Eigen::Vector3d(0.0, 0.0, -100.0), makeCounted<testsupport::SphereGeometry>(radius));
        marker.size = 20.0f;
        marker.style = 0;
        marker.lifetime = 1.0;
        marker.fadeSize = 5.0f;
        renderOne(marker, 0.5);
        EXPECT_NEAR(ringBrightness(10.0), c.expected, 2);
    }
}

TEST_F(MarkerLayerTest, UndrawableMarkersDrawNothing)
{
    MarkerLayer layer;
    const CountedPtr<Entity> body = makeFixedEntity("ahead", Eigen::Vector3d(0.0, 0.0, -50.0));
    for (double lifetime :
        { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        layer.addMarker(body, kWhite, 20.0f, 0, 0.0, lifetime);
    }
    layer.addMarker(nullptr, kWhite, 20.0f, 0, 0.0, 0.5);
    EXPECT_TRUE(layer.markers().empty());

    // Straight behind the camera (X = Y = 0), and at the camera itself (W = 0).
    for (const Eigen::Vector3d& position : { Eigen::Vector3d(0.0, 0.0, 50.0), Eigen::Vector3d(0.0, 0.0, 0.0) }) {
        for (int style : { 0, 1 }) {
            Marker marker;
            marker.body = makeFixedEntity("odd", position);
            marker.size = 20.0f;
            marker.style = style;
            marker.pinToEdge = true;
            renderOne(marker, 0.25);
        }
    }
    EXPECT_EQ(brightestAnywhere(), 0);
}

} // namespace
