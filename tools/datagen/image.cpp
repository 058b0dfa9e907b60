/*
 * A floating-point RGB picture with a see-through flag per pixel, colour helpers, drawing
 * primitives, and a writer to a 24-bit BMP through Allegro. The fill and line primitives all draw
 * through blend, which clips to the picture, ignores alpha of zero or less, and treats see-through
 * pixels on its own terms, while set always makes a pixel opaque. save writes see-through pixels
 * as magenta (255, 0, 255) and moves any painted pixel that rounds to magenta to green 1, so only
 * see-through pixels come out magenta.
 */
#include "image.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

Rgb rgb(int r, int g, int b)
{
    return Rgb{r / 255.0f, g / 255.0f, b / 255.0f};
}

Rgb mix(Rgb a, Rgb b, float t)
{
    // t is not clamped: 0 gives a, 1 gives b, and values outside 0..1 extrapolate past them.
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, float f)
{
    return Rgb{c.r * f, c.g * f, c.b * f};
}

Rgb add(Rgb a, Rgb b)
{
    return Rgb{a.r + b.r, a.g + b.g, a.b + b.b};
}

// Both vectors hold width * height entries, and every pixel starts opaque with the fill colour.
Image::Image(int width, int height, Rgb fill)
    : w(width), h(height), pixels(width * height, fill), see_through(width * height, false)
{
}

void Image::set(int x, int y, Rgb c)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    pixels[index(x, y)] = c;
    see_through[index(x, y)] = false;
}

void Image::blend(int x, int y, Rgb c, float alpha)
{
    if (x < 0 || y < 0 || x >= w || y >= h || alpha <= 0.0f)
        return;
    alpha = std::min(alpha, 1.0f);
    int i = index(x, y);
    // A see-through pixel has no colour to mix with, so it either takes c outright, when alpha is
    // at least 0.5, or stays see-through.
    if (see_through[i]) {
        // Edges of shapes on a see-through ground: opaque once mostly covered.
        if (alpha >= 0.5f) {
            pixels[i] = c;
            see_through[i] = false;
        }
        return;
    }
    pixels[i] = mix(pixels[i], c, alpha);
}

void Image::blend_wrapped(int x, int y, Rgb c, float alpha)
{
    // The double modulo maps negative coordinates too, for example x = -1 becomes 255 when w is
    // 256.
    blend(((x % w) + w) % w, ((y % h) + h) % h, c, alpha);
}

void Image::set_transparent(int x, int y, bool on)
{
    if (x >= 0 && y >= 0 && x < w && y < h)
        see_through[index(x, y)] = on;
}

void Image::make_all_transparent()
{
    std::fill(see_through.begin(), see_through.end(), true);
}

void Image::fill_circle(float cx, float cy, float radius, Rgb c, float alpha)
{
    int x0 = (int)std::floor(cx - radius - 1), x1 = (int)std::ceil(cx + radius + 1);
    int y0 = (int)std::floor(cy - radius - 1), y1 = (int)std::ceil(cy + radius + 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage is 1 for pixel centres more than half a pixel inside the radius, 0 for
            // those more than half a pixel outside, and linear in between.
            float cover = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0)
                blend(x, y, c, cover * alpha);
        }
}

void Image::fill_rect(int x0, int y0, int x1, int y1, Rgb c, float alpha)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            blend(x, y, c, alpha);
}

void Image::fill_polygon(const std::vector<float> &xy, Rgb c, float alpha)
{
    // The list holds x, y pairs; a trailing odd value is ignored, and fewer than three points draw
    // nothing.
    size_t n = xy.size() / 2;
    if (n < 3)
        return;
    float minx = xy[0], maxx = xy[0], miny = xy[1], maxy = xy[1];
    for (size_t i = 0; i < n; i++) {
        minx = std::min(minx, xy[2 * i]);
        maxx = std::max(maxx, xy[2 * i]);
        miny = std::min(miny, xy[2 * i + 1]);
        maxy = std::max(maxy, xy[2 * i + 1]);
    }
    auto inside = [&](float px, float py) {
        bool in = false;
        // Even-odd rule: counts the edges crossed by a ray running right from the point; the first
        // straddle test also guarantees yj - yi is not zero.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
    for (int y = (int)std::floor(miny); y <= (int)std::ceil(maxy); y++)
        for (int x = (int)std::floor(minx); x <= (int)std::ceil(maxx); x++) {
            // Sixteen subsamples per pixel; alpha is scaled by the fraction that fall inside.
            int hits = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                    hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            if (hits)
                blend(x, y, c, alpha * hits / 16.0f);
        }
}

void Image::draw_line(float x0, float y0, float x1, float y1, float thickness, Rgb c, float alpha)
{
    float dx = x1 - x0, dy = y1 - y0;
    float len = std::hypot(dx, dy);
    if (len <= 0)
        return;
    // A normal vector of half the thickness, added on one side and subtracted on the other, makes
    // the line a four-cornered polygon.
    float nx = -dy / len * thickness / 2, ny = dx / len * thickness / 2;
    fill_polygon({x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny}, c, alpha);
}

namespace {
int channel(float v)
{
    // Rounds and clamps, so values pushed past 0..1 by mix or add saturate at 0 or 255.
    return std::clamp((int)std::lround(v * 255.0f), 0, 255);
}
}  // namespace

void Image::save(const std::string &path) const
{
    BITMAP *bmp = create_bitmap_ex(24, w, h);
    if (!bmp)
        throw std::runtime_error("out of memory for " + path);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int colour;
            if (see_through[index(x, y)]) {
                colour = makecol24(255, 0, 255);
            } else {
                Rgb c = pixels[index(x, y)];
                int r = channel(c.r), g = channel(c.g), b = channel(c.b);
                if (r == 255 && g == 0 && b == 255)
                    g = 1;
                colour = makecol24(r, g, b);
            }
            putpixel(bmp, x, y, colour);
        }
    int failed = save_bmp(path.c_str(), bmp, NULL);
    // The bitmap is freed before the error is thrown, so it is released whether or not saving
    // fails.
    destroy_bitmap(bmp);
    if (failed)
        throw std::runtime_error("cannot write " + path);
}
