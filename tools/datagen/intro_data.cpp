// intro.dat: the start screen with the studio mark, its jingle, and the
// closing text with five pictures to show above it.
#include "art.h"
#include "builders.h"
#include "pack.h"
#include "sound_design.h"

#include <cmath>

namespace {

Rgb gold_letters(int, int y, int top, int height)
{
    float t = std::min(1.0f, std::max(0.0f, (float)(y - top) / height));
    return mix(palette::cream, mix(palette::gold, palette::amber, t), t * 1.2f > 1 ? 1 : t * 1.2f);
}

void studio_mark(Image &image, Faces &faces, int cx, int cy)
{
    // A lit orb held in a gold ring, a small flame (the wick) on top.
    image.fill_circle(cx, cy, 66, palette::black, 0.35f);
    for (int r = 64; r >= 54; r--)
        image.fill_circle(cx, cy, r, mix(palette::amber, palette::gold, (64 - r) / 10.0f));
    image.fill_circle(cx, cy, 53, palette::night);
    shaded_sphere(image, cx, cy, 44, palette::teal, palette::white);
    // A teardrop: pointed above, round below, resting on the ring.
    std::vector<float> flame, core;
    for (int i = 0; i < 60; i++) {
        float t = 3.14159265f * 2 * i / 60;
        float x = std::sin(t) * std::sin(t / 2), y = -std::cos(t);
        flame.push_back(cx + 12 * x);
        flame.push_back(cy - 86 + 22 * y);
        core.push_back(cx + 6 * x);
        core.push_back(cy - 76 + 11 * y);
    }
    image.fill_polygon(flame, palette::amber);
    image.fill_polygon(core, palette::gold);
    image.fill_circle(cx, cy - 72, 3, palette::cream);
    int top = cy + 82;
    faces.serif_bold.draw_title(image, "KETTLEWICK", 44, cx, top,
                                [top](int x, int y) { return gold_letters(x, y, top, 52); }, palette::black, 4);
    faces.sans.draw_title(image, "S  T  U  D  I  O", 16, cx, top + 56,
                          [](int, int) { return palette::aqua; }, palette::black, 2);
}

Image start_screen(Faces &faces)
{
    Image image(640, 480);
    vertical_gradient(image, {palette::night, palette::navy, palette::night});
    grain(image, TileNoise(8, 101), 8, 0.08f);
    Random random(102);
    stars(image, random, 140, palette::cream);
    vignette(image, 0.7f);
    studio_mark(image, faces, 320, 150);
    faces.sans.draw_title(image, "presents", 15, 320, 350, [](int, int) { return palette::cream; }, palette::black,
                          2);
    faces.sans_bold.draw_title(image, "ROLVI", 58, 320, 372,
                               [](int, int y) { return mix(palette::aqua, palette::teal, (y - 380) / 55.0f); },
                               palette::black, 4);
    return image;
}

// One closing picture: a ball resting on a tiled floor under its own sky.
struct Mood {
    Rgb sky_top, sky_bottom, floor_light, floor_dark, ball, glow;
    float ball_x, ball_y, ball_r;
    int prizes;
};

Image closing_picture(const Mood &mood, uint32_t seed)
{
    Image image(440, 300);
    vertical_gradient(image, {mood.sky_top, mood.sky_bottom});
    Random random(seed);
    stars(image, random, 40, mix(mood.sky_bottom, palette::white, 0.7f));
    image.fill_circle(330, 70, 40, mood.glow, 0.25f);
    image.fill_circle(330, 70, 24, mood.glow, 0.6f);
    perspective_floor(image, 150, 8, mood.floor_light, mood.floor_dark, palette::black, 0.5f);
    for (int i = 0; i < mood.prizes; i++) {
        float x = 60 + 90 * i + random.range(-10, 10), y = 200 + random.range(0, 60);
        soft_shadow(image, x + 4, y + 12, 14, 4, 0.5f);
        image.fill_circle(x, y, 11, palette::amber);
        image.fill_circle(x, y, 9, palette::gold);
        image.fill_circle(x - 3, y - 3, 3, palette::cream, 0.8f);
    }
    soft_shadow(image, mood.ball_x + mood.ball_r * 0.3f, mood.ball_y + mood.ball_r * 0.9f, mood.ball_r * 1.1f,
                mood.ball_r * 0.3f, 0.6f);
    shaded_sphere(image, mood.ball_x, mood.ball_y, mood.ball_r, mood.ball, palette::white);
    vignette(image, 0.5f);
    // A thin frame sets the picture off the white closing screen.
    for (int x = 0; x < 440; x++) {
        image.set(x, 0, palette::night);
        image.set(x, 299, palette::night);
    }
    for (int y = 0; y < 300; y++) {
        image.set(0, y, palette::night);
        image.set(439, y, palette::night);
    }
    return image;
}

}  // namespace

void build_intro(const Places &places, Faces &faces)
{
    Pack pack(places.output, "intro");
    pack.bitmap("LOGO_SARNIVEL_BMP", start_screen(faces));
    pack.sample("SARNIVEL_WAV", sound_design::studio_jingle());
    pack.data("INTRO_TXT", read_text(places.data + "/text/closing.txt"));

    const Mood moods[5] = {
        {palette::navy, rgb(90, 60, 140), rgb(70, 90, 150), rgb(40, 50, 100), palette::teal, palette::cream, 200, 200,
         34, 2},
        {rgb(250, 150, 80), rgb(255, 220, 150), rgb(190, 120, 80), rgb(130, 70, 50), palette::teal, palette::gold, 140,
         215, 40, 3},
        {rgb(20, 80, 90), rgb(120, 210, 200), rgb(60, 140, 120), rgb(30, 90, 80), palette::gold, palette::aqua, 260,
         205, 36, 1},
        {palette::night, palette::indigo, rgb(120, 60, 140), rgb(60, 30, 80), palette::aqua, palette::aqua, 220, 225,
         44, 4},
        {rgb(100, 160, 230), rgb(220, 240, 255), rgb(200, 200, 210), rgb(140, 150, 170), palette::crimson,
         palette::white, 300, 210, 38, 2},
    };
    for (int n = 1; n <= 5; n++)
        pack.bitmap(std::to_string(n) + "_BMP", closing_picture(moods[n - 1], 500 + n));
}
