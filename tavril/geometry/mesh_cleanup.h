#pragma once

#include <cstdint>

namespace tavril {

class Material;
class VertexLayout;

// The orderings and the vertex match that the mesh clean-up sorts and merges
// by (MeshGeometry::mergeMaterials, Submesh::uniquifyVertices). Float values
// order ascending with every NaN after every number and NaNs equal among
// themselves, so a NaN read from a file keeps the ordering strict weak.

// Strict weak ordering of materials: lighting model, opacity (more opaque
// first), diffuse, specular, specular power, Fresnel reflectance, emissive,
// blend mode, the three textures by identity, specular mask source. Colours
// compare on red, green, blue.
bool materialLess(const Material& a, const Material& b);
// Neither material orders before the other.
bool materialsEqual(const Material& a, const Material& b);

// Strict weak ordering of two vertices of one block with the given layout
// and stride (bytes): attributes in layout order; float attributes compare
// their components last to first, UByte4 attributes their 32 bits as an
// unsigned integer; attributes of other formats, or not inside the stride,
// are skipped.
bool vertexLess(const VertexLayout& layout, std::uint32_t stride, const unsigned char* a, const unsigned char* b);

// Every float component within its attribute's tolerance (positions take
// positionTolerance, normals and tangents normalTolerance, texture
// coordinates texCoordTolerance, colours and point sizes 0; a NaN never
// matches) and every UByte4 attribute bit-identical.
bool verticesMatch(const VertexLayout& layout, std::uint32_t stride, const unsigned char* a, const unsigned char* b,
    float positionTolerance, float normalTolerance, float texCoordTolerance);

} // namespace tavril
