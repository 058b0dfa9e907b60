/*
 * Tests the tile legend and level source parsers. A legend maps single characters to tile types
 * from 1 to 255, and keeps '.', ' ' and 'S' out of its mappings. A level source gives keys, a
 * layer 0 and a layer 1 grid placed at an origin, a start cell marked 'S', and route waypoints.
 * Errors must name the problem and, where one applies, the line. The last test checks that the
 * shipped legend covers every tile type that tileset.cfg configures.
 */
#include "level_source.h"
#include "tile_legend.h"
#include "tile_set_sections.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The first line parses without error even though '#' is defined below, so it is not read as a
// definition. Words after a tile number are accepted.
const char *LEGEND = "# floors\n"
                     "-  1  stone\n"
                     "#  5  brick wall\n"
                     "E  18 exit\n"
                     "c  20 coin\n"
                     "k  23 key\n";

CTileLegend test_legend()
{
    CTileLegend legend;
    std::string error;
    // EXPECT rather than ASSERT, because the function returns a value. A failed parse still hands
    // back the legend.
    EXPECT_TRUE(legend.parse(LEGEND, error)) << error;
    return legend;
}

// The origin is 100 50. The third layer 0 row lacks its closing '|'. 'S' sits at column 1, row 1
// of layer 1. Two route lines add up to three waypoints, and "2.5,1@3" means column 2.5, row 1,
// speed 3.
const char *GOOD_SOURCE = "# a small yard\n"
                          "time: 2:05\n"
                          "background: 3\n"
                          "music: 7\n"
                          "origin: 100 50\n"
                          "layer 0:\n"
                          "  |#####|\n"
                          "  |#--E#|\n"
                          "  |#####\n"
                          "layer 1:\n"
                          "  |.....|\n"
                          "  |.Sck.|\n"
                          "route: 1,1 2.5,1@3\n"
                          "route: 3,1\n";

TEST(TileLegendTest, MapsCharactersBothWaysAndKeepsReservedOnesEmpty)
{
    CTileLegend legend = test_legend();
    EXPECT_EQ(legend.tile_for('-'), 1);
    EXPECT_EQ(legend.tile_for('#'), 5);
    EXPECT_EQ(legend.tile_for('k'), 23);
    // The reserved '.' and ' ' mean an empty cell, while the reserved 'S' is not a tile at all, so
    // it gives UNKNOWN.
    EXPECT_EQ(legend.tile_for('.'), CTileLegend::NO_TILE);
    EXPECT_EQ(legend.tile_for(' '), CTileLegend::NO_TILE);
    EXPECT_EQ(legend.tile_for('S'), CTileLegend::UNKNOWN);
    EXPECT_EQ(legend.tile_for('z'), CTileLegend::UNKNOWN);
    EXPECT_EQ(legend.char_for(18), 'E');
    // char_for gives 0 for a tile type that has no character.
    EXPECT_EQ(legend.char_for(2), 0);
}

TEST(TileLegendTest, RejectsMalformedLines)
{
    struct Case {
        const char *text;
        const char *error_part;
    } cases[] = {
        {"ab 3\n", "one character"},
        {"a\n", "1 to 255"},
        {"a 0\n", "1 to 255"},
        {"a 256\n", "1 to 255"},
        {"a 3x\n", "1 to 255"},
        {"S 3\n", "reserved"},
        {". 3\n", "reserved"},
        {"a 3\na 4\n", "twice"},
        {"a 3\nb 3\n", "already has a character"},
    };
    for (const Case &c : cases) {
        CTileLegend legend;
        std::string error;
        EXPECT_FALSE(legend.parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(LevelSourceTest, ReadsKeysGridsStartAndRoute)
{
    CLevelSource level;
    std::string error;
    ASSERT_TRUE(level.parse(GOOD_SOURCE, test_legend(), error)) << error;
    // "2:05" splits into 2 minutes and 5 seconds.
    EXPECT_EQ(level.time_minutes, 2);
    EXPECT_EQ(level.time_seconds, 5);
    EXPECT_EQ(level.background, 3);
    EXPECT_EQ(level.music, 7);
    // The start is the origin plus the 'S' cell: 100+1, 50+1.
    EXPECT_EQ(level.start_x, 101);
    EXPECT_EQ(level.start_y, 51);

    // Grid characters land at origin + (column, row); the start has no tile.
    EXPECT_EQ(level.map_tile(100, 50, 0), 5);
    EXPECT_EQ(level.map_tile(101, 51, 0), 1);
    EXPECT_EQ(level.map_tile(103, 51, 0), 18);
    // Column 4 of row 2 is '#', at 100+4, 50+2, even though the row ends without '|'.
    EXPECT_EQ(level.map_tile(104, 52, 0), 5);  // a row without its closing '|'
    // The start cell has no tile on layer 1.
    EXPECT_EQ(level.map_tile(101, 51, 1), 0);
    EXPECT_EQ(level.map_tile(102, 51, 1), 20);
    EXPECT_EQ(level.map_tile(103, 51, 1), 23);
    // Outside the grids, and outside the map, nothing.
    EXPECT_EQ(level.map_tile(99, 50, 0), 0);
    // The grid is 5 columns wide (100 to 104) and 3 rows tall (50 to 52), so 105 and 53 lie just
    // outside it.
    EXPECT_EQ(level.map_tile(105, 50, 0), 0);
    EXPECT_EQ(level.map_tile(100, 53, 0), 0);
    EXPECT_EQ(level.map_tile(-1, -1, 0), 0);
    // Only layers 0 and 1 exist, so layer 2 reads as empty.
    EXPECT_EQ(level.map_tile(101, 51, 2), 0);

    ASSERT_EQ(level.route.size(), 3u);
    EXPECT_DOUBLE_EQ(level.route[0].column, 1);
    // A waypoint without "@speed" takes DEFAULT_MAX_SPEED.
    EXPECT_DOUBLE_EQ(level.route[0].max_speed, CLevelSource::DEFAULT_MAX_SPEED);
    EXPECT_DOUBLE_EQ(level.route[1].column, 2.5);
    EXPECT_DOUBLE_EQ(level.route[1].max_speed, 3);
    EXPECT_DOUBLE_EQ(level.route[2].column, 3);
}

TEST(LevelSourceTest, DefaultsForOptionalKeys)
{
    CLevelSource level;
    std::string error;
    // With no origin, the 'S' at column 0, row 0 lands at 16 16, so the default origin is 16 16.
    ASSERT_TRUE(level.parse("time: 0:01\nlayer 0:\n|-|\nlayer 1:\n|S|\n", test_legend(), error)) << error;
    EXPECT_EQ(level.background, 0);
    EXPECT_EQ(level.music, 0);
    EXPECT_EQ(level.start_x, 16);
    EXPECT_EQ(level.start_y, 16);
    EXPECT_TRUE(level.route.empty());
}

TEST(LevelSourceTest, RejectsMistakesWithTheirLine)
{
    // Valid grids reused by most cases, so each case holds a single mistake.
    const std::string grids = "layer 0:\n|-#|\nlayer 1:\n|S.|\n";
    struct Case {
        std::string text;
        const char *error_part;
    } cases[] = {
        {grids, "no \"time:\""},
        {"time: 1:5\n" + grids, "line 1: time"},
        {"time: 1:60\n" + grids, "time"},
        {"time: 0:00\n" + grids, "time"},
        {"time: 256:00\n" + grids, "time"},
        {"time: 1:00\ntime: 1:00\n" + grids, "line 2: \"time\" is given twice"},
        {"time: 1:00\nbackground: 256\n" + grids, "background"},
        {"time: 1:00\nmusic: -1\n" + grids, "music"},
        {"time: 1:00\norigin: 3\n" + grids, "origin"},
        {"time: 1:00\nspeed: 3\n" + grids, "unknown key \"speed\""},
        {"time: 1:00\nnonsense\n" + grids, "line 2: expected \"key: value\""},
        {"time: 1:00\n|--|\n" + grids, "line 2: a grid line outside"},
        {"time: 1:00\nlayer 0: |--|\n" + grids, "grid starts on the line after"},
        {"time: 1:00\nroute: 1;2\n" + grids, "waypoint"},
        {"time: 1:00\nroute: 1,2@0\n" + grids, "speed"},
        {"time: 1:00\nroute: 1,2@nan\n" + grids, "speed"},
        {"time: 1:00\nroute: inf,2\n" + grids, "waypoint"},
        {"time: 1:00\nlayer 0:\n|-z|\nlayer 1:\n|S|\n", "line 3: column 2: 'z' is not in the legend"},
        {"time: 1:00\nlayer 0:\n|S-|\nlayer 1:\n|S|\n", "belongs on layer 1"},
        {"time: 1:00\nlayer 1:\n|S|\n", "no \"layer 0:\""},
        {"time: 1:00\nlayer 0:\n|--|\n", "no start"},
        {"time: 1:00\nlayer 0:\n|--|\nlayer 1:\n|SS|\n", "more than one 'S'"},
        {"time: 1:00\nlayer 0:\n|.-|\nlayer 1:\n|S|\n", "start cell has no floor"},
        {"time: 1:00\norigin: 255 0\n" + grids, "past the map"},
        {"time: 1:00\norigin: 0 255\nlayer 0:\n|-|\n|-|\nlayer 1:\n|S|\n", "past the map"},
    };
    for (const Case &c : cases) {
        CLevelSource level;
        std::string error;
        EXPECT_FALSE(level.parse(c.text, test_legend(), error)) << c.text;
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << "gave: " << error;
    }
}

TEST(LevelSourceTest, ShippedLegendHasACharacterForEveryConfiguredTileType)
{
    ensure_allegro();
    std::set<int> configured;
    std::string error;
    ASSERT_TRUE(read_configured_tile_types(std::string(ROLVI_SOURCE_DIR) + "/data/tileset.cfg", configured, error))
        << error;
    // An empty set would let the loop below pass without checking anything.
    ASSERT_FALSE(configured.empty());
    CTileLegend legend;
    ASSERT_TRUE(legend.parse(read_file(std::string(ROLVI_SOURCE_DIR) + "/data/levels/legend.txt"), error)) << error;
    // Each tile type configured in the shipped tile set must have a character, so a level source
    // can place it.
    for (int tile : configured)
        EXPECT_NE(legend.char_for(tile), 0) << "tile type " << tile;
}

}  // namespace
