/*
 * Supplies the do-nothing defaults of an abstract base; derived loaders resolve the names.
 */
#include "app/textures/path_relative_texture_loader.h"

PathRelativeTextureLoader::PathRelativeTextureLoader() = default;

PathRelativeTextureLoader::~PathRelativeTextureLoader() = default;

// Not pure virtual, so overriding it is optional.
void PathRelativeTextureLoader::setTextureRequester(tavril::TextureMap* /*texture*/, const std::string& /*requester*/)
{
}
