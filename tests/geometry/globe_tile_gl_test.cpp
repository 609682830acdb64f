/*
 * Draws globes built from quadtree tiles into a real framebuffer and compares the pixels with
 * colours worked out independently from the geometry of a unit sphere. The fixture owns the render
 * context, the tile pool and a material. A test sets the view on the context first, then builds
 * the two root trees from it, then renders them and reads pixels back. Other tests replace the
 * tiled map or the layer with recorders and check which tiles are requested or visited.
 */
#include "tavril/geometry/globe_tile.h"

#include "common/constants.h"
#include "tavril/geometry/world_layer.h"
#include "tavril/render/hierarchical_tiled_map.h"
#include "tavril/render/lighting_environment.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/render/view_projection.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/sky_view.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using tavril::CountedPtr;
using tavril::createRootTiles;
using tavril::GlobeTile;
using tavril::GlobeTilePool;
using tavril::HierarchicalTiledMap;
using tavril::makeCounted;
using tavril::Material;
using tavril::RenderContext;
using tavril::Spectrum;
using tavril::TextureMap;
using tavril::TextureProperties;
using tavril::TextureSubrect;
using tavril::ViewProjection;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

// One number serves as both width and height, so the viewport is square.
constexpr int Size = testsupport::GLTestContext::Width;
const Eigen::Vector3f UnitAxes(1.0f, 1.0f, 1.0f);

using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// A map whose tiles are whatever the test says, recording every request.
class TestTiledMap : public HierarchicalTiledMap {
public:
    TestTiledMap()
        : HierarchicalTiledMap(nullptr, 512)
    {
    }

    // The request is recorded before the answer is worked out, so lookups that yield nothing count
    // too. With no answer set, the map returns a default subrect.
    TextureSubrect tile(std::uint32_t level, std::uint32_t column, std::uint32_t row) override
    {
        requests.emplace_back(level, column, row);
        return answer ? answer(level, column, row) : TextureSubrect();
    }
    std::string tileResourceName(std::uint32_t, std::uint32_t, std::uint32_t) override { return {}; }
    bool tileExists(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }

    std::function<TextureSubrect(std::uint32_t, std::uint32_t, std::uint32_t)> answer;
    std::vector<Key> requests;
};

class RecordingLayer : public tavril::WorldLayer {
public:
    // Keeps the tiles in the order of the visits and does not drop repeats, so a leaf visited
    // twice can be noticed.
    void renderTile(RenderContext&, const tavril::WorldGeometry*, const GlobeTile* tile) override
    {
        tiles.push_back(tile);
    }
    std::vector<const GlobeTile*> tiles;
};

// Gives a unit vector with z to the north: longitude 0, latitude 0 is +x, and 90 degrees east is
// +y.
Eigen::Vector3d direction(double longitudeDegrees, double latitudeDegrees)
{
    const double lon = longitudeDegrees * kPi / 180.0;
    const double lat = latitudeDegrees * kPi / 180.0;
    return { std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat), std::sin(lat) };
}

// Rotation from the globe's frame to eye coordinates looking along −forward,
// east of the viewed point to the right.
Eigen::Matrix3d viewRotation(const Eigen::Vector3d& forward, const Eigen::Vector3d& upHint)
{
    // The third row is the reverse of forward, so forward itself lands on eye -z, the axis OpenGL
    // looks along. The hint must not be parallel to forward, because the cross product would then
    // be zero and could not be normalized.
    const Eigen::Vector3d back = -forward.normalized();
    const Eigen::Vector3d right = upHint.cross(back).normalized();
    const Eigen::Vector3d up = back.cross(right);
    Eigen::Matrix3d rotation;
    rotation.row(0) = right;
    rotation.row(1) = up;
    rotation.row(2) = back;
    return rotation;
}

// A texture of width × height texels, each of its own colour, sampled nearest.
std::vector<std::uint8_t> texelColor(int x, int y)
{
    // Neighbouring columns differ by 15 in red and neighbouring rows by 15 in green, far more than
    // the tolerance of near(), so a match identifies the texel. Sixteen texels a side still fit in
    // a byte: 8 + 15 * 15 = 233.
    return { std::uint8_t(8 + 15 * x), std::uint8_t(8 + 15 * y), std::uint8_t(200 - 10 * ((x + y) % 4)), 255 };
}

CountedPtr<TextureMap> distinctTexelTexture(int width, int height)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto color = texelColor(x, y);
            pixels.insert(pixels.end(), color.begin(), color.end());
        }
    }
    // Clamping, no mipmaps and nearest filtering together keep texel colours unmixed, so a pixel
    // shows exactly one entry of the table.
    TextureProperties properties(TextureProperties::Clamp);
    properties.useMipmaps = false;
    auto texture = makeCounted<TextureMap>("", nullptr, properties);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    EXPECT_TRUE(texture->generate(pixels.data(), pixels.size(), width, height, TextureMap::R8G8B8A8));
    // The filters are set directly on the GL object, so this has to follow generate(), which fills
    // the texture, and the texture must be bound while they change.
    glBindTexture(GL_TEXTURE_2D, texture->handle());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Allows 2 steps per colour channel for rounding and ignores alpha.
bool near(const Rgba& pixel, const std::vector<std::uint8_t>& expected)
{
    for (int c = 0; c < 3; ++c) {
        if (std::abs(int(pixel[c]) - int(expected[c])) > 2) {
            return false;
        }
    }
    return true;
}

std::string describe(const Rgba& pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

// Writes the framebuffer as a binary PPM into $ORRELIS_SCREENSHOT_DIR when set.
void saveScreenshot(const std::string& name)
{
    const char* directory = std::getenv("ORRELIS_SCREENSHOT_DIR");
    if (!directory) {
        return;
    }
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, Size, Size);
    std::ofstream out(std::string(directory) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << Size << " " << Size << "\n255\n";
    // OpenGL returns the bottom row first while PPM starts at the top, hence the descending loop.
    // Three of every four bytes are written, which drops alpha.
    for (int y = Size - 1; y >= 0; --y) {
        for (int x = 0; x < Size; ++x) {
            out.write(reinterpret_cast<const char*>(&pixels[4 * (y * Size + x)]), 3);
        }
    }
}

// Six culling planes of a view, in the globe's frame, with unit normals.
void frustumPlanes(const Eigen::Matrix4f& projectionModelView, Eigen::Vector4f planes[6])
{
    // A point is inside the view when -w <= x <= w, and likewise for y and z, in clip space. Each
    // bound is a sum or difference of the w row and another row: w + x >= 0 gives row 3 plus row
    // 0. The dot product of a plane with (x, y, z, 1) is therefore positive inside.
    const Eigen::Matrix4f& m = projectionModelView;
    const Eigen::Vector4f rows[6] = { m.row(3) + m.row(0), m.row(3) - m.row(0), m.row(3) + m.row(1),
        m.row(3) - m.row(1), m.row(3) + m.row(2), m.row(3) - m.row(2) };
    for (int p = 0; p < 6; ++p) {
        // Dividing all four components by the length of the normal turns that dot product into a
        // true distance.
        planes[p] = rows[p] / rows[p].head<3>().norm();
    }
}

void collectLeaves(const GlobeTile* tile, std::vector<const GlobeTile*>& leaves)
{
    // A culled tile ends the descent, so split tiles below it contribute no leaves even though
    // they exist.
    if (tile->culled) {
        return;
    }
    if (tile->isSplit()) {
        for (const GlobeTile* child : tile->children) {
            collectLeaves(child, leaves);
        }
    } else {
        leaves.push_back(tile);
    }
}

class GlobeTileGLTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Captures the log during context creation; its text is shown only if creation fails.
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        rc->setViewportSize(Size, Size);
        glViewport(0, 0, Size, Size);
        rc->resetModelView();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Back faces culled: only triangles counter-clockwise seen from outside show.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        material.diffuse = Spectrum::White();
    }

    void TearDown() override
    {
        glDisable(GL_CULL_FACE);
        rc.reset();
        RenderContext::releaseAll();
    }

    // An orthographic view of the unit sphere from far along viewDirection.
    void orthographicView(const Eigen::Vector3d& viewDirection, const Eigen::Vector3d& upHint)
    {
        // The argument points from the globe to the viewer, so it is negated to become the
        // direction of sight. The rotation is kept in the fixture because pixelOf() and the tests
        // need it to map between globe and screen.
        rotation = viewRotation(-viewDirection, upHint);
        // There is no translation: the eye frame is centred on the globe, and the depth range from
        // -4 to 4 holds the whole unit sphere.
        rc->setProjection(ViewProjection::createOrthographic(-Half, Half, -Half, Half, -4.0f, 4.0f));
        Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
        modelView.topLeftCorner<3, 3>() = rotation.cast<float>();
        rc->setModelView(modelView);
        // The size of one pixel in globe units: the view is 2.2 units wide across Size pixels.
        rc->setPixelSize(2.0f * Half / Size);
    }

    // Builds the tree for an eye and the current view.
    std::pair<GlobeTile*, GlobeTile*> tessellate(const Eigen::Vector3f& eye)
    {
        Eigen::Vector4f planes[6];
        // The planes come from the matrices currently in the context, so the projection,
        // model-view and pixel size must be set before this is called.
        frustumPlanes(rc->projection() * rc->modelview(), planes);
        const auto roots = createRootTiles(&pool, UnitAxes);
        // Both halves of the globe get the same eye and planes; the returned pair has to be
        // rendered as two trees to cover the sphere.
        roots.first->tessellate(eye, planes, UnitAxes, 0.5f, rc->pixelSize());
        roots.second->tessellate(eye, planes, UnitAxes, 0.5f, rc->pixelSize());
        return roots;
    }

    // Screen pixel of a point of the globe under the orthographic view.
    Eigen::Vector2d pixelOf(const Eigen::Vector3d& point) const
    {
        // Eye coordinates from -1.1 to 1.1 map to 0 to Size, so the globe's centre falls at Size /
        // 2. Rows count from the bottom, as in OpenGL window coordinates.
        const Eigen::Vector3d eye = rotation * point;
        return { (eye.x() / Half + 1.0) * 0.5 * Size, (eye.y() / Half + 1.0) * 0.5 * Size };
    }

    // Half the width of the orthographic view. Slightly more than the unit radius, so the entire
    // disc shows with a margin around it.
    static constexpr float Half = 1.1f;
    std::unique_ptr<RenderContext> rc;
    GlobeTilePool pool;
    Material material;
    // Turns globe coordinates into eye coordinates; its transpose turns them back.
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
};

TEST_F(GlobeTileGLTest, WholeTextureShowsTheTexelOfEachDirection)
{
    constexpr int TexWidth = 8;
    constexpr int TexHeight = 4;
    auto texture = distinctTexelTexture(TexWidth, TexHeight);
    material.setBaseTexture(texture.get());

    struct View {
        double longitude;
        double latitude;
    };
    // Facing east–west and north–south runs, the ±180° seam and a pole.
    const View views[] = { { 0, 0 }, { 100, 35 }, { 180, 0 }, { -120, -40 }, { 30, 85 } };
    for (const View& view : views) {
        SCOPED_TRACE("view from " + std::to_string(view.longitude) + ", " + std::to_string(view.latitude));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const Eigen::Vector3d toViewer = direction(view.longitude, view.latitude);
        // Near a pole the z axis is almost parallel to the line of sight and would give a poor up
        // direction. At latitude 85 the z component is about 0.996, so x is used instead.
        const Eigen::Vector3d upHint
            = std::abs(toViewer.z()) > 0.9 ? Eigen::Vector3d::UnitX() : Eigen::Vector3d::UnitZ();
        orthographicView(toViewer, upHint);
        // The projection is orthographic, so this eye at three radii affects how the tree is built
        // and not where a point lands on the screen.
        const auto roots = tessellate((toViewer * 3.0).cast<float>());
        rc->bindMaterial(material);
        roots.first->render(*rc, 0);
        roots.second->render(*rc, 0);
        if (view.longitude == 180) {
            saveScreenshot("globe_whole_texture_seam");
        }

        // The texel the direction through a pixel centre falls in, −1 off the disc's inner part.
        const auto texelAt = [&](double px, double py) -> std::pair<int, int> {
            const double x = (px / Size * 2.0 - 1.0) * Half;
            const double y = (py / Size * 2.0 - 1.0) * Half;
            const double r2 = x * x + y * y;
            if (r2 > 0.95 * 0.95) {
                return { -1, -1 };
            }
            // The pixel gives x and y, and the unit sphere gives the z that faces the viewer. The
            // transposed rotation takes that point back to the globe's frame.
            const Eigen::Vector3d p = rotation.transpose() * Eigen::Vector3d(x, y, std::sqrt(1.0 - r2));
            // Longitude -180 to 180 becomes s from 0 to 1, and the north pole has t = 0. At
            // longitude 100, latitude 35, s is 0.778 and t is 0.306, which is column 6 and row 1
            // of the 8 by 4 texture.
            const double s = 0.5 + std::atan2(p.y(), p.x()) / (2.0 * kPi);
            const double t = 0.5 - std::asin(p.z()) / kPi;
            // At exactly +180 degrees s is 1, which would name column 8; the minimum keeps it in
            // the last column, and does the same for the last row.
            return { std::min(int(s * TexWidth), TexWidth - 1), std::min(int(t * TexHeight), TexHeight - 1) };
        };
        int checked = 0;
        std::set<std::pair<int, int>> texelsSeen;
        for (int py = 0; py < Size; py += 3) {
            for (int px = 0; px < Size; px += 3) {
                const auto texel = texelAt(px + 0.5, py + 0.5);
                if (texel.first < 0) {
                    continue;
                }
                // Away from texel borders, where the facets' chords and rounding decide.
                bool interior = true;
                // Samples a 3 by 3 grid with steps of 3 pixels and stops at the first point that
                // falls in another texel or off the inner disc.
                for (int d = -3; d <= 3 && interior; d += 3) {
                    for (int e = -3; e <= 3 && interior; e += 3) {
                        interior = texelAt(px + 0.5 + d, py + 0.5 + e) == texel;
                    }
                }
                if (!interior) {
                    continue;
                }
                const Rgba pixel = readPixel(px, py);
                const auto expected = texelColor(texel.first, texel.second);
                ASSERT_TRUE(near(pixel, expected)) << "pixel " << px << ", " << py << " shows " << describe(pixel)
                                                   << ", texel " << texel.first << ", " << texel.second;
                ++checked;
                texelsSeen.insert(texel);
            }
        }
        // Guards against passing by skipping: enough pixels must have been compared and at least
        // four different texels seen.
        EXPECT_GT(checked, 500);
        EXPECT_GE(texelsSeen.size(), 4u);
    }
}

TEST_F(GlobeTileGLTest, LowViewOverLeavesOfSeveralLevelsShowsNoCracks)
{
    // 300 km over a 6378 km globe, looking 60° up from the nadir: the limb crosses the view.
    const Eigen::Vector3d down = -direction(20, 10);
    // 1 + 300 / 6378 is about 1.047 globe radii.
    const Eigen::Vector3d eye = direction(20, 10) * 1.047;
    // Removing the part of the z axis that lies along down leaves the direction to the north in
    // the ground plane below the eye.
    const Eigen::Vector3d north = Eigen::Vector3d::UnitZ() - down * down.dot(Eigen::Vector3d::UnitZ());
    const Eigen::Vector3d forward
        = (std::cos(kPi / 3.0) * down + std::sin(kPi / 3.0) * north.normalized()).normalized();
    // Forward is 60 degrees away from down, so the reverse of down is a usable up hint. The limb
    // lies asin(1 / 1.047), about 73 degrees, from the nadir, inside the vertical span of 30 to 90
    // degrees.
    const Eigen::Matrix3d view = viewRotation(forward, -down);
    const float fovY = float(kPi / 3.0);
    rc->setProjection(ViewProjection::createPerspective(fovY, 1.0f, 0.001f, 10.0f));
    Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
    modelView.topLeftCorner<3, 3>() = view.cast<float>();
    // The rotation acts before the translation, so the eye has to be rotated too. The product is
    // formed in double and only the result is narrowed to float.
    modelView.topRightCorner<3, 1>() = -(view * eye).cast<float>();
    rc->setModelView(modelView);
    // For a perspective view this is the width of a pixel at distance 1 from the eye.
    rc->setPixelSize(2.0f * std::tan(fovY / 2.0f) / Size);
    const auto roots = tessellate(eye.cast<float>());

    std::vector<const GlobeTile*> leaves;
    collectLeaves(roots.first, leaves);
    collectLeaves(roots.second, leaves);
    std::set<int> levels;
    for (const GlobeTile* leaf : leaves) {
        levels.insert(leaf->level);
    }
    // Cracks would open where leaves of different levels meet, so the check below means something
    // only if several levels are present.
    EXPECT_GE(levels.size(), 3u);

    // These factors give 255, 127.5 and 63.75, which is the 255, 128, 64 looked for below. Black
    // is the clear colour, so a gap in the surface stands out.
    material.diffuse = Spectrum(1.0f, 0.5f, 0.25f);
    rc->bindMaterial(material);
    roots.first->render(*rc, 0);
    roots.second->render(*rc, 0);
    saveScreenshot("globe_low_view");

    const double tanHalf = std::tan(fovY / 2.0);
    const auto hits = [&](double px, double py) {
        const Eigen::Vector3d ray
            = view.transpose() * Eigen::Vector3d((px / Size * 2 - 1) * tanHalf, (py / Size * 2 - 1) * tanHalf, -1.0);
        const Eigen::Vector3d d = ray.normalized();
        // Solves |eye + t * d| = 1 for the unit sphere. A negative b means the globe lies ahead,
        // and b * b - (|eye|^2 - 1) is positive when the ray crosses it. Straight down, b is
        // -1.047 and the expression is 1.096 - 0.096 = 1.
        const double b = eye.dot(d);
        return b < 0.0 && b * b - (eye.squaredNorm() - 1.0) > 0.0;
    };
    int surface = 0;
    int sky = 0;
    for (int py = 0; py < Size; ++py) {
        for (int px = 0; px < Size; ++px) {
            bool allHit = true;
            bool noneHit = true;
            for (int d = -2; d <= 2; d += 2) {
                for (int e = -2; e <= 2; e += 2) {
                    const bool hit = hits(px + 0.5 + d, py + 0.5 + e);
                    allHit = allHit && hit;
                    noneHit = noneHit && !hit;
                }
            }
            // Nine rays spread over 2 pixels either way must agree. Pixels on the limb, where flat
            // facets and the true sphere differ, are left out.
            if (!allHit && !noneHit) {
                continue;
            }
            const Rgba pixel = readPixel(px, py);
            if (allHit) {
                ASSERT_TRUE(near(pixel, { 255, 128, 64 }))
                    << "crack at " << px << ", " << py << ": " << describe(pixel);
                ++surface;
            } else {
                ASSERT_TRUE(near(pixel, { 0, 0, 0 })) << "outside the limb at " << px << ", " << py;
                ++sky;
            }
        }
    }
    EXPECT_GT(surface, 10000);
    EXPECT_GT(sky, 5000);
}

TEST_F(GlobeTileGLTest, LayerGetsEachVisibleLeafOnceAndCulledChildrenAreNotDrawn)
{
    // Only the half towards longitude −2.7° is in view (its edge, the
    // meridian of 87.3°, is off the tile grid) and the eye flies low just
    // inside that edge: culled tiles beyond it are split to keep neighbouring
    // levels within one.
    const Eigen::Vector3d normal = direction(-2.7, 0);
    Eigen::Vector4f planes[6];
    // All six planes are the same one through the globe's centre, so the visible region is exactly
    // a hemisphere.
    for (auto& plane : planes) {
        plane = Eigen::Vector4f(float(normal.x()), float(normal.y()), 0.0f, 0.0f);
    }
    const auto roots = createRootTiles(&pool, UnitAxes);
    const Eigen::Vector3f eye = (direction(87.29, 0) * 1.00002).cast<float>();
    roots.first->tessellate(eye, planes, UnitAxes, 0.5f, 0.001f);
    roots.second->tessellate(eye, planes, UnitAxes, 0.5f, 0.001f);

    int forced = 0;
    std::vector<const GlobeTile*> stack = { roots.first, roots.second };
    std::vector<const GlobeTile*> visibleLeaves;
    // Walks culled branches as well, unlike collectLeaves(), because the split tiles to be counted
    // are hidden ones.
    while (!stack.empty()) {
        const GlobeTile* tile = stack.back();
        stack.pop_back();
        if (tile->isSplit()) {
            forced += tile->culled ? 1 : 0;
            for (const GlobeTile* child : tile->children) {
                // Once a tile is culled its children must be culled too; otherwise drawing that
                // stops at the parent would lose visible ones.
                EXPECT_TRUE(!tile->culled || child->culled);
                stack.push_back(child);
            }
        } else if (!tile->culled) {
            visibleLeaves.push_back(tile);
        }
    }
    // Shows that the eye position really produced split tiles that are culled; without them the
    // checks below would not cover that case.
    EXPECT_GT(forced, 0);

    RecordingLayer layer;
    roots.first->renderLayer(*rc, nullptr, &layer);
    roots.second->renderLayer(*rc, nullptr, &layer);
    // Multisets ignore the order of visits but still count repeats, so a leaf visited twice fails
    // the comparison.
    EXPECT_EQ(std::multiset<const GlobeTile*>(layer.tiles.begin(), layer.tiles.end()),
        std::multiset<const GlobeTile*>(visibleLeaves.begin(), visibleLeaves.end()));

    TestTiledMap map;
    roots.first->renderTiled(*rc, material, &map, GlobeTile::NormalsFlag);
    roots.second->renderTiled(*rc, material, &map, GlobeTile::NormalsFlag);
    // The map has no answers set, yet each visible leaf is expected to ask for just one tile, and
    // culled leaves for none.
    EXPECT_EQ(map.requests.size(), visibleLeaves.size());
}

TEST_F(GlobeTileGLTest, TiledLeavesAskForCoarserTilesByApparentSize)
{
    const Eigen::Vector3d toViewer = direction(45, 20);
    orthographicView(toViewer, Eigen::Vector3d::UnitZ());
    const auto roots = tessellate((toViewer * 1.02).cast<float>());
    std::vector<const GlobeTile*> leaves;
    collectLeaves(roots.first, leaves);
    collectLeaves(roots.second, leaves);

    struct Case {
        float projectedSize;
        std::uint32_t climb;
    };
    // 512-pixel tiles: 100 px gives k = 5 → 2 → 1 → 0, three levels; 0 px goes to level 0.
    const Case cases[] = { { 100.0f, 3 }, { 0.0f, 1000 }, { 600.0f, 0 } };
    for (const Case& c : cases) {
        std::vector<Key> expected;
        bool deepEnough = false;
        for (const GlobeTile* leaf : leaves) {
            // The size found by tessellate() is overwritten so that the expected climb is known in
            // advance. The cast is needed because collectLeaves() hands out const pointers.
            const_cast<GlobeTile*>(leaf)->projectedSize = c.projectedSize;
            // The climb cannot pass level 0, so it is capped at the leaf's own level; this also
            // turns 1000 into a legal shift count.
            const std::uint32_t up = std::min<std::uint32_t>(c.climb, leaf->level);
            deepEnough = deepEnough || leaf->level > int(c.climb);
            // Each level up halves column and row. A leaf at level 5 in column 13 that climbs 3
            // levels asks for level 2, column 13 >> 3 = 1.
            expected.emplace_back(std::uint32_t(leaf->level) - up, leaf->column >> up, leaf->row >> up);
        }
        if (c.climb == 3) {
            // At least one leaf must lie deeper than 3, or every leaf would end at level 0 and a
            // climb of three could not be told from a longer one.
            EXPECT_TRUE(deepEnough);
        }
        TestTiledMap map;
        roots.first->renderTiled(*rc, material, &map, GlobeTile::NormalsFlag);
        roots.second->renderTiled(*rc, material, &map, GlobeTile::NormalsFlag);
        // Several leaves may share one coarse tile, and each of them asks for it, so the repeats
        // have to match as well.
        EXPECT_EQ(std::multiset<Key>(map.requests.begin(), map.requests.end()),
            std::multiset<Key>(expected.begin(), expected.end()))
            << "projected size " << c.projectedSize;
    }
}

TEST_F(GlobeTileGLTest, LeafTwoLevelsBelowItsTileShowsItsCellOfTheRectangle)
{
    constexpr int TexSize = 16;
    auto texture = distinctTexelTexture(TexSize, TexSize);
    TestTiledMap map;
    map.answer = [&](std::uint32_t, std::uint32_t, std::uint32_t) {
        TextureSubrect rect;
        rect.texture = texture.get();
        // The tile takes up the middle half of the texture, texels 4 to 11 of 16, so ignoring the
        // subrect would show the wrong colours.
        rect.uMin = 0.25f;
        rect.vMin = 0.25f;
        rect.uMax = 0.75f;
        rect.vMax = 0.75f;
        return rect;
    };

    // Level-2 leaves over the eastern hemisphere, each asking two levels up.
    const Eigen::Vector4f open[6]
        = { { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 } };
    const auto roots = createRootTiles(&pool, UnitAxes);
    roots.second->split(open, UnitAxes);
    for (GlobeTile* child : roots.second->children) {
        child->split(open, UnitAxes);
    }
    std::vector<const GlobeTile*> leaves;
    collectLeaves(roots.first, leaves);
    collectLeaves(roots.second, leaves);
    for (const GlobeTile* leaf : leaves) {
        // 512 / 200 gives 2, which halves to 1 and then 0: two levels up, from level 2 to level 0.
        const_cast<GlobeTile*>(leaf)->projectedSize = 200.0f;
    }

    // Tiled surfaces carry normals and are lit: through fixed function, a
    // white ambient light shows the texture as it is.
    {
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(false, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
    }
    // The new context starts without the fixture's settings, so the viewport size, lights and view
    // are all set after it has been created.
    rc->setViewportSize(Size, Size);
    rc->setActiveLightCount(0);
    rc->setAmbientLight(Spectrum::White());
    const Eigen::Vector3d toViewer = direction(90, 0);
    orthographicView(toViewer, Eigen::Vector3d::UnitZ());
    roots.first->renderTiled(*rc, material, &map, GlobeTile::NormalsFlag);
    roots.second->renderTiled(*rc, material, &map, GlobeTile::NormalsFlag);
    saveScreenshot("globe_tiled_cells");

    int checked = 0;
    for (const GlobeTile* leaf : leaves) {
        // The western root was never split and is still a level 0 leaf; the cell arithmetic below
        // holds for level 2 only.
        if (leaf->level != 2) {
            continue;
        }
        for (double fi : { 0.25, 0.75 }) {
            for (double fj : { 0.25, 0.75 }) {
                // West, south and extent count in half turns, so multiplying by pi gives radians.
                // A level 2 leaf has an extent of 0.25, or 45 degrees.
                const double lon = (leaf->west + fi * leaf->extent) * kPi;
                const double lat = (leaf->south + fj * leaf->extent) * kPi;
                const Eigen::Vector3d point(
                    std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat), std::sin(lat));
                // Leaves out points more than about 66 degrees from the centre of the view,
                // including those on the far side.
                if (point.dot(toViewer) < 0.4) {
                    continue;
                }
                const Eigen::Vector2d pixel = pixelOf(point);
                // Half the texture is shared by four leaves a side, so a cell is 0.125 wide, or 2
                // texels. The fractions 0.25 and 0.75 then hit texel centres, the points least
                // affected by rounding.
                const double cellWidth = 0.5 / 4.0;
                // With column % 4 = 1 and fi = 0.25, s is 0.25 + 0.125 + 0.03125 = 0.40625, which
                // is 6.5 texels and so column 6.
                const double s = 0.25 + (leaf->column % 4) * cellWidth + fi * cellWidth;
                // Rows count from the south but t runs down from the north, hence the subtraction
                // from 1. Row 0 with fj = 0.25 gives 0.71875, texel row 11.
                const double t = 1.0 - (0.25 + (leaf->row % 4) * cellWidth + fj * cellWidth);
                const auto expected = texelColor(int(s * TexSize), int(t * TexSize));
                const Rgba shown = readPixel(int(pixel.x()), int(pixel.y()));
                EXPECT_TRUE(near(shown, expected))
                    << "leaf " << leaf->column << ", " << leaf->row << " at " << fi << ", " << fj << " shows "
                    << describe(shown) << ", expected texel " << int(s * TexSize) << ", " << int(t * TexSize);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 8);
    for (const Key& request : map.requests) {
        // Each request, including the western root's own, must have reached level 0.
        EXPECT_EQ(std::get<0>(request), 0u);
    }
}

TEST_F(GlobeTileGLTest, BaseAndNormalTilesAreBroughtToOneLevel)
{
    auto baseTexture = distinctTexelTexture(4, 4);
    auto normalTexture = distinctTexelTexture(4, 4);
    const Eigen::Vector4f open[6]
        = { { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 } };
    const auto roots = createRootTiles(&pool, UnitAxes);
    roots.second->split(open, UnitAxes);
    roots.second->children[GlobeTile::NorthEast]->split(open, UnitAxes);
    const GlobeTile* leaf = roots.second->children[GlobeTile::NorthEast]->children[GlobeTile::SouthWest];
    // Larger than the 512-pixel tile, so the leaf begins with a request at its own level 2 and
    // does not climb for size.
    const_cast<GlobeTile*>(leaf)->projectedSize = 1000.0f;

    // The base map has every tile; the normal map only level 0, so that at
    // level 2 it falls back two levels and at level 1 one.
    const auto whole = [](TextureMap* texture, float width, std::uint32_t column, std::uint32_t row) {
        TextureSubrect rect;
        rect.texture = texture;
        // The modulus picks the cell inside the coarser tile. For a width of 0.25 there are four
        // cells a side, so column 5 is cell 1 and starts at 0.25; for a width of 1 the cell is
        // always the whole texture.
        rect.uMin = (column % std::uint32_t(1.0f / width)) * width;
        rect.vMin = (row % std::uint32_t(1.0f / width)) * width;
        rect.uMax = rect.uMin + width;
        rect.vMax = rect.vMin + width;
        return rect;
    };
    TestTiledMap baseMap;
    baseMap.answer = [&](std::uint32_t, std::uint32_t column, std::uint32_t row) {
        // A full-width rectangle at every level means the base map never falls back.
        return whole(baseTexture.get(), 1.0f, column, row);
    };
    TestTiledMap normalMap;
    normalMap.answer = [&](std::uint32_t level, std::uint32_t column, std::uint32_t row) {
        // A width of 1 / 2^level describes a part of the level 0 tile: a quarter at level 2, the
        // whole at level 0.
        return whole(normalTexture.get(), 1.0f / float(1u << level), column, row);
    };
    leaf->renderTiledWithNormals(*rc, material, &baseMap, &normalMap);
    // The first pair of requests finds the normal map two levels coarser than the base map. Both
    // are then asked again two levels up, where each has a full tile, and level 1 is not asked
    // for.
    const std::vector<Key> expected = { Key(2, leaf->column, leaf->row), Key(0, leaf->column >> 2, leaf->row >> 2) };
    EXPECT_EQ(baseMap.requests, expected);
    EXPECT_EQ(normalMap.requests, expected);
    // The call leaves the chosen textures in the material it was given.
    EXPECT_EQ(material.baseTexture.get(), baseTexture.get());
    EXPECT_EQ(material.normalTexture.get(), normalTexture.get());
}

} // namespace

// A textured globe through the lit program in perspective: day side, night
// side and the specular highlight against Blinn-Phong at pixels inside the
// texels (texel × (ambient + cos) + specular), as a planet is drawn.
TEST_F(GlobeTileGLTest, LitTexturedGlobeFollowsTheShadingFormulas)
{
    constexpr int TexWidth = 8;
    constexpr int TexHeight = 4;
    auto texture = distinctTexelTexture(TexWidth, TexHeight);
    const float ambient = 0.1f;
    const double exponent = 30.0;
    const Eigen::Vector3d specular(0.4, 0.4, 0.4);
    const Eigen::Vector3d sun = direction(60.0, 25.0);
    material.setBaseTexture(texture.get());
    material.specular = Spectrum(0.4f, 0.4f, 0.4f);
    material.specularPower = float(exponent);
    const double fovY = 30.0 * kPi / 180.0;
    const Eigen::Vector3d camera = direction(-10.0, 10.0) * 4.0;
    // The camera sits 4 radii out and looks at the centre of the globe.
    rotation = viewRotation(-camera, Eigen::Vector3d::UnitZ());
    // Lights are given in camera space, as the renderer gives them.
    rc->setAmbientLight(Spectrum(ambient, ambient, ambient));
    tavril::RenderLight light;
    light.kind = tavril::DistantLight;
    // The rotation alone is applied, without the camera's offset: for a distant light only the
    // direction matters.
    light.position = (rotation * sun * 1000.0).cast<float>();
    light.color = Spectrum::White();
    rc->setLight(0, light);
    rc->setActiveLightCount(1);

    rc->setProjection(ViewProjection::createPerspective(float(fovY), 1.0f, 1.0f, 10.0f));
    Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
    modelView.topLeftCorner<3, 3>() = rotation.cast<float>();
    modelView.topRightCorner<3, 1>() = (-(rotation * camera)).cast<float>();
    rc->setModelView(modelView);
    rc->setPixelSize(float(2.0 * std::tan(fovY / 2.0) / Size));
    const auto roots = tessellate(camera.cast<float>());
    rc->setVertexInfo(tavril::VertexLayout::PositionNormalTexLayout());
    rc->bindMaterial(material);
    roots.first->render(*rc, GlobeTile::NormalsFlag);
    roots.second->render(*rc, GlobeTile::NormalsFlag);
    testsupport::saveScreenshot("globe_lit_textured");

    // The distance to the image plane measured in pixels, which lets a pixel offset from the
    // centre be used directly as the x and y of a ray.
    const double focal = Size / 2.0 / std::tan(fovY / 2.0);
    int dayPixels = 0;
    int nightPixels = 0;
    int highlightPixels = 0;
    for (int py = 4; py < Size; py += 8) {
        for (int px = 4; px < Size; px += 8) {
            // The ray through the pixel centre, in the globe's frame.
            const Eigen::Vector3d ray
                = rotation.transpose() * Eigen::Vector3d(px + 0.5 - Size / 2.0, py + 0.5 - Size / 2.0, -focal);
            const Eigen::Vector3d u = ray.normalized();
            const double b = camera.dot(u);
            // The same unit sphere test as for the low view. The central ray has b = -4, so disc
            // is 16 - 16 + 1 = 1.
            const double disc = b * b - camera.squaredNorm() + 1.0;
            if (disc <= 0.0) {
                continue;
            }
            // Taking the smaller root gives the near side. For the central ray it is 4 - 1 = 3
            // units from the camera.
            const Eigen::Vector3d p = camera + (-b - std::sqrt(disc)) * u;
            const Eigen::Vector3d v = (camera - p).normalized();
            // Away from the limb and the terminator, where facets and the
            // specular clamp change fast.
            const double d = p.dot(sun);
            if (p.dot(v) < 0.4 || std::abs(d) < 0.05) {
                continue;
            }
            const double s = (0.5 + std::atan2(p.y(), p.x()) / (2.0 * kPi)) * TexWidth;
            const double t = (0.5 - std::asin(p.z()) / kPi) * TexHeight;
            // Keeps a tenth of a texel away from each border. This also rules out s near 8 at the
            // seam, so the indices below need no clamping.
            if (std::abs(s - std::round(s)) < 0.1 || std::abs(t - std::round(t)) < 0.1) {
                continue;
            }
            const auto texel = texelColor(int(s), int(t));
            // On the night side only the ambient 0.1 remains, so a channel of 200 is expected at
            // about 20.
            const double lit = ambient + std::max(0.0, d);
            const Eigen::Vector3d h = (sun + v).normalized();
            // The highlight uses the half vector between sun and viewer. The second factor fades
            // it in as the cosine goes from 0 to 0.125 and keeps it off the night side.
            const double highlight = std::pow(std::max(0.0, h.dot(p)), exponent) * std::clamp(d * 8.0, 0.0, 1.0);
            const Rgba pixel = readPixel(px, py);
            for (int c = 0; c < 3; ++c) {
                // The highlight is added on top of the lit texel and is not tinted by it, with at
                // most 255 * 0.4 = 102 per channel. The minimum matches the framebuffer, which
                // cannot store more than 255.
                const double expected = std::min(255.0, texel[c] * lit + 255.0 * specular[c] * highlight);
                EXPECT_NEAR(pixel[c], expected, 3) << "pixel (" << px << ", " << py << ") channel " << c;
            }
            (d > 0.0 ? dayPixels : nightPixels) += 1;
            // A highlight above 0.2 adds more than 20 steps to a channel, well past the tolerance
            // of 3, so such pixels really test the specular term.
            highlightPixels += highlight > 0.2 ? 1 : 0;
        }
    }
    // The loop skips many pixels, so these minimums make sure that day, night and highlight were
    // each compared somewhere.
    EXPECT_GT(dayPixels, 50);
    EXPECT_GT(nightPixels, 20);
    EXPECT_GT(highlightPixels, 0);
}
