#include "tavril/geometry/obj_material_library_loader.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_map_loader.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Hands out textures without loading them and records what was asked.
class RecordingLoader : public tavril::TextureMapLoader {
public:
    void handleMakeResident(tavril::TextureMap* texture) override { requests.push_back(texture->name()); }
    std::vector<std::string> requests;
};

} // namespace

// Reads the input as an MTL material library with a texture loader, and
// makes the textures of what loaded resident.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = [] {
        fuzzsupport::silenceDiagnostics();
        return true;
    }();
    static_cast<void>(silenced);

    const auto textures = tavril::makeCounted<RecordingLoader>();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    tavril::ObjMaterialLibraryLoader loader(textures.get());
    const auto materials = loader.load(in, "models/");
    if (materials) {
        for (const auto& entry : *materials) {
            for (tavril::TextureMap* texture :
                { entry.second->baseTexture.get(), entry.second->specularTexture.get() }) {
                if (texture) {
                    textures->makeResident(texture);
                }
            }
        }
    }
    return 0;
}
