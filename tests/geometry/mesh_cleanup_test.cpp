/*
 * Checks mesh clean-up: joining submeshes, vertices, materials and draw batches must leave the
 * drawn triangles and their materials as they were. Small helpers build vertex blocks and batches
 * and read indices back. A table of named cases covers single steps, while the later tests run
 * seeded random data with NaN values, imported grids and picking rays. The whole sequence goes
 * through one helper that joins submeshes first and narrows indices last. Expected values are
 * either small enough to trace by hand or computed from the input before the mesh is changed.
 */
#include "tavril/geometry/mesh_cleanup.h"

#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/submesh.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/scoped_gl_capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using tavril::CountedPtr;
using tavril::DrawBatch;
using tavril::makeCounted;
using tavril::Material;
using tavril::MeshGeometry;
using tavril::Submesh;
using tavril::VertexData;
using tavril::VertexLayout;
using testsupport::coloredMaterial;
using testsupport::DebugLogCapture;
using testsupport::positionVertices;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Vertices given as raw 32-bit words (floats or packed bytes), one record per
// vertex in the layout.
std::unique_ptr<VertexData> wordVertices(const VertexLayout& layout, const std::vector<std::uint32_t>& words)
{
    // Each word takes four bytes, and the vertex count below is the byte size divided by the
    // stride. The words must fill whole vertices, because the division drops a remainder: 24 words
    // at four words per vertex give 96 / 16 = 6 vertices.
    std::vector<unsigned char> block(words.size() * 4);
    std::memcpy(block.data(), words.data(), block.size());
    // Reading block.size() beside std::move(block) works because the move is only a cast here.
    // make_unique takes references, so the vector is still full when the arguments are evaluated.
    return std::make_unique<VertexData>(std::move(block), std::uint32_t(block.size() / layout.stride()), layout);
}

// Copies the bytes with memcpy because reading a float through an integer pointer would break the
// aliasing rules. The sign of zero survives, so -0.0f gives 0x80000000.
std::uint32_t bits(float value)
{
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Takes three indices per triangle. The division drops leftovers, so a list of seven would
// describe only two triangles.
std::unique_ptr<DrawBatch> list16(std::vector<std::uint16_t> indices)
{
    return std::make_unique<DrawBatch>(DrawBatch::TriangleList, indices.data(), std::int32_t(indices.size() / 3));
}

std::unique_ptr<DrawBatch> list32(std::vector<std::uint32_t> indices)
{
    return std::make_unique<DrawBatch>(DrawBatch::TriangleList, indices.data(), std::int32_t(indices.size() / 3));
}

// Builds a batch without an index array. It draws 3 * triangles consecutive vertices from
// firstVertex on, so plainList(1, 3) uses vertices 3, 4 and 5.
std::unique_ptr<DrawBatch> plainList(std::int32_t triangles, std::uint32_t firstVertex)
{
    return std::make_unique<DrawBatch>(DrawBatch::TriangleList, triangles, firstVertex);
}

CountedPtr<Submesh> pointsSubmesh(const std::vector<Eigen::Vector3f>& positions)
{
    return makeCounted<Submesh>(positionVertices(positions));
}

// Distinct points: point i is (i, 0, 0).
std::vector<Eigen::Vector3f> distinctPoints(std::uint32_t count)
{
    // A float holds every integer up to 2^24 exactly, so the largest count used here, 65537, still
    // gives points that all differ.
    std::vector<Eigen::Vector3f> points;
    for (std::uint32_t i = 0; i < count; ++i) {
        points.emplace_back(float(i), 0.0f, 0.0f);
    }
    return points;
}

// Returns an empty list when the batch has no 16-bit indices. A comparison with expected indices
// therefore also fails when the batch is unindexed or has the wrong width.
std::vector<std::uint16_t> indices16(const DrawBatch& batch)
{
    return batch.indices16() ? std::vector<std::uint16_t>(batch.indices16(), batch.indices16() + batch.indexCount())
                             : std::vector<std::uint16_t>();
}

// The 32-bit counterpart of indices16, likewise empty when the batch holds no indices of this
// width.
std::vector<std::uint32_t> indices32(const DrawBatch& batch)
{
    return batch.indices32() ? std::vector<std::uint32_t>(batch.indices32(), batch.indices32() + batch.indexCount())
                             : std::vector<std::uint32_t>();
}

// The catalog's clean-up after loading a mesh.
void cleanUp(MeshGeometry& mesh)
{
    // Joining comes first so that equal vertices from different submeshes of one layout lie in one
    // vertex block before duplicates are sought. The results of all four steps are dropped here,
    // so callers must check the state of the mesh afterwards.
    mesh.mergeSubmeshes();
    // With all three arguments zero, vertices are expected to merge only when their values are
    // equal, so no corner moves.
    mesh.uniquifyVertices(0.0f, 0.0f, 0.0f);
    mesh.mergeMaterials();
    // Runs last because the index width depends on the largest index, which shrinks when duplicate
    // vertices go.
    mesh.compressIndices();
}

// Pairs a description with a body that returns void, as the ASSERT macros require. A failed ASSERT
// leaves only that body, so the following cases still run.
struct CleanupCase {
    const char* name;
    std::function<void()> run;
};

TEST(MeshCleanup, Cases)
{
    const std::vector<CleanupCase> cases = {
        { "layouts A, B, A merge into A then B, the second A offset by the first's vertices",
            [] {
                // Without buffer objects realizing needs no GL.
                testsupport::ScopedGLCapabilities noBufferObjects { tavril::GLCapabilities() };
                auto a1 = pointsSubmesh(distinctPoints(3));
                a1->addDrawBatch(plainList(1, 0), 0);
                // A position and a normal take six floats, 24 bytes, so three vertices need 72
                // bytes. The differing layout is what must keep this submesh out of the merge.
                auto b = makeCounted<Submesh>(std::make_unique<VertexData>(
                    std::vector<unsigned char>(3 * 24), 3, VertexLayout::PositionNormalLayout()));
                b->addDrawBatch(plainList(1, 0), 0);
                auto a2 = pointsSubmesh(distinctPoints(4));
                // Leaves vertex 0 of the four unused, so the indices start at 1 and a wrong offset
                // shows up clearly.
                a2->addDrawBatch(list16({ 1, 2, 3 }), 1);
                MeshGeometry mesh;
                mesh.addSubmesh(a1.get());
                mesh.addSubmesh(b.get());
                mesh.addSubmesh(a2.get());
                // Realized beforehand so that the check after the merge can show that a real
                // change drops this state.
                mesh.realize();
                ASSERT_TRUE(mesh.mergeSubmeshes());
                EXPECT_FALSE(mesh.isRealized());
                ASSERT_EQ(mesh.submeshCount(), 2u);
                const Submesh& merged = *mesh.submesh(0);
                EXPECT_EQ(merged.vertices().vertexCount(), 7u);
                // Vertices 0 to 2 come from a1, so merged vertex 4 is vertex 1 of a2, the point
                // (1, 0, 0).
                EXPECT_EQ(merged.vertices().position(4), Eigen::Vector3f(1, 0, 0));
                ASSERT_EQ(merged.batchCount(), 2u);
                EXPECT_EQ(merged.batch(0).firstVertex(), 0u);
                // The three vertices of a1 shift the indices 1, 2, 3 to 4, 5, 6.
                EXPECT_EQ(indices16(merged.batch(1)), (std::vector<std::uint16_t> { 4, 5, 6 }));
                EXPECT_EQ(merged.materialIndices(), (std::vector<std::uint32_t> { 0, 1 }));
                EXPECT_EQ(mesh.submesh(1), b.get());

                // With a single submesh there is nothing to join. The call must still report
                // success and must leave the mesh realized.
                MeshGeometry single;
                single.addSubmesh(a1.get());
                single.realize();
                EXPECT_TRUE(single.mergeSubmeshes());
                EXPECT_TRUE(single.isRealized());
            } },
        { "equal materials at 0 and 2 of three collapse in material order; distinct ones keep their order",
            [] {
                auto red = coloredMaterial(1, 0, 0);
                auto blue = coloredMaterial(0, 0, 1);
                // A separate object with the same values as red, so only a comparison by value can
                // find the pair.
                auto redAgain = coloredMaterial(1, 0, 0);
                auto submesh = pointsSubmesh(distinctPoints(9));
                for (std::uint32_t k = 0; k < 3; ++k) {
                    // Batch k draws vertices 3k to 3k + 2, so its first vertex later tells which
                    // batch it was, even after sorting.
                    submesh->addDrawBatch(plainList(1, 3 * k), k);
                }
                MeshGeometry mesh;
                mesh.addMaterial(red.get());
                mesh.addMaterial(blue.get());
                mesh.addMaterial(redAgain.get());
                mesh.addSubmesh(submesh.get());
                ASSERT_TRUE(mesh.mergeMaterials());
                ASSERT_EQ(mesh.materialCount(), 2u);
                // Blue now comes before red, and the red that stays is the first object, not its
                // duplicate. The old indices 0, 1, 2 therefore map to 1, 0, 1.
                EXPECT_EQ(mesh.material(0), blue.get());
                EXPECT_EQ(mesh.material(1), red.get());
                // Sorted by material; batches of one material keep their order.
                EXPECT_EQ(submesh->materialIndices(), (std::vector<std::uint32_t> { 0, 1, 1 }));
                // After the remapping the batches carry materials 1, 0, 1. A stable sort puts the
                // second batch (first vertex 3) in front, followed by the first (0) and the third
                // (6).
                EXPECT_EQ(submesh->batch(0).firstVertex(), 3u);
                EXPECT_EQ(submesh->batch(1).firstVertex(), 0u);
                EXPECT_EQ(submesh->batch(2).firstVertex(), 6u);

                auto green = coloredMaterial(0, 1, 0);
                auto distinct = pointsSubmesh(distinctPoints(9));
                for (std::uint32_t k = 0; k < 3; ++k) {
                    distinct->addDrawBatch(plainList(1, 3 * k), k);
                }
                MeshGeometry other;
                other.addMaterial(red.get());
                other.addMaterial(green.get());
                other.addMaterial(blue.get());
                other.addSubmesh(distinct.get());
                // Nothing is equal here, so neither the list nor the indices may change, although
                // blue went before red in the mesh above.
                ASSERT_TRUE(other.mergeMaterials());
                EXPECT_EQ(other.material(0), red.get());
                EXPECT_EQ(other.material(1), green.get());
                EXPECT_EQ(other.material(2), blue.get());
                EXPECT_EQ(distinct->materialIndices(), (std::vector<std::uint32_t> { 0, 1, 2 }));
            } },
        { "batches of materials 2, 0, 2 end as material 0, then material 2 joined (widened to 32 bits)",
            [] {
                auto submesh = pointsSubmesh(distinctPoints(9));
                submesh->addDrawBatch(list16({ 0, 1, 2 }), 2);
                submesh->addDrawBatch(list16({ 3, 4, 5 }), 0);
                submesh->addDrawBatch(list32({ 6, 7, 8 }), 2);
                ASSERT_TRUE(submesh->mergeDrawBatches());
                ASSERT_EQ(submesh->batchCount(), 2u);
                EXPECT_EQ(submesh->materialIndices(), (std::vector<std::uint32_t> { 0, 2 }));
                EXPECT_EQ(indices16(submesh->batch(0)), (std::vector<std::uint16_t> { 3, 4, 5 }));
                EXPECT_EQ(submesh->batch(1).primitiveCount(), 2);
                // Both parts index the same vertex block, so their values are appended without an
                // offset. One 32-bit part is enough to make the joined batch 32 bits wide.
                EXPECT_EQ(indices32(submesh->batch(1)), (std::vector<std::uint32_t> { 0, 1, 2, 6, 7, 8 }));
            } },
        { "a strip beside an indexed list of the same material stay two batches",
            [] {
                auto submesh = pointsSubmesh(distinctPoints(6));
                submesh->addDrawBatch(std::make_unique<DrawBatch>(DrawBatch::TriangleStrip, 1, 0u), 0);
                submesh->addDrawBatch(list16({ 3, 4, 5 }), 0);
                // Strip and list indices describe triangles differently and cannot simply be
                // appended to each other. Having nothing to join still counts as success.
                ASSERT_TRUE(submesh->mergeDrawBatches());
                ASSERT_EQ(submesh->batchCount(), 2u);
                EXPECT_EQ(submesh->batch(0).primitiveType(), DrawBatch::TriangleStrip);
                EXPECT_EQ(indices16(submesh->batch(1)), (std::vector<std::uint16_t> { 3, 4, 5 }));
            } },
        { "-0.0 and +0.0 merge",
            [] {
                auto submesh = pointsSubmesh(
                    { { -0.0f, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0.0f, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } });
                submesh->addDrawBatch(plainList(2, 0), 0);
                ASSERT_TRUE(submesh->uniquifyVertices(0, 0, 0));
                EXPECT_EQ(submesh->vertices().vertexCount(), 3u);
                const std::vector<std::uint16_t> indices = indices16(submesh->batch(0));
                ASSERT_EQ(indices.size(), 6u);
                // The two triangles have numerically equal corners and must end with the same
                // three indices. Comparing the halves leaves the order of the surviving vertices
                // open.
                EXPECT_TRUE(std::equal(indices.begin(), indices.begin() + 3, indices.begin() + 3));
            } },
        { "UByte4 colours merge only when bit-identical",
            [] {
                // 0x80000000 read as a float would be -0.0, equal to +0.0.
                const std::uint32_t zero = bits(0.0f);
                const std::uint32_t one = bits(1.0f);
                // Every four words are one vertex, three for the position and one for the colour.
                // At x = 0 the colours leave two distinct vertices, and at x = 1 the last bit of
                // the colour again separates two, so four of six survive.
                auto submesh = makeCounted<Submesh>(wordVertices(VertexLayout::PositionColorLayout(),
                    { zero, zero, zero, 0x00000000u, zero, zero, zero, 0x80000000u, zero, zero, zero, 0x80000000u,
                        one, zero, zero, 0x12345678u, one, zero, zero, 0x12345679u, one, zero, zero, 0x12345678u }));
                submesh->addDrawBatch(plainList(2, 0), 0);
                ASSERT_TRUE(submesh->uniquifyVertices(0, 0, 0));
                EXPECT_EQ(submesh->vertices().vertexCount(), 4u);
            } },
        { "65535 and 65536 survivors end with 16-bit indices, 65537 with 32-bit ones",
            [] {
                for (const auto& [unique, wide] :
                    { std::pair<std::uint32_t, bool> { 65535, false }, { 65536, false }, { 65537, true } }) {
                    std::vector<Eigen::Vector3f> points = distinctPoints(unique);
                    // Pads until the points form whole triangles and include at least one
                    // duplicate. The second condition matters for 65535, which is already
                    // divisible by three. All three inputs end up with 65538 points.
                    while (points.size() % 3 != 0 || points.size() == unique) {
                        points.push_back(points.back());
                    }
                    auto submesh = pointsSubmesh(points);
                    submesh->addDrawBatch(plainList(std::int32_t(points.size() / 3), 0), 0);
                    // The highest vertex used is 65537, which does not fit in 16 bits, so every
                    // case starts out wide even without an index array.
                    ASSERT_TRUE(submesh->batch(0).uses32BitIndices());
                    ASSERT_TRUE(submesh->uniquifyVertices(0, 0, 0));
                    EXPECT_EQ(submesh->vertices().vertexCount(), unique);
                    // The largest index is one less than the vertex count: 65536 survivors need
                    // index 65535, which still fits in 16 bits.
                    EXPECT_EQ(submesh->batch(0).uses32BitIndices(), wide) << unique;
                    EXPECT_EQ(submesh->batch(0).maxIndex(), unique - 1);
                }
            } },
        { "a submesh without duplicates is not touched",
            [] {
                auto submesh = pointsSubmesh(distinctPoints(6));
                submesh->addDrawBatch(plainList(2, 0), 0);
                // Keeps the address, because equal contents alone would not show that the vertex
                // block was left in place.
                const VertexData* before = &submesh->vertices();
                ASSERT_TRUE(submesh->uniquifyVertices(0, 0, 0));
                EXPECT_EQ(&submesh->vertices(), before);
                EXPECT_FALSE(submesh->batch(0).isIndexed());
            } },
        { "the 3DS no-material index stays while others are remapped",
            [] {
                // This is 2^32 - 1, not a position in the material list, so the remapping must
                // pass it through instead of looking it up.
                const std::uint32_t noMaterial = 4294967295u;
                auto red = coloredMaterial(1, 0, 0);
                auto blue = coloredMaterial(0, 0, 1);
                auto redAgain = coloredMaterial(1, 0, 0);
                auto submesh = pointsSubmesh(distinctPoints(9));
                submesh->addDrawBatch(plainList(1, 0), 0);
                submesh->addDrawBatch(plainList(1, 3), noMaterial);
                submesh->addDrawBatch(plainList(1, 6), 2);
                MeshGeometry mesh;
                mesh.addMaterial(red.get());
                mesh.addMaterial(blue.get());
                mesh.addMaterial(redAgain.get());
                mesh.addSubmesh(submesh.get());
                ASSERT_TRUE(mesh.mergeMaterials());
                EXPECT_EQ(mesh.materialCount(), 2u);
                // Both reds become material 1, and blue, now material 0, has no batch. The largest
                // possible index sorts last, which moves the batch starting at vertex 3 to the
                // end.
                EXPECT_EQ(submesh->materialIndices(), (std::vector<std::uint32_t> { 1, 1, noMaterial }));
                EXPECT_EQ(submesh->batch(2).firstVertex(), 3u);
            } },
        { "a merge past 2^32 - 1 vertices fails as out of memory instead of wrapping",
            [] {
                // 2^20 one-byte vertices, listed 2^12 times: 2^32 vertices, which
                // 32-bit arithmetic would wrap to an empty block.
                auto tiny = makeCounted<Submesh>(std::make_unique<VertexData>(
                    std::vector<unsigned char>(1u << 20), 1u << 20, VertexLayout::PositionLayout(), 1));
                ASSERT_EQ(tiny->vertices().vertexCount(), 1u << 20);
                // The list repeats one pointer 4096 times, so the input needs only one megabyte
                // while the total is one vertex more than 32 bits can count.
                const std::vector<Submesh*> copies(1u << 12, tiny.get());
                DebugLogCapture log;
                EXPECT_FALSE(Submesh::MergeSubmeshes(copies));
                EXPECT_EQ(log.messages(), std::vector<std::string> { "Out of memory during submesh merge." });
            } },
        { "a batch using a vertex past the vertex count is refused",
            [] {
                auto submesh = pointsSubmesh(distinctPoints(3));
                DebugLogCapture log;
                // Three vertices allow indices 0 to 2, so index 3 is the first one out of range.
                // The plain batch below reaches the same vertex by starting at 1.
                EXPECT_FALSE(submesh->addDrawBatch(list16({ 0, 1, 3 }), 0));
                EXPECT_FALSE(submesh->addDrawBatch(plainList(1, 1), 0));
                EXPECT_EQ(log.messages().size(), 2u);
                EXPECT_EQ(submesh->batchCount(), 0u);
                // Batches and material indices run in parallel, so a refused batch must leave no
                // entry in either list.
                EXPECT_TRUE(submesh->materialIndices().empty());
                EXPECT_TRUE(submesh->addDrawBatch(list32({ 0, 1, 2 }), 0));
                EXPECT_TRUE(submesh->addDrawBatch(plainList(1, 0), 0));
                EXPECT_EQ(submesh->batchCount(), 2u);
            } },
    };
    for (const CleanupCase& c : cases) {
        // Adds the case name to every failure reported inside the body, which the shared test name
        // would not reveal.
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// NaN among the values must keep both orderings strict weak: vertices with a
// NaN stay apart (a NaN never matches), materials with NaN opacity collapse
// like any other equal materials.
TEST(MeshCleanup, NaNValuesSortSafelyAmongThousands)
{
    // The fixed seed makes runs repeatable with one standard library. Distributions may give other
    // numbers elsewhere, so the expected vertex count is computed from the data.
    std::mt19937 random(20261214);
    const float values[] = { 0.0f, 1.0f, -2.5f, kNaN };
    std::uniform_int_distribution<int> pick(0, 3);

    std::vector<Eigen::Vector3f> points(6000);
    for (Eigen::Vector3f& p : points) {
        p = Eigen::Vector3f(values[pick(random)], values[pick(random)], values[pick(random)]);
    }
    std::shuffle(points.begin(), points.end(), random);
    // The set orders tuples with <, which NaN would break, so points with a NaN are only counted.
    // Three ordinary values per axis allow at most 27 distinct points.
    std::set<std::tuple<float, float, float>> numeric;
    std::uint32_t withNaN = 0;
    for (const Eigen::Vector3f& p : points) {
        if (p.array().isNaN().any()) {
            ++withNaN;
        } else {
            numeric.emplace(p.x(), p.y(), p.z());
        }
    }
    auto submesh = pointsSubmesh(points);
    submesh->addDrawBatch(plainList(std::int32_t(points.size() / 3), 0), 0);
    ASSERT_TRUE(submesh->uniquifyVertices(0, 0, 0));
    EXPECT_EQ(submesh->vertices().vertexCount(), numeric.size() + withNaN);
    // Every triangle still has its corners.
    for (std::uint32_t k = 0; k < points.size(); ++k) {
        const Eigen::Vector3f& expected = points[k];
        // Corner k of the original list is found through index k, so the batch must keep its
        // corner order. With 6000 points every index fits in 16 bits, and the pointer is read on
        // that basis.
        const Eigen::Vector3f got = submesh->vertices().position(submesh->batch(0).indices16()[k]);
        // A NaN is unequal even to itself, so for such points the check asks only that the vertex
        // found also contains one.
        EXPECT_TRUE(expected.array().isNaN().any() ? got.array().isNaN().any() : got == expected) << k;
    }

    std::vector<CountedPtr<Material>> materials;
    const float opacities[] = { 1.0f, 0.5f, 0.25f, kNaN };
    for (int i = 0; i < 3000; ++i) {
        // One value in four gives red and the rest give black, so the rarest combination has a
        // chance of 1 in 16, about 187 of 3000 materials. All eight combinations can thus be
        // expected to occur.
        materials.push_back(coloredMaterial(values[pick(random)] == 1.0f ? 1.0f : 0.0f, 0, 0, opacities[pick(random)]));
    }
    std::shuffle(materials.begin(), materials.end(), random);
    auto batches = pointsSubmesh(distinctPoints(3));
    MeshGeometry mesh;
    for (std::uint32_t i = 0; i < materials.size(); ++i) {
        mesh.addMaterial(materials[i].get());
        // All batches draw the same three vertices, since only their material indices matter here.
        batches->addDrawBatch(plainList(1, 0), i);
    }
    mesh.addSubmesh(batches.get());
    ASSERT_TRUE(mesh.mergeMaterials());
    // Two reds times four opacity classes, NaN being one.
    EXPECT_EQ(mesh.materialCount(), 8u);
    // The last of the eight places must hold a NaN opacity, so NaN has to sort behind the numbers.
    // The test uses isnan because == would fail on it.
    EXPECT_TRUE(std::isnan(mesh.material(7)->opacity));
    EXPECT_TRUE(std::is_sorted(batches->materialIndices().begin(), batches->materialIndices().end()));
}

// An n x n grid emitted with three vertices per triangle shares every grid
// point after clean-up: exactly n² vertices, the index width following the
// largest index.
TEST(MeshCleanup, ImportedGridCleansUpToItsPoints)
{
    // 256 * 256 points end at index 65535, the last that fits in 16 bits, while 257 * 257 = 66049
    // points need 32.
    for (const auto& [n, wide] : { std::pair<int, bool> { 256, false }, { 257, true } }) {
        auto grid = testsupport::importedGrid(n, [](float, float) { return 0.0f; });
        // Each of the (n - 1) * (n - 1) cells has two triangles with three vertices of their own,
        // so n = 256 starts with 390150 vertices.
        ASSERT_EQ(grid->vertices().vertexCount(), 6u * (n - 1) * (n - 1));
        MeshGeometry mesh;
        mesh.addMaterial(coloredMaterial(1, 1, 1).get());
        mesh.addSubmesh(grid.get());
        cleanUp(mesh);
        ASSERT_EQ(mesh.submeshCount(), 1u);
        // Read back through the mesh, because merging may put a new submesh in place of the one
        // added.
        const Submesh& submesh = *mesh.submesh(0);
        EXPECT_EQ(submesh.vertices().vertexCount(), std::uint32_t(n * n)) << n;
        ASSERT_EQ(submesh.batchCount(), 1u);
        EXPECT_EQ(submesh.batch(0).uses32BitIndices(), wide) << n;
        EXPECT_EQ(submesh.batch(0).maxIndex(), std::uint64_t(n * n - 1));
    }
}

// Picks with the same rays before and after the clean-up and compares the distances one by one.
TEST(MeshCleanup, RaysHitAtTheSameDistancesAfterCleanUp)
{
    constexpr int n = 12;
    // The height stays between -3 and 3, so rays starting at z = 10 begin above the surface.
    auto grid = testsupport::importedGrid(n, [](float x, float y) { return 3.0f * std::sin(x / 3) * std::cos(y / 2); });
    MeshGeometry mesh;
    mesh.addSubmesh(grid.get());

    std::mt19937 random(35);
    std::uniform_real_distribution<double> across(-2.0, n + 1.0);
    std::uniform_real_distribution<double> tilt(-0.5, 0.5);
    struct Ray {
        Eigen::Vector3d origin, direction;
    };
    std::vector<Ray> rays(1000);
    for (Ray& ray : rays) {
        ray.origin = Eigen::Vector3d(across(random), across(random), 10.0);
        // The z part is negative before scaling, so every ray points downwards whatever its tilt.
        ray.direction = Eigen::Vector3d(tilt(random), tilt(random), -1.0).normalized();
    }
    std::vector<double> before;
    for (const Ray& ray : rays) {
        double distance = -1.0;
        // A miss is stored as -1, so one comparison later covers both the distance and whether the
        // ray hit at all.
        before.push_back(mesh.handleRayPick(ray.origin, ray.direction, 0.0, distance) ? distance : -1.0);
    }
    // Most rays hit; the rest pass beside the grid and must keep missing.
    ASSERT_GT(std::count_if(before.begin(), before.end(), [](double d) { return d > 0; }), 400);

    cleanUp(mesh);
    // Makes sure that vertices really were merged, from 6 * 11 * 11 = 726 down to 144, before the
    // distances are compared.
    ASSERT_EQ(mesh.submesh(0)->vertices().vertexCount(), std::uint32_t(n * n));
    for (std::size_t i = 0; i < rays.size(); ++i) {
        double distance = -1.0;
        const double after = mesh.handleRayPick(rays[i].origin, rays[i].direction, 0.0, distance) ? distance : -1.0;
        // Exact equality is wanted, with no tolerance: merging equal vertices leaves the corner
        // coordinates unchanged, so the distances should not shift even by rounding.
        EXPECT_EQ(after, before[i]) << i;
    }
}

} // namespace
