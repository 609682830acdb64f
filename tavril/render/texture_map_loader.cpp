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

std::int64_t TextureMapLoader::frameThreshold(std::uint64_t frames) const
{
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(m_frameCount, kLargest))
        - static_cast<std::int64_t>(std::min(frames, kLargest));
}

std::uint64_t TextureMapLoader::textureMemoryUsed() const
{
    std::uint64_t used = 0;
    for (const auto& entry : m_cache) {
        if (entry.second->status() == TextureMap::Ready) {
            used += entry.second->memoryUsage();
        }
    }
    return used;
}

std::uint64_t TextureMapLoader::largestTextureMemory() const
{
    std::uint64_t largest = 0;
    for (const auto& entry : m_cache) {
        if (entry.second->status() == TextureMap::Ready) {
            largest = std::max(largest, entry.second->memoryUsage());
        }
    }
    return largest;
}

std::uint64_t TextureMapLoader::evictTextures(std::uint64_t limit, std::int64_t frameThreshold, std::size_t* evicted)
{
    if (evicted) {
        *evicted = 0;
    }
    std::uint64_t used = textureMemoryUsed();
    if (used < limit) {
        return used;
    }

    // A negative threshold (the first frames) keeps every texture.
    if (frameThreshold < 0) {
        return used;
    }
    // Only textures with a GL texture used at or before the threshold can go:
    // the walk oldest first would stop at the first one used after it. Sorting
    // just these keeps a pass cheap while every texture is in use.
    std::vector<TextureMap*> byAge;
    for (const auto& entry : m_cache) {
        TextureMap* texture = entry.second.get();
        if (texture->handle() != 0 && texture->lastUsed() <= static_cast<std::uint64_t>(frameThreshold)) {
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
