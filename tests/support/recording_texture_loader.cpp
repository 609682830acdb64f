/*
 * Logs the name of each texture requested, marks it as loading and, while fillAtOnce is set,
 * uploads a small grey image on the spot.
 */
#include "tests/support/recording_texture_loader.h"

#include "tavril/render/texture_map.h"

namespace testsupport {

void RecordingTextureLoader::handleMakeResident(tavril::TextureMap* texture)
{
    requests.push_back(texture->name());
    texture->setStatus(tavril::TextureMap::Loading);
    if (fillAtOnce) {
        fill(texture);
    }
}

std::string RecordingTextureLoader::resolveName(const std::string& name)
{
    // A name that already starts with the prefix comes back unchanged, so resolving twice does not
    // double it.
    return name.rfind("textures/", 0) == 0 ? name : "textures/" + name;
}

void RecordingTextureLoader::fill(tavril::TextureMap* texture)
{
    // 8 × 8 pixels of 4 bytes make up the 256 of kTextureBytes; alpha is 128 as well.
    const std::vector<std::uint8_t> pixels(kTextureBytes, 128);
    texture->generate(pixels.data(), pixels.size(), 8, 8, tavril::TextureMap::R8G8B8A8);
}

} // namespace testsupport
