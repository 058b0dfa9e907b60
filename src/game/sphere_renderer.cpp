#include "game/sphere_renderer.h"

void make_sphere_matrix(MATRIX *out, fixed a, fixed b, fixed c)
{
    MATRIX tilt;
    MATRIX spin;
    get_rotation_matrix(&tilt, b, 0, c);
    get_y_rotate_matrix(&spin, a);
    matrix_mul(&tilt, &spin, out);
}

namespace {

// The library's itofix shifts left, which is undefined for the negative
// coordinates left of and above the centre; the product is the same value.
fixed coordinate_to_fixed(int v)
{
    return v * 65536;
}

// Half the width of the disc's row y, rounded by the library's fixtoi. The top
// row comes out empty, so the disc is drawn on rows -r to r - 1 only.
int row_half_width(int y, int r)
{
    return fixtoi(r * fixsin(fixacos(coordinate_to_fixed(y) / r)));
}

// The texture pixel on the sphere's surface point (X, Y, Z), already turned.
int texture_pixel(BITMAP *tex, fixed X, fixed Y, fixed Z, fixed R, int r)
{
    // Keeping the low 24 bits folds the arc tangent's -128..128 into 0..256.
    fixed lon = fixatan2(fixdiv(X, R), fixdiv(Z, R)) & 0xFFFFFF;
    fixed lat = itofix(64) + fixasin(Y / r);
    int u = ((tex->w - 1) * fixtoi(lon)) / 256;
    int v = ((tex->h - 1) * fixtoi(lat)) / 128;
    return getpixel(tex, u, v);
}

}  // namespace

void draw_textured_sphere(BITMAP *dst, int cx, int cy, int r, BITMAP *tex, MATRIX *m)
{
    if (r <= 0)
        return;
    const fixed R = itofix(r);
    const int r_squared = r * r * 65536;
    for (int y = -r; y < r; y++) {
        const int half = row_half_width(y, r);
        const int y_squared = y * y * 65536;
        // One pixel more left of the centre column than right of it.
        for (int x = 1 - half; x <= half - 2; x++) {
            fixed zs = fixsqrt(r_squared - x * x * 65536 - y_squared);
            fixed X, Y, Z;
            apply_matrix(m, coordinate_to_fixed(x), coordinate_to_fixed(y), zs, &X, &Y, &Z);
            putpixel(dst, cx + x, cy + y, texture_pixel(tex, X, Y, Z, R, r));
        }
    }
}
