/*
 * Checks how lights get a glare sprite whose brightness follows occlusion queries. First come the
 * plain size and position formulas, then whole frames: the scene is rendered, glare visibility is
 * updated and the sprites are drawn, all inside one view set. A query's result is used a frame
 * after it was issued, so brightness lags the scene by one frame and then moves by a fixed step
 * per frame. The tests therefore count frames exactly. The sprite is white on a black target, so a
 * pixel's red value measures the brightness.
 */
#include "tavril/render/glare_overlay.h"

#include "tavril/render/gl_capabilities.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/scene/body.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/universe.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/facing_square_geometry.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/scene_builders.h"
#include "tests/support/scoped_gl_capabilities.h"
#include "tests/support/sphere_geometry.h"

#include <cmath>
#include <string>
#include <vector>

using tavril::Body;
using tavril::CountedPtr;
using tavril::Entity;
using tavril::GlareOverlay;
using tavril::GlareRecord;
using tavril::LightSource;
using tavril::makeCounted;
using tavril::Spectrum;
using tavril::TextureMap;
using tavril::Universe;
using tavril::UniverseRenderer;
using tavril::ViewProjection;
using testsupport::DebugLogCapture;
using testsupport::FacingSquareGeometry;
using testsupport::makeFixedBody;
using testsupport::readPixel;
using testsupport::readPixels;
using testsupport::SphereGeometry;

namespace {

constexpr int kSize = 256;
const Eigen::Vector4i kViewport(0, 0, kSize, kSize);
// 90° on a square 256-pixel view: 128 pixels per unit of tangent at the centre.
constexpr float kFov = float(EIGEN_PI / 2);
constexpr float kPixelSize = 1.0f / 128.0f;
constexpr float kGlareSize = 40.0f;
// A Sun of radius 10 km whose glare point lies 640 km away is 2 pixels in radius.
constexpr float kSunRadius = 10.0f;
const Eigen::Vector3d kSunPosition(0, 0, -650);

// The depth shrinks by the radius and the direction stays the same. Here −120 becomes −108, so the
// whole vector scales by 0.9 to (27, −36, −108); the distance falls from 130 to 117, which is more
// than the radius of 12.
TEST(GlareGeometry, GlarePointIsTheLightsRadiusNearerAlongTheLineOfSight)
{
    const Eigen::Vector3f g = tavril::glarePoint(Eigen::Vector3f(30, -40, -120), 12.0f);
    EXPECT_FLOAT_EQ(g.z(), -108.0f);
    EXPECT_NEAR(g.normalized().dot(Eigen::Vector3f(30, -40, -120).normalized()), 1.0f, 1e-6f);
}

// The query disc is the light's radius in pixels, but at least 1.5. The sprite is the larger of
// the glare size and eight light radii: at 5 pixels both give 40, and at 10 pixels the light wins
// with 80.
TEST(GlareGeometry, DiscAndSpriteRadiiInPixels)
{
    struct Case {
        float radius;
        float distance;
        float queryPixels;
        float spritePixels;
    };
    // Light radius in pixels: 0.1, 2, 5 and 10 at a pixel size of 1/128.
    const Case cases[] = {
        { 0.1f, 128.0f, 1.5f, 40.0f },
        { 10.0f, 640.0f, 2.0f, 40.0f },
        { 5.0f, 128.0f, 5.0f, 40.0f },
        { 10.0f, 128.0f, 10.0f, 80.0f },
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(tavril::glareQueryDiscRadius(c.radius, c.distance, kPixelSize), c.queryPixels) << c.radius;
        EXPECT_FLOAT_EQ(tavril::glareSpriteRadius(kGlareSize, c.radius, c.distance, kPixelSize), c.spritePixels)
            << c.radius;
    }
}

// An all-white texture, so the sprite's colour carries nothing but its brightness. It uploads to
// GL, so a context must already be current.
CountedPtr<TextureMap> whiteTexture()
{
    auto texture = makeCounted<TextureMap>("glare", nullptr, tavril::TextureProperties());
    const std::vector<std::uint8_t> white(8 * 8 * 4, 255);
    texture->generate(white.data(), white.size(), 8, 8, TextureMap::R8G8B8A8);
    return texture;
}

// Holds a renderer, a universe, an overlay and the shared glare texture, and gives the tests
// helpers to add bodies, run frames and measure the result.
class GlareOverlayTest : public testsupport::GLTest {
protected:
    // The base set-up comes first because the texture and the renderer use GL. The default sun and
    // the sky layers are turned off so that they add no light to the pixels being measured.
    void SetUp() override
    {
        GLTest::SetUp();
        m_glareTexture = whiteTexture();
        ASSERT_TRUE(m_renderer.initializeGraphics(0));
        m_renderer.setDefaultSunEnabled(false);
        m_renderer.setSkyLayersVisible(false);
        m_overlay = m_renderer.createGlareOverlay();
        ASSERT_TRUE(m_overlay);
        m_overlay->setGlareSize(kGlareSize);
    }

    void TearDown() override
    {
        // The overlay can be null here, either because set-up stopped early or because a test
        // dropped it after releasing its queries.
        if (m_overlay) {
            m_overlay->releaseQueries();
        }
    }

    // A body carrying a light of the type, with a sphere of the radius (none for 0).
    CountedPtr<Body> addLight(const Eigen::Vector3d& position, float radius, int type = LightSource::DistantLight)
    {
        CountedPtr<tavril::Geometry> geometry;
        if (radius > 0.0f) {
            geometry = makeCounted<SphereGeometry>(radius);
        }
        CountedPtr<Body> body = makeFixedBody("light", position, geometry);
        auto light = makeCounted<LightSource>();
        light->setType(type);
        light->setGlare(true);
        light->setRange(1e6f);
        light->setGlareTexture(m_glareTexture);
        body->setLightSource(light);
        m_universe->addEntity(body);
        return body;
    }

    // The square is black, so it can change a reading only by hiding something, not by adding
    // light of its own.
    CountedPtr<Body> addSquare(const Eigen::Vector3d& position, float halfSide)
    {
        CountedPtr<Body> body
            = makeFixedBody("square", position, makeCounted<FacingSquareGeometry>(halfSide, Spectrum(0, 0, 0)));
        m_universe->addEntity(body);
        return body;
    }

    // One frame as the view runs it, from the origin looking down −z over a
    // black target; waits for GL so that last frame's results are available.
    void frame()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The glare calls have to sit between beginViewSet and endViewSet, and after renderView
        // has drawn the scene. A failed ASSERT in this helper leaves only the helper; the test
        // that called it goes on.
        ASSERT_EQ(m_renderer.beginViewSet(m_universe.get(), 0.0), 0);
        ASSERT_EQ(m_renderer.renderView(nullptr, Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity(),
                      ViewProjection::createPerspective(kFov, 1.0f, 1e-5f, 1e12f), kViewport, nullptr),
            0);
        glFinish();
        m_overlay->updateGlareVisibility();
        ASSERT_EQ(m_renderer.renderLightGlare(m_overlay.get()), 0);
        ASSERT_EQ(m_renderer.endViewSet(), 0);
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }

    // Finds the record by the identity of the light. Null means that the overlay does not track
    // it. Look it up again after each frame instead of keeping the pointer.
    const GlareRecord* record(const Body& body) const
    {
        for (const GlareRecord& glare : m_overlay->glares()) {
            if (glare.light.get() == body.lightSource()) {
                return &glare;
            }
        }
        return nullptr;
    }

    float brightness(const Body& body) const
    {
        const GlareRecord* glare = record(body);
        // −1 is not a possible brightness, so a missing record is not mistaken for one that has
        // faded to 0.
        return glare ? glare->brightness : -1.0f;
    }

    // The screen pixel of a point in camera space.
    static Eigen::Vector2i pixelOf(const Eigen::Vector3d& position)
    {
        // Matches the camera in frame(): a 90° view down −z, 128 pixels per unit of tangent. z is
        // negative in front of the camera, hence the minus sign. For example (100, 0, −650) gives
        // 128 + 19.7, so column 147, row 128.
        return Eigen::Vector2i(int(std::floor(128.0 - 128.0 * position.x() / position.z())),
            int(std::floor(128.0 - 128.0 * position.y() / position.z())));
    }

    int redAt(const Eigen::Vector3d& position) const
    {
        const Eigen::Vector2i pixel = pixelOf(position);
        return readPixel(pixel.x(), pixel.y())[0];
    }

    static int litPixelCount()
    {
        const std::vector<std::uint8_t> pixels = readPixels(0, 0, kSize, kSize);
        int count = 0;
        // Four bytes per pixel; red alone decides whether a pixel is lit.
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            count += pixels[i] > 0 ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order, so the overlay goes before the renderer that created
    // it.
    UniverseRenderer m_renderer;
    CountedPtr<Universe> m_universe = makeCounted<Universe>();
    CountedPtr<GlareOverlay> m_overlay;
    CountedPtr<TextureMap> m_glareTexture;
};

} // namespace

TEST_F(GlareOverlayTest, CreationNeedsTheRenderContextAndOcclusionQueries)
{
    DebugLogCapture log;
    UniverseRenderer uninitialized;
    EXPECT_FALSE(uninitialized.createGlareOverlay());
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> { "Cannot create a glare overlay before UniverseRenderer is initialized." }));

    // Two separate reasons for refusal: the extension is missing, or it is present with a counter
    // of 0 bits, which GL allows and which cannot count samples.
    tavril::GLCapabilities withoutExtension = tavril::GLCapabilities::current();
    withoutExtension.occlusionQueries = false;
    tavril::GLCapabilities withoutCounter = tavril::GLCapabilities::current();
    withoutCounter.queryCounterBits = 0;
    for (const tavril::GLCapabilities& capabilities : { withoutExtension, withoutCounter }) {
        log.clear();
        testsupport::ScopedGLCapabilities scoped(capabilities);
        EXPECT_FALSE(m_renderer.createGlareOverlay());
        EXPECT_EQ(log.messages(), (std::vector<std::string> { "Error creating glare overlay." }));
    }

    EXPECT_TRUE(tavril::GLCapabilities::current().occlusionQueries);
    EXPECT_GT(tavril::GLCapabilities::current().queryCounterBits, 0);
    EXPECT_EQ(m_overlay->freeQueries().size(), GlareOverlay::QueryCount);
    EXPECT_EQ(m_overlay->className(), "GlareOverlay");

    // Tried before a view set is opened, so the error code is expected. Inside an open set a null
    // overlay is accepted and does nothing.
    EXPECT_EQ(m_renderer.renderLightGlare(m_overlay.get()), UniverseRenderer::NoViewSetOpen);
    ASSERT_EQ(m_renderer.beginViewSet(m_universe.get(), 0.0), 0);
    EXPECT_EQ(m_renderer.renderLightGlare(nullptr), 0);
    ASSERT_EQ(m_renderer.endViewSet(), 0);
}

TEST_F(GlareOverlayTest, VisibleSunFadesInAndHiddenSunFadesOut)
{
    CountedPtr<Body> sun = addLight(kSunPosition, kSunRadius);
    // Frame 1 issues the first query; each later frame reads one result.
    frame();
    EXPECT_EQ(redAt(kSunPosition), 0);
    // Brightness rises by 0.15 per result: 0.15 × 255 is 38, 0.3 gives 77, and the seventh step
    // would reach 1.05 and is held at 1.
    const int fadeIn[] = { 38, 77, 115, 153, 191, 230, 255, 255 };
    for (int expected : fadeIn) {
        frame();
        EXPECT_NEAR(redAt(kSunPosition), expected, 2);
    }
    EXPECT_FLOAT_EQ(brightness(*sun), 1.0f);

    // A black square 6.4 pixels in half-side, in a nearer span, covers the
    // 2-pixel query disc; the 40-pixel sprite reaches far past it.
    addSquare(Eigen::Vector3d(0, 0, -1), 0.05f);
    // The query issued before the square came still reports the Sun seen.
    const int fadeOut[] = { 255, 217, 179, 140, 102, 64, 26, 0, 0 };
    for (int expected : fadeOut) {
        frame();
        ASSERT_GE(m_renderer.spans().size(), 2u);
        EXPECT_NEAR(redAt(kSunPosition), expected, 2);
        // About 20 pixels right of the Sun: outside the square but inside the sprite. It matches
        // the centre, so the sprite fades as a whole and the square does not cut a hole in it.
        EXPECT_NEAR(redAt(Eigen::Vector3d(100, 0, -650)), expected, 2);
    }
    EXPECT_FLOAT_EQ(brightness(*sun), 0.0f);
}

TEST_F(GlareOverlayTest, BodiesHideTheSunOnlyFromNearerSpans)
{
    CountedPtr<Body> sun = addLight(kSunPosition, kSunRadius);
    // A large black square far behind the Sun, in a span of its own.
    addSquare(Eigen::Vector3d(0, 0, -1e6), 1e5f);
    // The first frame issues a query and the next seven each add 0.15, enough to reach full
    // brightness. The square is 12.8 pixels in half-side and surrounds the query disc on screen,
    // so a span order that was ignored would dim the Sun.
    frames(8);
    EXPECT_GE(m_renderer.spans().size(), 2u);
    EXPECT_FLOAT_EQ(brightness(*sun), 1.0f);
    EXPECT_NEAR(redAt(kSunPosition), 255, 2);
}

TEST_F(GlareOverlayTest, SpriteIsGlareSizeOrEightLightRadii)
{
    struct Case {
        Eigen::Vector3d position;
        // Pixels lit by the 30-sided disc of the sprite's radius.
        double pixels;
    };
    // 2 pixels of light radius: the 40-pixel glare size; 10 pixels: 80.
    const Case cases[] = {
        { kSunPosition, 0.5 * 30 * 40 * 40 * std::sin(2 * EIGEN_PI / 30) },
        { Eigen::Vector3d(0, 0, -138), 0.5 * 30 * 80 * 80 * std::sin(2 * EIGEN_PI / 30) },
    };
    for (const Case& c : cases) {
        // A new universe for each case, so the previous light adds no pixels to the count.
        m_universe = makeCounted<Universe>();
        addLight(c.position, kSunRadius);
        frames(8);
        // The 1% margin allows for pixels along the polygon's edge.
        EXPECT_NEAR(litPixelCount(), c.pixels, 0.01 * c.pixels) << c.position.z();
    }
}

TEST_F(GlareOverlayTest, LightsOutsideEverySpanKeepTheirBrightness)
{
    struct Case {
        const char* what;
        bool otherBody;
    };
    for (const Case c : { Case { "no spans", false }, Case { "spans elsewhere", true } }) {
        m_universe = makeCounted<Universe>();
        // A new overlay starts with no records, so brightness from the first case cannot carry
        // over into the second.
        m_overlay->releaseQueries();
        m_overlay = m_renderer.createGlareOverlay();
        m_overlay->setGlareSize(kGlareSize);
        CountedPtr<Body> sun = addLight(kSunPosition, kSunRadius);
        // One frame to issue and three results: brightness 0.45, with a fourth query still
        // pending.
        frames(4);

        // Without a body of its own the Sun makes no span; its glare point
        // then lies in none. The query still pending gives its result.
        sun->setGeometry(nullptr);
        if (c.otherBody) {
            addSquare(Eigen::Vector3d(0, 0, -10), 0.5f);
        }
        frame();
        const float before = brightness(*sun);
        // The pending result adds the last step, from 0.45 to 0.6. After that no query is issued,
        // so there is nothing to raise or lower the value.
        ASSERT_NEAR(before, 0.6f, 1e-6f) << c.what;
        frames(4);
        EXPECT_EQ(m_renderer.spans().empty(), !c.otherBody) << c.what;
        EXPECT_FLOAT_EQ(brightness(*sun), before) << c.what;
        EXPECT_EQ(record(*sun)->pendingQuery, 0u) << c.what;
        // The finished query must return to the free list even though its light is no longer being
        // tested.
        EXPECT_EQ(m_overlay->freeQueries().size(), GlareOverlay::QueryCount) << c.what;
    }
}

TEST_F(GlareOverlayTest, OnlyDistantLightsGetGlare)
{
    CountedPtr<Body> sun = addLight(kSunPosition, kSunRadius);
    // Set up like the Sun except for its place and its type, so the type is what keeps it out of
    // the overlay.
    CountedPtr<Body> lamp = addLight(Eigen::Vector3d(400, 0, -650), kSunRadius, LightSource::LocalLight);
    frames(3);
    ASSERT_EQ(m_overlay->glares().size(), 1u);
    EXPECT_EQ(m_overlay->glares()[0].light.get(), sun->lightSource());
    EXPECT_EQ(record(*lamp), nullptr);
    // The lamp is about 79 pixels from the centre, well outside the Sun's 40-pixel sprite, so any
    // light here would be its own.
    EXPECT_EQ(redAt(Eigen::Vector3d(400, 0, -650)), 0);
}

TEST_F(GlareOverlayTest, NinthLightWaitsForAFreeQueryAndDestroyingFreesEveryName)
{
    std::vector<CountedPtr<Body>> suns;
    for (int i = 0; i < 9; ++i) {
        suns.push_back(addLight(Eigen::Vector3d(-400 + 100 * i, 0, -650), kSunRadius));
    }
    // Three frames give a light with a query two results, hence 0.3 for the first Sun. The ninth
    // has a record but has had no query, so it stays at 0.
    frames(3);
    ASSERT_EQ(m_overlay->glares().size(), 9u);
    EXPECT_TRUE(m_overlay->freeQueries().empty());
    std::vector<GLuint> names;
    for (const GlareRecord& glare : m_overlay->glares()) {
        if (glare.pendingQuery != 0) {
            names.push_back(glare.pendingQuery);
        }
    }
    EXPECT_EQ(names.size(), GlareOverlay::QueryCount);
    EXPECT_EQ(record(*suns[8])->pendingQuery, 0u);
    EXPECT_FLOAT_EQ(brightness(*suns[0]), 0.3f);
    EXPECT_FLOAT_EQ(brightness(*suns[8]), 0.0f);

    // Checked before the release as well, so that the false answers afterwards show the names were
    // really deleted.
    for (GLuint name : names) {
        EXPECT_TRUE(glIsQueryARB(name)) << name;
    }
    m_overlay->releaseQueries();
    for (GLuint name : names) {
        EXPECT_FALSE(glIsQueryARB(name)) << name;
    }
    // Cleared so that TearDown does not release the queries a second time.
    m_overlay = nullptr;
}

TEST_F(GlareOverlayTest, SunsInDifferentSpansBothShowTheirSprites)
{
    // The two suns sit at tangents −0.5 and 0.5, which is columns 64 and 192, so their 40-pixel
    // sprites do not overlap. Each is 2 pixels in radius at its glare point: 10 km at 640 km, and
    // 1e5 km at 6.4e6 km.
    const Eigen::Vector3d nearSun(-325, 0, -650);
    const Eigen::Vector3d farSun(3.25e6, 0, -6.5e6);
    addLight(nearSun, kSunRadius);
    addLight(farSun, 1e5f);
    // Long enough for both to reach full brightness, so a low reading on either side means that
    // its sprite was lost between spans.
    frames(8);
    EXPECT_GE(m_renderer.spans().size(), 2u);
    EXPECT_NEAR(redAt(nearSun), 255, 2);
    EXPECT_NEAR(redAt(farSun), 255, 2);
}
