/*
 * Renders small scenes through UniverseRenderer into a 256-pixel GL window and compares the
 * outcome with shadows worked out independently by geometry. Bodies and lights go into the
 * fixture's universe, render() draws one frame of it, and the result is read back as pixels, as
 * renderer state, or as DrawRecords that recording geometries append to the fixture's shared log.
 * The tests cover shadow maps cast by meshes, eclipse cones cast by globes, shadows cast by
 * planetary rings, cube-map orientation and GL state carried between frames. Graphics must be
 * initialised before shadow maps are made, and the maps must exist before shadows can be switched
 * on.
 */
#include "tavril/render/universe_renderer.h"

#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/planetary_rings.h"
#include "tavril/geometry/submesh.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/cube_face_rotations.h"
#include "tavril/render/cube_map_framebuffer.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/eclipse_shadow_volume_set.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_data.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/universe.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/facing_square_geometry.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/recording_geometry.h"
#include "tests/support/recording_texture_loader.h"
#include "tests/support/scene_builders.h"
#include "tests/support/scoped_gl_capabilities.h"
#include "tests/support/sky_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using tavril::Body;
using tavril::CountedPtr;
using tavril::Entity;
using tavril::GLCapabilities;
using tavril::LightSource;
using tavril::makeCounted;
using tavril::MeshGeometry;
using tavril::Spectrum;
using tavril::Universe;
using tavril::UniverseRenderer;
using tavril::ViewProjection;
using tavril::WorldGeometry;
using testsupport::DebugLogCapture;
using testsupport::DrawRecord;
using testsupport::readPixels;
using testsupport::RecordingGeometry;
using testsupport::ScopedGLCapabilities;

namespace {

constexpr int kSize = 256;
const Eigen::Vector4i kViewport(0, 0, kSize, kSize);
// Solar radius in km, from which the tests derive their own umbra and penumbra. It has to agree
// with the radius the renderer uses for its default Sun, or the expected cone slopes and shades
// drift away from the rendered ones.
constexpr double kSunRadius = 6.96e5;

// A box of half-sizes h about its centre, its faces lit, wound outwards.
CountedPtr<MeshGeometry> boxMesh(const Eigen::Vector3f& h, const Spectrum& color)
{
    // Non-indexed vertices of six floats, position then normal: 6 faces of 6 vertices give 36
    // vertices and 216 floats. Corners are repeated so that each face keeps its own flat normal.
    std::vector<float> vertices;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : { -1.0f, 1.0f }) {
            Eigen::Vector3f n = Eigen::Vector3f::Zero();
            n[axis] = sign;
            // Flipping u along with the sign keeps u × v equal to n on both faces of an axis. For
            // +x, u is +y and v is +z; for −x, u is −y and v is still +z. The corner order below
            // is therefore anticlockwise seen from outside on each face.
            const Eigen::Vector3f u = Eigen::Vector3f::Unit((axis + 1) % 3) * sign;
            const Eigen::Vector3f v = n.cross(u);
            const Eigen::Vector3f corners[4] = { n - u - v, n + u - v, n + u + v, n - u + v };
            for (int index : { 0, 1, 2, 0, 2, 3 }) {
                // The corners belong to a cube of half-size 1, and the product stretches them to
                // the box. Normals stay unscaled, which is right because they lie along the axes.
                const Eigen::Vector3f p = corners[index].cwiseProduct(h);
                vertices.insert(vertices.end(), { p.x(), p.y(), p.z(), n.x(), n.y(), n.z() });
            }
        }
    }
    std::vector<unsigned char> bytes(vertices.size() * sizeof(float));
    std::memcpy(bytes.data(), vertices.data(), bytes.size());
    auto data = std::make_unique<tavril::VertexData>(
        std::move(bytes), std::uint32_t(vertices.size() / 6), tavril::VertexLayout::PositionNormalLayout());
    auto submesh = makeCounted<tavril::Submesh>(std::move(data));
    // Twelve triangles are the 36 vertices taken three at a time, starting at vertex 0. The count
    // is fixed by the loops above and must change with them.
    submesh->addDrawBatch(std::make_unique<tavril::DrawBatch>(tavril::DrawBatch::TriangleList, 12, 0u), 0);
    auto mesh = makeCounted<MeshGeometry>();
    mesh->addMaterial(testsupport::coloredMaterial(color.red(), color.green(), color.blue()).get());
    mesh->addSubmesh(submesh.get());
    mesh->setShadowCaster(true);
    mesh->setShadowReceiver(true);
    return mesh;
}

CountedPtr<WorldGeometry> whiteGlobe(double radius)
{
    auto globe = makeCounted<WorldGeometry>();
    // The axes are full lengths, not half-lengths, hence twice the radius: a 1737 km globe gets
    // axes of 3474 km.
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * radius)));
    return globe;
}

// An opaque white ring texture of 8 × 1 texels, resident at once; null if it could not be made.
CountedPtr<tavril::TextureMap> whiteRingTexture()
{
    tavril::TextureProperties properties(tavril::TextureProperties::Clamp);
    properties.useMipmaps = false;
    // There is no loader behind this texture, so its texels have to come from generate() below,
    // and it can be used in the first frame that draws it.
    auto texture = makeCounted<tavril::TextureMap>("", nullptr, properties);
    const std::vector<std::uint8_t> white(8 * 4, 255);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!texture->generate(white.data(), white.size(), 8, 1, tavril::TextureMap::R8G8B8A8)) {
        return nullptr;
    }
    return texture;
}

// Records its draws, and its draws into shadow maps under "<name> shadow".
class ShadowRecording : public RecordingGeometry {
public:
    // The log is borrowed, not owned, and must outlive each draw of this geometry. The flag
    // decides whether the caster presents itself as an ellipsoid or as a plain mesh, which is what
    // the renderer's choice of shadow method is tested on.
    ShadowRecording(const std::string& name, float radius, std::vector<DrawRecord>* log, bool ellipsoidal)
        : RecordingGeometry(name, radius, log)
        , m_name(name)
        , m_log(log)
        , m_ellipsoidal(ellipsoidal)
        , m_radius(radius)
    {
    }

    void renderShadow(tavril::RenderContext& rc, double /*t*/) override
    {
        m_log->push_back(testsupport::recordDraw(m_name + " shadow", rc));
    }
    bool isEllipsoidal() const override { return m_ellipsoidal; }
    tavril::AlignedEllipsoid ellipsoid() const override
    {
        // A geometry that is not ellipsoidal reports semi-axes of zero, so it has no extent as an
        // ellipsoid even though its bounding radius is set.
        return tavril::AlignedEllipsoid(Eigen::Vector3d::Constant(m_ellipsoidal ? m_radius : 0.0));
    }

private:
    std::string m_name;
    std::vector<DrawRecord>* m_log;
    bool m_ellipsoidal;
    double m_radius;
};

// Holds the scene and the draw log that the tests share. A test fills m_universe, calls render(),
// then looks at pixels or asks lastDraw() what state a named geometry was drawn with.
class UniverseRendererShadowTest : public testsupport::GLTest {
protected:
    // Runs after the test body has ended, so renderers that are locals of a test are already
    // destroyed by now, while m_universe and the geometry it holds still exist.
    void TearDown() override { tavril::RenderContext::releaseAll(); }

    CountedPtr<Body> addBody(const std::string& name, const Eigen::Vector3d& position,
        const CountedPtr<tavril::Geometry>& geometry)
    {
        CountedPtr<Body> body = testsupport::makeFixedBody(name, position, geometry);
        m_universe->addEntity(body);
        return body;
    }

    // Type is one of LightSource's kinds, such as DistantLight or LocalLight. The order of calls
    // matters, because the renderer's shadows come from the first light of the view set. The range
    // of 1e12 exceeds the distances at which the tests place their lights.
    CountedPtr<Entity> addLight(const std::string& name, const Eigen::Vector3d& position, int type)
    {
        CountedPtr<Entity> entity = testsupport::makeFixedEntity(name, position);
        auto light = makeCounted<LightSource>();
        light->setType(type);
        light->setRange(1e12f);
        entity->setLightSource(light);
        m_universe->addEntity(entity);
        return entity;
    }

    // Draws one complete frame at time 0 and hands back renderView()'s status for the caller to
    // assert on. The view-set calls are checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value. The default projection is a 90° square field, which
    // squareOnScreen() relies on.
    int render(UniverseRenderer& renderer, const Eigen::Vector3d& camera,
        const Eigen::Quaterniond& orientation = Eigen::Quaterniond::Identity(),
        const ViewProjection& projection = ViewProjection::createPerspective(float(EIGEN_PI / 2), 1.0f, 1e-5f, 1e12f))
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        // This clear obeys the current depth mask, so a frame that leaves depth writes off would
        // spoil the next one.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        EXPECT_EQ(renderer.beginViewSet(m_universe.get(), 0.0), 0);
        const int status = renderer.renderView(nullptr, camera, orientation, projection, kViewport, nullptr);
        EXPECT_EQ(renderer.endViewSet(), 0);
        return status;
    }

    // Gives the newest record with exactly this name, or null if there is none, so "receiver" does
    // not match "receiver shadow". The pointer leads into m_log and goes stale once another render
    // appends to the log or the log is cleared. Records of earlier frames stay in the log unless a
    // test clears it, so the newest match can come from an earlier frame.
    const DrawRecord* lastDraw(const std::string& name) const
    {
        const DrawRecord* found = nullptr;
        for (const DrawRecord& record : m_log) {
            if (record.name == name) {
                found = &record;
            }
        }
        return found;
    }

    CountedPtr<Universe> m_universe = makeCounted<Universe>();
    // Recording geometries hold a pointer to this vector, so it must stay a member and not be
    // moved to a test's local scope.
    std::vector<DrawRecord> m_log;
};

} // namespace

// Takes one renderer through its states in order: before graphics are initialised, without
// framebuffer support, with limits applied, and finally with a failed creation. Each step starts
// from what the previous one left behind, so the blocks cannot be reordered freely.
TEST_F(UniverseRendererShadowTest, ShadowMapSetUpReportsWhatItMade)
{
    UniverseRenderer renderer;
    {
        DebugLogCapture log;
        EXPECT_FALSE(renderer.initializeShadowMaps(2048, 1));
        EXPECT_EQ(log.messages(),
            (std::vector<std::string> { "UniverseRenderer::initializeShadowMaps() called before initializeGraphics()" }));
    }
    // Without any shadow maps the request does not take hold, and the getter still answers false.
    renderer.setShadowsEnabled(true);
    EXPECT_FALSE(renderer.shadowsEnabled());
    ASSERT_TRUE(renderer.initializeGraphics(0));
    EXPECT_TRUE(renderer.shadowsSupported());

    {
        // A copy of the real capabilities is altered and put in force for the rest of this block.
        // Support is looked up at each call, so the same renderer that answered true above now
        // answers false.
        GLCapabilities withoutFramebuffers = GLCapabilities::current();
        withoutFramebuffers.framebufferObjects = false;
        ScopedGLCapabilities scope(withoutFramebuffers);
        DebugLogCapture log;
        EXPECT_FALSE(renderer.shadowsSupported());
        EXPECT_FALSE(renderer.initializeShadowMaps(2048, 1));
        EXPECT_EQ(log.messages(), (std::vector<std::string> { "Shadows not supported by graphic hardware and/or drivers." }));
    }

    // What is asked for and the texture limit in force, then the exact log messages and the number
    // and size of the maps that should result.
    struct Case {
        int size;
        int count;
        int maxTextureSize;
        std::vector<std::string> messages;
        int made;
        int madeSize;
    };
    // Five maps are cut to the limit of three, with a warning first, while 2048 fits under 8192
    // and is kept. In the second case the count is fine but the size is cut from 2048 to the 1024
    // limit, without a warning of its own.
    const Case cases[] = {
        { 2048, 5, 8192,
            { "Too many shadow maps requested. Using limit of 3",
                "Created 3 2048x2048 shadow buffer(s) for UniverseRenderer." },
            3, 2048 },
        { 2048, 1, 1024, { "Created 1 1024x1024 shadow buffer(s) for UniverseRenderer." }, 1, 1024 },
    };
    for (const Case& c : cases) {
        GLCapabilities limited = GLCapabilities::current();
        // Taking the smaller value means the test can lower the driver's limit but not claim more
        // than the driver has.
        limited.maxTextureSize = std::min(limited.maxTextureSize, c.maxTextureSize);
        ScopedGLCapabilities scope(limited);
        DebugLogCapture log;
        EXPECT_TRUE(renderer.initializeShadowMaps(c.size, c.count));
        EXPECT_EQ(log.messages(), c.messages);
        // The second case expects one map after the first made three, so a repeated call replaces
        // the earlier maps instead of adding to them.
        ASSERT_EQ(int(renderer.shadowFramebuffers().size()), c.made);
        for (const auto& framebuffer : renderer.shadowFramebuffers()) {
            EXPECT_TRUE(framebuffer->isValid());
            EXPECT_EQ(framebuffer->width(), c.madeSize);
            EXPECT_EQ(framebuffer->height(), c.madeSize);
        }
    }
    renderer.setShadowsEnabled(true);
    EXPECT_TRUE(renderer.shadowsEnabled());

    // A map that cannot be made leaves none behind, and shadows off.
    GLCapabilities withoutDepthTextures = GLCapabilities::current();
    // This restriction lasts to the end of the test, so the last attempt to enable shadows is made
    // under it too.
    withoutDepthTextures.depthTextures = false;
    ScopedGLCapabilities scope(withoutDepthTextures);
    DebugLogCapture log;
    EXPECT_FALSE(renderer.initializeShadowMaps(256, 2));
    // Asserted, not merely expected, because back() on an empty vector is undefined. Only the
    // final message is compared, which leaves room for lower-level messages before it.
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(log.messages().back(), "Failed to create shadow buffer 0. Shadows not enabled.");
    EXPECT_TRUE(renderer.shadowFramebuffers().empty());
    EXPECT_FALSE(renderer.shadowsEnabled());
    // With the maps gone, asking again must not bring back the enabled state that held before the
    // failed call.
    renderer.setShadowsEnabled(true);
    EXPECT_FALSE(renderer.shadowsEnabled());
}

namespace {

// A rectangle of the window in pixels, and whether a pixel centre lies in it
// (or outside it) by at least a margin.
struct PixelRect {
    double x0;
    double x1;
    double y0;
    double y1;

    // A pixel nearer to an edge than the margin is neither inside() nor outside(). Callers skip
    // such pixels, so filtering and rasterisation at the edges do not decide a test.
    bool inside(double x, double y, double margin) const
    {
        return x > x0 + margin && x < x1 - margin && y > y0 + margin && y < y1 - margin;
    }
    bool outside(double x, double y, double margin) const
    {
        return x < x0 - margin || x > x1 + margin || y < y0 - margin || y > y1 + margin;
    }
};

// Where the square |x|, |y| ≤ h at depth z (km in front of a camera looking
// down −z with a 90° field) lies on the 256-pixel window.
PixelRect squareOnScreen(double cx, double cy, double h, double depth)
{
    // At 90° half the window, 128 pixels, spans as many km as the depth. For h = 10 at depth 100
    // the scale is 1.28 pixels per km, and the square runs from 115.2 to 140.8.
    const double scale = kSize / 2.0 / depth;
    return { kSize / 2.0 + (cx - h) * scale, kSize / 2.0 + (cx + h) * scale, kSize / 2.0 + (cy - h) * scale,
        kSize / 2.0 + (cy + h) * scale };
}

} // namespace

// Runs the same scene with both shadow techniques. For depth maps, plate pixels are compared with
// the projected outline of the caster; for variance maps, only the stored moments at the map's
// centre are checked.
TEST_F(UniverseRendererShadowTest, MeshShadowsItsNeighbourWhereTheLightIsBlocked)
{
    // The camera looks straight down (−z) on a white receiver plate whose top
    // lies 100 km below it; a red caster box hangs 20 km above the plate. The
    // light shines at 45° from +x.
    constexpr double kAmbient = 0.2;
    const double plateTop = -100.0;
    const double casterBottom = -81.0;
    const double casterTop = -79.0;
    addBody("plate", Eigen::Vector3d(0, 0, plateTop - 0.5), boxMesh({ 40, 40, 0.5 }, Spectrum::White()));
    addBody("caster", Eigen::Vector3d(0, 0, -80), boxMesh({ 10, 10, 1 }, Spectrum(1, 0, 0)));
    // The height is measured from the plate's top, so the direction from its centre is (1e9, 0,
    // 1e9), exactly 45°. At that distance the rays are as good as parallel across the 80 km plate,
    // which the footprint below assumes.
    addLight("sun", Eigen::Vector3d(1e9, 0, 1e9 + plateTop), LightSource::DistantLight);

    for (int technique : { 0, 1 }) {
        SCOPED_TRACE(technique == 0 ? "depth maps" : "variance maps");
        UniverseRenderer renderer;
        ASSERT_TRUE(renderer.initializeGraphics(technique));
        // With the default Sun off, the light entity above is the only light, and so the one that
        // casts the shadows.
        renderer.setDefaultSunEnabled(false);
        renderer.setAmbientLight(Spectrum(kAmbient, kAmbient, kAmbient));
        {
            DebugLogCapture quiet;
            ASSERT_TRUE(renderer.initializeShadowMaps(2048, 1));
        }
        renderer.setShadowsEnabled(true);
        ASSERT_EQ(render(renderer, Eigen::Vector3d::Zero()), 0);
        if (technique == 1) {
            // The blurred variance map holds distance moments about its centre,
            // where the plate lies: E[d²] ≥ E[d]² > 0.
            ASSERT_NE(renderer.blurFramebuffer(), nullptr);
            tavril::Framebuffer& map = *renderer.shadowFramebuffers().front();
            map.bind();
            glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
            const std::array<float, 4> moments = testsupport::readFloatPixel(map.width() / 2, map.height() / 2);
            tavril::Framebuffer::unbind();
            EXPECT_GT(moments[0], 0.0f);
            // The factor 0.999 allows for rounding: where the blur covers a single distance the
            // two sides are equal, and float error could tip the comparison.
            EXPECT_GE(moments[1], moments[0] * moments[0] * 0.999f);
            continue;
        }
        testsupport::saveScreenshot("mesh_shadow_on_plate");

        // The shadow of the box's outline, projected down the light: x moves
        // by the height above the plate.
        const PixelRect footprint = { kSize / 2.0 + (-10.0 - (casterTop - plateTop)) * kSize / 2.0 / -plateTop,
            kSize / 2.0 + (10.0 - (casterBottom - plateTop)) * kSize / 2.0 / -plateTop,
            squareOnScreen(0, 0, 10, -plateTop).y0, squareOnScreen(0, 0, 10, -plateTop).y1 };
        const PixelRect plate = squareOnScreen(0, 0, 40, -plateTop);
        // The caster's top face is nearest to the camera and so gives its widest outline, about
        // 111.8 to 144.2 pixels. It hides the right end of the shadow, leaving the part to its
        // left for the probes.
        const PixelRect caster = squareOnScreen(0, 0, 10, -casterTop);
        // A white plate under light at 45° has a cosine of √0.5, giving 255 × (0.2 + 0.707) ≈ 231.
        // In shadow only the ambient part remains, 255 × 0.2 = 51.
        const int lit = int(std::lround(255.0 * (kAmbient + std::sqrt(0.5))));
        const int dark = int(std::lround(255.0 * kAmbient));

        const std::vector<std::uint8_t> pixels = readPixels(0, 0, kSize, kSize);
        int shadowed = 0;
        int bright = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const double px = x + 0.5;
                const double py = y + 0.5;
                // Leaves only the plate's top, clear of its own border and of the red box that
                // covers part of it.
                if (!plate.inside(px, py, 3) || !caster.outside(px, py, 3)) {
                    continue;
                }
                int expected = -1;
                if (footprint.inside(px, py, 3)) {
                    expected = dark;
                    ++shadowed;
                } else if (footprint.outside(px, py, 3)) {
                    expected = lit;
                    ++bright;
                } else {
                    continue;
                }
                const std::uint8_t* pixel = &pixels[std::size_t(4 * (y * kSize + x))];
                for (int channel = 0; channel < 3; ++channel) {
                    ASSERT_NEAR(pixel[channel], expected, 2) << x << ", " << y << " channel " << channel;
                }
            }
        }
        // The probes reach into both the shadow and the light.
        EXPECT_GT(shadowed, 100);
        EXPECT_GT(bright, 1000);
    }
}

// Checks when a shadow map is rendered at all and which receivers then get it. ShadowRecording
// logs each draw into a map under its own name, so the expected draws can be listed per case.
TEST_F(UniverseRendererShadowTest, ShadowMapsAreMadeOnlyForSpansWithAMeshCasterUnderADistantLight)
{
    UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    {
        DebugLogCapture quiet;
        ASSERT_TRUE(renderer.initializeShadowMaps(512, 1));
    }
    renderer.setShadowsEnabled(true);
    // The ellipsoidal flag is the inverse of a mesh caster: it presents the same geometry as a
    // globe, which must not trigger a shadow map.
    const auto recording = [&](const std::string& name, bool caster, bool receiver, bool ellipsoidal,
                               float radius = 5.0f) {
        auto geometry = makeCounted<ShadowRecording>(name, radius, &m_log, ellipsoidal);
        geometry->setShadowCaster(caster);
        geometry->setShadowReceiver(receiver);
        return geometry;
    };
    // Near span: a receiver and a globe-like caster; far span: a receiver.
    addBody("near receiver", Eigen::Vector3d(0, 0, -20), recording("near receiver", false, true, false));
    CountedPtr<Body> nearCaster
        = addBody("near caster", Eigen::Vector3d(3, 0, -30), recording("near caster", true, false, true));
    // At 1e6 km, against 20 and 30 for the others, this body falls in a different depth span. That
    // span has no caster, so its receiver must stay without a map even while the near span has
    // one.
    addBody("far receiver", Eigen::Vector3d(0, 0, -1e6), recording("far receiver", false, true, false, 5e4f));

    struct Case {
        const char* what;
        bool meshCaster;
        bool defaultSun;
        std::vector<std::string> shadowDraws;
        std::uint32_t nearReceiverCount;
    };
    // With a mesh caster, the near receiver is drawn into the map as well, although it is not
    // flagged as a caster. In the last case the mesh caster is present but the first light is
    // local, which alone rules the map out.
    const Case cases[] = {
        { "only an ellipsoidal caster", false, true, {}, 0 },
        { "a mesh caster", true, true, { "near receiver shadow", "near caster shadow" }, 1 },
        { "a local light first", true, false, {}, 0 },
    };
    CountedPtr<Entity> lamp;
    for (const Case& c : cases) {
        // Drops the previous case's records, so that both the shadow draws and lastDraw() refer to
        // this render alone.
        m_log.clear();
        nearCaster->setGeometry(recording("near caster", true, false, !c.meshCaster));
        renderer.setDefaultSunEnabled(c.defaultSun);
        if (!c.defaultSun && !lamp) {
            lamp = addLight("lamp", Eigen::Vector3d(0, 10, -25), LightSource::LocalLight);
        }
        ASSERT_EQ(render(renderer, Eigen::Vector3d::Zero()), 0) << c.what;
        std::vector<std::string> shadowDraws;
        for (const DrawRecord& record : m_log) {
            if (record.name.find(" shadow") != std::string::npos) {
                shadowDraws.push_back(record.name);
            }
        }
        // Both lists are sorted because the order of draws within the map is not part of what is
        // tested.
        std::sort(shadowDraws.begin(), shadowDraws.end());
        std::vector<std::string> expected = c.shadowDraws;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shadowDraws, expected) << c.what;
        ASSERT_NE(lastDraw("near receiver"), nullptr) << c.what;
        EXPECT_EQ(lastDraw("near receiver")->shadowMapCount, c.nearReceiverCount) << c.what;
        ASSERT_NE(lastDraw("far receiver"), nullptr) << c.what;
        EXPECT_EQ(lastDraw("far receiver")->shadowMapCount, 0u) << c.what;
        ASSERT_NE(lastDraw("near caster"), nullptr) << c.what;
        // The caster is not flagged as a receiver, so it gets no shadow map for its own shading
        // even in the case where it casts one.
        EXPECT_EQ(lastDraw("near caster")->shadowMapCount, 0u) << c.what;
    }
}

// Puts two coloured squares in view of each cube face, renders the cube, then finds each square's
// texel by GL's own lookup rule. A face that is swapped or turned would put another colour, or the
// background, at that texel.
TEST_F(UniverseRendererShadowTest, CubeMapFacesHoldEachDirectionWhereReflectionsLookItUp)
{
    // GL's cube-face table: the major axis picks the face; sc and tc give s, t.
    struct FaceAxes {
        Eigen::Vector3d major;
        Eigen::Vector3d s;
        Eigen::Vector3d t;
    };
    const FaceAxes faces[6] = {
        { { 1, 0, 0 }, { 0, 0, -1 }, { 0, -1, 0 } },
        { { -1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } },
        { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 1 } },
        { { 0, -1, 0 }, { 1, 0, 0 }, { 0, 0, -1 } },
        { { 0, 0, 1 }, { 1, 0, 0 }, { 0, -1, 0 } },
        { { 0, 0, -1 }, { -1, 0, 0 }, { 0, -1, 0 } },
    };
    struct Marker {
        Eigen::Vector3d direction;
        Spectrum color;
    };
    std::vector<Marker> markers;
    const double tilt = 20.0 * EIGEN_PI / 180.0;
    for (int i = 0; i < 6; ++i) {
        // Colours from the face index and the marker's kind, all distinct.
        const float r = (i & 1) ? 1.0f : 0.0f;
        const float g = (i & 2) ? 1.0f : 0.0f;
        const float b = (i & 4) ? 1.0f : 0.5f;
        const Eigen::Vector3d axis = faces[i].major;
        // The second marker leans 20° towards +s, so it shows orientation as well as face. It
        // lands at s = (tan 20° + 1) / 2 ≈ 0.682, column 43 of 64; on a face mirrored in s it
        // would land in column 20.
        const Eigen::Vector3d tilted = std::cos(tilt) * axis + std::sin(tilt) * faces[i].s;
        // A lookup direction g reads what lies in world direction (g.x, g.y, −g.z).
        const Eigen::Vector3d flip(1, 1, -1);
        markers.push_back({ axis.cwiseProduct(flip), Spectrum(r, g, b) });
        markers.push_back({ tilted.cwiseProduct(flip), Spectrum(r, g, b == 1.0f ? 0.75f : 0.25f) });
    }
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // At 100 km the two squares of one face stand about 35 km apart, well clear of each other
        // at a size of 6.
        addBody("marker " + std::to_string(i), markers[i].direction * 100.0,
            makeCounted<testsupport::FacingSquareGeometry>(6.0f, markers[i].color));
    }

    UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    constexpr int kCube = 64;
    CountedPtr<tavril::CubeMapFramebuffer> cube
        = tavril::CubeMapFramebuffer::createCubeMapFramebuffer(kCube, tavril::TextureMap::R8G8B8A8);
    ASSERT_TRUE(cube);
    // Without an open view set the call must refuse with its own status. The same call succeeds
    // once beginViewSet() has been made.
    EXPECT_EQ(renderer.renderCubeMap(nullptr, Eigen::Vector3d::Zero(), cube.get(), 1.0, 1e12,
                  Eigen::Quaterniond::Identity()),
        UniverseRenderer::NoViewSetOpen);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(renderer.beginViewSet(m_universe.get(), 0.0), 0);
    ASSERT_EQ(renderer.renderCubeMap(nullptr, Eigen::Vector3d::Zero(), cube.get(), 1.0, 1e12,
                  Eigen::Quaterniond::Identity()),
        0);
    ASSERT_EQ(renderer.endViewSet(), 0);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    // Rendering to the cube must leave the window's framebuffer bound, as the cube's own
    // framebuffer was the target a moment before.
    EXPECT_EQ(bound, 0);

    std::vector<std::vector<std::uint8_t>> images;
    for (int face = 0; face < 6; ++face) {
        images.push_back(testsupport::readCubeFaceImage(cube->colorTexture()->handle(), face, GL_RGBA, 4));
    }
    for (const Marker& marker : markers) {
        // Negating z twice restores the original, so this undoes the flip applied when the marker
        // was placed and yields the direction GL would look up.
        const Eigen::Vector3d g = marker.direction.cwiseProduct(Eigen::Vector3d(1, 1, -1));
        int face = 0;
        double best = -1.0;
        for (int i = 0; i < 6; ++i) {
            // The face whose major axis is most nearly along the direction wins, and best keeps
            // that component as the divisor for s and t. A tilted marker has 0.94 along its own
            // axis and 0.34 along the neighbour's, so the choice is clear.
            if (g.dot(faces[i].major) > best) {
                best = g.dot(faces[i].major);
                face = i;
            }
        }
        // Dividing by the major component projects onto the face, giving −1 to 1, which is then
        // moved to 0 to 1. An axis marker gives 0.5 and so texel 32.
        const double s = (g.dot(faces[face].s) / best + 1.0) / 2.0;
        const double t = (g.dot(faces[face].t) / best + 1.0) / 2.0;
        const int column = int(s * kCube);
        const int row = int(t * kCube);
        const std::uint8_t* texel = &images[std::size_t(face)][std::size_t(4 * (row * kCube + column))];
        const float expected[3] = { marker.color.red(), marker.color.green(), marker.color.blue() };
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(texel[channel], std::lround(255.0f * expected[channel]), 2)
                << "face " << face << " texel " << column << ", " << row << " channel " << channel;
        }
    }
    // The table the view reads: face 4 looks down world −z turned half a turn.
    EXPECT_TRUE((tavril::CubeFaceRotations[4] * Eigen::Vector3d(0, 0, -1)).isApprox(Eigen::Vector3d(0, 0, -1)));
}

namespace {

// How far from the Sun at the origin, in km, the eclipsing bodies are placed.
constexpr double kDistance = 1.496e8;
constexpr double kMoonRadius = 1737.0;

} // namespace

// Checks that only the first light of a view set can create eclipse volumes, and only if it is
// distant. The default Sun, when enabled, comes before the lights in the universe.
TEST_F(UniverseRendererShadowTest, EclipseVolumesComeFromTheViewSetsFirstLightWhenDistant)
{
    struct Case {
        const char* what;
        bool defaultSun;
        bool localLightFirst;
        bool eclipses;
        std::size_t volumes;
    };
    const Case cases[] = {
        { "default Sun first", true, false, true, 1 },
        { "local light catalogued first", false, true, true, 0 },
        { "distant light entity first", false, false, true, 1 },
        { "eclipse shadows off", true, false, false, 0 },
    };
    for (const Case& c : cases) {
        // A new universe for each case, since lights are taken in the order they were added and
        // leftovers would change which one is first.
        m_universe = makeCounted<Universe>();
        if (c.localLightFirst) {
            addLight("lamp", Eigen::Vector3d(0, 0, 1e6), LightSource::LocalLight);
        }
        // A second distant light off to the side, never the shadows' source.
        addLight("star", Eigen::Vector3d(0, 1e8, 0), LightSource::DistantLight);
        addBody("Moon", Eigen::Vector3d(kDistance, 0, 0), whiteGlobe(kMoonRadius));

        UniverseRenderer renderer;
        ASSERT_TRUE(renderer.initializeGraphics(0));
        renderer.setDefaultSunEnabled(c.defaultSun);
        renderer.setEclipseShadowsEnabled(c.eclipses);
        EXPECT_EQ(renderer.eclipseShadowsEnabled(), c.eclipses);
        ASSERT_EQ(render(renderer, Eigen::Vector3d(kDistance, 0, 1e5)), 0);
        const auto& volumes = renderer.shadowVolumes()->volumes();
        ASSERT_EQ(volumes.size(), c.volumes) << c.what;
        if (!volumes.empty()) {
            // A volume's direction runs from the light to the occluder. From the Sun at the origin
            // to the Moon that is +x; from the star at (0, 1e8, 0) it is the Moon's position minus
            // the star's.
            const Eigen::Vector3d expected = c.defaultSun ? Eigen::Vector3d::UnitX()
                                                          : Eigen::Vector3d(kDistance, -1e8, 0).normalized();
            EXPECT_TRUE(volumes[0].direction.isApprox(expected, 1e-12)) << c.what;
        }
    }
}

// Follows how the receiver's size against the umbra decides between a dark light, a shaded cone
// and no more room for cones. The default Sun at the origin is the light throughout.
TEST_F(UniverseRendererShadowTest, ItemsGetTheEclipseAndRingShadowsThatReachThem)
{
    UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    renderer.setEclipseShadowsEnabled(true);
    // Similar triangles give the length of the umbra behind the Moon: 1737 / (696000 − 1737) ×
    // 1.496e8 ≈ 374,000 km. Halfway along it the umbra's radius is half the Moon's, 868.5 km.
    const double umbraLength = (kSunRadius / (kSunRadius - kMoonRadius) - 1.0) * kDistance;
    const Eigen::Vector3d halfway(kDistance + umbraLength / 2.0, 0, 0);
    addBody("Moon", Eigen::Vector3d(kDistance, 0, 0), whiteGlobe(kMoonRadius));

    auto receiverGeometry = [&](float radius) {
        auto geometry = makeCounted<RecordingGeometry>("receiver", radius, &m_log);
        geometry->setShadowReceiver(true);
        return geometry;
    };
    // A radius of 100 km fits well inside the 868.5 km umbra.
    CountedPtr<Body> receiver = addBody("receiver", halfway, receiverGeometry(100.0f));
    ASSERT_EQ(render(renderer, halfway + Eigen::Vector3d(0, 0, 1000)), 0);
    ASSERT_NE(lastDraw("receiver"), nullptr);
    // Wholly in the umbra: the principal light goes dark and no cone is shaded.
    EXPECT_EQ(lastDraw("receiver")->eclipseShadowCount, 0u);
    EXPECT_EQ(lastDraw("receiver")->light0Color.toVector3(), Eigen::Vector3f::Zero());

    // Now the receiver is wider than the umbra, so part of it is still lit. The light keeps its
    // full colour and the cone is passed on to be shaded per pixel.
    receiver->setGeometry(receiverGeometry(2000.0f));
    ASSERT_EQ(render(renderer, halfway + Eigen::Vector3d(0, 0, 1e4)), 0);
    EXPECT_EQ(lastDraw("receiver")->eclipseShadowCount, 1u);
    EXPECT_EQ(lastDraw("receiver")->light0Color.toVector3(), Eigen::Vector3f::Ones());
    // Radius change per km behind the Moon: −(696000 − 1737) / 1.496e8 for the umbra, which
    // narrows, and (696000 + 1737) / 1.496e8 for the penumbra, which widens.
    const Eigen::Vector2f slopes = renderer.renderContext()->lightingEnvironment().eclipseShadowSlopes[0];
    EXPECT_NEAR(slopes.x(), -0.0046408f, 5e-8f);
    EXPECT_NEAR(slopes.y(), 0.0046640f, 5e-8f);

    // Eight more casters in a row before the Moon: only seven cones fit.
    for (int i = 1; i < 9; ++i) {
        addBody("moon " + std::to_string(i), Eigen::Vector3d(kDistance - 1000.0 * i, 0, 0), whiteGlobe(500.0));
    }
    // All nine umbras reach this receiver, 5e4 km behind the Moon: even a 500 km globe's umbra is
    // about 107,500 km long. At 2000 km it is wider than the Moon's umbra there, about 1505 km, so
    // the light is not simply put out and the limit of seven shows in the count.
    auto farGeometry = makeCounted<RecordingGeometry>("far receiver", 2000.0f, &m_log);
    farGeometry->setShadowReceiver(true);
    addBody("far receiver", Eigen::Vector3d(kDistance + 5e4, 0, 0), farGeometry);
    ASSERT_EQ(render(renderer, Eigen::Vector3d(kDistance + 5e4, 0, 1e4)), 0);
    ASSERT_NE(lastDraw("far receiver"), nullptr);
    EXPECT_EQ(lastDraw("far receiver")->eclipseShadowCount, 7u);
}

// Renders the same rings before and after their texture is filled, then checks the values handed
// to the shader and finally rings of zero width.
TEST_F(UniverseRendererShadowTest, RingsShadowOnceTheirTextureIsResident)
{
    testsupport::RecordingTextureLoader loader;
    // Leaves the texture without texels after loadTexture(), so the first render meets rings whose
    // texture is not yet resident.
    loader.fillAtOnce = false;
    tavril::TextureMap* texture = loader.loadTexture("rings.png", tavril::TextureProperties());
    {
        // Face-on to the Sun at the origin, a receiver behind them.
        auto rings = makeCounted<tavril::PlanetaryRings>(1000.0f, 3000.0f);
        rings->setShadowCaster(true);
        rings->setTexture(texture);
        addBody("rings", Eigen::Vector3d(0, 0, kDistance), rings);
        auto receiverGeometry = makeCounted<RecordingGeometry>("receiver", 2000.0f, &m_log);
        receiverGeometry->setShadowReceiver(true);
        addBody("receiver", Eigen::Vector3d(0, 0, kDistance + 5e4), receiverGeometry);

        UniverseRenderer renderer;
        ASSERT_TRUE(renderer.initializeGraphics(0));
        renderer.setEclipseShadowsEnabled(true);
        const Eigen::Vector3d camera(0, 0, kDistance + 6e4);
        ASSERT_EQ(render(renderer, camera), 0);
        ASSERT_NE(lastDraw("receiver"), nullptr);
        // A ring shadow needs the texture's opacity, so none is given yet. The rings must not be
        // treated as an eclipsing globe instead.
        EXPECT_EQ(lastDraw("receiver")->ringShadowCount, 0u);
        EXPECT_EQ(lastDraw("receiver")->eclipseShadowCount, 0u);
        ASSERT_FALSE(loader.requests.empty());

        testsupport::RecordingTextureLoader::fill(texture);
        ASSERT_EQ(render(renderer, camera), 0);
        EXPECT_EQ(lastDraw("receiver")->ringShadowCount, 1u);
        EXPECT_EQ(lastDraw("receiver")->eclipseShadowCount, 0u);
        const tavril::LightingEnvironment& lighting = renderer.renderContext()->lightingEnvironment();
        // Radii are in units of the outer radius: x is 1000 / 3000, and y is 1 / (1 − 1/3) = 1.5.
        // Together, (r − 1/3) × 1.5 runs from 0 at the inner edge to 1 at the outer.
        EXPECT_FLOAT_EQ(lighting.ringShadowRadii.x(), 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(lighting.ringShadowRadii.y(), 1.5f);
        EXPECT_EQ(lighting.ringShadowTexture.get(), texture);
        // The ring plane 5e4 km before the receiver: its centre maps to the
        // rings' centre, z = 5e4 / 3000 behind them.
        const Eigen::Vector4f centre = lighting.ringShadowMatrix * Eigen::Vector4f(0, 0, -1e4f, 1);
        EXPECT_NEAR(centre.head<2>().norm(), 0.0f, 1e-4f);
        EXPECT_NEAR(centre.z(), 5e4f / 3000.0f, 1e-3f);

        glBindTexture(GL_TEXTURE_2D, texture->handle());
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        // Starts as ones, so the check for zeros below cannot pass on values the query did not
        // write.
        GLfloat border[4] = { 1, 1, 1, 1 };
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Lookups beyond the ring's inner or outer edge then read a transparent border, so no
        // shadow is cast there.
        EXPECT_EQ(wrap, GL_CLAMP_TO_BORDER);
        EXPECT_EQ(std::vector<GLfloat>(border, border + 4), std::vector<GLfloat>(4, 0.0f));

        // Rings without width cast no ring shadow (their radii would give 1 / 0).
        for (const auto& [inner, outer] : { std::pair<float, float>(3000, 3000), std::pair<float, float>(0, 0) }) {
            // The setters act on the geometry already in the universe, so the next render sees the
            // new radii without the body being rebuilt.
            rings->setInnerRadius(inner);
            rings->setOuterRadius(outer);
            ASSERT_EQ(render(renderer, camera), 0);
            EXPECT_EQ(lastDraw("receiver")->ringShadowCount, 0u) << inner << " " << outer;
        }
    }
    // The universe is a fixture member and would outlive the loader, a local of this test.
    // Replacing it here lets go of the rings, and with them their hold on the texture, while the
    // loader still exists.
    m_universe = makeCounted<Universe>();
}

// Compares the planet's disc, pixel by pixel, with a shade computed by ray casting and the cone
// formulas, once with eclipse shadows and once without.
TEST_F(UniverseRendererShadowTest, MoonShadowOnAPlanetFollowsItsUmbraAndPenumbra)
{
    // The Sun at the origin, a 3000 km moon D beyond it along −z and a white
    // 6000 km planet 4e5 km further; the camera between them looks down −z
    // at the planet's lit face.
    constexpr double kAmbient = 0.1;
    constexpr double kOccluder = 3000.0;
    constexpr double kPlanet = 6000.0;
    const Eigen::Vector3d occluder(0, 0, -kDistance);
    const Eigen::Vector3d planet(0, 0, -(kDistance + 4e5));
    const Eigen::Vector3d camera(0, 0, -(kDistance + 4e5 - 3e4));
    addBody("moon", occluder, whiteGlobe(kOccluder));
    addBody("planet", planet, whiteGlobe(kPlanet));

    UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    renderer.setAmbientLight(Spectrum(kAmbient, kAmbient, kAmbient));
    const double fovY = 30.0 * EIGEN_PI / 180.0;
    const ViewProjection projection = ViewProjection::createPerspective(float(fovY), 1.0f, 1.0f, 1e12f);
    // Distance to the image plane in pixels, about 478 for this field. Dividing a pixel's offset
    // from the window's centre by it gives the slope of that pixel's ray.
    const double focal = kSize / 2.0 / std::tan(fovY / 2.0);

    // The shadow cones of the test's own construction: the umbra narrows by
    // (Rₗ − R) / D and the penumbra widens by (Rₗ + R) / D per unit behind the moon.
    const Eigen::Vector3d axis(0, 0, -1);
    const double umbraSlope = -(kSunRadius - kOccluder) / kDistance;
    const double penumbraSlope = (kSunRadius + kOccluder) / kDistance;
    struct Shade {
        double value;
        double factor;
    };
    // Fills in the shade expected at a pixel and returns true. It returns false, leaving the shade
    // alone, where the ray misses the planet or meets it too near the limb.
    const auto expectedShade = [&](int x, int y, bool eclipses, Shade& shade) {
        const Eigen::Vector3d ray = Eigen::Vector3d((x + 0.5 - kSize / 2.0) / focal, (y + 0.5 - kSize / 2.0) / focal, -1.0)
                                        .normalized();
        double t = 0.0;
        if (!tavril::testRaySphereIntersection(Eigen::Vector3d::Zero(), ray, planet - camera, kPlanet, &t)) {
            return false;
        }
        const Eigen::Vector3d hit = camera + ray * t;
        const Eigen::Vector3d normal = (hit - planet) / kPlanet;
        // Keep clear of the limb, where the drawn globe's facets depart from the sphere.
        if (normal.z() < 0.3) {
            return false;
        }
        const double cosine = std::max(0.0, normal.dot((-planet).normalized()));
        const Eigen::Vector3d v = hit - occluder;
        // Lengths from here on are in moon radii, so both cones have radius 1 at the moon. At the
        // planet's nearest point z = 394000 / 3000 ≈ 131.3, which gives an umbra of about 0.39
        // (1175 km) and a penumbra of about 1.61 (4840 km).
        const double z = v.dot(axis) / kOccluder;
        const double across = (v - v.dot(axis) * axis).norm() / kOccluder;
        const double umbra = 1.0 + umbraSlope * z;
        const double penumbra = 1.0 + penumbraSlope * z;
        // Light rises linearly from 0 at the umbra's edge to 1 at the penumbra's. At the planet's
        // nearest point, one moon radius off the axis gives (1 − 0.39) / (1.61 − 0.39) ≈ 0.5.
        shade.factor = eclipses ? std::clamp((across - umbra) / (penumbra - umbra), 0.0, 1.0) : 1.0;
        // The shadow takes away the direct light but not the ambient part, and the sum saturates
        // at 255 as the framebuffer does.
        shade.value = std::min(255.0, 255.0 * (kAmbient + cosine * shade.factor));
        return true;
    };

    // The same renderer serves both passes, so the second also shows that switching the shadows
    // off takes full effect after a frame that had them.
    for (bool eclipses : { true, false }) {
        SCOPED_TRACE(eclipses ? "eclipse shadows on" : "eclipse shadows off");
        renderer.setEclipseShadowsEnabled(eclipses);
        ASSERT_EQ(render(renderer, camera, Eigen::Quaterniond::Identity(), projection), 0);
        if (eclipses) {
            testsupport::saveScreenshot("moon_shadow_on_planet");
        }
        const std::vector<std::uint8_t> pixels = readPixels(0, 0, kSize, kSize);
        bool inUmbra = false;
        bool inPenumbra = false;
        bool inLight = false;
        for (int y = 60; y < 200; y += 7) {
            for (int x = 60; x < 200; x += 5) {
                Shade shade {};
                if (!expectedShade(x, y, eclipses, shade)) {
                    continue;
                }
                inUmbra = inUmbra || shade.factor == 0.0;
                inPenumbra = inPenumbra || (shade.factor > 0.0 && shade.factor < 1.0);
                inLight = inLight || shade.factor == 1.0;
                const std::uint8_t* pixel = &pixels[std::size_t(4 * (y * kSize + x))];
                for (int channel = 0; channel < 3; ++channel) {
                    EXPECT_NEAR(pixel[channel], std::lround(shade.value), 2) << x << ", " << y << " channel " << channel;
                }
            }
        }
        EXPECT_TRUE(inLight);
        // With eclipses on, the samples must have met full shadow and half-shadow as well as full
        // light; with them off, full light alone.
        EXPECT_EQ(inUmbra, eclipses);
        EXPECT_EQ(inPenumbra, eclipses);
    }
}

// Looks at the ringed planet along the ring normal and classifies sampled pixels by ray casting as
// planet or ring, lit or shadowed. Pixels close to any boundary are left out.
TEST_F(UniverseRendererShadowTest, PlanetAndItsRingsShadowEachOther)
{
    // A 6e4 km planet D beyond the Sun along −z, with opaque white rings from
    // 1.2 to 2.5 planet radii turned 60° about x out of the light.
    constexpr double kAmbient = 0.2;
    constexpr double kPlanet = 6e4;
    const double inner = 1.2 * kPlanet;
    const double outer = 2.5 * kPlanet;
    const Eigen::Vector3d planet(0, 0, -kDistance);
    const Eigen::Quaterniond tilt(Eigen::AngleAxisd(EIGEN_PI / 3.0, Eigen::Vector3d::UnitX()));
    const Eigen::Vector3d normal = tilt * Eigen::Vector3d::UnitZ();
    const Eigen::Vector3d toSun = Eigen::Vector3d::UnitZ();

    addBody("planet", planet, whiteGlobe(kPlanet));
    const CountedPtr<tavril::TextureMap> ringTexture = whiteRingTexture();
    ASSERT_NE(ringTexture, nullptr);
    auto rings = makeCounted<tavril::PlanetaryRings>(float(inner), float(outer));
    rings->setShadowCaster(true);
    rings->setTexture(ringTexture.get());
    CountedPtr<Body> ringBody = addBody("rings", planet, rings);
    // The tilt belongs to the body's arc, not to the ring geometry, so the ring shadow must take
    // the body's orientation into account.
    testsupport::arcOf(*ringBody)->setRotationModel(makeCounted<tavril::FixedRotationModel>(tilt));

    UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    renderer.setAmbientLight(Spectrum(kAmbient, kAmbient, kAmbient));
    renderer.setEclipseShadowsEnabled(true);
    const double fovY = 50.0 * EIGEN_PI / 180.0;
    const double focal = kSize / 2.0 / std::tan(fovY / 2.0);
    // Three pixels' worth of kilometres at the planet's distance; ring pixels
    // keep half a texel more from the edges, where the texture fades into its
    // transparent border.
    const double margin = 3.0 * 4e5 / focal;
    // The texture has 8 texels across the ring's width, so half a texel is a sixteenth of it, 4875
    // km.
    const double ringMargin = margin + (outer - inner) / 16.0;
    const int ringDark = int(std::lround(255.0 * 0.99 * kAmbient));

    // From the lit side of the rings the planet's shadow lies on them.
    struct View {
        Eigen::Vector3d direction;
        const char* screenshot;
    };
    const View views[] = {
        { normal, "planet_and_rings_shadows" },
    };
    bool ringShadowed = false;
    bool ringLit = false;
    bool planetShadowed = false;
    bool planetLit = false;
    for (const View& view : views) {
        SCOPED_TRACE(view.screenshot);
        const Eigen::Vector3d camera = planet + view.direction * 4e5;
        // The camera looks down its own −z, so turning +z to the viewing direction points it back
        // at the planet.
        const Eigen::Quaterniond orientation = Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitZ(), view.direction);
        ASSERT_EQ(render(renderer, camera, orientation,
                      ViewProjection::createPerspective(float(fovY), 1.0f, 1.0f, 1e12f)),
            0);
        testsupport::saveScreenshot(view.screenshot);
        const std::vector<std::uint8_t> pixels = readPixels(0, 0, kSize, kSize);
        const bool fromLitSide = view.direction.dot(normal) > 0.0;

        for (int y = 2; y < kSize; y += 4) {
            for (int x = 2; x < kSize; x += 4) {
                const Eigen::Vector3d ray = orientation
                    * Eigen::Vector3d((x + 0.5 - kSize / 2.0) / focal, (y + 0.5 - kSize / 2.0) / focal, -1.0)
                          .normalized();
                const std::uint8_t* pixel = &pixels[std::size_t(4 * (y * kSize + x))];
                double t = 0.0;
                const bool hitsPlanet = tavril::testRaySphereIntersection(camera, ray, planet, kPlanet, &t);
                // Distance along the ray to the plane of the rings. It is compared with t to tell
                // which of the two surfaces lies in front.
                const double toPlane = (planet - camera).dot(normal) / ray.dot(normal);
                const Eigen::Vector3d onPlane = camera + ray * toPlane - planet;
                // The ring is widened by the margin here, so a pixel on its blurred edge in front
                // of the planet is not taken for bare planet.
                const bool onRings = toPlane > 0.0 && onPlane.norm() > inner - ringMargin
                    && onPlane.norm() < outer + ringMargin;
                if (hitsPlanet && (t < toPlane || !onRings)) {
                    // The planet, shadowed where the line to the Sun crosses the rings.
                    const Eigen::Vector3d surface = camera + ray * t;
                    const Eigen::Vector3d n = (surface - planet) / kPlanet;
                    // Skips the planet's edge, where the surface is turned more than 60° from the
                    // view.
                    if (n.dot(-ray) < 0.5) {
                        continue;
                    }
                    // Solves for the step towards the Sun that reaches the ring plane, and rho is
                    // the distance from the planet's centre there. A negative s means the plane
                    // lies on the side away from the Sun, so the rings cannot shade this point.
                    const double s = -(surface - planet).dot(normal) / toSun.dot(normal);
                    const double rho = (surface + s * toSun - planet).norm();
                    const bool shadowed = s > 0.0 && rho > inner + ringMargin && rho < outer - ringMargin;
                    const bool lit = s <= 0.0 || rho < inner - ringMargin || rho > outer + ringMargin;
                    // Neither flag is set where the crossing point is within the margin of a ring
                    // edge, and the shade there is not predicted.
                    if (!shadowed && !lit) {
                        continue;
                    }
                    planetShadowed = planetShadowed || shadowed;
                    planetLit = planetLit || lit;
                    const double expected
                        = std::min(255.0, 255.0 * (kAmbient + (lit ? std::max(0.0, n.dot(toSun)) : 0.0)));
                    EXPECT_NEAR(pixel[0], std::lround(expected), 2) << "planet " << x << ", " << y;
                    continue;
                }
                if (!fromLitSide || hitsPlanet || onPlane.norm() < inner + ringMargin
                    || onPlane.norm() > outer - ringMargin) {
                    continue;
                }
                // The ring, dark where the planet stands between it and the Sun.
                const double across = (onPlane - onPlane.dot(toSun) * toSun).norm();
                const bool behind = onPlane.dot(toSun) < 0.0;
                if (behind && across < kPlanet - margin) {
                    ringShadowed = true;
                    EXPECT_NEAR(pixel[0], ringDark, 2) << "ring " << x << ", " << y;
                } else if (!behind || across > kPlanet + margin) {
                    ringLit = true;
                    // The lit ring's exact brightness is not modelled, so it need only stand
                    // clearly above the shadowed value of 50.
                    EXPECT_GT(pixel[0], ringDark + 20) << "ring " << x << ", " << y;
                }
            }
        }
    }
    EXPECT_TRUE(ringShadowed && ringLit && planetLit);
    // From this side the visible part of the planet lies on the sunward side of the ring plane, so
    // s is negative throughout and no ring shadow can be in view.
    EXPECT_FALSE(planetShadowed);
}

TEST_F(UniverseRendererShadowTest, TranslucentRingsLeaveDepthWritesOnForTheNextFrame)
{
    // A lit white globe seen from the Sun's side inside its rings, which are
    // drawn last and blended, with depth writes off. If they stayed off, the
    // next frame's clear would keep the old depths and the globe would fail
    // its depth test from the second frame on.
    constexpr double kPlanet = 6e4;
    const Eigen::Vector3d planet(0, 0, -kDistance);
    addLight("sun", Eigen::Vector3d::Zero(), LightSource::DistantLight);
    addBody("planet", planet, whiteGlobe(kPlanet));
    const CountedPtr<tavril::TextureMap> ringTexture = whiteRingTexture();
    ASSERT_NE(ringTexture, nullptr);
    auto rings = makeCounted<tavril::PlanetaryRings>(float(1.2 * kPlanet), float(2.5 * kPlanet));
    rings->setTexture(ringTexture.get());
    addBody("rings", planet, rings);

    UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    renderer.setAmbientLight(Spectrum(0.2, 0.2, 0.2));
    // The first frame starts without leftovers, so a depth mask left off would first be seen in
    // its own query and then as a missing globe in the frames after.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(render(renderer, planet + Eigen::Vector3d(0, 0, 4e5), Eigen::Quaterniond::Identity(),
                      ViewProjection::createPerspective(float(50.0 * EIGEN_PI / 180.0), 1.0f, 1.0f, 1e12f)),
            0);
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_TRUE);
        // The globe's centre faces the Sun: fully lit.
        EXPECT_EQ(readPixels(kSize / 2, kSize / 2, 1, 1)[0], 255);
    }
}
