#pragma once

#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"

#include <array>
#include <vector>

namespace tavril {

// Reflection maps handed to a view. The renderer reflects the first record's
// cube map in every item it draws; the parameters travel with the map for
// the application and are not read here.
struct EnvironmentMap {
    std::array<float, 4> parameters = { 0.0f, 0.0f, 0.0f, 0.0f };
    CountedPtr<TextureMap> texture;
};

using EnvironmentMapList = std::vector<EnvironmentMap>;

} // namespace tavril
