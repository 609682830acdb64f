/*
 * Gives layers defaulted construction and destruction; a new layer starts hidden.
 */
#include "tavril/geometry/world_layer.h"

namespace tavril {

WorldLayer::WorldLayer() = default;

WorldLayer::~WorldLayer() = default;

} // namespace tavril
