/*
 * Defines the defaulted constructor and destructor of the abstract tiled map.
 */
#include "tavril/render/tiled_map.h"

namespace tavril {

TiledMap::TiledMap() = default;

TiledMap::~TiledMap() = default;

} // namespace tavril
