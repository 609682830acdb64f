#pragma once

#include "tavril/render/texture_properties.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavril {

class TextureMap;

// The texture cache and the interface through which the application loads
// texture data. Textures are handed out at once, possibly still empty; they
// are requested from handleMakeResident when first made resident, stamped
// with the frame of each use, and evicted oldest first when memory runs over
// a limit. Cached textures stay until the loader goes.
class TextureMapLoader : public Object {
public:
    TextureMapLoader();
    ~TextureMapLoader() override;

    virtual std::string className() const;

    // Starts loading a texture in status Uninitialized. An implementation sets
    // the status to Loading at once, must not block the frame, and fills the
    // texture later on the GL thread (which makes it Ready or Failed); a
    // resource it cannot find makes the texture Failed.
    virtual void handleMakeResident(TextureMap* texture) = 0;
    // The resource name used to load a texture and to key the cache.
    virtual std::string resolveName(const std::string& name);

    // The cached texture for the resolved name and the two address modes,
    // or a new, empty one. The cache holds the reference.
    TextureMap* loadTexture(const std::string& name, const TextureProperties& properties);

    // Stamps the texture's use and requests its data.
    void makeResident(TextureMap* texture);

    // Names who asked for a tile of a tiled map (the catalog item showing
    // the map), so that what is told of the tile can say whose it is. This
    // loader keeps no name.
    virtual void setTileRequester(TextureMap* tile, const std::string& requester);

    // Once per rendered frame, before drawing.
    void incrementFrameCount() { ++m_frameCount; }
    std::uint64_t frameCount() const { return m_frameCount; }

    // The frame threshold under which a texture has not been used in the
    // last `frames` frames; negative in the first frames, when none is that old.
    std::int64_t frameThreshold(std::uint64_t frames) const;

    // Bytes held by ready textures.
    std::uint64_t textureMemoryUsed() const;
    // Bytes held by the largest ready texture; 0 without one.
    std::uint64_t largestTextureMemory() const;

    // When the textures use at least limit bytes, evicts those with a GL
    // texture from the oldest use on until the use is at most limit, stopping
    // at the first texture used after frameThreshold. Returns the bytes still
    // used; `evicted`, when given, gets the number of textures evicted.
    std::uint64_t evictTextures(std::uint64_t limit, std::int64_t frameThreshold, std::size_t* evicted = nullptr);

    static std::string cacheKey(const std::string& resolvedName, const TextureProperties& properties);

private:
    std::uint64_t m_frameCount = 0;
    std::map<std::string, CountedPtr<TextureMap>> m_cache;
    // The cached textures in the order they were made: the walks of every
    // frame go through this array, not through the map's scattered nodes.
    std::vector<TextureMap*> m_textures;
};

} // namespace tavril
