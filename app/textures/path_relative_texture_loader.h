#pragma once

#include "tavril/render/texture_map_loader.h"

#include <string>

// A texture loader that resolves relative texture names against a search
// path. The catalog loader and the mesh importer switch the path while they
// read files, so that textures named inside a file are found beside it.
class PathRelativeTextureLoader : public tavril::TextureMapLoader {
public:
    PathRelativeTextureLoader();
    ~PathRelativeTextureLoader() override;

    void handleMakeResident(tavril::TextureMap* texture) override = 0;
    std::string resolveName(const std::string& name) override = 0;

    // The directory relative names are resolved against (UTF-8).
    virtual std::string searchPath() const = 0;
    virtual void setSearchPath(const std::string& path) = 0;

    // Names who asked for the texture (a model file, a catalog item), so
    // that a loader that holds textures back can say whose they are. This
    // loader holds none back and keeps no name.
    virtual void setTextureRequester(tavril::TextureMap* texture, const std::string& requester);
};
