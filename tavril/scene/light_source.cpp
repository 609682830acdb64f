/*
 * Keeps the code that takes and releases the glare texture where its type is complete.
 */
#include "tavril/scene/light_source.h"

#include "tavril/render/texture_map.h"

namespace tavril {

LightSource::LightSource() = default;

LightSource::~LightSource() = default;

std::string LightSource::className() const
{
    return "LightSource";
}

void LightSource::setGlareTexture(const CountedPtr<TextureMap>& texture)
{
    m_glareTexture = texture;
}

} // namespace tavril
