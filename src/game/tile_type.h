#pragma once

#include <allegro.h>

class CWDatafile;

// One kind of tile of a tile set: its picture, its sound and how it acts on
// the ball. A plain record read directly by the drawing, the ball and the
// editor; the picture and sample belong to the tile set's datafile.
class CTileType {
public:
    static const int NAME_SIZE = 512;

    CTileType();

    // Fills every field from section "TILE_<n>" of the current configuration
    // and looks the picture and sample up in `tile_set`.
    void load_from_config(int n, CWDatafile *tile_set);
    // Writes every field into section "TILE_<n>" of the current configuration.
    void save_to_config(int n);

    // Queues the tile's polygons into the 3D scene started on `bmp`, with the
    // cell's top-left corner at (x, y). In the editor a tile without picture
    // shows a red cross instead.
    void draw_tile(BITMAP *bmp, int x, int y, bool editor, int layer);

    BITMAP *sprite;
    char spr_name[NAME_SIZE];
    SAMPLE *sample;
    char sound_name[NAME_SIZE];
    bool exit_level;
    bool solid;
    float bounce_factor;
    float adx, ady, adz;
    float mdx, mdy, mdz;
    int score;
    bool indispensable;
    bool is_a_prize;
};
