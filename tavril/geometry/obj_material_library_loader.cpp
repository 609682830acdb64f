/*
 * Turns the text of an MTL library into a map of named Materials in one pass. load takes token
 * lines from objtext and gathers the statements of the open material in m_current; finishMaterial
 * converts that record when the next newmtl or the end of the stream arrives. A bad value is
 * reported and leaves the field as it was, while a failure of the library drops the whole map. The
 * open material, line count and last error are members shared by these steps, and load resets them
 * on entry, so one loader can read several libraries in turn.
 */
#include "tavril/geometry/obj_material_library_loader.h"

#include "tavril/geometry/obj_text.h"
#include "tavril/render/texture_map_loader.h"
#include "tavril/scene/debug_log.h"

#include <vector>

namespace tavril {

namespace {

Spectrum toSpectrum(const Eigen::Vector4f& colour)
{
    return Spectrum(colour.x(), colour.y(), colour.z());
}

// Needs four tokens, which the caller checks: tokens[1] to tokens[3] are read without a test. The
// numbers are collected in a local and copied at the end, so "Kd 0.5 x 0.2" leaves colour
// untouched instead of half changed.
bool readColour(const std::vector<std::string>& tokens, Eigen::Vector4f& colour)
{
    Eigen::Vector4f value = Eigen::Vector4f::Zero();
    for (int i = 0; i < 3; ++i) {
        const std::optional<float> number = objtext::readFloat(tokens[i + 1]);
        if (!number) {
            return false;
        }
        value[i] = *number;
    }
    colour = value;
    return true;
}

} // namespace

CountedPtr<Material> convertObjMaterial(const ObjMaterial& objMaterial, TextureMapLoader* textureLoader)
{
    auto material = makeCounted<Material>();
    material->opacity = objMaterial.opacity;
    const std::int32_t illum = objMaterial.illuminationModel;
    // Model 0 is unlit: the diffuse colour becomes emissive, and the early return leaves textures,
    // specular values and lighting model at the Material's defaults.
    if (illum == 0) {
        material->emissive = toSpectrum(objMaterial.diffuse);
        return material;
    }

    const TextureProperties repeat(TextureProperties::Wrap);
    material->diffuse = toSpectrum(objMaterial.diffuse);
    if (textureLoader && !objMaterial.diffuseMap.empty()) {
        material->setBaseTexture(textureLoader->loadTexture(objMaterial.diffuseMap, repeat));
    }
    // Specular settings given for model 1 are dropped here.
    if (illum >= 2) {
        material->specular = toSpectrum(objMaterial.specular);
        material->specularPower = objMaterial.specularExponent;
        if (textureLoader && !objMaterial.specularMap.empty()) {
            material->setSpecularTexture(textureLoader->loadTexture(objMaterial.specularMap, repeat));
        }
    }
    if (illum == 5) {
        // Reflectance at normal incidence: an index of 1.5 gives (-0.5 / 2.5)² = 0.04, the default
        // index of 1 gives 0.
        const float ratio = (1.0f - objMaterial.refractionIndex) / (1.0f + objMaterial.refractionIndex);
        material->fresnelReflectance = ratio * ratio;
    }

    if (illum == 1) {
        material->lightingModel = Material::StandardLighting;
    } else if (illum == 3 || illum == 5 || illum == 8) {
        material->lightingModel = Material::ReflectiveLighting;
    } else {
        // Of the models load accepts, 2, 4, 6, 7 and 9 get here. The precision of 0 makes black
        // mean exactly zero: Ks 0 0 0 takes standard lighting, Ks 0.01 0 0 the alternate one.
        const bool blackSpecular = objMaterial.specular.head<3>().isZero(0.0f);
        material->lightingModel = blackSpecular ? Material::StandardLighting : Material::StandardLightingAlternate;
    }
    return material;
}

ObjMaterialLibraryLoader::ObjMaterialLibraryLoader(TextureMapLoader* textureLoader, std::size_t maxMaterials)
    : m_textureLoader(textureLoader)
    , m_maxMaterials(maxMaterials)
{
}

std::unique_ptr<ObjMaterialLibraryLoader::MaterialMap> ObjMaterialLibraryLoader::load(
    std::istream& in, const std::string& directory)
{
    m_materials = std::make_unique<MaterialMap>();
    m_current.reset();
    m_currentName.clear();
    m_lineNumber = 0;
    m_lastError.clear();

    // Reports first, while the line number still fits, then drops the finished and the open
    // materials so that no partial library stays behind.
    const auto fail = [this](const std::string& message) {
        reportError(message);
        m_materials.reset();
        m_current.reset();
        return nullptr;
    };
    std::vector<std::string> tokens;
    std::size_t definitions = 0;
    for (;;) {
        const objtext::LineRead read = objtext::readTokenLine(in, m_lineNumber, tokens);
        if (read == objtext::LineRead::End) {
            break;
        }
        if (read == objtext::LineRead::TooLong) {
            return fail(objtext::lineTooLongMessage());
        }
        // There is a first token: Tokens is returned only for a line that has one.
        const std::string& keyword = tokens[0];
        if (keyword == "newmtl") {
            if (tokens.size() != 2) {
                return fail("Bad material definition");
            }
            // Counts newmtl lines rather than map entries, so repeated names use up the limit too.
            // With a limit of 2, the third newmtl fails.
            if (definitions == m_maxMaterials) {
                return fail("Too many materials (more than " + std::to_string(m_maxMaterials) + ")");
            }
            ++definitions;
            // Converts the previous material before its record is overwritten; at the first newmtl
            // there is none and the call does nothing.
            finishMaterial();
            m_current = ObjMaterial();
            m_currentName = tokens[1];
            continue;
        }
        // Statements ahead of the first newmtl are skipped without an error.
        if (!m_current) {
            continue;
        }
        ObjMaterial& material = *m_current;
        const auto readNumber = [&](float& target, const char* error) {
            std::optional<float> value;
            // The size test must come first, as it keeps tokens[1] in range.
            if (tokens.size() != 2 || !(value = objtext::readFloat(tokens[1]))) {
                reportError(error);
            } else {
                target = *value;
            }
        };
        if (keyword == "Kd" || keyword == "Ks") {
            const bool diffuse = keyword == "Kd";
            if (tokens.size() != 4 || !readColour(tokens, diffuse ? material.diffuse : material.specular)) {
                reportError(diffuse ? "Bad diffuse color" : "Bad specular color");
            }
        } else if (keyword == "Ns") {
            readNumber(material.specularExponent, "Bad specular exponent");
        } else if (keyword == "Ni") {
            readNumber(material.refractionIndex, "Bad index of refraction");
        } else if (keyword == "Tr") {
            readNumber(material.opacity, "Bad transparency value");
        } else if (keyword == "d") {
            readNumber(material.opacity, "Bad dissolve value");
        } else if (keyword == "map_Kd" || keyword == "map_Ks") {
            const bool diffuse = keyword == "map_Kd";
            // The directory is prefixed as it stands, so it must bring its own separator: "maps/"
            // and "a.png" give "maps/a.png". A file name with a space splits into more tokens and
            // is refused.
            if (tokens.size() != 2) {
                reportError(diffuse ? "Bad diffuse map" : "Bad specular map");
            } else {
                (diffuse ? material.diffuseMap : material.specularMap) = directory + tokens[1];
            }
        } else if (keyword == "illum") {
            std::int64_t value = 0;
            if (tokens.size() != 2 || objtext::scanIntegers(tokens[1], "d", &value) != 1) {
                reportError("Bad illumination model");
            } else if (value < 0 || value > 9) {
                reportError("Unsupported illumination model");
            } else {
                material.illuminationModel = static_cast<std::int32_t>(value);
            }
        }
    }
    // The last material has no newmtl after it to close it.
    finishMaterial();
    return std::move(m_materials);
}

// Does nothing without an open material or a map. A name defined twice keeps its later definition.
void ObjMaterialLibraryLoader::finishMaterial()
{
    if (!m_current || !m_materials) {
        return;
    }
    (*m_materials)[m_currentName] = convertObjMaterial(*m_current, m_textureLoader);
    m_current.reset();
}

// Must run before the next line is read, since it takes the number from m_lineNumber. Only the
// latest message is kept, and a load that succeeds can still leave one.
void ObjMaterialLibraryLoader::reportError(const std::string& message)
{
    m_lastError = message + " (line: " + std::to_string(m_lineNumber) + ")";
    debugLog("ObjMaterialLibraryLoader: %s", m_lastError.c_str());
}

} // namespace tavril
