#pragma once

// Where the faces of a tile land on the screen, apart from the library's 3D
// scene, so that the layout can be checked without reading pixels.

struct TileCorner {
    float x, y;
    float z;  // depth: the scene shows the smaller depth in front
};

struct TileFace {
    TileCorner corner[4];  // textured (0,0), (pw,0), (pw,ph), (0,ph) in this order
};

struct TileFaces {
    int count;
    TileFace face[5];  // a block: top, north, south, west, east
};

// Depths of the scene: raised tops in front, prizes above the floor.
const float TOP_DEPTH = 0.1f;
const float PRIZE_DEPTH = 0.15f;
const float FLOOR_DEPTH = 1.0f;

// The faces of a tile whose picture is pw x ph, with its cell's top-left corner
// at (x, y) on a bw x bh bitmap. Tops lean away from the bitmap's middle, so
// blocks seem to stand up towards the viewer.
TileFaces tile_faces(int x, int y, int pw, int ph, int bw, int bh, bool solid, bool prize, int layer);

// Visits the cells that touch a w x h view whose top-left corner shows world
// position (scroll_x, scroll_y), row by row: visit(cell_x, cell_y, screen_x,
// screen_y, in_map). Cells just past the map's right and bottom edge are
// visited with in_map false, so the editor can still mark them.
template <typename Visit>
void for_each_visible_cell(int scroll_x, int scroll_y, int w, int h, Visit visit)
{
    const int tile = 64;
    const int world = 256 * tile;
    int sy = -(scroll_y % tile);
    for (int py = scroll_y; py <= scroll_y + h + tile - 1; py += tile, sy += tile) {
        int sx = -(scroll_x % tile);
        for (int px = scroll_x; px <= scroll_x + w + tile - 1; px += tile, sx += tile) {
            // Callers never scroll above or left of the map; should one do so,
            // those cells count as outside and no grid entry is read for them.
            bool in_map = px >= 0 && py >= 0 && px < world && py < world;
            if (!in_map && px > world)
                break;
            visit(px / tile, py / tile, sx, sy, in_map);
        }
        if (py > world)
            return;
    }
}
