// backgr.dat: level backgrounds B0_BMP upward. The game covers the screen
// with copies of one, so each repeats seamlessly: every pattern here is
// periodic over the picture's 256 pixels.
#include "art.h"
#include "builders.h"
#include "pack.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Every periodic pattern below completes a whole number of cycles across these 256 pixels.
const int SIZE = 256;
const float TAU = 6.28318531f;

// u and v run from 0 to 1 across the picture.
Image seamless(const std::function<Rgb(float, float)> &paint)
{
    // u runs from 0 to 255/256 and never reaches 1; the column after the last would be u = 1, so a
    // paint function with period 1 joins column 255 to column 0 without a seam.
    Image image(SIZE, SIZE);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
            image.set(x, y, paint((float)x / SIZE, (float)y / SIZE));
    return image;
}

// Fractal noise that repeats once across the picture, over `period` lattice
// cells: a multiple of the noise's own period, or the seam shows.
float field(const TileNoise &noise, int period, float u, float v, int octaves)
{
    // Offsets added to u or v before this call, as in nebula and deep_water, only shift a periodic
    // field, so the seam still matches.
    return noise.fractal(u * period, v * period, octaves);
}

// Distance to the nearest and second-nearest of one jittered point per cell,
// on a torus of cells x cells.
void cells(float u, float v, int count, uint32_t seed, float &nearest, float &second)
{
    // 10 is more than any distance within the 3 x 3 neighbourhood (at most about 2.6 cells), so
    // the first points always replace it.
    nearest = second = 10;
    float gx = u * count, gy = v * count;
    int cx = (int)std::floor(gx), cy = (int)std::floor(gy);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int ix = cx + dx, iy = cy + dy;
            // The double modulo wraps negative or overflowing cell indices into 0..count-1, for
            // example -1 becomes 11 when count is 12. The seed comes from the wrapped index, so
            // cell -1 gets cell 11's point, but the point is placed from the unwrapped ix so it
            // still sits beside the current cell.
            int wx = ((ix % count) + count) % count, wy = ((iy % count) + count) % count;
            Random r(seed + wx * 131 + wy * 7919);
            // Points stay between 0.15 and 0.85 of their cell, which keeps them apart from their
            // neighbours.
            float px = ix + 0.15f + 0.7f * r.unit(), py = iy + 0.15f + 0.7f * r.unit();
            float d = std::hypot(gx - px, gy - py);
            // Keeps the two smallest distances seen so far, with second always at least nearest.
            if (d < nearest) {
                second = nearest;
                nearest = d;
            } else if (d < second) {
                second = d;
            }
        }
}

void wrapped_stars(Image &image, uint32_t seed, int count, Rgb colour)
{
    Random random(seed);
    for (int i = 0; i < count; i++) {
        // Positions are whole pixels, drawn through blend_wrapped so that stars at an edge spill
        // over onto the opposite side.
        int x = random.below(SIZE), y = random.below(SIZE);
        float b = random.unit();
        image.blend_wrapped(x, y, colour, 0.4f + 0.6f * b);
        if (b > 0.85f)
            for (int k = 1; k <= 2; k++) {
                // Arms fade outwards: alpha 0.5 * b one pixel out and 0.25 * b two pixels out.
                float a = (3 - k) * 0.25f * b;
                image.blend_wrapped(x + k, y, colour, a);
                image.blend_wrapped(x - k, y, colour, a);
                image.blend_wrapped(x, y + k, colour, a);
                image.blend_wrapped(x, y - k, colour, a);
            }
    }
}

Image nebula()
{
    TileNoise n(4, 601);
    Image image = seamless([&](float u, float v) {
        float a = field(n, 4, u, v, 5), b = field(n, 8, u + 0.3f, v + 0.7f, 4);
        Rgb c = mix(palette::night, palette::indigo, std::pow(a, 1.5f) * 1.5f);
        // Teal appears only where the second field goes above 0.58.
        return mix(c, palette::teal, std::max(0.0f, b - 0.58f) * 1.6f);
    });
    wrapped_stars(image, 602, 90, palette::cream);
    return image;
}

Image deep_water()
{
    TileNoise n(4, 611);
    return seamless([&](float u, float v) {
        float w = field(n, 4, u, v, 3) * 2;
        float caustic = 0;
        for (int k = 1; k <= 3; k++)
            caustic += std::pow(std::fabs(std::sin(TAU * (u * 2 * k + v * k + w * 0.6f))), 12.0f) +
                       std::pow(std::fabs(std::sin(TAU * (v * 2 * k - u * k + w * 0.5f))), 12.0f);
        Rgb c = mix(rgb(4, 40, 70), rgb(10, 90, 110), field(n, 4, u + 0.5f, v, 4));
        // Caustic light is capped at 0.7 so the water colour always shows through.
        return mix(c, palette::aqua, std::min(0.7f, caustic * 0.35f));
    });
}

Image lava()
{
    TileNoise n(4, 621);
    return seamless([&](float u, float v) {
        // ridge is 1 where the field is 0.5 and falls off on either side; the 6th power narrows
        // this into thin glowing veins.
        float ridge = 1 - std::fabs(2 * field(n, 4, u, v, 5) - 1);
        float glow = std::pow(ridge, 6.0f);
        Rgb rock = mix(rgb(18, 8, 8), rgb(45, 20, 18), field(n, 16, u, v, 3));
        // Hot colour runs from crimson through amber, and turns gold only where glow is above 0.6.
        Rgb hot = mix(palette::crimson, mix(palette::amber, palette::gold, std::max(0.0f, glow - 0.6f) * 2.5f),
                      std::min(1.0f, glow * 1.5f));
        return mix(rock, hot, std::min(1.0f, glow * 1.3f));
    });
}

Image moss()
{
    TileNoise n(8, 631);
    return seamless([&](float u, float v) {
        float a = field(n, 8, u, v, 5);
        float near, second;
        cells(u, v, 12, 632, near, second);
        // second - near is small near a cell border, so gaps under a sixth of a cell darken into
        // mortar between stones, down to 0.55 brightness.
        float stone = std::clamp((second - near) * 6, 0.0f, 1.0f);
        Rgb c = mix(rgb(12, 40, 16), rgb(70, 120, 40), a);
        return scale(c, 0.55f + 0.45f * stone);
    });
}

Image marble()
{
    TileNoise n(4, 641);
    return seamless([&](float u, float v) {
        float turb = field(n, 4, u, v, 5);
        // TAU * (u * 2 + v) gives whole cycles across the picture. |sin| to the 0.35 stays near 1
        // except near its zeros, which leaves thin purple veins where 1 - vein is large.
        float vein = std::pow(std::fabs(std::sin(TAU * (u * 2 + v) + turb * 9)), 0.35f);
        Rgb c = mix(rgb(230, 220, 240), rgb(110, 70, 140), 1 - vein);
        return scale(c, 0.75f + 0.25f * field(n, 16, u, v, 2));
    });
}

Image dunes()
{
    TileNoise n(4, 651);
    return seamless([&](float u, float v) {
        float w = field(n, 4, u, v, 3);
        // Six ripple bands down the picture, wobbled by one sine cycle across it and by the noise.
        float ripple = 0.5f + 0.5f * std::sin(TAU * (v * 6 + 0.25f * std::sin(TAU * u) + w * 1.5f));
        Rgb c = mix(rgb(190, 130, 70), rgb(245, 205, 140), ripple);
        return scale(c, 0.9f + 0.15f * field(n, 32, u, v, 2));
    });
}

Image frost()
{
    TileNoise n(4, 661);
    return seamless([&](float u, float v) {
        float near, second;
        cells(u, v, 8, 662, near, second);
        // Cracks are drawn white where a point is within 1/12 of a cell of a border.
        float crack = std::clamp(1 - (second - near) * 12, 0.0f, 1.0f);
        Rgb c = mix(rgb(40, 90, 150), rgb(150, 200, 235), field(n, 4, u, v, 4));
        return mix(c, palette::white, crack * 0.75f);
    });
}

Image circuit()
{
    TileNoise n(4, 671);
    Image image = seamless([&](float u, float v) {
        return mix(rgb(4, 30, 20), rgb(10, 55, 35), field(n, 4, u, v, 4));
    });
    // Traces on a 16-pixel grid, each cell joining some of its neighbours.
    const Rgb trace = rgb(60, 200, 120), pad = rgb(220, 190, 80);
    Random random(672);
    // Sixteen by sixteen cells of 16 pixels, each centred 8 pixels in. The random calls for each
    // cell (right, down, pad) always come in the same order, so the layout is fixed.
    for (int cy = 0; cy < SIZE / 16; cy++)
        for (int cx = 0; cx < SIZE / 16; cx++) {
            int x = cx * 16 + 8, y = cy * 16 + 8;
            bool right = random.unit() < 0.45f, down = random.unit() < 0.45f;
            // k runs to 16 so a trace reaches the next cell's centre; wrapping joins the last row
            // and column to the first.
            for (int k = 0; k <= 16; k++) {
                if (right)
                    for (int t = -1; t <= 0; t++)
                        image.blend_wrapped(x + k, y + t, trace, 0.9f);
                if (down)
                    for (int t = -1; t <= 0; t++)
                        image.blend_wrapped(x + t, y + k, trace, 0.9f);
            }
            // One cell in four gets a pad: the 21 pixels with dx² + dy² ≤ 5, a disc of radius
            // about 2.2.
            if (random.unit() < 0.25f)
                for (int dy = -2; dy <= 2; dy++)
                    for (int dx = -2; dx <= 2; dx++)
                        if (dx * dx + dy * dy <= 5)
                            image.blend_wrapped(x + dx, y + dy, pad, 1.0f);
        }
    return image;
}

Image clouds()
{
    TileNoise n(4, 681);
    return seamless([&](float u, float v) {
        float c = field(n, 4, u, v, 6);
        // Cloud cover ramps from 0 at a field value of 0.45 to full at about 0.78.
        float cloud = std::clamp((c - 0.45f) * 3, 0.0f, 1.0f);
        Rgb sky = mix(rgb(60, 120, 200), rgb(110, 170, 230), field(n, 4, u, v, 2));
        Rgb white = mix(rgb(200, 210, 230), palette::white, field(n, 16, u, v, 2));
        return mix(sky, white, cloud);
    });
}

Image weave()
{
    TileNoise n(8, 691);
    return seamless([&](float u, float v) {
        const int strips = 8;
        // Offset by half a strip, so that the picture's edges fall mid-strip.
        float su = u * strips + 0.5f, sv = v * strips + 0.5f;
        int iu = (int)std::floor(su), iv = (int)std::floor(sv);
        float fu = su - iu, fv = sv - iv;
        // A checker over the strips decides which direction lies on top, which gives the
        // over-and-under weave.
        bool across = ((iu + iv) & 1) == 0;
        // sin(pi * f) is 0 at a strip's edges and 1 at its middle, so each strip looks rounded
        // across its width.
        float across_shade = std::sin(3.14159f * fv), down_shade = std::sin(3.14159f * fu);
        // 96 thread lines across the picture, a whole number, so they match at the seam.
        float thread = 0.5f + 0.5f * std::sin(TAU * (across ? u : v) * 96);
        Rgb warm = across ? rgb(150, 70, 40) : rgb(200, 140, 60);
        float shade = across ? across_shade : down_shade;
        Rgb c = scale(warm, 0.45f + 0.5f * shade + 0.1f * thread);
        return scale(c, 0.9f + 0.2f * field(n, 8, u, v, 2));
    });
}

}  // namespace

void build_backgrounds(const Places &places)
{
    Pack pack(places.output, "backgr");
    const std::vector<std::function<Image()>> moods = {nebula, deep_water, lava,    moss,   marble,
                                                       dunes,  frost,      circuit, clouds, weave};
    for (size_t i = 0; i < moods.size(); i++)
        pack.bitmap("B" + std::to_string(i) + "_BMP", moods[i]());
}
