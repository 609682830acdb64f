#include "tavril/geometry/mesh_file_loader.h"

#include "tavril/geometry/mesh_3ds_file.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/obj_loader.h"
#include "tavril/geometry/obj_text.h"
#include "tavril/scene/debug_log.h"

#include <fstream>

namespace tavril {

std::string meshFileExtension(const std::string& path)
{
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos) {
        return std::string();
    }
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

std::string meshFileDirectory(const std::string& path)
{
    std::string::size_type separator = path.rfind('/');
    if (separator == std::string::npos) {
        separator = path.rfind('\\');
    }
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

CountedPtr<MeshGeometry> MeshGeometry::loadFromFile(const std::string& path, TextureMapLoader* textureLoader)
{
    const std::string extension = meshFileExtension(path);
    if (extension == "3ds") {
        File3ds file;
        std::string error;
        if (!read3dsFile(path, file, error)) {
            debugLog("MeshGeometry::loadFromFile() : Can't find mesh file '%s'", path.c_str());
            debugLog("%s", error.c_str());
            return nullptr;
        }
        return convert3dsFile(file, textureLoader);
    }
    if (extension == "obj") {
        std::ifstream in;
        if (!objtext::openRegularFile(path, in)) {
            debugLog("MeshGeometry::loadFromFile() : Can't find mesh file '%s'", path.c_str());
            return nullptr;
        }
        return loadObjStream(in, textureLoader, meshFileDirectory(path));
    }
    debugLog("Unrecognized 3D mesh file extension %s", extension.c_str());
    return nullptr;
}

} // namespace tavril
