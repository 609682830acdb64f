#pragma once

#include <cstdint>

namespace tavril {

// One field of an interleaved vertex: what it means and how it is stored.
struct VertexAttribute {
    enum Semantic : std::int32_t {
        Position = 0,
        Normal = 1,
        TextureCoord = 2,
        Color = 3,
        PointSize = 4,
        Tangent = 5,
    };

    enum Format : std::int32_t {
        Float1 = 0,
        Float2 = 1,
        Float3 = 2,
        Float4 = 3,
        UByte4 = 4,
    };

    VertexAttribute() = default;
    VertexAttribute(Semantic semantic, Format format)
        : semantic(semantic)
        , format(format)
    {
    }

    // Bytes the format occupies; 0 for a value outside the known formats.
    static std::uint32_t formatSize(Format format);
    // Float components of a float format; 0 for UByte4 and unknown values.
    static std::uint32_t floatComponents(Format format);

    Semantic semantic = Position;
    Format format = Float3;
};

} // namespace tavril
