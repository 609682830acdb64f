#include "tavril/visualizers/mesh_instance_geometry.h"

#include "common/constants.h"
#include "tests/support/mesh_builders.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::CountedPtr;
using tavril::DrawBatch;
using tavril::makeCounted;
using tavril::MeshGeometry;
using tavril::MeshInstanceGeometry;
using tavril::Submesh;

namespace {

// A diamond of radius 3 in the plane z = 0.
CountedPtr<MeshGeometry> diamondMesh()
{
    auto submesh = makeCounted<Submesh>(
        testsupport::positionVertices({ { 3, 0, 0 }, { 0, 3, 0 }, { -3, 0, 0 }, { 0, -3, 0 } }));
    submesh->addDrawBatch(std::make_unique<DrawBatch>(DrawBatch::TriangleFan, 2, 0u), 0);
    auto mesh = makeCounted<MeshGeometry>();
    mesh->addSubmesh(submesh.get());
    return mesh;
}

double pick(const MeshInstanceGeometry& instance, const Eigen::Vector3d& origin, const Eigen::Vector3d& direction)
{
    double distance = -1.0;
    return instance.rayPick(origin, direction, 0.0, distance) ? distance : -1.0;
}

TEST(MeshInstanceGeometry, ScaleAndOffsetPlaceBoundsAndPicks)
{
    auto mesh = diamondMesh();
    ASSERT_EQ(mesh->boundingSphereRadius(), 3.0f);
    auto instance = makeCounted<MeshInstanceGeometry>(mesh.get());
    instance->setScale(2.0f);
    instance->setOffset(Eigen::Vector3f(1, 0, 0));
    EXPECT_EQ(instance->boundingSphereRadius(), 8.0f);
    EXPECT_TRUE(instance->isShadowCaster());
    EXPECT_TRUE(instance->isOpaque());
    const Eigen::AlignedBox3f box = instance->boundingBox();
    EXPECT_EQ(box.min(), Eigen::Vector3f(-5, -6, 0));
    EXPECT_EQ(box.max(), Eigen::Vector3f(7, 6, 0));

    // Mesh distance 5 from (0, 0, 5) becomes 10 from (2, 0, 10).
    EXPECT_NEAR(pick(*instance, { 2, 0, 10 }, { 0, 0, -1 }), 10.0, 1e-6);
    // The diamond spans x in [-4, 8] after placement.
    EXPECT_NEAR(pick(*instance, { 7.9, 0, 10 }, { 0, 0, -1 }), 10.0, 1e-6);
    EXPECT_EQ(pick(*instance, { -4.5, 0, 10 }, { 0, 0, -1 }), -1.0);

    // A quarter turn about x stands the diamond in the plane y = 0.
    instance->setRotation(Eigen::Quaternionf(Eigen::AngleAxisf(float(kPi / 2), Eigen::Vector3f::UnitX())));
    EXPECT_EQ(pick(*instance, { 2, 0.5, 10 }, { 0, 0, -1 }), -1.0);
    EXPECT_NEAR(pick(*instance, { 2, 10, 0 }, { 0, -1, 0 }), 10.0, 1e-5);
    EXPECT_NEAR(pick(*instance, { 2, 10, 5 }, { 0, -1, 0 }), 10.0, 1e-5);
}

// A mirroring catalog scale must not make the instance look smaller than
// half a pixel or give distances that beat every real hit.
TEST(MeshInstanceGeometry, NegativeScaleKeepsPositiveRadiusAndDistance)
{
    auto mesh = diamondMesh();
    auto instance = makeCounted<MeshInstanceGeometry>(mesh.get());
    instance->setScale(-2.0f);
    instance->setOffset(Eigen::Vector3f(1, 0, 0));
    EXPECT_EQ(instance->boundingSphereRadius(), 8.0f);
    // Mesh point (0, 0, 0) lies at -2 × (1, 0, 0).
    EXPECT_NEAR(pick(*instance, { -2, 0, -10 }, { 0, 0, 1 }), 10.0, 1e-6);
    EXPECT_NEAR(pick(*instance, { -2, 0, 10 }, { 0, 0, -1 }), 10.0, 1e-6);
}

TEST(MeshInstanceGeometry, WithoutMeshIsEmpty)
{
    MeshInstanceGeometry instance(nullptr);
    EXPECT_EQ(instance.boundingSphereRadius(), 0.0f);
    EXPECT_TRUE(instance.isOpaque());
    EXPECT_EQ(instance.boundingBox().min(), Eigen::Vector3f::Zero());
    EXPECT_EQ(instance.boundingBox().max(), Eigen::Vector3f::Zero());
}

} // namespace
