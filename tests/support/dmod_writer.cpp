/*
 * Assembles binary model files in memory, in little-endian order, by chained calls that append
 * bytes and return the writer. The property, vertex and primitive calls are built from the small
 * number writers at the top. No call tracks which block is open, so the caller writes the opening
 * and closing tokens in order. The sample functions show complete sequences, and the sample file
 * is its blocks joined in order.
 */
#include "tests/support/dmod_writer.h"

#include <QtEndian>

#include <cstring>

namespace testsupport {

// The header is taken as a zero-terminated string, so it cannot contain a zero byte.
DmodWriter::DmodWriter(const char* header)
    : m_bytes(header)
{
}

DmodWriter& DmodWriter::int16(std::int16_t value)
{
    // The cast keeps the bit pattern, so -1 is written as ff ff.
    return uint16(static_cast<std::uint16_t>(value));
}

DmodWriter& DmodWriter::uint16(std::uint16_t value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    m_bytes.append(bytes, 2);
    return *this;
}

DmodWriter& DmodWriter::uint32(std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    m_bytes.append(bytes, 4);
    return *this;
}

DmodWriter& DmodWriter::real(float value)
{
    std::uint32_t bits;
    // Copies the float's bits so that it takes the same byte-order path as an integer.
    std::memcpy(&bits, &value, sizeof bits);
    return uint32(bits);
}

// Writes no length; any count the reader needs must go in before it.
DmodWriter& DmodWriter::raw(const QByteArray& bytes)
{
    m_bytes.append(bytes);
    return *this;
}

DmodWriter& DmodWriter::colorProperty(std::int16_t token, float red, float green, float blue)
{
    return int16(token).uint16(ColorTag).real(red).real(green).real(blue);
}

DmodWriter& DmodWriter::floatProperty(std::int16_t token, float value)
{
    return int16(token).uint16(FloatTag).real(value);
}

// The length field has 16 bits, so a name may have at most 65535 bytes, and no terminator follows.
// The name "hull.png" takes 8 bytes of fields and 8 of text.
DmodWriter& DmodWriter::textureProperty(std::int16_t semantic, const std::string& fileName)
{
    int16(Texture).int16(semantic).uint16(StringTag).uint16(static_cast<std::uint16_t>(fileName.size()));
    return raw(QByteArray::fromStdString(fileName));
}

DmodWriter& DmodWriter::vertexDescription(const std::vector<std::pair<std::int16_t, std::int16_t>>& attributes)
{
    int16(VertexDescription);
    for (const auto& attribute : attributes) {
        int16(attribute.first).int16(attribute.second);
    }
    return int16(EndVertexDescription);
}

// The count is in vertices, not bytes, and the data must hold that many vertices laid out as the
// preceding description says.
DmodWriter& DmodWriter::vertexData(std::uint32_t count, const QByteArray& vertices)
{
    return int16(VertexData).uint32(count).raw(vertices);
}

// Suits a description with a three-float position alone, as each vertex gets 12 bytes.
DmodWriter& DmodWriter::positions(const std::vector<std::array<float, 3>>& points)
{
    int16(VertexData).uint32(static_cast<std::uint32_t>(points.size()));
    for (const auto& point : points) {
        real(point[0]).real(point[1]).real(point[2]);
    }
    return *this;
}

DmodWriter& DmodWriter::primitiveGroup(
    std::int16_t type, std::uint32_t material, const std::vector<std::uint32_t>& indices)
{
    // The count is of indices, not primitives: two separate triangles are written as 6.
    int16(type).uint32(material).uint32(static_cast<std::uint32_t>(indices.size()));
    for (std::uint32_t index : indices) {
        uint32(index);
    }
    return *this;
}

// The blocks are kept apart so that a caller can leave out, repeat or reorder them. The meshes
// refer to materials by their position from 0, so a change in the material blocks changes what 0
// and 1 mean.
std::vector<QByteArray> sampleDmodBlocks()
{
    DmodWriter firstMaterial("");
    firstMaterial.int16(DmodWriter::MaterialBlock)
        .colorProperty(DmodWriter::Diffuse, 0.2f, 0.4f, 0.6f)
        .colorProperty(DmodWriter::Specular, 0.5f, 0.5f, 0.5f)
        .colorProperty(DmodWriter::Emissive, 0.1f, 0.0f, 0.0f)
        .floatProperty(DmodWriter::SpecularPower, 30.0f)
        .floatProperty(DmodWriter::Opacity, 0.75f)
        .textureProperty(0, "hull.png")
        .textureProperty(1, "hull_norm.dds")
        .textureProperty(2, "hull_spec.png")
        .int16(DmodWriter::BlendMode)
        .int16(1)
        .int16(DmodWriter::IlluminationModel)
        .int16(2)
        .int16(DmodWriter::EndMaterial);
    DmodWriter secondMaterial("");
    secondMaterial.int16(DmodWriter::MaterialBlock)
        .colorProperty(DmodWriter::Diffuse, 1.0f, 0.5f, 0.0f)
        .int16(DmodWriter::EndMaterial);

    // Position, normal, texture coordinate: a unit quad facing +z.
    DmodWriter quadVertices("");
    const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    // Each vertex takes 3 + 3 + 2 floats, 32 bytes, in the same order as the attributes in the
    // description below.
    for (const auto& corner : corners) {
        quadVertices.real(corner[0]).real(corner[1]).real(0.0f);
        quadVertices.real(0.0f).real(0.0f).real(1.0f);
        quadVertices.real(corner[0]).real(corner[1]);
    }
    DmodWriter quad("");
    quad.int16(DmodWriter::MeshBlock)
        .vertexDescription({ { 0, 2 }, { 3, 2 }, { 5, 1 } })
        .vertexData(4, quadVertices.bytes())
        .primitiveGroup(0, 0, { 0, 1, 2, 0, 2, 3 })
        .int16(DmodWriter::EndMesh);

    // Position and colour: a line strip and its points.
    DmodWriter lineVertices("");
    for (int i = 0; i < 3; ++i) {
        // The colour contains a zero byte, so its length of 4 is given explicitly; otherwise it
        // would end early.
        lineVertices.real(float(i)).real(2.0f).real(-1.0f).raw(QByteArray("\xff\x80\x00\xff", 4));
    }
    DmodWriter line("");
    line.int16(DmodWriter::MeshBlock)
        .vertexDescription({ { 0, 2 }, { 1, 4 } })
        .vertexData(3, lineVertices.bytes())
        .primitiveGroup(4, 1, { 0, 1, 2 })
        .primitiveGroup(5, 1, { 2, 0 })
        .int16(DmodWriter::EndMesh);

    return { DmodWriter().bytes(), firstMaterial.bytes(), secondMaterial.bytes(), quad.bytes(), line.bytes() };
}

QByteArray sampleDmodFile()
{
    QByteArray file;
    for (const QByteArray& block : sampleDmodBlocks()) {
        file.append(block);
    }
    return file;
}

QByteArray unsharedCubeDmodFile(float halfSide)
{
    const float h = halfSide;
    // Corners 0 to 3 lie at z = -h and 4 to 7 above them in the same order.
    const std::array<float, 3> corners[8] = { { -h, -h, -h }, { h, -h, -h }, { h, h, -h }, { -h, h, -h }, { -h, -h, h },
        { h, -h, h }, { h, h, h }, { -h, h, h } };
    // For a positive half side, each face runs counter-clockwise seen from outside, so new entries
    // must keep that winding for normals to point outward.
    const int faces[6][4]
        = { { 0, 3, 2, 1 }, { 4, 5, 6, 7 }, { 0, 1, 5, 4 }, { 2, 3, 7, 6 }, { 1, 2, 6, 5 }, { 0, 4, 7, 3 } };
    std::vector<std::array<float, 3>> points;
    for (const auto& face : faces) {
        // Splits the quad along its first diagonal: face 0, 3, 2, 1 becomes 0, 3, 2 and 0, 2, 1.
        // Six faces give 36 points, with corners repeated rather than shared.
        for (int corner : { face[0], face[1], face[2], face[0], face[2], face[3] }) {
            points.push_back(corners[corner]);
        }
    }
    std::vector<std::uint32_t> indices;
    // Plain counting from 0 to 35, since each point is used once.
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        indices.push_back(i);
    }
    DmodWriter w;
    w.int16(DmodWriter::MeshBlock).vertexDescription({ { 0, 2 } }).positions(points);
    w.primitiveGroup(0, 0, indices).int16(DmodWriter::EndMesh);
    return w.bytes();
}

} // namespace testsupport
