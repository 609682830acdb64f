#pragma once

#include "tavril/render/material.h"
#include "tavril/scene/counted_ptr.h"

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tavril {

class TextureMapLoader;

// Larger material libraries are refused before they are read: a library
// holds a few short lines per material, for at most MaxMtlMaterials of them.
constexpr std::uint64_t MaxMtlFileBytes = 16u << 20;
// Materials one library defines at most: an OBJ mesh names no more (see
// ObjLoader::Limits), and each costs a converted Material.
constexpr std::size_t MaxMtlMaterials = 1u << 16;

// One material of an MTL library as written in the file.
struct ObjMaterial {
    // illum, 0..9.
    std::int32_t illuminationModel = 2;
    float opacity = 1.0f;
    Eigen::Vector4f diffuse = Eigen::Vector4f::Zero();
    Eigen::Vector4f specular = Eigen::Vector4f::Zero();
    float specularExponent = 1.0f;
    float refractionIndex = 1.0f;
    // Joined with the library's directory; empty when the file names none.
    std::string diffuseMap;
    std::string specularMap;
};

// The Material an MTL material describes; textures come from the loader in
// repeat mode (none without a loader).
CountedPtr<Material> convertObjMaterial(const ObjMaterial& material, TextureMapLoader* textureLoader);

// Reads an MTL text stream into named Materials. Errors are reported through
// debugLog as "ObjMaterialLibraryLoader: <message> (line: N)"; only a bad
// newmtl line, a line longer than objtext::MaxLineBytes or more than
// `maxMaterials` newmtl lines fail the whole library.
class ObjMaterialLibraryLoader {
public:
    using MaterialMap = std::map<std::string, CountedPtr<Material>>;

    // The loader may be null.
    explicit ObjMaterialLibraryLoader(TextureMapLoader* textureLoader, std::size_t maxMaterials = MaxMtlMaterials);

    // Texture names are `directory` + the name in the file. Null after a
    // failure of the whole library.
    std::unique_ptr<MaterialMap> load(std::istream& in, const std::string& directory);

    void finishMaterial();
    void reportError(const std::string& message);
    const std::string& lastError() const { return m_lastError; }

private:
    TextureMapLoader* m_textureLoader;
    std::size_t m_maxMaterials;
    std::unique_ptr<MaterialMap> m_materials;
    std::optional<ObjMaterial> m_current;
    std::string m_currentName;
    // The line last read, counted from 1.
    std::uint64_t m_lineNumber = 0;
    std::string m_lastError;
};

} // namespace tavril
