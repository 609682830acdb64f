/*
 * Loads catalog items with mesh geometry through a catalog loader and checks the scale, rotation,
 * offset, messages and texture requests that come of them. A test writes model files into a
 * scratch directory and hands item text to load(), which empties the catalog, writes a new catalog
 * file and loads it. The outcome is then read through log(), instance() and the texture loader's
 * record of resolved names. One loader serves a whole test, so a mesh imported by an earlier
 * load() is still held in a later one, while the log and the resolved names start afresh each
 * time.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/universe_catalog.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/submesh.h"
#include "tavril/scene/body.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/mesh_instance_geometry.h"
#include "tests/catalog/json_items.h"
#include "tests/catalog/search_path_texture_loader.h"
#include "tests/support/chunk_3ds_writer.h"
#include "tests/support/dmod_writer.h"
#include "tests/support/hostile_files.h"
#include "tests/support/scratch_directory.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tavril::Body;
using tavril::CountedPtr;
using tavril::MeshGeometry;
using tavril::MeshInstanceGeometry;
using testsupport::DmodWriter;
using testsupport::SearchPathTextureLoader;

// A 2 × 1 × 0.5 box of one triangle whose material names the texture "hull.png".
QByteArray boxFile()
{
    // The material block stands before the mesh block, and the file stays valid to its end, so
    // importing it both asks for hull.png and yields a mesh. The longest side is 2, which the
    // expected scales in the size tests depend on.
    DmodWriter w;
    w.int16(DmodWriter::MaterialBlock).textureProperty(0, "hull.png").int16(DmodWriter::EndMaterial);
    w.int16(DmodWriter::MeshBlock)
        .vertexDescription({ { 0, 2 } })
        .positions({ { -1.0f, -0.5f, -0.25f }, { 1.0f, 0.5f, 0.25f }, { 1.0f, -0.5f, 0.25f } })
        .primitiveGroup(0, 0, { 0, 1, 2 })
        .int16(DmodWriter::EndMesh);
    return w.bytes();
}

// Names a texture and then fails.
QByteArray failingFile()
{
    // The material block is complete, so the texture has already been asked for when the import
    // reaches 4242, which is neither a mesh nor a material block. A file that failed earlier could
    // not show what happens to the texture path after a failure.
    DmodWriter w;
    w.int16(DmodWriter::MaterialBlock).textureProperty(0, "hull.png").int16(DmodWriter::EndMaterial);
    return w.int16(4242).int16(0).bytes();
}

// GoogleTest builds a new fixture for each test, so kept imports, catalog entries and scratch
// files do not pass from one test to the next.
class CatalogLoaderMeshesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture keeps its own reference to the texture loader it hands over, so the tests
        // can read what was asked of it.
        loader.setTextureLoader(textures);
        QDir(files.path("")).mkpath("models");
        files.write("models/box.dmod", boxFile());
    }

    // Loads the items after a Sun into an emptied catalog.
    void load(const std::string& items)
    {
        // Emptying the catalog keeps the warning about replacing an existing item out of the log,
        // and makes sure that instance() cannot find a body left by the load before when the new
        // item is refused.
        for (const QString& name : catalog.names()) {
            catalog.removeBody(name);
        }
        // The items are spliced in after the Sun because they name it as their center. They must
        // be given as JSON objects joined by commas, without a comma at either end.
        files.write("catalog.json",
            QByteArray::fromStdString(
                R"({"version": "1.0", "items": [{"name": "Sun", "center": "SSB"}, )" + items + "]}"));
        // Only the messages and the resolved names are reset. The meshes held by the loader are
        // left alone, which FailedImportsAreTriedAgainAndImportsAreKept depends on, and so is the
        // list of requesters.
        loader.clearMessageLog();
        textures->resolved.clear();
        loader.loadCatalogFile(files.path("catalog.json"), &catalog);
    }

    std::string log() const { return loader.messageLog().toStdString(); }

    // Gives null both when no such body was loaded and when its geometry is not a mesh instance,
    // so a non-null result proves that the item loaded as a mesh.
    MeshInstanceGeometry* instance(const char* name) const
    {
        // A dynamic_cast of a null pointer is null, so a name that is not found needs no check of
        // its own before the next line.
        auto* body = dynamic_cast<Body*>(catalog.find(name, UniverseCatalog::ExactMatch));
        return body ? dynamic_cast<MeshInstanceGeometry*>(body->geometry()) : nullptr;
    }

    // A file name as the loader resolves it against the catalog's directory.
    std::string resolved(const std::string& name) const
    {
        // The name is appended as text and the file is not looked for, so this also gives the
        // expected path of files that do not exist.
        return QFileInfo(files.path("catalog.json")).absolutePath().toStdString() + "/" + name;
    }

    // Members are initialised in the order of declaration, and the loader is constructed from the
    // universe, so the universe has to stay above it.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
    CountedPtr<SearchPathTextureLoader> textures = tavril::makeCounted<SearchPathTextureLoader>();
    testsupport::ScratchDirectory files;
};

// Builds the two lines that a refused item ends with. For "B" and "Invalid geometry for body."
// these are "Error Item 'B': Invalid geometry for body." and "Error Item 'B': Skipping body 'B'
// because of errors."
std::string skipped(const std::string& name, const std::string& reason)
{
    const std::string prefix = "Error Item '" + name + "': ";
    return prefix + reason + "\n" + prefix + "Skipping body '" + name + "' because of errors.\n";
}

// Two bodies name the same file but place it differently. The mesh must be one object, while
// scale, rotation and offset belong to each instance.
TEST_F(CatalogLoaderMeshesTest, BodiesNamingOneFileShareOneImport)
{
    load(R"({"name": "A", "center": "Sun", "geometry": {"type": "Mesh", "source": "models/box.dmod", "scale": 2,
                "meshRotation": [0, 3, 0, 0], "meshOffset": [1, 2, 3]}},
            {"name": "B", "center": "Sun", "geometry": {"type": "Mesh", "source": "models/box.dmod", "size": 3,
                "meshOffset": [0, 0, -1]}})");
    ASSERT_EQ(log(), "");
    // The file was read once: its one texture was asked for once, beside it.
    EXPECT_EQ(textures->resolved, std::vector<std::string>({ resolved("models/hull.png") }));
    MeshInstanceGeometry* a = instance("A");
    MeshInstanceGeometry* b = instance("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->mesh(), b->mesh());
    // Asking for the absolute path directly gives the same mesh again, so an import is found by
    // its resolved path whether an item or a caller names it.
    EXPECT_EQ(a->mesh(), loader.loadMeshFile(QString::fromStdString(resolved("models/box.dmod"))).get());
    EXPECT_EQ(a->scale(), 2.0f);
    // The catalog lists a quaternion as w, x, y, z, while Eigen's coeffs() gives x, y, z, w. The
    // item's [0, 3, 0, 0] is thus x = 3, normalised to x = 1, and reads (1, 0, 0, 0) here.
    EXPECT_EQ(a->rotation().coeffs(), Eigen::Vector4f(1, 0, 0, 0));
    EXPECT_EQ(a->offset(), Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(b->scale(), 3.0f);
    // B gives no meshRotation and must get the identity, not the rotation A applied to the shared
    // mesh.
    EXPECT_EQ(b->rotation().coeffs(), Eigen::Quaternionf::Identity().coeffs());
    EXPECT_EQ(b->offset(), Eigen::Vector3f(0, 0, -1));
}

// A positive, readable size wins over scale. A negative or unreadable one, or a mesh without
// extent, falls back to scale, and to 1 when scale is not given either.
TEST_F(CatalogLoaderMeshesTest, SizeSetsTheLargestDimensionElseScaleApplies)
{
    files.write("models/empty.dmod", DmodWriter().bytes());
    // A single vertex makes a mesh that imports without complaint but whose largest dimension is
    // 0.
    files.write("models/point.dmod",
        DmodWriter()
            .int16(DmodWriter::MeshBlock)
            .vertexDescription({ { 0, 2 } })
            .positions({ { 4, 5, 6 } })
            .primitiveGroup(5, 0, { 0 })
            .int16(DmodWriter::EndMesh)
            .bytes());
    // The keys are JSON text without braces, spliced in after the type, and they also label a
    // failure.
    struct Case {
        const char* keys;
        float scale;
    };
    // Plain lengths are in kilometres, so "25 m" reads as 0.025. For this box of longest side 2
    // the expected scale equals the size, as 0.01 gives 0.01f despite the scale of 7 beside it;
    // with a size of -4 that same 7 applies.
    const Case cases[] = {
        { R"("source": "models/box.dmod", "size": 0.01, "scale": 7)", 0.01f },
        { R"("source": "models/box.dmod", "size": "25 m")", 0.025f },
        { R"("source": "models/box.dmod", "size": -4, "scale": 7)", 7.0f },
        { R"("source": "models/box.dmod", "size": -4)", 1.0f },
        { R"("source": "models/box.dmod", "size": "big", "scale": 3)", 3.0f },
        { R"("source": "models/box.dmod", "scale": 2.5)", 2.5f },
        // Nothing to measure: the size would divide by an extent of 0.
        { R"("source": "models/empty.dmod", "size": 5, "scale": 2)", 2.0f },
        { R"("source": "models/point.dmod", "size": 5)", 1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        load(std::string(R"({"name": "B", "center": "Sun", "geometry": {"type": "Mesh", )") + c.keys + "}}");
        // A size that does not read is warned of; the scale is used.
        EXPECT_EQ(log(),
            std::string(c.keys).find("big") != std::string::npos
                ? "Warning Item 'B': Cannot read geometry.size 'big' as a length (a plain number, or one with mm, cm, "
                  "m, km or au); using the default.\n"
                : "");
        ASSERT_TRUE(instance("B"));
        EXPECT_FLOAT_EQ(instance("B")->scale(), c.scale);
        // Dividing by an extent of 0 would make the scale infinite and the radius with it, which
        // this would catch for the empty and the point mesh.
        EXPECT_TRUE(std::isfinite(instance("B")->boundingSphereRadius()));
    }
}

// A failed import writes its own line with the resolved path and the cause, followed by the two
// lines from skipped(). The whole log is compared, so a changed wording or an extra message fails
// the case.
TEST_F(CatalogLoaderMeshesTest, RefusedItemsAndImportsSayWhy)
{
    files.write("models/broken.dmod", DmodWriter("#dunmodel__ascii").bytes());
    files.write("models/BOX.DMOD", boxFile());
    // Directories carrying model suffixes: the path exists but cannot be read as a file. The two
    // readers word this differently, so there is one for each.
    QDir(files.path("")).mkpath("models/folder.dmod");
    QDir(files.path("")).mkpath("models/folder.3ds");
    files.write("models/broken.3ds", "3D");
    files.write("models/nan.obj", "v nan 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    files.write("models/empty.obj", "");
    // One empty material entry (6 bytes) past the 65536 a 3DS file may hold.
    testsupport::Chunk3dsWriter materials;
    materials.begin(0x4D4D);
    materials.begin(0x3D3D);
    // The loop runs 65537 times, one past the limit. Two enclosing chunk headers of 6 bytes and
    // 65536 entries of 6 bytes come before the last one, so it begins at 12 + 393216 = 393228, the
    // offset expected in the message below.
    for (int i = 0; i <= 65536; ++i) {
        materials.begin(0xAFFF);
        materials.end();
    }
    materials.end();
    materials.end();
    files.write("models/materials.3ds",
        QByteArray(reinterpret_cast<const char*>(materials.bytes().data()), int(materials.bytes().size())));
    // Holes cost no disk; read, they would be gigabytes.
    testsupport::HostileFiles(files.path("models")).sparseFile("huge.dmod", qint64(3) << 30);
    struct Case {
        const char* keys;
        std::string log;
    };
    // The first case has no source, so no importer speaks and only the item's own lines appear.
    // Among the rotations, three numbers are too few, four zeros have no direction, and 1e308 is
    // finite as a double although its square overflows.
    const Case cases[] = {
        { R"("size": 1)", skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/missing.dmod")",
            "Error Item 'B': Error opening dmod file '" + resolved("models/missing.dmod") + "'\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/folder.dmod")",
            "Error Item 'B': Error opening dmod file '" + resolved("models/folder.dmod") + "'\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/broken.dmod")",
            "Error Item 'B': Error loading dmod file " + resolved("models/broken.dmod")
                + ": ASCII dmod files are not supported\n" + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/huge.dmod")",
            "Error Item 'B': Error loading dmod file " + resolved("models/huge.dmod")
                + ": File larger than 256 MiB\n" + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/empty.obj")",
            "Error Item 'B': Error loading mesh file " + resolved("models/empty.obj")
                + ": Empty OBJ file (line: 0)\n" + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/missing.obj")",
            "Error Item 'B': Error loading mesh file " + resolved("models/missing.obj") + ": Can't find the file\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/folder.3ds")",
            "Error Item 'B': Error loading mesh file " + resolved("models/folder.3ds") + ": Not a regular file\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/broken.3ds")",
            "Error Item 'B': Error loading mesh file " + resolved("models/broken.3ds")
                + ": Bad 3DS chunk 0x0000 at offset 0: file shorter than a chunk header\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/materials.3ds")",
            "Error Item 'B': Error loading mesh file " + resolved("models/materials.3ds")
                + ": Too many materials (more than 65536) at 3DS chunk 0xAFFF, offset 393228\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/nan.obj")",
            "Error Item 'B': Error loading mesh file " + resolved("models/nan.obj")
                + ": Bad vertex position (line: 1)\n" + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/ship.lwo")",
            "Error Item 'B': Error loading mesh file " + resolved("models/ship.lwo")
                + ": Unrecognized 3D mesh file extension lwo\n" + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/box.dmod", "meshRotation": [1, 0, 0])",
            "Error Item 'B': Invalid quaternion given for meshRotation. Cannot read geometry.meshRotation '[1,0,0]' as "
            "a quaternion (a list of four numbers w, x, y, z).\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/box.dmod", "meshRotation": [0, 0, 0, 0])",
            "Error Item 'B': Invalid quaternion given for meshRotation. Cannot read geometry.meshRotation '[0,0,0,0]' "
            "as a quaternion (a list of four numbers w, x, y, z).\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/box.dmod", "meshRotation": [1e308, 1e308, 1e308, 1e308])",
            "Error Item 'B': Invalid quaternion given for meshRotation. Cannot read geometry.meshRotation "
            "'[1e+308,1e+308,1e+308,1e+308]' as a quaternion (a list of four numbers w, x, y, z).\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/box.dmod", "meshRotation": "identity")",
            "Error Item 'B': Invalid quaternion given for meshRotation. Cannot read geometry.meshRotation 'identity' "
            "as a quaternion (a list of four numbers w, x, y, z).\n"
                + skipped("B", "Invalid geometry for body.") },
        { R"("source": "models/box.dmod", "meshOffset": [1, 2])",
            "Error Item 'B': Invalid vector given for meshOffset. Cannot read geometry.meshOffset '[1,2]' as a vector "
            "(a list of three numbers).\n" + skipped("B", "Invalid geometry for body.") },
        // Upper case goes to the binary reader too.
        { R"("source": "models/BOX.DMOD")", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        load(std::string(R"({"name": "B", "center": "Sun", "geometry": {"type": "Mesh", )") + c.keys + "}}");
        EXPECT_EQ(log(), c.log);
        // A body is in the catalog exactly when nothing was logged, so a refused item must not
        // leave a half-built body behind.
        EXPECT_EQ(instance("B") != nullptr, c.log.empty());
    }
}

// The same path holds a failing file, then a good one, then a failing one again. The second load
// must notice the change and the third must not.
TEST_F(CatalogLoaderMeshesTest, FailedImportsAreTriedAgainAndImportsAreKept)
{
    files.write("models/ship.dmod", failingFile());
    const std::string item
        = R"({"name": "B", "center": "Sun", "geometry": {"type": "Mesh", "source": "models/ship.dmod"}})";
    load(item);
    EXPECT_EQ(log(),
        "Error Item 'B': Error loading dmod file " + resolved("models/ship.dmod")
            + ": Unrecognized block in dmod (not a mesh or material)\n" + skipped("B", "Invalid geometry for body."));

    // Had the failure been remembered by path, this load would repeat the error instead of giving
    // a mesh.
    files.write("models/ship.dmod", boxFile());
    load(item);
    EXPECT_EQ(log(), "");
    ASSERT_TRUE(instance("B"));
    // The next load() removes the body, so from then on the loader's own reference has to keep the
    // mesh alive. This pointer is only compared, not followed.
    const MeshGeometry* mesh = instance("B")->mesh();

    // Kept by its path: the file is not read again.
    files.write("models/ship.dmod", failingFile());
    load(item);
    EXPECT_EQ(log(), "");
    ASSERT_TRUE(instance("B"));
    EXPECT_EQ(instance("B")->mesh(), mesh);
    EXPECT_TRUE(textures->resolved.empty());
}

// During an import the texture path points at the mesh's directory, and it must be put back
// however the import ends. The expected names tell the two apart: hull.png resolves under models,
// earth.png beside the catalog.
TEST_F(CatalogLoaderMeshesTest, TexturesResolveBesideTheMeshAndThePathComesBack)
{
    files.write("models/ship.dmod", failingFile());
    // A globe after the mesh shows the path in force once the import is over.
    const auto catalogWith = [](const char* source) {
        return std::string(R"({"name": "M", "center": "Sun", "geometry": {"type": "Mesh", "source": ")") + source
            + R"("}}, {"name": "G", "center": "Sun", "geometry": {"type": "Globe", "radius": 1, "baseMap": "earth.png"}})";
    };
    // The first import succeeds and the second fails after asking for its texture, so both ways
    // out of the import are covered.
    for (const char* source : { "models/box.dmod", "models/ship.dmod" }) {
        SCOPED_TRACE(source);
        load(catalogWith(source));
        EXPECT_EQ(textures->resolved, std::vector<std::string>({ resolved("models/hull.png"), resolved("earth.png") }));
        EXPECT_EQ(textures->searchPath(), "/textures");
        EXPECT_TRUE(loader.texturesNextToMesh());
    }

    // An ssc catalog's meshes take their textures from its texture path.
    QDir(files.path("")).mkpath("ssc/models");
    files.write("ssc/models/probe.dmod", boxFile());
    files.write("ssc/probe.ssc", "\"Probe\" \"Sol\" { FixedPosition [ 1 0 0 ] Mesh \"probe.dmod\" }\n");
    // This load does not go through load(), so the record and the log have to be cleared by hand.
    textures->resolved.clear();
    loader.clearMessageLog();
    loader.loadCatalogFile(files.path("ssc/probe.ssc"), &catalog);
    EXPECT_EQ(log(), "");
    const std::string sscDirectory = QFileInfo(files.path("ssc/probe.ssc")).absolutePath().toStdString();
    EXPECT_EQ(textures->resolved, std::vector<std::string>({ sscDirectory + "/textures/medres/hull.png" }));
    EXPECT_TRUE(instance("Sol/Probe"));
    EXPECT_EQ(textures->searchPath(), "/textures");
    EXPECT_TRUE(loader.texturesNextToMesh());

    // Without a texture loader the import runs all the same.
    CatalogLoader bare(universe);
    // With no catalog file to resolve against, the loader needs a directory in which to find
    // box.dmod.
    bare.setModelSearchPath(files.path("models"));
    const CountedPtr<MeshInstanceGeometry> mesh = bare.loadMeshGeometry(
        testsupport::jsonObject(CatalogFamily::Geometry, R"({"type": "Mesh", "source": "box.dmod", "size": 1})"));
    EXPECT_EQ(bare.messageLog(), "");
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->mesh()->material(1)->baseTexture);
}

// A model's textures are named as the model's, once for its import however
// many items show it; the textures of other items as the item's.
TEST_F(CatalogLoaderMeshesTest, TexturesAreNamedAsTheModelOrItemThatAsksForThem)
{
    // load() clears the resolved names but not the requesters, so they are cleared here.
    textures->requesters.clear();
    load(R"({"name": "M", "center": "Sun", "geometry": {"type": "Mesh", "source": "models/box.dmod"}},
            {"name": "M2", "center": "Sun", "geometry": {"type": "Mesh", "source": "models/box.dmod"}},
            {"name": "G", "center": "Sun", "geometry": {"type": "Globe", "radius": 1, "baseMap": "earth.png",
              "normalMap": "bumps.png", "cloudMap": "clouds.png",
              "ringSystem": {"innerRadius": 2, "outerRadius": 3, "texture": "rings.png"}}},
            {"name": "P", "center": "Sun", "geometry": {"type": "ParticleSystem", "emitters": [{"texture": "spark.png"}]}})");
    // The order counts as well as the names: items in catalog order and, within the globe, base,
    // normal, cloud and ring texture. M2 adds no entry because it shares M's import, and neither
    // body's name appears.
    const std::vector<std::pair<std::string, std::string>> expected = {
        { resolved("models/hull.png"), resolved("models/box.dmod") },
        { resolved("earth.png"), "G" },
        { resolved("bumps.png"), "G" },
        { resolved("clouds.png"), "G" },
        { resolved("rings.png"), "G" },
        { resolved("spark.png"), "P" },
    };
    EXPECT_EQ(textures->requesters, expected);
}

TEST_F(CatalogLoaderMeshesTest, EveryImportIsCleanedUp)
{
    // A cube has 8 corners and 6 × 2 = 12 triangles. Finding 8 vertices in one batch with 16-bit
    // indices shows that corners repeated between faces were merged and that no triangle was lost.
    files.write("models/cube.dmod", testsupport::unsharedCubeDmodFile(0.5f));
    const CountedPtr<MeshGeometry> cube = loader.loadMeshFile(files.path("models/cube.dmod"));
    ASSERT_TRUE(cube);
    ASSERT_EQ(cube->submeshCount(), 1u);
    EXPECT_EQ(cube->submesh(0)->vertices().vertexCount(), 8u);
    ASSERT_EQ(cube->submesh(0)->batchCount(), 1u);
    EXPECT_EQ(cube->submesh(0)->batch(0).primitiveCount(), 12);
    EXPECT_TRUE(cube->submesh(0)->batch(0).indices16());

    // The importers' real model, of largest extent 2.
    const std::string bunny = "/usr/share/glmark2/models/bunny.obj";
    // Checked before the load so that a missing package is reported as such and not as a failed
    // import.
    struct stat status { };
    ASSERT_EQ(::stat(bunny.c_str(), &status), 0) << "glmark2-data is not installed: scripts/setup.sh installs it";
    // The source is an absolute path, so it is used as it stands and not looked for beside the
    // catalog.
    load(
        R"({"name": "Bunny", "center": "Sun", "geometry": {"type": "Mesh", "source": ")" + bunny + R"(", "size": 5}})");
    EXPECT_EQ(log(), "");
    ASSERT_TRUE(instance("Bunny"));
    EXPECT_FLOAT_EQ(instance("Bunny")->scale(), 5.0f);
    EXPECT_EQ(instance("Bunny")->mesh()->submesh(0)->vertices().vertexCount(), 34835u);
}

} // namespace
