#include "app/textures/path_relative_texture_loader.h"

PathRelativeTextureLoader::PathRelativeTextureLoader() = default;

PathRelativeTextureLoader::~PathRelativeTextureLoader() = default;
