// Every shipped level is won by the route kept in its source: a driver steers
// the real ball through the built level file, one input bit set per logic
// tick, and must reach an exit with every key collected before the clock runs
// out. A level that its route does not win must not ship.

#include "level_source.h"
#include "tile_legend.h"
#include "tile_set_sections.h"

#include "core/input_controller.h"
#include "game/ball.h"
#include "game/tile_map.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    const std::string out_dir = game_dir() + "/levels/";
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

// Holds the direction keys that the driver asks for, in place of a keyboard.
class CScriptedKeys : public CInputDevices {
public:
    explicit CScriptedKeys(const CInputController &controller) : controller(controller) {}

    void poll_keyboard_if_needed() override {}
    bool key_down(int scancode) override
    {
        const int bits[] = {CTRL_UP, CTRL_DOWN, CTRL_LEFT, CTRL_RIGHT};
        for (int slot = 0; slot < 4; ++slot)
            if ((held & bits[slot]) && controller.get_key(slot) == scancode)
                return true;
        return false;
    }

    int held = 0;

private:
    const CInputController &controller;
};

// Steers the ball's middle from waypoint to waypoint. On each axis it asks
// for the speed from which the ball can still brake to the waypoint (capped
// by the waypoint's speed) and presses toward it.
class CRouteDriver {
public:
    static constexpr double REACHED = 14;  // pixels from the waypoint on each axis
    static constexpr double BRAKING = 0.5;  // pixels per tick per tick the driver counts on
    static constexpr double SLACK = 0.3;   // speed difference it lets pass

    CRouteDriver(const CLevelSource &level) : level(level) {}

    int input_bits(const CBall &ball)
    {
        const double middle_x = ball.x + CBall::SIZE / 2;
        const double middle_y = ball.y + CBall::SIZE / 2;
        while (next < level.route.size() && reached(level.route[next], middle_x, middle_y))
            ++next;
        if (next == level.route.size())
            return hold_still(ball);
        const CWaypoint &target = level.route[next];
        return axis_bits(target_x(target) - middle_x, ball.dx, target.max_speed, CTRL_LEFT, CTRL_RIGHT) |
               axis_bits(target_y(target) - middle_y, ball.dy, target.max_speed, CTRL_UP, CTRL_DOWN);
    }

    size_t waypoints_reached() const { return next; }

private:
    double target_x(const CWaypoint &w) const { return (level.origin_x + w.column) * 64 + 32; }
    double target_y(const CWaypoint &w) const { return (level.origin_y + w.row) * 64 + 32; }

    bool reached(const CWaypoint &w, double x, double y) const
    {
        return std::fabs(target_x(w) - x) < REACHED && std::fabs(target_y(w) - y) < REACHED;
    }

    static int axis_bits(double distance, double speed, double max_speed, int minus_bit, int plus_bit)
    {
        double wanted = std::min(max_speed, std::sqrt(2 * BRAKING * std::fabs(distance)));
        if (distance < 0)
            wanted = -wanted;
        if (speed < wanted - SLACK)
            return plus_bit;
        if (speed > wanted + SLACK)
            return minus_bit;
        return 0;
    }

    static int hold_still(const CBall &ball)
    {
        return axis_bits(0, ball.dx, 0, CTRL_LEFT, CTRL_RIGHT) | axis_bits(0, ball.dy, 0, CTRL_UP, CTRL_DOWN);
    }

    const CLevelSource &level;
    size_t next = 0;
};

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

struct PlayResult {
    bool won = false;
    std::string story;
    int seconds_left = 0;
    std::set<std::pair<int, int>> cells_visited;
};

// The level's layer 0 around the ball's track, the track drawn with '@', so
// that a designer sees where a route goes wrong.
std::string draw_track(const CLevelSource &level, const CTileLegend &legend, const PlayResult &result)
{
    int left = level.start_x, right = level.start_x, top = level.start_y, bottom = level.start_y;
    for (const auto &cell : result.cells_visited) {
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
            picture << (result.cells_visited.count({x, y}) ? '@' : c);
        }
        picture << "|  row " << y - level.origin_y << "\n";
    }
    return picture.str();
}

// Plays the level the way the game's logic tick does: the clock first, then
// the ball, time-up before the exit, and an exit only once no key is left.
PlayResult play_route(const CLevelSource &level, CTileMap &map, CBall &ball)
{
    CScriptedKeys keys(ball.controller);
    set_input_devices(&keys);
    ball.controller.set_use_mouse(false);
    ball.controller.set_use_joystick(false);
    ball.controller.set_use_keyboard(true);
    ball.controller.set_default_keys();

    ball.map = &map;
    ball.particle_system = nullptr;
    ball.x = map.start_x * 64 + 7;
    ball.y = map.start_y * 64 + 7;
    ball.z = 1;
    ball.dx = ball.dy = ball.dz = 0;
    map.ticks_per_second = 30;

    CRouteDriver driver(level);
    PlayResult result;
    std::ostringstream story;
    story << "the start";
    const int most_ticks = (level.time_minutes * 60 + level.time_seconds + 2) * 31;
    for (int tick = 0; tick < most_ticks; ++tick) {
        keys.held = driver.input_bits(ball);
        map.update_time();
        const int r = ball.update_physics();
        result.cells_visited.insert({(static_cast<int>(ball.x) + 25) / 64, (static_cast<int>(ball.y) + 25) / 64});
        const int left = map.time_minutes * 60 + map.time_seconds;
        story.str("");
        story << "tick " << tick << ", waypoint " << driver.waypoints_reached() << " of " << level.route.size()
              << ", ball at cell (" << (static_cast<int>(ball.x) + 25) / 64 << ", "
              << (static_cast<int>(ball.y) + 25) / 64 << "), keys left " << map.indispensable_left
              << ", clock " << map.time_minutes << ":" << map.time_seconds;
        if (left <= 0) {
            result.story = "time up at " + story.str();
            break;
        }
        if (r == CBall::LOST) {
            result.story = "ball lost at " + story.str();
            break;
        }
        if (r == CBall::ON_EXIT && map.indispensable_left == 0) {
            result.won = true;
            result.seconds_left = left;
            result.story = "won at " + story.str();
            break;
        }
    }
    set_input_devices(nullptr);
    if (result.story.empty())
        result.story = "still rolling at " + story.str();
    return result;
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

    std::unique_ptr<CBall> ball(new CBall);
    const PlayResult result = play_route(level, *map, *ball);
    EXPECT_TRUE(result.won) << shipped.source << ": " << result.story << "\n"
                            << draw_track(level, legend, result);
    std::cout << "[ " << shipped.test_name << " ] " << result.story << ", score " << ball->score << "\n";
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelWinnabilityTest, ::testing::ValuesIn(shipped_levels()),
                         [](const ::testing::TestParamInfo<ShippedLevel> &info) { return info.param.test_name; });

// What ships: at least five single levels and a campaign of at least eight
// levels that together use every tile type of the tile set, each level with a
// background picture of its own number.
TEST(ShippedLevelsTest, EnoughLevelsWithBackgroundsAndTheCampaignUsesEveryTileType)
{
    ensure_allegro();
    int singles = 0;
    std::map<std::string, std::set<int>> used_by_campaign;
    std::map<std::string, int> campaign_levels;
    DATAFILE *backgrounds = load_datafile((game_dir() + "/backgr.dat").c_str());
    ASSERT_NE(backgrounds, nullptr);
    for (const ShippedLevel &shipped : shipped_levels()) {
        std::unique_ptr<CTileMap> map(new CTileMap);
        ASSERT_FALSE(map->load_map(shipped.level_file.c_str())) << shipped.level_file;
        const std::string background = "B" + std::to_string(map->background) + "_BMP";
        EXPECT_NE(find_datafile_object(backgrounds, background.c_str()), nullptr)
            << shipped.source << ": no background " << background;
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
    ASSERT_TRUE(read_configured_tile_types(TILESET_CFG, configured));
    for (const auto &campaign : campaign_levels) {
        EXPECT_GE(campaign.second, 8) << campaign.first;
        for (int tile : configured)
            EXPECT_EQ(used_by_campaign[campaign.first].count(tile), 1u)
                << campaign.first << " never uses tile type " << tile;
    }
}

}  // namespace
