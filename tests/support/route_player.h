#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

class CTileMap;

// A point that a level's winning route passes: the ball's middle in world
// pixels, and the fastest the ball may go while heading there (pixels a tick).
struct CRoutePoint {
    double x;
    double y;
    double max_speed;
};

struct CRoutePlay {
    bool won = false;
    int seconds_left = 0;
    int score = 0;
    std::string story;                          // where and how the play ended
    std::vector<int> track;                     // the input bit set of every logic tick played
    std::set<std::pair<int, int>> cells_visited;  // cells under the ball's middle
};

// Plays a loaded level (its tile set loaded too) with a fresh real ball steered
// along the route, one input bit set per logic tick, the way the game's logic
// tick runs: the clock first, then the ball, time-up before the exit, and an
// exit only once no indispensable tile is left. Needs the library started.
CRoutePlay play_route(CTileMap &map, const std::vector<CRoutePoint> &route);

// The track as the level driver reads it: "count*bits" runs, one a line.
std::string track_text(const std::vector<int> &track);
