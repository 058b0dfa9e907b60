// levelc: turns one level source of data/levels into a level file.
//
//     levelc --legend LEGEND --tileset TILESET_CFG SOURCE OUTPUT
//
// The level file is written by the game's own tile map, so what the game and
// the editor read is exactly what they write. Its filler bytes come from a
// fixed seed: the same source gives the same file on every build.

#include "level_source.h"
#include "tile_legend.h"
#include "tile_set_sections.h"

#include "game/tile_map.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

const unsigned FILLER_SEED = 1;

bool read_text(const std::string &path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "levelc: %s\n", message.c_str());
    return 1;
}

// Every tile type the level uses must be one the tile set configures.
bool check_tile_types(const CLevelSource &level, const std::set<int> &configured, std::string &error)
{
    for (int layer = 0; layer < 2; ++layer)
        for (int x = 0; x < CLevelSource::MAP_SIZE; ++x)
            for (int y = 0; y < CLevelSource::MAP_SIZE; ++y) {
                const int tile = level.map_tile(x, y, layer);
                if (tile > 0 && configured.count(tile) == 0) {
                    error = "tile type " + std::to_string(tile) + " has no section in the tile set";
                    return false;
                }
            }
    return true;
}

void fill_map(const CLevelSource &level, CTileMap &map)
{
    map.clear_map();
    for (int layer = 0; layer < 2; ++layer)
        for (int x = 0; x < CTileMap::MAP_SIZE; ++x)
            for (int y = 0; y < CTileMap::MAP_SIZE; ++y)
                map.set_tile(x, y, layer, level.map_tile(x, y, layer));
    map.start_x = level.start_x;
    map.start_y = level.start_y;
    map.time_minutes = level.time_minutes;
    map.time_seconds = level.time_seconds;
    map.background = level.background;
    map.music = level.music;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string legend_file, tileset_file, source_file, output_file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--legend" && i + 1 < argc)
            legend_file = argv[++i];
        else if (arg == "--tileset" && i + 1 < argc)
            tileset_file = argv[++i];
        else if (source_file.empty())
            source_file = arg;
        else if (output_file.empty())
            output_file = arg;
        else
            return fail("too many arguments");
    }
    if (legend_file.empty() || tileset_file.empty() || source_file.empty() || output_file.empty())
        return fail("usage: levelc --legend LEGEND --tileset TILESET_CFG SOURCE OUTPUT");

    // No display: only the file and configuration routines are used.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return fail("cannot start the library");

    std::string text, error;
    CTileLegend legend;
    if (!read_text(legend_file, text))
        return fail("cannot read " + legend_file);
    if (!legend.parse(text, error))
        return fail(legend_file + ": " + error);

    std::set<int> configured;
    if (!read_configured_tile_types(tileset_file, configured, error))
        return fail(error);

    CLevelSource level;
    if (!read_text(source_file, text))
        return fail("cannot read " + source_file);
    if (!level.parse(text, legend, error) || !check_tile_types(level, configured, error))
        return fail(source_file + ": " + error);

    std::unique_ptr<CTileMap> map(new CTileMap);
    fill_map(level, *map);
    std::srand(FILLER_SEED);
    if (map->save_map(output_file.c_str()))
        return fail("cannot write " + output_file);
    return 0;
}
