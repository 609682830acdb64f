#pragma once

#include "tavril/geometry/mesh_geometry.h"
#include "tavril/scene/counted_ptr.h"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace tavril {

class TextureMapLoader;

// Larger OBJ files are refused before they are read.
constexpr std::uint64_t MaxObjFileBytes = 128u << 20;

// Reads a Wavefront OBJ text stream of triangles into a MeshGeometry with one
// default material per name given to usemtl (index 0 is the empty name).
// Faces of one corner format share a submesh; a change of format starts the
// next one. Failures are reported through debugLog as "ObjLoader: <message>
// (line: N)".
class ObjLoader {
public:
    // Position only, position/texture, position//normal, position/texture/normal.
    enum CornerFormat : std::int32_t {
        NoFormat = 0,
        PositionOnly = 1,
        PositionTexture = 2,
        PositionNormal = 3,
        PositionTextureNormal = 4,
    };

    struct Corner {
        std::int32_t position = 0;
        std::int32_t normal = 0;
        std::int32_t texCoord = 0;
    };
    using Face = std::array<Corner, 3>;
    // A face's numbers as written: position, texture, normal per corner
    // (0 where the format has none).
    using FileFace = std::array<std::array<std::int64_t, 3>, 3>;

    // Counts past which a file is refused while it is read: each face costs
    // about a hundred bytes until the mesh is built, and a million triangles
    // already outgrow any model the scene draws.
    struct Limits {
        std::size_t faces = 1u << 20;
        // Of each of positions, normals and texture coordinates.
        std::size_t vertexEntries = 1u << 22;
        std::size_t materials = 1u << 16;
    };

    ObjLoader();
    explicit ObjLoader(const Limits& limits);

    // Null after the first fatal error (a v, vn, vt or f line, a value that
    // is not a finite number, a count past the limits, a line longer than
    // objtext::MaxLineBytes, or a stream without any statement).
    CountedPtr<MeshGeometry> load(std::istream& in);

    // The library named by the last mtllib line; empty when none.
    const std::string& materialLibrary() const { return m_materialLibrary; }
    // The registered material names in index order.
    const std::vector<std::string>& materialNames() const { return m_materialNames; }
    // The last error with its line number; empty when there was none.
    const std::string& lastError() const { return m_lastError; }

    void buildSubmeshes();
    void endBatch();
    std::uint32_t useMaterial(const std::string& name);
    // File numbers (1-based, or negative from the end) to list positions,
    // for the parts the current format has; false when one is 0 or out of
    // range (numbers beyond 32 bits included).
    bool resolveFaceIndices(const FileFace& numbers, Face& face) const;
    void reportError(const std::string& message);

private:
    struct Batch {
        std::uint32_t materialIndex;
        std::uint32_t firstFace;
        std::uint32_t faceCount;
    };

    bool readFace(const std::vector<std::string>& tokens);
    // False after reporting "Too many <what> (more than <limit>)" when the
    // list already holds `limit` entries.
    bool hasRoom(std::size_t size, std::size_t limit, const char* what);

    Limits m_limits;
    CountedPtr<MeshGeometry> m_mesh;
    std::vector<Eigen::Vector3f> m_positions;
    std::vector<Eigen::Vector3f> m_normals;
    std::vector<Eigen::Vector2f> m_texCoords;
    std::vector<Face> m_faces;
    std::vector<Batch> m_batches;
    std::map<std::string, std::uint32_t> m_materialIndices;
    std::vector<std::string> m_materialNames;
    std::uint32_t m_currentMaterial = 0;
    std::uint32_t m_batchFirstFace = 0;
    CornerFormat m_format = NoFormat;
    std::string m_materialLibrary;
    // The line last read, counted from 1.
    std::uint64_t m_lineNumber = 0;
    std::string m_lastError;
};

// Loads an OBJ stream and the material library it names from `directory`
// (which ends with its separator, or is empty). Null when the OBJ text fails
// ("OBJ file not loaded"), with the reader's error in `error` when given; a
// missing, unreadable or refused library (one larger than MaxMtlFileBytes is
// not read) or material leaves the default materials after a debugLog line.
CountedPtr<MeshGeometry> loadObjStream(
    std::istream& in, TextureMapLoader* textureLoader, const std::string& directory, std::string* error = nullptr);

} // namespace tavril
