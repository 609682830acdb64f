#include "tavril/render/texture_map_loader.h"

#include "tavril/render/texture_map.h"

#include "tests/support/gl_test.h"
#include "tests/support/recording_texture_loader.h"

#include <algorithm>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::TextureMap;
using tavril::TextureMapLoader;
using tavril::TextureProperties;

namespace {

using RecordingLoader = testsupport::RecordingTextureLoader;
constexpr std::uint64_t kTextureBytes = RecordingLoader::kTextureBytes;

TextureProperties plain()
{
    TextureProperties properties;
    properties.useMipmaps = false;
    return properties;
}

// One texture used at each frame, in the order of the frames given: the
// loader goes through the frames in turn and uses each texture in its own.
std::vector<TextureMap*> texturesUsedAt(RecordingLoader& loader, const std::vector<std::uint64_t>& frames)
{
    std::vector<std::uint64_t> inTurn = frames;
    std::sort(inTurn.begin(), inTurn.end());
    for (std::uint64_t frame : inTurn) {
        while (loader.frameCount() < frame) {
            loader.incrementFrameCount();
        }
        loader.loadTexture("used-at-" + std::to_string(frame), plain())->makeResident();
    }
    std::vector<TextureMap*> textures;
    for (std::uint64_t frame : frames) {
        TextureMap* texture = loader.loadTexture("used-at-" + std::to_string(frame), plain());
        EXPECT_EQ(texture->lastUsed(), frame);
        textures.push_back(texture);
    }
    return textures;
}

} // namespace

using TextureMapLoaderTest = testsupport::GLTest;

TEST_F(TextureMapLoaderTest, CachesByResolvedNameAndAddressModes)
{
    auto loader = makeCounted<RecordingLoader>();
    EXPECT_EQ(loader->className(), "TextureMapLoader");
    TextureMap* first = loader->loadTexture("earth.png", TextureProperties());
    EXPECT_EQ(first->name(), "textures/earth.png");
    EXPECT_EQ(first->loader(), loader.get());
    EXPECT_EQ(first->status(), TextureMap::Uninitialized);

    EXPECT_EQ(loader->loadTexture("earth.png", TextureProperties()), first);
    EXPECT_EQ(loader->loadTexture("textures/earth.png", TextureProperties()), first);
    // Only the address modes tell cached textures apart.
    TextureProperties otherUse;
    otherUse.usage = TextureProperties::AlphaTexture;
    otherUse.useMipmaps = false;
    otherUse.maxAnisotropy = 8;
    EXPECT_EQ(loader->loadTexture("earth.png", otherUse), first);
    TextureProperties clampedT;
    clampedT.addressT = TextureProperties::Clamp;
    TextureMap* second = loader->loadTexture("earth.png", clampedT);
    EXPECT_NE(second, first);
    EXPECT_EQ(TextureMapLoader::cacheKey("textures/earth.png", clampedT), "textures/earth.png|0|1|");

    // The loader's references keep the textures; its end releases them.
    CountedPtr<TextureMap> held = first;
    first->makeResident();
    const GLuint handle = first->handle();
    ASSERT_TRUE(glIsTexture(handle));
    EXPECT_EQ(held->refCount(), 2);
    loader.reset();
    EXPECT_EQ(held->refCount(), 1);
    held.reset();
    EXPECT_FALSE(glIsTexture(handle));
}

TEST_F(TextureMapLoaderTest, MakeResidentRequestsOnceAndStampsEveryUse)
{
    auto loader = makeCounted<RecordingLoader>();
    loader->fillAtOnce = false;
    TextureMap* texture = loader->loadTexture("moon.png", plain());
    loader->incrementFrameCount();
    EXPECT_FALSE(texture->makeResident());
    EXPECT_EQ(loader->requests, (std::vector<std::string> { "textures/moon.png" }));
    EXPECT_EQ(texture->status(), TextureMap::Loading);
    EXPECT_EQ(texture->lastUsed(), 1u);

    loader->incrementFrameCount();
    loader->incrementFrameCount();
    EXPECT_FALSE(texture->makeResident()); // still loading: not requested again
    EXPECT_EQ(loader->requests.size(), 1u);
    EXPECT_EQ(texture->lastUsed(), 3u);

    RecordingLoader::fill(texture);
    EXPECT_TRUE(texture->makeResident());
    EXPECT_EQ(loader->textureMemoryUsed(), kTextureBytes);

    // A failed texture is never requested again.
    TextureMap* missing = loader->loadTexture("missing.png", plain());
    missing->setStatus(TextureMap::Failed);
    EXPECT_FALSE(missing->makeResident());
    EXPECT_EQ(loader->requests.size(), 1u);
}

TEST_F(TextureMapLoaderTest, EvictsOldestFirstDownToTheLimit)
{
    auto loader = makeCounted<RecordingLoader>();
    const std::vector<TextureMap*> textures = texturesUsedAt(*loader, { 4, 1, 3, 2 });
    for (int i = 0; i < 8; ++i) {
        loader->incrementFrameCount();
    }
    ASSERT_EQ(loader->frameCount(), 12u);
    ASSERT_EQ(loader->textureMemoryUsed(), 4 * kTextureBytes);

    // 1024 bytes over a limit of 600: the textures of frames 1 and 2 go.
    EXPECT_EQ(loader->evictTextures(600, loader->frameThreshold(8)), 2 * kTextureBytes);
    const TextureMap::Status expected[]
        = { TextureMap::Ready, TextureMap::Uninitialized, TextureMap::Ready, TextureMap::Uninitialized };
    for (std::size_t i = 0; i < textures.size(); ++i) {
        EXPECT_EQ(textures[i]->status(), expected[i]) << textures[i]->name();
    }

    // Under the limit nothing changes.
    EXPECT_EQ(loader->evictTextures(2 * kTextureBytes + 1, loader->frameThreshold(8)), 2 * kTextureBytes);
    EXPECT_EQ(loader->textureMemoryUsed(), 2 * kTextureBytes);

    // An evicted texture bound again is requested again.
    loader->requests.clear();
    EXPECT_TRUE(textures[1]->makeResident());
    EXPECT_EQ(loader->requests, (std::vector<std::string> { "textures/used-at-1" }));
}

TEST_F(TextureMapLoaderTest, TexturesUsedRecentlyAreNeverEvicted)
{
    auto loader = makeCounted<RecordingLoader>();
    const std::vector<TextureMap*> textures = texturesUsedAt(*loader, { 2, 3, 5 });
    // Over any limit, only what was used before the current frame goes.
    EXPECT_EQ(loader->evictTextures(0, loader->frameThreshold(1)), kTextureBytes);
    EXPECT_EQ(textures[0]->status(), TextureMap::Uninitialized);
    EXPECT_EQ(textures[1]->status(), TextureMap::Uninitialized);
    EXPECT_EQ(textures[2]->status(), TextureMap::Ready);
}

TEST_F(TextureMapLoaderTest, FirstFramesEvictNothing)
{
    // Frame count − 8 lies before frame 0: no texture can be 8 frames old.
    auto loader = makeCounted<RecordingLoader>();
    const std::vector<TextureMap*> textures = texturesUsedAt(*loader, { 0, 1, 3 });
    EXPECT_EQ(loader->frameThreshold(8), -5);
    EXPECT_EQ(loader->evictTextures(0, loader->frameThreshold(8)), 3 * kTextureBytes);
    for (TextureMap* texture : textures) {
        EXPECT_EQ(texture->status(), TextureMap::Ready) << texture->name();
    }

    for (int i = 0; i < 7; ++i) {
        loader->incrementFrameCount();
    }
    // Frame 10: the textures of frames 0 and 1 are 8 or more frames old.
    EXPECT_EQ(loader->evictTextures(0, loader->frameThreshold(8)), kTextureBytes);
    EXPECT_EQ(textures[2]->status(), TextureMap::Ready);
}
