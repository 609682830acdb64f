#include "tavril/geometry/mesh_3ds_file.h"

#include "tavril/render/texture_map.h"
#include "tavril/render/texture_map_loader.h"
#include "tests/support/chunk_3ds_writer.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <QByteArray>
#include <random>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::File3ds;
using tavril::Material;
using tavril::MeshGeometry;
using tavril::Spectrum;
using tavril::VertexLayout;
using testsupport::Material3dsContent;
using testsupport::Mesh3dsContent;
using testsupport::write3dsFile;

namespace {

class NameKeepingLoader : public tavril::TextureMapLoader {
public:
    void handleMakeResident(tavril::TextureMap*) override { }
};

CountedPtr<MeshGeometry> convert(
    const std::vector<std::uint8_t>& bytes, tavril::TextureMapLoader* loader = nullptr, std::string* error = nullptr)
{
    File3ds file;
    std::string message;
    if (!tavril::read3dsBytes(bytes.data(), bytes.size(), file, message)) {
        if (error) {
            *error = message;
        }
        return nullptr;
    }
    return tavril::convert3dsFile(file, loader);
}

Mesh3dsContent triangle(const std::string& name, const std::string& material = "")
{
    Mesh3dsContent mesh { name };
    mesh.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    mesh.faces = { { 0, 1, 2 } };
    if (!material.empty()) {
        mesh.materialGroups = { { material, { 0 } } };
    }
    return mesh;
}

const float* vertexFloats(const MeshGeometry& mesh, std::uint32_t submesh, std::uint32_t vertex)
{
    const tavril::VertexData& data = mesh.submesh(submesh)->vertices();
    return reinterpret_cast<const float*>(data.vertices() + std::size_t(vertex) * data.stride());
}

TEST(Convert3dsFile, MaterialsFollowTheFileValues)
{
    Material3dsContent dull { "dull" };
    dull.shininessPercent = 0;
    Material3dsContent shiny { "shiny" };
    shiny.shininessPercent = 50;
    shiny.specular = { 0.25f, 0.5f, 0.75f };
    Material3dsContent clear { "clear" };
    clear.transparencyPercent = 25;
    Material3dsContent glowing { "glowing" };
    glowing.diffuse = { 0.5f, 1.0f, 0.25f };
    glowing.selfIlluminated = true;
    glowing.selfIlluminationPercent = 40;
    Material3dsContent tiled { "tiled" };
    tiled.textureName = "maps/hull.png";
    Material3dsContent clamped { "clamped" };
    clamped.textureName = "Panel.JPG";
    clamped.textureFlags = 0x10;
    const std::vector<std::uint8_t> bytes
        = write3dsFile({ dull, shiny, clear, glowing, tiled, clamped }, { triangle("t", "shiny") });

    NameKeepingLoader textures;
    const CountedPtr<MeshGeometry> mesh = convert(bytes, &textures);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->materialCount(), 6u);
    const Material& m0 = *mesh->material(0);
    EXPECT_EQ(m0.specular, Spectrum::Black());
    EXPECT_EQ(m0.specularPower, 1.0f);
    EXPECT_EQ(m0.diffuse, Spectrum(0.8f, 0.6f, 0.4f));
    EXPECT_EQ(m0.lightingModel, 0);
    EXPECT_EQ(m0.opacity, 1.0f);
    EXPECT_EQ(m0.emissive, Spectrum::Black());
    EXPECT_FALSE(m0.baseTexture);
    EXPECT_EQ(mesh->material(1)->specular, Spectrum(0.25f, 0.5f, 0.75f));
    EXPECT_FLOAT_EQ(mesh->material(1)->specularPower, 64.0f);
    EXPECT_FLOAT_EQ(mesh->material(2)->opacity, 0.75f);
    EXPECT_EQ(mesh->material(3)->emissive, Spectrum(0.5f, 1.0f, 0.25f) * 0.4f);
    ASSERT_TRUE(mesh->material(4)->baseTexture);
    EXPECT_EQ(mesh->material(4)->baseTexture->name(), "maps/hull.png");
    EXPECT_EQ(mesh->material(4)->baseTexture->properties().addressS, tavril::TextureProperties::Wrap);
    ASSERT_TRUE(mesh->material(5)->baseTexture);
    EXPECT_EQ(mesh->material(5)->baseTexture->name(), "Panel.JPG");
    EXPECT_EQ(mesh->material(5)->baseTexture->properties().addressS, tavril::TextureProperties::Clamp);
    EXPECT_EQ(mesh->material(5)->baseTexture->properties().addressT, tavril::TextureProperties::Clamp);

    const CountedPtr<MeshGeometry> withoutLoader = convert(bytes);
    ASSERT_TRUE(withoutLoader);
    EXPECT_FALSE(withoutLoader->material(5)->baseTexture);
}

TEST(Convert3dsFile, KeepsFileOrderAndResolvesFaceMaterials)
{
    Mesh3dsContent zeta = triangle("zeta");
    zeta.materialGroups = { { "alpha", { 0 } } };
    Mesh3dsContent alpha = triangle("alpha", "zeta");
    alpha.points[1] = { 2, 0, 0 };
    Mesh3dsContent bare = triangle("mid");
    bare.points[1] = { 3, 0, 0 };
    Mesh3dsContent unknown = triangle("unknown", "nowhere");
    Mesh3dsContent twin1 = triangle("twin");
    twin1.points[1] = { 5, 0, 0 };
    Mesh3dsContent twin2 = triangle("twin");
    twin2.points[1] = { 6, 0, 0 };
    Mesh3dsContent empty { "empty" };
    empty.points = { { 9, 9, 9 } };
    Material3dsContent zetaMaterial { "zeta" };
    zetaMaterial.diffuse = { 1, 0, 0 };
    Material3dsContent alphaMaterial { "alpha" };
    alphaMaterial.diffuse = { 0, 1, 0 };
    const CountedPtr<MeshGeometry> mesh
        = convert(write3dsFile({ zetaMaterial, alphaMaterial }, { zeta, alpha, empty, bare, unknown, twin1, twin2 }));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->materialCount(), 2u);
    EXPECT_EQ(mesh->material(0)->diffuse, Spectrum(1, 0, 0));
    EXPECT_EQ(mesh->material(1)->diffuse, Spectrum(0, 1, 0));
    // The mesh without faces gives no submesh.
    ASSERT_EQ(mesh->submeshCount(), 6u);
    const float expectedX[] = { 1, 2, 3, 1, 5, 6 };
    const std::uint32_t expectedMaterial[] = { 1, 0, 4294967295u, 4294967295u, 4294967295u, 4294967295u };
    for (std::uint32_t s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(vertexFloats(*mesh, s, 1)[0], expectedX[s]);
        ASSERT_EQ(mesh->submesh(s)->batchCount(), 1u);
        EXPECT_EQ(mesh->submesh(s)->materialIndices()[0], expectedMaterial[s]);
        EXPECT_EQ(mesh->submesh(s)->batch(0).primitiveCount(), 1);
        EXPECT_EQ(mesh->submesh(s)->batch(0).firstVertex(), 0u);
        EXPECT_FALSE(mesh->submesh(s)->batch(0).isIndexed());
    }
}

TEST(Convert3dsFile, TexelsNormalsAndSmoothingGroups)
{
    // Two triangles folded 90 degrees along the shared edge from (0,0,0) to (1,0,0).
    Mesh3dsContent fold { "fold" };
    fold.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    fold.texels = { { 0.25f, 0.2f }, { 1, 0 }, { 0, 1 }, { 0.5f, 0.5f } };
    fold.faces = { { 0, 1, 2 }, { 1, 0, 3 } };
    fold.smoothing = { 1, 1 };
    Mesh3dsContent flat = fold;
    flat.name = "flat";
    flat.smoothing = { 0, 0 };
    Mesh3dsContent untextured = fold;
    untextured.name = "untextured";
    untextured.texels.pop_back();
    // lib3ds itself would mirror the points of a mesh whose matrix mirrors.
    Mesh3dsContent mirrored = flat;
    mirrored.name = "mirrored";
    mirrored.matrix = { -1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0 };
    const CountedPtr<MeshGeometry> mesh = convert(write3dsFile({}, { fold, flat, untextured, mirrored }));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->submeshCount(), 4u);
    for (std::uint32_t v = 0; v < 6; ++v) {
        EXPECT_EQ(std::vector<float>(vertexFloats(*mesh, 3, v), vertexFloats(*mesh, 3, v) + 8),
            std::vector<float>(vertexFloats(*mesh, 1, v), vertexFloats(*mesh, 1, v) + 8))
            << v;
    }
    EXPECT_TRUE(mesh->submesh(0)->vertices().layout() == VertexLayout::PositionNormalTexLayout());
    EXPECT_TRUE(mesh->submesh(1)->vertices().layout() == VertexLayout::PositionNormalTexLayout());
    EXPECT_TRUE(mesh->submesh(2)->vertices().layout() == VertexLayout::PositionNormalLayout());
    EXPECT_EQ(mesh->submesh(2)->vertices().stride(), 24u);
    EXPECT_EQ(mesh->submesh(0)->vertices().vertexCount(), 6u);

    // Corner 0 of face 0 is point 0: v flipped.
    const float* first = vertexFloats(*mesh, 0, 0);
    EXPECT_EQ(first[6], 0.25f);
    EXPECT_EQ(first[7], 0.8f);

    const Eigen::Vector3f upZ(0, 0, 1);
    const Eigen::Vector3f alongY(0, 1, 0);
    const Eigen::Vector3f averaged = Eigen::Vector3f(0, 1, 1).normalized();
    auto normal = [&](std::uint32_t submesh, std::uint32_t vertex) {
        const float* v = vertexFloats(*mesh, submesh, vertex);
        return Eigen::Vector3f(v[3], v[4], v[5]);
    };
    // Face 0 (0,1,2) faces +z, face 1 (1,0,3) faces +y... with the corners'
    // winding, so compare directions up to the sign the winding gives.
    const Eigen::Vector3f face0 = normal(1, 0);
    const Eigen::Vector3f face1 = normal(1, 3);
    EXPECT_NEAR(std::abs(face0.dot(upZ)), 1.0f, 1e-6f);
    EXPECT_NEAR(std::abs(face1.dot(alongY)), 1.0f, 1e-6f);
    for (std::uint32_t v = 0; v < 3; ++v) {
        EXPECT_TRUE(normal(1, v).isApprox(face0, 1e-6f)) << v;
        EXPECT_TRUE(normal(1, v + 3).isApprox(face1, 1e-6f)) << v;
    }
    // Smoothed: the shared points 0 and 1 (vertices 0, 1 and 3, 4) average the
    // two faces; the unshared points keep their face's normal.
    const Eigen::Vector3f mean = (face0 + face1).normalized();
    EXPECT_NEAR(std::abs(mean.dot(averaged)), 1.0f, 1e-6f);
    for (std::uint32_t v : { 0u, 1u, 3u, 4u }) {
        EXPECT_TRUE(normal(0, v).isApprox(mean, 1e-5f)) << v << ": " << normal(0, v).transpose();
    }
    EXPECT_TRUE(normal(0, 2).isApprox(face0, 1e-6f));
    EXPECT_TRUE(normal(0, 5).isApprox(face1, 1e-6f));
}

TEST(Read3dsBytes, RefusesChunksThatLib3dsWouldTrust)
{
    const std::vector<std::uint8_t> sample = testsupport::sample3dsFile();
    ASSERT_TRUE(convert(sample));

    Mesh3dsContent pastPoints = triangle("t");
    pastPoints.faces = { { 0, 1, 3 } };
    Mesh3dsContent pastFaces = triangle("t");
    pastFaces.materialGroups = { { "m", { 1 } } };
    Material3dsContent longName { std::string(64, 'x') };
    Mesh3dsContent shortSmoothing = triangle("t");
    shortSmoothing.faces.push_back({ 0, 1, 2 });
    shortSmoothing.smoothing = { 1 };
    auto withByte = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = sample;
        bytes[at] = value;
        return bytes;
    };
    auto gradient = [](int colours) {
        testsupport::Chunk3dsWriter w;
        w.begin(0x4D4D);
        w.begin(0x3D3D);
        w.begin(0x1300);
        w.real(0.5f);
        for (int i = 0; i < colours; ++i) {
            w.begin(0x0010);
            for (int c = 0; c < 3; ++c) {
                w.real(0.5f);
            }
            w.end();
        }
        w.end();
        w.end();
        w.end();
        return w.bytes();
    };
    ASSERT_TRUE(convert(gradient(3)));
    // Keyframer object nodes; an id or parent of -1 writes no id or header
    // chunk, which lib3ds reads as 0.
    struct Node {
        int id;
        int parent;
    };
    const int noParent = 0xFFFF;
    auto keyframes = [](const std::vector<Node>& nodes) {
        testsupport::Chunk3dsWriter w;
        w.begin(0x4D4D);
        w.begin(0xB000);
        for (const Node& node : nodes) {
            w.begin(0xB002);
            if (node.id >= 0) {
                w.begin(0xB030);
                w.word(std::uint16_t(node.id));
                w.end();
            }
            if (node.parent >= 0) {
                w.begin(0xB010);
                w.string("n");
                w.word(0);
                w.word(0);
                w.word(std::uint16_t(node.parent));
                w.end();
            }
            w.end();
        }
        w.end();
        w.end();
        return w.bytes();
    };
    auto chain = [&](int levels) {
        std::vector<Node> nodes { { 1, noParent } };
        for (int id = 2; id <= levels; ++id) {
            nodes.push_back({ id, id - 1 });
        }
        return nodes;
    };
    ASSERT_TRUE(convert(keyframes(chain(64))));
    ASSERT_TRUE(convert(keyframes({ { -1, noParent }, { 1, 0 }, { 2, -1 } })));
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    // The sample's main chunk holds a 10-byte version chunk, then 3D3D at 16.
    const std::vector<Case> cases = {
        { "face corner past the points", write3dsFile({}, { pastPoints }), "face corner past the point list" },
        { "face material entry past the faces", write3dsFile({}, { pastFaces }),
            "face material entry past the face list" },
        { "64-byte name", write3dsFile({ longName }, {}), "unterminated or overlong name" },
        { "smoothing groups short of the faces", write3dsFile({}, { shortSmoothing }),
            "records past the end of their chunk" },
        { "not a 3DS file", withByte(0, 0x4C), "not a 3DS file" },
        { "main chunk past the file", withByte(5, 1), "chunk length outside the file" },
        { "chunk of length 0", withByte(8, 0), "chunk shorter than its header" },
        { "chunk past its parent", withByte(18, 0xFF), "chunk past the end of its parent" },
        { "empty file", {}, "file shorter than a chunk header" },
        { "four gradient colours", gradient(4), "more than three gradient colours" },
        { "node without an id under node 0", keyframes({ { -1, 0 } }), "node hierarchy loops" },
        { "node 0 without a header", keyframes({ { 0, -1 } }), "node hierarchy loops" },
        { "node without a header and no node 0", keyframes({ { 1, -1 } }), "node parent not in the file" },
        { "nodes naming each other as parents", keyframes({ { 1, 2 }, { 2, 1 } }), "node hierarchy loops" },
        { "two nodes without an id", keyframes({ { -1, noParent }, { -1, noParent } }), "node id used twice" },
        { "parent not in the file", keyframes({ { 1, 7 } }), "node parent not in the file" },
        { "65 levels of nodes", keyframes(chain(65)), "node hierarchy nested too deeply" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tavril::Chunk3dsLayout layout;
        tavril::Chunk3dsError error;
        EXPECT_FALSE(tavril::validate3dsChunks(c.bytes.data(), c.bytes.size(), layout, error));
        EXPECT_EQ(error.reason, c.error);
        std::string message;
        EXPECT_FALSE(convert(c.bytes, nullptr, &message));
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
    }

    testsupport::ScratchDirectory scratch;
    const std::vector<std::uint8_t> bad = write3dsFile({}, { pastPoints });
    const std::string path
        = scratch.write("bad.3ds", QByteArray(reinterpret_cast<const char*>(bad.data()), int(bad.size())))
              .toStdString();
    testsupport::DebugLogCapture log;
    EXPECT_FALSE(MeshGeometry::loadFromFile(path, nullptr));
    // Main header and version (16), 3D3D header and its version (16), the
    // object header with "t" (8), 4100's header (6), 4110 with three points (44).
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> { "MeshGeometry::loadFromFile() : Can't load mesh file '" + path
            + "': Bad 3DS chunk 0x4120 at offset 90: face corner past the point list" }));
}

// Every cut of the sample and mutants changing three bytes each are refused
// or load; what loads is converted and cleaned up as the catalog would.
TEST(Read3dsBytes, TruncationsAndMutantsNeverCrash)
{
    const std::vector<std::uint8_t> sample = testsupport::sample3dsFile();
    auto exercise = [](const std::vector<std::uint8_t>& bytes) {
        const CountedPtr<MeshGeometry> mesh = convert(bytes);
        if (mesh) {
            mesh->mergeSubmeshes();
            mesh->uniquifyVertices(0, 0, 0);
            mesh->mergeMaterials();
            mesh->compressIndices();
        }
        return bool(mesh);
    };
    int truncationsLoaded = 0;
    for (std::size_t length = 0; length < sample.size(); ++length) {
        truncationsLoaded += exercise(std::vector<std::uint8_t>(sample.begin(), sample.begin() + length));
    }
    // A cut inside the main chunk always leaves a chunk past the file's end.
    EXPECT_EQ(truncationsLoaded, 0);

    std::mt19937 random(36);
    std::uniform_int_distribution<std::size_t> position(0, sample.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    int mutantsLoaded = 0;
    const int mutants = 1500;
    for (int i = 0; i < mutants; ++i) {
        std::vector<std::uint8_t> bytes = sample;
        for (int j = 0; j < 3; ++j) {
            bytes[position(random)] = static_cast<std::uint8_t>(value(random));
        }
        mutantsLoaded += exercise(bytes);
    }
    std::printf("%zu truncations: %d loaded; %d mutants: %d loaded\n", sample.size(), truncationsLoaded, mutants,
        mutantsLoaded);
    EXPECT_GT(mutantsLoaded, 0);
    EXPECT_LT(mutantsLoaded, mutants);
}

} // namespace
