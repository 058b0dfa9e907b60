// gui.dat: the menus' background and fonts, and the credits screen's
// background, loop and text.
#include "art.h"
#include "builders.h"
#include "pack.h"
#include "sound_design.h"

#include <cmath>

namespace {

// Heights are chosen for the menus: five main-menu items from y 100 with 25
// pixels between them, file lists, and the credits' 30 line slots, which
// must reach the bottom of a 480-pixel screen (16 pixels a line or more).
const int BIG_SIZE = 34, MEDIUM_SIZE = 20, SMALL_SIZE = 15;

void title(Image &image, Faces &faces, int y)
{
    faces.sans_bold.draw_title(image, "ROLVI", 64, 320, y,
                               [y](int, int py) {
                                   float t = (py - y - 12) / 56.0f;
                                   return mix(palette::cream, mix(palette::gold, palette::amber, t), t < 0 ? 0 : t);
                               },
                               palette::black, 4);
    int half = faces.sans_bold.text_width("ROLVI", 64) / 2;
    shaded_sphere(image, 320 - half - 34, y + 40, 16, palette::teal, palette::white);
    shaded_sphere(image, 320 + half + 34, y + 40, 16, palette::teal, palette::white);
}

Image menu_background(Faces &faces)
{
    Image image(640, 480);
    vertical_gradient(image, {palette::night, palette::navy, rgb(20, 40, 80)});
    Random random(201);
    stars(image, random, 90, palette::cream);
    perspective_floor(image, 300, 6, rgb(30, 70, 110), rgb(15, 35, 70), palette::aqua, 0.9f);
    grain(image, TileNoise(8, 202), 8, 0.06f);
    vignette(image, 0.6f);
    title(image, faces, 6);
    // A calm panel behind the menu items (centred on x 320, from y 100).
    panel(image, 130, 92, 510, 440, 18, palette::night, 0.55f, mix(palette::teal, palette::navy, 0.4f));
    return image;
}

Image credits_background()
{
    Image image(640, 480);
    TileNoise cloud(6, 301);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            float n = cloud.fractal(x / 110.0f, y / 110.0f, 5);
            float m = cloud.fractal(x / 60.0f + 17, y / 60.0f + 5, 4);
            Rgb c = mix(palette::night, palette::indigo, std::pow(n, 1.6f) * 1.4f);
            c = mix(c, palette::teal, std::max(0.0f, m - 0.55f) * 1.2f);
            image.set(x, y, c);
        }
    Random random(302);
    stars(image, random, 220, palette::cream);
    // A large faint orb on the right, the game's ball as a planet.
    Image orb(640, 480);
    orb.make_all_transparent();
    shaded_sphere(orb, 560, 400, 150, palette::teal, palette::aqua);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (!orb.transparent(x, y))
                image.blend(x, y, orb.get(x, y), 0.35f);
    vignette(image, 0.5f);
    return image;
}

}  // namespace

void build_gui(const Places &places, Faces &faces)
{
    Pack pack(places.output, "gui");
    pack.bitmap("MENU_BMP_BACKGROUND", menu_background(faces));
    pack.font("MENU_FONT_BIG", faces.sans_bold, BIG_SIZE);
    pack.font("MENU_FONT_MEDIUM", faces.sans_bold, MEDIUM_SIZE);
    pack.font("MENU_FONT_SMALL", faces.sans_bold, SMALL_SIZE);
    pack.bitmap("ABOUT_BACKGROUND", credits_background());
    pack.sample("ABOUT_BACK_SOUND", sound_design::credits_loop());
    pack.data("ABOUT_TEXT", read_text(places.data + "/text/credits.txt"));
}
