// Swarms drawn into the test context and read back.

#include "app/observations/keplerian_swarm.h"

#include "common/constants.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/orbital_elements.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/screenshot.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using tavril::makeCounted;
using tavril::OrbitalElements;
using tavril::RenderContext;
using tavril::ViewProjection;

namespace {

// Used for width and height alike: the viewport, the readbacks and windowOf all treat the view as
// a square with this side.
constexpr int kSize = testsupport::GLTestContext::Width;
// The view spans ±ViewHalfWidth km in x and y.
constexpr double ViewHalfWidth = 2.0 * kKilometersPerAu;
constexpr float PointSize = 8.0f;
constexpr double Day = kSecondsPerDay;

// Elements of an orbit with semi-major axis au (in astronomical units) and eccentricity e. The
// three angles are fixed and non-zero, so a mistake in the orientation shifts the drawn point. The
// epoch of 0 has to agree with the setEpoch(0.0) the drawing tests call on their swarms.
OrbitalElements orbit(double au, double e, double meanAnomaly = 0.0)
{
    OrbitalElements elements;
    elements.periapsisDistance = (1.0 - e) * au * kKilometersPerAu;
    elements.eccentricity = e;
    elements.inclination = 0.3;
    elements.ascendingNode = 0.2;
    elements.argumentOfPeriapsis = 1.1;
    elements.meanAnomaly = meanAnomaly;
    // Kepler's third law: the period is au^1.5 years of 365.25 days, so 1.2 au takes about 1.31
    // years, or 480 days.
    elements.meanMotion = kTwoPi / (std::pow(au, 1.5) * 365.25 * Day);
    elements.epoch = 0.0;
    return elements;
}

// Window coordinates of a position (km) under the test's orthographic view.
Eigen::Vector2d windowOf(const Eigen::Vector3d& position)
{
    // The origin lands at kSize / 2 and +ViewHalfWidth at kSize. z is dropped, because an
    // orthographic view along z does not let depth shift a point.
    return Eigen::Vector2d((position.x() / ViewHalfWidth + 1.0) * 0.5 * kSize,
        (position.y() / ViewHalfWidth + 1.0) * 0.5 * kSize);
}

// The position the vertex program computes: four fixed-point steps of Kepler's equation.
Eigen::Vector3d fourStepPosition(const OrbitalElements& elements, double t)
{
    const double e = elements.eccentricity;
    const double a = elements.periapsisDistance / (1.0 - e);
    const double m = elements.meanAnomaly + (t - elements.epoch) * elements.meanMotion;
    // Starting from E = m, a pass shrinks the error by roughly the factor e. With e = 0 the start
    // is already exact, so circular orbits can be compared with the exact state.
    double E = m;
    for (int i = 0; i < 4; ++i) {
        E = m + e * std::sin(E);
    }
    const Eigen::Vector3d inPlane(a * (std::cos(E) - e), a * std::sin(E) * std::sqrt(1.0 - e * e), 0.0);
    return tavril::orbitOrientation(elements.inclination, elements.ascendingNode, elements.argumentOfPeriapsis)
        * inPlane;
}

struct LitSpot {
    int count = 0;
    Eigen::Vector2d centroid = Eigen::Vector2d::Zero();
};

// Scans the whole frame for pixels with any non-black colour channel and averages their centres
// without weighting by brightness. This finds one body's position only if nothing else is drawn.
// An empty frame gives count 0 and a zero centroid, so check the count first.
LitSpot litSpot()
{
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    LitSpot spot;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::uint8_t* p = &pixels[std::size_t((y * kSize + x) * 4)];
            if (p[0] > 0 || p[1] > 0 || p[2] > 0) {
                ++spot.count;
                // Half a pixel is added because windowOf gives continuous coordinates, in which
                // pixel x spans x to x + 1.
                spot.centroid += Eigen::Vector2d(x + 0.5, y + 0.5);
            }
        }
    }
    if (spot.count > 0) {
        spot.centroid /= spot.count;
    }
    return spot;
}

// Gives a test a render context whose orthographic view matches windowOf. Changing the projection
// here means changing that function too.
class SwarmDrawing : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        // A failed assertion leaves SetUp at once, so the lines below never dereference a null
        // context.
        ASSERT_TRUE(rc) << quiet.text();
        rc->setViewportSize(kSize, kSize);
        rc->resetModelView();
        const auto half = float(ViewHalfWidth);
        // The depth range of ±1e10 km leaves room for the 1e9 km shift along z in
        // TooSmallOnScreenDrawsNothing.
        rc->setProjection(ViewProjection::createOrthographic(-half, half, -half, half, -1e10f, 1e10f));
        rc->setRenderPass(1);
    }

    void TearDown() override
    {
        // Our own context goes first, before releaseAll drops what remains.
        rc.reset();
        RenderContext::releaseAll();
    }

    void draw(KeplerianSwarm& swarm, double t)
    {
        // Without the clear, points from an earlier draw in the same test would be counted by
        // litSpot.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        swarm.render(*rc, t);
    }

    std::unique_ptr<RenderContext> rc;
};

} // namespace

TEST(KeplerianSwarm, FadesBelowFourTimesTheFadeSize)
{
    struct Case {
        float apparentRadius; // pixels
        float fadeSize;
        float factor;
    };
    // The factor rises linearly from 0 at the fade size to 1 at four times it: 400 pixels with
    // size 250 give (400 − 250) / 750 = 0.2. A fade size of 0 turns fading off.
    const Case cases[] = {
        { 400.0f, 250.0f, 0.2f },
        { 1000.0f, 250.0f, 1.0f },
        { 5000.0f, 250.0f, 1.0f },
        { 250.0f, 250.0f, 0.0f },
        { 100.0f, 250.0f, 0.0f },
        { 10.0f, 0.0f, 1.0f },
    };
    for (const Case& c : cases) {
        // Radius 1e6 km seen from 1e9 km: P = 1e-3 / pixel size.
        EXPECT_NEAR(swarmFadeFactor(1e6f, 1e9f, 1e-3f / c.apparentRadius, c.fadeSize), c.factor, 1e-6f)
            << c.apparentRadius << " px, fade size " << c.fadeSize;
    }

    KeplerianSwarm swarm;
    swarm.addObject(orbit(2.0, 0.5), 0.0);
    // The bounding radius is the apoapsis: 2 au × (1 + 0.5) = 3 au.
    const float radius = float(3.0 * kKilometersPerAu);
    EXPECT_FLOAT_EQ(swarm.boundingSphereRadius(), radius);
    EXPECT_EQ(swarm.nearPlaneDistance(Eigen::Vector3f(1e6f, 0, 0)), 10000.0f) << "inside the swarm";
    // 5000 km outside the sphere is still under the 10000 km floor, so the floor is returned. At
    // twice the radius the plain distance to the sphere counts.
    EXPECT_EQ(swarm.nearPlaneDistance(Eigen::Vector3f(radius + 5000.0f, 0, 0)), 10000.0f);
    EXPECT_FLOAT_EQ(swarm.nearPlaneDistance(Eigen::Vector3f(0, 0, 2.0f * radius)), radius);
    EXPECT_EQ(swarm.depthSpanPolicy(), tavril::Geometry::MinimalNear);
}

TEST_F(SwarmDrawing, BodiesMoveOnTheirOrbitsAndFadeIntoTheSwarmColour)
{
    auto swarm = makeCounted<KeplerianSwarm>();
    swarm->setEpoch(0.0);
    const OrbitalElements circular = orbit(1.0, 0.0);
    const double discovery = 10.0 * Day;
    swarm->addObject(circular, discovery);
    swarm->setColor(tavril::Spectrum(0.0f, 1.0f, 0.0f));
    swarm->setPointSize(PointSize);
    // No size fade, so the brightness read back depends on the body's age and the point's rim
    // alone.
    swarm->setFadeSize(0.0f);

    struct Case {
        double t;
        float red; // and blue: white fades to green
        float green;
    };
    // Discovery is on day 10. Day 35 is 25 days later and half faded from white; by day 60, 50
    // days later, the swarm colour is reached.
    const Case cases[] = {
        { 5.0 * Day, 0.0f, 0.0f }, // not yet discovered
        { 35.0 * Day, 0.5f, 1.0f }, // halfway
        { 60.0 * Day, 0.0f, 1.0f },
        { 100.0 * Day, 0.0f, 1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t / Day);
        draw(*swarm, c.t);
        const Eigen::Vector2d centre = windowOf(tavril::stateFromOrbitalElements(circular, c.t).position);
        const int x = int(std::floor(centre.x()));
        const int y = int(std::floor(centre.y()));
        // The point fades towards its rim: alpha 1 − 4 |v|² at the offset v in point widths.
        const Eigen::Vector2d v = (Eigen::Vector2d(x + 0.5, y + 0.5) - centre) / double(PointSize);
        // The sampled pixel's centre is at most half a pixel off on either axis, so |v|² ≤ 2 ×
        // (0.5 / 8)² ≈ 0.0078 and alpha stays above 0.96.
        const double alpha = 1.0 - 4.0 * v.squaredNorm();
        const testsupport::Rgba pixel = testsupport::readPixel(x, y);
        EXPECT_NEAR(pixel[0], 255.0 * c.red * alpha, 2.0);
        EXPECT_NEAR(pixel[1], 255.0 * c.green * alpha, 2.0);
        EXPECT_NEAR(pixel[2], 255.0 * c.red * alpha, 2.0);
        if (c.green > 0.0f) {
            EXPECT_LE(litSpot().count, int(PointSize * PointSize)) << "one point, nothing else";
        } else {
            EXPECT_EQ(litSpot().count, 0);
        }
    }
}

// The vertex program's four steps leave an error of order e⁵ in the
// eccentric anomaly; the drawn point sits where those steps put it.
TEST_F(SwarmDrawing, EccentricBodyWithinTheFourStepError)
{
    auto swarm = makeCounted<KeplerianSwarm>();
    swarm->setEpoch(0.0);
    const OrbitalElements eccentric = orbit(1.2, 0.2, 0.7);
    // Discovered 1e9 s (about 32 years) before the epoch, so the body is visible and past its
    // white phase at all times drawn.
    swarm->addObject(eccentric, -1e9);
    swarm->setPointSize(PointSize);
    swarm->setFadeSize(0.0f);
    for (double t : { 0.0, 40.0 * Day, 200.0 * Day }) {
        SCOPED_TRACE(t / Day);
        draw(*swarm, t);
        const LitSpot spot = litSpot();
        ASSERT_GT(spot.count, 0);
        const Eigen::Vector2d exact = windowOf(tavril::stateFromOrbitalElements(eccentric, t).position);
        const double stepError = (windowOf(fourStepPosition(eccentric, t)) - exact).norm();
        // The allowance is the four-step error in pixels plus 0.75 pixel for taking the centroid
        // from whole pixels.
        EXPECT_LE((spot.centroid - exact).norm(), stepError + 0.75);
    }
}

TEST_F(SwarmDrawing, TooSmallOnScreenDrawsNothing)
{
    auto swarm = makeCounted<KeplerianSwarm>();
    swarm->setEpoch(0.0);
    swarm->addObject(orbit(1.0, 0.0), -1e9);
    swarm->setPointSize(PointSize);
    swarm->setFadeSize(250.0f);
    // Seen from 1e9 km: apparent radius 1.5e8 / (1e9 × pixel size) = 250.1 pixels.
    rc->translateModelView(Eigen::Vector3f(0, 0, -1e9f));
    // 250.1 pixels is just over the fade size: the factor is 0.1 / 750 ≈ 0.00013, far too faint
    // for an 8-bit channel. At 1000 pixels below, the factor is 1.
    rc->setPixelSize(float(kKilometersPerAu / (1e9 * 250.1)));
    draw(*swarm, 0.0);
    EXPECT_EQ(litSpot().count, 0);
    rc->setPixelSize(float(kKilometersPerAu / (1e9 * 1000.0)));
    draw(*swarm, 0.0);
    EXPECT_GT(litSpot().count, 0);
    rc->resetModelView();
}

TEST_F(SwarmDrawing, ParticlesStopAtTheWidestPointSize)
{
    // A body at the view's centre; the catalog's size in pixels, scaled by the
    // display's pixel ratio, and the footprint's widest extent.
    struct Case {
        float pointSize;
        float pixelRatio;
        int width;
    };
    // The last case shows that the limit of 32 applies after the pixel ratio: 20 × 3 = 60 is cut
    // to 32, although 20 alone is under it.
    const Case cases[] = { { 8.0f, 1.0f, 8 }, { 8.0f, 2.0f, 16 }, { 200.0f, 1.0f, 32 }, { 20.0f, 3.0f, 32 } };
    auto swarm = makeCounted<KeplerianSwarm>();
    swarm->setEpoch(0.0);
    // An orbit of 1e-9 au is about 0.15 km across its radius, far below a pixel, so the point
    // stays centred.
    swarm->addObject(orbit(1e-9, 0.0), -1e9);
    swarm->setColor(tavril::Spectrum(1.0f, 1.0f, 1.0f));
    swarm->setFadeSize(0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointSize << " px at ratio " << c.pixelRatio);
        swarm->setPointSize(c.pointSize);
        rc->setLineWidthScale(c.pixelRatio);
        draw(*swarm, 0.0);
        const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
        int reach = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (pixels[std::size_t((y * kSize + x) * 4)] > 0) {
                    // Twice the distance from the view's centre to the pixel's centre, which keeps
                    // the sum in integers and makes it comparable with a full width. The outermost
                    // column of an 8-pixel point, 3.5 pixels out, gives 7.
                    reach = std::max({ reach, std::abs(2 * x + 1 - kSize), std::abs(2 * y + 1 - kSize) });
                }
            }
        }
        // The rim of a point is transparent, so the lit width falls a pixel or two short of the size.
        EXPECT_LE(reach, c.width);
        EXPECT_GE(reach, c.width - 4);
    }
    rc->setLineWidthScale(1.0f);
}

TEST_F(SwarmDrawing, ThousandsOfBodiesInOneDraw)
{
    auto swarm = makeCounted<KeplerianSwarm>();
    swarm->setEpoch(0.0);
    // The fixed seed keeps runs repeatable; the checks below rest on the ranges of the elements,
    // not on particular draws.
    std::mt19937 random(41);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 20000; ++i) {
        OrbitalElements elements = orbit(1.0 + unit(random) * 0.8, unit(random) * 0.2, unit(random) * kTwoPi);
        elements.inclination = unit(random) * 0.3;
        elements.ascendingNode = unit(random) * kTwoPi;
        elements.argumentOfPeriapsis = unit(random) * kTwoPi;
        // Discovery falls between 3285 days before and 365 days after the epoch, so about a tenth
        // of the bodies are still undiscovered at t = 0 and stay dark.
        swarm->addObject(elements, (unit(random) - 0.9) * 3650.0 * Day);
    }
    swarm->setColor(tavril::Spectrum(0.6f, 0.7f, 1.0f));
    swarm->setPointSize(2.0f);
    swarm->setFadeSize(0.0f);
    draw(*swarm, 0.0);
    testsupport::saveScreenshotPng("keplerian_swarm");
    // A ring between 1 and 1.8 au around an empty middle.
    EXPECT_GT(litSpot().count, 3000);
    // The smallest periapsis is 1 × (1 − 0.2) = 0.8 au, and a tilt of up to 0.3 rad foreshortens
    // it to no less than about 0.76 au, so no body comes near the centre.
    EXPECT_EQ(testsupport::readPixel(kSize / 2, kSize / 2)[2], 0);
}
