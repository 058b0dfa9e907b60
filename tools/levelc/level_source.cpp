/*
 * Reads a level description into CLevelSource. The text holds "key: value" lines for time,
 * background, music, origin and route, plus layer grids of '|'-bracketed rows turned into tile
 * numbers through a CTileLegend. parse walks the text line by line, handing keys to parse_key and
 * parse_route and collecting grid rows, then check_grids converts the rows and checks the start
 * cell and the bounds. The first problem stops parsing and is returned as text, prefixed with its
 * line where there is one. After conversion, map_tile answers by map cell.
 */
#include "level_source.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

// This speed is given to every waypoint written without "@speed".
const double CLevelSource::DEFAULT_MAX_SPEED = 6.0;

namespace {

// Strips only spaces and tabs. An all-blank string gives "".
std::string trim(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string at_line(int line_number)
{
    std::ostringstream where;
    where << "line " << line_number << ": ";
    return where.str();
}

// A whole decimal number within [low, high], nothing else around it.
bool read_int(const std::string &text, long low, long high, int &out)
{
    // The empty check matters: strtol on "" reads nothing, leaves end at the terminator and
    // returns 0, which would otherwise pass as a valid 0.
    if (text.empty())
        return false;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Trailing text such as "7s" fails here. Out-of-range values fail the bound check, including
    // those strtol clamps on overflow. On failure out is left untouched.
    if (*end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

// A finite number, nothing else around it.
bool read_double(const std::string &text, double &out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // strtod also accepts exponents, while isfinite refuses "inf" and "nan". out is written even
    // when this check fails.
    return *end == '\0' && std::isfinite(out);
}

}  // namespace

bool CLevelSource::parse(const std::string &text, const CTileLegend &legend, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int line_number = 0;
    int layer = -1;  // the grid being read, -1 outside the grids
    std::set<std::string> keys_seen;
    while (std::getline(lines, line)) {
        ++line_number;
        // Drops the carriage return at the end of CRLF text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = trim(line);
        if (trimmed.empty())
            continue;
        // Grid rows are checked before comments and keys. Blank lines and '#' lines keep a grid
        // open, and only a key line closes it.
        if (trimmed[0] == '|') {
            if (layer < 0) {
                error = at_line(line_number) + "a grid line outside \"layer 0:\" or \"layer 1:\"";
                return false;
            }
            const size_t close = trimmed.rfind('|');
            // A row is the text between the first and last '|', or everything after the '|' when
            // there is only one. Spaces inside are kept as cells.
            grid_rows[layer].push_back(close > 0 ? trimmed.substr(1, close - 1) : trimmed.substr(1));
            grid_line_numbers[layer].push_back(line_number);
            continue;
        }
        if (trimmed[0] == '#')
            continue;
        layer = -1;
        const size_t colon = trimmed.find(':');
        if (colon == std::string::npos) {
            error = at_line(line_number) + "expected \"key: value\", found \"" + trimmed + "\"";
            return false;
        }
        std::string key = trim(trimmed.substr(0, colon));
        // Keys match without regard to case, so "Time" and "TIME" both mean time.
        for (char &c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string value = trim(trimmed.substr(colon + 1));
        // route may repeat, each line adding waypoints. Every other key, the two layer keys
        // included, may appear only once.
        if (key != "route" && !keys_seen.insert(key).second) {
            error = at_line(line_number) + "\"" + key + "\" is given twice";
            return false;
        }
        if (key == "layer 0" || key == "layer 1") {
            if (!value.empty()) {
                error = at_line(line_number) + "the grid starts on the line after \"" + key + ":\"";
                return false;
            }
            layer = key == "layer 0" ? 0 : 1;
            continue;
        }
        if (!parse_key(key, value, error)) {
            error = at_line(line_number) + error;
            return false;
        }
    }
    if (!has_time) {
        error = "no \"time:\" given";
        return false;
    }
    return check_grids(legend, error);
}

bool CLevelSource::parse_key(const std::string &key, const std::string &value, std::string &error)
{
    if (key == "time") {
        const size_t colon = value.find(':');
        // Seconds must be exactly two characters after the colon. "1:05" gives 65 seconds, "1:5"
        // is refused, and "0:00" is refused by the zero total.
        if (colon == std::string::npos || !read_int(value.substr(0, colon), 0, 255, time_minutes) ||
            value.size() - colon != 3 || !read_int(value.substr(colon + 1), 0, 59, time_seconds) ||
            time_minutes * 60 + time_seconds == 0) {
            error = "time is minutes:seconds, from 0:01 to 255:59, not \"" + value + "\"";
            return false;
        }
        has_time = true;
        return true;
    }
    if (key == "background" || key == "music") {
        // The ternary picks which member receives the number.
        if (!read_int(value, 0, 255, key == "background" ? background : music)) {
            error = key + " is a number from 0 to 255, not \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (key == "origin") {
        std::istringstream fields(value);
        std::string x, y, extra;
        // Exactly two fields are allowed, since a third makes `extra` non-empty.
        fields >> x >> y >> extra;
        if (!extra.empty() || !read_int(x, 0, MAP_SIZE - 1, origin_x) || !read_int(y, 0, MAP_SIZE - 1, origin_y)) {
            error = "origin is a map column and row from 0 to 255, not \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (key == "route")
        return parse_route(value, error);
    error = "unknown key \"" + key + "\"";
    return false;
}

bool CLevelSource::parse_route(const std::string &value, std::string &error)
{
    std::istringstream fields(value);
    std::string point;
    while (fields >> point) {
        // Each whitespace-separated token becomes one waypoint, appended in order. An empty value
        // adds none and succeeds.
        CWaypoint waypoint{0, 0, DEFAULT_MAX_SPEED};
        std::string place = point;
        const size_t at = point.find('@');
        if (at != std::string::npos) {
            place = point.substr(0, at);
            if (!read_double(point.substr(at + 1), waypoint.max_speed) || waypoint.max_speed <= 0) {
                error = "the speed of waypoint \"" + point + "\" is not a positive number";
                return false;
            }
        }
        const size_t comma = place.find(',');
        // "3.5,7@2" gives column 3.5, row 7 and speed 2. "3,4,5" fails because "4,5" is not a
        // number. Column and row are not range-checked here.
        if (comma == std::string::npos || !read_double(place.substr(0, comma), waypoint.column) ||
            !read_double(place.substr(comma + 1), waypoint.row)) {
            error = "a waypoint is \"column,row\" or \"column,row@speed\", not \"" + point + "\"";
            return false;
        }
        route.push_back(waypoint);
    }
    return true;
}

bool CLevelSource::check_grids(const CTileLegend &legend, std::string &error)
{
    if (grid_rows[0].empty()) {
        error = "no \"layer 0:\" grid";
        return false;
    }
    int starts = 0;
    for (int layer = 0; layer < 2; ++layer) {
        const std::vector<std::string> &rows = grid_rows[layer];
        // Layer 1 may be absent, in which case its tile list stays empty. Rows may differ in
        // length, and each row keeps as many tiles as it has characters.
        tiles[layer].assign(rows.size(), std::vector<int>());
        for (size_t row = 0; row < rows.size(); ++row) {
            const std::string where = at_line(grid_line_numbers[layer][row]);
            // Rows are placed from the origin, so the bounds test is in map cells: origin_x plus
            // the row's length must not exceed MAP_SIZE.
            if (origin_x + static_cast<int>(rows[row].size()) > MAP_SIZE ||
                origin_y + static_cast<int>(row) >= MAP_SIZE) {
                error = where + "the grid reaches past the map's 256 x 256 cells";
                return false;
            }
            for (size_t column = 0; column < rows[row].size(); ++column) {
                const char c = rows[row][column];
                // On layer 1, 'S' marks the start and leaves tile 0 there. On layer 0 it is looked
                // up like any other character, and gets its own message if the legend lacks it.
                if (c == 'S' && layer == 1) {
                    ++starts;
                    start_x = origin_x + static_cast<int>(column);
                    start_y = origin_y + static_cast<int>(row);
                    tiles[layer][row].push_back(0);
                    continue;
                }
                if (legend.tile_for(c) == CTileLegend::UNKNOWN) {
                    std::ostringstream what;
                    // Columns in messages count from 1.
                    what << where << "column " << column + 1 << ": '" << c << "' "
                         << (c == 'S' ? "(the start) belongs on layer 1" : "is not in the legend");
                    error = what.str();
                    return false;
                }
                tiles[layer][row].push_back(legend.tile_for(c));
            }
        }
    }
    // Every 'S' is counted. With several, the later ones have overwritten start_x and start_y, but
    // the level is refused either way.
    if (starts != 1) {
        error = starts == 0 ? "no start cell: put one 'S' on layer 1" : "more than one 'S' on layer 1";
        return false;
    }
    // The start is looked up by map cell and must fall on a non-zero layer 0 tile. A cell past the
    // end of a short row counts as 0.
    if (map_tile(start_x, start_y, 0) == 0) {
        error = "the start cell has no floor on layer 0";
        return false;
    }
    return true;
}

int CLevelSource::map_tile(int x, int y, int layer) const
{
    // 0 means no tile. Any layer other than 0 or 1, and any cell outside that layer's rows, gives
    // 0.
    if (layer < 0 || layer > 1)
        return 0;
    const int column = x - origin_x;
    const int row = y - origin_y;
    const std::vector<std::vector<int>> &rows = tiles[layer];
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 ||
        column >= static_cast<int>(rows[row].size()))
        return 0;
    return rows[row][column];
}
