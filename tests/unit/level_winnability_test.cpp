// Every shipped level is won by the route kept in its source: a driver steers
// the real ball through the built level file, one input bit set per logic
// tick, and must reach an exit with every key collected before the clock runs
// out. A level that its route does not win must not ship.

#include "level_source.h"
#include "tile_legend.h"
#include "tile_set_sections.h"

#include "game/tile_map.h"

#include "support/route_player.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string LEVELS_SOURCE_DIR = std::string(ROLVI_SOURCE_DIR) + "/data/levels";
const std::string TILESET_CFG = std::string(ROLVI_SOURCE_DIR) + "/data/tileset.cfg";

// A shipped level: its source and the name the game opens it by.
struct ShippedLevel {
    std::string source;
    std::string level_file;  // a .map file, or "campaign.fmp#N_MAP"
    std::string test_name;
    std::string campaign;    // empty for a single level
};

std::vector<std::string> sorted_files(const std::string &dir, const std::string &extension)
{
    std::vector<std::string> files;
    if (fs::is_directory(dir))
        for (const fs::directory_entry &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() == extension)
                files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string identifier(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// The same walk over data/levels as the build's: singles by name, campaign
// levels numbered in the order of their file names.
std::vector<ShippedLevel> shipped_levels()
{
    const std::string out_dir = std::string(ROLVI_STAGED_LEVELS_DIR) + "/";
    std::vector<ShippedLevel> levels;
    for (const std::string &source : sorted_files(LEVELS_SOURCE_DIR + "/single", ".lvl")) {
        const std::string stem = fs::path(source).stem().string();
        levels.push_back({source, out_dir + stem + ".map", identifier("single_" + stem), ""});
    }
    std::vector<std::string> campaigns;
    if (fs::is_directory(LEVELS_SOURCE_DIR + "/campaign"))
        for (const fs::directory_entry &entry : fs::directory_iterator(LEVELS_SOURCE_DIR + "/campaign"))
            if (entry.is_directory())
                campaigns.push_back(entry.path().string());
    std::sort(campaigns.begin(), campaigns.end());
    for (const std::string &dir : campaigns) {
        const std::string campaign = fs::path(dir).filename().string();
        int number = 0;
        for (const std::string &source : sorted_files(dir, ".lvl")) {
            ++number;
            const std::string object = std::to_string(number) + "_MAP";
            levels.push_back({source, out_dir + campaign + ".fmp#" + object,
                              identifier(campaign + "_" + std::to_string(number) + "_" +
                                         fs::path(source).stem().string()),
                              campaign});
        }
    }
    return levels;
}

// The tile set's properties, read by the game's own loader from the built
// tile set.
void load_tile_properties(CTileMap &map)
{
    const std::string tileset_dat = game_dir() + "/tileset.dat";
    ASSERT_TRUE(file_exists(tileset_dat)) << tileset_dat << " is not built";
    ASSERT_FALSE(map.load_tile_set(tileset_dat.c_str()));
}

bool parse_source(const std::string &path, CTileLegend &legend, CLevelSource &level, std::string &error)
{
    if (!legend.parse(read_file(LEVELS_SOURCE_DIR + "/legend.txt"), error))
        return false;
    return level.parse(read_file(path), legend, error);
}

// The route's waypoints as points of the ball's middle in the world.
std::vector<CRoutePoint> world_route(const CLevelSource &level)
{
    std::vector<CRoutePoint> points;
    for (const CWaypoint &w : level.route)
        points.push_back({(level.origin_x + w.column) * CTileMap::TILE_SIZE + CTileMap::TILE_SIZE / 2,
                          (level.origin_y + w.row) * CTileMap::TILE_SIZE + CTileMap::TILE_SIZE / 2, w.max_speed});
    return points;
}

// The level's layer 0 around the ball's track, the track drawn with '@', so
// that a designer sees where a route goes wrong.
std::string draw_track(const CLevelSource &level, const CTileLegend &legend, const CRoutePlay &play)
{
    int left = level.start_x, right = level.start_x, top = level.start_y, bottom = level.start_y;
    for (const auto &cell : play.cells_visited) {
        left = std::min(left, cell.first);
        right = std::max(right, cell.first);
        top = std::min(top, cell.second);
        bottom = std::max(bottom, cell.second);
    }
    std::ostringstream picture;
    for (int y = top - 2; y <= bottom + 2; ++y) {
        picture << "  |";
        for (int x = left - 2; x <= right + 2; ++x) {
            const int tile = level.map_tile(x, y, 0);
            const char c = tile > 0 ? legend.char_for(tile) : '.';
            picture << (play.cells_visited.count({x, y}) ? '@' : c);
        }
        picture << "|  row " << y - level.origin_y << "\n";
    }
    return picture.str();
}

void PrintTo(const ShippedLevel &level, std::ostream *out)
{
    *out << level.level_file;
}

class LevelWinnabilityTest : public ::testing::TestWithParam<ShippedLevel> {};

TEST_P(LevelWinnabilityTest, RouteReachesTheExitWithEveryKeyAndTimeLeft)
{
    ensure_allegro();
    const ShippedLevel &shipped = GetParam();
    CTileLegend legend;
    CLevelSource level;
    std::string error;
    ASSERT_TRUE(parse_source(shipped.source, legend, level, error)) << shipped.source << ": " << error;
    ASSERT_FALSE(level.route.empty()) << shipped.source << " has no route";

    std::unique_ptr<CTileMap> map(new CTileMap);
    load_tile_properties(*map);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(map->load_map(shipped.level_file.c_str())) << "cannot load " << shipped.level_file;
    ASSERT_GT(map->indispensable_left + 1, 0);

    const CRoutePlay play = play_route(*map, world_route(level));
    EXPECT_TRUE(play.won) << shipped.source << ": " << play.story << "\n" << draw_track(level, legend, play);
    std::cout << "[ " << shipped.test_name << " ] " << play.story << ", score " << play.score << "\n";
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelWinnabilityTest, ::testing::ValuesIn(shipped_levels()),
                         [](const ::testing::TestParamInfo<ShippedLevel> &info) { return info.param.test_name; });

// The route player itself: a short stone strip with a key and a portal. Only
// a route that picks the key up and stays on the strip may count as a win.
TEST(RoutePlayerTest, WinsOnlyWithEveryKeyOnTheFloorAndInTime)
{
    ensure_allegro();
    const int STONE = 1, EXIT_PORTAL = 18, KEY = 23;
    std::unique_ptr<CTileMap> map(new CTileMap);
    load_tile_properties(*map);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(map->tile_types[KEY].indispensable);
    ASSERT_TRUE(map->tile_types[EXIT_PORTAL].exit_level);

    auto point = [](double column, double row) { return CRoutePoint{column * 64 + 32, row * 64 + 32, 4}; };
    struct Case {
        const char *what;
        std::vector<CRoutePoint> route;
        int seconds;
        bool won;
        const char *story_start;
    } cases[] = {
        {"key, then portal", {point(12, 10), point(12, 11), point(12, 10), point(14, 10)}, 20, true, "won"},
        {"portal without the key", {point(14, 10)}, 5, false, "time up"},
        {"off the strip's end", {point(20, 10)}, 20, false, "ball lost"},
        {"too little time", {point(12, 10), point(12, 11), point(12, 10), point(14, 10)}, 1, false, "time up"},
    };
    for (const Case &c : cases) {
        map->clear_map();
        for (int x = 10; x <= 14; ++x)
            map->set_tile(x, 10, 0, x == 14 ? EXIT_PORTAL : STONE);
        map->set_tile(12, 11, 0, STONE);
        map->set_tile(12, 11, 1, KEY);
        map->indispensable_left = 1;
        map->start_x = 10;
        map->start_y = 10;
        map->time_minutes = 0;
        map->time_seconds = c.seconds;
        const CRoutePlay play = play_route(*map, c.route);
        EXPECT_EQ(play.won, c.won) << c.what << ": " << play.story;
        EXPECT_EQ(play.story.rfind(c.story_start, 0), 0u) << c.what << ": " << play.story;
        EXPECT_FALSE(play.track.empty()) << c.what;
    }
}

// What ships: at least five single levels and a campaign of at least eight
// levels that together use every tile type of the tile set, each level with a
// background picture of its own number and no prize out of the ball's reach.
TEST(ShippedLevelsTest, EnoughSoundLevelsAndTheCampaignUsesEveryTileType)
{
    ensure_allegro();
    int singles = 0;
    std::map<std::string, std::set<int>> used_by_campaign;
    std::map<std::string, int> campaign_levels;
    std::unique_ptr<CTileMap> tile_properties(new CTileMap);
    load_tile_properties(*tile_properties);
    ASSERT_FALSE(HasFatalFailure());
    DATAFILE *backgrounds = load_datafile((game_dir() + "/backgr.dat").c_str());
    ASSERT_NE(backgrounds, nullptr);
    for (const ShippedLevel &shipped : shipped_levels()) {
        std::unique_ptr<CTileMap> map(new CTileMap);
        ASSERT_FALSE(map->load_map(shipped.level_file.c_str())) << shipped.level_file;
        const std::string background = "B" + std::to_string(map->background) + "_BMP";
        EXPECT_NE(find_datafile_object(backgrounds, background.c_str()), nullptr)
            << shipped.source << ": no background " << background;
        // A ball never gets its middle into a wall cell: a prize there is lost.
        for (int x = 0; x < CTileMap::MAP_SIZE; ++x)
            for (int y = 0; y < CTileMap::MAP_SIZE; ++y)
                if (map->grid[x][y][1] > 0 && map->grid[x][y][0] > 0 &&
                    tile_properties->tile_types[map->grid[x][y][0]].solid)
                    ADD_FAILURE() << shipped.source << ": a prize lies on a wall at map cell (" << x << ", " << y
                                  << ")";
        if (shipped.campaign.empty()) {
            ++singles;
            continue;
        }
        ++campaign_levels[shipped.campaign];
        for (int x = 0; x < CTileMap::MAP_SIZE; ++x)
            for (int y = 0; y < CTileMap::MAP_SIZE; ++y)
                for (int layer = 0; layer < CTileMap::LAYERS; ++layer)
                    if (map->grid[x][y][layer] > 0)
                        used_by_campaign[shipped.campaign].insert(map->grid[x][y][layer]);
    }
    unload_datafile(backgrounds);
    EXPECT_GE(singles, 5);
    ASSERT_FALSE(campaign_levels.empty());

    std::set<int> configured;
    std::string error;
    ASSERT_TRUE(read_configured_tile_types(TILESET_CFG, configured, error)) << error;
    for (const auto &campaign : campaign_levels) {
        EXPECT_GE(campaign.second, 8) << campaign.first;
        for (int tile : configured)
            EXPECT_EQ(used_by_campaign[campaign.first].count(tile), 1u)
                << campaign.first << " never uses tile type " << tile;
    }
}

}  // namespace
