/*
 * Checks the star layer by drawing small catalogs and comparing the pixels read back with values
 * worked out on the CPU. The helpers at the top repeat the exposure, colour and encoding formulas,
 * so a test can choose a brightness, turn it into a magnitude and predict the pixel. A test builds
 * its catalog first, then the layer over it, sets the limit or style, draws through the fixture
 * and reads back. Counters on the layer show what an image cannot: how often vertices were
 * rebuilt, how many stars passed the brightness cut and how many were in view.
 */
#include "tavril/geometry/stars_layer.h"

#include "common/constants.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/render_context.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/scoped_gl_capabilities.h"
#include "tests/support/sky_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using tavril::makeCounted;
using tavril::RenderContext;
using tavril::StarCatalog;
using tavril::StarsLayer;
using testsupport::readPixel;
using testsupport::SkyView;
using testsupport::skyDirection;

namespace {

// Published J2000 positions (degrees), V magnitudes and B−V.
constexpr double PolarisRa = 37.95456, PolarisDec = 89.26411, PolarisV = 1.97, PolarisBv = 0.60;
constexpr double VegaRa = 279.23473, VegaDec = 38.78369, VegaV = 0.03, VegaBv = 0.00;

// The factor that stretches the magnitude scale so that 4.5 magnitudes span the range from 1 down
// to 1/255. It is −6.016 / −4.5, about 1.337: a star 4.5 magnitudes brighter than the limit has an
// exposed brightness of 1, and a star at the limit has 1/255.
double magnitudeScale()
{
    return (std::log(1.0 / 255.0) / std::log(2.512)) / -4.5;
}

// The magnitude whose exposed brightness under the limiting magnitude is the given one.
float magnitudeForBrightness(float limitingMagnitude, double exposedBrightness)
{
    // Solves the exposure formula for the magnitude; the brightness must be above zero for the
    // logarithm. With a limit of 8, a brightness of 0.5 gives 3.5 + 0.693 / 1.231, about magnitude
    // 4.06, and 100 gives about −0.24.
    return float(limitingMagnitude - 4.5 - std::log(exposedBrightness) / (std::log(2.512) * magnitudeScale()));
}

// Encodes one linear channel, with the straight segment near black and the power curve above it.
// It does not clamp, so an input above 1 gives a result above 1.
double srgb(double c)
{
    return c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// The colour rounded to whole bytes, still in linear light. Expected pixels start from these bytes
// so that the rounding is part of the prediction: a channel of 0.899 becomes 229.
Eigen::Vector3d colorBytes(float bv)
{
    const Eigen::Vector3f c = tavril::normalizeColor(tavril::xyzToLinearSrgb(tavril::colorIndexToXYZ(bv)));
    return Eigen::Vector3d(std::floor(c.x() * 255.0 + 0.5), std::floor(c.y() * 255.0 + 0.5),
        std::floor(c.z() * 255.0 + 0.5));
}

// Adds the stars in the order given, which lets a test place bright and faint ones as it likes,
// and builds the index only after the last of them. Callers keep the result in a local declared
// before the layer, so the catalog outlives the layer that was given its raw pointer.
tavril::CountedPtr<StarCatalog> catalogOf(const std::vector<tavril::StarRecord>& stars)
{
    auto catalog = makeCounted<StarCatalog>();
    for (const auto& s : stars) {
        catalog->addStar(s.identifier, s.rightAscension, s.declination, s.apparentMagnitude, s.colorIndex);
    }
    catalog->buildCatalogIndex();
    return catalog;
}

// Takes degrees and stores radians in single precision, so 45° is kept as about 0.785. Positions
// and magnitudes carry float rounding from here on.
tavril::StarRecord star(std::uint32_t id, double raDegrees, double decDegrees, double magnitude, double bv)
{
    return { id, float(raDegrees * kRadiansPerDegree), float(decDegrees * kRadiansPerDegree), float(magnitude),
        float(bv) };
}

// An unweighted sum from 0 to 765. It is zero only when all three colour channels are zero, which
// is how tests recognise an untouched pixel.
int luminance(const testsupport::Rgba& p)
{
    return p[0] + p[1] + p[2];
}

// Supplies contexts and the two ways of drawing. Test bodies own the contexts, so these are
// destroyed before TearDown calls releaseAll.
class StarsLayerTest : public testsupport::GLTest {
protected:
    std::unique_ptr<RenderContext> createContext(bool glsl)
    {
        testsupport::DebugLogCapture quiet;
        std::unique_ptr<RenderContext> rc(RenderContext::createContext(glsl, RenderContext::DepthShadowMaps));
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded here and callers assert on the returned pointer before using it.
        EXPECT_TRUE(rc) << quiet.text();
        return rc;
    }

    void draw(RenderContext& rc, StarsLayer& layer, const SkyView& view)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        view.apply(rc);
        layer.render(rc, 0.0);
    }

    // Draws with a 255-pixel viewport starting at (1, 1), so that the view's
    // centre is the centre of pixel (128, 128).
    void drawCentred(RenderContext& rc, StarsLayer& layer, const SkyView& view)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        view.apply(rc);
        // Set after the view is applied, so that these sizes are in force when the layer renders.
        // The middle lies at 1 + 255 / 2 = 128.5, the centre of pixel 128, whereas a 256-pixel
        // viewport has its middle on a pixel corner.
        glViewport(1, 1, 255, 255);
        rc.setViewportSize(255, 255);
        layer.render(rc, 0.0);
        // Later draws and screenshots expect the full window again.
        glViewport(0, 0, 256, 256);
    }

    void TearDown() override { RenderContext::releaseAll(); }
};

TEST(StarColors, ColourIndexToLinearColour)
{
    struct Case {
        float bv;
        Eigen::Vector3f expected;
    };
    const Case cases[] = {
        { 0.65f, { 1.0f, 0.899f, 0.793f } },
        { 2.0f, { 1.0f, 0.508f, 0.184f } },
    };
    for (const Case& c : cases) {
        const Eigen::Vector3f color = tavril::normalizeColor(tavril::xyzToLinearSrgb(tavril::colorIndexToXYZ(c.bv)));
        // isApprox compares whole vectors: the length of the difference may be 0.003 of the
        // shorter vector's length. For the first case that is about 0.0047 in total, not 0.003 per
        // channel.
        EXPECT_TRUE(color.isApprox(c.expected, 3e-3f)) << c.bv << ": " << color.transpose();
    }
    // Black has no largest channel to divide by and must come back as black rather than NaN.
    EXPECT_EQ(tavril::normalizeColor(Eigen::Vector3f::Zero()), Eigen::Vector3f::Zero());
    // One input for each branch of the encoding: 0.001 lies on the straight segment and gives
    // 12.92 × 0.001, while 0.5 and 1 lie on the power curve.
    const Eigen::Vector3f encoded = tavril::linearToSrgb(Eigen::Vector3f(0.001f, 0.5f, 1.0f));
    EXPECT_TRUE(encoded.isApprox(Eigen::Vector3f(0.01292f, 0.7354f, 1.0f), 1e-3f)) << encoded.transpose();
}

// Exposure is 2.512 raised to 1.337 × (limit − 4.5). For a limit of 8 that is exp(1.2314 × 3.5) =
// 74.43, and each magnitude less divides it by about 3.43.
TEST(StarColors, ExposureFromTheLimitingMagnitude)
{
    EXPECT_NEAR(StarsLayer::exposure(8.0f), 74.43, 0.01);
    EXPECT_NEAR(StarsLayer::exposure(7.0f), 21.73, 0.01);
}

// Finds the drawn peaks by searching the image, then compares them with the catalog angles and
// with the view's projection. The up vector is Y because the view direction is Z, and the two must
// not be parallel.
TEST_F(StarsLayerTest, PolarisAndVegaWhereThePinholePutsThem)
{
    auto rc = createContext(true);
    ASSERT_TRUE(rc);
    auto catalog = catalogOf({ star(1, PolarisRa, PolarisDec, PolarisV, PolarisBv),
        star(2, VegaRa, VegaDec, VegaV, VegaBv) });
    StarsLayer layer(catalog.get());

    // Looking at the north celestial pole through a narrow lens, Polaris's
    // core peaks below saturation.
    const SkyView narrow { Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitY(), 3.0 * kRadiansPerDegree };
    // 4.3 magnitudes above the limit is 0.2 short of full brightness, about 0.78. The core
    // therefore has one clear peak to search for instead of a flat saturated patch.
    layer.setLimitingMagnitude(float(PolarisV + 4.3));
    draw(*rc, layer, narrow);
    std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, 256, 256);
    int brightest = 0;
    for (int i = 0; i < 256 * 256; ++i) {
        // Comparing red alone is enough, as red is the strongest channel at this colour index. The
        // strict comparison keeps the first of equal pixels.
        if (pixels[4 * i] > pixels[4 * brightest]) {
            brightest = i;
        }
    }
    ASSERT_GT(pixels[4 * brightest], 100);
    ASSERT_LT(pixels[4 * brightest], 255);
    // Turns the index back into a column and a row and adds half a pixel, because the star is
    // compared with the pixel's centre and not its corner.
    const Eigen::Vector2d peak(brightest % 256 + 0.5, brightest / 256 + 0.5);
    const Eigen::Vector2d offset = peak - Eigen::Vector2d(128.0, 128.0);
    const double focal = 128.0 / std::tan(narrow.fovY / 2.0);
    // Polaris is 90° − 89.2641° = 0.7359° from the pole. With a focal length of about 4888 pixels
    // that puts it some 63 pixels from the image centre, and one pixel of error is allowed.
    EXPECT_NEAR(std::atan(offset.norm() / focal) / kRadiansPerDegree, 0.7359, narrow.pixelSize() / kRadiansPerDegree);
    // Toward right ascension 37.95°: the direction to a point just off the pole there.
    const Eigen::Vector2d toward = narrow.project(skyDirection(PolarisRa, 89.9)) - Eigen::Vector2d(128.0, 128.0);
    // Distance alone would accept a mirrored or rotated sky, so the direction from the centre is
    // checked too. At 63 pixels out, 1.5° is about 1.6 pixels sideways.
    EXPECT_NEAR(std::acos(offset.normalized().dot(toward.normalized())) / kRadiansPerDegree, 0.0, 1.5);
    EXPECT_LE((peak - narrow.project(skyDirection(PolarisRa, PolarisDec))).cwiseAbs().maxCoeff(), 1.0);

    testsupport::saveScreenshot("stars_polaris");

    // A wide lens reaches Vega, 51° from the pole.
    const SkyView wide { Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitY(), 120.0 * kRadiansPerDegree };
    layer.setLimitingMagnitude(float(VegaV + 4.3));
    // The half field of 60° holds Vega with room to spare: at 51.2° from the pole it lands about
    // 92 pixels from the centre, out of 128.
    draw(*rc, layer, wide);
    const Eigen::Vector2d vega = wide.project(skyDirection(VegaRa, VegaDec));
    int bestX = 0, bestY = 0, bestValue = -1;
    // Searches an 11 × 11 window around the predicted place, so that a peak off by a few pixels is
    // found and reported as a distance.
    for (int y = int(vega.y()) - 5; y <= int(vega.y()) + 5; ++y) {
        for (int x = int(vega.x()) - 5; x <= int(vega.x()) + 5; ++x) {
            if (luminance(readPixel(x, y)) > bestValue) {
                bestValue = luminance(readPixel(x, y));
                bestX = x;
                bestY = y;
            }
        }
    }
    EXPECT_GT(bestValue, 300);
    EXPECT_LE(std::abs(bestX + 0.5 - vega.x()), 1.0);
    EXPECT_LE(std::abs(bestY + 0.5 - vega.y()), 1.0);
}

TEST_F(StarsLayerTest, CentrePixelFollowsTheProfileWithShaderEncoding)
{
    auto rc = createContext(true);
    ASSERT_TRUE(rc);
    const float limit = 8.0f;
    const double exposed = 0.5;
    const float bv = 0.65f;
    // Half brightness stays clear of saturation, where the centre pixel would read 255 whatever
    // the profile was.
    auto catalog = catalogOf({ star(1, 45.0, 30.0, magnitudeForBrightness(limit, exposed), bv) });
    StarsLayer layer(catalog.get());
    layer.setLimitingMagnitude(limit);
    drawCentred(*rc, layer, SkyView { skyDirection(45.0, 30.0), Eigen::Vector3d::UnitZ(), 20.0 * kRadiansPerDegree });

    // At the star's centre the core is 1 and the halo adds glareBrightness · 0.5.
    const double profile = 1.0 + 0.003 * 0.5;
    const Eigen::Vector3d bytes = colorBytes(bv);
    const testsupport::Rgba centre = readPixel(128, 128);
    for (int i = 0; i < 3; ++i) {
        // Profile, exposure and colour are multiplied in linear light and encoded last. For red
        // that is srgb(1.0015 × 0.5 × 1) = 0.736, about 188 of 255; encoding before multiplying
        // would give a much darker value.
        const double expected = 255.0 * srgb(profile * exposed * bytes[i] / 255.0);
        EXPECT_NEAR(centre[i], expected, 2.0) << "channel " << i;
    }
}

TEST_F(StarsLayerTest, SpriteSizeFollowsTheExposedBrightness)
{
    auto rc = createContext(true);
    ASSERT_TRUE(rc);
    const float limit = 8.0f;
    const SkyView view { skyDirection(120.0, -40.0), Eigen::Vector3d::UnitZ(), 60.0 * kRadiansPerDegree };

    // At the threshold the sprite is one pixel.
    auto faint = catalogOf({ star(1, 120.0, -40.0, limit, 0.0) });
    StarsLayer faintLayer(faint.get());
    faintLayer.setLimitingMagnitude(limit);
    drawCentred(*rc, faintLayer, view);
    // At the limit the exposed brightness is 1/255, which encodes to about 13 per channel for
    // white, so the star is faint but must not round away.
    EXPECT_GT(luminance(readPixel(128, 128)), 10);
    for (const auto& [dx, dy] : { std::pair { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 }, { 1, 1 } }) {
        EXPECT_EQ(luminance(readPixel(128 + dx, 128 + dy)), 0) << dx << ", " << dy;
    }

    // At 100 the glare makes it 67.3 pixels wide: strong diffraction spikes
    // reach 33 pixels along the diagonals and stop at the sprite's edge.
    auto bright = catalogOf({ star(1, 120.0, -40.0, magnitudeForBrightness(limit, 100.0), 0.0) });
    StarsLayer brightLayer(bright.get());
    brightLayer.setLimitingMagnitude(limit);
    // Spikes this strong light the diagonal right up to the sprite's edge, so the edge can be
    // located from single pixels.
    brightLayer.setSpikeBrightness(1000.0f);
    drawCentred(*rc, brightLayer, view);
    for (const auto& [sx, sy] : { std::pair { 1, 1 }, { -1, 1 }, { 1, -1 }, { -1, -1 } }) {
        // Half of 67.3 is 33.65, so a pixel centre 33 steps from the middle is inside the sprite
        // and one 34 steps away is outside.
        EXPECT_GT(luminance(readPixel(128 + 33 * sx, 128 + 33 * sy)), 30) << sx << ", " << sy;
        EXPECT_EQ(luminance(readPixel(128 + 34 * sx, 128 + 34 * sy)), 0) << sx << ", " << sy;
    }
    testsupport::saveScreenshot("stars_spikes");
}

// Under a faint limiting magnitude the glare of a bright star would reach
// thousands of pixels (the driver cuts it to 255): the sprite stops at 96.
TEST_F(StarsLayerTest, TheGlareOfTheBrightestStarsStopsAtTheWidestSprite)
{
    auto rc = createContext(true);
    ASSERT_TRUE(rc);
    const float limit = 13.0f;
    const double exposed = 1e6; // a 6,800-pixel glare
    // The brightness corresponds to magnitude 8.5 − 13.82 / 1.231, about −2.7.
    auto catalog = catalogOf({ star(1, 200.0, 10.0, magnitudeForBrightness(limit, exposed), 0.0) });
    StarsLayer layer(catalog.get());
    layer.setLimitingMagnitude(limit);
    drawCentred(*rc, layer, SkyView { skyDirection(200.0, 10.0), Eigen::Vector3d::UnitZ(), 30.0 * kRadiansPerDegree });

    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, 256, 256);
    int lit = 0;
    int reach = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const std::size_t i = 4 * (std::size_t(y) * 256 + std::size_t(x));
            if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 0) {
                ++lit;
                // The larger of the horizontal and vertical distances, since the sprite is a
                // square. A 96-pixel sprite centred on pixel 128 can touch nothing more than 48
                // pixels away.
                reach = std::max({ reach, std::abs(x - 128), std::abs(y - 128) });
            }
        }
    }
    EXPECT_LE(lit, 96 * 96);
    EXPECT_LE(reach, 48);
    // Within the sprite the glare is still drawn: 0.0015 / (30³ / 15 + 1) × 1e6 is 0.83 at 30 pixels.
    EXPECT_GT(luminance(readPixel(128 + 30, 128)), 100);
    EXPECT_GT(luminance(readPixel(128, 128 - 30)), 100);
}

// Declination 0 puts the whole unit length into x and y. Code that takes z as the root of 1 − x² −
// y² would meet a negative number here and get NaN, so the test demands that the star still shows.
TEST_F(StarsLayerTest, StarsOnTheEquatorAreDrawn)
{
    // cos² + sin² of this right ascension rounds above 1 in single precision.
    auto rc = createContext(true);
    ASSERT_TRUE(rc);
    auto catalog = catalogOf({ star(1, 0.8, 0.0, 2.0, 0.0) });
    StarsLayer layer(catalog.get());
    layer.setLimitingMagnitude(6.0f);
    drawCentred(*rc, layer, SkyView { skyDirection(0.8, 0.0), Eigen::Vector3d::UnitZ(), 20.0 * kRadiansPerDegree });
    EXPECT_GT(luminance(readPixel(128, 128)), 100);
}

TEST_F(StarsLayerTest, PointsWithoutShadersOrBufferObjects)
{
    // 2-pixel points centred on the view's centre, a pixel corner; alpha
    // falls from 255 at magnitude 0 to 0 at 7.
    struct Setup {
        const char* name;
        bool glsl;
        bool bufferObjects;
    };
    // Either setup takes away just one of the two features, so a failure names the missing one.
    const Setup setups[] = { { "fixed function", false, true }, { "no buffer objects", true, false } };
    const float bv = 0.3f;
    const Eigen::Vector3f linear = tavril::normalizeColor(tavril::xyzToLinearSrgb(tavril::colorIndexToXYZ(bv)));
    const Eigen::Vector3f encoded = tavril::linearToSrgb(linear);
    for (const Setup& setup : setups) {
        tavril::GLCapabilities capabilities = tavril::GLCapabilities::current();
        capabilities.bufferObjects = setup.bufferObjects;
        // In force before the context is created and until the end of this pass of the loop; it is
        // declared before the context, so it also outlives it.
        testsupport::ScopedGLCapabilities scoped(capabilities);
        auto rc = createContext(setup.glsl);
        ASSERT_TRUE(rc);
        for (double magnitude : { -1.0, 0.0, 3.5, 7.0, 9.0 }) {
            auto catalog = catalogOf({ star(1, 200.0, 10.0, magnitude, bv) });
            StarsLayer layer(catalog.get());
            draw(*rc, layer, SkyView { skyDirection(200.0, 10.0), Eigen::Vector3d::UnitZ(), 20.0 * kRadiansPerDegree });
            // Magnitude 3.5 gives 0.5 × 255.99, which floors to 127, an alpha of 0.498. The clamp
            // holds −1 at full alpha and 9 at zero.
            const double alpha = std::floor(std::clamp((7.0 - magnitude) / 7.0, 0.0, 1.0) * 255.99) / 255.0;
            for (const auto& [x, y] : { std::pair { 127, 127 }, { 128, 127 }, { 127, 128 }, { 128, 128 } }) {
                const testsupport::Rgba p = readPixel(x, y);
                for (int i = 0; i < 3; ++i) {
                    // The colour is encoded before it is rounded to bytes and then faded by alpha
                    // over black, unlike the shader path, which encodes last.
                    EXPECT_NEAR(p[i], std::floor(encoded[i] * 255.0 + 0.5) * alpha, 2.0)
                        << setup.name << ", magnitude " << magnitude << ", pixel " << x << ", " << y;
                }
            }
            EXPECT_EQ(luminance(readPixel(126, 128)), 0) << setup.name;
            // Columns 126 and 129 border the point, which covers columns 127 and 128, so a wider
            // point would light one of them.
            EXPECT_EQ(luminance(readPixel(129, 128)), 0) << setup.name;
        }
    }
}

TEST_F(StarsLayerTest, StyleChangesRebuildAndLimitingMagnitudesDoNot)
{
    auto rc = createContext(true);
    ASSERT_TRUE(rc);
    auto catalog = catalogOf({ star(1, 10.0, 10.0, 3.0, 0.5) });
    StarsLayer layer(catalog.get());
    const SkyView view { skyDirection(10.0, 10.0), Eigen::Vector3d::UnitZ(), 20.0 * kRadiansPerDegree };
    draw(*rc, layer, view);
    EXPECT_EQ(layer.vertexDataBuildCount(), 1);
    EXPECT_TRUE(layer.hasCompactVertices());
    layer.setLimitingMagnitude(5.0f);
    layer.setStyle(StarsLayer::GaussianStyle);
    draw(*rc, layer, view);
    // Neither the new limit nor this style call makes the vertices stale, so the second draw
    // reuses the first build.
    EXPECT_EQ(layer.vertexDataBuildCount(), 1);
    layer.setStyle(StarsLayer::PointsStyle);
    draw(*rc, layer, view);
    EXPECT_EQ(layer.vertexDataBuildCount(), 2);
    // The points style needs a different vertex layout, which is why the change of style forces
    // the rebuild.
    EXPECT_FALSE(layer.hasCompactVertices());
    EXPECT_GT(luminance(readPixel(128, 128)), 0);
    EXPECT_EQ(luminance(readPixel(130, 128)), 0);
}

TEST_F(StarsLayerTest, StarsTooFaintToChangeAPixelAreNotDrawn)
{
    // Three magnitudes below the limit a Gaussian star rounds to nothing even
    // when it is drawn; fainter ones are left out of the frame.
    auto rc = createContext(true);
    ASSERT_TRUE(rc);
    const float limit = 6.0f;
    const SkyView view { skyDirection(80.0, 20.0), Eigen::Vector3d::UnitZ(), 20.0 * kRadiansPerDegree };
    auto edge = catalogOf({ star(1, 80.0, 20.0, limit + 2.95, 0.0) });
    StarsLayer edgeLayer(edge.get());
    edgeLayer.setLimitingMagnitude(limit);
    drawCentred(*rc, edgeLayer, view);
    // The star counts as drawn and yet lights nothing: at 2.95 magnitudes below the limit its
    // brightness is about 0.0001, which encodes to 0.34 of a byte step and rounds to zero. A cut
    // at this point therefore removes nothing visible.
    EXPECT_EQ(edgeLayer.drawnStarCount(), 1u);
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, 256, 256);
    int lit = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // The comparison is evaluated before the addition, so lit counts pixels and does not sum
        // their brightness.
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
    }
    EXPECT_EQ(lit, 0);

    // Stars of any order: the bright ones drawn wherever they are in the catalog.
    auto mixed = catalogOf({ star(1, 80.0, 20.0, limit + 3.5, 0.0), star(2, 80.0, 20.0, 2.0, 0.5),
        star(3, 10.0, 10.0, 12.0, 0.5), star(4, 81.0, 20.0, limit + 1.0, 0.5), star(5, 10.0, 10.0, NAN, 0.5),
        star(6, 10.0, 10.0, -1.0, 1.0) });
    StarsLayer layer(mixed.get());
    layer.setLimitingMagnitude(limit);
    drawCentred(*rc, layer, view);
    // The cut lies three magnitudes below the limit, at 9 here, so stars 2, 4 and 6 pass with
    // magnitudes 2, 7 and −1. Star 6 is far outside the view and still counts, because this
    // counter knows only brightness.
    EXPECT_EQ(layer.drawnStarCount(), 3u);
    EXPECT_GT(luminance(readPixel(128, 128)), 100);
    layer.setLimitingMagnitude(9.5f);
    drawCentred(*rc, layer, view);
    // With the cut at 12.5, stars 1 and 3 join at magnitudes 9.5 and 12. The star without a valid
    // magnitude stays out.
    EXPECT_EQ(layer.drawnStarCount(), 5u);

    // Points fade out at magnitude 7, whatever the limit.
    layer.setStyle(StarsLayer::PointsStyle);
    drawCentred(*rc, layer, view);
    // Stars 2 and 6 pass, and so does star 4 at exactly 7, so the cut includes its boundary.
    EXPECT_EQ(layer.drawnStarCount(), 3u);
}

// Draws the same sky with and without culling and demands identical bytes, which shows that
// culling takes the sprite's size into account and not just the star's position.
TEST_F(StarsLayerTest, StarsOutsideTheViewAreLeftOutWithoutChangingAPixel)
{
    // Stars all over the sky, bright ones among them whose sprites reach
    // into the view from outside it.
    auto rc = createContext(true);
    ASSERT_TRUE(rc);
    std::vector<tavril::StarRecord> stars;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::uint32_t id = 1; id <= 20000; ++id) {
        // The arcsine spreads the stars evenly over the sphere: 0.75 gives asin(0.5) = 30°. A
        // uniform declination would crowd them at the poles.
        stars.push_back(star(id, 360.0 * unit(random), std::asin(2.0 * unit(random) - 1.0) / kRadiansPerDegree,
            -1.0 + 10.0 * unit(random), 2.0 * unit(random)));
    }
    auto catalog = catalogOf(stars);
    StarsLayer layer(catalog.get());
    layer.setLimitingMagnitude(6.0f);

    struct Case {
        const char* name;
        SkyView view;
        double mostInView; // fraction of the stars bright enough to draw
    };
    const Case cases[] = {
        { "narrow", { skyDirection(80.0, 20.0), Eigen::Vector3d::UnitZ(), 20.0 * kRadiansPerDegree }, 0.1 },
        { "pole", { Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitY(), 40.0 * kRadiansPerDegree }, 0.25 },
        { "tilted", { skyDirection(200.0, -50.0), skyDirection(10.0, 30.0), 30.0 * kRadiansPerDegree }, 0.2 },
        { "wide", { skyDirection(300.0, 5.0), Eigen::Vector3d::UnitZ(), 120.0 * kRadiansPerDegree }, 1.0 },
    };
    for (const Case& c : cases) {
        // Without a pixel size the layer cannot bound a sprite and draws the whole sky.
        glClear(GL_COLOR_BUFFER_BIT);
        c.view.apply(*rc);
        rc->setPixelSize(0.0f);
        layer.render(*rc, 0.0);
        EXPECT_EQ(layer.starsInViewCount(), layer.drawnStarCount()) << c.name;
        const std::vector<std::uint8_t> whole = testsupport::readPixels(0, 0, 256, 256);

        // Applying the view again brings back its pixel size, so this frame is culled.
        draw(*rc, layer, c.view);
        const std::vector<std::uint8_t> culled = testsupport::readPixels(0, 0, 256, 256);
        EXPECT_TRUE(whole == culled) << c.name;
        // Two black images would also be equal, so the frame must contain a fair number of lit
        // bytes.
        EXPECT_GT(std::count_if(culled.begin(), culled.end(), [](std::uint8_t v) { return v > 0; }), 1000) << c.name;
        EXPECT_GT(layer.starsInViewCount(), 0u) << c.name;
        // The bound shows that culling really happens: the narrow view may keep a tenth of the
        // stars at most. The factor of 1 for the wide view asks only that the count does not
        // exceed the total.
        EXPECT_LE(double(layer.starsInViewCount()), c.mostInView * double(layer.drawnStarCount())) << c.name;
    }
    testsupport::saveScreenshot("stars_culled_wide");
}

TEST_F(StarsLayerTest, NoOrAnEmptyCatalogDrawsNothing)
{
    auto rc = createContext(true);
    ASSERT_TRUE(rc);
    auto empty = makeCounted<StarCatalog>();
    empty->buildCatalogIndex();
    StarsLayer emptyLayer(empty.get());
    StarsLayer noCatalog(nullptr);
    for (StarsLayer* layer : { &emptyLayer, &noCatalog }) {
        for (int style : { 1, 0 }) {
            layer->setStyle(style);
            draw(*rc, *layer, SkyView { Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitZ(), 90.0 * kRadiansPerDegree });
            const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, 256, 256);
            // Alpha is counted too. The clear value is zero in all four channels, so even a write
            // of alpha alone would be noticed.
            EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), int(pixels.size()));
        }
    }
}

} // namespace
