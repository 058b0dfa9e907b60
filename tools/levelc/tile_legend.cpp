/*
 * Maps grid characters to tile types through a 256-entry table indexed by each character's
 * unsigned byte value. The constructor marks every character unknown except '.' and ' ', which
 * mean no tile. `parse` then adds one entry per legend line of the form "character number".
 * `char_for` answers the reverse question by scanning the same table.
 */
#include "tile_legend.h"

#include <cstdlib>
#include <sstream>

namespace {

// These characters carry grid syntax: empty cells, the start mark, row frames and tabs, so none of
// them may name a tile.
bool is_reserved(char c)
{
    return c == '.' || c == ' ' || c == 'S' || c == '|' || c == '\t';
}

}  // namespace

CTileLegend::CTileLegend()
{
    for (int &tile : tile_of_char)
        tile = UNKNOWN;
    tile_of_char[static_cast<unsigned char>('.')] = NO_TILE;
    tile_of_char[static_cast<unsigned char>(' ')] = NO_TILE;
}

bool CTileLegend::parse(const std::string &text, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int line_number = 0;
    while (std::getline(lines, line)) {
        ++line_number;
        // Dropping a trailing carriage return lets files with CRLF line endings parse like plain
        // LF ones.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // '#' is a tile character too: a comment is a '#' followed by a blank
        // or standing alone, a definition is '#' followed by its number.
        std::istringstream fields(line);
        std::string symbol, number;
        fields >> symbol >> number;
        // "# 3" defines '#' as tile 3, while "#", "# note" and "#note" are skipped as comments.
        if (symbol.empty() || (symbol == "#" && (number.empty() || number[0] < '0' || number[0] > '9')) ||
            (symbol[0] == '#' && symbol.size() > 1))
            continue;
        std::ostringstream where;
        where << "line " << line_number << ": ";
        if (symbol.size() != 1) {
            error = where.str() + "a legend line starts with one character, not \"" + symbol + "\"";
            return false;
        }
        char *end = nullptr;
        long tile = std::strtol(number.c_str(), &end, 10);
        // The end pointer rejects trailing text, so "12a" fails here.
        if (number.empty() || *end != '\0' || tile < 1 || tile > 255) {
            error = where.str() + "'" + symbol + "' needs a tile type number from 1 to 255";
            return false;
        }
        const char c = symbol[0];
        if (is_reserved(c)) {
            error = where.str() + "'" + symbol + "' is reserved";
            return false;
        }
        if (tile_for(c) != UNKNOWN) {
            error = where.str() + "'" + symbol + "' is given twice";
            return false;
        }
        // Refusing a second character for one tile type keeps the mapping one-to-one, so
        // `char_for` has a single answer.
        if (char_for(static_cast<int>(tile)) != 0) {
            error = where.str() + "tile type " + number + " already has a character";
            return false;
        }
        tile_of_char[static_cast<unsigned char>(c)] = static_cast<int>(tile);
    }
    return true;
}

int CTileLegend::tile_for(char c) const
{
    return tile_of_char[static_cast<unsigned char>(c)];
}

char CTileLegend::char_for(int tile_type) const
{
    if (tile_type <= 0)
        return 0;
    // This is a linear scan over all 256 bytes, and it returns the first match.
    for (int c = 0; c < 256; ++c)
        if (tile_of_char[c] == tile_type)
            return static_cast<char>(c);
    return 0;
}
