/*
 * Parses a binary dmod mesh from a QIODevice into a MeshGeometry, reading strictly forward through
 * one little-endian QDataStream. After the header, load() dispatches on 16-bit block tokens:
 * readMaterial() loops over property tokens, while readSubmesh() expects a vertex description,
 * then vertex data, then primitive groups up to an end token. Small typed readers at the bottom
 * fetch each value and report failure by returning false after calling setError(), so callers just
 * unwind. The m_error flag that setError() raises also stops the block loop, and load() then
 * returns null. Counts claimed by the file are checked against m_limits or bytesLeft() before they
 * drive storage.
 */
#include "app/catalog/dmod_mesh_loader.h"

#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/submesh.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/material.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/texture_map_loader.h"
#include "tavril/render/texture_properties.h"
#include "tavril/render/vertex_attribute.h"
#include "tavril/render/vertex_data.h"
#include "tavril/render/vertex_layout.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

using tavril::CountedPtr;
using tavril::DrawBatch;
using tavril::Material;
using tavril::MeshGeometry;
using tavril::Spectrum;
using tavril::Submesh;
using tavril::VertexAttribute;
using tavril::VertexData;
using tavril::VertexLayout;

namespace {

// Both header strings are exactly this long, and the file stores them without a terminating null,
// so the header is handled by length throughout.
constexpr int HeaderLength = 16;
const char* const BinaryHeader = "#dunmodel_binary";
const char* const TextHeader = "#dunmodel__ascii";

// Tokens share their 16-bit position with plain numbers: in a submesh EndMesh stands where a
// primitive type from 0 to 6 could, and EndVertexDescription where an attribute semantic from 0 to
// 9 could. The ranges must stay apart for the loops to tell an end from an entry.
enum Token : std::int16_t {
    MaterialBlock = 1001,
    EndMaterial = 1002,
    DiffuseColor = 1003,
    SpecularColor = 1004,
    SpecularPower = 1005,
    Opacity = 1006,
    Texture = 1007,
    MeshBlock = 1009,
    EndMesh = 1010,
    VertexDescription = 1011,
    EndVertexDescription = 1012,
    VertexDataBlock = 1013,
    EmissiveColor = 1014,
    BlendMode = 1015,
    IlluminationModel = 1016,
};

// Colors, floats and strings in a material are preceded by one of these tags. Blend mode,
// illumination model and texture semantic are bare 16-bit integers, and vertex and index data
// carry no tags either.
enum ValueTag : std::uint16_t { FloatValue = 1, StringValue = 5, ColorValue = 7 };

// Vertex and index blocks are read in pieces of at most this many bytes, so
// that what a sequential device claims is allocated only as it arrives.
constexpr std::uint64_t ReadPieceBytes = std::uint64_t(1) << 20;

// These messages are shared by several readers. The two allocation messages also cover a block
// that claims more bytes than the device has left, which is found before any memory is requested.
const QString UnexpectedEnd = QStringLiteral("Unexpected end of file");
const QString VertexAllocationFailure = QStringLiteral("Error allocating vertex data for mesh (out of memory)");
const QString IndexAllocationFailure = QStringLiteral("Error allocating index data for mesh (out of memory)");

// The file's primitive types: the batch type, the fewest indices and the
// number the count must be a multiple of.
struct PrimitiveRule {
    DrawBatch::PrimitiveType type;
    std::uint32_t fewestIndices;
    std::uint32_t multiple;
};

// The file's primitive type is used directly as the index into this table, so the order of the
// rows is part of the format: type 3 is a line list, for example. readPrimitiveGroup() takes its
// upper bound from the table's size.
const PrimitiveRule PrimitiveRules[] = {
    { DrawBatch::TriangleList, 3, 3 },
    { DrawBatch::TriangleStrip, 3, 1 },
    { DrawBatch::TriangleFan, 3, 1 },
    { DrawBatch::LineList, 2, 2 },
    { DrawBatch::LineStrip, 2, 1 },
    { DrawBatch::PointList, 1, 1 },
    // Sprites are drawn as points.
    { DrawBatch::PointList, 1, 1 },
};

// Turns an index count into the number of primitives it draws: 9 indices give 3 triangles as a
// list, 7 as a strip or fan, and 8 segments as a line strip. The count must already satisfy the
// type's PrimitiveRule, or the subtractions could wrap below zero and the divisions would drop a
// remainder.
std::int32_t primitiveCount(DrawBatch::PrimitiveType type, std::uint32_t indexCount)
{
    std::uint32_t count = indexCount;
    switch (type) {
    case DrawBatch::TriangleList:
        count = indexCount / 3;
        break;
    case DrawBatch::TriangleStrip:
    case DrawBatch::TriangleFan:
        count = indexCount - 2;
        break;
    case DrawBatch::LineList:
        count = indexCount / 2;
        break;
    case DrawBatch::LineStrip:
        count = indexCount - 1;
        break;
    case DrawBatch::PointList:
        break;
    }
    // This fits because readPrimitiveGroup() refuses index counts above the largest int32, and no
    // branch increases the count.
    return static_cast<std::int32_t>(count);
}

// A light grey material that load() puts in slot 0 of every mesh, ahead of those in the file.
CountedPtr<Material> defaultMaterial()
{
    auto material = tavril::makeCounted<Material>();
    material->diffuse = Spectrum(0.8f, 0.8f, 0.8f);
    return material;
}

} // namespace

DmodMeshLoader::DmodMeshLoader(QIODevice* device, tavril::TextureMapLoader* textureLoader)
    : DmodMeshLoader(device, textureLoader, Limits())
{
}

// The device is used both directly, for its size and remaining bytes, and through the stream.
// Neither use takes ownership, so it must stay open and alive as long as the loader reads. The
// texture loader may be null, in which case textures are parsed but not loaded.
DmodMeshLoader::DmodMeshLoader(QIODevice* device, tavril::TextureMapLoader* textureLoader, const Limits& limits)
    : m_limits(limits)
    , m_device(device)
    , m_stream(std::make_unique<QDataStream>(device))
    , m_textureLoader(textureLoader)
{
    // QDataStream reads big-endian unless told otherwise, which would garble each token and count.
    m_stream->setByteOrder(QDataStream::LittleEndian);
    // With the default double precision, the stream would take 8 bytes for each float and lose its
    // place in the file.
    m_stream->setFloatingPointPrecision(QDataStream::SinglePrecision);
}

DmodMeshLoader::~DmodMeshLoader() = default;

// Starts at the device's current position and returns null on failure, with the reason kept by
// setError(). The error flag and the primitive group count are not reset here, so a loader serves
// one file.
CountedPtr<MeshGeometry> DmodMeshLoader::load()
{
    // A sequential device cannot tell its full size in advance, so the cap applies only to
    // random-access ones. For the others, large blocks are stored only as their bytes arrive.
    if (!m_device->isSequential() && m_device->size() > MaxFileBytes) {
        setError(QStringLiteral("File larger than %1 MiB").arg(MaxFileBytes >> 20));
        return nullptr;
    }
    char header[HeaderLength];
    if (m_stream->readRawData(header, HeaderLength) != HeaderLength) {
        setError(QStringLiteral("Error reading header"));
        return nullptr;
    }
    const QString headerText = QString::fromLatin1(header, HeaderLength);
    if (headerText == QLatin1String(TextHeader)) {
        setError(QStringLiteral("ASCII dmod files are not supported"));
        return nullptr;
    }
    if (headerText != QLatin1String(BinaryHeader)) {
        setError(QStringLiteral("Wrong header; file is not a dmod mesh file"));
        return nullptr;
    }

    // The default material must go in before any block is read: readPrimitiveGroup() adds one to
    // the file's material numbers on the assumption that slot 0 is taken, so file material 0
    // becomes mesh material 1.
    auto mesh = tavril::makeCounted<MeshGeometry>();
    mesh->addMaterial(defaultMaterial().get());
    while (!m_error) {
        qint16 token = 0;
        *m_stream >> token;
        // A file may end after any block; a token cut short ends it too.
        if (m_stream->atEnd()) {
            // This is tested before the stream status because, at a normal end of file, the token
            // read fails too and would otherwise count as an error. A file with only a header
            // therefore gives a mesh with the default material and no submeshes.
            break;
        }
        if (m_stream->status() != QDataStream::Ok) {
            setError(UnexpectedEnd);
        } else if (token == MaterialBlock) {
            // The default material in front is not the file's.
            if (hasRoom(mesh->materialCount() - 1, m_limits.materials, "materials")) {
                const CountedPtr<Material> material = readMaterial();
                mesh->addMaterial(material.get());
            }
        } else if (token == MeshBlock) {
            if (hasRoom(mesh->submeshCount(), m_limits.submeshes, "submeshes")) {
                const CountedPtr<Submesh> submesh = readSubmesh();
                mesh->addSubmesh(submesh.get());
            }
        } else {
            setError(QStringLiteral("Unrecognized block in dmod (not a mesh or material)"));
        }
    }
    // After an error the partly built mesh is dropped when its counted pointer goes out of scope,
    // so callers never see half a model.
    return m_error ? nullptr : mesh;
}

// Reads token and value pairs until EndMaterial. They may come in any order; a property that is
// absent keeps the value Material starts with, and a repeated color or number replaces the earlier
// one. An unknown token is fatal because its length is unknown, so there is no way to skip past
// it.
CountedPtr<Material> DmodMeshLoader::readMaterial()
{
    auto material = tavril::makeCounted<Material>();
    for (;;) {
        std::int16_t token = 0;
        if (!readInt16(token)) {
            return nullptr;
        }
        // Each path that clears this has already recorded its error, so the shared exit below only
        // has to return null.
        bool ok = true;
        switch (token) {
        case EndMaterial:
            return material;
        case DiffuseColor:
            ok = readColor(material->diffuse, QStringLiteral("Error reading diffuse color in material"));
            break;
        case SpecularColor:
            ok = readColor(material->specular, QStringLiteral("Error reading specular color in material"));
            break;
        case EmissiveColor:
            ok = readColor(material->emissive, QStringLiteral("Error reading emissive color in material"));
            break;
        case SpecularPower:
            ok = readFloat(material->specularPower, QStringLiteral("Error reading specular power"));
            break;
        case Opacity:
            ok = readFloat(material->opacity, QStringLiteral("Error reading material opacity"));
            break;
        case Texture:
            ok = readTexture(*material);
            break;
        case BlendMode: {
            std::int16_t mode = 0;
            ok = readInt16(mode);
            if (ok && (mode < 0 || mode > 2)) {
                setError(QStringLiteral("Unknown blend mode"));
                ok = false;
            }
            if (ok) {
                // The file counts blend modes from 0 and the material's values lie one higher: 0,
                // 1 and 2 are stored as 1, 2 and 3.
                material->blendMode = mode + 1;
            }
            break;
        }
        case IlluminationModel: {
            std::int16_t model = 0;
            ok = readInt16(model);
            if (ok && (model < 0 || model > 2)) {
                setError(QStringLiteral("Unknown illumination model"));
                ok = false;
            }
            if (ok) {
                // Models 0 and 1 both map to standard lighting; only 2 is told apart.
                material->lightingModel = model == 2 ? Material::ReflectiveLighting : Material::StandardLighting;
            }
            break;
        }
        default:
            setError(QStringLiteral("Unrecognized token %1 in material").arg(token));
            ok = false;
            break;
        }
        if (!ok) {
            return nullptr;
        }
    }
}

// Reads an untagged semantic followed by a tagged file name, then loads the texture and attaches
// it to the slot that the semantic selects.
bool DmodMeshLoader::readTexture(Material& material)
{
    std::int16_t semantic = 0;
    QByteArray fileName;
    if (!readInt16(semantic) || !readString(fileName)) {
        return false;
    }
    // This comes after both reads on purpose: the bytes must be consumed even when nothing is
    // loaded, or the next token would be read from the middle of the file name.
    if (!m_textureLoader) {
        return true;
    }
    tavril::TextureProperties properties(tavril::TextureProperties::Wrap);
    const QString lowerName = QString::fromUtf8(fileName).toLower();
    // Lowercasing makes the suffix test ignore case, so "Rock.DDS" matches. Only the test uses the
    // lowered name; the loader gets the name as the file spells it, which matters on
    // case-sensitive file systems.
    if (semantic == 1 && (lowerName.endsWith(QLatin1String("dxt5nm")) || lowerName.endsWith(QLatin1String("dds")))) {
        properties.usage = tavril::TextureProperties::CompressedNormalMap;
    }
    tavril::TextureMap* texture = m_textureLoader->loadTexture(fileName.toStdString(), properties);
    switch (semantic) {
    case 0:
        material.setBaseTexture(texture);
        break;
    case 1:
        material.setNormalTexture(texture);
        break;
    case 2:
        material.setSpecularTexture(texture);
        break;
    // Other semantics are accepted without an error, but their texture is attached to no slot.
    default:
        break;
    }
    return true;
}

// Called once the MeshBlock token has been consumed. The order is fixed because each part needs
// the one before: the layout gives the size of the vertex data, and the vertex count bounds the
// indices of the groups.
CountedPtr<Submesh> DmodMeshLoader::readSubmesh()
{
    std::int16_t token = 0;
    if (!readInt16(token)) {
        return nullptr;
    }
    if (token != VertexDescription) {
        setError(QStringLiteral("Missing vertex description in submesh"));
        return nullptr;
    }
    std::vector<VertexAttribute> attributes;
    if (!readVertexDescription(attributes)) {
        return nullptr;
    }
    // Without attributes the stride would be 0, so any vertex count would need 0 bytes and pass
    // the size check in readVertexData().
    if (attributes.empty()) {
        setError(QStringLiteral("Submesh has an empty vertex description"));
        return nullptr;
    }
    // The 64-bit stride: a description of some hundred million attributes
    // would wrap the layout's 32-bit one.
    std::uint64_t stride = 0;
    for (const VertexAttribute& attribute : attributes) {
        stride += VertexAttribute::formatSize(attribute.format);
    }
    if (stride > std::numeric_limits<std::uint32_t>::max()) {
        setError(VertexAllocationFailure);
        return nullptr;
    }
    const VertexLayout layout(static_cast<std::uint32_t>(attributes.size()), attributes.data());

    std::unique_ptr<VertexData> vertices = readVertexData(layout);
    if (!vertices) {
        return nullptr;
    }
    // The count is taken before the move below, which leaves the pointer null.
    const std::uint32_t vertexCount = vertices->vertexCount();
    auto submesh = tavril::makeCounted<Submesh>(std::move(vertices));
    for (;;) {
        std::int16_t primitiveType = 0;
        if (!readInt16(primitiveType)) {
            return nullptr;
        }
        // The end token is tested before the value is treated as a primitive type. It may come at
        // once, which gives a submesh with vertices but no batches.
        if (primitiveType == EndMesh) {
            return submesh;
        }
        if (!readPrimitiveGroup(primitiveType, *submesh, vertexCount)) {
            return nullptr;
        }
    }
}

// Collects pairs of semantic and format until the end token, in file order, which the layout then
// follows. The end token stands alone, so it must be recognized before a format is read.
bool DmodMeshLoader::readVertexDescription(std::vector<VertexAttribute>& attributes)
{
    for (;;) {
        std::int16_t semantic = 0;
        if (!readInt16(semantic)) {
            return false;
        }
        if (semantic == EndVertexDescription) {
            return true;
        }
        std::int16_t format = 0;
        if (!readInt16(format)) {
            return false;
        }
        VertexAttribute::Semantic layoutSemantic = VertexAttribute::Position;
        switch (semantic) {
        case 0:
            layoutSemantic = VertexAttribute::Position;
            break;
        case 1:
            layoutSemantic = VertexAttribute::Color;
            break;
        case 2:
            setError(QStringLiteral("color1 is not a supported vertex attribute"));
            return false;
        case 3:
            layoutSemantic = VertexAttribute::Normal;
            break;
        case 4:
            layoutSemantic = VertexAttribute::Tangent;
            break;
        case 5:
            layoutSemantic = VertexAttribute::TextureCoord;
            break;
        case 6:
        case 7:
        case 8:
            // Semantic 6 is reported as texture1 and 8 as texture3; the first texture coordinate
            // set is semantic 5, handled above.
            setError(QStringLiteral("texture%1 is not a supported vertex attribute").arg(semantic - 5));
            return false;
        case 9:
            layoutSemantic = VertexAttribute::PointSize;
            break;
        default:
            setError(QStringLiteral("Unrecognized vertex attribute semantic"));
            return false;
        }
        // The file's number is cast to the enum below, so it has to be confined to the enum's
        // range first.
        if (format < VertexAttribute::Float1 || format > VertexAttribute::UByte4) {
            setError(QStringLiteral("Unrecognized vertex attribute format"));
            return false;
        }
        // Checked for each attribute before it is stored, so a description without an end cannot
        // grow the vector beyond the limit.
        if (!hasRoom(attributes.size(), m_limits.vertexAttributes, "vertex attributes")) {
            return false;
        }
        attributes.emplace_back(layoutSemantic, static_cast<VertexAttribute::Format>(format));
    }
}

// Reads the vertex block that must follow the description: its token, a 32-bit vertex count and
// then count times stride bytes, taken over unconverted.
std::unique_ptr<VertexData> DmodMeshLoader::readVertexData(const VertexLayout& layout)
{
    std::int16_t token = 0;
    if (!readInt16(token)) {
        return nullptr;
    }
    if (token != VertexDataBlock) {
        setError(QStringLiteral("Vertex data missing"));
        return nullptr;
    }
    std::uint32_t vertexCount = 0;
    if (!readUint32(vertexCount)) {
        return nullptr;
    }
    if (vertexCount == 0) {
        setError(QStringLiteral("Vertex data block has zero vertices"));
        return nullptr;
    }
    // The product of two 32-bit values always fits in 64 bits. In 32 bits, 200,000,000 vertices of
    // 32 bytes, or 6,400,000,000 bytes, would wrap to a much smaller size.
    const std::uint64_t size = std::uint64_t(vertexCount) * layout.stride();
    if (size > bytesLeft()) {
        setError(VertexAllocationFailure);
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    if (!readBytes(bytes, size)) {
        return nullptr;
    }
    // The file's little-endian floats are the vertex floats as they are in memory.
    return std::make_unique<VertexData>(std::move(bytes), vertexCount, layout);
}

// Reads one group, whose type the caller has already consumed: a material number, an index count
// and the indices. The batch is added only after all indices have passed, so a failed group leaves
// the submesh as it was.
bool DmodMeshLoader::readPrimitiveGroup(std::int16_t primitiveType, Submesh& submesh, std::uint32_t vertexCount)
{
    if (primitiveType < 0 || primitiveType >= std::int16_t(std::size(PrimitiveRules))) {
        setError(QStringLiteral("Unrecognized primitive group"));
        return false;
    }
    // The counter is a member, so this limit covers the whole file and not each submesh
    // separately.
    if (!hasRoom(m_primitiveGroups, m_limits.primitiveGroups, "primitive groups")) {
        return false;
    }
    ++m_primitiveGroups;
    const PrimitiveRule& rule = PrimitiveRules[primitiveType];
    std::uint32_t fileMaterial = 0;
    std::uint32_t indexCount = 0;
    if (!readUint32(fileMaterial) || !readUint32(indexCount)) {
        return false;
    }
    // A triangle list of 7 indices fails on the remainder of 1, while a strip of 7 is accepted.
    // The minimum also keeps the subtractions in primitiveCount() from wrapping.
    if (indexCount < rule.fewestIndices || indexCount % rule.multiple != 0) {
        setError(QStringLiteral("Bad number of indices for primitive type"));
        return false;
    }
    // A batch counts its primitives in an int.
    if (4 * std::uint64_t(indexCount) > bytesLeft()
        || indexCount > std::uint32_t(std::numeric_limits<std::int32_t>::max())) {
        setError(IndexAllocationFailure);
        return false;
    }
    std::vector<std::uint32_t> indices;
    // On a random-access device the check above has shown that the bytes for all indices are
    // there. A sequential one proves nothing in advance, so its vector grows with the indices that
    // are really read.
    if (!m_device->isSequential()) {
        indices.reserve(indexCount);
    }
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        std::uint32_t index = 0;
        if (!readUint32(index)) {
            return false;
        }
        // Valid indices run from 0 to vertexCount - 1. Refusing others here keeps the batch from
        // referring to vertices outside the submesh's data.
        if (index >= vertexCount) {
            setError(
                QStringLiteral("Vertex index out of range (index %1, vertex count %2)").arg(index).arg(vertexCount));
            return false;
        }
        indices.push_back(index);
    }
    // Material 0 of the mesh is the default one in front of the file's. The
    // largest index stays as it is: it names no material either way, and such
    // a batch keeps the material drawn before it.
    const std::uint32_t material
        = fileMaterial == std::numeric_limits<std::uint32_t>::max() ? fileMaterial : fileMaterial + 1;
    submesh.addDrawBatch(
        std::make_unique<DrawBatch>(rule.type, indices.data(), primitiveCount(rule.type, indexCount)), material);
    return true;
}

// Expects a color tag and three floats. A wrong tag gives the caller's message, while a read that
// fails gives the general end-of-file one. The color is assigned only when all three parts are
// read, so a failure leaves it unchanged.
bool DmodMeshLoader::readColor(Spectrum& color, const QString& badValueMessage)
{
    std::uint16_t tag = 0;
    if (!readUint16(tag)) {
        return false;
    }
    if (tag != ColorValue) {
        setError(badValueMessage);
        return false;
    }
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    if (!readRawFloat(red) || !readRawFloat(green) || !readRawFloat(blue)) {
        return false;
    }
    color = Spectrum(red, green, blue);
    return true;
}

bool DmodMeshLoader::readFloat(float& value, const QString& badValueMessage)
{
    std::uint16_t tag = 0;
    if (!readUint16(tag)) {
        return false;
    }
    if (tag != FloatValue) {
        setError(badValueMessage);
        return false;
    }
    return readRawFloat(value);
}

// Reads a tag, a 16-bit length and that many bytes, without a terminator in the file.
bool DmodMeshLoader::readString(QByteArray& text)
{
    std::uint16_t tag = 0;
    std::uint16_t length = 0;
    if (!readUint16(tag)) {
        return false;
    }
    if (tag != StringValue) {
        setError(QStringLiteral("Error reading texture source"));
        return false;
    }
    if (!readUint16(length)) {
        return false;
    }
    // The 16-bit length bounds this allocation at 65,535 bytes, so it needs no comparison with
    // bytesLeft().
    text.resize(length);
    if (m_stream->readRawData(text.data(), length) != length) {
        setError(QStringLiteral("Error reading texture source"));
        return false;
    }
    return true;
}

// The stream's status stays failed once a read has failed, so it can be checked after the read.
// The value is written even then, and callers must go by the result.
bool DmodMeshLoader::readInt16(std::int16_t& value)
{
    qint16 read = 0;
    *m_stream >> read;
    value = read;
    if (m_stream->status() != QDataStream::Ok) {
        setError(UnexpectedEnd);
        return false;
    }
    return true;
}

bool DmodMeshLoader::readUint16(std::uint16_t& value)
{
    quint16 read = 0;
    *m_stream >> read;
    value = read;
    if (m_stream->status() != QDataStream::Ok) {
        setError(UnexpectedEnd);
        return false;
    }
    return true;
}

bool DmodMeshLoader::readUint32(std::uint32_t& value)
{
    quint32 read = 0;
    *m_stream >> read;
    value = read;
    if (m_stream->status() != QDataStream::Ok) {
        setError(UnexpectedEnd);
        return false;
    }
    return true;
}

// Depends on the byte order and single precision set in the constructor; it reads exactly 4 bytes
// and no tag.
bool DmodMeshLoader::readRawFloat(float& value)
{
    *m_stream >> value;
    if (m_stream->status() != QDataStream::Ok) {
        setError(UnexpectedEnd);
        return false;
    }
    return true;
}

// Fills the vector up to size, counting what it already holds, so callers pass an empty one. A
// block of 2.5 MiB takes three rounds of 1, 1 and 0.5 MiB; if the data stops early, at most one
// piece has been added for bytes that never came.
bool DmodMeshLoader::readBytes(std::vector<unsigned char>& bytes, std::uint64_t size)
{
    while (bytes.size() < size) {
        const std::size_t start = bytes.size();
        const auto piece = static_cast<int>(std::min<std::uint64_t>(ReadPieceBytes, size - start));
        bytes.resize(start + std::size_t(piece));
        // The address is computed after the resize, which may have moved the buffer.
        if (m_stream->readRawData(reinterpret_cast<char*>(bytes.data() + start), piece) != piece) {
            setError(UnexpectedEnd);
            return false;
        }
    }
    return true;
}

// For a sequential device the result means "unknown": the largest value lets every size check pass
// and leaves it to the reads to find the end.
std::uint64_t DmodMeshLoader::bytesLeft() const
{
    if (m_device->isSequential()) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    // Clamped first, since a negative value would turn into a huge unsigned one.
    return std::uint64_t(std::max<qint64>(0, m_device->bytesAvailable()));
}

// The count is what is already held, before the new item: with a limit of 3, the third item passes
// with a count of 2 and the fourth fails with a count of 3. Failure sets the error, so callers
// only need to stop.
bool DmodMeshLoader::hasRoom(std::size_t count, std::size_t limit, const char* what)
{
    if (count < limit) {
        return true;
    }
    setError(QStringLiteral("Too many %1 (more than %2)").arg(QLatin1String(what)).arg(limit));
    return false;
}

// Keeps the first message only, as that is the one closest to the cause; later calls while
// unwinding change nothing.
void DmodMeshLoader::setError(const QString& message)
{
    if (!m_error) {
        m_error = true;
        m_errorMessage = message;
    }
}
