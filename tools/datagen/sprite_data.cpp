// sprites.dat: the ball's texture and shading, the play screen's fonts, and
// the game-over and victory screens with their sounds.
#include "art.h"
#include "builders.h"
#include "pack.h"
#include "sound_design.h"

#include <algorithm>
#include <cmath>

namespace {

// The scene maps textures only when both sides are powers of two; the
// 64-pixel ball is stretched over the 50-pixel square it rolls in.
const int BALL_SIZE = 64;

// Columns run round the ball (longitude), rows from pole to pole, so
// segments show the spin about the upright axis and the caps and band the
// roll towards and away from the viewer.
Image ball_texture()
{
    const int cap = BALL_SIZE / 8;
    const int band_top = BALL_SIZE * 7 / 16;
    const int band_bottom = BALL_SIZE - band_top;
    Image image(BALL_SIZE, BALL_SIZE);
    TileNoise speckle(5, 401);
    for (int y = 0; y < BALL_SIZE; y++)
        for (int x = 0; x < BALL_SIZE; x++) {
            int segment = x * 6 / BALL_SIZE;
            Rgb c = segment % 2 ? palette::cream : palette::teal;
            if (y < cap || y >= BALL_SIZE - cap)
                c = palette::navy;
            else if (y >= band_top && y < band_bottom)
                c = palette::gold;
            else if (y == cap || y == BALL_SIZE - cap - 1 || y == band_top - 1 || y == band_bottom)
                c = palette::night;
            if (x * 6 % BALL_SIZE < 6 && y >= cap && y < BALL_SIZE - cap)
                c = mix(c, palette::night, 0.6f);
            float n = speckle.fractal(x * 5.0f / BALL_SIZE, y * 5.0f / BALL_SIZE, 3);
            image.set(x, y, scale(c, 0.9f + 0.2f * n));
        }
    // A dot in the middle of each cream segment, above and below the band.
    const float dot_radius = BALL_SIZE / 20.0f;
    for (int s = 1; s < 6; s += 2) {
        float cx = (s + 0.5f) * BALL_SIZE / 6.0f;
        image.fill_circle(cx, BALL_SIZE * 0.28f, dot_radius, palette::crimson);
        image.fill_circle(cx, BALL_SIZE * 0.72f, dot_radius, palette::crimson);
    }
    return image;
}

// Laid over the rendered sphere with a strong translucent blend: mask colour
// wherever the texture is to show as it is, a dark rim and a shaded lower
// right, a pale glint at the top left. Ordered dithering stands in for the
// levels of shade that one blend strength cannot give.
Image ball_shading()
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Image image(BALL_SIZE, BALL_SIZE);
    image.make_all_transparent();
    const float r = BALL_SIZE / 2.0f;
    const float lx = -0.55f, ly = -0.6f, lz = 0.58f;
    for (int y = 0; y < BALL_SIZE; y++)
        for (int x = 0; x < BALL_SIZE; x++) {
            float nx = (x + 0.5f - r) / r, ny = (y + 0.5f - r) / r;
            float d = std::sqrt(nx * nx + ny * ny);
            if (d > 0.98f)
                continue;
            float nz = std::sqrt(std::max(0.0f, 1 - d * d));
            float light = nx * lx + ny * ly + nz * lz;
            float rim = std::clamp((d - 0.78f) / 0.2f, 0.0f, 1.0f);
            float shade = std::max(rim * 0.85f, std::clamp((0.15f - light) * 1.2f, 0.0f, 0.75f));
            float glint = std::pow(std::max(0.0f, light), 24.0f);
            float threshold = (bayer[y % 4][x % 4] + 0.5f) / 16.0f;
            if (glint > threshold)
                image.set(x, y, palette::cream);
            else if (shade > threshold)
                image.set(x, y, rgb(6, 8, 24));
        }
    return image;
}

void hit_any_key_band(Image &image, Rgb colour)
{
    for (int y = 456; y < 480; y++)
        for (int x = 0; x < 640; x++)
            image.blend(x, y, colour, std::min(1.0f, (y - 456) / 8.0f));
}

Image game_over_screen(Faces &faces)
{
    Image image(640, 480);
    vertical_gradient(image, {rgb(40, 4, 10), rgb(90, 10, 20), rgb(20, 2, 6)});
    perspective_floor(image, 250, 6, rgb(70, 20, 25), rgb(35, 8, 12), palette::black, 0.9f);
    grain(image, TileNoise(8, 410), 10, 0.1f);
    vignette(image, 0.8f);
    // A lost ball, greyed, lying in a pool of shadow.
    soft_shadow(image, 540, 405, 60, 14, 0.7f);
    shaded_sphere(image, 530, 370, 40, rgb(90, 95, 100), rgb(200, 200, 200));
    faces.serif_bold.draw_title(image, "GAME OVER", 72, 320, 28,
                                [](int, int y) { return mix(rgb(255, 200, 120), palette::crimson, (y - 40) / 70.0f); },
                                palette::black, 5);
    // The statistics are printed in yellow from y 150; keep their ground dark.
    panel(image, 150, 165, 490, 445, 16, palette::black, 0.6f, rgb(150, 40, 40));
    hit_any_key_band(image, rgb(235, 205, 195));
    return image;
}

Image victory_screen(Faces &faces)
{
    Image image(640, 480);
    vertical_gradient(image, {rgb(255, 236, 170), rgb(255, 200, 110), rgb(210, 120, 60)});
    sun_rays(image, 320, 80, 14, palette::cream, 0.35f);
    Random random(420);
    const Rgb confetti[4] = {palette::teal, palette::crimson, palette::navy, palette::white};
    for (int i = 0; i < 160; i++) {
        float x = random.range(0, 640), y = random.range(0, 480), a = random.range(0, 3.14f);
        if (y < 125 && x > 90 && x < 550)
            continue;  // the title stays clear
        float dx = std::cos(a) * 5, dy = std::sin(a) * 2.5f;
        image.fill_polygon({x - dx, y - dy, x + dy, y - dx, x + dx, y + dy, x - dy, y + dx}, confetti[i % 4], 0.85f);
    }
    soft_shadow(image, 82, 335, 40, 10, 0.4f);
    shaded_sphere(image, 75, 300, 36, palette::teal, palette::white);
    soft_shadow(image, 572, 335, 40, 10, 0.4f);
    shaded_sphere(image, 565, 300, 36, palette::teal, palette::white);
    faces.serif_bold.draw_title(image, "VICTORY!", 72, 320, 28,
                                [](int, int y) { return mix(palette::navy, palette::teal, (y - 40) / 70.0f); },
                                palette::cream, 4);
    // The statistics are printed in blue from y 150: a pale ground for them.
    panel(image, 150, 165, 490, 445, 16, palette::cream, 0.85f, palette::amber);
    hit_any_key_band(image, palette::night);
    return image;
}

}  // namespace

void build_sprites(const Places &places, Faces &faces)
{
    Pack pack(places.output, "sprites");
    pack.bitmap("BALL", ball_texture());
    pack.bitmap("BALL_MASK_SHADOW", ball_shading());
    // The statistics block takes nine lines of the score font from y 150.
    pack.font("GAME_TIME_FONT", faces.mono_bold, 32);
    pack.font("GAME_SCORE_FONT", faces.mono_bold, 24);
    pack.font("GAME_MESSAGES_FONT", faces.sans_bold, 34);
    pack.bitmap("GAME_OVER_BMP", game_over_screen(faces));
    pack.bitmap("WON_BMP", victory_screen(faces));
    pack.sample("GAME_OVER_WAV", sound_design::game_over());
    pack.sample("WON_WAV", sound_design::victory());
}
