#include "tavril/render/texture_map.h"

namespace tavril {

TextureMap::~TextureMap() = default;

std::string TextureMap::className() const
{
    return "TextureMap";
}

} // namespace tavril
