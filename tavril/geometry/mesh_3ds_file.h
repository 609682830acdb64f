#pragma once

#include "tavril/geometry/mesh_geometry.h"
#include "tavril/scene/counted_ptr.h"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavril {

class TextureMapLoader;

// What the mesh converter takes from a 3DS file, in file order. Filled by
// read3dsFile through lib3ds after the bytes passed validate3dsChunks.
struct Material3ds {
    std::string name;
    Eigen::Vector3f diffuse = Eigen::Vector3f::Zero();
    Eigen::Vector3f specular = Eigen::Vector3f::Zero();
    // 0..1
    float shininess = 0.0f;
    // 0..1
    float transparency = 0.0f;
    bool selfIlluminated = false;
    float selfIllumination = 0.0f;
    // The first texture map's name as stored, and its flags.
    std::string textureName;
    std::uint32_t textureFlags = 0;
};

struct Mesh3ds {
    // A material index of -1 names no material (none, or a name the file
    // does not define).
    struct Face {
        std::array<std::uint16_t, 3> corners;
        std::int32_t material;
    };

    std::string name;
    std::vector<Eigen::Vector3f> points;
    // One per point, or empty when the file gives fewer texels than points.
    std::vector<Eigen::Vector2f> texels;
    std::vector<Face> faces;
    // Three per face, corners in stored order, honouring smoothing groups.
    std::vector<Eigen::Vector3f> cornerNormals;
};

struct File3ds {
    std::vector<Material3ds> materials;
    std::vector<Mesh3ds> meshes;
};

// Names and stored points of a 3DS file in file order, as the chunk walk
// finds them.
struct Chunk3dsLayout {
    struct Mesh {
        std::string name;
        // Offset of the first point's coordinates, and the point count; 0 and
        // 0 for a mesh without a point list.
        std::uint64_t pointsOffset = 0;
        std::uint32_t pointCount = 0;
    };
    std::vector<std::string> materialNames;
    std::vector<Mesh> meshes;
    // Offsets of the keyframer sections (B000 under the main chunk).
    std::vector<std::uint64_t> keyframeSections;
};

// The first chunk that a 3DS reader must not be given, and why.
struct Chunk3dsError {
    std::uint16_t id = 0;
    std::uint64_t offset = 0;
    std::string reason;
};

// Chunk bit flag of a texture map: clamp instead of repeat.
constexpr std::uint32_t TextureMapNoTileFlag = 0x10;
// Larger 3DS files are refused before they are read.
constexpr std::uint64_t Max3dsFileBytes = 256u << 20;

// Walks the chunk tree of a 3DS file and checks everything lib3ds trusts:
// every chunk of at least 6 bytes within its parent and the file, counts
// times record sizes within their chunk, strings ending inside their chunk
// within 64 bytes, one point list before one face list per mesh, face
// corners below the point count, face-material entries below the face count,
// key counts of keyframe tracks (at most 16384 a track, 4096 nodes), at most three colours of each kind in a
// gradient background, and a node hierarchy lib3ds can file (unique ids and
// parents present in the file, a node without an id or header chunk having
// id or parent 0; no loops; at most 64 levels). On success fills the layout.
bool validate3dsChunks(const std::uint8_t* data, std::size_t size, Chunk3dsLayout& layout, Chunk3dsError& error);

// Validates the bytes, lets lib3ds read them from memory without the
// keyframer sections (their node tree is not used, and lib3ds leaks what it
// read of a node it cannot finish) and copies out what
// convert3dsFile needs, in file order, with the points as stored (lib3ds
// mirrors the points of meshes whose matrix mirrors). False with a one-line
// reason.
bool read3dsBytes(const std::uint8_t* data, std::size_t size, File3ds& file, std::string& error);

// Reads a regular file of at most Max3dsFileBytes and hands it to read3dsBytes.
bool read3dsFile(const std::string& path, File3ds& file, std::string& error);

// One submesh per mesh with faces (three vertices per face, position and
// normal, and texture coordinates with v flipped when the mesh has them), its
// one batch taking the material of the mesh's first face; one Material per
// file material. Texture names go to the loader as stored.
CountedPtr<MeshGeometry> convert3dsFile(const File3ds& file, TextureMapLoader* textureLoader);

} // namespace tavril
