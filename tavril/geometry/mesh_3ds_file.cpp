/*
 * Parses the bytes of a 3DS model into plain records and turns such records into a drawable mesh.
 * read3dsFile loads a regular file within the size cap and hands it to read3dsBytes, which runs a
 * single-use Reader3ds over the nested chunks. Materials and meshes gather inside the reader and
 * reach the caller only on success, after the face groups have been matched to materials by name.
 * convert3dsFile is a separate step: it builds a material for each record, asks the texture loader
 * for images and makes one submesh from each usable mesh.
 */
#include "tavril/geometry/mesh_3ds_file.h"

#include "tavril/render/draw_batch.h"
#include "tavril/render/texture_map_loader.h"
#include "tavril/render/vertex_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace tavril {

namespace {

// The chunk ids the reader acts on. Other ids are stepped over by their stored length, so unknown
// data inside a well-formed parent does not stop a read.
enum ChunkId : std::uint16_t {
    MainChunk = 0x4D4D,
    ModelData = 0x3D3D,
    MaterialEntry = 0xAFFF,
    MaterialName = 0xA000,
    DiffuseColour = 0xA020,
    SpecularColour = 0xA030,
    Shininess = 0xA040,
    Transparency = 0xA050,
    SelfIllumination = 0xA080,
    SelfIlluminationAmount = 0xA084,
    TextureMap = 0xA200,
    MapName = 0xA300,
    MapTiling = 0xA351,
    FloatColour = 0x0010,
    ByteColour = 0x0011,
    LinearByteColour = 0x0012,
    LinearFloatColour = 0x0013,
    IntegerPercentage = 0x0030,
    FloatPercentage = 0x0031,
    NamedObject = 0x4000,
    TriangleObject = 0x4100,
    PointArray = 0x4110,
    FaceArray = 0x4120,
    FaceMaterialGroup = 0x4130,
    TexelArray = 0x4140,
    SmoothingGroups = 0x4150,
};

// A 16-bit id and a 32-bit length. The length counts these six bytes too, so a chunk with an empty
// body has length 6.
constexpr std::uint64_t ChunkHeaderBytes = 6;
// Face directions closer than this (1 - cosine) count once at a point.
constexpr float SameDirectionTolerance = 1e-5f;
// Bounds the work per point: a fan of 65535 faces around one point would
// otherwise compare every face with every other.
constexpr std::size_t MaxSmoothedDirections = 128;

// One normal per face corner, as read3dsBytes describes.
std::vector<Eigen::Vector3f> cornerNormals(const std::vector<Eigen::Vector3f>& points,
    const std::vector<Mesh3ds::Face>& faces, const std::vector<std::uint32_t>& smoothing)
{
    std::vector<Eigen::Vector3f> faceNormals;
    faceNormals.reserve(faces.size());
    for (const Mesh3ds::Face& face : faces) {
        const Eigen::Vector3f& a = points[face.corners[0]];
        // Zero for a face without area.
        faceNormals.push_back((points[face.corners[1]] - a).cross(points[face.corners[2]] - a).stableNormalized());
    }

    // One distinct face direction at a point, with the union of the smoothing groups of the faces
    // that share it. Where two triangles of a flat square meet at a point, their direction counts
    // once, so the way the square is cut does not tilt the averaged normal.
    struct Direction {
        Eigen::Vector3f normal;
        std::uint32_t groups;
    };
    std::vector<std::vector<Direction>> directions(points.size());
    std::vector<bool> unsmoothed(points.size(), false);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const Eigen::Vector3f& normal = faceNormals[f];
        // A face in no group keeps its flat normal and lends nothing to its neighbours; one
        // without area has no direction to lend.
        if (smoothing[f] == 0 || normal.squaredNorm() == 0.0f) {
            continue;
        }
        for (const std::uint16_t point : faces[f].corners) {
            if (unsmoothed[point]) {
                continue;
            }
            std::vector<Direction>& atPoint = directions[point];
            // Both normals have unit length, so the dot product is the cosine of the angle between
            // them; the tolerance merges directions less than about 0.26 degrees apart.
            const auto same = std::find_if(atPoint.begin(), atPoint.end(),
                [&](const Direction& d) { return d.normal.dot(normal) > 1.0f - SameDirectionTolerance; });
            if (same != atPoint.end()) {
                same->groups |= smoothing[f];
            } else if (atPoint.size() < MaxSmoothedDirections) {
                atPoint.push_back({ normal, smoothing[f] });
            } else {
                // The 129th distinct direction gives the point up: all corners there fall back to
                // their own face's normal. Swapping with an empty vector releases the storage,
                // whereas clear would keep the capacity.
                unsmoothed[point] = true;
                std::vector<Direction>().swap(atPoint);
            }
        }
    }

    std::vector<Eigen::Vector3f> normals;
    normals.reserve(faces.size() * 3);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (const std::uint16_t point : faces[f].corners) {
            Eigen::Vector3f sum = Eigen::Vector3f::Zero();
            if (smoothing[f] != 0 && !unsmoothed[point]) {
                for (const Direction& d : directions[point]) {
                    // One common bit is enough: a face in groups 0b011 takes in a direction tagged
                    // 0b010 but not one tagged 0b100.
                    if (d.groups & smoothing[f]) {
                        sum += d.normal;
                    }
                }
            }
            // The sum is zero for an unsmoothed corner and when opposite directions cancel; both
            // take the flat normal. Normals are pushed in face order, three to a face, and
            // convert3dsFile relies on that when it looks up face * 3 + corner.
            normals.push_back(sum.squaredNorm() > 0.0f ? sum.stableNormalized() : faceNormals[f]);
        }
    }
    return normals;
}

// Reads what read3dsBytes describes; one reader per call, so no call sees
// what an earlier one read.
class Reader3ds {
public:
    // Keeps the data pointer without copying the bytes, so they must stay alive until read
    // returns. The limits are copied.
    Reader3ds(const std::uint8_t* data, std::size_t size, const Limits3ds& limits)
        : m_data(data)
        , m_size(size)
        , m_limits(limits)
    {
    }

    bool read(File3ds& file, std::string& error)
    {
        if (!readMain()) {
            char text[200];
            if (m_errorLimit) {
                std::snprintf(text, sizeof text, "Too many %s (more than %zu) at 3DS chunk 0x%04X, offset %llu",
                    m_errorReason, *m_errorLimit, m_errorId, static_cast<unsigned long long>(m_errorOffset));
            } else {
                std::snprintf(text, sizeof text, "Bad 3DS chunk 0x%04X at offset %llu: %s", m_errorId,
                    static_cast<unsigned long long>(m_errorOffset), m_errorReason);
            }
            error = text;
            return false;
        }
        // Needs the complete material list, so it runs once the whole chunk tree has been read.
        // The caller's file is assigned only after this, so a failed read leaves it as it was.
        resolveFaceMaterials();
        file = std::move(m_file);
        return true;
    }

private:
    // Offsets count from the start of the data, and end is one past the last body byte: a chunk at
    // 100 with length 20 has its body at 106, its end at 120 and 14 body bytes. forEachChild makes
    // a Chunk only after checking that the length covers the header, so bodyBytes cannot wrap
    // below zero.
    struct Chunk {
        std::uint16_t id;
        std::uint64_t at;
        std::uint64_t end;

        std::uint64_t body() const { return at + ChunkHeaderBytes; }
        std::uint64_t bodyBytes() const { return end - body(); }
    };

    // Per mesh of m_file, the names its face-material groups give and, per
    // face, the last group naming it (-1 for none): materials may follow the
    // meshes in the file.
    struct FaceGroups {
        std::vector<std::string> names;
        std::vector<std::int32_t> ofFace;
    };

    // Low byte first: the bytes 34 12 read as 0x1234. Neither this nor dword and real check
    // bounds; callers must first establish that the bytes lie inside the chunk.
    std::uint16_t word(std::uint64_t at) const { return std::uint16_t(m_data[at] | (m_data[at + 1] << 8)); }
    std::uint32_t dword(std::uint64_t at) const
    {
        return std::uint32_t(m_data[at]) | (std::uint32_t(m_data[at + 1]) << 8) | (std::uint32_t(m_data[at + 2]) << 16)
            | (std::uint32_t(m_data[at + 3]) << 24);
    }
    float real(std::uint64_t at) const
    {
        // The bits are assembled as an integer first, so the result does not depend on the host's
        // byte order; memcpy then moves them into the float without breaking the aliasing rules.
        const std::uint32_t bits = dword(at);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Notes where and why reading stopped and returns false, so that a caller can return the
    // result directly and end the walk at every level. Only the pointer to the reason is kept, so
    // it must outlive the reader, as the string literals passed here do.
    bool fail(std::uint16_t id, std::uint64_t at, const char* reason)
    {
        m_errorId = id;
        m_errorOffset = at;
        m_errorReason = reason;
        return false;
    }

    // Adds `added` to `count`, or fails at the chunk when that would pass
    // `limit`; checked before anything is allocated for the records.
    bool hasRoom(const Chunk& chunk, std::size_t& count, std::size_t added, std::size_t limit, const char* what)
    {
        // Subtracting from the limit avoids an overflow in count + added, and the min keeps the
        // subtraction itself from wrapping. With a limit of 10 and a count of 8, adding 2 passes
        // and adding 3 fails.
        if (added > limit - std::min(count, limit)) {
            m_errorLimit = limit;
            return fail(chunk.id, chunk.at, what);
        }
        count += added;
        return true;
    }

    // Hands each chunk between begin and end to readChild, in order; each
    // must lie within them.
    template <typename ReadChild>
    bool forEachChild(std::uint64_t begin, std::uint64_t end, ReadChild readChild)
    {
        for (std::uint64_t at = begin; at < end;) {
            // An empty range succeeds without visiting anything, but one to five bytes left over
            // cannot hold a header and fail the read.
            if (end - at < ChunkHeaderBytes) {
                return fail(0, at, "chunk header past the end of its parent");
            }
            const std::uint16_t id = word(at);
            const std::uint64_t length = dword(at + 2);
            // Refusing short lengths also makes the loop end: each step moves on by at least six
            // bytes, where a length of 0 would stay on the same chunk forever.
            if (length < ChunkHeaderBytes) {
                return fail(id, at, "chunk shorter than its header");
            }
            if (length > end - at) {
                return fail(id, at, "chunk past the end of its parent");
            }
            if (!readChild(Chunk { id, at, at + length })) {
                return false;
            }
            at += length;
        }
        return true;
    }

    // `next` is the offset after the zero that ends the string at `at`,
    // which must end inside the chunk.
    bool skipString(const Chunk& chunk, std::uint64_t at, std::uint64_t& next)
    {
        // The search stops at the end of the chunk, so a name cannot run on into the next one. An
        // empty range finds no terminator and fails.
        const auto* terminator = static_cast<const std::uint8_t*>(std::memchr(m_data + at, 0, chunk.end - at));
        if (!terminator) {
            return fail(chunk.id, chunk.at, "unterminated name");
        }
        next = std::uint64_t(terminator - m_data) + 1;
        return true;
    }

    // The zero-terminated string at `at`, as skipString.
    bool readString(const Chunk& chunk, std::uint64_t at, std::string& value, std::uint64_t* next = nullptr)
    {
        std::uint64_t after = 0;
        if (!skipString(chunk, at, after)) {
            return false;
        }
        // The terminating zero is left out: for "abc" at offset 50, after is 54 and the length is
        // 54 - 1 - 50 = 3.
        value.assign(reinterpret_cast<const char*>(m_data + at), std::size_t(after - 1 - at));
        if (next) {
            *next = after;
        }
        return true;
    }

    // A 16-bit count at `at` followed by that many records within the chunk.
    bool readCount(const Chunk& chunk, std::uint64_t at, std::uint64_t recordBytes, std::uint32_t& count)
    {
        if (chunk.end - at < 2) {
            return fail(chunk.id, chunk.at, "chunk shorter than its count");
        }
        count = word(at);
        // The records may end before the chunk does. readFaces depends on this, because a face
        // list carries child chunks behind its records.
        if (std::uint64_t(count) * recordBytes > chunk.end - at - 2) {
            return fail(chunk.id, chunk.at, "records past the end of their chunk");
        }
        return true;
    }

    bool readMain()
    {
        if (m_size < ChunkHeaderBytes) {
            return fail(0, 0, "file shorter than a chunk header");
        }
        if (word(0) != MainChunk) {
            return fail(word(0), 0, "not a 3DS file");
        }
        const std::uint64_t length = dword(2);
        // The main chunk may be shorter than the file, in which case the bytes after it are never
        // looked at; it may not claim more than there is.
        if (length < ChunkHeaderBytes || length > m_size) {
            return fail(MainChunk, 0, "chunk length outside the file");
        }
        return forEachChild(ChunkHeaderBytes, length, [&](const Chunk& chunk) {
            if (chunk.id != ModelData) {
                return true;
            }
            return forEachChild(chunk.body(), chunk.end, [&](const Chunk& item) {
                switch (item.id) {
                case MaterialEntry:
                    if (!hasRoom(item, m_materialCount, 1, m_limits.materials, "materials")) {
                        return false;
                    }
                    m_file.materials.emplace_back();
                    // The reference into the vector is used up before another material is
                    // appended, so a later reallocation cannot leave it dangling.
                    return readMaterial(item, m_file.materials.back());
                case NamedObject:
                    return readObject(item);
                default:
                    return true;
                }
            });
        });
    }

    // Fills the fields from the child chunks in whatever order they come. A later chunk of the
    // same kind replaces the earlier value, and a missing one leaves the field as Material3ds
    // initialises it.
    bool readMaterial(const Chunk& entry, Material3ds& material)
    {
        return forEachChild(entry.body(), entry.end, [&](const Chunk& chunk) {
            switch (chunk.id) {
            case MaterialName:
                return readString(chunk, chunk.body(), material.name);
            case DiffuseColour:
                return readColour(chunk, material.diffuse);
            case SpecularColour:
                return readColour(chunk, material.specular);
            case Shininess:
                return readPercentage(chunk, material.shininess);
            case Transparency:
                return readPercentage(chunk, material.transparency);
            case SelfIllumination:
                // The presence of this chunk is the whole message; its body is not read. The
                // strength comes from a chunk of its own, and convert3dsFile uses it only when
                // this flag is set.
                material.selfIlluminated = true;
                return true;
            case SelfIlluminationAmount:
                return readPercentage(chunk, material.selfIllumination);
            case TextureMap:
                return forEachChild(chunk.body(), chunk.end, [&](const Chunk& map) {
                    if (map.id == MapName) {
                        return readString(map, map.body(), material.textureName);
                    }
                    if (map.id == MapTiling && map.bodyBytes() >= 2) {
                        material.textureFlags = word(map.body());
                    }
                    return true;
                });
            default:
                return true;
            }
        });
    }

    // The last colour of the chunk; a linear colour outranks a gamma-corrected
    // one, which older writers store beside it.
    bool readColour(const Chunk& parent, Eigen::Vector3f& colour)
    {
        // Shared by all children of this one parent. Gamma then linear ends with the linear
        // colour, and linear then gamma does too, since the second is passed over. A linear chunk
        // too short to hold a colour does not set it.
        bool linear = false;
        return forEachChild(parent.body(), parent.end, [&](const Chunk& chunk) {
            const bool isLinear = chunk.id == LinearByteColour || chunk.id == LinearFloatColour;
            if (linear && !isLinear) {
                return true;
            }
            if ((chunk.id == ByteColour || chunk.id == LinearByteColour) && chunk.bodyBytes() >= 3) {
                for (int i = 0; i < 3; ++i) {
                    colour[i] = float(m_data[chunk.body() + i]) / 255.0f;
                }
                linear = isLinear;
            } else if ((chunk.id == FloatColour || chunk.id == LinearFloatColour) && chunk.bodyBytes() >= 12) {
                for (int i = 0; i < 3; ++i) {
                    colour[i] = real(chunk.body() + 4 * i);
                }
                linear = isLinear;
            }
            return true;
        });
    }

    // The last percentage of the chunk as a fraction held to 0..1: an integer
    // one counts hundredths, a float one is the fraction itself. Beyond 1 a
    // transparency turns the opacity negative and a shininess overflows the
    // specular exponent.
    bool readPercentage(const Chunk& parent, float& value)
    {
        return forEachChild(parent.body(), parent.end, [&](const Chunk& chunk) {
            if (chunk.id == IntegerPercentage && chunk.bodyBytes() >= 2) {
                // Read as signed, so 0xFFFF is -1 and is held to 0 instead of turning into 655.35
                // and being held to 1. A stored 45 gives 0.45.
                value = std::clamp(float(static_cast<std::int16_t>(word(chunk.body())) / 100.0), 0.0f, 1.0f);
            } else if (chunk.id == FloatPercentage && chunk.bodyBytes() >= 4 && std::isfinite(real(chunk.body()))) {
                // std::clamp lets NaN through, which is why the condition above demands a finite
                // number; otherwise the value read before stays.
                value = std::clamp(real(chunk.body()), 0.0f, 1.0f);
            }
            return true;
        });
    }

    // The object's name is passed over: a copy in each of its triangle
    // objects would cost the name's length per 6-byte chunk.
    bool readObject(const Chunk& object)
    {
        std::uint64_t after = 0;
        if (!skipString(object, object.body(), after)) {
            return false;
        }
        // Children start after the name's zero, not at the body. Each triangle object becomes a
        // mesh of its own, and an object without one adds nothing.
        return forEachChild(after, object.end, [&](const Chunk& chunk) {
            return chunk.id == TriangleObject ? readMesh(chunk) : true;
        });
    }

    // Builds the mesh and its face groups in locals and appends both together at the end. That
    // keeps m_file.meshes and m_faceGroups parallel, as resolveFaceMaterials pairs them by index.
    bool readMesh(const Chunk& object)
    {
        if (!hasRoom(object, m_meshCount, 1, m_limits.meshes, "meshes")) {
            return false;
        }
        Mesh3ds mesh;
        FaceGroups groups;
        std::vector<std::uint32_t> smoothing;
        bool hasPoints = false;
        bool hasFaces = false;
        const bool read = forEachChild(object.body(), object.end, [&](const Chunk& chunk) {
            std::uint32_t count = 0;
            switch (chunk.id) {
            case PointArray:
                // readFaces checks each corner against the point list as it goes, so the points
                // must be complete before the faces and must not change after them.
                if (hasPoints || hasFaces) {
                    return fail(chunk.id, chunk.at, hasFaces ? "points after the faces" : "second point list");
                }
                if (!readCount(chunk, chunk.body(), 12, count)
                    || !hasRoom(chunk, m_pointCount, count, m_limits.points, "points")) {
                    return false;
                }
                hasPoints = true;
                mesh.points.reserve(count);
                for (std::uint32_t i = 0; i < count; ++i) {
                    // Skips the 2-byte count, then 12 bytes a point: point 3 starts 2 + 36 = 38
                    // bytes into the body.
                    const std::uint64_t at = chunk.body() + 2 + std::uint64_t(i) * 12;
                    mesh.points.emplace_back(real(at), real(at + 4), real(at + 8));
                }
                return true;
            case TexelArray:
                if (!readCount(chunk, chunk.body(), 8, count)) {
                    return false;
                }
                // Texture coordinates may come before or after the points, and a later list
                // replaces an earlier one, so their number is compared with the points only after
                // the loop.
                mesh.texels.clear();
                mesh.texels.reserve(count);
                for (std::uint32_t i = 0; i < count; ++i) {
                    const std::uint64_t at = chunk.body() + 2 + std::uint64_t(i) * 8;
                    mesh.texels.emplace_back(real(at), real(at + 4));
                }
                return true;
            case FaceArray:
                if (hasFaces) {
                    return fail(chunk.id, chunk.at, "second face list");
                }
                if (!hasPoints) {
                    return fail(chunk.id, chunk.at, "faces before the points");
                }
                hasFaces = true;
                return readFaces(chunk, mesh, groups, smoothing);
            default:
                return true;
            }
        });
        if (!read) {
            return false;
        }
        // Texture coordinates are kept for all points or for none: with 100 points, a list of 90
        // is dropped and one of 120 is cut to 100. An empty list therefore means an untextured
        // mesh, and any other can be indexed by point.
        if (mesh.texels.size() < mesh.points.size()) {
            mesh.texels.clear();
        }
        mesh.texels.resize(std::min(mesh.texels.size(), mesh.points.size()));
        // Without a smoothing chunk this fills in a zero for each face, which cornerNormals takes
        // as flat shading; it also needs exactly one entry per face.
        smoothing.resize(mesh.faces.size());
        mesh.cornerNormals = cornerNormals(mesh.points, mesh.faces, smoothing);
        m_file.meshes.push_back(std::move(mesh));
        m_faceGroups.push_back(std::move(groups));
        return true;
    }

    bool readFaces(const Chunk& list, Mesh3ds& mesh, FaceGroups& groups, std::vector<std::uint32_t>& smoothing)
    {
        std::uint32_t count = 0;
        if (!readCount(list, list.body(), 8, count) || !hasRoom(list, m_faceCount, count, m_limits.faces, "faces")) {
            return false;
        }
        const std::uint64_t records = list.body() + 2;
        mesh.faces.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            Mesh3ds::Face face { {}, -1 };
            for (int corner = 0; corner < 3; ++corner) {
                // Of the 8 bytes in a record only the three 16-bit corners are read: corner 1 of
                // face 2 lies 2 × 8 + 2 = 18 bytes into the records.
                face.corners[corner] = word(records + std::uint64_t(i) * 8 + corner * 2);
                // cornerNormals indexes the points by these values without a check of its own, so
                // a bad corner has to end the read here.
                if (face.corners[corner] >= mesh.points.size()) {
                    return fail(list.id, list.at, "face corner past the point list");
                }
            }
            mesh.faces.push_back(face);
        }
        // With no faces the child chunks have nothing to refer to and are left unread. The groups
        // stay empty, which resolveFaceMaterials takes as no work.
        if (count == 0) {
            return true;
        }
        groups.ofFace.assign(count, -1);
        std::size_t meshGroups = 0;
        return forEachChild(records + std::uint64_t(count) * 8, list.end, [&](const Chunk& chunk) {
            if (chunk.id == FaceMaterialGroup) {
                // Two totals are kept: meshGroups starts again at zero for each face list, while
                // m_groupCount runs on over the whole file.
                if (!hasRoom(chunk, meshGroups, 1, m_limits.faceMaterialGroupsPerMesh,
                        "face-material groups in one mesh")
                    || !hasRoom(chunk, m_groupCount, 1, m_limits.faceMaterialGroups, "face-material groups")) {
                    return false;
                }
                std::string name;
                std::uint64_t at = 0;
                std::uint32_t entries = 0;
                if (!readString(chunk, chunk.body(), name, &at) || !readCount(chunk, at, 2, entries)) {
                    return false;
                }
                // The size before the push is the index of the new name. Indices start at 0, which
                // leaves -1 free to mean no group.
                const auto group = static_cast<std::int32_t>(groups.names.size());
                groups.names.push_back(std::move(name));
                for (std::uint32_t i = 0; i < entries; ++i) {
                    const std::uint16_t face = word(at + 2 + std::uint64_t(i) * 2);
                    if (face >= count) {
                        return fail(chunk.id, chunk.at, "face material entry past the face list");
                    }
                    groups.ofFace[face] = group;
                }
            } else if (chunk.id == SmoothingGroups) {
                // This chunk has no count of its own and must cover every face. A shorter one
                // fails the read, and anything beyond the last face is ignored.
                if (std::uint64_t(count) * 4 > chunk.bodyBytes()) {
                    return fail(chunk.id, chunk.at, "records past the end of their chunk");
                }
                smoothing.resize(count);
                for (std::uint32_t i = 0; i < count; ++i) {
                    smoothing[i] = dword(chunk.body() + std::uint64_t(i) * 4);
                }
            }
            return true;
        });
    }

    // A face takes the first material named as its group; an empty name is
    // no material.
    void resolveFaceMaterials()
    {
        std::map<std::string, std::int32_t> materialIndices;
        for (std::size_t i = 0; i < m_file.materials.size(); ++i) {
            // emplace does nothing when the key exists, so of two materials with one name the
            // earlier index stays.
            materialIndices.emplace(m_file.materials[i].name, static_cast<std::int32_t>(i));
        }
        for (std::size_t m = 0; m < m_file.meshes.size(); ++m) {
            const FaceGroups& groups = m_faceGroups[m];
            // Names are looked up once for each group, and the faces then only index the result,
            // which spares a string search per face. A name that matches no material gives -1.
            std::vector<std::int32_t> groupMaterials;
            for (const std::string& name : groups.names) {
                const auto found = name.empty() ? materialIndices.end() : materialIndices.find(name);
                groupMaterials.push_back(found == materialIndices.end() ? -1 : found->second);
            }
            std::vector<Mesh3ds::Face>& faces = m_file.meshes[m].faces;
            for (std::size_t f = 0; f < groups.ofFace.size(); ++f) {
                faces[f].material = groups.ofFace[f] < 0 ? -1 : groupMaterials[std::size_t(groups.ofFace[f])];
            }
        }
    }

    const std::uint8_t* m_data;
    std::uint64_t m_size;
    Limits3ds m_limits;
    File3ds m_file;
    std::vector<FaceGroups> m_faceGroups;
    // What the file has asked for so far, against m_limits.
    std::size_t m_materialCount = 0;
    std::size_t m_meshCount = 0;
    std::size_t m_groupCount = 0;
    std::size_t m_pointCount = 0;
    std::size_t m_faceCount = 0;
    std::uint16_t m_errorId = 0;
    std::uint64_t m_errorOffset = 0;
    const char* m_errorReason = "";
    // Set when the error is a count past its limit; m_errorReason then names the count.
    std::optional<std::size_t> m_errorLimit;
};

} // namespace

bool read3dsBytes(
    const std::uint8_t* data, std::size_t size, File3ds& file, std::string& error, const Limits3ds& limits)
{
    return Reader3ds(data, size, limits).read(file, error);
}

bool read3dsFile(const std::string& path, File3ds& file, std::string& error)
{
    struct stat status { };
    // stat follows symbolic links, so a link to a regular file is accepted. Directories and pipes
    // are turned away before opening, since their reported size does not tell how much can be read
    // and opening a pipe can block.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "Not a regular file";
        return false;
    }
    // Checked before the buffer is allocated, so the cap also bounds the memory taken for the raw
    // bytes.
    if (std::uint64_t(status.st_size) > Max3dsFileBytes) {
        error = "File larger than " + std::to_string(Max3dsFileBytes >> 20) + " MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    // Asks for exactly the size stat gave. If the file has shrunk since, the read falls short and
    // reports an error instead of passing on a partly filled buffer. An empty file gets through
    // here and is refused by the parser.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "Cannot read the file";
        return false;
    }
    return read3dsBytes(bytes.data(), bytes.size(), file, error);
}

CountedPtr<MeshGeometry> convert3dsFile(const File3ds& file, TextureMapLoader* textureLoader)
{
    auto mesh = makeCounted<MeshGeometry>();
    // Materials are added in file order, one for each record, so the indices stored in the faces
    // also count the mesh's materials.
    for (const Material3ds& source : file.materials) {
        auto material = makeCounted<Material>();
        material->opacity = 1.0f - source.transparency;
        material->diffuse = Spectrum(source.diffuse.x(), source.diffuse.y(), source.diffuse.z());
        // With zero shininess the specular colour of the record is not used and Material's own
        // initial values stay.
        if (source.shininess != 0.0f) {
            material->specular = Spectrum(source.specular.x(), source.specular.y(), source.specular.z());
            // Maps shininess 0 … 1 to an exponent on a doubling scale: 0.5 gives 2^6 = 64 and 1
            // gives 2^11 = 2048.
            material->specularPower = std::pow(2.0f, source.shininess * 10.0f + 1.0f);
        }
        if (source.selfIlluminated) {
            // Scales the diffuse colour just set, so it has to come after that assignment: a
            // diffuse of 0.8 at strength 0.5 glows with 0.4.
            material->emissive = material->diffuse * source.selfIllumination;
        }
        if (!source.textureName.empty() && textureLoader) {
            TextureProperties properties;
            if (source.textureFlags & TextureMapNoTileFlag) {
                properties.addressS = TextureProperties::Clamp;
                properties.addressT = TextureProperties::Clamp;
            }
            material->setBaseTexture(textureLoader->loadTexture(source.textureName, properties));
        }
        mesh->addMaterial(material.get());
    }

    for (const Mesh3ds& source : file.meshes) {
        // Nothing to draw, and the batch below takes its material from the first face, which must
        // exist.
        if (source.faces.empty()) {
            continue;
        }
        const bool textured = !source.texels.empty();
        // The reader's own output meets these rules; the check covers records filled in another
        // way, because the loops below index without looking. A mesh that breaks them is skipped
        // and the rest are still converted.
        const bool sound = source.cornerNormals.size() == source.faces.size() * 3
            && std::all_of(source.faces.begin(), source.faces.end(), [&](const Mesh3ds::Face& face) {
                   return std::all_of(face.corners.begin(), face.corners.end(), [&](std::uint16_t point) {
                       return point < source.points.size() && (!textured || point < source.texels.size());
                   });
               });
        if (!sound) {
            continue;
        }
        VertexBuilder builder;
        for (std::size_t face = 0; face < source.faces.size(); ++face) {
            // Corners do not share vertices, since two faces may give the same point different
            // normals: the 12 triangles of a box become 36 vertices.
            for (std::size_t corner = 0; corner < 3; ++corner) {
                const std::uint16_t point = source.faces[face].corners[corner];
                // The order of the adds, position, normal and then texture coordinate, has to
                // match the layout passed to makeVertexData.
                builder.add(source.points[point]);
                builder.add(source.cornerNormals[face * 3 + corner]);
                if (textured) {
                    // Turns the vertical coordinate over: 0.25 becomes 0.75.
                    builder.add(Eigen::Vector2f(source.texels[point].x(), 1.0f - source.texels[point].y()));
                }
            }
        }
        const auto vertexCount = static_cast<std::uint32_t>(source.faces.size() * 3);
        std::unique_ptr<VertexData> vertices = builder.makeVertexData(
            vertexCount, textured ? VertexLayout::PositionNormalTexLayout() : VertexLayout::PositionNormalLayout());
        // Without vertex data there is nothing to build a submesh from, so only this mesh is left
        // out.
        if (!vertices) {
            continue;
        }
        auto submesh = makeCounted<Submesh>(std::move(vertices));
        submesh->addDrawBatch(
            std::make_unique<DrawBatch>(DrawBatch::TriangleList, static_cast<std::int32_t>(source.faces.size()), 0),
            static_cast<std::uint32_t>(source.faces.front().material));
        mesh->addSubmesh(submesh.get());
    }
    return mesh;
}

} // namespace tavril
