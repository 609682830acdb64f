#include "tavril/render/hierarchical_tiled_map.h"

#include "tavril/render/texture_map.h"

#include "tests/support/gl_test.h"
#include "tests/support/recording_texture_loader.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using tavril::CountedPtr;
using tavril::HierarchicalTiledMap;
using tavril::makeCounted;
using tavril::TextureMap;
using tavril::TextureProperties;
using tavril::TextureSubrect;
using testsupport::RecordingTextureLoader;

namespace {

std::string tileName(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    return "tile-" + std::to_string(level) + "-" + std::to_string(column) + "-" + std::to_string(row);
}

// Tiles named by their indices; a tile exists on the full grid of the first
// levelCount levels, and the names listed as unavailable cannot be obtained.
class GridTiledMap : public HierarchicalTiledMap {
public:
    GridTiledMap(tavril::TextureMapLoader* loader, std::uint32_t levelCount)
        : HierarchicalTiledMap(loader, 512)
        , m_levelCount(levelCount)
    {
    }

    std::string tileResourceName(std::uint32_t level, std::uint32_t column, std::uint32_t row) override
    {
        const std::string name = tileName(level, column, row);
        ++namesAsked[name];
        return name;
    }

    bool tileExists(std::uint32_t level, std::uint32_t column, std::uint32_t row) override
    {
        ++existenceAsked[level];
        return level < m_levelCount && column < (2ull << level) && row < (1ull << level);
    }

    bool tileResourceAvailable(const std::string& name) override { return unavailable.count(name) == 0; }

    std::map<std::string, int> namesAsked;
    std::map<std::uint32_t, int> existenceAsked;
    std::set<std::string> unavailable;

private:
    std::uint32_t m_levelCount;
};

void expectRect(const TextureSubrect& rect, float uMin, float vMin, float uMax, float vMax)
{
    EXPECT_FLOAT_EQ(rect.uMin, uMin);
    EXPECT_FLOAT_EQ(rect.vMin, vMin);
    EXPECT_FLOAT_EQ(rect.uMax, uMax);
    EXPECT_FLOAT_EQ(rect.vMax, vMax);
}

std::vector<std::string> textures(const std::vector<std::string>& names)
{
    std::vector<std::string> resolved;
    for (const std::string& name : names) {
        resolved.push_back("textures/" + name);
    }
    return resolved;
}

struct Fixture {
    Fixture(std::uint32_t levelCount)
        : loader(makeCounted<RecordingTextureLoader>())
        , map(makeCounted<GridTiledMap>(loader.get(), levelCount))
    {
    }

    // Makes a tile resident, then leaves later requests loading.
    TextureMap* load(std::uint32_t level, std::uint32_t column, std::uint32_t row)
    {
        loader->fillAtOnce = true;
        TextureMap* texture = map->tile(level, column, row).texture;
        loader->fillAtOnce = false;
        loader->requests.clear();
        return texture;
    }

    // The loader outlives the map.
    CountedPtr<RecordingTextureLoader> loader;
    CountedPtr<GridTiledMap> map;
};

} // namespace

using HierarchicalTiledMapTest = testsupport::GLTest;

TEST_F(HierarchicalTiledMapTest, FallsBackToTheNearestResidentAncestor)
{
    Fixture f(8);
    EXPECT_EQ(f.map->className(), "HierarchicalTiledMap");
    EXPECT_EQ(f.map->tileSize(), 512);
    TextureMap* level1 = f.load(1, 1, 0);
    ASSERT_NE(level1, nullptr);
    EXPECT_EQ(level1->name(), "textures/tile-1-1-0");
    const TextureProperties& properties = level1->properties();
    EXPECT_EQ(properties.addressS, TextureProperties::Clamp);
    EXPECT_EQ(properties.addressT, TextureProperties::Clamp);
    EXPECT_EQ(properties.usage, TextureProperties::ColorTexture);
    EXPECT_TRUE(properties.useMipmaps);
    EXPECT_EQ(properties.maxAnisotropy, 16);
    EXPECT_EQ(properties.maxMipmapLevel, 1000);

    // Only level 1 is loaded: its quarter covering (3, 5, 2), while levels 3 and 2 start loading.
    const TextureSubrect fallback = f.map->tile(3, 5, 2);
    EXPECT_EQ(fallback.texture, level1);
    expectRect(fallback, 0.25f, 0.5f, 0.5f, 0.75f);
    EXPECT_EQ(f.loader->requests, textures({ "tile-3-5-2", "tile-2-2-1" }));

    // Still loading: asked for again, nothing is requested twice.
    EXPECT_EQ(f.map->tile(3, 5, 2).texture, level1);
    EXPECT_EQ(f.loader->requests.size(), 2u);
    EXPECT_EQ(f.map->namesAsked["tile-3-5-2"], 1);

    // Once the tile itself is resident it is drawn whole.
    TextureMap* level3 = f.loader->loadTexture("tile-3-5-2", properties);
    RecordingTextureLoader::fill(level3);
    const TextureSubrect own = f.map->tile(3, 5, 2);
    EXPECT_EQ(own.texture, level3);
    expectRect(own, 0.0f, 0.0f, 1.0f, 1.0f);
}

TEST_F(HierarchicalTiledMapTest, BorderInsetsTheTileAndItsPartOfAnAncestor)
{
    Fixture f(8);
    f.map->setBorder(0.01f);
    f.map->setTextureUsage(TextureProperties::CompressedNormalMap);
    TextureMap* level1 = f.load(1, 1, 0);
    EXPECT_EQ(level1->properties().usage, TextureProperties::CompressedNormalMap);
    expectRect(f.map->tile(1, 1, 0), 0.01f, 0.01f, 0.99f, 0.99f);
    expectRect(f.map->tile(3, 5, 2), 0.01f + 0.98f / 4, 0.01f + 0.98f / 2, 0.01f + 0.98f / 2, 0.01f + 0.98f * 3 / 4);
}

TEST_F(HierarchicalTiledMapTest, TilesOutsideTheMapAreSkippedAndUnavailableOnesRecordedEmpty)
{
    Fixture f(2);
    f.map->unavailable.insert("tile-1-2-1");
    TextureMap* root = f.load(0, 1, 0);

    // Level 2 does not exist and level 1's (2, 1) cannot be obtained: level 0 is drawn.
    for (int pass = 0; pass < 2; ++pass) {
        const TextureSubrect rect = f.map->tile(2, 5, 3);
        EXPECT_EQ(rect.texture, root);
        expectRect(rect, 0.25f, 0.75f, 0.5f, 1.0f);
    }
    EXPECT_TRUE(f.loader->requests.empty());
    EXPECT_EQ(f.map->namesAsked.count(tileName(2, 5, 3)), 0u);
    // A non-existent tile is not recorded: its existence is asked on each request.
    EXPECT_EQ(f.map->existenceAsked[2], 2);
    // An unavailable one is: its name was asked once.
    EXPECT_EQ(f.map->namesAsked["tile-1-2-1"], 1);
}

TEST_F(HierarchicalTiledMapTest, NothingResidentGivesNoTexture)
{
    Fixture f(40);
    f.loader->fillAtOnce = false;
    EXPECT_EQ(f.map->tile(2, 3, 1).texture, nullptr);
    EXPECT_EQ(f.loader->requests, textures({ "tile-2-3-1", "tile-1-1-0", "tile-0-0-0" }));
    // Deep levels climb all the way without overflowing the tile grid.
    EXPECT_EQ(f.map->tile(35, 7, 3).texture, nullptr);
    EXPECT_EQ(f.loader->requests.back(), "textures/tile-1-0-0");
}

TEST_F(HierarchicalTiledMapTest, TilesBeyondTheKeyRangeCountAsNotExisting)
{
    // Column 2^24 + 5 of level 25 would share its key with tile (26, 5, 3).
    Fixture f(40);
    TextureMap* other = f.load(26, 5, 3);
    ASSERT_NE(other, nullptr);
    const std::uint32_t wide = (1u << 24) + 5;
    const TextureSubrect rect = f.map->tile(25, wide, 3);
    EXPECT_NE(rect.texture, other);
    EXPECT_EQ(f.map->namesAsked.count(tileName(25, wide, 3)), 0u);
    // Its parent fits and is requested.
    ASSERT_FALSE(f.loader->requests.empty());
    EXPECT_EQ(f.loader->requests.front(), "textures/" + tileName(24, wide >> 1, 1));
}
