#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Builds binary .dmod mesh files, little-endian, value by value: the
// primitives write exactly what they are given, the helpers one whole
// element of the format each, so fixtures can be broken anywhere.
class DmodWriter {
public:
    // Block and property tokens of the format.
    enum Token : std::int16_t {
        MaterialBlock = 1001,
        EndMaterial = 1002,
        Diffuse = 1003,
        Specular = 1004,
        SpecularPower = 1005,
        Opacity = 1006,
        Texture = 1007,
        MeshBlock = 1009,
        EndMesh = 1010,
        VertexDescription = 1011,
        EndVertexDescription = 1012,
        VertexData = 1013,
        Emissive = 1014,
        BlendMode = 1015,
        IlluminationModel = 1016,
    };
    // Value tags.
    enum Tag : std::uint16_t { FloatTag = 1, StringTag = 5, ColorTag = 7 };

    // Starts with the binary header unless told otherwise ("" for none).
    explicit DmodWriter(const char* header = "#dunmodel_binary");

    DmodWriter& int16(std::int16_t value);
    DmodWriter& uint16(std::uint16_t value);
    DmodWriter& uint32(std::uint32_t value);
    DmodWriter& real(float value);
    DmodWriter& raw(const QByteArray& bytes);

    // A property token with its tagged value.
    DmodWriter& colorProperty(std::int16_t token, float red, float green, float blue);
    DmodWriter& floatProperty(std::int16_t token, float value);
    DmodWriter& textureProperty(std::int16_t semantic, const std::string& fileName);

    // Token 1011, the (semantic, format) pairs, 1012.
    DmodWriter& vertexDescription(const std::vector<std::pair<std::int16_t, std::int16_t>>& attributes);
    // Token 1013, the count, then the vertex bytes as given.
    DmodWriter& vertexData(std::uint32_t count, const QByteArray& vertices);
    // Token 1013, the count, then three floats per position.
    DmodWriter& positions(const std::vector<std::array<float, 3>>& points);
    DmodWriter& primitiveGroup(std::int16_t type, std::uint32_t material, const std::vector<std::uint32_t>& indices);

    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The header and the four blocks of sampleDmodFile(), apart.
std::vector<QByteArray> sampleDmodBlocks();

// A whole file: two materials (one with every property and three textures)
// and two meshes (a position-normal-texture quad drawn as a triangle list
// with material 0, and a coloured line strip and points with material 1).
QByteArray sampleDmodFile();

// A cube of 12 triangles as 36 position-only vertices, one triangle list
// with material 0: what an exporter writes without sharing vertices.
QByteArray unsharedCubeDmodFile(float halfSide);

} // namespace testsupport
