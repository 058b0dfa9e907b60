/*
 * Holds a level's two-layer grid with its tile types, clock and start cell. It reads and writes
 * the level file: six magic bytes, four header bytes, the grid layer by layer with x outer and y
 * inner, then background and music bytes, padded with filler. The tile set comes from a datafile
 * whose config text fills the tile types. draw_map walks the visible cells and queues their faces
 * into the 3D scene.
 */
#include "game/tile_map.h"

#include "core/config/config_text.h"
#include "core/files/replace_file.h"
#include "game/campaign_levels.h"
#include "game/tile_drawing.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char LEVEL_MAGIC[] = "666MAP";
const int MAGIC_SIZE = 6;
// 6 magic + 4 header + 2 * 256 * 256 grid + 2 bytes = 131084, leaving 916 filler bytes.
const int FILLER_SIZE = CTileMap::LEVEL_FILE_SIZE - CTileMap::LEVEL_FILE_DATA_SIZE;

}  // namespace

CTileMap::CTileMap()
{
    clear_map();
    // Because update_time reloads tick_countdown with this value and fires only when it passes
    // below zero, each clock second takes 31 calls.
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
    // Starting below zero makes the first update_time call tick the clock at once.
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

namespace {

// The bytes of a level file from the front; EOF past the end, as the
// library's readers give.
class LevelBytes {
public:
    explicit LevelBytes(const std::string &bytes) : bytes(bytes) {}

    // The cast keeps bytes 0..255 apart from EOF.
    int next() { return at < bytes.size() ? (unsigned char)bytes[at++] : EOF; }

private:
    // Holds only a reference, so the string must outlive this reader, as the local in load_map
    // does.
    const std::string &bytes;
    size_t at = 0;
};

}  // namespace

bool CTileMap::load_map(const char *file)
{
    // The count is rebuilt from the file. A failed load may leave the grid partly overwritten.
    indispensable_left = 0;

    std::string bytes;
    if (!read_level_file(file, bytes))
        return true;
    LevelBytes level(bytes);

    for (int i = 0; i < MAGIC_SIZE; i++)
        if (level.next() != (unsigned char)LEVEL_MAGIC[i])
            return true;

    start_x = level.next();
    start_y = level.next();
    time_minutes = level.next();
    time_seconds = level.next();

    for (int layer = 0; layer < LAYERS; layer++) {
        for (int x = 0; x < MAP_SIZE; x++) {
            for (int y = 0; y < MAP_SIZE; y++) {
                int tile = level.next();
                // The level is incomplete.
                if (tile == EOF)
                    return true;
                grid[x][y][layer] = tile;
                // Only layer 1 is counted; while this count is above zero, a reached exit does not
                // end the level.
                if (layer == 1 && tile_types[tile].indispensable)
                    indispensable_left++;
            }
        }
    }

    background = level.next();
    music = level.next();
    return false;
}

namespace {

// The level file's bytes: every value as its low 8 bits.
std::string level_file_bytes(const CTileMap &map)
{
    std::string bytes(LEVEL_MAGIC, MAGIC_SIZE);
    bytes.reserve(CTileMap::LEVEL_FILE_SIZE);
    // Each value keeps only its low 8 bits; a start_x of 300 is saved as 44.
    for (int value : {map.start_x, map.start_y, map.time_minutes, map.time_seconds})
        bytes += char(value);
    for (int layer = 0; layer < CTileMap::LAYERS; layer++)
        for (int x = 0; x < CTileMap::MAP_SIZE; x++)
            for (int y = 0; y < CTileMap::MAP_SIZE; y++)
                bytes += char(map.grid[x][y][layer]);
    bytes += char(map.background);
    bytes += char(map.music);
    // Filler nobody reads, so that every level file has the same size.
    for (int i = 0; i < FILLER_SIZE; i++)
        bytes += char(64 + rand() % 128);
    return bytes;
}

}  // namespace

bool CTileMap::save_map(const char *file)
{
    // A nonzero result from replace_file is reported as failure.
    return replace_file(file, level_file_bytes(*this)) != 0;
}

void CTileMap::update_time()
{
    // After the reload, it takes 30 more calls counting down to zero and one past it before the
    // clock moves again.
    if (--tick_countdown >= 0)
        return;
    tick_countdown = ticks_per_second;
    if (--time_seconds >= 0)
        return;
    if (--time_minutes >= 0) {
        time_seconds = 59;
        return;
    }
    // Once both parts run out, the clock stays at 0:00 on every later tick.
    time_minutes = 0;
    time_seconds = 0;
}

bool CTileMap::load_tile_set(const char *file)
{
    // Unloading first means a failed load leaves no tile set from before.
    tile_set.unload_all();
    if (tile_set.load_datafile(file))
        return true;

    DATAFILE *config_entry = tile_set.get_resource("TILE_SET_CFG_TXT", DAT_DATA);
    if (!config_entry || !config_entry->dat)
        return true;

    // The tile types are read only once the config entry is found.
    read_tile_types(static_cast<const char *>(config_entry->dat), config_entry->size);
    return false;
}

void CTileMap::read_tile_types(const char *text, int size)
{
    // The tile set's text is the library's configuration only while it is
    // read; the player's settings are current again afterwards.
    push_config_state();
    use_config_text(text, size, "TILE_SET_CFG_TXT");
    // Type 0 is never read and stays as constructed. draw_map treats it as an empty cell.
    for (int n = 1; n < TILE_TYPES; n++)
        tile_types[n].load_from_config(n, &tile_set);
    pop_config_state();
}

bool CTileMap::dump_tile_set_config(const char *file)
{
    auto write_every_type = [this] {
        for (int n = 1; n < TILE_TYPES; n++)
            tile_types[n].save_to_config(n);
    };
    // Whatever else the file held stays in it.
    return edit_config_file(file, write_every_type) != 0;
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
            // Cell value 0 and values outside the type table draw nothing.
            if (tile > 0 && tile < TILE_TYPES)
                tile_types[tile].draw_tile(bmp, sx, sy, editor, layer);
        }
        if (!editor)
            return;
        // Each outline spans 65 pixels, so neighbouring outlines share their border lines.
        rect(bmp, sx, sy, sx + TILE_SIZE, sy + TILE_SIZE, grey);
        // The start cell is marked with three nested circles centred in the 64-pixel cell.
        if (cell_x == start_x && cell_y == start_y) {
            circle(bmp, sx + 32, sy + 32, 32, makecol(0, 0, 255));
            circle(bmp, sx + 32, sy + 32, 21, makecol(255, 0, 0));
            circle(bmp, sx + 32, sy + 32, 16, makecol(0, 255, 0));
        }
    });
}
