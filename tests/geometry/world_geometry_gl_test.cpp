/*
 * Draws a globe with its atmosphere, clouds, rings and tiled maps in a small window and checks
 * pixels against geometry worked out by hand. The fixture holds one render context per test:
 * setView places the globe, setSun lights it, and clear and draw produce a frame, with pass 0 for
 * opaque and pass 1 for translucent parts. setView comes first, since the radius-to-column helper
 * uses the distance it stores. Atmospheres come from generated file bytes through the real loader,
 * so the table tests and the drawing tests exercise the same path. Visibility switches and driver
 * limits are global state, which scoped objects put back.
 */
#include "tavril/geometry/world_geometry.h"

#include "tavril/geometry/atmosphere.h"
#include "tavril/geometry/planetary_rings.h"
#include "tavril/render/data_chunk.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/hierarchical_tiled_map.h"
#include "tavril/render/render_context.h"
#include "tavril/render/shader_key.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/view_projection.h"
#include "tests/support/atm_scat_file.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/globe_switches.h"
#include "tests/support/gl_test.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/scoped_gl_capabilities.h"
#include "tests/support/sky_view.h"

#include <Eigen/Geometry>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using tavril::Atmosphere;
using tavril::CountedPtr;
using tavril::GLCapabilities;
using tavril::HierarchicalTiledMap;
using tavril::makeCounted;
using tavril::PlanetaryRings;
using tavril::RenderContext;
using tavril::TextureMap;
using tavril::TextureProperties;
using tavril::TextureSubrect;
using tavril::ViewProjection;
using tavril::WorldGeometry;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

constexpr int Size = testsupport::GLTestContext::Width;
constexpr double Pi = 3.14159265358979323846;
// Dark blue and not black, so that geometry drawn without any light still differs from an empty
// pixel, by 64 in the blue channel.
const Rgba Background = { 0, 0, 64, 255 };

// Writes the described file to bytes and parses them, so a malformed description shows up as a
// null result. The byte string lives until parsing has finished.
CountedPtr<Atmosphere> loadAtmosphere(const testsupport::AtmScatFile& file)
{
    const std::string bytes = file.bytes();
    const auto chunk = makeCounted<tavril::DataChunk>(bytes.data(), bytes.size());
    return Atmosphere::loadAtmScat(*chunk);
}

// An RGBA texture of the given pixels, sampled nearest.
CountedPtr<TextureMap> texture(int width, int height, const std::vector<std::uint8_t>& pixels)
{
    TextureProperties properties(TextureProperties::Clamp);
    // A single level is uploaded, so the colours read back cannot come from an averaged smaller
    // level.
    properties.useMipmaps = false;
    auto map = makeCounted<TextureMap>("", nullptr, properties);
    // Rows follow each other without padding in the vector, whatever the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    EXPECT_TRUE(map->generate(pixels.data(), pixels.size(), width, height, TextureMap::R8G8B8A8));
    return map;
}

// Four texels of one colour, so filtering and texture coordinates have no influence on the sampled
// value.
CountedPtr<TextureMap> plainTexture(const Rgba& color)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4; ++i) {
        pixels.insert(pixels.end(), color.begin(), color.end());
    }
    return texture(2, 2, pixels);
}

// Every tile is the whole of one texture.
class OneTextureTiledMap : public HierarchicalTiledMap {
public:
    explicit OneTextureTiledMap(TextureMap* texture)
        : HierarchicalTiledMap(nullptr, 256)
        , m_texture(texture)
    {
    }
    TextureSubrect tile(std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        TextureSubrect rect;
        // A borrowed pointer: the map's own counted reference keeps the texture alive for as long
        // as the map exists.
        rect.texture = m_texture.get();
        return rect;
    }
    std::string tileResourceName(std::uint32_t, std::uint32_t, std::uint32_t) override { return {}; }
    // Tiles exist at any level and position, so the choice of tiles is never cut short by a
    // missing one.
    bool tileExists(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }

private:
    // Callers pass the pointer of a temporary, so once that expression ends this reference is what
    // keeps the texture from being destroyed.
    CountedPtr<TextureMap> m_texture;
};

// The conversion promotes each byte to int, so failure messages show numbers and not characters.
std::string text(const Rgba& pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

// Compares red, green and blue and ignores alpha. The tolerance is inclusive and applies to each
// channel by itself; negated with a tolerance of 10, it means that something visible was drawn.
bool sameColor(const Rgba& a, const Rgba& b, int tolerance = 2)
{
    for (int c = 0; c < 3; ++c) {
        if (std::abs(int(a[c]) - int(b[c])) > tolerance) {
            return false;
        }
    }
    return true;
}

// A pinhole camera at the origin of eye space looking down −z, the globe's
// centre `distance` km in front of it, its frame turned by `orientation`
// (globe to eye), filling the test context's square window.
class GlobeDrawing : public testsupport::GLTest {
protected:
    static constexpr double FovY = 30.0 * Pi / 180.0;

    void SetUp() override
    {
        // The base class goes first, because everything below it calls GL.
        testsupport::GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }

    void TearDown() override
    {
        // The context is a member and would otherwise outlive TearDown, so it is destroyed by hand
        // before releaseAll runs.
        rc.reset();
        RenderContext::releaseAll();
    }

    void setView(double distance, const Eigen::Matrix3d& orientation = Eigen::Matrix3d::Identity())
    {
        // Kept for columnAtRadius, which divides by it.
        m_distance = distance;
        m_orientation = orientation;
        rc->setViewportSize(Size, Size);
        // The depth range scales with the distance: at 5000 km it runs from 50 to 50000 km, which
        // holds a globe, its shell and its rings.
        rc->setProjection(ViewProjection::createPerspective(float(FovY), 1.0f, float(distance) / 100.0f,
            float(distance) * 10.0f));
        // The width of a pixel at unit distance, 2 × tan(15°) / 256, about 0.0021.
        rc->setPixelSize(float(2.0 * std::tan(FovY / 2.0) / Size));
        Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
        modelView.topLeftCorner<3, 3>() = orientation.cast<float>();
        modelView(2, 3) = -float(distance);
        // The same translation as in the matrix, but in double precision; the two must agree, or
        // parts of the globe would be placed differently.
        rc->setModelTranslation(Eigen::Vector3d(0.0, 0.0, -distance));
        rc->setModelView(modelView);
    }

    // One distant white light from eyeDirection (eye coordinates), no ambient
    // light. A distant light shines from its position towards the object's
    // origin: the position lies far out along the direction.
    void setSun(const Eigen::Vector3d& eyeDirection)
    {
        // The light is set under an identity model view so that its position is read in eye
        // coordinates. Under the globe's matrix the Sun would move with the globe. The pop gives
        // the globe its matrix back, so setSun may follow setView.
        rc->pushModelView();
        rc->setModelView(Eigen::Matrix4f::Identity());
        tavril::RenderLight light;
        light.kind = tavril::DistantLight;
        light.position = (eyeDirection.normalized() * 1.0e9).cast<float>();
        light.color = tavril::Spectrum::White();
        rc->setLight(0, light);
        rc->setActiveLightCount(1);
        rc->setAmbientLight(tavril::Spectrum());
        rc->popModelView();
    }

    void clear()
    {
        glClearColor(Background[0] / 255.0f, Background[1] / 255.0f, Background[2] / 255.0f, 1.0f);
        // Depth is cleared along with colour, or surfaces nearer the eye from the previous frame
        // would hide the new one.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void draw(WorldGeometry& globe, int pass)
    {
        rc->setRenderPass(pass);
        globe.render(*rc, 0.0);
        // Back to the opaque pass, so a later render does not inherit the translucent one.
        rc->setRenderPass(0);
    }

    // The ray from the eye through the centre of pixel (x, y), eye coordinates.
    static Eigen::Vector3d pixelRay(int x, int y)
    {
        // The focal length in pixels: 128 / tan(15°), about 477.7. Adding 0.5 aims the ray at the
        // pixel's centre.
        const double focal = Size / 2.0 / std::tan(FovY / 2.0);
        return Eigen::Vector3d((x + 0.5 - Size / 2.0) / focal, (y + 0.5 - Size / 2.0) / focal, -1.0).normalized();
    }

    // The pixel column, on the centre row, at which a point of the globe's
    // equator plane `radius` km from the centre along the eye's x axis appears
    // when the camera looks down the pole.
    int columnAtRadius(double radius) const
    {
        const double focal = Size / 2.0 / std::tan(FovY / 2.0);
        // The equator plane faces the camera at the full distance, so plain proportion is enough.
        // At 12000 km a radius of 2000 km gives 128 + 79.6, column 207. The outline of a sphere
        // lies slightly further out and needs the tangent formula that other tests use.
        return int(std::floor(Size / 2.0 + radius / m_distance * focal));
    }

    std::unique_ptr<RenderContext> rc;
    double m_distance = 0.0;
    Eigen::Matrix3d m_orientation = Eigen::Matrix3d::Identity();
};

} // namespace

// Feeds the upload values below, above and inside the accepted range, as well as NaN, and reads
// the textures back from the driver.
TEST_F(GlobeDrawing, TablesUploadAsClampedFloatTexturesWithBindingsReset)
{
    testsupport::AtmScatFile file;
    file.transmittanceWidth = 2;
    file.transmittanceHeight = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Expected results in order: 1000 is lowered to 256, then 0, −2 and NaN are all raised to
    // 0.00001, while 0.5 and 256 pass unchanged. A plain minimum and maximum can let NaN through,
    // depending on the order of their arguments.
    file.transmittanceValues = { 1000.0f, 0.0f, -2.0f, nan, 0.5f, 256.0f };
    file.scatterWidth = 1;
    file.scatterHeight = 1;
    file.scatterDepth = 2;
    file.inscatterValues = { 1000.0f, 0.0f, -1.0f, nan, 0.25f, 2.0f, 300.0f, 1.0e-6f };
    const CountedPtr<Atmosphere> atmosphere = loadAtmosphere(file);
    ASSERT_TRUE(atmosphere);

    GLuint other = 0;
    glGenTextures(1, &other);
    // Something is bound beforehand, so a binding of zero afterwards proves that the upload reset
    // it and did not merely leave it alone.
    glBindTexture(GL_TEXTURE_2D, other);
    testsupport::DebugLogCapture log;
    atmosphere->generateTextures();
    EXPECT_TRUE(log.messages().empty()) << log.text();
    GLint binding2D = -1;
    GLint binding3D = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding2D);
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &binding3D);
    EXPECT_EQ(binding2D, 0);
    EXPECT_EQ(binding3D, 0);
    glDeleteTextures(1, &other);

    ASSERT_TRUE(atmosphere->transmittanceTexture());
    ASSERT_TRUE(atmosphere->scatterTexture());
    EXPECT_EQ(atmosphere->transmittanceTexture()->properties().addressS, TextureProperties::Clamp);
    EXPECT_EQ(atmosphere->scatterTexture()->properties().addressT, TextureProperties::Clamp);
    // 1e-5 is a subnormal half float: within its spacing of 2^-24.
    const float low = 1.0e-5f;
    // The values 0.25, 0.5, 2 and 256 are exact in half floats, so only the lower bound needs this
    // allowance, about 6e-8.
    const float step = std::ldexp(1.0f, -24);
    const std::vector<float> transmittance = testsupport::readFloatTextureImage(
        GL_TEXTURE_2D, atmosphere->transmittanceTexture()->handle(), GL_RGB, 3);
    const std::vector<float> expectedTransmittance = { 256.0f, low, low, low, 0.5f, 256.0f };
    ASSERT_EQ(transmittance.size(), expectedTransmittance.size());
    for (std::size_t i = 0; i < transmittance.size(); ++i) {
        EXPECT_NEAR(transmittance[i], expectedTransmittance[i], step) << i;
    }
    const std::vector<float> scatter
        = testsupport::readFloatTextureImage(GL_TEXTURE_3D, atmosphere->scatterTexture()->handle(), GL_RGBA, 4);
    const std::vector<float> expectedScatter = { 256.0f, low, low, low, 0.25f, 2.0f, 256.0f, low };
    ASSERT_EQ(scatter.size(), expectedScatter.size());
    for (std::size_t i = 0; i < scatter.size(); ++i) {
        EXPECT_NEAR(scatter[i], expectedScatter[i], step) << i;
    }

    // Later calls change nothing.
    const GLuint handle = atmosphere->scatterTexture()->handle();
    atmosphere->generateTextures();
    EXPECT_EQ(atmosphere->scatterTexture()->handle(), handle);
}

TEST_F(GlobeDrawing, TablesBeyondTheDriverLimitsOrEmptyMakeNoTexture)
{
    {
        const auto atmosphere = makeCounted<Atmosphere>();
        testsupport::DebugLogCapture log;
        atmosphere->generateTextures();
        EXPECT_EQ(log.messages(), std::vector<std::string>{ "Zero size transmittance table for atmosphere" });
        EXPECT_FALSE(atmosphere->transmittanceTexture());
        // A missing transmittance table does not keep the scatter texture from being made; the two
        // are handled separately.
        EXPECT_TRUE(atmosphere->scatterTexture());
    }
    testsupport::AtmScatFile file;
    // One side of each table is raised to 4 while the others keep their default of 2, so the
    // longest side alone decides whether the table fits.
    file.transmittanceWidth = 4;
    file.scatterDepth = 4;
    struct Case {
        int maxTextureSize;
        int max3DTextureSize;
        bool transmittance;
        bool scatter;
        const char* message;
    };
    // A side equal to the limit still fits, as the first case shows with 4 against 4. The other
    // two lower one limit to 3, and only the table concerned is dropped.
    const Case cases[] = {
        { 4, 4, true, true, nullptr },
        { 3, 4, false, true, "Transmittance table of 4 x 2 exceeds the driver's texture size limit 3" },
        { 4, 3, true, false, "Inscatter table of 2 x 2 x 4 exceeds the driver's 3-D texture size limit 3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxTextureSize * 10 + c.max3DTextureSize);
        GLCapabilities limited = GLCapabilities::current();
        limited.maxTextureSize = c.maxTextureSize;
        limited.max3DTextureSize = c.max3DTextureSize;
        // Must be in place before the atmosphere uploads. It ends with each pass of the loop, so
        // one case's limits never reach the next.
        const testsupport::ScopedGLCapabilities scoped(limited);
        const CountedPtr<Atmosphere> atmosphere = loadAtmosphere(file);
        ASSERT_TRUE(atmosphere);
        testsupport::DebugLogCapture log;
        atmosphere->generateTextures();
        EXPECT_EQ(bool(atmosphere->transmittanceTexture()), c.transmittance);
        EXPECT_EQ(bool(atmosphere->scatterTexture()), c.scatter);
        // A case without a message demands an empty log, so a needless warning fails it too.
        EXPECT_EQ(log.messages(), c.message ? std::vector<std::string>{ c.message } : std::vector<std::string>{});
    }
    // Read once the last scope has ended: the driver's own limit is back.
    EXPECT_GE(GLCapabilities::current().max3DTextureSize, 256);
}

TEST_F(GlobeDrawing, LitGlobeFollowsLambertAndEmissiveGlobeIsFlat)
{
    const auto globe = makeCounted<WorldGeometry>();
    // Axes are full diameters: 2000 km here is the sphere of radius 1000 that the intersection
    // below uses.
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(2000.0f));
    setView(5000.0);
    const Eigen::Vector3d sun = Eigen::Vector3d(1.0, 1.0, 1.0).normalized();
    setSun(sun);
    const Eigen::Vector3d centre(0.0, 0.0, -5000.0);

    struct Pixel {
        int x;
        int y;
    };
    const Pixel pixels[] = { { 128, 128 }, { 160, 170 }, { 90, 100 }, { 128, 60 }, { 200, 128 }, { 70, 180 },
        { 150, 110 } };

    clear();
    draw(*globe, 0);
    testsupport::saveScreenshot("white_globe_lit");
    for (const Pixel& p : pixels) {
        double t = 0.0;
        ASSERT_TRUE(tavril::testRaySphereIntersection(Eigen::Vector3d::Zero(), pixelRay(p.x, p.y), centre, 1000.0, &t));
        const Eigen::Vector3d normal = (pixelRay(p.x, p.y) * t - centre) / 1000.0;
        // The surface is white and the light has unit strength, so the pixel is the cosine times
        // 255, without any encoding. A normal pointing straight at the eye gives 255 × 0.577,
        // about 147; negative cosines on the night side become 0.
        const int expected = int(std::lround(255.0 * std::max(0.0, normal.dot(sun))));
        const Rgba actual = readPixel(p.x, p.y);
        EXPECT_TRUE(sameColor(actual, { std::uint8_t(expected), std::uint8_t(expected), std::uint8_t(expected), 255 }))
            << p.x << ", " << p.y << ": " << text(actual) << ", expected " << expected;
    }
    // Outside the limb.
    EXPECT_EQ(readPixel(5, 5), Background);

    // An emissive globe ignores the Sun, so the pixels that differed above must now all be full
    // white.
    globe->setEmissive(true);
    EXPECT_FALSE(globe->isShadowCaster());
    clear();
    draw(*globe, 0);
    for (const Pixel& p : pixels) {
        EXPECT_TRUE(sameColor(readPixel(p.x, p.y), { 255, 255, 255, 255 })) << p.x << ", " << p.y;
    }

    // Axes not yet set, or not finite, draw nothing: R divides the cloud,
    // shell and scattering scales.
    const auto unsized = makeCounted<WorldGeometry>();
    // The atmosphere and the clouds are attached so that the branches which divide by the radius
    // would be entered if the size were accepted.
    unsized->setAtmosphere(makeCounted<Atmosphere>().get());
    unsized->setCloudMap(plainTexture({ 255, 255, 255, 255 }).get());
    unsized->cloudAltitude = 6.0f;
    // The second and third cases have a single bad axis, so checking only the first one would not
    // be enough.
    for (const Eigen::Vector3f& axes : { Eigen::Vector3f(0, 0, 0),
             Eigen::Vector3f(2000, std::numeric_limits<float>::quiet_NaN(), 2000),
             Eigen::Vector3f(2000, 2000, std::numeric_limits<float>::infinity()) }) {
        unsized->setEllipsoidAxes(axes);
        clear();
        testsupport::DebugLogCapture log;
        draw(*unsized, 0);
        EXPECT_TRUE(log.messages().empty());
        for (const Pixel& p : pixels) {
            EXPECT_EQ(readPixel(p.x, p.y), Background) << p.x << ", " << p.y;
        }
    }
}

TEST_F(GlobeDrawing, RingsShowInTheTranslucentPassOnlyBetweenTheirRadii)
{
    const auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(2000.0f));
    // Looking down the pole from 12000 km, the Sun overhead.
    setView(12000.0);
    setSun(Eigen::Vector3d(0.2, 0.1, 1.0));
    const float inner = 1500.0f;
    const float outer = 2500.0f;
    const auto rings = makeCounted<PlanetaryRings>(inner, outer);
    globe->setRingSystem(rings.get());
    // The columns come out as 207 for the ring, 185 just inside it and 230 just outside. The globe
    // itself ends near column 167, so column 185 looks through the gap between globe and ring.
    const int middle = columnAtRadius(0.5 * (inner + outer));
    const int insideInner = columnAtRadius(0.97 * inner);
    const int outsideOuter = columnAtRadius(1.03 * outer);
    ASSERT_LT(insideInner, middle);
    ASSERT_LT(middle, outsideOuter);

    for (const bool textured : { false, true }) {
        SCOPED_TRACE(textured ? "textured" : "untextured");
        // The temporary texture lives until the call has returned; from then on the rings have to
        // hold it themselves.
        rings->setTexture(textured ? plainTexture({ 200, 180, 150, 255 }).get() : nullptr);
        clear();
        draw(*globe, 0);
        // After the opaque pass alone the ring's pixel must still be empty; the translucent pass
        // is then drawn over the same frame without clearing.
        EXPECT_EQ(readPixel(middle, Size / 2), Background);
        draw(*globe, 1);
        if (textured) {
            testsupport::saveScreenshot("ringed_globe_from_the_pole");
        }
        const Rgba ring = readPixel(middle, Size / 2);
        EXPECT_FALSE(sameColor(ring, Background, 10)) << text(ring);
        // The mirrored column, 48 for 207, shows that the ring goes around the globe and is not
        // drawn on one side only.
        EXPECT_FALSE(sameColor(readPixel(Size - 1 - middle, Size / 2), Background, 10));
        EXPECT_EQ(readPixel(insideInner, Size / 2), Background);
        EXPECT_EQ(readPixel(outsideOuter, Size / 2), Background);
        // The globe itself is drawn in the opaque pass only.
        const Rgba centre = readPixel(Size / 2, Size / 2);
        EXPECT_FALSE(sameColor(centre, Background, 10)) << text(centre);
    }
}

TEST_F(GlobeDrawing, AtmosphereLightsTheSkyBeyondTheLimbWhileSwitchedOn)
{
    // The visibility switches are shared by all globes, so they are put back when the test ends,
    // even after a failed assertion.
    const testsupport::GlobeSwitches restore;
    const auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(2000.0f));
    testsupport::AtmScatFile file;
    file.mieScaleHeight = 20.0f; // a shell of 160 km
    file.transmittance = 1.0f;
    file.inscatter = 0.3f;
    const CountedPtr<Atmosphere> atmosphere = loadAtmosphere(file);
    ASSERT_TRUE(atmosphere);
    globe->setAtmosphere(atmosphere.get());
    setView(5000.0);
    setSun(Eigen::Vector3d(0.0, 0.3, 1.0));

    // The limb of the globe and of the shell on the centre row.
    const double focal = Size / 2.0 / std::tan(FovY / 2.0);
    // A grazing ray leaves the eye at asin(radius / distance), so the outlines lie at 97.5 and
    // 113.9 pixels, near columns 225 and 241. Taking the radius at the globe's full distance would
    // place both too close to the centre.
    const double limb = std::tan(std::asin(1000.0 / 5000.0)) * focal;
    const double shellLimb = std::tan(std::asin(1160.0 / 5000.0)) * focal;
    std::vector<int> skyColumns;
    // Two pixels are left out at either end, where an edge may cover a pixel in part. Columns 227
    // to 238 remain, twelve of them.
    for (int x = int(Size / 2 + limb) + 2; x < int(Size / 2 + shellLimb) - 2; ++x) {
        skyColumns.push_back(x);
    }
    ASSERT_GE(skyColumns.size(), 8u);

    WorldGeometry::setAtmospheresVisible(true);
    clear();
    testsupport::DebugLogCapture log;
    draw(*globe, 0);
    EXPECT_TRUE(log.messages().empty()) << log.text();
    EXPECT_TRUE(atmosphere->transmittanceTexture());
    EXPECT_TRUE(atmosphere->scatterTexture());
    // Scattering must be off again after the draw, or whatever is rendered next would be tinted by
    // this atmosphere.
    EXPECT_FALSE(rc->lightingEnvironment().scatteringEnabled);
    for (int x : skyColumns) {
        const Rgba sky = readPixel(x, Size / 2);
        EXPECT_FALSE(sameColor(sky, Background, 10)) << x << ": " << text(sky);
    }
    EXPECT_EQ(readPixel(int(Size / 2 + shellLimb) + 3, Size / 2), Background);

    // The textures exist by now, so this shows that the switch alone decides whether the shell is
    // drawn.
    WorldGeometry::setAtmospheresVisible(false);
    clear();
    draw(*globe, 0);
    for (int x : skyColumns) {
        EXPECT_EQ(readPixel(x, Size / 2), Background) << x;
    }
}

TEST_F(GlobeDrawing, CloudsDrawOnlyOnceTheirTextureIsResident)
{
    const testsupport::GlobeSwitches restore;
    WorldGeometry::setCloudsVisible(true);
    const auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(2000.0f));
    globe->cloudAltitude = 100.0f;
    setView(5000.0);
    setSun(Eigen::Vector3d(0.0, 0.0, 1.0));
    const double focal = Size / 2.0 / std::tan(FovY / 2.0);
    // A ray passing 1050 km from the centre runs between the globe at 1000 and the cloud shell at
    // 1100. It falls on column 230, where only clouds can light the pixel.
    const int underCloudEdge = int(Size / 2 + std::tan(std::asin(1050.0 / 5000.0)) * focal);

    // No loader: the texture never becomes resident.
    globe->setCloudMap(makeCounted<TextureMap>("clouds.png", nullptr, TextureProperties()).get());
    clear();
    draw(*globe, 0);
    EXPECT_EQ(readPixel(underCloudEdge, Size / 2), Background);

    // This texture was filled directly and needs no loading, so the clouds must appear in the very
    // next frame.
    globe->setCloudMap(plainTexture({ 255, 255, 255, 255 }).get());
    clear();
    draw(*globe, 0);
    const Rgba cloud = readPixel(underCloudEdge, Size / 2);
    EXPECT_FALSE(sameColor(cloud, Background, 10)) << text(cloud);

    WorldGeometry::setCloudsVisible(false);
    clear();
    draw(*globe, 0);
    EXPECT_EQ(readPixel(underCloudEdge, Size / 2), Background);
}

TEST_F(GlobeDrawing, TiledBaseAndNormalMapsDrawWithTheNormalTexture)
{
    const auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(2000.0f));
    // The outer map and the texture inside it are both temporaries; the globe keeps the map and
    // the map keeps the texture.
    globe->setBaseMap(makeCounted<OneTextureTiledMap>(plainTexture({ 255, 255, 255, 255 }).get()).get());
    // A flat normal map: lit as the sphere itself.
    globe->setNormalMap(makeCounted<OneTextureTiledMap>(plainTexture({ 128, 128, 255, 255 }).get()).get());
    setView(5000.0);
    const Eigen::Vector3d sun = Eigen::Vector3d(1.0, 0.5, 1.0).normalized();
    setSun(sun);
    clear();
    draw(*globe, 0);
    // A flat normal map looks almost the same as none, so the pixels cannot prove that it was
    // used. The key of the shader last used can.
    EXPECT_TRUE(rc->currentShaderKey() & tavril::ShaderKeyBits::NormalTexture);
    const Eigen::Vector3d centre(0.0, 0.0, -5000.0);
    for (const auto& p : { std::make_pair(128, 128), std::make_pair(150, 160), std::make_pair(100, 90) }) {
        double t = 0.0;
        ASSERT_TRUE(tavril::testRaySphereIntersection(
            Eigen::Vector3d::Zero(), pixelRay(p.first, p.second), centre, 1000.0, &t));
        const Eigen::Vector3d normal = (pixelRay(p.first, p.second) * t - centre) / 1000.0;
        // The texel 128 encodes 0.0039 rather than 0: a shade more.
        const double expected = 255.0 * std::max(0.0, normal.dot(sun));
        const Rgba actual = readPixel(p.first, p.second);
        // The small tilt from texel 128 shifts the result by about one count, hence a tolerance of
        // 4 where the untextured globe allows 2. Red alone is compared, since surface and light
        // are both white.
        EXPECT_NEAR(actual[0], expected, 4.0) << p.first << ", " << p.second;
    }
}

// Draws all the parts together on a flattened globe, mainly for the screenshot; the assertion only
// makes sure that the globe is there.
TEST_F(GlobeDrawing, TexturedGlobeWithAtmosphereAndRings)
{
    const testsupport::GlobeSwitches restore;
    WorldGeometry::setAtmospheresVisible(true);
    // Bands of latitude and a meridian stripe every 45°.
    const int width = 64;
    const int height = 32;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool stripe = x % 8 == 0;
            // Four rows at 120 alternate with four rows at 220. The stripe falls on every eighth
            // of 64 columns, which is 45° of longitude.
            const std::uint8_t band = std::uint8_t(120 + 100 * ((y / 4) % 2));
            pixels.insert(pixels.end(), { std::uint8_t(stripe ? 240 : band), std::uint8_t(stripe ? 60 : band - 40),
                                            std::uint8_t(stripe ? 40 : 90), 255 });
        }
    }
    const auto globe = makeCounted<WorldGeometry>();
    // The third axis is the polar one, so the globe is 10 percent flatter from pole to pole.
    globe->setEllipsoidAxes(Eigen::Vector3f(2000.0f, 2000.0f, 1800.0f));
    globe->setBaseMap(texture(width, height, pixels).get());
    testsupport::AtmScatFile file;
    file.mieScaleHeight = 10.0f;
    file.inscatter = 0.3f;
    const CountedPtr<Atmosphere> atmosphere = loadAtmosphere(file);
    ASSERT_TRUE(atmosphere);
    globe->setAtmosphere(atmosphere.get());
    const auto rings = makeCounted<PlanetaryRings>(1400.0f, 2300.0f);
    std::vector<std::uint8_t> profile;
    for (int x = 0; x < 16; ++x) {
        // Alpha drops from 230 to 40 at texels 2, 7 and 12, which makes three nearly transparent
        // gaps in the ring.
        profile.insert(profile.end(), { 220, 200, 170, std::uint8_t(x % 5 == 2 ? 40 : 230) });
    }
    rings->setTexture(texture(16, 1, profile).get());
    globe->setRingSystem(rings.get());

    // Seen from 25° above the ring plane, the pole tilted towards the viewer.
    const Eigen::Matrix3d orientation
        = (Eigen::AngleAxisd(-65.0 * Pi / 180.0, Eigen::Vector3d::UnitX())
              * Eigen::AngleAxisd(-30.0 * Pi / 180.0, Eigen::Vector3d::UnitZ()))
              .toRotationMatrix();
    // The rotation on the right acts first, so the globe spins 30° about its pole before the pole
    // is tilted. The tilt of 65° leaves the pole sin(25°) towards the eye.
    setView(11000.0, orientation);
    setSun(Eigen::Vector3d(1.0, 0.4, 0.6));
    clear();
    draw(*globe, 0);
    // The translucent pass comes second, so that the rings blend with a globe that is already in
    // the frame and its depth hides the part behind it.
    draw(*globe, 1);
    testsupport::saveScreenshot("textured_globe_with_atmosphere_and_rings");
    const Rgba centre = readPixel(Size / 2, Size / 2);
    EXPECT_FALSE(sameColor(centre, Background, 10)) << text(centre);
}

// A globe from a catalog gets its atmosphere without GL: the tables are
// uploaded at the first draw that shows the atmosphere, once.
TEST_F(GlobeDrawing, AtmosphereTexturesAreMadeAtTheFirstDrawOnce)
{
    const testsupport::GlobeSwitches restore;
    WorldGeometry::setAtmospheresVisible(true);
    const auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(2000.0f));
    const CountedPtr<Atmosphere> atmosphere = loadAtmosphere(testsupport::AtmScatFile());
    ASSERT_TRUE(atmosphere);
    globe->setAtmosphere(atmosphere.get());
    setView(5000.0);
    setSun(Eigen::Vector3d(0.0, 0.0, 1.0));
    // Loading and attaching alone must not touch GL; the upload waits for a draw.
    EXPECT_FALSE(atmosphere->transmittanceTexture());

    draw(*globe, 0);
    ASSERT_TRUE(atmosphere->transmittanceTexture());
    ASSERT_TRUE(atmosphere->scatterTexture());
    const GLuint transmittance = atmosphere->transmittanceTexture()->handle();
    const GLuint scatter = atmosphere->scatterTexture()->handle();
    // A repeated upload would show as new texture handles, so the frame itself does not matter and
    // is not cleared.
    draw(*globe, 0);
    EXPECT_EQ(atmosphere->transmittanceTexture()->handle(), transmittance);
    EXPECT_EQ(atmosphere->scatterTexture()->handle(), scatter);

    // Over the 3-D limit: one message in two frames, and the globe still draws.
    GLCapabilities limited = GLCapabilities::current();
    // The default table measures 2 on each side, so a limit of 1 is enough to refuse it.
    limited.max3DTextureSize = 1;
    const testsupport::ScopedGLCapabilities scoped(limited);
    const CountedPtr<Atmosphere> large = loadAtmosphere(testsupport::AtmScatFile());
    // A fresh atmosphere is needed, as the first one already has its textures and would not meet
    // the limit.
    globe->setAtmosphere(large.get());
    testsupport::DebugLogCapture log;
    clear();
    draw(*globe, 0);
    draw(*globe, 0);
    // Two draws and one message: a refused upload has to be remembered as well, or the log would
    // fill up at the frame rate.
    EXPECT_EQ(log.messages(),
        std::vector<std::string>{ "Inscatter table of 2 x 2 x 2 exceeds the driver's 3-D texture size limit 1" });
    EXPECT_FALSE(large->scatterTexture());
    // Losing the scatter texture costs the sky effect but must not cost the globe.
    EXPECT_FALSE(sameColor(readPixel(Size / 2, Size / 2), Background, 10));
}
