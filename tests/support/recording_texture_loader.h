#pragma once

#include "tavril/render/texture_map_loader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A texture loader that records every request and fills the texture at once
// with 8 × 8 grey RGBA pixels, unless told to leave it loading. Names resolve
// under "textures/".
class RecordingTextureLoader : public tavril::TextureMapLoader {
public:
    // Bytes of one filled texture without mipmaps.
    static constexpr std::uint64_t kTextureBytes = 256;

    void handleMakeResident(tavril::TextureMap* texture) override;
    std::string resolveName(const std::string& name) override;

    // Uploads the pixels; needs a current GL context.
    static void fill(tavril::TextureMap* texture);

    std::vector<std::string> requests;
    bool fillAtOnce = true;
};

} // namespace testsupport
