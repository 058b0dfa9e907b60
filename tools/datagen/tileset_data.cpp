// tileset.dat: the configuration text of data/tileset.cfg as
// TILE_SET_CFG_TXT, and every picture and sound that it names.
#include "art.h"
#include "builders.h"
#include "pack.h"
#include "sound_design.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace {

// Every painter here, bevel and turned work on one T by T cell, and several painters also place
// shapes at fixed pixel positions chosen for 64, such as the rivets at 8 and 56.
const int T = 64;  // a tile cell is 64 pixels square
const float PI = 3.14159265f;

// Raised edges: light from the top left, so tiles read as separate slabs.
void bevel(Image &image, int width, float strength)
{
    // Each pixel is measured to the nearer of the top and left edges and to the nearer of the
    // bottom and right edges. Within `width` of the top-left sides it is blended toward white,
    // fading linearly: with width 3 and strength 0.3, column 0 gets 0.3, column 1 gets 0.2 and
    // column 2 gets 0.1. Otherwise, within `width` of the bottom-right sides, it darkens 1.3 times
    // as much, so the last pixel gets 0.39.
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            int from_top_left = std::min(x, y), from_bottom_right = std::min(T - 1 - x, T - 1 - y);
            // The `<=` gives ties to the light side, so at the top-right and bottom-left corners
            // the light and dark borders meet exactly on the diagonal: (62, 0) is lit and (63, 1)
            // is darkened.
            if (from_top_left < width && from_top_left <= from_bottom_right)
                image.blend(x, y, palette::white, strength * (1 - (float)from_top_left / width));
            else if (from_bottom_right < width)
                image.blend(x, y, palette::black, strength * 1.3f * (1 - (float)from_bottom_right / width));
        }
}

// Blends from `dark` to `light` by fractal noise. `cells` sets how many noise units span the tile,
// since x * cells / T runs from 0 to just under `cells`.
Image noisy(Rgb dark, Rgb light, float cells, uint32_t seed, int octaves = 4)
{
    Image image(T, T);
    TileNoise n(8, seed);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++)
            image.set(x, y, mix(dark, light, n.fractal(x * cells / T, y * cells / T, octaves)));
    return image;
}

// Cuts the noisy base into nine stones around scattered centres. Each pixel finds its nearest and
// second-nearest centre, takes the tint of the nearest, and becomes mortar where the two distances
// are almost equal.
Image stone()
{
    Image image = noisy(rgb(95, 95, 100), rgb(160, 158, 150), 6, 701);
    Random random(702);
    std::vector<std::pair<float, float>> seeds;
    // There is one centre per cell of a 3 by 3 grid, offset within its cell by 0.2 plus 0.6 times
    // random.unit() of the cell width. For unit values from 0 to 1, centre 4 falls in the middle
    // cell with x between about 25.6 and 38.4.
    for (int i = 0; i < 9; i++)
        seeds.push_back({(i % 3 + 0.2f + 0.6f * random.unit()) * T / 3, (i / 3 + 0.2f + 0.6f * random.unit()) * T / 3});
    std::vector<float> tint;
    // tint[i] scales stone i by between 0.8 and 1.15. The tints are drawn only after every centre
    // has been drawn.
    for (size_t i = 0; i < seeds.size(); i++)
        tint.push_back(random.range(0.8f, 1.15f));
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            float d1 = 1e9f, d2 = 1e9f;
            size_t nearest = 0;
            for (size_t i = 0; i < seeds.size(); i++) {
                float d = std::hypot(x - seeds[i].first, y - seeds[i].second);
                if (d < d1) {
                    // The old nearest becomes the second-nearest. Without this step, a closer
                    // centre found later would leave d2 at a farther centre or at 1e9.
                    d2 = d1;
                    d1 = d;
                    nearest = i;
                } else if (d < d2) {
                    d2 = d;
                }
            }
            // d2 - d1 is zero on the line halfway between two centres and grows toward a stone's
            // middle, so it acts as a distance from the stone's edge. Below 1.6 the pixel is
            // mortar, and the shading ramps from 0.75 of the tint at the edge to the full tint at
            // 8 or more.
            float edge = d2 - d1;
            Rgb c = scale(image.get(x, y), tint[nearest] * (0.75f + 0.25f * std::min(1.0f, edge / 8)));
            if (edge < 1.6f)
                c = rgb(50, 48, 46);
            image.set(x, y, c);
        }
    bevel(image, 3, 0.3f);
    return image;
}

Image grass()
{
    Image image = noisy(rgb(40, 100, 30), rgb(90, 160, 50), 5, 711);
    Random random(712);
    // Adds 140 short blades, each rising 3 to 7 pixels from a random point and leaning up to 2
    // pixels either way. A blade is dark when random.unit() is under 0.5 and light otherwise, and
    // is drawn at 0.7 so it mixes with the ground.
    for (int i = 0; i < 140; i++) {
        float x = random.range(0, T), y = random.range(0, T), len = random.range(3, 7), lean = random.range(-2, 2);
        Rgb c = random.unit() < 0.5f ? rgb(25, 70, 20) : rgb(130, 200, 80);
        image.draw_line(x, y, x + lean, y - len, 1.0f, c, 0.7f);
    }
    bevel(image, 2, 0.2f);
    return image;
}

Image wood()
{
    Image image(T, T);
    TileNoise n(8, 721);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            // The tile holds four horizontal planks of 16 rows each. The grain is a sine of the
            // row, shifted by 7 per plank and warped by noise. Odd planks keep their full colour
            // while even ones drop to 0.9.
            int plank = y / 16;
            float grain = std::sin((y + plank * 7) * 0.9f + n.fractal(x / 16.0f, y / 6.0f + plank, 3) * 6);
            Rgb c = mix(rgb(120, 70, 35), rgb(190, 125, 70), 0.5f + 0.35f * grain);
            c = scale(c, 0.9f + 0.1f * (plank % 2));
            // Row 0 of each plank is the dark seam between planks, and row 1 is a highlight just
            // below it.
            if (y % 16 == 0)
                c = rgb(60, 32, 15);
            else if (y % 16 == 1)
                c = mix(c, palette::white, 0.25f);
            image.set(x, y, c);
        }
    for (int plank = 0; plank < 4; plank++) {
        // Joint columns are spread by 37 modulo T, so planks 0 to 3 get x = 10, 47, 20 and 57 and
        // no two joints line up.
        int joint = (plank * 37 + 10) % T;
        // The joint line starts one row down so that the seam row above stays unbroken. Two nails
        // flank the joint on the plank's middle row.
        for (int y = plank * 16 + 1; y < plank * 16 + 16; y++)
            image.set(joint, y, rgb(60, 32, 15));
        image.fill_circle(joint - 4, plank * 16 + 8, 1.3f, rgb(50, 50, 55));
        image.fill_circle(joint + 4, plank * 16 + 8, 1.3f, rgb(50, 50, 55));
    }
    bevel(image, 2, 0.25f);
    return image;
}

void rivet(Image &image, float x, float y)
{
    // A half-strength black disc, one pixel down and right of the head, is the rivet's shadow. The
    // sphere is drawn after it so it sits on top.
    image.fill_circle(x + 1, y + 1, 3, palette::black, 0.5f);
    shaded_sphere(image, x, y, 2.8f, rgb(150, 160, 175), palette::white);
}

Image metal()
{
    Image image(T, T);
    TileNoise n(8, 731);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            // Noise stretched along x (x / 24) and squeezed along y (y * 1.5) gives horizontal
            // brushing. The other 70 percent of the blend is a diagonal gradient, 1 at the top
            // left and about 0.02 at the bottom right, since x + y peaks at 126.
            float brushed = n.fractal(x / 24.0f, y * 1.5f, 3);
            image.set(x, y, mix(rgb(80, 95, 120), rgb(140, 155, 180), 0.3f * brushed + 0.7f * (1 - (x + y) / 128.0f)));
        }
    // The bevel comes before the rivets, so the four rivet heads, 8 pixels in from each corner,
    // are neither lit nor darkened by it.
    bevel(image, 4, 0.4f);
    for (float x : {8.0f, 56.0f})
        for (float y : {8.0f, 56.0f})
            rivet(image, x, y);
    return image;
}

Image brick()
{
    // The background colour is the mortar. Each brick fills only its interior, which leaves one
    // pixel of mortar above and to the left of every brick. Bricks are 16 wide and 8 tall, in
    // eight courses, with odd courses shifted 8 to the right.
    Image image(T, T, rgb(170, 160, 150));
    TileNoise n(8, 741);
    Random random(742);
    for (int row = 0; row < 8; row++)
        for (int col = -1; col < 4; col++) {
            int x0 = col * 16 + (row % 2) * 8, y0 = row * 8;
            Rgb base = mix(rgb(140, 45, 30), rgb(190, 80, 50), random.unit());
            for (int y = y0 + 1; y < y0 + 8; y++)
                for (int x = x0 + 1; x < x0 + 16; x++) {
                    if (x < 0 || x >= T)
                        continue;
                    float k = 0.8f + 0.35f * n.fractal(x / 8.0f, y / 8.0f, 3);
                    // Each brick's first row and column are lightened and its last row and column
                    // darkened, which gives every brick a small raised edge.
                    if (y == y0 + 1 || x == x0 + 1)
                        k += 0.15f;
                    if (y == y0 + 7 || x == x0 + 15)
                        k -= 0.2f;
                    image.set(x, y, scale(base, k));
                }
        }
    bevel(image, 3, 0.3f);
    return image;
}

Image rubber()
{
    Image image(T, T);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            // Quilted cushions on a diagonal grid, each swelling in the middle.
            float u = (x + y) / 22.6f, v = (x - y + T) / 22.6f;
            // u and v run along the two diagonals and repeat every 22.6 units of x + y or x - y,
            // so fu and fv are positions from 0 to 1 within one cushion. swell is 0 on the seams
            // and 1 at the centre, so brightness runs from 0.45 - lit at a seam up to 1.05 at a
            // centre. lit, a cosine along u, darkens where fu is near 0 and brightens where it
            // nears 1.
            float fu = u - std::floor(u), fv = v - std::floor(v);
            float swell = std::sin(PI * fu) * std::sin(PI * fv);
            float lit = std::cos(PI * fu) * 0.3f;
            Rgb c = scale(rgb(55, 58, 70), 0.45f + 0.6f * swell - lit);
            image.set(x, y, c);
        }
    bevel(image, 3, 0.25f);
    return image;
}

Image steel()
{
    Image image(T, T);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            float t = (x + y) / 126.0f;
            // t runs along the diagonal from 0 at the top left to 1 at the bottom right. Two
            // bell-shaped highlights sit on it: one at t = 0.38, and a narrower one of half
            // strength at 0.62. Their sum times 0.8 is capped at full white.
            float streak = std::exp(-std::pow((t - 0.38f) * 9, 2.0f)) + 0.5f * std::exp(-std::pow((t - 0.62f) * 14, 2.0f));
            Rgb c = mix(rgb(120, 130, 145), rgb(200, 210, 222), 1 - t);
            image.set(x, y, mix(c, palette::white, std::min(1.0f, streak * 0.8f)));
        }
    bevel(image, 4, 0.5f);
    return image;
}

Image bumper()
{
    Image image = noisy(rgb(200, 60, 120), rgb(240, 110, 160), 4, 751);
    // The bevel and shadow go onto the base first. Then four spheres of radius 26, 20, 14 and 8,
    // alternately pink and white, are each drawn over the larger one before them, forming rings.
    bevel(image, 3, 0.3f);
    soft_shadow(image, 35, 36, 26, 26, 0.5f);
    const Rgb rings[4] = {rgb(230, 60, 130), palette::white, rgb(230, 60, 130), palette::white};
    for (int i = 0; i < 4; i++)
        shaded_sphere(image, 32, 32, 26 - i * 6, rings[i], palette::white);
    return image;
}

Image sand()
{
    Image image(T, T);
    TileNoise n(8, 761);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            // Ripples are horizontal bands 10 rows apart. They are bent up and down by 0.15 of a
            // band by one whole sine across the tile width, so the bend matches at the left and
            // right edges.
            float ripple = 0.5f + 0.5f * std::sin(2 * PI * (y / 10.0f + 0.15f * std::sin(2 * PI * x / T)));
            Rgb c = mix(rgb(200, 170, 110), rgb(240, 220, 170), 0.6f * ripple + 0.4f * n.fractal(x / 6.0f, y / 6.0f, 3));
            image.set(x, y, c);
        }
    Random random(762);
    // Sixty darker grains are blended at 0.6 onto random pixels.
    for (int i = 0; i < 60; i++)
        image.blend(random.below(T), random.below(T), rgb(120, 100, 70), 0.6f);
    bevel(image, 2, 0.15f);
    return image;
}

Image mud()
{
    Image image = noisy(rgb(60, 40, 20), rgb(110, 75, 40), 6, 771);
    TileNoise n(8, 772);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            // A second noise at a coarser scale (x / 20) marks the puddles. Its pattern is
            // independent of the base noise.
            float wet = n.fractal(x / 20.0f, y / 20.0f, 3);
            if (wet > 0.58f) {
                // Above 0.58 the ground is pulled toward dark mud. depth grows from 0 at wet =
                // 0.58 to full strength at 0.58 + 1/8 = 0.705, so puddle edges fade over a narrow
                // band.
                float depth = std::min(1.0f, (wet - 0.58f) * 8);
                image.set(x, y, mix(image.get(x, y), rgb(40, 30, 22), depth));
            }
        }
    // Glints on the puddles.
    image.fill_circle(20, 22, 1.5f, palette::cream, 0.7f);
    image.fill_circle(44, 40, 1.2f, palette::cream, 0.6f);
    bevel(image, 2, 0.15f);
    return image;
}

Image ice()
{
    Image image = noisy(rgb(150, 200, 235), rgb(215, 240, 255), 4, 781);
    Random random(782);
    for (int i = 0; i < 5; i++) {
        float x = random.range(0, T), y = random.range(0, T);
        for (int k = 0; k < 4; k++) {
            float a = random.range(0, 2 * PI), len = random.range(6, 16);
            image.draw_line(x, y, x + std::cos(a) * len, y + std::sin(a) * len, 0.8f, palette::white, 0.6f);
        }
    }
    for (int i = 0; i < 4; i++) {
        // Adds four plus-shaped sparkles, 9 pixels across with a dot in the middle. Their centres
        // stay 6 pixels from the edges so the 4-pixel arms fit inside the tile.
        float x = random.range(6, T - 6), y = random.range(6, T - 6);
        image.draw_line(x - 4, y, x + 4, y, 1.0f, palette::white);
        image.draw_line(x, y - 4, x, y + 4, 1.0f, palette::white);
        image.fill_circle(x, y, 1.5f, palette::white);
    }
    bevel(image, 3, 0.35f);
    return image;
}

Image speed()
{
    Image image = noisy(rgb(70, 70, 75), rgb(100, 100, 105), 8, 791);
    // A yellow strip from x 8 to 55 over the dark asphalt carries three chevrons at y = 10, 30 and
    // 50.
    image.fill_rect(8, 0, 55, 63, rgb(245, 200, 30));
    for (int i = 0; i < 3; i++) {
        float y = 10 + i * 20;
        // Each polygon traces an outer V from (14, y + 14) up to the apex (32, y) and down to (50,
        // y + 14), then returns along an inner V 6 pixels lower, so each chevron points up.
        image.fill_polygon({14, y + 14, 32, y, 50, y + 14, 50, y + 20, 32, y + 6, 14, y + 20}, rgb(40, 35, 30));
    }
    grain(image, TileNoise(8, 792), 8, 0.06f);
    bevel(image, 3, 0.3f);
    return image;
}

// A conveyor pointing up; the other directions are this one turned.
Image push_up()
{
    // No bevel is applied here, because turned adds it after rotating.
    Image image(T, T);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            // Every 8 rows, 2 rows are darkened to 0.7 as belt slats. A sine across x adds faint
            // ribbing.
            float belt = (y % 8) < 2 ? 0.7f : 1.0f;
            image.set(x, y, scale(rgb(60, 70, 80), belt * (0.9f + 0.1f * std::sin(x * 0.4f))));
        }
    for (int i = 0; i < 2; i++) {
        float y = 6 + i * 28;
        // Two arrows are drawn, at y = 6 and y = 34. Each has a head from the apex (32, y) out to
        // x 12 and x 52 at y + 16, over a shaft 16 wide reaching y + 24. A fainter inner chevron
        // at 0.7 lights the head.
        image.fill_polygon({32, y, 52, y + 16, 40, y + 16, 40, y + 24, 24, y + 24, 24, y + 16, 12, y + 16},
                           palette::teal);
        image.fill_polygon({32, y + 3, 46, y + 14, 32, y + 10, 18, y + 14}, palette::aqua, 0.7f);
    }
    return image;
}

Image turned(const Image &up, int quarter_turns)
{
    Image image(T, T);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            // The mapping works backwards: for each destination pixel it finds the source pixel,
            // applying (sx, sy) -> (sy, T - 1 - sx) once per quarter turn, which turns the picture
            // clockwise. With one turn, destination (57, 32) reads the source apex (32, 6), so the
            // up arrow points right.
            int sx = x, sy = y;
            for (int k = 0; k < quarter_turns; k++) {
                int t = sx;
                sx = sy;
                sy = T - 1 - t;
            }
            image.set(x, y, up.get(sx, sy));
        }
    // Bevelled after turning, so that every pusher is lit from the same side.
    bevel(image, 3, 0.35f);
    return image;
}

Image jump()
{
    Image image = noisy(rgb(70, 60, 55), rgb(100, 90, 80), 6, 801);
    bevel(image, 3, 0.3f);
    soft_shadow(image, 34, 35, 27, 27, 0.5f);
    // Rings of radius 27, 22, 17, 12, 7 and 2 are each drawn over the one before. (r / 5) % 2
    // makes 27, 17 and 7 amber and the others orange. Larger rings are darkened more, down to 0.7
    // at r = 27. A half-strength copy, 2 smaller and shifted one pixel up-left, brightens each
    // ring's inner side.
    for (int r = 27; r > 0; r -= 5) {
        Rgb c = (r / 5) % 2 ? palette::amber : rgb(250, 150, 50);
        image.fill_circle(32, 32, r, scale(c, 0.7f + 0.3f * (27 - r) / 27.0f));
        image.fill_circle(31, 31, r - 2, c, 0.5f);
    }
    image.fill_circle(28, 28, 4, palette::cream, 0.7f);
    return image;
}

Image exit_portal()
{
    Image image(T, T);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            // Distances and angles are taken from the tile centre using pixel centres. d is 1 at
            // 32 pixels, so glow falls linearly to 0 there and the corners keep the dark base.
            float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
            float d = std::hypot(dx, dy) / 32, a = std::atan2(dy, dx);
            // sin(3a + 10d) gives three spiral arms. glow to the fourth power washes only the
            // middle toward cream, for example 0.0625 at half the radius.
            float swirl = 0.5f + 0.5f * std::sin(a * 3 + d * 10);
            float glow = std::max(0.0f, 1 - d);
            Rgb c = mix(rgb(10, 30, 20), rgb(60, 230, 120), glow * (0.6f + 0.4f * swirl));
            image.set(x, y, mix(c, palette::cream, std::pow(glow, 4.0f)));
        }
    bevel(image, 3, 0.4f);
    return image;
}

Image finish()
{
    Image image(T, T);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) {
            // Squares are 8 by 8 pixels, dark where the sum of the square's column and row is odd,
            // which makes an 8 by 8 board. A diagonal sine shades it by up to a tenth.
            bool dark = ((x / 8) + (y / 8)) % 2;
            float wave = 0.9f + 0.1f * std::sin((x + y) * 0.15f);
            image.set(x, y, scale(dark ? rgb(30, 30, 35) : rgb(235, 235, 240), wave));
        }
    bevel(image, 3, 0.35f);
    return image;
}

// Prizes lie on layer 1 over the floor: see-through around the object, with a
// dark outline so that they read on any floor.
Image prize()
{
    Image image(T, T);
    // Every prize painter starts from this fully see-through cell, draws its darkest outline shape
    // first, and draws the object inside it.
    image.make_all_transparent();
    return image;
}

Image coin()
{
    Image image = prize();
    // The dark disc is 2 pixels wider than the sphere and forms the outline. Two inner discs and
    // an upright bar are then drawn over the face.
    image.fill_circle(32, 32, 19, rgb(90, 55, 10));
    shaded_sphere(image, 32, 32, 17, palette::gold, palette::cream);
    image.fill_circle(32, 32, 11, palette::amber, 0.6f);
    image.fill_circle(32, 32, 9, palette::gold, 0.8f);
    image.fill_rect(30, 24, 33, 40, palette::amber, 0.8f);
    return image;
}

Image gem()
{
    Image image = prize();
    const float c = 32;
    // The outline has five points: left (14, 26), upper left (23, 16), upper right (41, 16), right
    // (50, 26) and the bottom tip (32, 52). They are given as the flat x, y list that fill_polygon
    // takes.
    std::vector<float> outline = {c - 18, c - 6, c - 9, c - 16, c + 9, c - 16, c + 18, c - 6, c, c + 20};
    std::vector<float> bigger;
    // The border is the same shape scaled by 1.12 about (32, 32) and drawn first. Because that
    // point is not the middle of the shape, the border is about 2.4 pixels thick at the tip and
    // about 1.9 along the top.
    for (size_t i = 0; i < outline.size(); i += 2) {
        bigger.push_back(c + (outline[i] - c) * 1.12f);
        bigger.push_back(c + (outline[i + 1] - c) * 1.12f);
    }
    image.fill_polygon(bigger, rgb(10, 20, 60));
    image.fill_polygon(outline, rgb(30, 90, 220));
    // The facets are three crown pieces along the top, then the two halves of the lower point,
    // with the right half darkest.
    image.fill_polygon({c - 18, c - 6, c - 9, c - 16, c - 4, c - 6}, rgb(120, 180, 255));
    image.fill_polygon({c - 9, c - 16, c + 9, c - 16, c + 4, c - 6, c - 4, c - 6}, rgb(170, 215, 255));
    image.fill_polygon({c + 9, c - 16, c + 18, c - 6, c + 4, c - 6}, rgb(70, 130, 240));
    image.fill_polygon({c - 18, c - 6, c, c + 20, c - 4, c - 6}, rgb(40, 100, 230));
    image.fill_polygon({c + 18, c - 6, c, c + 20, c + 4, c - 6}, rgb(20, 60, 170));
    image.fill_circle(c - 8, c - 10, 2, palette::white, 0.9f);
    return image;
}

std::vector<float> star_points(float cx, float cy, float outer, float inner)
{
    std::vector<float> points;
    // Ten points alternate between the outer and inner radius. They start straight up (-PI / 2)
    // and step 36 degrees, which on screen runs clockwise. The result is a flat x, y list.
    for (int i = 0; i < 10; i++) {
        float a = -PI / 2 + i * PI / 5, r = i % 2 ? inner : outer;
        points.push_back(cx + r * std::cos(a));
        points.push_back(cy + r * std::sin(a));
    }
    return points;
}

Image star()
{
    Image image = prize();
    // The dark star extends 4 pixels beyond the gold one at the tips and forms the outline.
    image.fill_polygon(star_points(32, 33, 26, 12), rgb(110, 70, 0));
    image.fill_polygon(star_points(32, 33, 22, 10), rgb(255, 210, 40));
    // The upper left half of each arm catches the light.
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++)
            if (!image.transparent(x, y) && x + y < 62)
                image.blend(x, y, palette::cream, 0.25f);
    // The blend above touches every non-transparent pixel, outline included, on the upper-left
    // side of the line x + y = 62, just above and left of the star's centre (32, 33). The white
    // glint sits inside that lightened side.
    image.fill_circle(27, 27, 2.5f, palette::white, 0.8f);
    return image;
}

Image golden_key()
{
    Image image = prize();
    // The bow disc, shaft and two teeth are first drawn in the dark outline colour. The gold parts
    // drawn next sit inside them: the shaft gradient two rows in at the top and bottom, the teeth
    // one pixel in at the sides.
    image.fill_circle(20, 32, 13, rgb(90, 55, 10));
    image.fill_rect(20, 27, 56, 37, rgb(90, 55, 10));
    image.fill_rect(42, 36, 48, 46, rgb(90, 55, 10));
    image.fill_rect(51, 36, 56, 44, rgb(90, 55, 10));
    shaded_sphere(image, 20, 32, 11, palette::gold, palette::cream);
    image.fill_circle(20, 32, 4.5f, rgb(90, 55, 10));
    // The hole is a dark disc of radius 4.5, and only its centre pixel is made see-through.
    image.set_transparent(20, 32, true);
    for (int x = 30; x <= 54; x++)
        for (int y = 29; y <= 35; y++)
            image.set(x, y, mix(palette::cream, palette::amber, (y - 29) / 6.0f));
    image.fill_rect(43, 36, 47, 44, palette::amber);
    image.fill_rect(52, 36, 55, 42, palette::amber);
    return image;
}

Image skull()
{
    Image image = prize();
    // The dark outline disc and jaw block come first, then the purple sphere and jaw inside them.
    // Four tooth gaps, 2 pixels wide, are cut at x = 26, 30, 34 and 38, followed by the eye
    // sockets and the nose triangle.
    image.fill_circle(32, 28, 20, rgb(40, 10, 50));
    image.fill_rect(21, 36, 43, 52, rgb(40, 10, 50));
    shaded_sphere(image, 32, 28, 18, rgb(170, 90, 200), palette::white);
    image.fill_rect(23, 38, 41, 50, rgb(150, 75, 180));
    for (int x = 26; x <= 38; x += 4)
        image.fill_rect(x, 44, x + 1, 50, rgb(40, 10, 50));
    image.fill_circle(25, 30, 5, rgb(30, 5, 40));
    image.fill_circle(39, 30, 5, rgb(30, 5, 40));
    image.fill_polygon({32, 35, 29, 41, 35, 41}, rgb(30, 5, 40));
    return image;
}

// Names appear in the order in which the tile types first name them, lowest TILE number first,
// with the picture checked before the sound for each tile.
struct Contents {
    std::vector<std::string> pictures, sounds;  // each once, by tile type number
};

void add_once(std::vector<std::string> &names, std::set<std::string> &seen, const char *name)
{
    // Drops the placeholder "null", compared without regard to case, and any name already in
    // `seen`. named_objects passes one `seen` set for both lists, so a name used as both a picture
    // and a sound is kept only in the list where it first appears.
    if (ustricmp(name, "null") != 0 && seen.insert(name).second)
        names.push_back(name);
}

// The object names that the tile types give in their "spr" and "sound" keys,
// read the way the game reads them.
Contents named_objects(const std::string &config)
{
    Contents contents;
    std::set<std::string> seen;
    // Allegro keeps one current configuration. Pushing it first and popping it afterwards lets
    // this function read the given text while leaving whatever configuration was set before.
    push_config_state();
    set_config_data(config.data(), (int)config.size());
    for (int n = 1; n <= 255; n++) {
        char section[32];
        // Sections run from TILE_1 to TILE_255. A missing section or key yields "null", which
        // add_once drops, so gaps in the numbering cost nothing.
        uszprintf(section, sizeof section, "TILE_%d", n);
        // add_once builds a std::string from the returned text before the next get_config_string
        // call.
        add_once(contents.pictures, seen, get_config_string(section, "spr", "null"));
        add_once(contents.sounds, seen, get_config_string(section, "sound", "null"));
    }
    pop_config_state();
    return contents;
}

}  // namespace

void build_tileset(const Places &places)
{
    using namespace sound_design;
    // ::bumper, ::jump and ::exit_portal name the painters above. The using-directive also brings
    // sound_design's functions of the same names into view, which would make the plain names
    // ambiguous. Entries that the config never names are never built.
    const std::map<std::string, std::function<Image()>> pictures = {
        {"TILE_STONE_BMP", stone},
        {"TILE_GRASS_BMP", grass},
        {"TILE_WOOD_BMP", wood},
        {"TILE_METAL_BMP", metal},
        {"TILE_BRICK_BMP", brick},
        {"TILE_RUBBER_BMP", rubber},
        {"TILE_STEEL_BMP", steel},
        {"TILE_BUMPER_BMP", ::bumper},
        {"TILE_SAND_BMP", sand},
        {"TILE_MUD_BMP", mud},
        {"TILE_ICE_BMP", ice},
        {"TILE_SPEED_BMP", speed},
        {"TILE_PUSH_UP_BMP", [] { return turned(push_up(), 0); }},
        {"TILE_PUSH_RIGHT_BMP", [] { return turned(push_up(), 1); }},
        {"TILE_PUSH_DOWN_BMP", [] { return turned(push_up(), 2); }},
        {"TILE_PUSH_LEFT_BMP", [] { return turned(push_up(), 3); }},
        {"TILE_JUMP_BMP", ::jump},
        {"TILE_EXIT_BMP", ::exit_portal},
        {"TILE_FINISH_BMP", finish},
        {"PRIZE_COIN_BMP", coin},
        {"PRIZE_GEM_BMP", gem},
        {"PRIZE_STAR_BMP", star},
        {"PRIZE_KEY_BMP", golden_key},
        {"PRIZE_SKULL_BMP", skull},
    };
    // The sound entries spell out sound_design::bumper, jump and exit_portal for the same reason.
    const std::map<std::string, std::function<Sound()>> sounds = {
        {"ROLL_STONE_WAV", [] { return roll(160, 0.6f, 901); }},
        {"ROLL_SOFT_WAV", [] { return roll(110, 0.15f, 902); }},
        {"ROLL_WOOD_WAV", [] { return roll(330, 0.35f, 903); }},
        {"ROLL_METAL_WAV", [] { return roll(880, 0.8f, 904); }},
        {"ROLL_MUD_WAV", roll_mud},
        {"ROLL_ICE_WAV", roll_ice},
        {"HIT_WALL_WAV", [] { return hit(180, 0.15f, 0.9f, 911); }},
        {"HIT_SOFT_WAV", [] { return hit(110, 0.03f, 1.0f, 912); }},
        {"HIT_METAL_WAV", [] { return hit(1250, 0.9f, 0.3f, 913); }},
        {"HIT_BUMPER_WAV", sound_design::bumper},
        {"JUMP_WAV", sound_design::jump},
        {"EXIT_WAV", sound_design::exit_portal},
        {"PICK_COIN_WAV", pick_coin},
        {"PICK_GEM_WAV", pick_gem},
        {"PICK_KEY_WAV", pick_key},
        {"PICK_BAD_WAV", pick_bad},
    };

    // The config text is read once, used to choose what to build, and stored unchanged. The packed
    // config therefore names exactly the pictures and sounds packed with it.
    std::string config = read_text(places.data + "/tileset.cfg");
    Contents wanted = named_objects(config);
    Pack pack(places.output, "tileset");
    pack.data("TILE_SET_CFG_TXT", config);
    // Pictures are packed first, then sounds, each in the order named_objects found them. A name
    // with no entry throws and stops the whole build.
    for (const std::string &name : wanted.pictures) {
        auto painter = pictures.find(name);
        if (painter == pictures.end())
            throw std::runtime_error("tileset.cfg names the picture " + name + ", which nothing here draws");
        pack.bitmap(name, painter->second());
    }
    for (const std::string &name : wanted.sounds) {
        auto maker = sounds.find(name);
        if (maker == sounds.end())
            throw std::runtime_error("tileset.cfg names the sound " + name + ", which nothing here makes");
        pack.sample(name, maker->second());
    }
}
