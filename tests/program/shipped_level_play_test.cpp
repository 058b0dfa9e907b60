// Shipped levels played through the whole game: the route of a level's source
// is turned into an input track by the real ball and tile map, and the
// test-only level driver plays that track through the game kernel's
// single-level road, from the loading banner to the won screen.

#include "level_source.h"
#include "tile_legend.h"

#include "game/tile_map.h"

#include "support/route_player.h"
#include "support/test_support.h"

#include <gtest/gtest.h>


#include <memory>
#include <ostream>
#include <string>

namespace {

struct ShippedLevel {
    const char *source;      // under data/levels
    const char *level_file;  // under build/game/levels, as the game opens it
    const char *name;
};

const ShippedLevel LEVELS[] = {
    {"single/meadow.lvl", "meadow.map", "meadow"},
    {"campaign/grand_tour/01_first_roll.lvl", "grand_tour.fmp#1_MAP", "grand_tour_1"},
};

std::vector<CRoutePoint> route_of(const std::string &source_file)
{
    const std::string levels_dir = std::string(ROLVI_SOURCE_DIR) + "/data/levels/";
    CTileLegend legend;
    CLevelSource level;
    std::string error;
    EXPECT_TRUE(legend.parse(read_file(levels_dir + "legend.txt"), error)) << error;
    EXPECT_TRUE(level.parse(read_file(levels_dir + source_file), legend, error)) << error;
    std::vector<CRoutePoint> points;
    for (const CWaypoint &w : level.route)
        points.push_back({(level.origin_x + w.column) * 64 + 32, (level.origin_y + w.row) * 64 + 32, w.max_speed});
    return points;
}

void PrintTo(const ShippedLevel &level, std::ostream *out)
{
    *out << level.level_file;
}

class ShippedLevelPlay : public ::testing::TestWithParam<ShippedLevel> {};

TEST_P(ShippedLevelPlay, TheRoutesTrackWinsTheLevelInTheGame)
{
    ensure_allegro();
    const ShippedLevel &shipped = GetParam();
    const std::string level_file = game_dir() + "/levels/" + shipped.level_file;

    std::unique_ptr<CTileMap> map(new CTileMap);
    ASSERT_FALSE(map->load_tile_set((game_dir() + "/tileset.dat").c_str()));
    ASSERT_FALSE(map->load_map(level_file.c_str()));
    const CRoutePlay play = play_route(*map, route_of(shipped.source));
    ASSERT_TRUE(play.won) << play.story;

    const std::string dir = make_temp_dir();
    ASSERT_TRUE(link_game_files(dir, {"tileset.dat", "sprites.dat", "backgr.dat"}));
    write_file(dir + "/track.txt", track_text(play.track));
    const int screenshot_tick = static_cast<int>(play.track.size()) / 2;
    const ProcessResult run = run_process(
        {ROLVI_LEVEL_DRIVER, level_file, dir + "/track.txt", std::to_string(screenshot_tick)}, dir);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find("result 2 "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the screen shows: YOU WON THE LEVEL!"), std::string::npos) << run.output;

    // The play screen halfway along the route stays for people to look at.
    if (file_exists(dir + "/rolvi0.bmp"))
        keep_artefact(std::string("shipped_level_") + shipped.name + ".bmp", read_file(dir + "/rolvi0.bmp"));
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ShippedLevelPlay, ::testing::ValuesIn(LEVELS),
                         [](const ::testing::TestParamInfo<ShippedLevel> &info) { return info.param.name; });

}  // namespace
