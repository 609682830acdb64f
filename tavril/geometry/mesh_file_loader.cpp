/*
 * Turns a path into a mesh by picking the 3DS or OBJ reader from the file extension. The public
 * entry point hands the path to a file-local importer, which checks extension, existence, file
 * type and size, in that order, before any content is read. Failure at any step comes back as a
 * null mesh with a reason, which is also logged.
 */
#include "tavril/geometry/mesh_file_loader.h"

#include "tavril/geometry/mesh_3ds_file.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/obj_loader.h"
#include "tavril/geometry/obj_text.h"
#include "tavril/scene/debug_log.h"

#include <cstdint>
#include <fstream>

#include <sys/stat.h>

namespace tavril {

std::string meshFileExtension(const std::string& path)
{
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos) {
        return std::string();
    }
    std::string extension = path.substr(dot + 1);
    // Only ASCII letters are lowered, whatever the locale, so "Ship.3DS" gives "3ds".
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

// The separator stays on the result, so a file name can be appended directly: "a/b.obj" gives
// "a/", and a bare name gives an empty string. A backslash counts only when the path has no
// forward slash.
std::string meshFileDirectory(const std::string& path)
{
    std::string::size_type separator = path.rfind('/');
    if (separator == std::string::npos) {
        separator = path.rfind('\\');
    }
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

namespace {

// Null with the reason, which the debug log gets too.
CountedPtr<MeshGeometry> importMeshFile(const std::string& path, TextureMapLoader* textureLoader, std::string& reason)
{
    const std::string extension = meshFileExtension(path);
    const bool is3ds = extension == "3ds";
    if (!is3ds && extension != "obj") {
        reason = "Unrecognized 3D mesh file extension " + extension;
        debugLog("%s", reason.c_str());
        return nullptr;
    }
    // The struct keyword is needed because stat also names the function called below.
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0) {
        reason = "Can't find the file";
        debugLog("MeshGeometry::loadFromFile() : Can't find mesh file '%s'", path.c_str());
        return nullptr;
    }

    // Stays null unless a reader succeeds; each branch below that fails leaves its text in reason
    // for the shared log line.
    CountedPtr<MeshGeometry> mesh;
    const std::uint64_t maxBytes = is3ds ? Max3dsFileBytes : MaxObjFileBytes;
    std::ifstream in;
    if (!S_ISREG(status.st_mode)) {
        // A FIFO would block the reader, a directory reads as nothing.
        reason = "Not a regular file";
    } else if (std::uint64_t(status.st_size) > maxBytes) {
        // Shifting by 20 turns bytes into MiB, so the 3DS limit of 256 << 20 prints as 256.
        reason = "File larger than " + std::to_string(maxBytes >> 20) + " MiB";
    } else if (is3ds) {
        File3ds file;
        if (read3dsFile(path, file, reason)) {
            mesh = convert3dsFile(file, textureLoader);
        }
    } else if (!objtext::openRegularFile(path, in)) {
        reason = "Cannot open the file";
    } else {
        mesh = loadObjStream(in, textureLoader, meshFileDirectory(path), &reason);
    }
    if (!mesh) {
        debugLog("MeshGeometry::loadFromFile() : Can't load mesh file '%s': %s", path.c_str(), reason.c_str());
    }
    return mesh;
}

} // namespace

CountedPtr<MeshGeometry> MeshGeometry::loadFromFile(
    const std::string& path, TextureMapLoader* textureLoader, std::string* reason)
{
    std::string error;
    CountedPtr<MeshGeometry> mesh = importMeshFile(path, textureLoader, error);
    // The caller's string is written only on failure, so after a success it still holds whatever
    // it held before.
    if (!mesh && reason) {
        *reason = error;
    }
    return mesh;
}

} // namespace tavril
