/*
 * Loads real OBJ and 3DS models and pins what the loader makes of them: submeshes, vertex layouts,
 * counts, materials and texture properties. The bunny and three further models then go through a
 * shared clean-up of merging, vertex sharing and index compression, after which their size or
 * bounds are checked. The fixture first makes sure that the model package is installed.
 */
#include "tavril/geometry/mesh_geometry.h"

#include "tavril/render/texture_map.h"
#include "tavril/render/texture_map_loader.h"
#include "tests/support/debug_log_capture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::MeshGeometry;
using tavril::VertexLayout;

// Real models of Debian's glmark2-data, read where the package puts them.
namespace {

const std::string modelDirectory = "/usr/share/glmark2/models/";

class RecordingLoader : public tavril::TextureMapLoader {
public:
    // Does nothing, so the cube test can look at a texture's name and properties without this
    // loader supplying an image.
    void handleMakeResident(tavril::TextureMap*) override { }
};

class Glmark2Models : public testing::Test {
protected:
    void SetUp() override
    {
        struct stat status { };
        // A fatal failure in SetUp keeps the test body from running, so an absent package shows up
        // as this message instead of as load errors.
        ASSERT_EQ(::stat((modelDirectory + "bunny.obj").c_str(), &status), 0)
            << "glmark2-data is not installed (" << modelDirectory << "): scripts/setup.sh installs it";
    }
};

// The merge comes first so that vertices and materials are then handled on the combined submeshes.
// A failing ASSERT returns from this helper only; the calling test carries on with its own checks.
void cleanUp(MeshGeometry& mesh)
{
    ASSERT_TRUE(mesh.mergeSubmeshes());
    ASSERT_TRUE(mesh.uniquifyVertices(0, 0, 0));
    ASSERT_TRUE(mesh.mergeMaterials());
    mesh.compressIndices();
}

TEST_F(Glmark2Models, BunnyObjLoadsAndCleansUp)
{
    testsupport::DebugLogCapture log;
    const CountedPtr<MeshGeometry> bunny = MeshGeometry::loadFromFile(modelDirectory + "bunny.obj", nullptr);
    ASSERT_TRUE(bunny);
    EXPECT_EQ(log.messages(), std::vector<std::string> { "Missing material library in OBJ file" });
    ASSERT_EQ(bunny->submeshCount(), 1u);
    EXPECT_TRUE(bunny->submesh(0)->vertices().layout() == VertexLayout::PositionLayout());
    // The vertices start unshared: 69666 triangles times 3 corners is 208998.
    EXPECT_EQ(bunny->submesh(0)->vertices().vertexCount(), 208998u);
    ASSERT_EQ(bunny->submesh(0)->batchCount(), 1u);
    EXPECT_EQ(bunny->submesh(0)->batch(0).primitiveCount(), 69666);

    cleanUp(*bunny);
    ASSERT_EQ(bunny->submeshCount(), 1u);
    // Sharing equal positions leaves 34835 vertices, which is 69666 / 2 + 2, the count of a closed
    // surface without holes. That is below 65536, so 16-bit indices suffice.
    EXPECT_EQ(bunny->submesh(0)->vertices().vertexCount(), 34835u);
    ASSERT_EQ(bunny->submesh(0)->batchCount(), 1u);
    EXPECT_FALSE(bunny->submesh(0)->batch(0).uses32BitIndices());
    EXPECT_TRUE(bunny->submesh(0)->batch(0).indices16());
    const Eigen::AlignedBox3f& box = bunny->boundingBox();
    const Eigen::Vector3f corner(1.0f, 0.991233f, 0.775047f);
    EXPECT_TRUE(box.max().isApprox(corner, 1e-6f)) << box.max().transpose();
    EXPECT_TRUE(box.min().isApprox(-corner, 1e-6f)) << box.min().transpose();
}

TEST_F(Glmark2Models, Cube3dsHasNormalsTexturesAndAClampedCrate)
{
    RecordingLoader textures;
    const CountedPtr<MeshGeometry> cube = MeshGeometry::loadFromFile(modelDirectory + "cube.3ds", &textures);
    ASSERT_TRUE(cube);
    ASSERT_EQ(cube->submeshCount(), 1u);
    EXPECT_TRUE(cube->submesh(0)->vertices().layout() == VertexLayout::PositionNormalTexLayout());
    // Twelve triangles with three corners of their own each.
    EXPECT_EQ(cube->submesh(0)->vertices().vertexCount(), 36u);
    const std::uint32_t material = cube->submesh(0)->materialIndices()[0];
    ASSERT_LT(material, cube->materialCount());
    EXPECT_FLOAT_EQ(cube->material(material)->specularPower, 4.0f);
    ASSERT_TRUE(cube->material(material)->baseTexture);
    EXPECT_EQ(cube->material(material)->baseTexture->name(), "crate-base.b");
    EXPECT_EQ(cube->material(material)->baseTexture->properties().addressS, tavril::TextureProperties::Clamp);
    EXPECT_EQ(cube->material(material)->baseTexture->properties().addressT, tavril::TextureProperties::Clamp);
}

TEST_F(Glmark2Models, AsteroidWithoutMaterialAndTheOtherModelsLoad)
{
    const CountedPtr<MeshGeometry> asteroid = MeshGeometry::loadFromFile(modelDirectory + "asteroid-high.3ds", nullptr);
    ASSERT_TRUE(asteroid);
    ASSERT_EQ(asteroid->submeshCount(), 1u);
    ASSERT_EQ(asteroid->submesh(0)->batchCount(), 1u);
    // This is the largest 32-bit value, the index a batch carries when the file gives it no
    // material.
    EXPECT_EQ(asteroid->submesh(0)->materialIndices()[0], 4294967295u);
    EXPECT_EQ(asteroid->submesh(0)->vertices().vertexCount(), 144000u);

    for (const char* name : { "asteroid-low.3ds", "horse.3ds", "cat.3ds" }) {
        SCOPED_TRACE(name);
        const CountedPtr<MeshGeometry> mesh = MeshGeometry::loadFromFile(modelDirectory + name, nullptr);
        ASSERT_TRUE(mesh);
        EXPECT_GT(mesh->submeshCount(), 0u);
        cleanUp(*mesh);
        EXPECT_GT(mesh->boundingRadius(), 0.0f);
    }
}

} // namespace
