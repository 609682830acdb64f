/*
 * Feeds small OBJ and MTL texts to the two parsers and compares the resulting meshes, materials,
 * last error and debug log with tables of expectations. The first tests parse string streams,
 * which isolates the readers from the disk; the fixture tests write real files and go through
 * `MeshGeometry::loadFromFile`, where extension choice, library lookup, size caps and the reason
 * handed to the caller come in. Errors fall into two kinds that the tables keep apart: some end
 * the load with a null result, others are logged and remembered while reading goes on. Line
 * numbers in messages count from 1 and include comments and blank lines, so adding a line to a
 * test text shifts the expected message.
 */
#include "tavril/geometry/obj_loader.h"

#include "tavril/geometry/mesh_3ds_file.h"
#include "tavril/geometry/mesh_file_loader.h"
#include "tavril/geometry/obj_material_library_loader.h"
#include "tavril/geometry/obj_text.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_map_loader.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/hostile_files.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sstream>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::Material;
using tavril::MeshGeometry;
using tavril::ObjLoader;
using tavril::ObjMaterialLibraryLoader;
using tavril::VertexLayout;
using testsupport::DebugLogCapture;

namespace {

// Hands out textures without loading them, so that their names and address
// modes can be read back.
class NameKeepingLoader : public tavril::TextureMapLoader {
public:
    // Doing nothing here leaves the texture without pixels, so a material can name an image that
    // does not exist on disk.
    void handleMakeResident(tavril::TextureMap*) override { }
};

// One run of triangles drawn with one material. The primitive count is in triangles but the first
// vertex is in vertices, so a batch that follows one triangle starts at 3.
struct BatchExpectation {
    // Index into the mesh's material table, where 0 is the empty name used by faces that come
    // before a named usemtl.
    std::uint32_t material;
    std::int32_t primitives;
    std::uint32_t firstVertex;
};

// What one vertex layout's share of the mesh should hold. Faces with different layouts land in
// different submeshes, so a file that mixes `1//1` and `1/1/1` corners needs two of these.
struct SubmeshExpectation {
    // A reference, not a copy: the layout must outlive the case table. The test binds its layouts
    // to local names before it builds the table.
    const VertexLayout& layout;
    std::uint32_t vertexCount;
    std::vector<BatchExpectation> batches;
};

const char* const threeVertices = "v 1 0 0\nv 0 2 0\nv 0 0 3\n";

// Each case is a whole OBJ text with its full outcome. A case may expect both an error and a mesh,
// because a malformed g, o, usemtl or mtllib line is reported and then skipped, while bad vertex
// data or a bad face ends the load.
TEST(ObjLoader, ReadsOrRefusesEachLineAsWritten)
{
    struct Case {
        const char* label;
        std::string text;
        // The last error; a load that fails returns null.
        std::string error;
        // Kept apart from the error text, since an error alone does not tell whether a mesh comes
        // back.
        bool loads;
        // In the order the mesh stores them. Empty for a text that loads without faces, such as a
        // lone mtllib line.
        std::vector<SubmeshExpectation> submeshes;
        // Counts distinct names plus the empty one: usemtl A, B, A gives 3, not 4. The 0 in
        // failing cases is not compared, as there is no mesh to ask.
        std::uint32_t materials;
    };
    const VertexLayout& p = VertexLayout::PositionLayout();
    const VertexLayout& pt = VertexLayout::PositionTexLayout();
    const VertexLayout& pn = VertexLayout::PositionNormalLayout();
    const VertexLayout& pnt = VertexLayout::PositionNormalTexLayout();
    const std::string v3 = threeVertices;
    const std::string withExtras = v3 + "vn 0 0 1\nvt 0.25 0.75\n";
    // With three positions, valid corners are 1 to 3 and -3 to -1, the negative ones counting back
    // from the latest position; 0, 4 and -4 fall outside. The first corner settles the face's
    // layout: `1 2/1/1 3//1` is read as positions alone, while a bare corner after `1/1/1` lacks
    // data and fails. In the groups case, one triangle fills vertices 0 to 2, then g closes the
    // batch and the next two triangles form a batch from vertex 3. The length cap is inclusive:
    // `#` plus MaxLineBytes - 1 characters still loads.
    const std::vector<Case> cases = {
        { "four corners", v3 + "v 1 1 1\nf 1 2 3 4\n", "Face has too many vertices (line: 5)", false, {}, 0 },
        { "two corners", v3 + "f 1 2\n", "Face has less than three vertices. (line: 4)", false, {}, 0 },
        { "negative corners", v3 + "f -3 -2 -1\n", "", true, { { p, 3, { { 0, 1, 0 } } } }, 1 },
        { "corner 0", v3 + "f 0 1 2\n", "Bad indexes in face (line: 4)", false, {}, 0 },
        { "corner past the positions", v3 + "f 1 2 4\n", "Bad indexes in face (line: 4)", false, {}, 0 },
        { "corner before the first", v3 + "f 1 2 -4\n", "Bad indexes in face (line: 4)", false, {}, 0 },
        { "2^32 + 1 does not wrap to 1", v3 + "f 4294967297 2 3\n", "Bad indexes in face (line: 4)", false, {}, 0 },
        { "below the 32-bit range", v3 + "f -2147483649 2 3\n", "Bad indexes in face (line: 4)", false, {}, 0 },
        { "32-bit minimum", v3 + "f -2147483648 2 3\n", "Bad indexes in face (line: 4)", false, {}, 0 },
        { "position//normal then position/texture/normal", withExtras + "f 1//1 2//1 3//1\nf 1/1/1 2/1/1 3/1/1\n", "",
            true, { { pn, 3, { { 0, 1, 0 } } }, { pnt, 3, { { 0, 1, 0 } } } }, 1 },
        { "position/texture", withExtras + "f 1/1 2/1 3/1\n", "", true, { { pt, 3, { { 0, 1, 0 } } } }, 1 },
        { "extra parts after a bare first corner", withExtras + "f 1 2/1/1 3//1\n", "", true,
            { { p, 3, { { 0, 1, 0 } } } }, 1 },
        { "bare corner after a full one", withExtras + "f 1/1/1 2 3/1/1\n", "Bad vertex data for face (line: 6)", false,
            {}, 0 },
        { "unreadable corner", v3 + "f a b c\n", "Bad vertex data for face (line: 4)", false, {}, 0 },
        { "texture numbers without vt", v3 + "vn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n", "Bad indexes in face (line: 5)", false,
            {}, 0 },
        { "texture numbers without vt, format 2", v3 + "f 1/1 2/1 3/1\n", "Bad indexes in face (line: 4)", false, {},
            0 },
        { "group without a name goes on", v3 + "g\nf 1 2 3\n", "Bad group (line: 4)", true,
            { { p, 3, { { 0, 1, 0 } } } }, 1 },
        { "object with two names goes on", v3 + "o a b\nf 1 2 3\n", "Bad object (line: 4)", true,
            { { p, 3, { { 0, 1, 0 } } } }, 1 },
        { "usemtl without a name goes on", v3 + "usemtl\nf 1 2 3\n", "Bad material (line: 4)", true,
            { { p, 3, { { 0, 1, 0 } } } }, 1 },
        { "groups close batches", v3 + "f 1 2 3\ng a\nf 1 2 3\nf 3 2 1\n", "", true,
            { { p, 9, { { 0, 1, 0 }, { 0, 2, 3 } } } }, 1 },
        { "usemtl A, B, A", v3 + "usemtl A\nf 1 2 3\nusemtl B\nf 1 2 3\nusemtl A\nf 1 2 3\n", "", true,
            { { p, 9, { { 1, 1, 0 }, { 2, 1, 3 }, { 1, 1, 6 } } } }, 3 },
        { "faces before usemtl take the empty name", v3 + "f 1 2 3\nusemtl A\nf 1 2 3\n", "", true,
            { { p, 6, { { 0, 1, 0 }, { 1, 1, 3 } } } }, 2 },
        { "three texture components", "vt 0.5 0.5 0.5\n", "Texture coordinate must have two components (line: 1)",
            false, {}, 0 },
        { "bad texture coordinate", "vt 0.5 x\n", "Bad texture coordinate (line: 1)", false, {}, 0 },
        { "two position components", "# comment\n\nv 1 2\n", "Vertex position must have three components (line: 3)",
            false, {}, 0 },
        { "bad position", "v 1 x 2\n", "Bad vertex position (line: 1)", false, {}, 0 },
        { "four normal components", "vn 1 2 3 4\n", "Vertex normal must have three components (line: 1)", false, {},
            0 },
        { "bad normal", "vn x 2 3\n", "Bad vertex normal (line: 1)", false, {}, 0 },
        // Not finite: the mesh would have no bounding box and draw nothing.
        { "NaN position", "v nan 0 0\n", "Bad vertex position (line: 1)", false, {}, 0 },
        { "infinite position", "v 0 -inf 0\n", "Bad vertex position (line: 1)", false, {}, 0 },
        { "position too large for a float", "v 0 0 1e39\n", "Bad vertex position (line: 1)", false, {}, 0 },
        { "infinite normal", "vn 0 INFINITY 0\n", "Bad vertex normal (line: 1)", false, {}, 0 },
        { "NaN texture coordinate", "vt 0.5 NAN(1)\n", "Bad texture coordinate (line: 1)", false, {}, 0 },
        { "largest float", "v 3.4028234e38 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n", "", true,
            { { p, 3, { { 0, 1, 0 } } } }, 1 },
        { "comments, blank lines, s and unknown keywords",
            "# a\r\n\t\nv 1 0 0 # b\nv 0 2 0\nv 0 0 3\ns 1\nvp 1\nf 1 2 3\n", "", true, { { p, 3, { { 0, 1, 0 } } } },
            1 },
        { "mtllib with two names goes on", "mtllib a b\n", "Bad material library (line: 1)", true, {}, 1 },
        { "last line without a line end", v3 + "f 1 2 3", "", true, { { p, 3, { { 0, 1, 0 } } } }, 1 },
        // Like a 3DS file shorter than its first chunk.
        { "nothing at all", "", "Empty OBJ file (line: 0)", false, {}, 0 },
        { "nothing but comments", "# a\n\n \t\r\n", "Empty OBJ file (line: 3)", false, {}, 0 },
        { "line at the length cap", v3 + "#" + std::string(tavril::objtext::MaxLineBytes - 1, 'x') + "\nf 1 2 3\n", "",
            true, { { p, 3, { { 0, 1, 0 } } } }, 1 },
        { "line past the length cap", v3 + "#" + std::string(tavril::objtext::MaxLineBytes, 'x') + "\nf 1 2 3\n",
            "Line longer than 65536 bytes (line: 4)", false, {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Must exist before the load, or the messages of this case would not be caught.
        DebugLogCapture log;
        std::istringstream in(c.text);
        // A new loader for each case keeps an earlier case's error or vertices from leaking into
        // this one.
        ObjLoader loader;
        const CountedPtr<MeshGeometry> mesh = loader.load(in);
        EXPECT_EQ(loader.lastError(), c.error);
        // The log is compared just for cases that expect an error. The comparison is with a
        // one-element list, so a second message, or the same one logged twice, fails too.
        if (!c.error.empty()) {
            EXPECT_EQ(log.messages(), std::vector<std::string> { "ObjLoader: " + c.error });
        }
        // The assertion ends the test on a mismatch, so the code below can rely on the mesh and
        // the table agreeing about null.
        ASSERT_EQ(bool(mesh), c.loads);
        if (!mesh) {
            continue;
        }
        // Sizes are asserted before the loop, because the loop uses the mesh's index on the
        // expectation table and would read past its end.
        ASSERT_EQ(mesh->submeshCount(), c.submeshes.size());
        for (std::uint32_t s = 0; s < mesh->submeshCount(); ++s) {
            const tavril::Submesh& submesh = *mesh->submesh(s);
            const SubmeshExpectation& expected = c.submeshes[s];
            EXPECT_TRUE(submesh.vertices().layout() == expected.layout) << "submesh " << s;
            EXPECT_EQ(submesh.vertices().stride(), expected.layout.stride());
            EXPECT_EQ(submesh.vertices().vertexCount(), expected.vertexCount);
            ASSERT_EQ(submesh.batchCount(), expected.batches.size());
            for (std::uint32_t b = 0; b < submesh.batchCount(); ++b) {
                // Corners are written out per triangle without an index buffer, so a submesh has
                // three vertices per face even when faces share positions: three faces over the
                // same three positions give 9.
                EXPECT_EQ(submesh.batch(b).primitiveType(), tavril::DrawBatch::TriangleList);
                EXPECT_FALSE(submesh.batch(b).isIndexed());
                // The material indices run parallel to the batches: entry b belongs to batch b.
                EXPECT_EQ(submesh.materialIndices()[b], expected.batches[b].material) << "batch " << b;
                EXPECT_EQ(submesh.batch(b).primitiveCount(), expected.batches[b].primitives) << "batch " << b;
                EXPECT_EQ(submesh.batch(b).firstVertex(), expected.batches[b].firstVertex) << "batch " << b;
            }
        }
        ASSERT_EQ(mesh->materialCount(), c.materials);
        // The stream loader is given no library here, so named and unnamed materials alike must
        // carry these defaults.
        for (std::uint32_t m = 0; m < mesh->materialCount(); ++m) {
            const Material& material = *mesh->material(m);
            EXPECT_EQ(material.diffuse, tavril::Spectrum::White());
            EXPECT_EQ(material.specular, tavril::Spectrum::Black());
            EXPECT_EQ(material.emissive, tavril::Spectrum::Black());
            EXPECT_EQ(material.lightingModel, 0);
            EXPECT_EQ(material.opacity, 1.0f);
            EXPECT_EQ(material.specularPower, 1.0f);
            EXPECT_FALSE(material.baseTexture);
        }
    }
}

// Limits are inclusive: a count equal to the limit loads, one more fails, and the message gives
// the line of the entry that went past.
TEST(ObjLoader, CountsPastTheLimitsFailTheLoad)
{
    ObjLoader::Limits limits;
    limits.faces = 2;
    // Applied to positions, normals and texture coordinates separately: the first case has three
    // of each, nine in total, and still loads.
    limits.vertexEntries = 3;
    limits.materials = 3;
    const std::string v3 = threeVertices;
    struct Case {
        const char* label;
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        { "at every limit", v3 + "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvt 0 0\nvt 0 0\nvt 0 0\n"
                                 "usemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl a\nusemtl\n",
            "Bad material (line: 15)" },
        { "positions", v3 + "v 1 1 1\n", "Too many vertex positions (more than 3) (line: 4)" },
        { "normals", "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n", "Too many vertex normals (more than 3) (line: 4)" },
        { "texture coordinates", "vt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\n",
            "Too many texture coordinates (more than 3) (line: 4)" },
        { "faces", v3 + "f 1 2 3\nf 1 2 3\nf 1 2 3\n", "Too many faces (more than 2) (line: 6)" },
        // The empty name is the first of the three.
        { "materials", "usemtl a\nusemtl b\nusemtl c\n", "Too many materials (more than 3) (line: 3)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DebugLogCapture log;
        std::istringstream in(c.text);
        ObjLoader loader(limits);
        const CountedPtr<MeshGeometry> mesh = loader.load(in);
        EXPECT_EQ(loader.lastError(), c.error);
        // True when the text starts with "Too many": searching backwards from position 0 can match
        // nowhere else. Of the errors in this table, these are the ones that cost the mesh.
        const bool fatal = c.error.rfind("Too many", 0) == 0;
        EXPECT_EQ(bool(mesh), !fatal);
        // No condition is needed here, since every case in the table expects an error.
        EXPECT_EQ(log.messages(), std::vector<std::string> { "ObjLoader: " + c.error });
    }
}

// A corner is written position/texture/normal, but a vertex is stored as position, normal,
// texture. The first corner, -3/2/1, takes position (1, 0, 0), texture (0.5, 0.125) and normal (0,
// 1, 0). The last, -1/-1/-1, takes the latest entry of each list. The second texture number must
// come out unflipped: 0.75 stays 0.75, not 0.25.
TEST(ObjLoader, EmitsCornersInFaceOrderWithTextureCoordinatesAsWritten)
{
    std::istringstream in(
        std::string(threeVertices) + "vn 0 1 0\nvn 0 0 1\nvt 0.25 0.75\nvt 0.5 0.125\n" + "f -3/2/1 -2/1/2 -1/-1/-1\n");
    ObjLoader loader;
    const CountedPtr<MeshGeometry> mesh = loader.load(in);
    ASSERT_TRUE(mesh);
    const tavril::VertexData& vertices = mesh->submesh(0)->vertices();
    ASSERT_EQ(vertices.vertexCount(), 3u);
    // Views the raw vertex bytes as floats: three for the position, three for the normal and two
    // for the texture make 8 per vertex, hence 24 for the triangle.
    const auto* floats = reinterpret_cast<const float*>(vertices.vertices());
    const std::vector<float> expected = {
        1, 0, 0, 0, 1, 0, 0.5f, 0.125f, //
        0, 2, 0, 0, 0, 1, 0.25f, 0.75f, //
        0, 0, 3, 0, 0, 1, 0.5f, 0.125f, //
    };
    // Exact comparison works because these values, such as 0.125 and 0.75, have exact float
    // representations.
    EXPECT_EQ(std::vector<float>(floats, floats + 24), expected);
}

CountedPtr<Material> loadOneMaterial(const std::string& body, std::string* error = nullptr)
{
    std::istringstream in("newmtl m\n" + body);
    ObjMaterialLibraryLoader loader(nullptr);
    const auto materials = loader.load(in, "");
    if (error) {
        *error = loader.lastError();
    }
    // The map goes away on return; the counted pointer handed back keeps the material alive.
    return materials && materials->count("m") ? materials->at("m") : nullptr;
}

// Models 3, 5 and 8 give lighting model 2, whatever the specular colour in the cases that try
// both. Models 2, 4, 6, 7 and 9 give 1, and the black Ks cases among them fall back to 0, as there
// is no highlight to compute. Models 0 and 1 give 0.
TEST(ObjMaterialLibraryLoader, IlluminationModelChoosesTheLightingModel)
{
    struct Case {
        int illum;
        bool blackSpecular;
        std::int32_t lightingModel;
    };
    const Case cases[] = {
        { 1, false, 0 },
        { 2, false, 1 },
        { 2, true, 0 },
        { 3, false, 2 },
        { 3, true, 2 },
        { 4, false, 1 },
        { 4, true, 0 },
        { 5, false, 2 },
        { 6, false, 1 },
        { 6, true, 0 },
        { 7, false, 1 },
        { 8, true, 2 },
        { 9, false, 1 },
        { 9, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "illum " << c.illum << (c.blackSpecular ? " black Ks" : ""));
        const std::string ks = c.blackSpecular ? "Ks 0 0 0\n" : "Ks 0.5 0.25 0\n";
        // Ks and Ns come before illum in the text, so what illum decides must also reach values
        // that were already read.
        const CountedPtr<Material> material
            = loadOneMaterial("Kd 0.2 0.4 0.6\n" + ks + "Ns 30\nillum " + std::to_string(c.illum) + "\n");
        ASSERT_TRUE(material);
        EXPECT_EQ(material->lightingModel, c.lightingModel);
        EXPECT_EQ(material->diffuse, tavril::Spectrum(0.2f, 0.4f, 0.6f));
        EXPECT_EQ(material->emissive, tavril::Spectrum::Black());
        // Below 2 the specular inputs are dropped: Ks 0.5 0.25 0 and Ns 30 are in the text, yet
        // the material keeps black and 1.
        if (c.illum >= 2) {
            EXPECT_EQ(material->specular, c.blackSpecular ? tavril::Spectrum() : tavril::Spectrum(0.5f, 0.25f, 0));
            EXPECT_EQ(material->specularPower, 30.0f);
        } else {
            EXPECT_EQ(material->specular, tavril::Spectrum::Black());
            EXPECT_EQ(material->specularPower, 1.0f);
        }
    }

    // Model 0 is unlit: the Kd colour must move to the emissive term, leaving diffuse black, and
    // the white Ks must be ignored.
    const CountedPtr<Material> glowing = loadOneMaterial("Kd 0.2 0.4 0.6\nKs 1 1 1\nillum 0\n");
    ASSERT_TRUE(glowing);
    EXPECT_EQ(glowing->emissive, tavril::Spectrum(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(glowing->diffuse, tavril::Spectrum::Black());
    EXPECT_EQ(glowing->specular, tavril::Spectrum::Black());
    EXPECT_EQ(glowing->lightingModel, 0);
}

// A bad value in a library costs that one line, not the material: the error is recorded and the
// setting keeps the value it had.
TEST(ObjMaterialLibraryLoader, ReadsNumbersAndRefusesBadValues)
{
    const CountedPtr<Material> glass = loadOneMaterial("Ni 1.5\nillum 5\nTr 0.3\n");
    ASSERT_TRUE(glass);
    // Reflectance at normal incidence from the index of refraction: ((1.5 - 1) / (1.5 + 1))² =
    // 0.2² = 0.04.
    EXPECT_NEAR(glass->fresnelReflectance, 0.04f, 1e-7f);
    // Tr is taken as the opacity itself, so 0.3 stays 0.3 and does not become 0.7.
    EXPECT_FLOAT_EQ(glass->opacity, 0.3f);

    struct Case {
        const char* line;
        // Empty for a line that is accepted. It is needed beside the lighting model, because a
        // wrongly accepted illum 2 would also give 1.
        const char* error;
        std::int32_t lightingModel;
    };
    // Ks is not black, so the default illum 2 gives lighting model 1.
    const Case cases[] = {
        { "illum 12", "Unsupported illumination model (line: 3)", 1 },
        { "illum -1", "Unsupported illumination model (line: 3)", 1 },
        { "illum 4294967298", "Unsupported illumination model (line: 3)", 1 },
        { "illum x", "Bad illumination model (line: 3)", 1 },
        { "illum 3 4", "Bad illumination model (line: 3)", 1 },
        { "Kd 1 2", "Bad diffuse color (line: 3)", 1 },
        { "Ks 1 x 2", "Bad specular color (line: 3)", 1 },
        { "Ns", "Bad specular exponent (line: 3)", 1 },
        { "Ni x", "Bad index of refraction (line: 3)", 1 },
        { "Tr 1 2", "Bad transparency value (line: 3)", 1 },
        { "d", "Bad dissolve value (line: 3)", 1 },
        { "map_Kd", "Bad diffuse map (line: 3)", 1 },
        { "map_Ks a b", "Bad specular map (line: 3)", 1 },
        { "illum 8", "", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DebugLogCapture log;
        std::string error;
        const CountedPtr<Material> material = loadOneMaterial(std::string("Ks 1 1 1\n") + c.line + "\n", &error);
        ASSERT_TRUE(material);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(material->lightingModel, c.lightingModel);
        // True for a non-empty error text, as the first character of an empty one is the
        // terminating zero.
        if (*c.error) {
            EXPECT_EQ(log.messages(), std::vector<std::string> { std::string("ObjMaterialLibraryLoader: ") + c.error });
        }
    }
}

// Unlike a bad value, these errors discard the library as a whole, including materials that were
// complete before the failing line.
TEST(ObjMaterialLibraryLoader, FailuresOfTheWholeLibraryGiveNoMaterials)
{
    struct Case {
        const char* label;
        std::string text;
        std::string error;
    };
    // The cap counts newmtl lines, not distinct names: a, a, b is refused at the third even though
    // the map would hold just two entries. The overlong line has no line end, so the length must
    // be checked without waiting for one.
    const std::vector<Case> cases = {
        { "newmtl without a name", "newmtl a\nKd 1 0 0\nnewmtl\n", "Bad material definition (line: 3)" },
        // A repeated name counts too.
        { "past the definitions cap", "newmtl a\nnewmtl a\nKd 1 0 0\nnewmtl b\n",
            "Too many materials (more than 2) (line: 4)" },
        { "line past the length cap", "newmtl a\n#" + std::string(tavril::objtext::MaxLineBytes, 'x'),
            "Line longer than 65536 bytes (line: 2)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DebugLogCapture log;
        std::istringstream in(c.text);
        // The second argument lowers the cap on definitions to 2, so that three newmtl lines are
        // enough to pass it.
        ObjMaterialLibraryLoader loader(nullptr, 2);
        EXPECT_FALSE(loader.load(in, ""));
        EXPECT_EQ(loader.lastError(), c.error);
        EXPECT_EQ(log.messages(), std::vector<std::string> { "ObjMaterialLibraryLoader: " + c.error });
    }
}

// The second `newmtl a` starts afresh and wins with blue. Material b has no Kd and stays black, in
// contrast to the white default of a material that no library describes. The leading Kd has no
// material to apply to and must not count as an error.
TEST(ObjMaterialLibraryLoader, LaterDefinitionReplacesAndKeywordsBeforeNewmtlAreIgnored)
{
    std::istringstream in("Kd 1 1 1\nnewmtl a\nKd 0 1 0\nnewmtl a\nKd 0 0 1\nnewmtl b\n");
    ObjMaterialLibraryLoader loader(nullptr);
    const auto materials = loader.load(in, "");
    ASSERT_TRUE(materials);
    ASSERT_EQ(materials->size(), 2u);
    EXPECT_EQ(materials->at("a")->diffuse, tavril::Spectrum(0, 0, 1));
    EXPECT_EQ(materials->at("b")->diffuse, tavril::Spectrum::Black());
    EXPECT_TRUE(loader.lastError().empty());
}

// Gives a test its own scratch directory. GoogleTest builds a new fixture object per test, so
// files written by one test are not found through another's fixture.
class ObjFiles : public testing::Test {
protected:
    // Writes the text under the given name in the scratch directory and returns the path of the
    // file.
    std::string write(const char* name, const std::string& text)
    {
        return scratch.write(name, QByteArray::fromStdString(text)).toStdString();
    }
    // Absolute and ending in a slash, the form in which library and texture paths appear in
    // messages and texture names, so tests can append a file name directly.
    std::string directory() const { return QDir(scratch.path("")).absolutePath().toStdString() + "/"; }

    testsupport::ScratchDirectory scratch;
};

// A mesh must survive a library that is absent, is a directory, fails to parse, lacks the material
// or is too large. The log then gives the specific cause first, where there is one, and the
// consequence for the mesh after it.
TEST_F(ObjFiles, LibraryProblemsKeepTheDefaultMaterials)
{
    const std::string obj = std::string(threeVertices) + "mtllib lib.mtl\nusemtl hull\nf 1 2 3\n";
    write("missing.obj", std::string(threeVertices) + "mtllib none.mtl\nusemtl hull\nf 1 2 3\n");
    write("directory.obj", std::string(threeVertices) + "mtllib sub\nusemtl hull\nf 1 2 3\n");
    // The directory must exist before the load: the case is about a name that is found but is not
    // a file, which is reported like a missing one.
    QDir(scratch.path("")).mkdir("sub");
    write("bad.obj", obj);
    write("lib.mtl", "newmtl other\nKd 1 0 0\nnewmtl\n");
    write("nomaterial.obj", std::string(threeVertices) + "mtllib good.mtl\nusemtl hull\nf 1 2 3\n");
    write("good.mtl", "newmtl other\nKd 1 0 0\n");
    // With neither mtllib nor usemtl, the mesh still reports a missing library.
    write("nolibrary.obj", std::string(threeVertices) + "f 1 2 3\n");
    write("huge.obj", std::string(threeVertices) + "mtllib huge.mtl\nusemtl hull\nf 1 2 3\n");
    // One byte past the cap, the smallest size that must be refused.
    testsupport::HostileFiles(scratch.path("")).sparseFile("huge.mtl", qint64(tavril::MaxMtlFileBytes) + 1);
    const std::string dir = directory();

    struct Case {
        const char* file;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        { "missing.obj",
            { "Can't find material library file '" + dir + "none.mtl' for OBJ format mesh",
                "Missing material library in OBJ file" } },
        { "directory.obj",
            { "Can't find material library file '" + dir + "sub' for OBJ format mesh",
                "Missing material library in OBJ file" } },
        { "bad.obj",
            { "ObjMaterialLibraryLoader: Bad material definition (line: 3)", "Missing material library in OBJ file" } },
        { "nomaterial.obj", { "Missing material in OBJ file: 'hull'" } },
        { "nolibrary.obj", { "Missing material library in OBJ file" } },
        // Holes cost no disk; read, they would be one line of 16 MiB.
        { "huge.obj",
            { "Material library file '" + dir + "huge.mtl' is larger than 16 MiB",
                "Missing material library in OBJ file" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DebugLogCapture log;
        const CountedPtr<MeshGeometry> mesh = MeshGeometry::loadFromFile(dir + c.file, nullptr);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(log.messages(), c.lines);
        // Covers bad.obj and nomaterial.obj too, where the library text holds a red material: it
        // must not leak into a mesh that did not ask for it.
        for (std::uint32_t m = 0; m < mesh->materialCount(); ++m) {
            EXPECT_EQ(mesh->material(m)->diffuse, tavril::Spectrum::White());
        }
    }

    // The stream entry point has no file to fall back on: face corner 1 with no positions read is
    // out of range, and the caller gets null. The reader's own message comes before the general
    // one.
    DebugLogCapture log;
    std::istringstream broken("f 1 2 3\n");
    EXPECT_FALSE(tavril::loadObjStream(broken, nullptr, dir));
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> { "ObjLoader: Bad indexes in face (line: 1)", "OBJ file not loaded" }));
}

// The library defines panel before hull while the mesh uses hull first. Material slots follow the
// mesh: 0 is the empty name, 1 hull and 2 panel, so a mix-up of the two orders would swap the
// colours.
TEST_F(ObjFiles, MaterialsFromTheLibraryWithTexturesInTheMeshDirectory)
{
    write("ship.obj", std::string(threeVertices) + "mtllib ship.mtl\nusemtl hull\nf 1 2 3\nusemtl panel\nf 3 2 1\n");
    write("ship.mtl",
        "newmtl panel\nKd 0 0 1\nnewmtl hull\nKd 0.5 0.5 0.5\nKs 1 1 1\nNs 20\n"
        "map_Kd hull.png\nmap_Ks hull-spec.png\n");
    // Declared before the mesh and thus destroyed after it, so the loader is still there when the
    // mesh releases its textures.
    NameKeepingLoader textures;
    const CountedPtr<MeshGeometry> mesh = MeshGeometry::loadFromFile(directory() + "ship.obj", &textures);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->materialCount(), 3u);
    // No face uses slot 0 here, but it exists all the same and keeps the default white.
    EXPECT_EQ(mesh->material(0)->diffuse, tavril::Spectrum::White());
    const Material& hull = *mesh->material(1);
    EXPECT_EQ(hull.diffuse, tavril::Spectrum(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(hull.specularPower, 20.0f);
    ASSERT_TRUE(hull.baseTexture);
    ASSERT_TRUE(hull.specularTexture);
    // The library gives bare file names; the mesh's directory is put in front of them.
    EXPECT_EQ(hull.baseTexture->name(), directory() + "hull.png");
    EXPECT_EQ(hull.specularTexture->name(), directory() + "hull-spec.png");
    EXPECT_EQ(hull.baseTexture->properties().addressS, tavril::TextureProperties::Wrap);
    EXPECT_EQ(hull.baseTexture->properties().addressT, tavril::TextureProperties::Wrap);
    EXPECT_EQ(mesh->material(2)->diffuse, tavril::Spectrum(0, 0, 1));
}

// The extension is lower-cased before a reader is chosen, while messages keep the path as given.
// The directory keeps its closing separator, and a backslash counts as one too. None of these
// files exists: a known extension gets as far as the search for the file, an unknown one is
// refused before it.
TEST(MeshFileLoader, ChoosesTheReaderByExtension)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* directory;
        const char* message;
    };
    const Case cases[] = {
        { "/nowhere/model.3DS", "3ds", "/nowhere/",
            "MeshGeometry::loadFromFile() : Can't find mesh file '/nowhere/model.3DS'" },
        { "/nowhere/Model.OBJ", "obj", "/nowhere/",
            "MeshGeometry::loadFromFile() : Can't find mesh file '/nowhere/Model.OBJ'" },
        { "model.3ds.bak", "bak", "", "Unrecognized 3D mesh file extension bak" },
        { "models.v2/ship", "v2/ship", "models.v2/", "Unrecognized 3D mesh file extension v2/ship" },
        { "C:\\models\\ship", "", "C:\\models\\", "Unrecognized 3D mesh file extension " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(tavril::meshFileExtension(c.path), c.extension);
        EXPECT_EQ(tavril::meshFileDirectory(c.path), c.directory);
        DebugLogCapture log;
        EXPECT_FALSE(MeshGeometry::loadFromFile(c.path, nullptr));
        ASSERT_FALSE(log.messages().empty());
        // The first message is the one compared, as others may follow it.
        EXPECT_EQ(log.messages().front(), c.message);
    }
}

// Files the readers must refuse without blocking or reading what they
// claim, each with a reason a user can act on.
TEST_F(ObjFiles, HostileFilesAreRefusedWithTheirReason)
{
    testsupport::HostileFiles hostile(scratch.path(""));
    struct Case {
        QString path;
        std::string reason;
    };
    // Building the table also creates the files. Opening a pipe for reading normally waits for a
    // writer, so the readers must look at the file type before they open it. The sparse files one
    // byte past the caps test the size check, and zeros.obj, 1 MiB of zero bytes, passes that
    // check but exceeds the 65536-byte line cap.
    const std::vector<Case> cases = {
        { hostile.fifoWithoutWriter("pipe.obj"), "Not a regular file" },
        { hostile.fifoWithoutWriter("pipe.3ds"), "Not a regular file" },
        { hostile.directory("folder.obj"), "Not a regular file" },
        { hostile.directory("folder.3ds"), "Not a regular file" },
        { hostile.emptyFile("empty.3ds"), "Bad 3DS chunk 0x0000 at offset 0: file shorter than a chunk header" },
        { hostile.emptyFile("empty.obj"), "Empty OBJ file (line: 0)" },
        // Holes of a sparse file cost no disk; read, they would be gigabytes.
        { hostile.sparseFile("huge.obj", qint64(tavril::MaxObjFileBytes) + 1), "File larger than 128 MiB" },
        { hostile.sparseFile("huge.3ds", qint64(tavril::Max3dsFileBytes) + 1), "File larger than 256 MiB" },
        // One line without a line end, under the size cap.
        { hostile.sparseFile("zeros.obj", 1 << 20), "Line longer than 65536 bytes (line: 1)" },
        { QString::fromStdString(write("nan.obj", "v 0 0 0\nv 1 nan 0\n")), "Bad vertex position (line: 2)" },
        { QString::fromStdString(write("faces.obj", "v 0 0 0\nf 1 1 1 1\n")), "Face has too many vertices (line: 2)" },
    };
    for (const Case& c : cases) {
        const std::string path = c.path.toStdString();
        SCOPED_TRACE(path);
        DebugLogCapture log;
        // Starts as true so that the check below can pass only if the load really ran and returned
        // null.
        bool loaded = true;
        std::string reason;
        // Runs the load under a time limit, so a reader that blocks on a pipe fails the test
        // instead of hanging the whole run.
        ASSERT_TRUE(hostile.finishesBeforeDeadline(
            [&] { loaded = bool(MeshGeometry::loadFromFile(path, nullptr, &reason)); }));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(reason, c.reason);
        ASSERT_FALSE(log.messages().empty());
        // The last message is the one that joins the path with the reason; the readers may log
        // their own messages before it.
        EXPECT_EQ(log.messages().back(), "MeshGeometry::loadFromFile() : Can't load mesh file '" + path + "': " + c.reason);
    }

    // A missing file also fills in the caller's reason, in shorter words than the log uses and
    // without the path.
    std::string reason;
    EXPECT_FALSE(MeshGeometry::loadFromFile(directory() + "absent.obj", nullptr, &reason));
    EXPECT_EQ(reason, "Can't find the file");
}

} // namespace
