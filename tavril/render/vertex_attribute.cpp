/*
 * Gives the byte size and the float count of a vertex format through two separate switches, so a
 * new format needs a case in both.
 */
#include "tavril/render/vertex_attribute.h"

namespace tavril {

std::uint32_t VertexAttribute::formatSize(Format format)
{
    switch (format) {
    case Float1:
        return 4;
    case Float2:
        return 8;
    case Float3:
        return 12;
    case Float4:
        return 16;
    // The same size as Float1, so only floatComponents() tells them apart.
    case UByte4:
        return 4;
    }
    return 0;
}

std::uint32_t VertexAttribute::floatComponents(Format format)
{
    switch (format) {
    case Float1:
        return 1;
    case Float2:
        return 2;
    case Float3:
        return 3;
    case Float4:
        return 4;
    case UByte4:
        return 0;
    }
    return 0;
}

} // namespace tavril
