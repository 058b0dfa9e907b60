/*
 * Works out the screen corners of a tile's faces for the 3D scene. A solid tile gives five quads:
 * a top leaned away from the bitmap's middle and grown, plus four sides down to the floor. Other
 * tiles give one flat quad.
 */
#include "game/tile_drawing.h"

namespace {

TileFace make_face(const TileCorner &a, const TileCorner &b, const TileCorner &c, const TileCorner &d)
{
    TileFace face;
    face.corner[0] = a;
    face.corner[1] = b;
    face.corner[2] = c;
    face.corner[3] = d;
    return face;
}

// Pushes a cell's top away from the bitmap's middle: 32 pixels at the edge, none
// in the middle.
float lean(int position, int picture_size, int bitmap_size)
{
    // On a 640-wide bitmap with a 64-wide picture, position 288 gives offset 0 and no lean.
    // Position 576 gives offset 288 and a lean of 32 * 288 / 320 = 28.8.
    int offset = position + picture_size / 2 - bitmap_size / 2;
    return float(32.0 * offset / (bitmap_size * 0.5));
}

}  // namespace

TileFaces tile_faces(int x, int y, int pw, int ph, int bw, int bh, bool solid, bool prize, int layer)
{
    // Non-prize tops grow by 5 pixels on every side, so a raised top overhangs its base.
    const double growth = prize ? 0.0 : 5.0;
    const double lx = lean(x, pw, bw);
    const double ly = lean(y, ph, bh);

    const TileCorner b0 = {float(x), float(y), FLOOR_DEPTH};
    const TileCorner b1 = {float(x + pw), float(y), FLOOR_DEPTH};
    const TileCorner b2 = {float(x + pw), float(y + ph), FLOOR_DEPTH};
    const TileCorner b3 = {float(x), float(y + ph), FLOOR_DEPTH};

    const TileCorner t0 = {float(x + lx - growth), float(y + ly - growth), TOP_DEPTH};
    const TileCorner t1 = {float(x + pw + lx + growth), float(y + ly - growth), TOP_DEPTH};
    const TileCorner t2 = {float(x + pw + lx + growth), float(y + ph + ly + growth), TOP_DEPTH};
    const TileCorner t3 = {float(x + lx - growth), float(y + ph + ly + growth), TOP_DEPTH};

    TileFaces faces;
    // Each side face pairs two top corners with their floor corners, in the texture order top,
    // north, south, west, east.
    if (solid) {
        faces.count = 5;
        faces.face[0] = make_face(t0, t1, t2, t3);
        faces.face[1] = make_face(t0, t1, b1, b0);
        faces.face[2] = make_face(b3, b2, t2, t3);
        faces.face[3] = make_face(b0, t0, t3, b3);
        faces.face[4] = make_face(b1, t1, t2, b2);
        return faces;
    }

    faces.count = 1;
    if (prize) {
        // Prizes lie flat just above the floor, on whatever layer they are.
        faces.face[0] = make_face(b0, b1, b2, b3);
        for (TileCorner &corner : faces.face[0].corner)
            corner.z = PRIZE_DEPTH;
    } else if (layer == 0) {
        faces.face[0] = make_face(b0, b1, b2, b3);
    } else {
        faces.face[0] = make_face(t0, t1, t2, t3);
    }
    return faces;
}
