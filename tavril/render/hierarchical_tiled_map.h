#pragma once

#include "tavril/render/tiled_map.h"
#include "tavril/scene/counted_ptr.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tavril {

class TextureMap;
class TextureMapLoader;

// A tile pyramid whose tiles are textures of the texture cache, fetched by
// name. A tile not yet loaded is drawn with the part of its nearest loaded
// ancestor that covers it, so detail fills in as tiles arrive. The kinds of
// map say how tiles are named and which exist.
class HierarchicalTiledMap : public TiledMap {
public:
    // The loader must outlive the map.
    HierarchicalTiledMap(TextureMapLoader* loader, int tileSize);
    ~HierarchicalTiledMap() override;

    // The tile itself once it has a GL texture, else the nearest ancestor
    // that has one with the rectangle covering the tile (null texture when
    // none has). Every existing tile on the way up is asked to load.
    TextureSubrect tile(std::uint32_t level, std::uint32_t column, std::uint32_t row) override;
    int tileSize() const override;

    virtual std::string className() const;

    // The texture name of a tile.
    virtual std::string tileResourceName(std::uint32_t level, std::uint32_t column, std::uint32_t row) = 0;
    // Whether the tile belongs to the map (inside its grid and level range).
    virtual bool tileExists(std::uint32_t level, std::uint32_t column, std::uint32_t row) = 0;
    // False for a tile that cannot be obtained: it is then recorded as empty.
    virtual bool tileResourceAvailable(const std::string& name);

    // The texture usage tiles are requested with (TextureProperties::Usage).
    void setTextureUsage(std::int32_t usage) { m_textureUsage = usage; }
    // Inset, in texture coordinates of one tile, on every side of a tile.
    void setBorder(float border) { m_border = border; }
    // Who shows the map (a catalog item): each tile is named to the loader
    // as theirs when it is first asked for. Empty, the start, names no one.
    void setRequester(const std::string& requester) { m_requester = requester; }

private:
    std::int32_t m_textureUsage = 0;
    TextureMapLoader* m_loader = nullptr;
    // A null entry is a tile whose resource is not available.
    std::unordered_map<std::uint64_t, CountedPtr<TextureMap>> m_tiles;
    std::int32_t m_tileSize = 0;
    float m_border = 0.0f;
    std::string m_requester;
};

} // namespace tavril
