/*
 * Tests the two steps from a 3DS file to a mesh: read3dsBytes() parses bytes into a File3ds or
 * refuses them with a message, and convert3dsFile() turns the result into a MeshGeometry. The
 * input is built in memory by write3dsFile() from plain content structs, with hand-made chunks
 * added where a test needs odd or broken data. Conversion tests go through convert(), which runs
 * both steps, and most reading tests stop at the File3ds. The messages name a chunk and its byte
 * offset, so the expected texts depend on the exact layout the writer produces. The last tests
 * repeat reads, cut files short and change bytes at random.
 */
#include "tavril/geometry/mesh_3ds_file.h"

#include "tavril/render/texture_map.h"
#include "tavril/render/texture_map_loader.h"
#include "tests/support/chunk_3ds_writer.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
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

// Does nothing when a texture is to be made resident, so a texture map keeps its name and
// properties and the image files the tests name need not exist.
class NameKeepingLoader : public tavril::TextureMapLoader {
public:
    void handleMakeResident(tavril::TextureMap*) override { }
};

// Reads and converts in one go. Refused bytes give null, with the reader's message in error if the
// caller passed one. Without a loader the mesh still converts, but its materials get no base
// texture.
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

// A right triangle in the plane z = 0 with one face. A material name adds a group holding face 0,
// whether or not the file defines that material; an empty name adds no group, so the face has no
// material.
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

// The floats of one vertex: position at 0 to 2, normal at 3 to 5 and, where the layout has them,
// texture coordinates at 6 and 7. The stride counts bytes, so it is applied before the cast. The
// pointer goes into the mesh, which has to outlive it.
const float* vertexFloats(const MeshGeometry& mesh, std::uint32_t submesh, std::uint32_t vertex)
{
    const tavril::VertexData& data = mesh.submesh(submesh)->vertices();
    return reinterpret_cast<const float*>(data.vertices() + std::size_t(vertex) * data.stride());
}

// Shininess, transparency and self-illumination read alike as integer and as
// float percentages.
TEST(Convert3dsFile, MaterialsFollowTheFileValues)
{
    for (const bool floatPercentages : { false, true }) {
        SCOPED_TRACE(floatPercentages ? "float percentages" : "integer percentages");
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
        // This flag makes the texture clamp on both axes. The material "tiled" leaves its flags as
        // they are by default and has to wrap.
        clamped.textureFlags = 0x10;
        // Takes pointers so that the setting reaches the materials themselves and not copies of
        // them. They are written to the file only after this loop.
        for (Material3dsContent* material : { &dull, &shiny, &clear, &glowing, &tiled, &clamped }) {
            material->floatPercentages = floatPercentages;
        }
        const std::vector<std::uint8_t> bytes
            = write3dsFile({ dull, shiny, clear, glowing, tiled, clamped }, { triangle("t", "shiny") });

        NameKeepingLoader textures;
        const CountedPtr<MeshGeometry> mesh = convert(bytes, &textures);
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->materialCount(), 6u);
        const Material& m0 = *mesh->material(0);
        // Shininess 0 means no highlight: the specular colour turns black and the exponent stays
        // at 1, whatever colour the file gives.
        EXPECT_EQ(m0.specular, Spectrum::Black());
        EXPECT_EQ(m0.specularPower, 1.0f);
        EXPECT_EQ(m0.diffuse, Spectrum(0.8f, 0.6f, 0.4f));
        EXPECT_EQ(m0.lightingModel, 0);
        EXPECT_EQ(m0.opacity, 1.0f);
        EXPECT_EQ(m0.emissive, Spectrum::Black());
        EXPECT_FALSE(m0.baseTexture);
        EXPECT_EQ(mesh->material(1)->specular, Spectrum(0.25f, 0.5f, 0.75f));
        // Shininess 0.5 gives 64 and, in the next test, 1 gives 2048; both fit 2^(1 + 10 ·
        // shininess).
        EXPECT_FLOAT_EQ(mesh->material(1)->specularPower, 64.0f);
        // Opacity is what transparency leaves: 1 − 0.25.
        EXPECT_FLOAT_EQ(mesh->material(2)->opacity, 0.75f);
        // The glow is the diffuse colour scaled by the self-illumination, here 40 percent, and not
        // a colour of its own.
        EXPECT_EQ(mesh->material(3)->emissive, Spectrum(0.5f, 1.0f, 0.25f) * 0.4f);
        ASSERT_TRUE(mesh->material(4)->baseTexture);
        // Texture names pass through as stored, with their folder and their upper and lower case.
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
}

// Percentages far beyond a hundred, as integers and as floats, give a
// material that draws: opaque at most fully transparent, a finite specular
// exponent, an emissive colour no brighter than the diffuse one.
TEST(Convert3dsFile, PercentagesBeyondTheirRangeGiveDrawableMaterials)
{
    for (const bool floatPercentages : { false, true }) {
        SCOPED_TRACE(floatPercentages ? "float percentages" : "integer percentages");
        Material3dsContent glaring { "glaring" };
        glaring.diffuse = { 0.5f, 1.0f, 0.25f };
        // By the fit 2^(1 + 10 · shininess) this would ask for an exponent of 2^131, past the
        // largest float, if shininess were not held to 1.
        glaring.shininessPercent = 1300;
        // The largest value a signed 16-bit percentage can hold. Taken as it stands, it would put
        // the opacity at about −327.
        glaring.transparencyPercent = 32767;
        glaring.selfIlluminated = true;
        glaring.selfIlluminationPercent = 32767;
        glaring.floatPercentages = floatPercentages;
        const CountedPtr<MeshGeometry> mesh = convert(write3dsFile({ glaring }, { triangle("t", "glaring") }));
        ASSERT_TRUE(mesh);
        const Material& m = *mesh->material(0);
        EXPECT_EQ(m.opacity, 0.0f);
        EXPECT_EQ(m.specularPower, 2048.0f);
        EXPECT_EQ(m.emissive, Spectrum(0.5f, 1.0f, 0.25f));
    }
}

TEST(Convert3dsFile, KeepsFileOrderAndResolvesFaceMaterials)
{
    // The mesh "zeta" uses the material "alpha" and the mesh "alpha" uses "zeta", so sorting by
    // name, or matching a mesh to the material of its own name, would show in the results.
    Mesh3dsContent zeta = triangle("zeta");
    zeta.materialGroups = { { "alpha", { 0 } } };
    Mesh3dsContent alpha = triangle("alpha", "zeta");
    // The x of point 1 serves as a label: each mesh that needs telling apart gets its own value,
    // which the loop at the end reads back from vertex 1.
    alpha.points[1] = { 2, 0, 0 };
    Mesh3dsContent bare = triangle("mid");
    bare.points[1] = { 3, 0, 0 };
    // Names a material the file does not define; the submesh is kept and simply has no material.
    Mesh3dsContent unknown = triangle("unknown", "nowhere");
    // Two meshes of one name must stay two submeshes, in file order.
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
    // In file order without "empty". The value 4294967295 is the largest 32-bit number, −1 made
    // unsigned, and stands for no material, whether the face has no group or its group names an
    // unknown material.
    const std::uint32_t expectedMaterial[] = { 1, 0, 4294967295u, 4294967295u, 4294967295u, 4294967295u };
    for (std::uint32_t s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(vertexFloats(*mesh, s, 1)[0], expectedX[s]);
        ASSERT_EQ(mesh->submesh(s)->batchCount(), 1u);
        EXPECT_EQ(mesh->submesh(s)->materialIndices()[0], expectedMaterial[s]);
        // One triangle per submesh, its three corners written out as vertices of their own without
        // an index list.
        EXPECT_EQ(mesh->submesh(s)->batch(0).primitiveCount(), 1);
        EXPECT_EQ(mesh->submesh(s)->batch(0).firstVertex(), 0u);
        EXPECT_FALSE(mesh->submesh(s)->batch(0).isIndexed());
    }
}

TEST(Convert3dsFile, TexelsNormalsAndSmoothingGroups)
{
    // Two triangles folded 90 degrees along the shared edge from (0,0,0) to (1,0,0).
    Mesh3dsContent fold { "fold" };
    // By their corner order face 0 points to +z and face 1 to +y. The points 0 and 1 belong to
    // both faces, 2 and 3 to one face each.
    fold.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    fold.texels = { { 0.25f, 0.2f }, { 1, 0 }, { 0, 1 }, { 0.5f, 0.5f } };
    fold.faces = { { 0, 1, 2 }, { 1, 0, 3 } };
    // A common smoothing group lets the two faces share normals along the fold; with group 0, as
    // in "flat", each face keeps its own.
    fold.smoothing = { 1, 1 };
    Mesh3dsContent flat = fold;
    flat.name = "flat";
    flat.smoothing = { 0, 0 };
    Mesh3dsContent untextured = fold;
    untextured.name = "untextured";
    // Three texture coordinates for four points cannot be matched up, so the mesh must lose them
    // all and take the layout without them: 6 floats, 24 bytes a vertex.
    untextured.texels.pop_back();
    // A mirroring mesh matrix changes nothing: points are taken as stored.
    Mesh3dsContent mirrored = flat;
    mirrored.name = "mirrored";
    mirrored.matrix = { -1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0 };
    const CountedPtr<MeshGeometry> mesh = convert(write3dsFile({}, { fold, flat, untextured, mirrored }));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->submeshCount(), 4u);
    for (std::uint32_t v = 0; v < 6; ++v) {
        // Compares all 8 floats of each vertex, so positions, normals and texture coordinates must
        // all be untouched by the matrix.
        EXPECT_EQ(std::vector<float>(vertexFloats(*mesh, 3, v), vertexFloats(*mesh, 3, v) + 8),
            std::vector<float>(vertexFloats(*mesh, 1, v), vertexFloats(*mesh, 1, v) + 8))
            << v;
    }
    EXPECT_TRUE(mesh->submesh(0)->vertices().layout() == VertexLayout::PositionNormalTexLayout());
    EXPECT_TRUE(mesh->submesh(1)->vertices().layout() == VertexLayout::PositionNormalTexLayout());
    EXPECT_TRUE(mesh->submesh(2)->vertices().layout() == VertexLayout::PositionNormalLayout());
    EXPECT_EQ(mesh->submesh(2)->vertices().stride(), 24u);
    // Two faces of three corners each; corner c of face f is vertex 3 · f + c, and shared points
    // are repeated.
    EXPECT_EQ(mesh->submesh(0)->vertices().vertexCount(), 6u);

    // Corner 0 of face 0 is point 0: v flipped.
    const float* first = vertexFloats(*mesh, 0, 0);
    EXPECT_EQ(first[6], 0.25f);
    // The file counts v from the other end: 0.2 becomes 1 − 0.2 = 0.8, while u stays.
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
    // Face 1 lists its corners as 1, 0, 3, so its first two vertices, 3 and 4, are the shared
    // points and vertex 5 is its own point.
    for (std::uint32_t v : { 0u, 1u, 3u, 4u }) {
        EXPECT_TRUE(normal(0, v).isApprox(mean, 1e-5f)) << v << ": " << normal(0, v).transpose();
    }
    EXPECT_TRUE(normal(0, 2).isApprox(face0, 1e-6f));
    EXPECT_TRUE(normal(0, 5).isApprox(face1, 1e-6f));
}

// The error pointer also says what is expected: without one the bytes must load, with one they
// must be refused, and it receives the message. A wrong outcome fails the test, but the File3ds is
// returned either way.
File3ds read3ds(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr)
{
    File3ds file;
    std::string message;
    const bool read = tavril::read3dsBytes(bytes.data(), bytes.size(), file, message);
    EXPECT_EQ(read, error == nullptr) << message;
    if (error) {
        *error = message;
    }
    return file;
}

// One chunk of the given bytes.
std::vector<std::uint8_t> chunk(std::uint16_t id, const std::vector<std::uint8_t>& body)
{
    // The writer fills in the header of 6 bytes, the id and a length that counts the header too.
    // Nesting calls nests chunks: the third of three nested chunks starts at offset 12.
    testsupport::Chunk3dsWriter w;
    w.begin(id);
    w.raw(body);
    w.end();
    return w.bytes();
}

// Lays chunks or pieces of a body one after the other, without a header of its own, to make
// siblings within one parent.
std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const std::vector<std::uint8_t>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A name as the file stores it, ended by a zero byte. Leaving out the end makes a name that runs
// to the end of its chunk.
std::vector<std::uint8_t> text(const std::string& value, bool terminated = true)
{
    std::vector<std::uint8_t> bytes(value.begin(), value.end());
    if (terminated) {
        bytes.push_back(0);
    }
    return bytes;
}

TEST(Read3dsBytes, MaterialValuesAndTheirDefaults)
{
    using Bytes = std::vector<std::uint8_t>;
    const Bytes red = { 255, 0, 0 };
    const Bytes blue = { 0, 51, 255 };
    auto floats = [](float a, float b, float c) {
        testsupport::Chunk3dsWriter w;
        for (float value : { a, b, c }) {
            w.real(value);
        }
        return w.bytes();
    };
    // A percentage as a 16-bit integer, low byte first: −20 is stored as EC FF. With bytes set to
    // 1 only the low byte is written, which makes a value too short to read.
    auto percent = [](std::uint16_t id, std::int16_t value, std::size_t bytes = 2) {
        const Bytes word = { std::uint8_t(value), std::uint8_t(std::uint16_t(value) >> 8) };
        return chunk(id, chunk(0x0030, Bytes(word.begin(), word.begin() + long(bytes))));
    };
    // The name chunk comes first, followed by whatever values the case gives; an empty list leaves
    // everything at its default.
    auto material = [](const std::string& name, const Bytes& values) {
        return chunk(0xAFFF, join({ chunk(0xA000, text(name)), values }));
    };
    // The mesh comes first and names materials the file defines after it.
    Mesh3dsContent mesh = triangle("t");
    mesh.points.push_back({ 1, 1, 0 });
    // Face 0 gets the name defined twice, face 1 a name that comes up only later in the file, and
    // face 2 no group at all.
    mesh.faces = { { 0, 1, 2 }, { 1, 3, 2 }, { 0, 1, 3 } };
    mesh.materialGroups = { { "twin", { 0 } }, { "later", { 1 } } };
    // The material "short" cuts each value: a colour of 8 bytes where three floats take 12, a
    // percentage of one byte and texture flags of one byte. Its texture name is whole and must
    // still be read.
    const Bytes materials = join({
        material("bare", {}),
        material("twin", chunk(0xA020, join({ chunk(0x0011, red), chunk(0x0012, blue) }))),
        material("twin", chunk(0xA020, join({ chunk(0x0013, floats(0.25f, 0.5f, 0.75f)), chunk(0x0010, floats(1, 1, 1)) }))),
        material("later",
            join({ chunk(0xA030, chunk(0x0010, floats(0.5f, 0.5f, 0.5f))), percent(0xA040, 30), percent(0xA050, -20),
                chunk(0xA080, {}), percent(0xA084, 70),
                chunk(0xA200, join({ chunk(0xA300, text("hull.png")), chunk(0xA351, { 0, 0 }) })) })),
        material("short",
            join({ chunk(0xA020, chunk(0x0010, Bytes(8, 0x40))), percent(0xA040, 50, 1),
                chunk(0xA200, join({ chunk(0xA300, text("map.png")), chunk(0xA351, { 0 }) })) })),
    });
    const File3ds file = read3ds(write3dsFile({}, { mesh }, materials));

    ASSERT_EQ(file.materials.size(), 5u);
    struct Expected {
        Eigen::Vector3f diffuse;
        Eigen::Vector3f specular;
        float shininess;
        float transparency;
        bool selfIlluminated;
        float selfIllumination;
        std::string textureName;
        std::uint32_t textureFlags;
    };
    // The defaults when a file gives no readable colour; shininess then starts at 0.1, while
    // transparency and self-illumination start at 0.
    const Eigen::Vector3f grey = Eigen::Vector3f::Constant(150.0f / 255.0f);
    const Eigen::Vector3f lightGrey = Eigen::Vector3f::Constant(229.0f / 255.0f);
    const Expected expected[] = {
        { grey, lightGrey, 0.1f, 0.0f, false, 0.0f, "", 0x10 },
        // A linear colour outranks the gamma-corrected one before or after it.
        { Eigen::Vector3f(0.0f, 0.2f, 1.0f), lightGrey, 0.1f, 0.0f, false, 0.0f, "", 0x10 },
        { Eigen::Vector3f(0.25f, 0.5f, 0.75f), lightGrey, 0.1f, 0.0f, false, 0.0f, "", 0x10 },
        // A negative transparency is held to 0.
        { grey, Eigen::Vector3f::Constant(0.5f), 0.3f, 0.0f, true, 0.7f, "hull.png", 0 },
        // Values too short to read keep their defaults.
        { grey, lightGrey, 0.1f, 0.0f, false, 0.0f, "map.png", 0x10 },
    };
    // The order is that of the file, so the two materials named "twin" are entries 1 and 2. Their
    // byte colour 0, 51, 255 reads as 0, 0.2, 1.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(file.materials[i].name);
        const tavril::Material3ds& m = file.materials[i];
        EXPECT_EQ(m.diffuse, expected[i].diffuse);
        EXPECT_EQ(m.specular, expected[i].specular);
        EXPECT_EQ(m.shininess, expected[i].shininess);
        EXPECT_EQ(m.transparency, expected[i].transparency);
        EXPECT_EQ(m.selfIlluminated, expected[i].selfIlluminated);
        EXPECT_EQ(m.selfIllumination, expected[i].selfIllumination);
        EXPECT_EQ(m.textureName, expected[i].textureName);
        EXPECT_EQ(m.textureFlags, expected[i].textureFlags);
    }
    // The first of two materials of one name; a material defined after the
    // mesh; no group.
    ASSERT_EQ(file.meshes.size(), 1u);
    ASSERT_EQ(file.meshes[0].faces.size(), 3u);
    // Groups give names, faces get indices: "twin" resolves to 1, the first of its name, and
    // "later" to 3. Resolving has to wait until all materials are read, as the mesh stands before
    // them.
    EXPECT_EQ(file.meshes[0].faces[0].material, 1);
    EXPECT_EQ(file.meshes[0].faces[1].material, 3);
    EXPECT_EQ(file.meshes[0].faces[2].material, -1);
}

// Shininess, transparency and self-illumination each hold the same values:
// the last readable one counts, an integer in hundredths or a float as the
// fraction itself, held to 0..1.
TEST(Read3dsBytes, PercentagesTakeTheLastIntegerOrFloatValue)
{
    using Bytes = std::vector<std::uint8_t>;
    // An integer percentage, low byte first; the detour through the unsigned type gives a negative
    // number its two bytes unchanged.
    auto integer = [](std::int16_t percent) {
        return chunk(0x0030, { std::uint8_t(percent), std::uint8_t(std::uint16_t(percent) >> 8) });
    };
    // The float form holds the fraction itself, so 0.375 means 37.5 percent and is not divided by
    // a hundred.
    auto real = [](float fraction) {
        testsupport::Chunk3dsWriter w;
        w.real(fraction);
        return chunk(0x0031, w.bytes());
    };
    struct Case {
        const char* label;
        Bytes values;
        // Empty: each keeps its default.
        std::optional<float> fraction;
    };
    // Order decides, not kind: an integer after a float wins and the other way round. A value that
    // is cut short, infinite or not a number counts as unreadable, so an earlier integer survives
    // it, while finite values out of range are held to 0 or 1.
    const Case cases[] = {
        { "an integer", integer(30), 0.3f },
        { "a float", real(0.375f), 0.375f },
        { "an integer, then a float", join({ integer(30), real(0.625f) }), 0.625f },
        { "a float, then an integer", join({ real(0.625f), integer(30) }), 0.3f },
        { "a float above one", real(1.5f), 1.0f },
        { "a float far above one", real(1e30f), 1.0f },
        { "a negative float", real(-0.25f), 0.0f },
        { "an integer above a hundred", integer(32767), 1.0f },
        { "a negative integer", integer(-20), 0.0f },
        { "a float too short", chunk(0x0031, { 0, 0, 0x80 }), std::nullopt },
        { "a float that is not a number", real(std::nanf("")), std::nullopt },
        { "an integer, then an infinite float", join({ integer(30), real(INFINITY) }), 0.3f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same value chunks go into all three percentages, so one table tests them all. The
        // empty chunk 0xA080 turns self-illumination on.
        const Bytes material = chunk(0xAFFF,
            join({ chunk(0xA000, text("m")), chunk(0xA040, c.values), chunk(0xA050, c.values), chunk(0xA080, {}),
                chunk(0xA084, c.values) }));
        const File3ds file = read3ds(write3dsFile({}, {}, material));
        ASSERT_EQ(file.materials.size(), 1u);
        // Only shininess has a default other than 0, so an unreadable value shows there as 0.1.
        EXPECT_EQ(file.materials[0].shininess, c.fraction.value_or(0.1f));
        EXPECT_EQ(file.materials[0].transparency, c.fraction.value_or(0.0f));
        EXPECT_EQ(file.materials[0].selfIllumination, c.fraction.value_or(0.0f));
    }
}

// Each count is read up to its limit and refused one past it, with the
// chunk that asked for it; points and faces add up over the file, groups
// over a mesh and over the file.
TEST(Read3dsBytes, RefusesCountsPastTheirLimits)
{
    // Limits small enough to pass with a few triangles; each refused case below goes past one of
    // them.
    tavril::Limits3ds limits;
    limits.materials = 2;
    limits.meshes = 3;
    limits.faceMaterialGroupsPerMesh = 2;
    limits.faceMaterialGroups = 3;
    limits.faces = 4;
    limits.points = 9;
    const Material3dsContent hull { "hull" };
    const Mesh3dsContent one = triangle("one", "hull");
    Mesh3dsContent twoGroups = triangle("two", "hull");
    // A group without a name or faces still counts towards both group limits.
    twoGroups.materialGroups.push_back({ "", {} });
    Mesh3dsContent threeGroups = twoGroups;
    threeGroups.materialGroups.push_back({ "hull", { 0 } });
    // Together with "one" this reaches the limits exactly: 3 + 6 points, 1 + 3 faces and 1 + 2
    // groups.
    Mesh3dsContent full = twoGroups;
    full.points.insert(full.points.end(), { { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 } });
    full.faces.insert(full.faces.end(), { { 3, 4, 5 }, { 0, 4, 5 } });
    const Mesh3dsContent bare { "bare" };
    Mesh3dsContent sevenPoints = triangle("seven");
    // With the 3 points of the triangle before it this makes 10, one past the limit, though
    // neither mesh has too many alone.
    sevenPoints.points.resize(7, { 0, 0, 2 });
    Mesh3dsContent threeFaces = triangle("three");
    threeFaces.faces = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 2, 0 } };
    Mesh3dsContent twoFaces = triangle("two");
    // These two faces after the three of the other mesh make 5, one past the limit of 4.
    twoFaces.faces.push_back({ 0, 2, 1 });
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        // Empty when the file loads.
        std::string error;
    };
    // The model's items start at offset 32, after the file's and the
    // model's version chunks; a material "hull" takes 107 bytes, a mesh
    // without points or faces 33 (its triangle object at 11), the triangle
    // "a" 74 and the mesh of three faces 94.
    const std::vector<Case> cases = {
        { "every count at its limit", write3dsFile({ hull, hull }, { one, bare, full }), "" },
        { "a material past the limit", write3dsFile({ hull, hull, hull }, { one }),
            "Too many materials (more than 2) at 3DS chunk 0xAFFF, offset 246" },
        { "a mesh without faces past the limit", write3dsFile({}, { bare, bare, bare, bare }),
            "Too many meshes (more than 3) at 3DS chunk 0x4100, offset 142" },
        { "points over two meshes", write3dsFile({}, { triangle("a"), sevenPoints }),
            "Too many points (more than 9) at 3DS chunk 0x4110, offset 124" },
        { "faces over two meshes", write3dsFile({}, { threeFaces, twoFaces }),
            "Too many faces (more than 4) at 3DS chunk 0x4120, offset 186" },
        { "groups of one mesh", write3dsFile({ hull }, { threeGroups }),
            "Too many face-material groups in one mesh (more than 2) at 3DS chunk 0x4130, offset 239" },
        { "groups over two meshes", write3dsFile({ hull }, { twoGroups, twoGroups }),
            "Too many face-material groups (more than 3) at 3DS chunk 0x4130, offset 330" },
    };
    // Offsets add up from the sizes above: the third material starts at 32 + 2 · 107 = 246, and
    // the fourth empty mesh at 32 + 3 · 33 = 131, with its triangle object 11 bytes on at 142. The
    // chunk named is the one that went past the limit, not its parent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        File3ds file;
        std::string error;
        const bool read = tavril::read3dsBytes(c.bytes.data(), c.bytes.size(), file, error, limits);
        // An empty expected text stands for a file that loads, which must also leave the error
        // empty.
        EXPECT_EQ(read, c.error.empty());
        EXPECT_EQ(error, c.error);
    }
    const std::vector<std::uint8_t> atLimits = cases[0].bytes;
    File3ds file;
    std::string error;
    // Reads the first case again to see that a file right at its limits comes through whole. The
    // mesh between the two others has no points or faces, so the sums leave it out.
    ASSERT_TRUE(tavril::read3dsBytes(atLimits.data(), atLimits.size(), file, error, limits));
    EXPECT_EQ(file.materials.size(), 2u);
    ASSERT_EQ(file.meshes.size(), 3u);
    EXPECT_EQ(file.meshes[0].points.size() + file.meshes[2].points.size(), 9u);
    EXPECT_EQ(file.meshes[0].faces.size() + file.meshes[2].faces.size(), 4u);
    // Face 0 of the third mesh takes "hull" from its first group.
    EXPECT_EQ(file.meshes[2].faces[0].material, 0);
}

TEST(Read3dsBytes, RefusesWhatItCannotRead)
{
    const std::vector<std::uint8_t> sample = testsupport::sample3dsFile();
    Mesh3dsContent pastPoints = triangle("t");
    // Corner 3 is the first index past a list of three points, the nearest value that must be
    // refused.
    pastPoints.faces = { { 0, 1, 3 } };
    Mesh3dsContent pastFaces = triangle("t");
    // The mesh has only face 0, so entry 1 is one past its face list.
    pastFaces.materialGroups = { { "m", { 1 } } };
    Mesh3dsContent shortSmoothing = triangle("t");
    shortSmoothing.faces.push_back({ 0, 1, 2 });
    // One smoothing value for two faces: the records the face count asks for run past the end of
    // the chunk.
    shortSmoothing.smoothing = { 1 };
    // Changes one byte in a copy of the sample. Byte 47 is the zero that ends "red", byte 5 the
    // high byte of the main chunk's length, and byte 8 the low byte of the version chunk's length,
    // which drops from 10 to 0.
    auto withByte = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = sample;
        bytes[at] = value;
        return bytes;
    };
    // Wraps a body in the main, model and object chunks and nothing else, so the object starts at
    // offset 12, after two headers of 6 bytes.
    auto object = [](const std::vector<std::uint8_t>& body) {
        return join({ chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, body))) });
    };
    // A face list with a count of 1, three corners and a flag word. Placed before any point list
    // it is refused, since its corners cannot be checked against a number of points.
    const std::vector<std::uint8_t> oneFace = chunk(0x4120, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    // The sample's main chunk holds a 10-byte version chunk, then 3D3D at 16
    // with a version chunk and the material "red" from 32, its name at 44. In
    // a file of one triangle the object "t" starts at 32, its face list at 90
    // (after 4100's header and the point list's 44 bytes).
    const std::vector<Case> cases = {
        { "face corner past the points", write3dsFile({}, { pastPoints }),
            "Bad 3DS chunk 0x4120 at offset 90: face corner past the point list" },
        { "face material entry past the faces", write3dsFile({}, { pastFaces }),
            "Bad 3DS chunk 0x4130 at offset 106: face material entry past the face list" },
        { "smoothing groups short of the faces", write3dsFile({}, { shortSmoothing }),
            "Bad 3DS chunk 0x4150 at offset 114: records past the end of their chunk" },
        { "material name without its end", withByte(47, 'x'), "Bad 3DS chunk 0xA000 at offset 38: unterminated name" },
        { "object name without its end", object(text("rover", false)),
            "Bad 3DS chunk 0x4000 at offset 12: unterminated name" },
        { "faces before the points", object(join({ text("m"), chunk(0x4100, oneFace) })),
            "Bad 3DS chunk 0x4120 at offset 26: faces before the points" },
        { "not a 3DS file", withByte(0, 0x4C), "Bad 3DS chunk 0x4D4C at offset 0: not a 3DS file" },
        { "main chunk past the file", withByte(5, 1), "Bad 3DS chunk 0x4D4D at offset 0: chunk length outside the file" },
        { "chunk of length 0", withByte(8, 0), "Bad 3DS chunk 0x0002 at offset 6: chunk shorter than its header" },
        { "chunk past its parent", withByte(18, 0xFF),
            "Bad 3DS chunk 0x3D3D at offset 16: chunk past the end of its parent" },
        { "empty file", {}, "Bad 3DS chunk 0x0000 at offset 0: file shorter than a chunk header" },
    };
    // Passing a message pointer makes read3ds() expect a refusal, so a case that loads fails even
    // before the texts are compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string message;
        read3ds(c.bytes, &message);
        EXPECT_EQ(message, c.error);
    }

    // The same refusal seen from loadFromFile(): no mesh comes back, and the reader's message goes
    // to the log behind the path of the file.
    testsupport::ScratchDirectory scratch;
    const std::vector<std::uint8_t> bad = write3dsFile({}, { pastPoints });
    const std::string path
        = scratch.write("bad.3ds", QByteArray(reinterpret_cast<const char*>(bad.data()), int(bad.size())))
              .toStdString();
    // Created just before the load, so that the list it is compared with holds the load's one
    // message and nothing else.
    testsupport::DebugLogCapture log;
    EXPECT_FALSE(MeshGeometry::loadFromFile(path, nullptr));
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> { "MeshGeometry::loadFromFile() : Can't load mesh file '" + path
            + "': Bad 3DS chunk 0x4120 at offset 90: face corner past the point list" }));
}

// Chunks the reader never reads, however odd, leave the meshes and materials
// of a file as they are without them.
TEST(Read3dsBytes, SkipsWhatItDoesNotRead)
{
    using testsupport::KeyframeNode3ds;
    using testsupport::write3dsKeyframes;
    const int noParent = 0xFFFF;
    std::vector<KeyframeNode3ds> manyNodes;
    // All nodes without a parent and without keys, to test sheer number; the case before it tests
    // many keys in one node.
    for (int id = 0; id < 5000; ++id) {
        manyNodes.push_back({ id, noParent });
    }
    testsupport::Chunk3dsWriter gradient;
    gradient.begin(0x1300);
    gradient.real(0.5f);
    // Four colour chunks in one gradient, after a single number of their parent's own.
    for (int i = 0; i < 4; ++i) {
        gradient.colourChunk(0x0010, { 0.5f, 0.5f, 0.5f });
    }
    gradient.end();
    // A background bitmap whose name never ends.
    const std::vector<std::uint8_t> bitmap = chunk(0x1100, std::vector<std::uint8_t>(70, 'B'));
    // A lamp object with 4 bytes of data under its light chunk. The reader has to pass over it
    // whole, as any look at its fields would run short.
    const std::vector<std::uint8_t> shortLight = chunk(0x4000, join({ text("lamp"), chunk(0x4600, { 0, 0, 0, 0 }) }));
    const std::vector<std::uint8_t> longNamedCamera
        = chunk(0x4000, join({ text(std::string(100, 'c')), chunk(0x4700, std::vector<std::uint8_t>(32, 0)) }));
    // The first list goes into the model chunk beside the materials and meshes, the second into
    // the main chunk beside the model, where the keyframes belong.
    struct Case {
        const char* label;
        std::vector<std::uint8_t> modelChunks;
        std::vector<std::uint8_t> mainChunks;
    };
    const std::vector<Case> cases = {
        { "a track of 20000 keys", {}, write3dsKeyframes({ { 0, noParent, 20000 } }) },
        { "5000 nodes", {}, write3dsKeyframes(manyNodes) },
        { "a node without a header", {}, write3dsKeyframes({ { 1, -1 } }) },
        { "a node without an id or header", {}, write3dsKeyframes({ { -1, -1 } }) },
        { "nodes naming each other as parents", {}, write3dsKeyframes({ { 1, 2 }, { 2, 1 } }) },
        { "a track whose keys run past its chunk", {}, chunk(0xB000, chunk(0xB002, chunk(0xB020, std::vector<std::uint8_t>(14, 0xFF)))) },
        { "four gradient colours", gradient.bytes(), {} },
        { "a bitmap name without its end", bitmap, {} },
        { "a light shorter than its data", shortLight, {} },
        { "a camera with a 100-character name", longNamedCamera, {} },
    };
    Material3dsContent red { "red" };
    red.textureName = "hull.png";
    // Carries everything the reader does take in, a material with a texture, texture coordinates
    // and smoothing, so that a disturbance in any of them would show.
    Mesh3dsContent quad = triangle("quad", "red");
    quad.points.push_back({ 1, 1, 0.5f });
    quad.faces.push_back({ 1, 3, 2 });
    quad.materialGroups = { { "red", { 0, 1 } } };
    quad.texels = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
    quad.smoothing = { 1, 1 };
    // The same content without the extra chunks. Exact comparison is right here, since the bytes
    // of the mesh are the same in both files.
    const File3ds expected = read3ds(write3dsFile({ red }, { quad }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const File3ds file = read3ds(write3dsFile({ red }, { quad }, c.modelChunks, c.mainChunks));
        ASSERT_EQ(file.materials.size(), 1u);
        EXPECT_EQ(file.materials[0].name, "red");
        EXPECT_EQ(file.materials[0].textureName, "hull.png");
        ASSERT_EQ(file.meshes.size(), 1u);
        const tavril::Mesh3ds& mesh = file.meshes[0];
        EXPECT_EQ(mesh.points, expected.meshes[0].points);
        EXPECT_EQ(mesh.texels, expected.meshes[0].texels);
        EXPECT_EQ(mesh.cornerNormals, expected.meshes[0].cornerNormals);
        ASSERT_EQ(mesh.faces.size(), 2u);
        // Both faces must still resolve to "red", the only material.
        for (const tavril::Mesh3ds::Face& face : mesh.faces) {
            EXPECT_EQ(face.material, 0);
        }
    }
}

// A file a fuzzer found (a background bitmap whose name never ends) and a
// refused file, each read 200 times in one process: every read goes as the
// first, whatever the earlier reads left behind.
TEST(Read3dsBytes, RepeatedReadsKeepNoState)
{
    const QByteArray found = QByteArray::fromHex(
        "4d4d6c00000002000a000000030000003d3d5c0000003e3d0a0000000300000000114c00000042ffffffffffffffffffffffffff0dffffff"
        "fffffffffffffffffffffffffbffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff4d"
        "4d4702000002000a000000030000003d3d370200003e3d0a00000003000000ffaf9500000000a00a0000007265640020a018000000100012"
        "0000000000803f000000000000000030a0180000001000120000000000003f0000003f0000003f40a00e000000300008000000320050a00e"
        "000000300008000000000084a00e000000300008000000000e04a22b00000031000e000000300008000000640000a30f004000000068756c"
        "6c2e706e670051a3080000001000ffaf6c00000000a00c0000000500613073730020a01800000010001200009a99193fcdcccc3e30a01800"
        "00001000120000000000003f0000003f0000003f40a00e000000300008000000000050a00e000000300008000000190084a00e0000003000"
        "0800000000000040a7000000257561640000419c0000001041380000000400000000ffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffff300000000000000000000000803f00000000000000fffbffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff00000000120000ffffffffffff616400"
        "0041420000001041ffffff7e0300f7ffffffffffffff000000000000800dffffffffff0002000000000000003f0000003f0000003f40a00e"
        "00803f0000803f0000000000fffffffb00803f0000003fc0c128000000000000010000000000000000000000803f000000400000404002b0"
        "4500000030b008000000010010b0110000007061000000803f0000003f204136000000020001000200070000000200030007003041100000"
        "0000000000676c617373000100010050410e000000010000000100006e650000000000000020b026000000002d0000000000000000000100"
        "00000000000000000000803f0000004000004040");
    // fromHex() passes over characters that are not hex digits without a word, so a damaged string
    // would show only as another size.
    ASSERT_EQ(found.size(), 860);
    const std::vector<std::uint8_t> noMesh(found.begin(), found.end());
    const std::vector<std::uint8_t> refused = chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, text("rover", false))));
    // Puts both outcomes into one text, the message of a refusal or the counts of a file that
    // loads, so that repeated reads can be compared with a single test.
    auto outcome = [](const std::vector<std::uint8_t>& bytes) {
        File3ds file;
        std::string error;
        if (!tavril::read3dsBytes(bytes.data(), bytes.size(), file, error)) {
            return error;
        }
        return std::to_string(file.materials.size()) + " materials, " + std::to_string(file.meshes.size()) + " meshes";
    };
    const std::string firstFound = outcome(noMesh);
    const std::string firstRefused = outcome(refused);
    EXPECT_EQ(firstFound, "0 materials, 0 meshes");
    EXPECT_EQ(firstRefused, "Bad 3DS chunk 0x4000 at offset 12: unterminated name");
    // Starts at 1 because the two reads above were the first of the 200. The two files alternate,
    // so anything one of them left behind would meet the other as well.
    for (int i = 1; i < 200; ++i) {
        if (outcome(noMesh) != firstFound || outcome(refused) != firstRefused) {
            ADD_FAILURE() << "read " << i << " went otherwise than the first";
            // One report is enough; a reader that keeps state would otherwise fail on every later
            // round too.
            break;
        }
    }
}

// The faces of a cone all share a smoothing group: up to 128 directions the
// apex's corners take their mean, past that their faces' own normals; each
// rim point takes the mean of its two faces.
TEST(Read3dsBytes, ConeCornersOfManyDirections)
{
    // The last count whose apex is averaged, the first whose apex is not, and one well past the
    // limit.
    for (const int faces : { 128, 129, 300 }) {
        SCOPED_TRACE(faces);
        const Mesh3dsContent cone = testsupport::smoothedCone3ds(faces);
        const File3ds file = read3ds(write3dsFile({}, { cone }));
        ASSERT_EQ(file.meshes.size(), 1u);
        const std::vector<Eigen::Vector3f>& normals = file.meshes[0].cornerNormals;
        // One normal for each corner, not for each point: corner c of face f is entry 3 · f + c,
        // as in the checks below.
        ASSERT_EQ(normals.size(), std::size_t(faces) * 3);

        // Counter-clockwise seen from outside: the cone's normals point up.
        std::vector<Eigen::Vector3f> faceNormals;
        for (const auto& face : cone.faces) {
            auto point = [&](int corner) { return Eigen::Vector3f(cone.points[face[corner]].data()); };
            faceNormals.push_back((point(1) - point(0)).cross(point(2) - point(0)).normalized());
        }
        for (int f = 0; f < faces; ++f) {
            SCOPED_TRACE(f);
            // Corner 0 of each face is the apex. The face normals lean out evenly all round, so
            // their sideways parts cancel and the mean points straight up.
            const Eigen::Vector3f centre = faces <= 128 ? Eigen::Vector3f::UnitZ() : faceNormals[f];
            EXPECT_TRUE(normals[3 * f].isApprox(centre, 1e-4f)) << normals[3 * f].transpose();
            // The face before shares corner 1 and the face after shares corner 2. The modulo
            // closes the ring, so face 0 takes the last face as the one before it. Only two
            // directions meet at a rim point, which is why the limit never touches these corners.
            const Eigen::Vector3f before = (faceNormals[f] + faceNormals[(f + faces - 1) % faces]).normalized();
            const Eigen::Vector3f after = (faceNormals[f] + faceNormals[(f + 1) % faces]).normalized();
            EXPECT_TRUE(normals[3 * f + 1].isApprox(before, 1e-4f)) << normals[3 * f + 1].transpose();
            EXPECT_TRUE(normals[3 * f + 2].isApprox(after, 1e-4f)) << normals[3 * f + 2].transpose();
        }
    }
}

// Every cut of the sample and mutants changing three bytes each are refused
// or load; what loads is converted and cleaned up as the catalog would.
TEST(Read3dsBytes, TruncationsAndMutantsNeverCrash)
{
    const std::vector<std::uint8_t> sample = testsupport::sample3dsFile();
    // Converts the bytes and, if a mesh comes back, takes it through merging, vertex clean-up and
    // index compression, since odd data that loads might only do harm there. Returns whether the
    // bytes loaded, which the callers add up as 0 or 1.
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
    // Covers each shorter length, from the empty file to the sample without its last byte.
    for (std::size_t length = 0; length < sample.size(); ++length) {
        truncationsLoaded += exercise(std::vector<std::uint8_t>(sample.begin(), sample.begin() + length));
    }
    // A cut inside the main chunk always leaves a chunk past the file's end.
    EXPECT_EQ(truncationsLoaded, 0);

    // The fixed seed gives the same mutants on each run with one standard library, so a failure
    // can be repeated. The distributions may draw other numbers with another library, which is why
    // no exact count is expected below.
    std::mt19937 random(36);
    std::uniform_int_distribution<std::size_t> position(0, sample.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    int mutantsLoaded = 0;
    const int mutants = 1500;
    for (int i = 0; i < mutants; ++i) {
        std::vector<std::uint8_t> bytes = sample;
        // Positions may repeat and a new value may equal the old one, so a mutant differs from the
        // sample in three bytes at most.
        for (int j = 0; j < 3; ++j) {
            bytes[position(random)] = static_cast<std::uint8_t>(value(random));
        }
        mutantsLoaded += exercise(bytes);
    }
    std::printf("%zu truncations: %d loaded; %d mutants: %d loaded\n", sample.size(), truncationsLoaded, mutants,
        mutantsLoaded);
    // Some mutants must load and some must be refused. If all went one way, either the clean-up
    // steps or the refusals would have had no test here.
    EXPECT_GT(mutantsLoaded, 0);
    EXPECT_LT(mutantsLoaded, mutants);
}

} // namespace
