#include "app/textures/network_texture_loader.h"
#include "app/textures/wms_requester.h"

#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using tavril::makeCounted;

TEST(NetworkTextureLoader, ResolvesRelativeNamesUnderTheSearchPath)
{
    auto loader = makeCounted<NetworkTextureLoader>(false);
    EXPECT_EQ(loader->searchPath(), ".");
    struct Case {
        const char* name;
        const char* resolved;
    };
    const Case cases[] = {
        { "textures/earth.jpg", "./textures/earth.jpg" },
        { "C:/data/earth.jpg", "C:/data/earth.jpg" },
        { "c:/data/earth.jpg", "c:/data/earth.jpg" },
        { "/data/earth.jpg", "/data/earth.jpg" },
        { ":/earth.png", ":/earth.png" },
        { "wms:layer,3,6,2", "wms:layer,3,6,2" },
        { "WMS:layer,3,6,2", "./WMS:layer,3,6,2" },
        { "1:/earth.jpg", "./1:/earth.jpg" },
        { "", "./" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loader->resolveName(c.name), c.resolved) << c.name;
    }

    // Both forms of the path are one value.
    loader->setSearchPath("/data/Jupiter système");
    EXPECT_EQ(loader->localSearchPath(), QString::fromUtf8("/data/Jupiter système"));
    EXPECT_EQ(loader->resolveName("io.png"), "/data/Jupiter système/io.png");
    loader->setLocalSearchPath("/catalogs");
    EXPECT_EQ(loader->searchPath(), "/catalogs");
    EXPECT_EQ(loader->loadTexture("io.png", tavril::TextureProperties())->name(), "/catalogs/io.png");
}

// Eviction starts above the budget plus the largest texture and aims at two
// thirds of the budget plus that texture.
TEST(NetworkTextureLoader, EvictsOnlyAboveTheBudgetBesideTheLargestTexture)
{
    constexpr std::uint64_t kBudget = 150ull << 20;
    // An 8192 x 4096 map of 32-bit pixels with its mipmaps.
    constexpr std::uint64_t kLargeMap = 8192ull * 4096 * 4 * 4 / 3;
    struct Case {
        std::uint64_t used;
        std::uint64_t budgetMiB;
        std::uint64_t largest;
        std::optional<std::uint64_t> limit;
    };
    const Case cases[] = {
        { 0, 150, 0, std::nullopt },
        { kBudget, 150, 0, std::nullopt },
        { kBudget + 1, 150, 0, 104857600u },
        // Memory counts are 64-bit: far past 4 GiB the limit is still two thirds of the budget.
        { std::uint64_t(1) << 40, 150, 0, 104857600u },
        { (std::uint64_t(6) << 30) + 1, 6144, 0, std::uint64_t(4) << 30 },
        // The large map alone, and beside a budget's worth of others, needs no eviction.
        { kLargeMap, 150, kLargeMap, std::nullopt },
        { kBudget + kLargeMap, 150, kLargeMap, std::nullopt },
        { kBudget + kLargeMap + 1, 150, kLargeMap, 104857600u + kLargeMap },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textureEvictionLimit(c.used, c.budgetMiB, c.largest), c.limit)
            << c.used << " bytes used, largest " << c.largest;
    }
}

TEST(NetworkTextureLoader, DroppedTilesAreAskedForAgainOnlyWhileStillLoading)
{
    auto loader = makeCounted<NetworkTextureLoader>(false);
    ASSERT_TRUE(loader->tileRequester()->addSurfaceDefinition(
        "layer", "http://127.0.0.1:1/wms?layers=layer", -180, -90, 180, 90, 512, 512));
    loader->incrementFrameCount();
    struct Case {
        const char* name;
        // What the GUI thread did with the texture before the drop arrived.
        std::int32_t statusMeanwhile;
        std::int32_t statusAfterDrop;
    };
    const Case cases[] = {
        { "wms:layer,1,0,0", tavril::TextureMap::Loading, tavril::TextureMap::Uninitialized },
        { "wms:layer,1,1,0", tavril::TextureMap::Ready, tavril::TextureMap::Ready },
        { "wms:layer,1,2,0", tavril::TextureMap::Failed, tavril::TextureMap::Failed },
    };
    TileStamps stamps;
    QObject::connect(loader.get(), &NetworkTextureLoader::tileStampsUpdated,
        [&stamps](const TileStamps& sent) { stamps = sent; });
    for (const Case& c : cases) {
        tavril::TextureMap* texture = loader->loadTexture(c.name, tavril::TextureProperties());
        texture->makeResident();
        EXPECT_EQ(texture->status(), tavril::TextureMap::Loading) << c.name;
    }
    // Each frame the requester gets the pending tiles' last uses by name.
    loader->incrementFrameCount();
    loader->loadTexture(cases[0].name, tavril::TextureProperties())->makeResident();
    loader->uploadQueuedTextures();
    EXPECT_EQ(stamps, (TileStamps { { "layer,1,0,0", 2 }, { "layer,1,1,0", 1 }, { "layer,1,2,0", 1 } }));

    for (const Case& c : cases) {
        tavril::TextureMap* texture = loader->loadTexture(c.name, tavril::TextureProperties());
        texture->setStatus(c.statusMeanwhile);
        loader->releaseDroppedTile(QString::fromLatin1(c.name).mid(4));
        EXPECT_EQ(texture->status(), c.statusAfterDrop) << c.name;
    }
    // The dropped tile is no longer pending; a texture that kept its place stays.
    stamps.clear();
    loader->uploadQueuedTextures();
    EXPECT_EQ(stamps.keys().size(), 2);
    EXPECT_FALSE(stamps.contains("layer,1,0,0"));
}
