#pragma once

#include "tavril/scene/counted_ptr.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QDataStream;
class QIODevice;

namespace tavril {
class Material;
class MeshGeometry;
class Spectrum;
class Submesh;
class TextureMapLoader;
class VertexData;
class VertexLayout;
struct VertexAttribute;
} // namespace tavril

// Reads a binary .dmod mesh file: a 16-byte header, then material blocks
// and mesh blocks of little-endian values. The first problem ends reading
// with its message; a file cut short ends with "Unexpected end of file",
// except between blocks, where the mesh read so far is returned. Counts
// are checked against the bytes the device has left before anything is
// allocated for them. One loader reads one file.
class DmodMeshLoader {
public:
    // Larger files are refused before they are read ("File larger than 256
    // MiB"): real models take a few megabytes, and the clean-up after loading
    // needs a few times a mesh's size again.
    static constexpr qint64 MaxFileBytes = qint64(256) << 20;

    // Counts past which a file is refused while it is read ("Too many <what>
    // (more than <limit>)"): real models hold tens of materials, submeshes
    // and groups, and a block of a few bytes costs hundreds in memory.
    struct Limits {
        std::size_t materials = 1u << 16;
        std::size_t submeshes = 1u << 16;
        // Of the whole file.
        std::size_t primitiveGroups = 1u << 20;
        // Of one vertex description; the format knows six kinds.
        std::size_t vertexAttributes = 16;
    };

    // The device stays the caller's and must stay open while load() runs.
    // Textures named by materials are requested from the texture loader;
    // without one they are read past.
    DmodMeshLoader(QIODevice* device, tavril::TextureMapLoader* textureLoader);
    DmodMeshLoader(QIODevice* device, tavril::TextureMapLoader* textureLoader, const Limits& limits);
    ~DmodMeshLoader();
    DmodMeshLoader(const DmodMeshLoader&) = delete;
    DmodMeshLoader& operator=(const DmodMeshLoader&) = delete;

    // The mesh, its material 0 a default grey and the file's materials
    // after it; null after an error.
    tavril::CountedPtr<tavril::MeshGeometry> load();

    bool hasError() const { return m_error; }
    QString errorMessage() const { return m_errorMessage; }

private:
    tavril::CountedPtr<tavril::Material> readMaterial();
    tavril::CountedPtr<tavril::Submesh> readSubmesh();
    bool readVertexDescription(std::vector<tavril::VertexAttribute>& attributes);
    std::unique_ptr<tavril::VertexData> readVertexData(const tavril::VertexLayout& layout);
    bool readPrimitiveGroup(std::int16_t primitiveType, tavril::Submesh& submesh, std::uint32_t vertexCount);
    // A tagged value; a value of another kind sets the message given.
    bool readColor(tavril::Spectrum& color, const QString& badValueMessage);
    bool readFloat(float& value, const QString& badValueMessage);
    // Past the tag, a length and that many bytes.
    bool readString(QByteArray& text);
    bool readTexture(tavril::Material& material);

    // One value each; false after "Unexpected end of file".
    bool readInt16(std::int16_t& value);
    bool readUint16(std::uint16_t& value);
    bool readUint32(std::uint32_t& value);
    bool readRawFloat(float& value);
    // Reads `size` bytes into `bytes`, which grows as they arrive; false after
    // "Unexpected end of file".
    bool readBytes(std::vector<unsigned char>& bytes, std::uint64_t size);
    // Bytes the device holds past the current position; for a sequential
    // device the largest value, as its end is not known ahead.
    std::uint64_t bytesLeft() const;

    void setError(const QString& message);
    // False after "Too many <what> (more than <limit>)" when `count` items
    // are there already.
    bool hasRoom(std::size_t count, std::size_t limit, const char* what);

    Limits m_limits;
    std::size_t m_primitiveGroups = 0;
    QIODevice* m_device;
    std::unique_ptr<QDataStream> m_stream;
    QString m_errorMessage;
    bool m_error = false;
    tavril::CountedPtr<tavril::TextureMapLoader> m_textureLoader;
};
