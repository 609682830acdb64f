/*
 * Renders small meshes through a real RenderContext and judges the result by reading pixels back.
 * The fixture sets an orthographic view in which the square from -1 to 1 fills the target, and
 * clears to white, so white stands for "nothing drawn here". Helpers lay quads out as four
 * vertices in fan order; the tests wrap them in a Submesh as batches with a material index, hand
 * materials and submeshes to a MeshGeometry, render, and sample known points. One test also counts
 * program binds by swapping a global GLEW pointer, so its counters have to live one after another.
 */
#include "tavril/geometry/mesh_geometry.h"

#include "common/constants.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tavril/visualizers/mesh_instance_geometry.h"
#include "tavril/visualizers/time_switched_geometry.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/recording_texture_loader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::DrawBatch;
using tavril::makeCounted;
using tavril::Material;
using tavril::MeshGeometry;
using tavril::MeshInstanceGeometry;
using tavril::RenderContext;
using tavril::Submesh;
using tavril::TextureMap;
using tavril::TextureProperties;
using tavril::VertexData;
using tavril::VertexLayout;
using tavril::ViewProjection;
using testsupport::coloredMaterial;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

constexpr int kSize = testsupport::GLTestContext::Width;
const Rgba kRed { 255, 0, 0, 255 };
const Rgba kBlue { 0, 0, 255, 255 };
const Rgba kBlack { 0, 0, 0, 255 };
const Rgba kWhite { 255, 255, 255, 255 };

// Compares all four channels, alpha included, and allows a difference of 2 in each, since float
// colours are rounded on their way into 8-bit pixels.
bool near(const Rgba& a, const Rgba& b)
{
    for (int i = 0; i < 4; ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > 2) {
            return false;
        }
    }
    return true;
}

std::string text(const Rgba& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]);
}

// With ORRELIS_SCREENSHOT_DIR set, the framebuffer goes to <dir>/<name>.ppm
// for a look by eye.
void saveScreenshot(const std::string& name)
{
    const char* dir = std::getenv("ORRELIS_SCREENSHOT_DIR");
    if (!dir) {
        return;
    }
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << kSize << " " << kSize << "\n255\n";
    // Rows go out from the highest y down, because GL readback starts with the bottom row while a
    // PPM image starts with the top one.
    for (int y = kSize - 1; y >= 0; --y) {
        for (int x = 0; x < kSize; ++x) {
            // Pixels are four bytes apart but P6 holds three per pixel, so the alpha byte is
            // skipped.
            out.write(reinterpret_cast<const char*>(&pixels[std::size_t(y * kSize + x) * 4]), 3);
        }
    }
}

// The quad [x0, x1] × [y0, y1] at z = 0 as four positions in fan order.
void appendQuad(std::vector<Eigen::Vector3f>& positions, float x0, float y0, float x1, float y1)
{
    positions.insert(positions.end(), { { x0, y0, 0 }, { x1, y0, 0 }, { x1, y1, 0 }, { x0, y1, 0 } });
}

// Two fan triangles use four consecutive vertices: firstVertex 4 draws (4, 5, 6) and (4, 6, 7).
// The corners therefore have to go round the quad, as appendQuad and cellQuads store them.
std::unique_ptr<DrawBatch> quadAt(std::uint32_t firstVertex)
{
    return std::make_unique<DrawBatch>(DrawBatch::TriangleFan, 2, firstVertex);
}

// Cell k of a 4 × 4 grid over the [-1, 1] square: its centre.
Eigen::Vector2f cellCentre(int k)
{
    // Cells count from the bottom left, row by row: cell 0 is at (-0.75, -0.75), cell 3 at (0.75,
    // -0.75), and cell 5 at (-0.25, -0.25).
    return { -0.75f + 0.5f * float(k % 4), -0.75f + 0.5f * float(k / 4) };
}

// One quad batch per entry (grid cell, material index), with texture
// coordinates or without.
CountedPtr<Submesh> cellQuads(const std::vector<std::pair<int, std::uint32_t>>& quads, bool texCoords)
{
    // The layout has to match the floats written below: three per vertex for positions alone, five
    // once the texture coordinates are interleaved.
    const VertexLayout& layout = texCoords ? VertexLayout::PositionTexLayout() : VertexLayout::PositionLayout();
    std::vector<float> values;
    for (const auto& quad : quads) {
        const Eigen::Vector2f centre = cellCentre(quad.first);
        for (const auto& corner :
            { Eigen::Vector2f(-1, -1), Eigen::Vector2f(1, -1), Eigen::Vector2f(1, 1), Eigen::Vector2f(-1, 1) }) {
            // A half width of 0.2 makes quads 0.4 wide in cells 0.5 wide, so neighbours stay 0.1
            // apart and cannot cover each other's centre.
            const Eigen::Vector2f p = centre + 0.2f * corner;
            values.insert(values.end(), { p.x(), p.y(), 0.0f });
            if (texCoords) {
                // Maps corner values -1 and 1 to texture coordinates 0 and 1, so each quad shows
                // the whole texture once.
                values.insert(values.end(), { (corner.x() + 1) / 2, (corner.y() + 1) / 2 });
            }
        }
    }
    std::vector<unsigned char> block(values.size() * sizeof(float));
    std::memcpy(block.data(), values.data(), block.size());
    const auto vertexCount = static_cast<std::uint32_t>(4 * quads.size());
    auto submesh = makeCounted<Submesh>(std::make_unique<VertexData>(std::move(block), vertexCount, layout));
    for (std::size_t i = 0; i < quads.size(); ++i) {
        // Four vertices were written per quad, so quad i starts at vertex 4i; its batch carries
        // the material index from the same entry.
        submesh->addDrawBatch(quadAt(std::uint32_t(4 * i)), quads[i].second);
    }
    return submesh;
}

// Counts the programs made current while it lives: GLEW reaches
// glUseProgramObjectARB through a pointer that it swaps for its own.
class ProgramBindCounter {
public:
    // GLEW must have loaded its pointers before this runs, as the current one is saved here. Two
    // counters must not be alive together: the second would save countAndForward as its target,
    // and the function would then call itself without end.
    ProgramBindCounter()
        : m_saved(__glewUseProgramObjectARB)
    {
        // The forward target is set before the pointer is swapped, so countAndForward has
        // somewhere to pass a call from the first one on.
        s_forward = m_saved;
        s_count = 0;
        __glewUseProgramObjectARB = &countAndForward;
    }
    ~ProgramBindCounter() { __glewUseProgramObjectARB = m_saved; }
    ProgramBindCounter(const ProgramBindCounter&) = delete;
    ProgramBindCounter& operator=(const ProgramBindCounter&) = delete;

    // The count is static and goes back to 0 with the next counter, so read it before another one
    // is constructed.
    int count() const { return s_count; }

private:
    // A plain GL function pointer carries no object, which is why the count and the forward target
    // are static members. GLAPIENTRY gives the function the calling convention that GL entry
    // points use.
    static void GLAPIENTRY countAndForward(GLhandleARB program)
    {
        ++s_count;
        s_forward(program);
    }

    static inline PFNGLUSEPROGRAMOBJECTARBPROC s_forward = nullptr;
    static inline int s_count = 0;
    PFNGLUSEPROGRAMOBJECTARBPROC m_saved;
};

class MeshGeometryDrawing : public testsupport::GLTest {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use rc without
    // checking it.
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        // Captures the log while the context is created, so that its text can be printed if
        // creation fails.
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        rc->setViewportSize(kSize, kSize);
        rc->resetModelView();
        // With an identity model view, x and y from -1 to 1 map straight onto the viewport, which
        // expectColorAt relies on; z = 0 lies midway in the depth range.
        rc->setProjection(ViewProjection::createOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f));
        clear(kWhite);
    }

    void TearDown() override
    {
        // The fixture's own context goes first, so that none of it is left when releaseAll runs.
        rc.reset();
        RenderContext::releaseAll();
    }

    // Depth is cleared along with colour. Everything here is drawn at z = 0, and depths left by an
    // earlier render could otherwise decide what a later one shows.
    static void clear(const Rgba& color)
    {
        glClearColor(color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Pixel (x, y) of the 256 × 256 target for a point of the [-1, 1] square.
    static void expectColorAt(float x, float y, const Rgba& expected, const std::string& what)
    {
        // With 256 pixels a side, 0 maps to pixel 128 and 0.75 to 224. A coordinate of 1 would
        // give 256, one past the last pixel, so points have to stay below 1.
        const Rgba actual = readPixel(int((x + 1.0f) * kSize / 2), int((y + 1.0f) * kSize / 2));
        EXPECT_TRUE(near(actual, expected)) << what << ": " << text(actual) << ", expected " << text(expected);
    }

    std::unique_ptr<RenderContext> rc;
};

// Blocks of at most 4096 bytes stay in client memory; larger ones go into a
// buffer object. Both draw the same quad; the vertices after it lie outside.
TEST_F(MeshGeometryDrawing, SmallBlocksDrawFromClientMemoryLargerOnesFromABuffer)
{
    const VertexLayout& layout = VertexLayout::PositionColorLayout();
    ASSERT_EQ(layout.stride(), 16u);
    // At 16 bytes a vertex, 256 vertices make exactly 4096 bytes and 257 make 4112, so the two
    // runs sit on either side of the limit.
    for (const std::uint32_t vertexCount : { 256u, 257u }) {
        SCOPED_TRACE(vertexCount);
        std::vector<unsigned char> block(std::size_t(vertexCount) * 16);
        const float corners[4][3] = { { -0.5f, -0.5f, 0 }, { 0.5f, -0.5f, 0 }, { 0.5f, 0.5f, 0 }, { -0.5f, 0.5f, 0 } };
        for (std::uint32_t i = 0; i < vertexCount; ++i) {
            const float outside[3] = { 5.0f, 5.0f, 0.0f };
            std::memcpy(&block[i * 16], i < 4 ? corners[i] : outside, 12);
            // The vertex colours are white and the material is blue, so blue inside the quad shows
            // that the material's colour took part.
            std::memset(&block[i * 16 + 12], 255, 4);
        }
        auto submesh = makeCounted<Submesh>(std::make_unique<VertexData>(std::move(block), vertexCount, layout));
        submesh->addDrawBatch(quadAt(0), 0);
        auto mesh = makeCounted<MeshGeometry>();
        mesh->addMaterial(coloredMaterial(0, 0, 1).get());
        mesh->addSubmesh(submesh.get());

        clear(kWhite);
        mesh->render(*rc, 0.0);
        ASSERT_TRUE(mesh->isRealized());
        // The limit itself still counts as small: 4096 > 4096 is false, so the first run expects
        // no buffer and the second expects one.
        EXPECT_EQ(mesh->vertexBuffer(0) != nullptr, vertexCount * 16 > MeshGeometry::ClientMemoryLimit);
        expectColorAt(0.0f, 0.0f, kBlue, "inside the quad");
        expectColorAt(0.75f, 0.75f, kWhite, "outside the quad");
        // Rendering must leave no array buffer bound, because GL would read a later client memory
        // pointer as an offset into that buffer. Starting from -1 keeps a query that writes
        // nothing from passing as 0.
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
    }
}

// Top left blue, top right red; the batch of index 2 (the material count)
// draws in the red bound before it, in the same submesh and in the next.
TEST_F(MeshGeometryDrawing, OutOfRangeMaterialKeepsTheColourBoundBefore)
{
    std::vector<Eigen::Vector3f> first;
    appendQuad(first, -0.9f, 0.1f, -0.1f, 0.9f);
    appendQuad(first, 0.1f, 0.1f, 0.9f, 0.9f);
    appendQuad(first, -0.9f, -0.9f, -0.1f, -0.1f);
    std::vector<Eigen::Vector3f> second;
    appendQuad(second, 0.1f, -0.9f, 0.9f, -0.1f);
    auto a = makeCounted<Submesh>(testsupport::positionVertices(first));
    // The order of the batches decides the outcome: material 1 is bound first and material 0 after
    // it, so red is what index 2 finds. With the two swapped, both lower quads would come out
    // blue.
    a->addDrawBatch(quadAt(0), 1);
    a->addDrawBatch(quadAt(4), 0);
    a->addDrawBatch(quadAt(8), 2);
    auto b = makeCounted<Submesh>(testsupport::positionVertices(second));
    b->addDrawBatch(quadAt(0), 2);
    auto mesh = makeCounted<MeshGeometry>();
    mesh->addMaterial(coloredMaterial(1, 0, 0).get());
    mesh->addMaterial(coloredMaterial(0, 0, 1).get());
    mesh->addSubmesh(a.get());
    mesh->addSubmesh(b.get());

    mesh->render(*rc, 0.0);
    saveScreenshot("mesh_materials");
    expectColorAt(-0.5f, 0.5f, kBlue, "material 1");
    expectColorAt(0.5f, 0.5f, kRed, "material 0");
    expectColorAt(-0.5f, -0.5f, kRed, "index 2 after material 0");
    expectColorAt(0.5f, -0.5f, kRed, "index 2 in the next submesh");
    expectColorAt(0.0f, 0.0f, kWhite, "between the quads");
}

// A model whose every material names its own texture, all still loading,
// binds its materials as a model of one material does and looks as before:
// each quad in its material's colour, untextured, and a resident texture
// among them shown.
TEST_F(MeshGeometryDrawing, MaterialsWhoseTexturesAreLoadingBindAsOne)
{
    testsupport::RecordingTextureLoader loader;
    // Keeps the loader from filling textures as they are requested, so each one stays in the
    // loading state unless the lambda below fills it.
    loader.fillAtOnce = false;
    // The material colour (0.8, 0.6, 0.4) times 255. Multiplied by texels of 128/255 it becomes
    // the textured colour: 204 gives 102, 153 gives 77, 102 gives 51, and alpha 255 gives 128.
    const Rgba plain { 204, 153, 102, 255 };
    // The loader's texels are 128 in every channel.
    const Rgba textured { 102, 77, 51, 128 };
    // Runs on through all the cases, so no two materials ask the loader for the same file name.
    int nextTexture = 0;
    const auto material = [&](float red, float green, float blue, bool resident) {
        CountedPtr<Material> m = coloredMaterial(red, green, blue);
        TextureMap* texture = loader.loadTexture("t" + std::to_string(nextTexture++) + ".png", TextureProperties());
        if (resident) {
            texture->makeResident();
            testsupport::RecordingTextureLoader::fill(texture);
        }
        m->setBaseTexture(texture);
        return m;
    };
    // Cell k drawn with material k, and every cell with material 0.
    std::vector<std::pair<int, std::uint32_t>> everyCell;
    std::vector<std::pair<int, std::uint32_t>> everyCellOneMaterial;
    for (int k = 0; k < 16; ++k) {
        everyCell.emplace_back(k, std::uint32_t(k));
        everyCellOneMaterial.emplace_back(k, 0u);
    }

    struct Case {
        const char* name;
        std::vector<CountedPtr<Material>> materials;
        std::vector<CountedPtr<Submesh>> submeshes;
        // Per cell; white where nothing is drawn.
        std::vector<Rgba> expected;
        // The bind count is compared only where this is true; the other cases are judged by their
        // colours alone.
        bool bindsAsOne;
    };
    std::vector<Case> cases;
    {
        Case c { "sixteen textures loading", {}, { cellQuads(everyCell, true) }, std::vector<Rgba>(16, plain), true };
        for (int k = 0; k < 16; ++k) {
            c.materials.push_back(material(0.8f, 0.6f, 0.4f, false));
        }
        cases.push_back(c);
    }
    {
        Case c { "two colours in turn", {}, { cellQuads(everyCell, true) }, {}, false };
        for (int k = 0; k < 16; ++k) {
            // Materials alternate from cell to cell, so treating all loading textures as one
            // material regardless of colour would show up at once as a wrong cell.
            c.materials.push_back(k % 2 == 0 ? material(0.8f, 0.6f, 0.4f, false) : material(0, 0, 1, false));
            c.expected.push_back(k % 2 == 0 ? plain : kBlue);
        }
        cases.push_back(c);
    }
    {
        Case c { "one texture resident", {}, { cellQuads(everyCell, true) }, std::vector<Rgba>(16, plain), false };
        for (int k = 0; k < 16; ++k) {
            // The resident texture sits in the middle of the sequence, so drawing has to switch to
            // it at cell 5 and back to the plain look at cell 6.
            c.materials.push_back(material(0.8f, 0.6f, 0.4f, k == 5));
        }
        c.expected[5] = textured;
        cases.push_back(c);
    }
    // Without texture coordinates material 0 binds like material 1; with
    // them, in the next submesh, material 1 is its own again.
    cases.push_back({ "a resident texture beside a loading one, then texture coordinates",
        { material(0.8f, 0.6f, 0.4f, true), material(0.8f, 0.6f, 0.4f, false) },
        { cellQuads({ { 0, 0 }, { 1, 1 } }, false), cellQuads({ { 2, 1 }, { 3, 0 } }, true) },
        { plain, plain, plain, textured, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite,
            kWhite, kWhite },
        false });

    // The baseline draws the same sixteen quads, texture coordinates included, with one untextured
    // material, so the number of materials and their textures are what differ from the first case.
    auto single = makeCounted<MeshGeometry>();
    single->addMaterial(coloredMaterial(0.8f, 0.6f, 0.4f).get());
    single->addSubmesh(cellQuads(everyCellOneMaterial, true).get());
    int oneMaterialBinds = 0;
    {
        // The inner scope ends this counter, and with it the pointer swap, before the loop below
        // constructs its own.
        ProgramBindCounter binds;
        single->render(*rc, 0.0);
        oneMaterialBinds = binds.count();
    }
    // Without this check, a counter that saw no calls would make the comparison below pass as 0
    // equals 0.
    ASSERT_GT(oneMaterialBinds, 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = makeCounted<MeshGeometry>();
        for (const auto& m : c.materials) {
            mesh->addMaterial(m.get());
        }
        for (const auto& submesh : c.submeshes) {
            mesh->addSubmesh(submesh.get());
        }
        clear(kWhite);
        // Constructed right before render, so that setting up the mesh adds nothing to the count.
        ProgramBindCounter binds;
        mesh->render(*rc, 0.0);
        if (c.bindsAsOne) {
            EXPECT_EQ(binds.count(), oneMaterialBinds);
        }
        for (int k = 0; k < 16; ++k) {
            const Eigen::Vector2f centre = cellCentre(k);
            expectColorAt(centre.x(), centre.y(), c.expected[std::size_t(k)], "cell " + std::to_string(k));
        }
    }
}

// Shadow drawing uses one default (black) material and leaves out batches
// whose material has opacity 0.5 or less.
TEST_F(MeshGeometryDrawing, ShadowDrawingLeavesOutTranslucentBatches)
{
    std::vector<Eigen::Vector3f> positions;
    appendQuad(positions, -0.9f, 0.1f, -0.1f, 0.9f);
    appendQuad(positions, 0.1f, 0.1f, 0.9f, 0.9f);
    appendQuad(positions, -0.9f, -0.9f, -0.1f, -0.1f);
    appendQuad(positions, 0.1f, -0.9f, 0.9f, -0.1f);
    auto submesh = makeCounted<Submesh>(testsupport::positionVertices(positions));
    submesh->addDrawBatch(quadAt(0), 0);
    submesh->addDrawBatch(quadAt(4), 1);
    // Index 7 has no material and so no opacity to judge by; the batch is expected to cast a
    // shadow all the same.
    submesh->addDrawBatch(quadAt(8), 7);
    submesh->addDrawBatch(quadAt(12), 2);
    auto mesh = makeCounted<MeshGeometry>();
    // Opacities 0.5 and 0.51 stand on either side of the threshold. Red and blue materials that
    // both come out black show that the shadow pass ignores their colours.
    mesh->addMaterial(coloredMaterial(1, 0, 0, 0.5f).get());
    mesh->addMaterial(coloredMaterial(1, 0, 0, 0.51f).get());
    mesh->addMaterial(coloredMaterial(0, 0, 1).get());
    mesh->addSubmesh(submesh.get());

    mesh->renderShadow(*rc, 0.0);
    saveScreenshot("mesh_shadow");
    expectColorAt(-0.5f, 0.5f, kWhite, "opacity 0.5 casts no shadow");
    expectColorAt(0.5f, 0.5f, kBlack, "opacity 0.51");
    expectColorAt(-0.5f, -0.5f, kBlack, "material index out of range");
    expectColorAt(0.5f, -0.5f, kBlack, "opaque");
}

// Mesh vertex v lands at scale × (offset + rotation v): the rectangle
// [0, 0.3] × [0, 0.1] turned a quarter about z, shifted by (0.15, 0, 0) and
// doubled covers [0.1, 0.3] × [0, 0.6].
TEST_F(MeshGeometryDrawing, InstanceCoversThePixelsItsPlacementPredicts)
{
    std::vector<Eigen::Vector3f> positions;
    appendQuad(positions, 0.0f, 0.0f, 0.3f, 0.1f);
    auto submesh = makeCounted<Submesh>(testsupport::positionVertices(positions));
    submesh->addDrawBatch(quadAt(0), 0);
    auto mesh = makeCounted<MeshGeometry>();
    mesh->addMaterial(coloredMaterial(1, 0, 0).get());
    mesh->addSubmesh(submesh.get());
    auto instance = makeCounted<MeshInstanceGeometry>(mesh.get());
    instance->setScale(2.0f);
    instance->setOffset(Eigen::Vector3f(0.15f, 0.0f, 0.0f));
    // Step by step: the turn takes the rectangle to x from -0.1 to 0 and y from 0 to 0.3, the
    // shift to x from 0.05 to 0.15, and the doubling to the final place. Scaling before shifting
    // would put x between -0.05 and 0.15 instead, so the order is tested too.
    instance->setRotation(Eigen::Quaternionf(Eigen::AngleAxisf(float(kPi / 2), Eigen::Vector3f::UnitZ())));

    // Drawn through a time-switched geometry: the instance from 0, nothing from 100.
    tavril::TimeSwitchedGeometry phases;
    // Each entry holds from its time until the next one: time 50 draws the instance, and time 150
    // falls under the null entry and draws nothing.
    phases.addGeometry(0.0, instance.get());
    phases.addGeometry(100.0, nullptr);
    phases.render(*rc, 50.0);
    saveScreenshot("mesh_instance");

    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    const float pixel = 2.0f / kSize;
    int inside = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Half a pixel is added because coverage is decided at pixel centres, not at their
            // corners.
            const float cx = -1.0f + (x + 0.5f) * pixel;
            const float cy = -1.0f + (y + 0.5f) * pixel;
            // Distance of the pixel centre outside (+) or inside (-) the rectangle.
            const float edge = std::max({ 0.1f - cx, cx - 0.3f, 0.0f - cy, cy - 0.6f });
            // Pixels whose centre is within one pixel of an edge are left out, since rounding may
            // put them on either side.
            if (std::fabs(edge) < pixel) {
                continue;
            }
            const std::uint8_t* p = &pixels[std::size_t(y * kSize + x) * 4];
            const Rgba actual { p[0], p[1], p[2], p[3] };
            const Rgba& expected = edge < 0 ? kRed : kWhite;
            inside += edge < 0 ? 1 : 0;
            // A fatal assertion stops at the first wrong pixel instead of reporting thousands of
            // them.
            ASSERT_TRUE(near(actual, expected)) << x << ", " << y << ": " << text(actual);
        }
    }
    // Makes sure the loop did not compare background alone. The rectangle covers about 25.6 by
    // 76.8 pixels; without the skipped border some 1765 remain.
    EXPECT_GT(inside, 1500);

    // The first image has to go, or its red rectangle would still be at the sampled point, which
    // is the rectangle's centre.
    clear(kWhite);
    phases.render(*rc, 150.0);
    expectColorAt(0.2f, 0.3f, kWhite, "nothing in effect from 100");
}

} // namespace
