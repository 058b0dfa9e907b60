#pragma once

#include "tile_legend.h"

#include <string>
#include <vector>

// A point of a level's winning route, in grid cells of its source: column and
// row of a cell's middle (fractions move it inside the cell), and the fastest
// the ball may go while it heads there (pixels per tick).
struct CWaypoint {
    double column;
    double row;
    double max_speed;
};

// One level as its designer writes it: a few "key: value" lines, the grid of
// each layer as lines framed by '|', and the route that wins it.
//
//     time: 1:30          minutes:seconds on the level clock
//     background: 2       picture B2_BMP of backgr.dat (default 0)
//     music: 0            music number (default 0)
//     origin: 16 16       map cell of the grids' top-left character (default 16 16)
//     layer 0:            floor and walls, one legend character per cell
//       |#####|
//       |#---#|
//     layer 1:            prizes; exactly one 'S' marks the start cell
//       |.....|
//       |.S.c.|
//     route: 1,1 3,1@4    waypoints "column,row" with an optional "@speed"
//
// Lines starting with '#' (and blank lines) outside the grids are comments.
class CLevelSource {
public:
    static constexpr int MAP_SIZE = 256;
    static const double DEFAULT_MAX_SPEED;

    // False with `error` set ("line N: ...") on any mistake of the source.
    // One parse per object: a second one would add to the first one's grids.
    bool parse(const std::string &text, const CTileLegend &legend, std::string &error);

    // Tile type of a map cell (x, y) on layer 0 or 1, as the level file holds it.
    int map_tile(int x, int y, int layer) const;

    int time_minutes = 0;
    int time_seconds = 0;
    int background = 0;
    int music = 0;
    int origin_x = 16;
    int origin_y = 16;
    int start_x = 0;  // map cell
    int start_y = 0;
    std::vector<CWaypoint> route;

private:
    bool parse_key(const std::string &key, const std::string &value, std::string &error);
    bool parse_route(const std::string &value, std::string &error);
    bool check_grids(const CTileLegend &legend, std::string &error);

    std::vector<std::string> grid_rows[2];
    std::vector<int> grid_line_numbers[2];
    std::vector<std::vector<int>> tiles[2];  // [layer][row][column]
    bool has_time = false;
};
