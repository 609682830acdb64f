#pragma once

#include "app/textures/path_relative_texture_loader.h"
#include "tavril/render/texture_map.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Resolves names as the program's loader does, search path + "/" + name,
// and records each name it resolves, so a test sees which texture was asked
// for against which path, and who asked for each. Textures are left loading.
class SearchPathTextureLoader : public PathRelativeTextureLoader {
public:
    void handleMakeResident(tavril::TextureMap* texture) override { texture->setStatus(tavril::TextureMap::Loading); }
    std::string resolveName(const std::string& name) override
    {
        resolved.push_back(m_path + "/" + name);
        return resolved.back();
    }
    std::string searchPath() const override { return m_path; }
    void setSearchPath(const std::string& path) override { m_path = path; }
    void setTextureRequester(tavril::TextureMap* texture, const std::string& requester) override
    {
        requesters.emplace_back(texture->name(), requester);
    }

    std::vector<std::string> resolved;
    // Each texture named with its requester: the texture's name and the requester.
    std::vector<std::pair<std::string, std::string>> requesters;

private:
    std::string m_path = "/textures";
};

} // namespace testsupport
