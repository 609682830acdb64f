/*
 * Checks DrawBatch in its two forms: a run of consecutive vertices from a first vertex, and a list
 * of 16-bit or 32-bit indices. The tests cover how the index count and width are worked out, and
 * how compressing, promoting, offsetting, remapping and makeIndexed move a batch between widths
 * and forms. Operations that can fail return a bool, and the tests hold them to all or nothing:
 * after a refusal the batch still has its former indices. The helpers copy the indices out so that
 * whole lists can be compared.
 */
#include "tavril/render/draw_batch.h"

#include <gtest/gtest.h>

#include <vector>

using tavril::DrawBatch;

namespace {

// An accessor returns null when the batch has no indices of that width. That becomes an empty list
// here, so a wrong width shows up as a failed comparison instead of a read through null.
std::vector<std::uint16_t> indices16(const DrawBatch& batch)
{
    const std::uint16_t* p = batch.indices16();
    return p ? std::vector<std::uint16_t>(p, p + batch.indexCount()) : std::vector<std::uint16_t>();
}

std::vector<std::uint32_t> indices32(const DrawBatch& batch)
{
    const std::uint32_t* p = batch.indices32();
    return p ? std::vector<std::uint32_t>(p, p + batch.indexCount()) : std::vector<std::uint32_t>();
}

} // namespace

TEST(DrawBatch, IndexCountFollowsTheTypeAndFirstVertexSetsTheWidth)
{
    struct Case {
        DrawBatch::PrimitiveType type;
        std::int32_t primitives;
        std::uint32_t firstVertex;
        std::uint64_t indexCount;
        std::uint64_t maxIndex;
        bool uses32Bit;
    };
    // For a batch without indices, maxIndex is the first vertex plus the index count, one past the
    // last vertex drawn: two triangles from vertex 5 use 5 to 10 and report 11. Lists multiply the
    // primitive count, while strips and fans add the vertices that start them: 4 triangles in a
    // strip take 4 + 2 = 6. A negative count gives 0.
    const Case cases[] = {
        { DrawBatch::TriangleList, 2, 5, 6, 11, false },
        { DrawBatch::TriangleStrip, 4, 0, 6, 6, false },
        { DrawBatch::TriangleFan, 4, 0, 6, 6, false },
        { DrawBatch::LineList, 3, 0, 6, 6, false },
        { DrawBatch::LineStrip, 10, 0, 11, 11, false },
        { DrawBatch::PointList, 7, 0, 7, 7, false },
        { static_cast<DrawBatch::PrimitiveType>(6), 7, 0, 0, 0, false }, // draws nothing
        { DrawBatch::TriangleList, -3, 0, 0, 0, false },
        // Ends one past vertex 0xFFFF: explicit indices would need 32 bits.
        { DrawBatch::LineStrip, 10, 0xFFFF - 9, 11, 0x10001, true },
        // Ends exactly at 0xFFFF.
        { DrawBatch::LineStrip, 10, 0xFFFF - 11, 11, 0xFFFF, false },
    };
    for (const Case& c : cases) {
        const DrawBatch batch(c.type, c.primitives, c.firstVertex);
        EXPECT_EQ(batch.indexCount(), c.indexCount) << "type " << c.type << " from " << c.firstVertex;
        EXPECT_EQ(batch.maxIndex(), c.maxIndex) << "type " << c.type << " from " << c.firstVertex;
        EXPECT_EQ(batch.uses32BitIndices(), c.uses32Bit) << "type " << c.type << " from " << c.firstVertex;
        EXPECT_FALSE(batch.isIndexed());
    }
}

TEST(DrawBatch, CopiesOwnTheirIndices)
{
    const std::uint16_t source[] = { 4, 5, 6 };
    DrawBatch original(DrawBatch::TriangleList, source, 1);
    DrawBatch copy(original);
    // Only the copy is changed. If the two shared one array, the original would read 14, 15, 16 as
    // well.
    ASSERT_TRUE(copy.offsetIndices(10));
    EXPECT_EQ(indices16(copy), (std::vector<std::uint16_t> { 14, 15, 16 }));
    EXPECT_EQ(indices16(original), (std::vector<std::uint16_t> { 4, 5, 6 }));
    original = copy;
    EXPECT_EQ(indices16(original), (std::vector<std::uint16_t> { 14, 15, 16 }));

    // With no primitives there is nothing to copy, so the batch counts as unindexed although an
    // index pointer was given.
    const DrawBatch empty(DrawBatch::TriangleList, source, 0);
    EXPECT_FALSE(empty.isIndexed());
    EXPECT_EQ(empty.indices16(), nullptr);
}

TEST(DrawBatch, CompressAndPromoteIndices)
{
    // One value above 65535 is enough to refuse the whole batch, and the values that would fit are
    // not narrowed on their own. 65535 itself still fits, as the next batch shows.
    const std::uint32_t tooLarge[] = { 0, 70000, 3 };
    DrawBatch wide(DrawBatch::TriangleList, tooLarge, 1);
    EXPECT_FALSE(wide.compressIndices());
    EXPECT_TRUE(wide.uses32BitIndices());
    EXPECT_EQ(indices32(wide), (std::vector<std::uint32_t> { 0, 70000, 3 }));

    const std::uint32_t fitting[] = { 0, 65535, 3 };
    DrawBatch narrow(DrawBatch::TriangleList, fitting, 1);
    EXPECT_TRUE(narrow.compressIndices());
    EXPECT_FALSE(narrow.uses32BitIndices());
    EXPECT_EQ(narrow.indices32(), nullptr);
    EXPECT_EQ(indices16(narrow), (std::vector<std::uint16_t> { 0, 65535, 3 }));

    EXPECT_TRUE(narrow.promoteIndicesTo32Bit());
    EXPECT_TRUE(narrow.uses32BitIndices());
    EXPECT_EQ(indices32(narrow), (std::vector<std::uint32_t> { 0, 65535, 3 }));

    // Without an index array, promotion changes only the reported width and does not create
    // indices.
    DrawBatch unindexed(DrawBatch::PointList, 4, 0);
    EXPECT_TRUE(unindexed.promoteIndicesTo32Bit());
    EXPECT_TRUE(unindexed.uses32BitIndices());
    EXPECT_FALSE(unindexed.isIndexed());
}

TEST(DrawBatch, MakeIndexedCountsFromTheFirstVertex)
{
    // Two line segments need three vertices: 7, 8 and 9. Once indexed, maxIndex is the largest
    // index itself, 9, where the unindexed form counts one past it.
    DrawBatch narrow(DrawBatch::LineStrip, 2, 7);
    ASSERT_TRUE(narrow.makeIndexed());
    EXPECT_EQ(indices16(narrow), (std::vector<std::uint16_t> { 7, 8, 9 }));
    EXPECT_EQ(narrow.maxIndex(), 9u);

    // The first vertex is already above 0xFFFF, so the indices are made 32 bits wide from the
    // start.
    DrawBatch wide(DrawBatch::PointList, 2, 0x10000);
    ASSERT_TRUE(wide.makeIndexed());
    EXPECT_EQ(indices32(wide), (std::vector<std::uint32_t> { 0x10000, 0x10001 }));
}

TEST(DrawBatch, OffsetIndices)
{
    // Largest index 0xFFFF - 5 plus 10 no longer fits 16 bits.
    const std::uint16_t nearLimit[] = { 0, 0xFFFF - 5, 2 };
    DrawBatch promoted(DrawBatch::TriangleList, nearLimit, 1);
    ASSERT_TRUE(promoted.offsetIndices(10));
    EXPECT_TRUE(promoted.uses32BitIndices());
    EXPECT_EQ(indices32(promoted), (std::vector<std::uint32_t> { 10, 0xFFFF + 5, 12 }));

    // Adding 1 to 4294967295 would wrap round to 0. The refusal has to come before any index is
    // written, which the unchanged 0 and 1 on either side show.
    const std::uint32_t atLimit[] = { 0, 4294967295u, 1 };
    DrawBatch full(DrawBatch::TriangleList, atLimit, 1);
    EXPECT_FALSE(full.offsetIndices(1));
    EXPECT_EQ(indices32(full), (std::vector<std::uint32_t> { 0, 4294967295u, 1 }));

    // An unindexed batch is offset by moving its first vertex: 0xFFF0 + 0x20 = 0x10010, which also
    // takes it past the 16-bit range.
    DrawBatch unindexed(DrawBatch::TriangleList, 1, 0xFFF0);
    ASSERT_TRUE(unindexed.offsetIndices(0x20));
    EXPECT_EQ(unindexed.firstVertex(), 0x10010u);
    EXPECT_TRUE(unindexed.uses32BitIndices());
    EXPECT_FALSE(unindexed.isIndexed());
}

TEST(DrawBatch, RemapIndices)
{
    // Index 3 maps to a value too large for 16 bits. Unlike offsetIndices, remapIndices does not
    // widen a 16-bit batch but refuses and leaves it alone; a caller that wants such a map must
    // promote the batch first.
    std::vector<std::uint32_t> wideMap(8, 1);
    wideMap[3] = 70000;
    const std::uint16_t narrowIndices[] = { 1, 3, 2 };
    DrawBatch narrow(DrawBatch::TriangleList, narrowIndices, 1);
    EXPECT_FALSE(narrow.remapIndices(wideMap));
    EXPECT_EQ(indices16(narrow), (std::vector<std::uint16_t> { 1, 3, 2 }));

    const std::uint32_t wideIndices[] = { 1, 3, 2 };
    DrawBatch wide(DrawBatch::TriangleList, wideIndices, 1);
    // Each index is replaced by the map entry at its position: 1, 3, 2 become 1, 70000, 1.
    ASSERT_TRUE(wide.remapIndices(wideMap));
    EXPECT_TRUE(wide.uses32BitIndices());
    EXPECT_EQ(indices32(wide), (std::vector<std::uint32_t> { 1, 70000, 1 }));

    // A map whose values all fit 16 bits narrows 32-bit indices.
    DrawBatch narrowed(DrawBatch::TriangleList, wideIndices, 1);
    ASSERT_TRUE(narrowed.remapIndices({ 0, 50, 60, 70 }));
    EXPECT_FALSE(narrowed.uses32BitIndices());
    EXPECT_EQ(indices16(narrowed), (std::vector<std::uint16_t> { 50, 70, 60 }));

    DrawBatch unindexed(DrawBatch::TriangleList, 1, 2);
    // Vertices 2, 3 and 4 map to 7, 8 and 6. These are no longer consecutive, so a first vertex
    // cannot describe them and the batch becomes indexed.
    ASSERT_TRUE(unindexed.remapIndices({ 9, 9, 7, 8, 6 }));
    EXPECT_FALSE(unindexed.uses32BitIndices());
    EXPECT_EQ(indices16(unindexed), (std::vector<std::uint16_t> { 7, 8, 6 }));
}

TEST(DrawBatch, RemapRefusesIndicesOutsideTheMap)
{
    const std::uint16_t indices[] = { 0, 4, 1 };
    DrawBatch indexed(DrawBatch::TriangleList, indices, 1);
    // Four entries cover indices 0 to 3 and the batch uses 4. The indices 0 and 1 could be mapped
    // but must stay as they were.
    EXPECT_FALSE(indexed.remapIndices({ 5, 6, 7, 8 }));
    EXPECT_EQ(indices16(indexed), (std::vector<std::uint16_t> { 0, 4, 1 }));
    EXPECT_FALSE(indexed.remapIndices({}));

    // Vertices 2, 3 and 4 need five entries.
    DrawBatch unindexed(DrawBatch::TriangleList, 1, 2);
    EXPECT_FALSE(unindexed.remapIndices({ 9, 9, 7, 8 }));
    EXPECT_FALSE(unindexed.isIndexed());
    EXPECT_EQ(unindexed.firstVertex(), 2u);
}
