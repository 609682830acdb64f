/*
 * Feeds byte strings to DmodMeshLoader through an in-memory device and checks the mesh or the
 * error message that comes back. The tests build their files from chained DmodWriter calls: a
 * helper opens a block, the test appends tokens and values, and load() turns the bytes into a
 * Loaded record. A DmodWriter made without arguments begins with the 16-byte header, so a block
 * can follow other blocks only after mid(16) has cut that header off, or when it was built on
 * DmodWriter(""). The tests share no state, and those that need textures make their own texture
 * loader.
 */
#include "app/catalog/dmod_mesh_loader.h"

#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/submesh.h"
#include "tavril/render/material.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/vertex_layout.h"
#include "tests/catalog/search_path_texture_loader.h"
#include "tests/support/dmod_writer.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using tavril::CountedPtr;
using tavril::DrawBatch;
using tavril::Material;
using tavril::MeshGeometry;
using tavril::TextureProperties;
using tavril::VertexAttribute;
using testsupport::DmodWriter;
using testsupport::SearchPathTextureLoader;

// What remains of one load once the loader and its buffer are gone. The three fields are kept
// apart so that a test can check that a null mesh, the error flag and the text agree.
struct Loaded {
    CountedPtr<MeshGeometry> mesh;
    bool hasError = false;
    std::string message;
};

// Makes no assertions itself, since the fatal gtest ones work only in functions returning void;
// callers must test mesh before they dereference it. A null textures pointer is allowed: texture
// properties are then parsed but nothing is attached.
Loaded load(QByteArray bytes, tavril::TextureMapLoader* textures = nullptr,
    const DmodMeshLoader::Limits& limits = DmodMeshLoader::Limits())
{
    // QBuffer works on the array it is pointed at without copying it, so bytes is a parameter by
    // value that outlives both the buffer and the loader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    DmodMeshLoader loader(&buffer, textures, limits);
    Loaded result;
    result.mesh = loader.load();
    // The error state belongs to the loader and is settled by load(), so it is copied out after
    // that call and before the loader goes out of scope.
    result.hasError = loader.hasError();
    result.message = loader.errorMessage().toStdString();
    return result;
}

// A mesh block of `count` position-only vertices (x = 0, 1, 2, ...) up to its vertex data.
DmodWriter meshWithPoints(std::uint32_t count)
{
    std::vector<std::array<float, 3>> points;
    for (std::uint32_t i = 0; i < count; ++i) {
        points.push_back({ float(i), 0.0f, 0.0f });
    }
    DmodWriter w;
    // The pair { 0, 2 } declares a position of three floats, 12 bytes a vertex, so 3 points give
    // 36 bytes of data. The block stays open: callers add primitive groups and then token 1010,
    // which ends the mesh.
    w.int16(DmodWriter::MeshBlock).vertexDescription({ { 0, 2 } }).positions(points);
    return w;
}

// A header and an opened material block. Callers append properties and close it with token 1002; a
// file without that token is one of the cut-off cases.
DmodWriter material()
{
    DmodWriter w;
    w.int16(DmodWriter::MaterialBlock);
    return w;
}

// A header and an opened mesh block, for tests that write their own vertex description or leave it
// out on purpose.
DmodWriter meshBlock()
{
    DmodWriter w;
    w.int16(DmodWriter::MeshBlock);
    return w;
}

// Each row must fail in the same way, whatever stage it reaches: no mesh, the flag set and exactly
// the listed text. Messages are compared whole, so rewording one in the loader means changing its
// row here.
TEST(DmodMeshLoader, EveryProblemEndsReadingWithItsMessage)
{
    struct Case {
        const char* what;
        QByteArray file;
        std::string message;
    };
    // The unknown block is followed by two more bytes because a block token in the file's last two
    // bytes is not read, and the file would then load. Index counts are judged by primitive type:
    // triangle lists need a multiple of three, line lists an even number, strips and fans at least
    // three, line strips at least two, points at least one. With 3 vertices the highest usable
    // index is 2, so index 3 fails.
    const Case cases[] = {
        { "short header", QByteArray("#dunmodel_binar"), "Error reading header" },
        { "empty", QByteArray(), "Error reading header" },
        { "text variant", DmodWriter("#dunmodel__ascii").int16(1001).bytes(), "ASCII dmod files are not supported" },
        { "other header", DmodWriter("#dunmodel_BINARY").bytes(), "Wrong header; file is not a dmod mesh file" },
        { "unknown block", DmodWriter().int16(1005).int16(1002).bytes(),
            "Unrecognized block in dmod (not a mesh or material)" },
        { "diffuse as float", material().floatProperty(1003, 1.0f).bytes(), "Error reading diffuse color in material" },
        { "specular as float", material().floatProperty(1004, 1.0f).bytes(),
            "Error reading specular color in material" },
        { "emissive as float", material().floatProperty(1014, 1.0f).bytes(),
            "Error reading emissive color in material" },
        { "power as colour", material().colorProperty(1005, 1, 1, 1).bytes(), "Error reading specular power" },
        { "opacity as colour", material().colorProperty(1006, 1, 1, 1).bytes(), "Error reading material opacity" },
        { "blend mode 3", material().int16(1015).int16(3).int16(1002).bytes(), "Unknown blend mode" },
        { "blend mode -1", material().int16(1015).int16(-1).int16(1002).bytes(), "Unknown blend mode" },
        { "illumination 3", material().int16(1016).int16(3).int16(1002).bytes(), "Unknown illumination model" },
        { "material token", material().int16(77).int16(1002).bytes(), "Unrecognized token 77 in material" },
        { "texture as float", material().int16(1007).int16(0).uint16(1).real(1.0f).bytes(),
            "Error reading texture source" },
        { "texture name cut", material().int16(1007).int16(0).uint16(5).uint16(10).raw("abc").bytes(),
            "Error reading texture source" },
        { "no description", meshBlock().int16(1013).uint32(1).bytes(), "Missing vertex description in submesh" },
        { "second colour", meshBlock().vertexDescription({ { 0, 2 }, { 2, 4 } }).bytes(),
            "color1 is not a supported vertex attribute" },
        { "second texture", meshBlock().vertexDescription({ { 6, 1 } }).bytes(),
            "texture1 is not a supported vertex attribute" },
        { "third texture", meshBlock().vertexDescription({ { 7, 1 } }).bytes(),
            "texture2 is not a supported vertex attribute" },
        { "fourth texture", meshBlock().vertexDescription({ { 8, 1 } }).bytes(),
            "texture3 is not a supported vertex attribute" },
        { "semantic 10", meshBlock().vertexDescription({ { 10, 1 } }).bytes(),
            "Unrecognized vertex attribute semantic" },
        { "semantic -1", meshBlock().vertexDescription({ { -1, 1 } }).bytes(),
            "Unrecognized vertex attribute semantic" },
        { "format 5", meshBlock().vertexDescription({ { 0, 5 } }).bytes(), "Unrecognized vertex attribute format" },
        { "empty description", meshBlock().vertexDescription({}).int16(1013).bytes(),
            "Submesh has an empty vertex description" },
        { "no vertex data", meshBlock().vertexDescription({ { 0, 2 } }).int16(1010).int16(1010).bytes(),
            "Vertex data missing" },
        { "zero vertices", meshBlock().vertexDescription({ { 0, 2 } }).vertexData(0, {}).int16(1010).bytes(),
            "Vertex data block has zero vertices" },
        { "primitive 7", meshWithPoints(3).primitiveGroup(7, 0, { 0 }).int16(1010).bytes(),
            "Unrecognized primitive group" },
        { "primitive -1", meshWithPoints(3).primitiveGroup(-1, 0, { 0 }).int16(1010).bytes(),
            "Unrecognized primitive group" },
        { "triangle list of 4", meshWithPoints(4).primitiveGroup(0, 0, { 0, 1, 2, 3 }).int16(1010).bytes(),
            "Bad number of indices for primitive type" },
        { "line list of 3", meshWithPoints(3).primitiveGroup(3, 0, { 0, 1, 2 }).int16(1010).bytes(),
            "Bad number of indices for primitive type" },
        { "strip of 2", meshWithPoints(3).primitiveGroup(1, 0, { 0, 1 }).int16(1010).bytes(),
            "Bad number of indices for primitive type" },
        { "fan of 2", meshWithPoints(3).primitiveGroup(2, 0, { 0, 1 }).int16(1010).bytes(),
            "Bad number of indices for primitive type" },
        { "line strip of 1", meshWithPoints(3).primitiveGroup(4, 0, { 0 }).int16(1010).bytes(),
            "Bad number of indices for primitive type" },
        { "no points", meshWithPoints(3).primitiveGroup(5, 0, {}).int16(1010).bytes(),
            "Bad number of indices for primitive type" },
        { "index at the count", meshWithPoints(3).primitiveGroup(0, 0, { 0, 1, 3 }).int16(1010).bytes(),
            "Vertex index out of range (index 3, vertex count 3)" },
        // A 32-byte file claiming 51 GB of vertices, and 16 GB of indices.
        { "vertex count", meshBlock().vertexDescription({ { 0, 2 } }).int16(1013).uint32(4294967295u).bytes(),
            "Error allocating vertex data for mesh (out of memory)" },
        { "index count", meshWithPoints(3).int16(5).uint32(0).uint32(4294967295u).uint32(0).bytes(),
            "Error allocating index data for mesh (out of memory)" },
        // Blocks longer than the bytes left are refused before they are read.
        { "cut in vertices", meshWithPoints(3).bytes().chopped(1),
            "Error allocating vertex data for mesh (out of memory)" },
        { "cut in indices", meshWithPoints(3).int16(0).uint32(0).uint32(3).uint32(0).bytes(),
            "Error allocating index data for mesh (out of memory)" },
        // Other cuts: past the end the stream would yield zeros, a valid
        // attribute pair, and the description would grow for ever.
        { "cut in description", meshBlock().int16(1011).int16(0).int16(2).bytes(), "Unexpected end of file" },
        { "cut in material", material().colorProperty(1003, 1, 1, 1).bytes(), "Unexpected end of file" },
        { "cut in a colour", material().int16(1003).uint16(7).real(1.0f).bytes(), "Unexpected end of file" },
        { "cut in a group", meshWithPoints(3).int16(0).uint32(0).bytes(), "Unexpected end of file" },
        { "cut before the mesh end", meshWithPoints(3).primitiveGroup(5, 0, { 1 }).bytes(), "Unexpected end of file" },
    };
    for (const Case& c : cases) {
        // Adds the row's label to a failure in this iteration. The checks below are non-fatal, so
        // one wrong row does not hide the rows after it.
        SCOPED_TRACE(c.what);
        const Loaded loaded = load(c.file);
        EXPECT_FALSE(loaded.mesh);
        EXPECT_TRUE(loaded.hasError);
        EXPECT_EQ(loaded.message, c.message);
        // Keeps the size stated in the table true: 16 header bytes, 2 for the mesh token, 8 for
        // the description, 2 for the vertex data token and 4 for the count make 32. The label is
        // wrapped in a std::string because == on two char pointers would compare addresses.
        if (std::string(c.what) == "vertex count") {
            EXPECT_EQ(c.file.size(), 32);
        }
    }
}

// Empty blocks of a few bytes each would otherwise cost hundreds of bytes
// apiece: 160 MB of empty materials took gigabytes.
TEST(DmodMeshLoader, CountsPastTheLimitsEndReading)
{
    // Limits low enough to pass with a handful of blocks. Each is the highest count still
    // accepted, as the first row shows.
    DmodMeshLoader::Limits limits;
    limits.materials = 2;
    limits.submeshes = 2;
    limits.primitiveGroups = 3;
    limits.vertexAttributes = 2;
    // Built without a header, so it can be repeated as it is; the two mesh blocks below start with
    // one and must go through mid(16) first.
    const DmodWriter emptyMaterial = DmodWriter("").int16(DmodWriter::MaterialBlock).int16(DmodWriter::EndMaterial);
    // One group per submesh: three copies reach the limit of 3 groups without passing it, so that
    // row fails on its third submesh and not on its groups.
    const DmodWriter submesh = meshWithPoints(3).primitiveGroup(0, 0, { 0, 1, 2 }).int16(DmodWriter::EndMesh);
    // Two groups per submesh: two copies make 4 groups in only 2 submeshes, which shows that
    // groups are counted over the whole file.
    const DmodWriter twoGroups
        = meshWithPoints(3).primitiveGroup(5, 0, { 0 }).primitiveGroup(5, 0, { 1 }).int16(DmodWriter::EndMesh);
    struct Case {
        const char* what;
        QByteArray file;
        std::string message;
    };
    // The first row sits on all four limits at once: 2 materials, 2 submeshes, 2 + 1 groups, and 2
    // attributes in the second mesh, whose single vertex takes 12 + 12 = 24 bytes. The default
    // material does not count, or two file materials would already make 3.
    const Case cases[] = {
        { "at every limit",
            DmodWriter().raw(emptyMaterial.bytes()).raw(emptyMaterial.bytes()).raw(twoGroups.bytes().mid(16))
                .raw(meshBlock().vertexDescription({ { 0, 2 }, { 3, 2 } }).vertexData(1, QByteArray(24, '\0'))
                         .primitiveGroup(5, 0, { 0 }).int16(DmodWriter::EndMesh).bytes().mid(16))
                .bytes(),
            "" },
        { "materials", DmodWriter().raw(emptyMaterial.bytes().repeated(3)).bytes(), "Too many materials (more than 2)" },
        { "submeshes", DmodWriter().raw(submesh.bytes().mid(16).repeated(3)).bytes(), "Too many submeshes (more than 2)" },
        { "primitive groups of the file", DmodWriter().raw(twoGroups.bytes().mid(16).repeated(2)).bytes(),
            "Too many primitive groups (more than 3)" },
        { "vertex attributes", meshBlock().vertexDescription({ { 0, 2 }, { 3, 2 }, { 5, 1 } }).bytes(),
            "Too many vertex attributes (more than 2)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = load(c.file, nullptr, limits);
        EXPECT_EQ(loaded.message, c.message);
        // An empty message in the row means that the file must load, so one comparison covers both
        // outcomes.
        EXPECT_EQ(bool(loaded.mesh), c.message.empty());
    }
}

// The 16 header bytes alone are a valid file. Material 0 comes from the loader and not from the
// file, which is why the file's own materials start at index 1 in the other tests.
TEST(DmodMeshLoader, HeaderOnlyFileHoldsTheDefaultMaterial)
{
    const Loaded loaded = load(DmodWriter().bytes());
    ASSERT_TRUE(loaded.mesh);
    EXPECT_FALSE(loaded.hasError);
    EXPECT_EQ(loaded.message, "");
    EXPECT_EQ(loaded.mesh->submeshCount(), 0u);
    ASSERT_EQ(loaded.mesh->materialCount(), 1u);
    const Material& material = *loaded.mesh->material(0);
    EXPECT_EQ(material.lightingModel, Material::StandardLighting);
    EXPECT_EQ(material.opacity, 1.0f);
    EXPECT_EQ(material.diffuse, tavril::Spectrum(0.8f, 0.8f, 0.8f));
    EXPECT_EQ(material.specular, tavril::Spectrum::Black());
    EXPECT_EQ(material.emissive, tavril::Spectrum::Black());
    EXPECT_EQ(material.specularPower, 1.0f);
    EXPECT_EQ(material.blendMode, Material::Opaque);
    EXPECT_FALSE(material.baseTexture || material.normalTexture || material.specularTexture);
}

// The loader reads a block token only when more than two bytes are left, so one or two trailing
// bytes are ignored whatever they hold. If they were read, 4242 would be an unrecognized block and
// an opened block would run into the end of the file; either would cost the mesh.
TEST(DmodMeshLoader, TokenInTheLastTwoBytesIsNotRead)
{
    // Not even an unknown one, nor the first byte of one.
    for (const QByteArray& tail : { DmodWriter("").int16(1001).bytes(), DmodWriter("").int16(1009).bytes(),
             DmodWriter("").int16(4242).bytes(), QByteArray("\x09", 1) }) {
        SCOPED_TRACE(tail.toHex().toStdString());
        const Loaded loaded = load(material().int16(1002).raw(tail).bytes());
        ASSERT_TRUE(loaded.mesh);
        EXPECT_EQ(loaded.message, "");
        // The default material and the one closed before the tail; a third would mean that the
        // tail had opened a block.
        EXPECT_EQ(loaded.mesh->materialCount(), 2u);
        EXPECT_EQ(loaded.mesh->submeshCount(), 0u);
    }
}

// Checks a complete file with two materials and two submeshes. The expected values repeat what
// sampleDmodFile() writes, so the two must change together.
TEST(DmodMeshLoader, SampleFileReadsMaterialsBatchesAndTextures)
{
    // Declared before loaded and so destroyed after it, which keeps the texture loader alive as
    // long as the mesh that uses its textures.
    CountedPtr<SearchPathTextureLoader> textures = tavril::makeCounted<SearchPathTextureLoader>();
    const Loaded loaded = load(testsupport::sampleDmodFile(), textures.get());
    ASSERT_TRUE(loaded.mesh) << loaded.message;
    const MeshGeometry& mesh = *loaded.mesh;
    ASSERT_EQ(mesh.materialCount(), 3u);
    const Material& first = *mesh.material(1);
    EXPECT_EQ(first.diffuse, tavril::Spectrum(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(first.specular, tavril::Spectrum(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(first.emissive, tavril::Spectrum(0.1f, 0.0f, 0.0f));
    EXPECT_EQ(first.specularPower, 30.0f);
    EXPECT_EQ(first.opacity, 0.75f);
    EXPECT_EQ(first.blendMode, Material::Additive);
    EXPECT_EQ(first.lightingModel, Material::ReflectiveLighting);
    ASSERT_TRUE(first.baseTexture && first.normalTexture && first.specularTexture);
    // SearchPathTextureLoader resolves names under /textures/, so the expected name is the one in
    // the file behind that prefix.
    EXPECT_EQ(first.baseTexture->name(), "/textures/hull.png");
    EXPECT_EQ(first.normalTexture->name(), "/textures/hull_norm.dds");
    EXPECT_EQ(first.specularTexture->name(), "/textures/hull_spec.png");
    EXPECT_EQ(first.baseTexture->properties().addressS, TextureProperties::Wrap);
    EXPECT_EQ(first.baseTexture->properties().addressT, TextureProperties::Wrap);
    EXPECT_EQ(first.normalTexture->properties().usage, TextureProperties::CompressedNormalMap);
    const Material& second = *mesh.material(2);
    EXPECT_EQ(second.diffuse, tavril::Spectrum(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(second.specular, tavril::Spectrum::Black());
    EXPECT_EQ(second.lightingModel, Material::StandardLighting);

    ASSERT_EQ(mesh.submeshCount(), 2u);
    const tavril::Submesh& quad = *mesh.submesh(0);
    EXPECT_TRUE(quad.vertices().layout() == tavril::VertexLayout::PositionNormalTexLayout());
    EXPECT_EQ(quad.vertices().vertexCount(), 4u);
    ASSERT_EQ(quad.batchCount(), 1u);
    EXPECT_EQ(quad.batch(0).primitiveType(), DrawBatch::TriangleList);
    EXPECT_EQ(quad.batch(0).primitiveCount(), 2);
    // File material 0 is the mesh's material 1, behind the default one.
    EXPECT_EQ(quad.materialIndices(), std::vector<std::uint32_t>({ 1 }));
    const tavril::Submesh& line = *mesh.submesh(1);
    ASSERT_EQ(line.batchCount(), 2u);
    EXPECT_EQ(line.batch(0).primitiveType(), DrawBatch::LineStrip);
    // A line strip has one line fewer than it has indices, so 2 lines stand for 3 indices; in the
    // point list below, the count equals the number of indices.
    EXPECT_EQ(line.batch(0).primitiveCount(), 2);
    EXPECT_EQ(line.batch(1).primitiveType(), DrawBatch::PointList);
    EXPECT_EQ(line.batch(1).primitiveCount(), 2);
    // Asserted because the next line reads through this pointer.
    ASSERT_TRUE(line.batch(1).indices32());
    EXPECT_EQ(line.batch(1).indices32()[0], 2u);
    // One entry per batch: both groups use file material 1, which becomes 2.
    EXPECT_EQ(line.materialIndices(), std::vector<std::uint32_t>({ 2, 2 }));
    EXPECT_TRUE(mesh.boundingBox().min().isApprox(Eigen::Vector3f(0, 0, -1)));
    EXPECT_TRUE(mesh.boundingBox().max().isApprox(Eigen::Vector3f(2, 2, 0)));
}

TEST(DmodMeshLoader, PrimitiveTypesMaterialIndicesAndRepeatedProperties)
{
    struct Case {
        std::int16_t fileType;
        std::vector<std::uint32_t> indices;
        DrawBatch::PrimitiveType type;
        std::int32_t primitives;
    };
    // Lists divide their indices (6 / 3 = 2 triangles, 4 / 2 = 2 lines), strips and fans give n -
    // 2 (4 gives 2, 5 gives 3), a line strip gives n - 1, and points count one each. File types 5
    // and 6 both become a PointList.
    const Case cases[] = {
        { 0, { 0, 1, 2, 2, 1, 3 }, DrawBatch::TriangleList, 2 },
        { 1, { 0, 1, 2, 3 }, DrawBatch::TriangleStrip, 2 },
        { 2, { 0, 1, 2, 3, 4 }, DrawBatch::TriangleFan, 3 },
        { 3, { 0, 1, 2, 3 }, DrawBatch::LineList, 2 },
        { 4, { 0, 1 }, DrawBatch::LineStrip, 1 },
        { 5, { 4 }, DrawBatch::PointList, 1 },
        { 6, { 0, 4, 2 }, DrawBatch::PointList, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileType);
        // The file has no materials, yet material index 4 is accepted and stored as 5. The loader
        // shifts it by one for the default material and does not require that it names an existing
        // one, so users of materialIndices() must compare with materialCount() first.
        const Loaded loaded = load(meshWithPoints(5).primitiveGroup(c.fileType, 4, c.indices).int16(1010).bytes());
        ASSERT_TRUE(loaded.mesh) << loaded.message;
        const tavril::Submesh& submesh = *loaded.mesh->submesh(0);
        ASSERT_EQ(submesh.batchCount(), 1u);
        EXPECT_EQ(submesh.batch(0).primitiveType(), c.type);
        EXPECT_EQ(submesh.batch(0).primitiveCount(), c.primitives);
        // Copies the indices out through the raw pointer, so that their order is compared as well
        // as their values.
        EXPECT_EQ(
            std::vector<std::uint32_t>(submesh.batch(0).indices32(), submesh.batch(0).indices32() + c.indices.size()),
            c.indices);
        EXPECT_EQ(submesh.materialIndices(), std::vector<std::uint32_t>({ 5 }));
    }

    // The largest file index names no material and must not wrap to the default one.
    const Loaded unnamed = load(meshWithPoints(1).primitiveGroup(5, 4294967295u, { 0 }).int16(1010).bytes());
    ASSERT_TRUE(unnamed.mesh) << unnamed.message;
    EXPECT_EQ(unnamed.mesh->submesh(0)->materialIndices(), std::vector<std::uint32_t>({ 4294967295u }));

    CountedPtr<SearchPathTextureLoader> textures = tavril::makeCounted<SearchPathTextureLoader>();
    // Diffuse, opacity, blend mode and base texture are each written twice, and the later value
    // must win. Blend mode 2 is followed by 0, which has to give AlphaBlend: 0 is a real mode here
    // and does not mean "not set".
    const Loaded repeated = load(material()
                                     .colorProperty(1003, 1, 0, 0)
                                     .floatProperty(1006, 0.5f)
                                     .int16(1015)
                                     .int16(2)
                                     .textureProperty(0, "a.png")
                                     .colorProperty(1003, 0, 1, 0)
                                     .floatProperty(1006, 0.25f)
                                     .int16(1015)
                                     .int16(0)
                                     .textureProperty(0, "b.png")
                                     .int16(1002)
                                     .bytes(),
        textures.get());
    ASSERT_TRUE(repeated.mesh) << repeated.message;
    const Material& last = *repeated.mesh->material(1);
    EXPECT_EQ(last.diffuse, tavril::Spectrum(0, 1, 0));
    EXPECT_EQ(last.opacity, 0.25f);
    EXPECT_EQ(last.blendMode, Material::AlphaBlend);
    ASSERT_TRUE(last.baseTexture);
    EXPECT_EQ(last.baseTexture->name(), "/textures/b.png");
}

TEST(DmodMeshLoader, NormalMapNamesAskForTwoChannelNormalTextures)
{
    struct Case {
        std::int16_t semantic;
        const char* name;
        std::int32_t usage;
    };
    const Case cases[] = {
        { 1, "rock.DDS", TextureProperties::CompressedNormalMap },
        { 1, "rock_dxt5nm", TextureProperties::CompressedNormalMap },
        { 1, "rock.png", TextureProperties::ColorTexture },
        { 0, "rock.DDS", TextureProperties::ColorTexture },
        { 0, "rock_dxt5nm", TextureProperties::ColorTexture },
        { 2, "rock.dds", TextureProperties::ColorTexture },
        { 5, "rock.dds", TextureProperties::ColorTexture },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.semantic) + " " + c.name);
        // A loader of its own: the cache keeps a texture's first properties.
        CountedPtr<SearchPathTextureLoader> textures = tavril::makeCounted<SearchPathTextureLoader>();
        const Loaded loaded = load(material().textureProperty(c.semantic, c.name).int16(1002).bytes(), textures.get());
        ASSERT_TRUE(loaded.mesh) << loaded.message;
        // Must come before the test's own loadTexture call, while the list holds only what the
        // mesh loader asked for. Semantic 5 has to appear here too: its texture is requested
        // although no material slot takes it.
        ASSERT_EQ(textures->resolved, std::vector<std::string>({ std::string("/textures/") + c.name }));
        const Material& material = *loaded.mesh->material(1);
        // Semantics 0, 1 and 2 fill the base, normal and specular slots; null stands for a
        // semantic without a slot.
        const tavril::TextureMap* attached = c.semantic == 0 ? material.baseTexture.get()
            : c.semantic == 1                                ? material.normalTexture.get()
            : c.semantic == 2                                ? material.specularTexture.get()
                                                             : nullptr;
        EXPECT_EQ(attached != nullptr, c.semantic <= 2);
        // Asks for the same name again to get hold of the texture even when none is attached. The
        // cache hands back the existing one, so the usage seen is what the mesh loader requested
        // and the properties passed here have no effect.
        const tavril::TextureMap* requested = textures->loadTexture(c.name, TextureProperties(TextureProperties::Wrap));
        EXPECT_EQ(requested->properties().usage, c.usage);
        if (attached) {
            EXPECT_EQ(attached, requested);
        }
    }

    // Without a loader the textures are read past and the file goes on.
    const Loaded plain = load(material()
                                  .textureProperty(0, "rock.png")
                                  .textureProperty(1, "rock.dds")
                                  .int16(1002)
                                  .raw(meshWithPoints(2).bytes().mid(16))
                                  .primitiveGroup(3, 0, { 0, 1 })
                                  .int16(1010)
                                  .bytes());
    ASSERT_TRUE(plain.mesh) << plain.message;
    EXPECT_FALSE(plain.mesh->material(1)->baseTexture || plain.mesh->material(1)->normalTexture);
    EXPECT_EQ(plain.mesh->submeshCount(), 1u);
}

// Vertex data must arrive byte for byte, packed in the order of the description without padding.
// The description uses the six semantics between 0 and 9 that the error table does not list as
// unsupported.
TEST(DmodMeshLoader, VertexBytesArriveAsWritten)
{
    // Position, colour, normal, tangent, texture coordinate, point size: 56 bytes a vertex.
    DmodWriter vertices("");
    for (int v = 0; v < 2; ++v) {
        for (int i = 0; i < 3; ++i) {
            // Values differ by component and by vertex (vertex 1 has 10.5, 11.5, 12.5), so swapped
            // fields or vertices would show.
            vertices.real(float(10 * v + i) + 0.5f);
        }
        vertices.raw(QByteArray::fromHex(v == 0 ? "01fe7f80" : "ff000102"));
        // Ten floats: 3 for the normal, 4 for the tangent, 2 for the texture coordinate, 1 for the
        // point size. The very first is -0.0, which a comparison of bytes tells apart from 0.0
        // although == would not.
        for (int i = 0; i < 3 + 4 + 2 + 1; ++i) {
            vertices.real(-float(100 * v + i) / 3.0f);
        }
    }
    // Checks the test's own data before it is used: 12 + 4 + 40 = 56 bytes a vertex.
    ASSERT_EQ(vertices.bytes().size(), 2 * 56);
    const Loaded loaded = load(meshBlock()
                                   .vertexDescription({ { 0, 2 }, { 1, 4 }, { 3, 2 }, { 4, 3 }, { 5, 1 }, { 9, 0 } })
                                   .vertexData(2, vertices.bytes())
                                   .primitiveGroup(5, 0, { 0, 1 })
                                   .int16(1010)
                                   .bytes());
    ASSERT_TRUE(loaded.mesh) << loaded.message;
    const tavril::VertexData& data = loaded.mesh->submesh(0)->vertices();
    ASSERT_EQ(data.stride(), 56u);
    ASSERT_EQ(data.vertexCount(), 2u);
    // Reads 112 bytes from the mesh, which is why stride and vertex count are asserted first.
    EXPECT_EQ(std::memcmp(data.vertices(), vertices.bytes().constData(), 2 * 56), 0);
    const tavril::VertexLayout& layout = data.layout();
    const VertexAttribute expected[] = {
        { VertexAttribute::Position, VertexAttribute::Float3 },
        { VertexAttribute::Color, VertexAttribute::UByte4 },
        { VertexAttribute::Normal, VertexAttribute::Float3 },
        { VertexAttribute::Tangent, VertexAttribute::Float4 },
        { VertexAttribute::TextureCoord, VertexAttribute::Float2 },
        { VertexAttribute::PointSize, VertexAttribute::Float1 },
    };
    // Running sums of the attribute sizes 12, 4, 12, 16, 8 and 4; the last offset, 52, plus 4
    // gives the stride of 56.
    const std::uint32_t offsets[] = { 0, 12, 16, 28, 44, 52 };
    ASSERT_EQ(layout.attributeCount(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(layout.attribute(i).semantic, expected[i].semantic) << i;
        EXPECT_EQ(layout.attribute(i).format, expected[i].format) << i;
        EXPECT_EQ(layout.offset(i), offsets[i]) << i;
    }
}

// Loads the sample file cut at each length from 0 to its full size. The block ends worked out
// first decide whether a cut must give a mesh, and with which counts, or one of a few known
// messages.
TEST(DmodMeshLoader, EveryPrefixOfAFileEndsWithAMeshOrAMessage)
{
    const std::vector<QByteArray> blocks = testsupport::sampleDmodBlocks();
    const QByteArray file = testsupport::sampleDmodFile();
    // The block ends, with the materials and submeshes read up to each.
    struct BlockEnd {
        int size;
        std::uint32_t materials;
        std::uint32_t submeshes;
    };
    std::vector<BlockEnd> ends;
    int size = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        size += blocks[i].size();
        // Block 0 is the header, blocks 1 and 2 are materials and later ones are meshes. So i = 1
        // gives 2 materials, counting the default one, and i = 4 gives 3 materials and 2
        // submeshes.
        ends.push_back({ size, 1 + std::uint32_t(std::min<std::size_t>(i, 2)), std::uint32_t(i > 2 ? i - 2 : 0) });
    }
    // If the blocks did not add up to the file, the ends computed above would not fit its bytes.
    ASSERT_EQ(size, file.size());
    for (int length = 0; length <= file.size(); ++length) {
        SCOPED_TRACE(length);
        const Loaded loaded = load(file.left(length));
        if (length < 16) {
            EXPECT_EQ(loaded.message, "Error reading header");
            continue;
        }
        // A block end, or a block token after it, whole or cut, that the file ends with.
        const BlockEnd* end = nullptr;
        for (const BlockEnd& e : ends) {
            // One or two bytes past a block end are too few for the loader to read a token, so
            // such a prefix loads like the block end itself. From the third byte on the token is
            // read, and the file then stops inside that block.
            if (length == e.size || ((length == e.size + 1 || length == e.size + 2) && e.size < file.size())) {
                end = &e;
            }
        }
        if (end) {
            ASSERT_TRUE(loaded.mesh) << loaded.message;
            EXPECT_EQ(loaded.mesh->materialCount(), end->materials);
            EXPECT_EQ(loaded.mesh->submeshCount(), end->submeshes);
        } else {
            EXPECT_FALSE(loaded.mesh);
            // The message depends on where the cut falls: inside a texture property, inside a
            // vertex or index array whose claimed size exceeds the bytes left, or anywhere else in
            // a block.
            const std::string expected[] = { "Unexpected end of file", "Error reading texture source",
                "Error allocating vertex data for mesh (out of memory)",
                "Error allocating index data for mesh (out of memory)" };
            EXPECT_NE(std::find(std::begin(expected), std::end(expected), loaded.message), std::end(expected))
                << loaded.message;
        }
    }
}

} // namespace
