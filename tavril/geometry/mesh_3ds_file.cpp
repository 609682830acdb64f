#include "tavril/geometry/mesh_3ds_file.h"

#include "tavril/render/draw_batch.h"
#include "tavril/render/texture_map_loader.h"
#include "tavril/render/vertex_builder.h"

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

namespace tavril {

namespace {

enum ChunkId : std::uint16_t {
    MainChunk = 0x4D4D,
    ModelData = 0x3D3D,
    KeyframeData = 0xB000,
    MaterialEntry = 0xAFFF,
    MaterialName = 0xA000,
    NamedObject = 0x4000,
    TriangleObject = 0x4100,
    PointArray = 0x4110,
    PointFlagArray = 0x4111,
    FaceArray = 0x4120,
    FaceMaterialGroup = 0x4130,
    TexelArray = 0x4140,
    SmoothingGroups = 0x4150,
    BoxMap = 0x4190,
    DirectLight = 0x4600,
    SpotLight = 0x4610,
    Camera = 0x4700,
    MapName = 0xA300,
    AmbientLight = 0x2100,
    SolidBackground = 0x1200,
    GradientBackground = 0x1300,
    Fog = 0x2200,
    DistanceCue = 0x2300,
    LayerFog = 0x2302,
    ViewportLayout = 0x7001,
    DefaultView = 0x3000,
    KeyframeHeader = 0xB00A,
    NodeHeader = 0xB010,
    InstanceName = 0xB011,
    NodeId = 0xB030,
    FirstTrack = 0xB020,
    LastTrack = 0xB029,
    FirstNode = 0xB001,
    LastNode = 0xB007,
};

constexpr std::size_t ChunkHeaderBytes = 6;
// lib3ds reads names into 64-byte buffers.
constexpr std::size_t MaxStringBytes = 64;
constexpr std::uint16_t NoNode = 0xFFFF;
// lib3ds inserts every keyframe and node into a list by walking it, which is
// quadratic in their count; these bound the walk to well under a second.
constexpr std::int32_t MaxTrackKeys = 16384;
constexpr std::size_t MaxNodes = 4096;
// lib3ds searches and refiles the node tree by recursion as deep as the
// hierarchy; this keeps that recursion small on any thread's stack.
constexpr std::size_t MaxNodeDepth = 64;

bool isMaterialSubcontainer(std::uint16_t id)
{
    switch (id) {
    // Colours and percentages.
    case 0xA010:
    case 0xA020:
    case 0xA030:
    case 0xA040:
    case 0xA041:
    case 0xA042:
    case 0xA050:
    case 0xA052:
    case 0xA053:
    case 0xA084:
    // Texture maps and masks.
    case 0xA200:
    case 0xA204:
    case 0xA210:
    case 0xA220:
    case 0xA230:
    case 0xA33A:
    case 0xA33C:
    case 0xA33D:
    case 0xA33E:
    case 0xA340:
    case 0xA342:
    case 0xA344:
    case 0xA346:
    case 0xA348:
    case 0xA34A:
    case 0xA34C:
        return true;
    default:
        return false;
    }
}

class ChunkValidator {
public:
    ChunkValidator(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool run(Chunk3dsLayout& layout, Chunk3dsError& error)
    {
        if (m_size < ChunkHeaderBytes) {
            return fail(0, 0, "file shorter than a chunk header", error);
        }
        if (word(0) != MainChunk) {
            return fail(word(0), 0, "not a 3DS file", error);
        }
        const std::uint64_t length = dword(2);
        if (length < ChunkHeaderBytes || length > m_size) {
            return fail(MainChunk, 0, "chunk length outside the file", error);
        }
        if (!walkChildren(MainChunk, ChunkHeaderBytes, length) || !checkNodes()) {
            error = m_error;
            return false;
        }
        layout = m_layout;
        return true;
    }

private:
    struct Node {
        // lib3ds's id and parent of a node without an id or header chunk.
        std::uint16_t id = 0;
        std::uint16_t parent = 0;
        std::uint64_t offset = 0;
        std::uint16_t chunk = 0;
    };

    std::uint16_t word(std::uint64_t at) const { return std::uint16_t(m_data[at] | (m_data[at + 1] << 8)); }
    std::uint32_t dword(std::uint64_t at) const
    {
        return std::uint32_t(m_data[at]) | (std::uint32_t(m_data[at + 1]) << 8) | (std::uint32_t(m_data[at + 2]) << 16)
            | (std::uint32_t(m_data[at + 3]) << 24);
    }

    bool fail(std::uint16_t id, std::uint64_t offset, const char* reason, Chunk3dsError& error)
    {
        error.id = id;
        error.offset = offset;
        error.reason = reason;
        return false;
    }
    bool fail(std::uint16_t id, std::uint64_t offset, const char* reason) { return fail(id, offset, reason, m_error); }

    // Length of the zero-terminated string at `at` with its terminator, or 0
    // when it does not end before `end` and within MaxStringBytes.
    std::uint64_t stringBytes(std::uint64_t at, std::uint64_t end) const
    {
        const std::uint64_t limit = std::min<std::uint64_t>(end, at + MaxStringBytes);
        for (std::uint64_t i = at; i < limit; ++i) {
            if (m_data[i] == 0) {
                return i - at + 1;
            }
        }
        return 0;
    }

    // The chunks between begin and end, each inside the range.
    bool walkChildren(std::uint16_t parent, std::uint64_t begin, std::uint64_t end)
    {
        if (++m_depth > 16) {
            return fail(parent, begin, "chunks nested too deeply");
        }
        for (std::uint64_t at = begin; at < end;) {
            if (end - at < ChunkHeaderBytes) {
                return fail(0, at, "chunk header past the end of its parent");
            }
            const std::uint16_t id = word(at);
            const std::uint64_t length = dword(at + 2);
            if (length < ChunkHeaderBytes) {
                return fail(id, at, "chunk shorter than its header");
            }
            if (length > end - at) {
                return fail(id, at, "chunk past the end of its parent");
            }
            if (!checkChunk(parent, id, at, at + length)) {
                return false;
            }
            at += length;
        }
        --m_depth;
        return true;
    }

    // Subchunks after a fixed prefix of data.
    bool walkAfter(std::uint16_t id, std::uint64_t at, std::uint64_t end, std::uint64_t prefix)
    {
        if (end - at - ChunkHeaderBytes < prefix) {
            return fail(id, at, "chunk shorter than its data");
        }
        return walkChildren(id, at + ChunkHeaderBytes + prefix, end);
    }

    bool checkString(std::uint16_t id, std::uint64_t at, std::uint64_t end, std::string* value = nullptr)
    {
        const std::uint64_t bytes = stringBytes(at + ChunkHeaderBytes, end);
        if (bytes == 0) {
            return fail(id, at, "unterminated or overlong name");
        }
        if (value) {
            value->assign(reinterpret_cast<const char*>(m_data + at + ChunkHeaderBytes), bytes - 1);
        }
        return true;
    }

    // A 16-bit count followed by that many records within the chunk.
    bool checkRecords(std::uint16_t id, std::uint64_t at, std::uint64_t end, std::uint64_t recordBytes,
        std::uint32_t* count = nullptr)
    {
        const std::uint64_t body = at + ChunkHeaderBytes;
        if (end - body < 2) {
            return fail(id, at, "chunk shorter than its count");
        }
        const std::uint32_t records = word(body);
        if (std::uint64_t(records) * recordBytes > end - body - 2) {
            return fail(id, at, "records past the end of their chunk");
        }
        if (count) {
            *count = records;
        }
        return true;
    }

    bool checkChunk(std::uint16_t parent, std::uint16_t id, std::uint64_t at, std::uint64_t end)
    {
        switch (parent) {
        case MainChunk:
            if (id == KeyframeData) {
                m_layout.keyframeSections.push_back(at);
            }
            if (id == ModelData || id == KeyframeData) {
                return walkChildren(id, at + ChunkHeaderBytes, end);
            }
            return true;
        case ModelData:
            switch (id) {
            case MaterialEntry:
                m_layout.materialNames.emplace_back();
                return walkChildren(id, at + ChunkHeaderBytes, end);
            case NamedObject: {
                if (!checkString(id, at, end, &m_objectName)) {
                    return false;
                }
                const std::uint64_t nameBytes = m_objectName.size() + 1;
                return walkAfter(id, at, end, nameBytes);
            }
            case AmbientLight:
            case SolidBackground:
            case DefaultView:
                return walkChildren(id, at + ChunkHeaderBytes, end);
            case GradientBackground:
                m_gradientColours[0] = m_gradientColours[1] = 0;
                return walkAfter(id, at, end, 4);
            case Fog:
            case DistanceCue:
            case LayerFog:
                return walkAfter(id, at, end, 16);
            case ViewportLayout:
                return walkAfter(id, at, end, 14);
            default:
                return true;
            }
        case MaterialEntry:
            if (id == MaterialName) {
                return checkString(id, at, end, &m_layout.materialNames.back());
            }
            if (isMaterialSubcontainer(id)) {
                return walkChildren(id, at + ChunkHeaderBytes, end);
            }
            return true;
        case NamedObject:
            switch (id) {
            case TriangleObject:
                m_layout.meshes.push_back({ m_objectName, 0, 0 });
                m_pointCount = -1;
                m_hasFaces = false;
                return walkChildren(id, at + ChunkHeaderBytes, end);
            case DirectLight:
                return walkAfter(id, at, end, 12);
            case Camera:
                return walkAfter(id, at, end, 32);
            default:
                return true;
            }
        case DirectLight:
            return id == SpotLight ? walkAfter(id, at, end, 20) : true;
        case GradientBackground:
            // lib3ds keeps three colours of each kind in fixed arrays.
            if (id >= 0x0010 && id <= 0x0013 && ++m_gradientColours[id >= 0x0012] > 3) {
                return fail(id, at, "more than three gradient colours");
            }
            return true;
        case TriangleObject:
            return checkMeshChunk(id, at, end);
        case FaceArray:
            return checkFaceSubchunk(id, at, end);
        case KeyframeData:
            if (id >= FirstNode && id <= LastNode) {
                if (m_nodes.size() == MaxNodes) {
                    return fail(id, at, "too many keyframe nodes");
                }
                m_nodes.push_back({ 0, 0, at, id });
                return walkChildren(id, at + ChunkHeaderBytes, end);
            }
            if (id == ViewportLayout) {
                return walkAfter(id, at, end, 14);
            }
            if (id == DefaultView) {
                return walkChildren(id, at + ChunkHeaderBytes, end);
            }
            if (id == KeyframeHeader) {
                if (end - at - ChunkHeaderBytes < 2) {
                    return fail(id, at, "chunk shorter than its data");
                }
                return stringBytes(at + ChunkHeaderBytes + 2, end) != 0 ? true
                                                                        : fail(id, at, "unterminated or overlong name");
            }
            return true;
        default:
            if (isMaterialSubcontainer(parent) && id == MapName) {
                return checkString(id, at, end);
            }
            if (parent >= FirstNode && parent <= LastNode) {
                return checkNodeChunk(id, at, end);
            }
            return true;
        }
    }

    bool checkMeshChunk(std::uint16_t id, std::uint64_t at, std::uint64_t end)
    {
        switch (id) {
        case PointArray: {
            if (m_pointCount >= 0 || m_hasFaces) {
                return fail(id, at, m_hasFaces ? "points after the faces" : "second point list");
            }
            std::uint32_t count = 0;
            if (!checkRecords(id, at, end, 12, &count)) {
                return false;
            }
            m_pointCount = count;
            m_layout.meshes.back().pointsOffset = at + ChunkHeaderBytes + 2;
            m_layout.meshes.back().pointCount = count;
            return true;
        }
        case PointFlagArray:
            return checkRecords(id, at, end, 2);
        case TexelArray:
            return checkRecords(id, at, end, 8);
        case FaceArray: {
            if (m_hasFaces) {
                return fail(id, at, "second face list");
            }
            if (m_pointCount < 0) {
                return fail(id, at, "faces before the points");
            }
            std::uint32_t count = 0;
            if (!checkRecords(id, at, end, 8, &count)) {
                return false;
            }
            const std::uint64_t records = at + ChunkHeaderBytes + 2;
            for (std::uint32_t i = 0; i < count; ++i) {
                for (int corner = 0; corner < 3; ++corner) {
                    if (word(records + i * 8 + corner * 2) >= m_pointCount) {
                        return fail(id, at, "face corner past the point list");
                    }
                }
            }
            m_hasFaces = true;
            m_faceCount = count;
            return walkChildren(id, records + std::uint64_t(count) * 8, end);
        }
        default:
            return true;
        }
    }

    bool checkFaceSubchunk(std::uint16_t id, std::uint64_t at, std::uint64_t end)
    {
        if (id == FaceMaterialGroup) {
            const std::uint64_t nameBytes = stringBytes(at + ChunkHeaderBytes, end);
            if (nameBytes == 0) {
                return fail(id, at, "unterminated or overlong name");
            }
            const std::uint64_t countAt = at + ChunkHeaderBytes + nameBytes;
            if (end - countAt < 2) {
                return fail(id, at, "chunk shorter than its count");
            }
            const std::uint32_t count = word(countAt);
            if (std::uint64_t(count) * 2 > end - countAt - 2) {
                return fail(id, at, "records past the end of their chunk");
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                if (word(countAt + 2 + i * 2) >= m_faceCount) {
                    return fail(id, at, "face material entry past the face list");
                }
            }
            return true;
        }
        if (id == SmoothingGroups) {
            return std::uint64_t(m_faceCount) * 4 <= end - at - ChunkHeaderBytes
                ? true
                : fail(id, at, "records past the end of their chunk");
        }
        if (id == BoxMap) {
            std::uint64_t cursor = at + ChunkHeaderBytes;
            for (int i = 0; i < 6; ++i) {
                const std::uint64_t bytes = stringBytes(cursor, end);
                if (bytes == 0) {
                    return fail(id, at, "unterminated or overlong name");
                }
                cursor += bytes;
            }
        }
        return true;
    }

    bool checkNodeChunk(std::uint16_t id, std::uint64_t at, std::uint64_t end)
    {
        const std::uint64_t body = at + ChunkHeaderBytes;
        Node& node = m_nodes.back();
        if (id == NodeId) {
            if (end - body < 2) {
                return fail(id, at, "chunk shorter than its data");
            }
            node.id = word(body);
            return true;
        }
        if (id == NodeHeader) {
            const std::uint64_t nameBytes = stringBytes(body, end);
            if (nameBytes == 0) {
                return fail(id, at, "unterminated or overlong name");
            }
            if (end - body - nameBytes < 6) {
                return fail(id, at, "chunk shorter than its data");
            }
            node.parent = word(body + nameBytes + 4);
            return true;
        }
        if (id == InstanceName) {
            return checkString(id, at, end);
        }
        if (id >= FirstTrack && id <= LastTrack) {
            // Flags, two reserved words and the key count; each key holds at
            // least its frame number and flags.
            if (end - body < 14) {
                return fail(id, at, "chunk shorter than its data");
            }
            const auto keys = static_cast<std::int32_t>(dword(body + 10));
            if (keys < 0 || std::uint64_t(keys) * 6 > end - body - 14) {
                return fail(id, at, "keys past the end of their chunk");
            }
            if (keys > MaxTrackKeys) {
                return fail(id, at, "too many keys in a track");
            }
        }
        return true;
    }

    // lib3ds files every node under the node its parent id names, and after
    // each insertion moves the nodes naming it as parent, recursively: ids
    // must be unique, parents must exist and never lead back to the node, and
    // the chain of parents is short enough for that recursion.
    bool checkNodes()
    {
        std::map<std::uint16_t, const Node*> byId;
        for (const Node& node : m_nodes) {
            if (!byId.emplace(node.id, &node).second) {
                return fail(node.chunk, node.offset, "node id used twice");
            }
        }
        for (const Node& node : m_nodes) {
            std::set<std::uint16_t> seen { node.id };
            for (std::uint16_t parent = node.parent; parent != NoNode;) {
                if (!seen.insert(parent).second) {
                    return fail(node.chunk, node.offset, "node hierarchy loops");
                }
                if (seen.size() > MaxNodeDepth) {
                    return fail(node.chunk, node.offset, "node hierarchy nested too deeply");
                }
                const auto found = byId.find(parent);
                if (found == byId.end()) {
                    return fail(node.chunk, node.offset, "node parent not in the file");
                }
                parent = found->second->parent;
            }
        }
        return true;
    }

    const std::uint8_t* m_data;
    std::uint64_t m_size;
    int m_depth = 0;
    Chunk3dsError m_error;
    Chunk3dsLayout m_layout;
    std::string m_objectName;
    std::int64_t m_pointCount = -1;
    bool m_hasFaces = false;
    std::uint32_t m_faceCount = 0;
    int m_gradientColours[2] = { 0, 0 };
    std::vector<Node> m_nodes;
};

// An id no 3DS reader knows: lib3ds skips a chunk of it.
constexpr std::uint16_t SkippedChunk = 0xFFFF;

// The bytes as a lib3ds stream; reads past the end give zeros, and the ids
// of the hidden chunks read as SkippedChunk.
struct MemoryStream {
    const std::uint8_t* data;
    std::size_t size;
    long position;
    bool shortRead;
    const std::vector<std::uint64_t>* hiddenChunks;
};

Lib3dsBool streamError(void* self)
{
    return static_cast<MemoryStream*>(self)->shortRead ? LIB3DS_TRUE : LIB3DS_FALSE;
}

long streamSeek(void* self, long offset, Lib3dsIoSeek origin)
{
    auto* stream = static_cast<MemoryStream*>(self);
    const long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? stream->position : long(stream->size);
    if ((offset < 0 && base < -offset) || (offset > 0 && base > std::numeric_limits<long>::max() - offset)) {
        return -1;
    }
    stream->position = base + offset;
    return 0;
}

long streamTell(void* self)
{
    return static_cast<MemoryStream*>(self)->position;
}

std::size_t streamRead(void* self, void* buffer, std::size_t size)
{
    auto* stream = static_cast<MemoryStream*>(self);
    const std::size_t position = static_cast<std::size_t>(stream->position);
    const std::size_t available = position < stream->size ? stream->size - position : 0;
    const std::size_t count = std::min(size, available);
    if (count > 0) {
        std::memcpy(buffer, stream->data + position, count);
        for (const std::uint64_t chunk : *stream->hiddenChunks) {
            for (std::uint64_t at = chunk; at < chunk + 2; ++at) {
                if (at >= position && at < position + count) {
                    static_cast<std::uint8_t*>(buffer)[at - position] = std::uint8_t(SkippedChunk >> (8 * (at - chunk)));
                }
            }
        }
    }
    if (count < size) {
        std::memset(static_cast<char*>(buffer) + count, 0, size - count);
        stream->shortRead = true;
    }
    stream->position += static_cast<long>(count);
    return count;
}

std::size_t streamWrite(void*, const void*, std::size_t)
{
    return 0;
}

struct Lib3dsFileDeleter {
    void operator()(Lib3dsFile* file) const { lib3ds_file_free(file); }
};
struct Lib3dsIoDeleter {
    void operator()(Lib3dsIo* io) const { lib3ds_io_free(io); }
};

// lib3ds keeps its lists sorted by name: the k-th file-order item of a name
// is the k-th list item of that name.
template <typename Item>
bool inFileOrder(Item* list, const std::vector<std::string>& names, std::vector<Item*>& ordered)
{
    std::map<std::string, std::vector<Item*>> byName;
    for (Item* item = list; item; item = item->next) {
        byName[item->name].push_back(item);
    }
    std::map<std::string, std::size_t> used;
    for (const std::string& name : names) {
        std::vector<Item*>& candidates = byName[name];
        std::size_t& next = used[name];
        if (next >= candidates.size()) {
            return false;
        }
        ordered.push_back(candidates[next++]);
    }
    return true;
}

float littleEndianFloat(const std::uint8_t* bytes)
{
    const std::uint32_t bits = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8)
        | (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Eigen::Vector3f toVector(const float* values)
{
    return Eigen::Vector3f(values[0], values[1], values[2]);
}

} // namespace

bool validate3dsChunks(const std::uint8_t* data, std::size_t size, Chunk3dsLayout& layout, Chunk3dsError& error)
{
    return ChunkValidator(data, size).run(layout, error);
}

bool read3dsBytes(const std::uint8_t* data, std::size_t size, File3ds& file, std::string& error)
{
    Chunk3dsLayout layout;
    Chunk3dsError chunkError;
    if (!validate3dsChunks(data, size, layout, chunkError)) {
        char text[160];
        std::snprintf(text, sizeof text, "Bad 3DS chunk 0x%04X at offset %llu: %s", chunkError.id,
            static_cast<unsigned long long>(chunkError.offset), chunkError.reason.c_str());
        error = text;
        return false;
    }

    MemoryStream stream { data, size, 0, false, &layout.keyframeSections };
    const std::unique_ptr<Lib3dsIo, Lib3dsIoDeleter> io(
        lib3ds_io_new(&stream, streamError, streamSeek, streamTell, streamRead, streamWrite));
    const std::unique_ptr<Lib3dsFile, Lib3dsFileDeleter> source(lib3ds_file_new());
    if (!io || !source || !lib3ds_file_read(source.get(), io.get())) {
        error = "The 3DS reader refused the file";
        return false;
    }

    std::vector<Lib3dsMaterial*> materials;
    std::vector<Lib3dsMesh*> meshes;
    std::vector<std::string> meshNames;
    for (const Chunk3dsLayout::Mesh& mesh : layout.meshes) {
        meshNames.push_back(mesh.name);
    }
    if (!inFileOrder(source->materials, layout.materialNames, materials)
        || !inFileOrder(source->meshes, meshNames, meshes)) {
        error = "The 3DS reader's materials or meshes differ from the file's";
        return false;
    }

    file = File3ds();
    std::map<std::string, std::int32_t> materialIndices;
    for (Lib3dsMaterial* material : materials) {
        Material3ds converted;
        converted.name = material->name;
        converted.diffuse = toVector(material->diffuse);
        converted.specular = toVector(material->specular);
        converted.shininess = material->shininess;
        converted.transparency = material->transparency;
        converted.selfIlluminated = material->self_illum != 0;
        converted.selfIllumination = material->self_ilpct;
        converted.textureName = material->texture1_map.name;
        converted.textureFlags = material->texture1_map.flags;
        materialIndices.emplace(converted.name, static_cast<std::int32_t>(file.materials.size()));
        file.materials.push_back(std::move(converted));
    }

    for (std::size_t m = 0; m < meshes.size(); ++m) {
        Lib3dsMesh* mesh = meshes[m];
        if (mesh->points != layout.meshes[m].pointCount) {
            error = "The 3DS reader's points differ from the file's";
            return false;
        }
        // Put back the points as stored: the normals then follow them too.
        for (Lib3dsDword i = 0; i < mesh->points; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                mesh->pointL[i].pos[axis] = littleEndianFloat(data + layout.meshes[m].pointsOffset + i * 12 + axis * 4);
            }
        }
        Mesh3ds converted;
        converted.name = mesh->name;
        converted.points.reserve(mesh->points);
        for (Lib3dsDword i = 0; i < mesh->points; ++i) {
            converted.points.push_back(toVector(mesh->pointL[i].pos));
        }
        if (mesh->texels >= mesh->points && mesh->texelL) {
            for (Lib3dsDword i = 0; i < mesh->points; ++i) {
                converted.texels.emplace_back(mesh->texelL[i][0], mesh->texelL[i][1]);
            }
        }
        converted.faces.reserve(mesh->faces);
        for (Lib3dsDword i = 0; i < mesh->faces; ++i) {
            const Lib3dsFace& face = mesh->faceL[i];
            const auto found = face.material[0] == '\0' ? materialIndices.end() : materialIndices.find(face.material);
            converted.faces.push_back({ { face.points[0], face.points[1], face.points[2] },
                found == materialIndices.end() ? -1 : found->second });
        }
        if (mesh->faces > 0) {
            std::vector<float> normals(std::size_t(mesh->faces) * 9);
            lib3ds_mesh_calculate_normals(mesh, reinterpret_cast<Lib3dsVector*>(normals.data()));
            converted.cornerNormals.reserve(std::size_t(mesh->faces) * 3);
            for (std::size_t i = 0; i < normals.size(); i += 3) {
                converted.cornerNormals.push_back(toVector(normals.data() + i));
            }
        }
        file.meshes.push_back(std::move(converted));
    }
    return true;
}

bool read3dsFile(const std::string& path, File3ds& file, std::string& error)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "Not a regular file";
        return false;
    }
    if (std::uint64_t(status.st_size) > Max3dsFileBytes) {
        error = "File larger than " + std::to_string(Max3dsFileBytes >> 20) + " MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "Cannot read the file";
        return false;
    }
    return read3dsBytes(bytes.data(), bytes.size(), file, error);
}

CountedPtr<MeshGeometry> convert3dsFile(const File3ds& file, TextureMapLoader* textureLoader)
{
    auto mesh = makeCounted<MeshGeometry>();
    for (const Material3ds& source : file.materials) {
        auto material = makeCounted<Material>();
        material->opacity = 1.0f - source.transparency;
        material->diffuse = Spectrum(source.diffuse.x(), source.diffuse.y(), source.diffuse.z());
        if (source.shininess != 0.0f) {
            material->specular = Spectrum(source.specular.x(), source.specular.y(), source.specular.z());
            material->specularPower = std::pow(2.0f, source.shininess * 10.0f + 1.0f);
        }
        if (source.selfIlluminated) {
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
        if (source.faces.empty()) {
            continue;
        }
        const bool textured = !source.texels.empty();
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
            for (std::size_t corner = 0; corner < 3; ++corner) {
                const std::uint16_t point = source.faces[face].corners[corner];
                builder.add(source.points[point]);
                builder.add(source.cornerNormals[face * 3 + corner]);
                if (textured) {
                    builder.add(Eigen::Vector2f(source.texels[point].x(), 1.0f - source.texels[point].y()));
                }
            }
        }
        const auto vertexCount = static_cast<std::uint32_t>(source.faces.size() * 3);
        std::unique_ptr<VertexData> vertices = builder.makeVertexData(
            vertexCount, textured ? VertexLayout::PositionNormalTexLayout() : VertexLayout::PositionNormalLayout());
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
