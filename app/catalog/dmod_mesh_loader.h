#pragma once

#include "tavril/scene/counted_ptr.h"

#include <QString>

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
    // The device stays the caller's and must stay open while load() runs.
    // Textures named by materials are requested from the texture loader;
    // without one they are read past.
    DmodMeshLoader(QIODevice* device, tavril::TextureMapLoader* textureLoader);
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

    QIODevice* m_device;
    std::unique_ptr<QDataStream> m_stream;
    QString m_errorMessage;
    bool m_error = false;
    tavril::CountedPtr<tavril::TextureMapLoader> m_textureLoader;
};
