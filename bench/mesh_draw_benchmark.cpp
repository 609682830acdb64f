// One frame of a 3DS model of one quad per material, filling the height of a
// 1280 x 800 view, imported and cleaned up as the catalog does and drawn
// through the render context in the tests' GL context (Mesa's software
// renderer) into a framebuffer of that size, lit by one distant light:
// with every material naming its own PNG file of 2048 x 2048 pixels, of
// which the texture loader keeps the few its budget holds and holds the
// others back, waiting; with every material naming one file; and without
// textures. The loader runs without its thread, so its file worker reads
// each file as it is asked for. The frame is the view's: the loader's
// per-frame work, then the draw, to the end of the rasterisation (glFinish).

#include "app/textures/network_texture_loader.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/render/framebuffer.h"
#include "tavril/render/render_context.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/debug_log.h"
#include "tests/support/chunk_3ds_writer.h"
#include "tests/support/gl_test_context.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

void quiet(const char*) { }

enum class Textures {
    HeldBack = 0,
    Shared = 1,
    None = 2,
};

// Pixels a side of the texture files: the loader's budget holds a handful.
constexpr int kTextureSide = 2048;
constexpr int kNamesPerFile = 32768;

// The program's window in the hostile-input runs.
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 800;

struct Model {
    // The model and its texture files, one image under every name.
    QTemporaryDir directory;
    tavril::CountedPtr<tavril::Framebuffer> target;
    tavril::CountedPtr<NetworkTextureLoader> loader;
    tavril::CountedPtr<tavril::MeshGeometry> mesh;
    std::unique_ptr<tavril::RenderContext> rc;
};

std::string textureName(int material, Textures textures)
{
    if (textures == Textures::Shared) {
        return "shared.png";
    }
    char name[16];
    std::snprintf(name, sizeof name, "t%05d.png", material);
    return name;
}

// count quads on a square grid spanning [-0.5, 0.5]², each an object of its
// own with its own material, as a modeller writes a model of many parts.
std::vector<std::uint8_t> gridModel(int count, Textures textures)
{
    int grid = 1;
    while (grid * grid < count) {
        ++grid;
    }
    std::vector<testsupport::Material3dsContent> materials;
    std::vector<testsupport::Mesh3dsContent> meshes;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%05d", i);
        testsupport::Material3dsContent material(name);
        material.diffuse = { 0.8f, 0.8f, 0.8f };
        material.specular = { 0.0f, 0.0f, 0.0f };
        if (textures != Textures::None) {
            material.textureName = textureName(i, textures);
        }
        materials.push_back(material);

        const float x = float(i % grid);
        const float y = float(i / grid);
        testsupport::Mesh3dsContent quad(name);
        for (const auto& corner : { std::array<float, 2> { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }) {
            quad.points.push_back({ (x + corner[0]) / float(grid) - 0.5f, (y + corner[1]) / float(grid) - 0.5f, 0.0f });
            quad.texels.push_back(corner);
        }
        quad.faces = { { 0, 1, 2 }, { 0, 2, 3 } };
        quad.materialGroups = { { name, { 0, 1 } } };
        meshes.push_back(quad);
    }
    return testsupport::write3dsFile(materials, meshes);
}

bool setUp(benchmark::State& state, Model& model, int count, Textures textures)
{
    if (!testsupport::GLTestContext::makeCurrent()) {
        state.SkipWithError(testsupport::GLTestContext::failureReason().c_str());
        return false;
    }
    tavril::setDebugLogSink(&quiet);
    const QString directory = model.directory.path();
    if (textures != Textures::None) {
        QImage image(kTextureSide, kTextureSide, QImage::Format_RGB32);
        image.fill(qRgb(90, 140, 200));
        const int names = textures == Textures::Shared ? 1 : count;
        std::string file;
        for (int i = 0; i < names; ++i) {
            // A file takes at most 65,000 names on ext4.
            if (i % kNamesPerFile == 0) {
                file = (directory + QStringLiteral("/image%1.png").arg(i / kNamesPerFile)).toStdString();
                if (!image.save(QString::fromStdString(file))) {
                    state.SkipWithError("cannot write the texture file");
                    return false;
                }
            }
            std::filesystem::create_hard_link(file, directory.toStdString() + "/" + textureName(i, textures));
        }
    }
    const std::string path = (directory + QStringLiteral("/grid.3ds")).toStdString();
    {
        const std::vector<std::uint8_t> bytes = gridModel(count, textures);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    model.loader = tavril::makeCounted<NetworkTextureLoader>(false);
    model.loader->setSearchPath(directory.toStdString());
    model.mesh = tavril::MeshGeometry::loadFromFile(path, model.loader.get());
    if (!model.mesh) {
        state.SkipWithError("the model did not import");
        return false;
    }
    model.mesh->mergeSubmeshes();
    model.mesh->uniquifyVertices(0.0f, 0.0f, 0.0f);
    model.mesh->mergeMaterials();
    model.mesh->compressIndices();

    model.target = tavril::Framebuffer::createFramebuffer(
        kViewWidth, kViewHeight, tavril::TextureMap::R8G8B8A8, tavril::TextureMap::Depth24);
    model.rc.reset(tavril::RenderContext::createContext(true, tavril::RenderContext::DepthShadowMaps));
    if (!model.target || !model.rc) {
        state.SkipWithError("no render target or render context");
        return false;
    }
    model.target->bind();
    glViewport(0, 0, kViewWidth, kViewHeight);
    tavril::RenderContext& rc = *model.rc;
    rc.setViewportSize(kViewWidth, kViewHeight);
    rc.resetModelView();
    const float halfWidth = 0.5f * float(kViewWidth) / float(kViewHeight);
    rc.setProjection(tavril::ViewProjection::createOrthographic(-halfWidth, halfWidth, -0.5f, 0.5f, -1.0f, 1.0f));
    tavril::RenderLight sun;
    sun.kind = tavril::DistantLight;
    sun.position = Eigen::Vector3f(0.3f, 0.2f, 1.0f);
    sun.color = tavril::Spectrum(1.0f, 1.0f, 1.0f);
    rc.setLight(0, sun);
    rc.setActiveLightCount(1);
    rc.setAmbientLight(tavril::Spectrum(0.1f, 0.1f, 0.1f));
    rc.setRenderPass(0);
    glEnable(GL_DEPTH_TEST);
    return true;
}

// One frame as the view runs it; returns its wall time in seconds.
double runFrame(Model& model)
{
    const auto start = std::chrono::steady_clock::now();
    model.loader->incrementFrameCount();
    model.loader->evictTextures();
    model.loader->uploadQueuedTextures();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    model.mesh->render(*model.rc, 0.0);
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames once the loader has settled: the textures that fit uploaded, and
// the others waiting longer than the loader takes to hold them back.
void BM_DrawMesh(benchmark::State& state)
{
    Model model;
    if (!setUp(state, model, int(state.range(0)), Textures(state.range(1)))) {
        return;
    }
    for (std::uint64_t frame = 0; frame < 2 * NetworkTextureLoader::kHeldBackFrames; ++frame) {
        runFrame(model);
    }
    for (auto _ : state) {
        state.SetIterationTime(runFrame(model));
    }
    std::uint32_t batches = 0;
    for (std::uint32_t i = 0; i < model.mesh->submeshCount(); ++i) {
        batches += model.mesh->submesh(i)->batchCount();
    }
    int resident = 0;
    for (std::uint32_t i = 0; i < model.mesh->materialCount(); ++i) {
        const tavril::TextureMap* texture = model.mesh->material(i)->baseTexture.get();
        resident += texture && texture->status() == tavril::TextureMap::Ready ? 1 : 0;
    }
    state.counters["materials"] = model.mesh->materialCount();
    state.counters["batches"] = batches;
    state.counters["resident_textures"] = resident;
    model.rc.reset();
    tavril::RenderContext::releaseAll();
    tavril::Framebuffer::unbind();
}

} // namespace

// Arguments: quads (materials before the clean-up), then Textures: 0 held
// back, 1 one shared resident texture, 2 none.
BENCHMARK(BM_DrawMesh)
    ->ArgNames({ "quads", "textures" })
    ->Args({ 65535, int(Textures::HeldBack) })
    ->Args({ 65535, int(Textures::Shared) })
    ->Args({ 65535, int(Textures::None) })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
