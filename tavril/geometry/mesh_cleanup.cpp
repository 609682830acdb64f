/*
 * Orders and matches materials and vertices for the mesh clean-up. Each three-way comparison
 * returns -1, 0 or 1, and the first field that differs decides. The material predicates are thin
 * tests on the sign of one such comparison, so order and equality cannot drift apart. The vertex
 * functions walk raw bytes through the layout instead, one for exact ordering and one for matching
 * within tolerances. Nothing here keeps state or changes its input.
 */
#include "tavril/geometry/mesh_cleanup.h"

#include "tavril/render/material.h"
#include "tavril/render/vertex_layout.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace tavril {

namespace {

// -1, 0 or 1; NaN after every number, NaNs equal. -0.0 and +0.0 are equal.
int compareFloats(float a, float b)
{
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN) {
        return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    }
    // With NaNs already handled, neither side being less means equal, which is how -0.0 and +0.0
    // come out as 0.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Descending among numbers; NaN still last.
int compareFloatsDescending(float a, float b)
{
    // NaNs must be caught before the swap below, which would otherwise put them first. For
    // numbers, 1.0 against 0.5 becomes compareFloats(0.5, 1.0), which is -1, so the larger value
    // leads.
    if (std::isnan(a) || std::isnan(b)) {
        return compareFloats(a, b);
    }
    return compareFloats(b, a);
}

template <typename T>
int compareValues(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareSpectra(const Spectrum& a, const Spectrum& b)
{
    if (int c = compareFloats(a.red(), b.red())) {
        return c;
    }
    if (int c = compareFloats(a.green(), b.green())) {
        return c;
    }
    return compareFloats(a.blue(), b.blue());
}

int compareTextures(const TextureMap* a, const TextureMap* b)
{
    // std::less gives a total order on unrelated pointers.
    const std::less<const TextureMap*> less;
    // Compares addresses, not contents: two texture objects holding the same image differ, and
    // their order can change from run to run.
    return less(a, b) ? -1 : (less(b, a) ? 1 : 0);
}

// A field added to Material must also be compared here, or materials that differ only in it will
// count as equal.
int compareMaterials(const Material& a, const Material& b)
{
    if (int c = compareValues(a.lightingModel, b.lightingModel)) {
        return c;
    }
    if (int c = compareFloatsDescending(a.opacity, b.opacity)) {
        return c;
    }
    if (int c = compareSpectra(a.diffuse, b.diffuse)) {
        return c;
    }
    if (int c = compareSpectra(a.specular, b.specular)) {
        return c;
    }
    if (int c = compareFloats(a.specularPower, b.specularPower)) {
        return c;
    }
    if (int c = compareFloats(a.fresnelReflectance, b.fresnelReflectance)) {
        return c;
    }
    if (int c = compareSpectra(a.emissive, b.emissive)) {
        return c;
    }
    if (int c = compareValues(a.blendMode, b.blendMode)) {
        return c;
    }
    if (int c = compareTextures(a.baseTexture.get(), b.baseTexture.get())) {
        return c;
    }
    if (int c = compareTextures(a.normalTexture.get(), b.normalTexture.get())) {
        return c;
    }
    if (int c = compareTextures(a.specularTexture.get(), b.specularTexture.get())) {
        return c;
    }
    return compareValues(a.specularMaskSource, b.specularMaskSource);
}

bool insideStride(const VertexLayout& layout, std::uint32_t stride, std::uint32_t index)
{
    const VertexAttribute& attribute = layout.attribute(index);
    // The sum is taken in 64 bits so that a huge offset cannot wrap round and pass. A 12-byte
    // attribute at offset 12 needs a stride of at least 24.
    return std::uint64_t(layout.offset(index)) + VertexAttribute::formatSize(attribute.format) <= stride;
}

float readFloat(const unsigned char* p)
{
    float value;
    // Copying the bytes avoids the alignment and aliasing rules that a cast to float* would have
    // to meet.
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::uint32_t readWord(const unsigned char* p)
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

float toleranceOf(VertexAttribute::Semantic semantic, float position, float normal, float texCoord)
{
    switch (semantic) {
    case VertexAttribute::Position:
        return position;
    case VertexAttribute::Normal:
    case VertexAttribute::Tangent:
        return normal;
    case VertexAttribute::TextureCoord:
        return texCoord;
    default:
        // Zero still lets -0.0 match +0.0, since their difference is 0.
        return 0.0f;
    }
}

} // namespace

bool materialLess(const Material& a, const Material& b)
{
    return compareMaterials(a, b) < 0;
}

bool materialsEqual(const Material& a, const Material& b)
{
    return compareMaterials(a, b) == 0;
}

bool vertexLess(const VertexLayout& layout, std::uint32_t stride, const unsigned char* a, const unsigned char* b)
{
    for (std::uint32_t i = 0; i < layout.attributeCount(); ++i) {
        if (!insideStride(layout, stride, i)) {
            continue;
        }
        const std::uint32_t offset = layout.offset(i);
        const VertexAttribute::Format format = layout.attribute(i).format;
        // Packed bytes are compared as an integer because some patterns read as floats would be
        // NaNs, and different NaNs compare equal.
        if (format == VertexAttribute::UByte4) {
            if (int c = compareValues(readWord(a + offset), readWord(b + offset))) {
                return c < 0;
            }
            continue;
        }
        // The test comes before the decrement, so the unsigned counter stops cleanly: three
        // components give k = 2, 1, 0, and a count of zero skips the loop.
        for (std::uint32_t k = VertexAttribute::floatComponents(format); k-- > 0;) {
            const std::uint32_t at = offset + k * sizeof(float);
            if (int c = compareFloats(readFloat(a + at), readFloat(b + at))) {
                return c < 0;
            }
        }
    }
    // Equal vertices must give false, as a strict ordering requires.
    return false;
}

// This is no equivalence and cannot replace vertexLess in a sort: with a tolerance of 0.5, 0
// matches 0.4 and 0.4 matches 0.8, but 0 does not match 0.8. The test is per component, not by
// distance, so points 0.5 apart on all three axes still match.
bool verticesMatch(const VertexLayout& layout, std::uint32_t stride, const unsigned char* a, const unsigned char* b,
    float positionTolerance, float normalTolerance, float texCoordTolerance)
{
    for (std::uint32_t i = 0; i < layout.attributeCount(); ++i) {
        if (!insideStride(layout, stride, i)) {
            continue;
        }
        const std::uint32_t offset = layout.offset(i);
        const VertexAttribute& attribute = layout.attribute(i);
        if (attribute.format == VertexAttribute::UByte4) {
            if (readWord(a + offset) != readWord(b + offset)) {
                return false;
            }
            continue;
        }
        const float tolerance = toleranceOf(attribute.semantic, positionTolerance, normalTolerance, texCoordTolerance);
        for (std::uint32_t k = 0; k < VertexAttribute::floatComponents(attribute.format); ++k) {
            const std::uint32_t at = offset + k * sizeof(float);
            // Written so that a NaN on either side fails.
            if (!(std::fabs(readFloat(a + at) - readFloat(b + at)) <= tolerance)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace tavril
