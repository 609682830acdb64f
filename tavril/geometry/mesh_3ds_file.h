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

// What the mesh converter takes from a 3DS file, in file order.
struct Material3ds {
    std::string name;
    // A material entry that leaves a value out has 3D Studio's default for it.
    Eigen::Vector3f diffuse = Eigen::Vector3f::Constant(150.0f / 255.0f);
    Eigen::Vector3f specular = Eigen::Vector3f::Constant(229.0f / 255.0f);
    // 0..1
    float shininess = 0.1f;
    // 0..1
    float transparency = 0.0f;
    bool selfIlluminated = false;
    float selfIllumination = 0.0f;
    // The first texture map's name as stored, and its flags (a map without
    // a tiling chunk is not tiled).
    std::string textureName;
    std::uint32_t textureFlags = 0x10;
};

struct Mesh3ds {
    // A material index of -1 names no material (none, or a name the file
    // does not define).
    struct Face {
        std::array<std::uint16_t, 3> corners;
        std::int32_t material;
    };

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

// Chunk bit flag of a texture map: clamp instead of repeat.
constexpr std::uint32_t TextureMapNoTileFlag = 0x10;
// Larger 3DS files are refused before they are read.
constexpr std::uint64_t Max3dsFileBytes = 256u << 20;

// Counts past which read3dsBytes refuses a file ("Too many <what> (more than
// <limit>) at 3DS chunk <id>, offset <n>"): a chunk of a few bytes becomes a
// record of a hundred or more, and an 8-byte face three vertices of 24 or 32
// bytes before the clean-up. Each sits far above real models.
struct Limits3ds {
    // As the OBJ and dmod readers; real models hold tens.
    std::size_t materials = 1u << 16;
    // Triangle objects; real models hold tens to hundreds.
    std::size_t meshes = 1u << 16;
    // A group gives its material to some of a mesh's faces, which number
    // 65535 at most.
    std::size_t faceMaterialGroupsPerMesh = 1u << 16;
    // Of the whole file, as the dmod reader's primitive groups.
    std::size_t faceMaterialGroups = 1u << 20;
    // Of the whole file, as the OBJ reader: a million triangles already
    // outgrow any model the scene draws.
    std::size_t faces = 1u << 20;
    // Of the whole file: room for three unshared points per face.
    std::size_t points = 1u << 22;
};

// Reads the materials (AFFF) and triangle meshes (4100 in 4000) of a 3DS
// file held in memory, and nothing else: every chunk on the way to them must
// lie within its parent, and what is read must be whole (names ending inside
// their chunk, counts times record sizes within their chunk, one point list
// before one face list per mesh, face corners below the point count,
// face-material entries below the face count, a smoothing group per face).
// Keyframer sections, lights, cameras, backgrounds and every other chunk are
// skipped unread. A colour, percentage or tiling chunk too short for its
// value is skipped. Face materials resolve by name to the first material of
// that name. Corner normals: a face in no smoothing group gives its own normal
// to its corners; any other corner takes the normalised sum of the directions
// of the faces at its point that share a group with its face, each direction
// once (within 1e-5 of the cosine), so that a flat area split into many
// triangles weighs as much as one face; a point where faces of more than 128
// directions meet keeps the faces' own normals. A percentage is the last
// value of its chunk, an integer (0030) in hundredths or a float (0031) as
// the fraction itself, held to 0..1; a float that is not finite is skipped.
// False with a one-line reason naming the chunk and its offset, also when a
// count passes `limits`; the reader keeps nothing between calls.
bool read3dsBytes(const std::uint8_t* data, std::size_t size, File3ds& file, std::string& error,
    const Limits3ds& limits = Limits3ds());

// Reads a regular file of at most Max3dsFileBytes and hands it to read3dsBytes.
bool read3dsFile(const std::string& path, File3ds& file, std::string& error);

// One submesh per mesh with faces (three vertices per face, position and
// normal, and texture coordinates with v flipped when the mesh has them), its
// one batch taking the material of the mesh's first face; one Material per
// file material. Texture names go to the loader as stored.
CountedPtr<MeshGeometry> convert3dsFile(const File3ds& file, TextureMapLoader* textureLoader);

} // namespace tavril
