/*
 * Finds the texture to draw for a tile by walking from its level up to level 0 and stopping at the
 * first one that is resident. Each existing tile met on the way without an entry in m_tiles is
 * requested from the loader, with name and existence supplied by the subclass. The rectangle
 * shrinks with each step so that it still covers only the requested tile.
 */
#include "tavril/render/hierarchical_tiled_map.h"

#include "tavril/render/texture_map.h"
#include "tavril/render/texture_map_loader.h"
#include "tavril/render/texture_properties.h"

#include <cmath>

namespace tavril {

namespace {

// Tiles are keyed by level in the top 16 bits, then 24 bits each of
// column and row.
constexpr std::uint32_t kLevelLimit = 1u << 16;
constexpr std::uint32_t kColumnRowLimit = 1u << 24;

bool fitsKey(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    return level < kLevelLimit && column < kColumnRowLimit && row < kColumnRowLimit;
}

std::uint64_t tileKey(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    // Level 1, column 2, row 3 gives 0x0001000002000003. The fields stay apart only for indices
    // that pass fitsKey.
    return (std::uint64_t(level) << 48) | (std::uint64_t(column) << 24) | std::uint64_t(row);
}

// index mod 2^k for any k.
std::uint32_t lowBits(std::uint32_t index, int k)
{
    // Shifting a 32-bit value by 32 or more is undefined, and k grows with the level, which has no
    // upper bound here.
    return k >= 32 ? index : index & ((1u << k) - 1u);
}

TextureProperties tileProperties(std::int32_t usage)
{
    TextureProperties properties(TextureProperties::Clamp);
    properties.usage = usage;
    properties.useMipmaps = true;
    properties.maxAnisotropy = 16;
    properties.maxMipmapLevel = TextureProperties::NoMipmapLimit;
    return properties;
}

} // namespace

HierarchicalTiledMap::HierarchicalTiledMap(TextureMapLoader* loader, int tileSize)
    : m_loader(loader)
    , m_tileSize(tileSize)
{
}

HierarchicalTiledMap::~HierarchicalTiledMap() = default;

std::string HierarchicalTiledMap::className() const
{
    return "HierarchicalTiledMap";
}

int HierarchicalTiledMap::tileSize() const
{
    return m_tileSize;
}

bool HierarchicalTiledMap::tileResourceAvailable(const std::string& /*name*/)
{
    return true;
}

TextureSubrect HierarchicalTiledMap::tile(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    TextureSubrect result;
    result.uMin = m_border;
    result.vMin = m_border;
    result.uMax = 1.0f - m_border;
    result.vMax = 1.0f - m_border;

    std::uint32_t x = column;
    std::uint32_t y = row;
    int k = 0;
    // A signed 64-bit counter holds every 32-bit level and can drop to -1 to end the loop; an
    // unsigned one would wrap round.
    for (std::int64_t l = level; l >= 0; --l) {
        const auto tileLevel = static_cast<std::uint32_t>(l);
        TextureMap* texture = nullptr;
        // A tile whose key would collide with another tile's counts as not existing.
        if (fitsKey(tileLevel, x, y)) {
            const std::uint64_t key = tileKey(tileLevel, x, y);
            const auto found = m_tiles.find(key);
            // A null entry also counts as found, so a tile recorded as empty is not requested
            // again.
            if (found != m_tiles.end()) {
                texture = found->second.get();
            } else if (tileExists(tileLevel, x, y)) {
                const std::string name = tileResourceName(tileLevel, x, y);
                if (tileResourceAvailable(name) && m_loader) {
                    texture = m_loader->loadTexture(name, tileProperties(m_textureUsage));
                    if (texture && !m_requester.empty()) {
                        m_loader->setTileRequester(texture, m_requester);
                    }
                }
                // Stored whether or not there is a texture, so each tile is requested and given
                // its requester once. Later changes of usage or requester do not reach tiles
                // already stored.
                m_tiles[key] = CountedPtr<TextureMap>(texture);
            }
        }
        if (texture && texture->makeResident()) {
            result.texture = texture;
            return result;
        }

        // Up one level: the requested tile is a smaller part of the parent.
        ++k;
        // After k steps the tile is 1/2^k of the ancestor's inner width, and the low k bits of its
        // index say which part. Without a border, column 5 two levels up has low bits 1 and width
        // 0.25, so u runs from 0.25 to 0.5.
        const double width = std::ldexp(1.0 - 2.0 * double(m_border), -k);
        const double uMin = double(m_border) + double(lowBits(column, k)) * width;
        const double vMin = double(m_border) + double(lowBits(row, k)) * width;
        result.uMin = float(uMin);
        result.uMax = float(uMin + width);
        result.vMin = float(vMin);
        result.vMax = float(vMin + width);
        x >>= 1;
        y >>= 1;
    }
    return result;
}

} // namespace tavril
