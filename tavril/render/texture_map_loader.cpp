#include "tavril/render/texture_map_loader.h"

#include "tavril/render/texture_map.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tavril {

TextureMapLoader::TextureMapLoader() = default;

TextureMapLoader::~TextureMapLoader() = default;

std::string TextureMapLoader::className() const
{
    return "TextureMapLoader";
}

std::string TextureMapLoader::resolveName(const std::string& name)
{
    return name;
}

std::string TextureMapLoader::cacheKey(const std::string& resolvedName, const TextureProperties& properties)
{
    return resolvedName + "|" + std::to_string(properties.addressS) + "|" + std::to_string(properties.addressT) + "|";
}

TextureMap* TextureMapLoader::loadTexture(const std::string& name, const TextureProperties& properties)
{
    const std::string resolved = resolveName(name);
    CountedPtr<TextureMap>& cached = m_cache[cacheKey(resolved, properties)];
    if (!cached) {
        cached = makeCounted<TextureMap>(resolved, this, properties);
        m_textures.push_back(cached.get());
    }
    return cached.get();
}

void TextureMapLoader::makeResident(TextureMap* texture)
{
    if (!texture) {
        return;
    }
    texture->m_lastUsed = m_frameCount;
    handleMakeResident(texture);
}

void TextureMapLoader::setTileRequester(TextureMap* /*tile*/, const std::string& /*requester*/)
{
}

std::int64_t TextureMapLoader::frameThreshold(std::uint64_t frames) const
{
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(m_frameCount, kLargest))
        - static_cast<std::int64_t>(std::min(frames, kLargest));
}

std::uint64_t TextureMapLoader::textureMemoryUsed() const
{
    std::uint64_t used = 0;
    for (const TextureMap* texture : m_textures) {
        if (texture->status() == TextureMap::Ready) {
            used += texture->memoryUsage();
        }
    }
    return used;
}

std::uint64_t TextureMapLoader::largestTextureMemory() const
{
    std::uint64_t largest = 0;
    for (const TextureMap* texture : m_textures) {
        if (texture->status() == TextureMap::Ready) {
            largest = std::max(largest, texture->memoryUsage());
        }
    }
    return largest;
}

std::uint64_t TextureMapLoader::evictTextures(std::uint64_t limit, std::int64_t frameThreshold, std::size_t* evicted)
{
    if (evicted) {
        *evicted = 0;
    }
    // Only textures with a GL texture used at or before the threshold can go:
    // the walk oldest first would stop at the first one used after it. Sorting
    // just these keeps a pass cheap while every texture is in use. A negative
    // threshold (the first frames) keeps every texture.
    const auto evictable = [frameThreshold](const TextureMap* texture) {
        return frameThreshold >= 0 && texture->handle() != 0
            && texture->lastUsed() <= static_cast<std::uint64_t>(frameThreshold);
    };
    // While textures wait for room this runs every frame, mostly to find
    // nothing to evict: one walk through the array tells.
    std::uint64_t used = 0;
    bool anyEvictable = false;
    for (const TextureMap* texture : m_textures) {
        if (texture->status() == TextureMap::Ready) {
            used += texture->memoryUsage();
        }
        anyEvictable = anyEvictable || evictable(texture);
    }
    if (used < limit || !anyEvictable) {
        return used;
    }
    // Oldest first; textures of one age go in no set order.
    std::vector<TextureMap*> byAge;
    for (TextureMap* texture : m_textures) {
        if (evictable(texture)) {
            byAge.push_back(texture);
        }
    }
    std::sort(byAge.begin(), byAge.end(),
        [](const TextureMap* a, const TextureMap* b) { return a->lastUsed() < b->lastUsed(); });

    for (TextureMap* texture : byAge) {
        if (used <= limit) {
            break;
        }
        if (texture->status() == TextureMap::Ready) {
            used -= std::min(used, texture->memoryUsage());
        }
        texture->evict();
        if (evicted) {
            ++*evicted;
        }
    }
    return used;
}

} // namespace tavril
