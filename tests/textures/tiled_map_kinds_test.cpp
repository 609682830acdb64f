/*
 * Checks how the tiled map kinds turn a level, column and row into a resource name, and where
 * their grids end. The tests share one grid rule: level n has 2^(n+1) columns and 2^n rows,
 * counted from zero. Most expectations go through a table helper that asks the map whether a tile
 * exists before asking for its name. The last test goes the other way and splits a web map tile
 * name back into layer, level, column and row.
 */
#include "app/textures/multi_wms_tiled_map.h"
#include "app/textures/name_template_tiled_map.h"
#include "app/textures/wms_tiled_map.h"

#include "tavril/scene/counted_ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using tavril::HierarchicalTiledMap;
using tavril::makeCounted;

namespace {

struct Tile {
    std::uint32_t level;
    std::uint32_t column;
    std::uint32_t row;
    // Empty: the tile does not exist.
    std::string name;
};

// An empty name in the table expects tileExists to be false, and a filled one expects true plus
// that exact name. The name of a missing tile is not requested here, so a test that cares about it
// must ask separately.
void expectTiles(HierarchicalTiledMap& map, const std::vector<Tile>& tiles)
{
    for (const Tile& tile : tiles) {
        // Puts the coordinates into any failure message, since all rows of a table fail at the
        // same source line.
        SCOPED_TRACE(std::to_string(tile.level) + "," + std::to_string(tile.column) + "," + std::to_string(tile.row));
        EXPECT_EQ(map.tileExists(tile.level, tile.column, tile.row), !tile.name.empty());
        if (!tile.name.empty()) {
            EXPECT_EQ(map.tileResourceName(tile.level, tile.column, tile.row), tile.name);
        }
    }
}

} // namespace

TEST(TiledMapKinds, WebMapLayerNamesItsTilesInsideItsLevels)
{
    auto map = makeCounted<WMSTiledMap>(nullptr, "L", 512, 5);
    // The concrete map reports the class name of its base, not its own.
    EXPECT_EQ(map->className(), "HierarchicalTiledMap");
    EXPECT_EQ(map->tileSize(), 512);
    EXPECT_TRUE(map->tileResourceAvailable("wms:L,2,7,3"));
    // Level 2 has 8 columns and 4 rows, so column 7, row 3 is its last tile, and column 8 or row 4
    // falls outside. Five levels means 0 to 4, so level 5 is empty.
    expectTiles(*map,
        {
            { 2, 7, 3, "wms:L,2,7,3" },
            { 0, 1, 0, "wms:L,0,1,0" },
            { 4, 31, 15, "wms:L,4,31,15" },
            { 2, 8, 3, "" },
            { 2, 7, 4, "" },
            { 0, 2, 0, "" },
            { 5, 0, 0, "" },
        });
}

TEST(TiledMapKinds, DeepLevelCountsNeverShiftPastTheGrid)
{
    // A catalog may give any number of levels: the grid doubles on, it never wraps.
    auto web = makeCounted<WMSTiledMap>(nullptr, "L", 512, 70);
    auto files = makeCounted<NameTemplateTiledMap>(nullptr, "t/%level/%column_%row", 512, 70);
    // The vector borrows raw pointers; web and files keep the maps alive through the loop.
    for (HierarchicalTiledMap* map : std::vector<HierarchicalTiledMap*> { web.get(), files.get() }) {
        // Level 31 has 2^32 columns and 2^31 rows, so the largest 32-bit column is still inside. A
        // column count held in 32 bits would wrap to zero here.
        EXPECT_TRUE(map->tileExists(31, 0xFFFFFFFFu, 0x7FFFFFFFu));
        EXPECT_FALSE(map->tileExists(30, 0x80000000u, 0));
        EXPECT_FALSE(map->tileExists(30, 0, 0x40000000u));
        // From level 32 on, both counts exceed what a 32-bit index can reach, so every column and
        // row exists.
        EXPECT_TRUE(map->tileExists(32, 0xFFFFFFFFu, 0xFFFFFFFFu));
        EXPECT_TRUE(map->tileExists(69, 0, 0));
        EXPECT_FALSE(map->tileExists(70, 0, 0));
    }
    EXPECT_EQ(files->tileResourceName(31, 1, 0), "t/31/1_2147483647");
    // The row is flipped in 64 bits: 2^40 - 1 - 5 = 1099511627770.
    EXPECT_EQ(files->tileResourceName(40, 2, 5), "t/40/2_1099511627770");
    EXPECT_EQ(files->tileResourceName(63, 0, 0), "t/63/0_9223372036854775807");
}

TEST(TiledMapKinds, StackedLayersShareTheLevels)
{
    // With a top level: 0 from the pattern, 1 to 6 from A, 7 to 12 from B.
    auto withTop = makeCounted<MultiWMSTiledMap>(nullptr, "P_%1_%2_%3.jpg", "A", 7, "B", 13, 512);
    expectTiles(*withTop,
        {
            { 0, 1, 0, "P_0_1_0.jpg" },
            { 1, 3, 1, "wms:A,1,3,1" },
            { 6, 100, 50, "wms:A,6,100,50" },
            { 7, 0, 127, "wms:B,7,0,127" },
            { 12, 8191, 4095, "wms:B,12,8191,4095" },
            { 12, 8192, 0, "" },
            { 13, 0, 0, "" },
        });
    // Asking for the name of a tile past the last level gives an empty string.
    EXPECT_EQ(withTop->tileResourceName(13, 0, 0), "");

    // Without: 0 to 6 from A, 7 to 12 from B.
    auto withoutTop = makeCounted<MultiWMSTiledMap>(nullptr, "", "A", 7, "B", 13, 512);
    expectTiles(*withoutTop,
        {
            { 0, 0, 0, "wms:A,0,0,0" },
            { 6, 5, 4, "wms:A,6,5,4" },
            { 7, 5, 4, "wms:B,7,5,4" },
            { 12, 0, 0, "wms:B,12,0,0" },
            { 13, 0, 0, "" },
        });

    // B reaching no deeper than A is not used at all.
    for (int levelsB : { 7, 3 }) {
        // The second count is the end of the whole stack, not a number of levels added to A. With
        // 7 or 3 the stack still ends after level 6.
        auto onlyA = makeCounted<MultiWMSTiledMap>(nullptr, "", "A", 7, "B", levelsB, 512);
        expectTiles(*onlyA, { { 6, 0, 0, "wms:A,6,0,0" }, { 7, 0, 0, "" } });
    }

    // A top level alone, with A given no levels of its own.
    auto topOnly = makeCounted<MultiWMSTiledMap>(nullptr, "P_%1_%2_%3.jpg", "A", 0, "B", 0, 512);
    // The pattern supplies level 0 even though both layer counts are zero, and level 1 does not
    // exist.
    expectTiles(*topOnly, { { 0, 1, 0, "P_0_1_0.jpg" }, { 1, 0, 0, "" } });
}

TEST(TiledMapKinds, NameTemplateCountsRowsFromTheNorth)
{
    auto map = makeCounted<NameTemplateTiledMap>(nullptr, "tiles/%level/%column_%row.png", 256, 4);
    EXPECT_EQ(map->tileSize(), 256);
    // The row in the name is 2^level - 1 - row: at level 2, row 0 becomes 3 and row 3 becomes 0.
    // Columns stay as they are.
    expectTiles(*map,
        {
            { 2, 5, 0, "tiles/2/5_3.png" },
            { 2, 5, 3, "tiles/2/5_0.png" },
            { 0, 1, 0, "tiles/0/1_0.png" },
            { 3, 15, 7, "tiles/3/15_0.png" },
            { 3, 16, 0, "" },
            { 4, 0, 0, "" },
        });
    // Every marker is replaced, wherever it stands.
    auto repeated = makeCounted<NameTemplateTiledMap>(nullptr, "%level/%level-%row-%column-%row", 256, 4);
    // Level 1 has two rows, so row 0 is written as 1 in both places.
    EXPECT_EQ(repeated->tileResourceName(1, 2, 0), "1/1-1-2-1");
}

TEST(TiledMapKinds, ParsesWebMapTileNames)
{
    struct Case {
        const char* text;
        bool valid;
        const char* layer;
        int level;
        int column;
        int row;
    };
    // The "wms:" prefix is optional, may be repeated and is case sensitive, so "WMS:" stays in the
    // layer. An empty layer is valid, but exactly three non-negative numbers that fit an int must
    // follow it.
    const Case cases[] = {
        { "wms:L,3,1,2", true, "L", 3, 1, 2 },
        { "L,3,1,2", true, "L", 3, 1, 2 },
        { "wms:,0,0,0", true, "", 0, 0, 0 },
        { "wms:wms:Earth Blue,12,8191,4095", true, "Earth Blue", 12, 8191, 4095 },
        { "wms:L,3,-1,2", false, "", 0, 0, 0 },
        { "L,3,1", false, "", 0, 0, 0 },
        { "wms:L,3,1,2,", false, "", 0, 0, 0 },
        { "wms:L,x,0,0", false, "", 0, 0, 0 },
        { "wms:L,3,,2", false, "", 0, 0, 0 },
        { "wms:L,99999999999,0,0", false, "", 0, 0, 0 },
        { "WMS:L,3,1,2", true, "WMS:L", 3, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const WmsTileName name = parseWmsTileName(QString::fromUtf8(c.text));
        EXPECT_EQ(name.valid, c.valid);
        // For rejected text only the valid flag is checked; the other fields carry no promise.
        if (c.valid) {
            EXPECT_EQ(name.layer.toStdString(), c.layer);
            EXPECT_EQ(name.level, c.level);
            EXPECT_EQ(name.column, c.column);
            EXPECT_EQ(name.row, c.row);
        }
    }
}
