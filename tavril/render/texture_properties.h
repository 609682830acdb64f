#pragma once

#include <cstdint>

namespace tavril {

// How a texture is sampled and what it holds.
struct TextureProperties {
    enum AddressMode : std::int32_t {
        Wrap = 0,
        Clamp = 1,
    };

    enum Usage : std::int32_t {
        ColorTexture = 0,
        // Glyphs of texture fonts: only the alpha channel counts.
        AlphaTexture = 1,
        // Two-channel normal map.
        CompressedNormalMap = 3,
        // Depth texture sampled with comparison.
        DepthTexture = 4,
    };

    // maxMipmapLevel at or above this means no limit.
    static constexpr std::int32_t NoMipmapLimit = 1000;

    TextureProperties() = default;
    explicit TextureProperties(AddressMode mode)
        : addressS(mode)
        , addressT(mode)
    {
    }

    std::int32_t addressS = Wrap;
    std::int32_t addressT = Wrap;
    std::int32_t usage = ColorTexture;
    bool useMipmaps = true;
    std::int32_t maxAnisotropy = 1;
    std::int32_t maxMipmapLevel = NoMipmapLimit;
};

} // namespace tavril
