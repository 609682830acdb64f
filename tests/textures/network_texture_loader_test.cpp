#include "app/textures/network_texture_loader.h"

#include "tavril/scene/counted_ptr.h"

#include <gtest/gtest.h>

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

TEST(NetworkTextureLoader, EvictsOnlyAboveTheBudget)
{
    const std::uint64_t budget = 150ull * 1024 * 1024;
    EXPECT_FALSE(textureEvictionLimit(0, 150).has_value());
    EXPECT_FALSE(textureEvictionLimit(budget, 150).has_value());
    EXPECT_EQ(textureEvictionLimit(budget + 1, 150), 104857600u);
    // Memory counts are 64-bit: far past 4 GiB the limit is still two thirds of the budget.
    EXPECT_EQ(textureEvictionLimit(std::uint64_t(1) << 40, 150), 104857600u);
    EXPECT_EQ(textureEvictionLimit((std::uint64_t(6) << 30) + 1, 6144), std::uint64_t(4) << 30);
}
