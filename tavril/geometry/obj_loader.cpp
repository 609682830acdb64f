/*
 * Turns OBJ text into a mesh in one pass, then fills in materials from the library it names.
 * Coordinates pile up in lists for the whole file, while faces are resolved to list positions as
 * they are read and grouped into batches by material and group. A change of corner format, or the
 * end of the text, turns the waiting faces into one submesh with a vertex layout fitting that
 * format. Material indices are handed out in order of first use, and the mesh's material list is
 * built in that same order, which lets the library step match names to materials by position.
 */
#include "tavril/geometry/obj_loader.h"

#include "tavril/geometry/obj_material_library_loader.h"
#include "tavril/geometry/obj_text.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/vertex_builder.h"
#include "tavril/scene/debug_log.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

namespace tavril {

namespace {

// Indexed by the CornerFormat value, so the order must follow that enum.
const char* const cornerPatterns[] = { "", "d", "d/d", "d//d", "d/d/d" };

// Position, texture and normal numbers of a corner read with the format's
// pattern, in pattern order.
void assignCorner(ObjLoader::CornerFormat format, const std::int64_t* numbers, std::array<std::int64_t, 3>& corner)
{
    corner[0] = numbers[0];
    corner[1] = 0;
    corner[2] = 0;
    switch (format) {
    case ObjLoader::PositionTexture:
        corner[1] = numbers[1];
        break;
    case ObjLoader::PositionNormal:
        // In this pattern the second number read is the normal, so "7//3" arrives as {7, 3} and
        // becomes {7, 0, 3}.
        corner[2] = numbers[1];
        break;
    case ObjLoader::PositionTextureNormal:
        corner[1] = numbers[1];
        corner[2] = numbers[2];
        break;
    default:
        break;
    }
}

// The count a full match of the format's pattern yields. Callers pass only real formats, as
// NoFormat would fall through to 2.
int patternNumberCount(ObjLoader::CornerFormat format)
{
    return format == ObjLoader::PositionTextureNormal ? 3 : format == ObjLoader::PositionOnly ? 1 : 2;
}

// n > 0 counts from the first item, n < 0 back from the last; 0 and
// anything past either end (numbers beyond 32 bits included) is invalid.
bool resolveIndex(std::int64_t number, std::size_t count, std::int32_t& index)
{
    // Checked first so that the narrowing casts below cannot lose bits.
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    // Signed, so that it can be negated and compared with negative numbers. With 10 items, 1 gives
    // 0, 10 gives 9, -1 gives 9 and -10 gives 0, while 0, 11 and -11 fail.
    const auto size = static_cast<std::int64_t>(count);
    if (number > 0 && number <= size) {
        index = static_cast<std::int32_t>(number - 1);
        return true;
    }
    if (number < 0 && number >= -size) {
        index = static_cast<std::int32_t>(size + number);
        return true;
    }
    return false;
}

// A NaN or infinite coordinate (written as such, or too large for a float)
// would leave the whole mesh without a bounding box: it counts as unreadable.
std::optional<float> readFiniteFloat(const std::string& token)
{
    const std::optional<float> number = objtext::readFloat(token);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

// Expects the keyword and three values, so the caller checks the token count first. On failure the
// value may be partly filled and must be dropped.
bool readVector3(const std::vector<std::string>& tokens, Eigen::Vector3f& value)
{
    for (int i = 0; i < 3; ++i) {
        const std::optional<float> number = readFiniteFloat(tokens[i + 1]);
        if (!number) {
            return false;
        }
        value[i] = *number;
    }
    return true;
}

} // namespace

ObjLoader::ObjLoader() = default;

ObjLoader::ObjLoader(const Limits& limits)
    : m_limits(limits)
{
}

CountedPtr<MeshGeometry> ObjLoader::load(std::istream& in)
{
    // Everything from an earlier call is reset, so one loader can read several streams in turn.
    m_mesh = makeCounted<MeshGeometry>();
    m_positions.clear();
    m_normals.clear();
    m_texCoords.clear();
    m_faces.clear();
    m_batches.clear();
    m_materialIndices.clear();
    m_materialNames.clear();
    m_currentMaterial = 0;
    m_batchFirstFace = 0;
    m_format = NoFormat;
    m_materialLibrary.clear();
    m_lineNumber = 0;
    m_lastError.clear();
    // Must follow the clearing of the material tables, so that the empty name gets index 0. Faces
    // before the first usemtl use it.
    useMaterial("");

    std::vector<std::string> tokens;
    bool anyStatement = false;
    for (;;) {
        const objtext::LineRead read = objtext::readTokenLine(in, m_lineNumber, tokens);
        if (read == objtext::LineRead::End) {
            break;
        }
        if (read == objtext::LineRead::TooLong) {
            reportError(objtext::lineTooLongMessage());
            m_mesh = nullptr;
            return nullptr;
        }
        // Set for any line with tokens, even one whose keyword is unknown below; only a stream
        // with no such line is refused as empty.
        anyStatement = true;
        const std::string& keyword = tokens[0];
        bool failed = false;
        if (keyword == "v" || keyword == "vn") {
            const bool position = keyword == "v";
            Eigen::Vector3f value;
            // The keyword counts as a token, hence 4 for three components. A fourth component is
            // refused, not ignored.
            if (tokens.size() != 4) {
                reportError(position ? "Vertex position must have three components"
                                     : "Vertex normal must have three components");
                failed = true;
            } else if (!readVector3(tokens, value)) {
                reportError(position ? "Bad vertex position" : "Bad vertex normal");
                failed = true;
            } else if (!hasRoom((position ? m_positions : m_normals).size(), m_limits.vertexEntries,
                           position ? "vertex positions" : "vertex normals")) {
                failed = true;
            } else {
                (position ? m_positions : m_normals).push_back(value);
            }
        } else if (keyword == "vt") {
            std::optional<float> u;
            std::optional<float> v;
            if (tokens.size() != 3) {
                reportError("Texture coordinate must have two components");
                // Both values are assigned inside the condition; v is read only if u was good, and
                // the last branch runs only when both are set.
                failed = true;
            } else if (!(u = readFiniteFloat(tokens[1])) || !(v = readFiniteFloat(tokens[2]))) {
                reportError("Bad texture coordinate");
                failed = true;
            } else if (!hasRoom(m_texCoords.size(), m_limits.vertexEntries, "texture coordinates")) {
                failed = true;
            } else {
                m_texCoords.emplace_back(*u, *v);
            }
        } else if (keyword == "f") {
            failed = !readFace(tokens);
        } else if (keyword == "g" || keyword == "o") {
            // A malformed group or object line is reported, but loading goes on.
            if (tokens.size() != 2) {
                reportError(keyword == "g" ? "Bad group" : "Bad object");
            } else {
                // Closes the batch but keeps the material, so four faces, a group line and two
                // more faces give two batches with the same material.
                endBatch();
            }
        } else if (keyword == "s") {
        } else if (keyword == "usemtl") {
            if (tokens.size() != 2) {
                reportError("Bad material");
            } else if (m_materialIndices.count(tokens[1]) == 0
                && !hasRoom(m_materialNames.size(), m_limits.materials, "materials")) {
                failed = true;
            } else {
                // The batch has to be closed first, because endBatch stamps the current material
                // on the faces gathered so far.
                endBatch();
                useMaterial(tokens[1]);
            }
        } else if (keyword == "mtllib") {
            if (tokens.size() != 2) {
                reportError("Bad material library");
            } else {
                m_materialLibrary = tokens[1];
            }
        } else {
            // Unknown keywords are printed to standard output and skipped; they neither fail the
            // load nor set the last error.
            std::printf("Unknown keyword %s\n", keyword.c_str());
        }
        if (failed) {
            // Lets go of the partly built mesh, so the loader does not hold it after a failure.
            m_mesh = nullptr;
            return nullptr;
        }
    }

    // Like a 3DS file too short for its first chunk, a file without a
    // statement is no model, whatever it was meant to be.
    if (!anyStatement) {
        reportError("Empty OBJ file");
        m_mesh = nullptr;
        return nullptr;
    }

    // Faces since the last format change are still waiting and would be lost without this call.
    buildSubmeshes();
    // One material per name in index order, so that material i belongs to name i. Batches already
    // carry these indices, and loadObjStream depends on the same match.
    for (std::size_t i = 0; i < m_materialNames.size(); ++i) {
        auto material = makeCounted<Material>();
        material->diffuse = Spectrum::White();
        m_mesh->addMaterial(material.get());
    }
    // The loader gives up its own reference, so later use of it cannot touch the returned mesh.
    CountedPtr<MeshGeometry> mesh = m_mesh;
    m_mesh = nullptr;
    return mesh;
}

// Reads one triangle: the first corner decides the format, all three corners are scanned with it,
// and the face is stored only when each number resolves. Any failure here ends the load.
bool ObjLoader::readFace(const std::vector<std::string>& tokens)
{
    if (tokens.size() < 4) {
        reportError("Face has less than three vertices.");
        return false;
    }
    if (tokens.size() > 4) {
        reportError("Face has too many vertices");
        return false;
    }
    if (!hasRoom(m_faces.size(), m_limits.faces, "faces")) {
        return false;
    }

    std::int64_t numbers[3] = {};
    CornerFormat format = NoFormat;
    // The first pattern to yield its full count wins, tried from the richest to the plainest.
    // "5//2" is meant to be taken by d//d, giving position 5 and normal 2.
    for (int candidate : { PositionTextureNormal, PositionNormal, PositionTexture, PositionOnly }) {
        const auto candidateFormat = static_cast<CornerFormat>(candidate);
        if (objtext::scanIntegers(tokens[1], cornerPatterns[candidate], numbers)
            == patternNumberCount(candidateFormat)) {
            format = candidateFormat;
            break;
        }
    }
    if (format == NoFormat) {
        std::fprintf(stderr, "vertex type: %d\n", 0);
        reportError("Bad vertex data for face");
        return false;
    }
    if (format != m_format) {
        // Must run before m_format changes, since it builds the waiting faces with the layout of
        // the old format. On the first face nothing is waiting and it returns without adding a
        // submesh.
        buildSubmeshes();
        m_format = format;
    }

    FileFace corners;
    for (int i = 0; i < 3; ++i) {
        // The other corners must fit the first one's pattern, so a face mixing "1/1" with "2//2"
        // is not given a format per corner.
        if (objtext::scanIntegers(tokens[i + 1], cornerPatterns[format], numbers) < patternNumberCount(format)) {
            std::fprintf(stderr, "vertex type:: %d\n", static_cast<int>(format));
            reportError("Bad vertex data for face");
            return false;
        }
        assignCorner(format, numbers, corners[i]);
    }
    Face face;
    // Numbers are resolved at once because negative ones count back from the items read so far:
    // with 10 positions, -1 means index 9 even if more v lines follow. A face therefore cannot
    // refer to items that come after it.
    if (!resolveFaceIndices(corners, face)) {
        reportError("Bad indexes in face");
        return false;
    }
    m_faces.push_back(face);
    return true;
}

bool ObjLoader::resolveFaceIndices(const FileFace& numbers, Face& face) const
{
    // Reads m_format, so readFace sets it before calling.
    const bool hasTexCoords = m_format == PositionTexture || m_format == PositionTextureNormal;
    const bool hasNormals = m_format == PositionNormal || m_format == PositionTextureNormal;
    for (std::size_t i = 0; i < 3; ++i) {
        // Parts the format lacks stay 0. That is not a reference to the first item, as
        // buildSubmeshes skips those parts under the same format test.
        face[i] = Corner();
        if (!resolveIndex(numbers[i][0], m_positions.size(), face[i].position)
            || (hasTexCoords && !resolveIndex(numbers[i][1], m_texCoords.size(), face[i].texCoord))
            || (hasNormals && !resolveIndex(numbers[i][2], m_normals.size(), face[i].normal))) {
            return false;
        }
    }
    return true;
}

void ObjLoader::endBatch()
{
    const auto faceCount = static_cast<std::uint32_t>(m_faces.size());
    // Turns the faces added since the last batch into a new one. With a first face of 4 and 10
    // faces in the list, it records 6 faces from 4 and moves the start to 10. Without new faces
    // nothing is added, so repeated g or usemtl lines leave no empty batches.
    if (faceCount > m_batchFirstFace) {
        m_batches.push_back({ m_currentMaterial, m_batchFirstFace, faceCount - m_batchFirstFace });
        m_batchFirstFace = faceCount;
    }
}

// A name seen before gets its old index back: after the empty name, "a", "b", "a" select 1, 2, 1.
// New names go into the map and the list together, which keeps the two in step.
std::uint32_t ObjLoader::useMaterial(const std::string& name)
{
    const auto found = m_materialIndices.find(name);
    if (found != m_materialIndices.end()) {
        m_currentMaterial = found->second;
    } else {
        m_currentMaterial = static_cast<std::uint32_t>(m_materialNames.size());
        m_materialIndices.emplace(name, m_currentMaterial);
        m_materialNames.push_back(name);
    }
    return m_currentMaterial;
}

void ObjLoader::buildSubmeshes()
{
    // Closes the open batch, after which the batches cover every waiting face without gaps.
    endBatch();
    if (m_batches.empty()) {
        return;
    }

    const bool hasTexCoords = m_format == PositionTexture || m_format == PositionTextureNormal;
    const bool hasNormals = m_format == PositionNormal || m_format == PositionTextureNormal;
    VertexBuilder builder;
    // Each face gets three vertices of its own, with no sharing, so face n occupies vertices 3n to
    // 3n + 2. The normal is added before the texture coordinate although the file writes them the
    // other way round; the layout chosen below has to describe this same order.
    for (const Face& face : m_faces) {
        for (const Corner& corner : face) {
            builder.add(m_positions[corner.position]);
            if (hasNormals) {
                builder.add(m_normals[corner.normal]);
            }
            if (hasTexCoords) {
                builder.add(m_texCoords[corner.texCoord]);
            }
        }
    }
    const VertexLayout& layout = m_format == PositionTexture ? VertexLayout::PositionTexLayout()
        : m_format == PositionNormal                         ? VertexLayout::PositionNormalLayout()
        : m_format == PositionTextureNormal                  ? VertexLayout::PositionNormalTexLayout()
                                                             : VertexLayout::PositionLayout();
    // Computed in 64 bits and checked before narrowing. The default limit of 1048576 faces gives
    // 3145728 vertices, but a caller may set a larger one.
    const std::uint64_t vertexCount = std::uint64_t(m_faces.size()) * 3;
    std::unique_ptr<VertexData> vertices;
    if (vertexCount <= std::numeric_limits<std::uint32_t>::max()) {
        vertices = builder.makeVertexData(static_cast<std::uint32_t>(vertexCount), layout);
    }
    if (vertices) {
        auto submesh = makeCounted<Submesh>(std::move(vertices));
        for (const Batch& batch : m_batches) {
            // Batches count faces while the start is a vertex number: 6 faces from face 4 start at
            // vertex 12 and cover 18 vertices.
            submesh->addDrawBatch(std::make_unique<DrawBatch>(DrawBatch::TriangleList,
                                      static_cast<std::int32_t>(batch.faceCount), batch.firstFace * 3),
                batch.materialIndex);
        }
        // Added once its batches are complete; the mesh keeps its own counted reference, so the
        // local one may end here.
        m_mesh->addSubmesh(submesh.get());
    }
    // Only faces and batches start over. The coordinate lists stay, because later faces may still
    // refer to any earlier entry.
    m_faces.clear();
    m_batches.clear();
    m_batchFirstFace = 0;
}

// Asked before an entry is added, so a list may reach the limit exactly: with a limit of 2, the
// third entry is refused.
bool ObjLoader::hasRoom(std::size_t size, std::size_t limit, const char* what)
{
    if (size < limit) {
        return true;
    }
    reportError(std::string("Too many ") + what + " (more than " + std::to_string(limit) + ")");
    return false;
}

void ObjLoader::reportError(const std::string& message)
{
    // Overwrites the previous message. As bad g, o, usemtl and mtllib lines are reported without
    // stopping, the text can be set even after a successful load.
    m_lastError = message + " (line: " + std::to_string(m_lineNumber) + ")";
    debugLog("ObjLoader: %s", m_lastError.c_str());
}

CountedPtr<MeshGeometry> loadObjStream(
    std::istream& in, TextureMapLoader* textureLoader, const std::string& directory, std::string* error)
{
    // From here on only a failure of the OBJ text gives null; each problem with the library
    // returns the mesh with the materials it has.
    ObjLoader loader;
    CountedPtr<MeshGeometry> mesh = loader.load(in);
    if (!mesh) {
        debugLog("OBJ file not loaded");
        if (error) {
            *error = loader.lastError();
        }
        return nullptr;
    }
    if (loader.materialLibrary().empty()) {
        debugLog("Missing material library in OBJ file");
        return mesh;
    }

    // Joined without adding a separator, so the directory must already end with one.
    const std::string libraryPath = directory + loader.materialLibrary();
    std::ifstream library;
    std::uint64_t librarySize = 0;
    if (!objtext::openRegularFile(libraryPath, library, &librarySize)) {
        debugLog("Can't find material library file '%s' for OBJ format mesh", libraryPath.c_str());
        debugLog("Missing material library in OBJ file");
        return mesh;
    }
    // Checked before any of the library is parsed; the shift by 20 turns bytes into MiB for the
    // message.
    if (librarySize > MaxMtlFileBytes) {
        debugLog("Material library file '%s' is larger than %llu MiB", libraryPath.c_str(),
            static_cast<unsigned long long>(MaxMtlFileBytes >> 20));
        debugLog("Missing material library in OBJ file");
        return mesh;
    }
    ObjMaterialLibraryLoader libraryLoader(textureLoader);
    const std::unique_ptr<ObjMaterialLibraryLoader::MaterialMap> materials = libraryLoader.load(library, directory);
    if (!materials) {
        debugLog("Missing material library in OBJ file");
        return mesh;
    }

    const std::vector<std::string>& names = loader.materialNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The empty name stands for faces without usemtl and is not looked up, so its material
        // stays the white default.
        if (names[i].empty()) {
            continue;
        }
        // A match is assigned into the material object already in the mesh, so the list and the
        // batches' indices stay as they are. A name the library lacks is logged, and the loop goes
        // on with the next.
        const auto found = materials->find(names[i]);
        if (found == materials->end()) {
            debugLog("Missing material in OBJ file: '%s'", names[i].c_str());
        } else {
            *mesh->material(static_cast<std::uint32_t>(i)) = *found->second;
        }
    }
    return mesh;
}

} // namespace tavril
