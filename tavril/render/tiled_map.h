#pragma once

#include "tavril/scene/object.h"

#include <cstdint>

namespace tavril {

class TextureMap;

// The part of a texture that covers a requested map tile: the whole texture
// when the tile itself is loaded, a quarter, a sixteenth... of an ancestor's
// texture otherwise. No texture when nothing covering the tile is available.
struct TextureSubrect {
    TextureMap* texture = nullptr;
    float uMin = 0.0f;
    float vMin = 0.0f;
    float uMax = 1.0f;
    float vMax = 1.0f;
};

// A surface map cut into tiles by level, column and row. Level L has
// 2^(L+1) columns counted eastward from longitude -180 and 2^L rows counted
// northward from latitude -90.
class TiledMap : public Object {
public:
    TiledMap();
    ~TiledMap() override;

    // The best texture available now for the tile; asking may start loading it.
    virtual TextureSubrect tile(std::uint32_t level, std::uint32_t column, std::uint32_t row) = 0;
    // Tile edge in pixels.
    virtual int tileSize() const = 0;
};

} // namespace tavril
