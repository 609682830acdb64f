#pragma once

#include <cstdint>
#include <vector>

namespace tavril {

// One draw call over a bound vertex array: a primitive type and count, and
// either a first vertex or an index array of 16-bit or 32-bit indices.
class DrawBatch {
public:
    enum PrimitiveType : std::int32_t {
        TriangleList = 0,
        TriangleStrip = 1,
        TriangleFan = 2,
        LineList = 3,
        LineStrip = 4,
        PointList = 5,
    };

    // Non-indexed, from firstVertex on.
    DrawBatch(PrimitiveType type, std::int32_t primitiveCount, std::uint32_t firstVertex);
    // Copies indexCount() indices from the array.
    DrawBatch(PrimitiveType type, const std::uint16_t* indices, std::int32_t primitiveCount);
    DrawBatch(PrimitiveType type, const std::uint32_t* indices, std::int32_t primitiveCount);

    PrimitiveType primitiveType() const { return m_primitiveType; }
    std::int32_t primitiveCount() const { return m_primitiveCount; }
    std::uint32_t firstVertex() const { return m_firstVertex; }
    bool uses32BitIndices() const { return m_uses32BitIndices; }
    bool isIndexed() const { return !m_indices16.empty() || !m_indices32.empty(); }
    // The index array of the batch's width; null for the other width and for
    // a non-indexed batch.
    const std::uint16_t* indices16() const { return m_indices16.empty() ? nullptr : m_indices16.data(); }
    const std::uint32_t* indices32() const { return m_indices32.empty() ? nullptr : m_indices32.data(); }

    // Vertices or indices the batch consumes.
    std::uint64_t indexCount() const;
    // Largest stored index, or one past the last vertex of a non-indexed batch.
    std::uint64_t maxIndex() const;

    // 32-bit indices to 16 bits; false when an index does not fit.
    bool compressIndices();
    bool promoteIndicesTo32Bit();
    // Gives a non-indexed batch explicit indices of its current width.
    bool makeIndexed();
    // Shifts every vertex reference; false when one would pass 2^32 − 1.
    bool offsetIndices(std::uint32_t offset);
    // Replaces every index i by map[i]; false, changing nothing, when an
    // index lies outside the map or the new indices do not fit 16 bits.
    bool remapIndices(const std::vector<std::uint32_t>& map);
    // As above, given the map's largest value: a caller remapping many
    // batches through one map finds it once rather than once per batch.
    bool remapIndices(const std::vector<std::uint32_t>& map, std::uint32_t largest);

private:
    PrimitiveType m_primitiveType;
    bool m_uses32BitIndices = false;
    std::vector<std::uint16_t> m_indices16;
    std::vector<std::uint32_t> m_indices32;
    std::int32_t m_primitiveCount;
    std::uint32_t m_firstVertex = 0;
};

} // namespace tavril
