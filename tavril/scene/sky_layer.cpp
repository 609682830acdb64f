/*
 * Defines construction and destruction only; drawing is left to derived layers.
 */
#include "tavril/scene/sky_layer.h"

namespace tavril {

SkyLayer::SkyLayer() = default;

SkyLayer::~SkyLayer() = default;

} // namespace tavril
