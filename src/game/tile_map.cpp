#include "game/tile_map.h"

#include "core/datafile_check.h"
#include "game/tile_drawing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char LEVEL_MAGIC[] = "666MAP";
const int MAGIC_SIZE = 6;
const int FILLER_SIZE = CTileMap::LEVEL_FILE_SIZE - CTileMap::LEVEL_FILE_DATA_SIZE;

// Writes the low 8 bits; false once the packfile reports an error.
bool put_byte(PACKFILE *f, int value)
{
    return pack_putc(value & 0xFF, f) != EOF;
}

bool is_regular_file_or_missing(const char *path)
{
    struct stat info;
    if (stat(path, &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

// The real file behind `file`, so that saving through a symbolic link
// replaces the level it points to and leaves the link alone.
std::string save_target(const char *file)
{
    char resolved[PATH_MAX];
    if (realpath(file, resolved))
        return resolved;
    return file;
}

// Reserves a fresh name in the folder of `target` for writing the new level
// into; short, so that it fits wherever the level's own name fits.
bool reserve_temp_beside(const std::string &target, std::string &temp)
{
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    for (int attempt = 0; attempt < 100; attempt++) {
        temp = folder + ".rolvi_save_" + std::to_string(getpid()) + "_" + std::to_string(attempt);
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

}  // namespace

CTileMap::CTileMap()
{
    clear_map();
    ticks_per_second = 30;
}

CTileMap::~CTileMap()
{
    tile_set.unload_all();
}

void CTileMap::clear_map()
{
    memset(grid, 0, sizeof grid);
    start_x = 128;
    start_y = 128;
    indispensable_left = 0;
    time_minutes = 60;
    time_seconds = 0;
    background = 0;
    music = 0;
    tick_countdown = -1;
}

int CTileMap::get_tile(int x, int y, int layer)
{
    if (x < 0 || x >= MAP_SIZE || y < 0 || y >= MAP_SIZE || layer < 0 || layer >= LAYERS)
        return -1;
    return grid[x][y][layer];
}

void CTileMap::set_tile(int x, int y, int layer, int tile)
{
    if (x < 0 || x >= MAP_SIZE || y < 0 || y >= MAP_SIZE || layer < 0 || layer >= LAYERS)
        return;
    grid[x][y][layer] = tile;
}

bool CTileMap::is_passable(int x, int y, int layer)
{
    int tile = get_tile(x, y, layer);
    if (tile < 0)
        return false;
    // Cells hold 0..255 unless a caller stored something else; such a value
    // names no tile type, so nothing blocks the ball there.
    if (tile >= TILE_TYPES)
        return true;
    return !tile_types[tile].solid;
}

bool CTileMap::load_map(const char *file)
{
    indispensable_left = 0;

    // A campaign's level is read from inside a datafile, which must be sound.
    if (!packfile_name_is_safe(file))
        return true;
    PACKFILE *f = pack_fopen(file, "r");
    if (!f)
        return true;

    for (int i = 0; i < MAGIC_SIZE; i++) {
        if (pack_getc(f) != (unsigned char)LEVEL_MAGIC[i]) {
            pack_fclose(f);
            return true;
        }
    }

    start_x = pack_getc(f);
    start_y = pack_getc(f);
    time_minutes = pack_getc(f);
    time_seconds = pack_getc(f);

    for (int layer = 0; layer < LAYERS; layer++) {
        for (int x = 0; x < MAP_SIZE; x++) {
            for (int y = 0; y < MAP_SIZE; y++) {
                int tile = pack_feof(f) ? EOF : pack_getc(f);
                // A read error shows as EOF without the end flag; either way
                // the level is incomplete.
                if (tile == EOF) {
                    pack_fclose(f);
                    return true;
                }
                grid[x][y][layer] = tile;
                if (layer == 1 && tile_types[tile].indispensable)
                    indispensable_left++;
            }
        }
    }

    background = pack_getc(f);
    music = pack_getc(f);

    pack_fclose(f);
    return false;
}

namespace {

bool write_level(PACKFILE *f, const CTileMap &map)
{
    bool ok = true;
    for (int i = 0; i < MAGIC_SIZE; i++)
        ok = put_byte(f, LEVEL_MAGIC[i]) && ok;
    ok = put_byte(f, map.start_x) && ok;
    ok = put_byte(f, map.start_y) && ok;
    ok = put_byte(f, map.time_minutes) && ok;
    ok = put_byte(f, map.time_seconds) && ok;
    for (int layer = 0; layer < CTileMap::LAYERS && ok; layer++)
        for (int x = 0; x < CTileMap::MAP_SIZE && ok; x++)
            for (int y = 0; y < CTileMap::MAP_SIZE && ok; y++)
                ok = put_byte(f, map.grid[x][y][layer]);
    ok = put_byte(f, map.background) && ok;
    ok = put_byte(f, map.music) && ok;
    // Filler nobody reads, so that every level file has the same size.
    for (int i = 0; i < FILLER_SIZE && ok; i++)
        ok = put_byte(f, 64 + rand() % 128);
    ok = !pack_ferror(f) && ok;
    return ok;
}

// Writes to `path` directly; true on any failure, closing included.
bool write_level_file(const char *path, const CTileMap &map)
{
    PACKFILE *f = pack_fopen(path, "w");
    if (!f)
        return true;
    bool ok = write_level(f, map);
    ok = pack_fclose(f) == 0 && ok;
    return !ok;
}

}  // namespace

bool CTileMap::save_map(const char *file)
{
    // Devices and pipes cannot be replaced; write into them as they are.
    if (!is_regular_file_or_missing(file))
        return write_level_file(file, *this);

    // The new level goes beside the old one and replaces it only when it was
    // written completely, so a full disk never costs the designer the old file.
    std::string target = save_target(file);
    std::string temp;
    if (!reserve_temp_beside(target, temp))
        return true;
    struct stat old_file;
    if (stat(target.c_str(), &old_file) == 0)
        chmod(temp.c_str(), old_file.st_mode & 07777);
    if (write_level_file(temp.c_str(), *this) || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return true;
    }
    return false;
}

void CTileMap::update_time()
{
    if (--tick_countdown >= 0)
        return;
    tick_countdown = ticks_per_second;
    if (--time_seconds >= 0)
        return;
    if (--time_minutes >= 0) {
        time_seconds = 59;
        return;
    }
    time_minutes = 0;
    time_seconds = 0;
}

bool CTileMap::load_tile_set(const char *file)
{
    tile_set.unload_all();
    if (tile_set.load_datafile(file))
        return true;

    DATAFILE *config_entry = tile_set.get_resource("TILE_SET_CFG_TXT", DAT_DATA);
    if (!config_entry || !config_entry->dat)
        return true;

    // The tile set's text is the library's configuration only while it is
    // read; the player's settings are current again afterwards.
    push_config_state();
    set_config_data(static_cast<const char *>(config_entry->dat), config_entry->size);
    for (int n = 1; n < TILE_TYPES; n++)
        tile_types[n].load_from_config(n, &tile_set);
    pop_config_state();
    return false;
}

void CTileMap::dump_tile_set_config(const char *file)
{
    push_config_state();
    set_config_file(file);
    for (int n = 1; n < TILE_TYPES; n++)
        tile_types[n].save_to_config(n);
    // Popping writes the file back, keeping whatever else it held.
    pop_config_state();
}

void CTileMap::free_tile_set()
{
    tile_set.unload_all();
}

void CTileMap::draw_map(BITMAP *bmp, int scroll_x, int scroll_y, int w, int h, int layer, bool editor)
{
    if (layer < 0 || layer >= LAYERS)
        return;

    const int grey = makecol(128, 128, 128);
    for_each_visible_cell(scroll_x, scroll_y, w, h, [&](int cell_x, int cell_y, int sx, int sy, bool in_map) {
        if (in_map) {
            int tile = grid[cell_x][cell_y][layer];
            if (tile > 0 && tile < TILE_TYPES)
                tile_types[tile].draw_tile(bmp, sx, sy, editor, layer);
        }
        if (!editor)
            return;
        rect(bmp, sx, sy, sx + TILE_SIZE, sy + TILE_SIZE, grey);
        if (cell_x == start_x && cell_y == start_y) {
            circle(bmp, sx + 32, sy + 32, 32, makecol(0, 0, 255));
            circle(bmp, sx + 32, sy + 32, 21, makecol(255, 0, 0));
            circle(bmp, sx + 32, sy + 32, 16, makecol(0, 255, 0));
        }
    });
}
