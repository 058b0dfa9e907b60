#pragma once

#include "core/datafile/datafile.h"
#include "game/tile_type.h"

#include <allegro.h>

// The level: a 256 x 256 grid on two layers (0 floor and walls, 1 prizes and
// other tiles lying on the floor), the level's start cell, clock, background
// and music, and the tile set whose types the grid indexes.
class CTileMap {
public:
    static const int MAP_SIZE = 256;
    static const int LAYERS = 2;
    static const int TILE_TYPES = 256;
    static const int TILE_SIZE = 64;
    // Every level file is written at this size: the level fills the first
    // LEVEL_FILE_DATA_SIZE bytes, the rest is filler that nothing reads.
    static const int LEVEL_FILE_SIZE = 132000;
    static const int LEVEL_FILE_DATA_SIZE = 131084;

    CTileMap();
    ~CTileMap();

    CTileMap(const CTileMap &) = delete;
    CTileMap &operator=(const CTileMap &) = delete;

    void clear_map();

    // -1 / nothing / false for a cell or layer outside the map.
    int get_tile(int x, int y, int layer);
    void set_tile(int x, int y, int layer, int tile);
    bool is_passable(int x, int y, int layer);

    // True on failure.
    bool load_map(const char *file);
    bool save_map(const char *file);

    // One logic tick of the level clock.
    void update_time();

    // True on failure.
    bool load_tile_set(const char *file);
    // Reads the tile types 1..255 from a tile set's text, with their pictures
    // and sounds looked up in the loaded tile set.
    void read_tile_types(const char *text, int size);
    bool dump_tile_set_config(const char *file);
    void free_tile_set();

    // Queues one layer of the part of the map seen from world position
    // (scroll_x, scroll_y) in a w x h view into the 3D scene started on `bmp`.
    void draw_map(BITMAP *bmp, int scroll_x, int scroll_y, int w, int h, int layer, bool editor);

    int grid[MAP_SIZE][MAP_SIZE][LAYERS];
    CTileType tile_types[TILE_TYPES];
    CWDatafile tile_set;
    int background;
    int music;
    int indispensable_left;
    int time_minutes;
    int time_seconds;
    int ticks_per_second;
    int tick_countdown;
    int start_x;
    int start_y;
};
