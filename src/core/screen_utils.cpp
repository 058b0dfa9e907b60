/*
 * Small screen and input helpers shared by the game's screens. wait_for_input is built on
 * poll_input_devices and any_input_pressed. save_screenshot picks a name with
 * choose_screenshot_name and then saves a screen-sized sub-bitmap with the current palette.
 */
#include "core/screen_utils.h"

namespace {

const int SHADOW_OFFSET = 3;
const int WAIT_SETTLE_MS = 250;
const int SCREENSHOT_NAMES = 4096;
const int SCREENSHOT_NAME_SIZE = 1024;

// Fills `name` with the first free screenshot name, or the last one tried.
void choose_screenshot_name(char *name, int size, const char *prefix, int first, const char *extension)
{
    for (int i = 0; i < SCREENSHOT_NAMES; i++) {
        // The number is written in hexadecimal: prefix "shot", first 10 and extension "pcx" give
        // "shota.pcx".
        uszprintf(name, size, "%s%x.%s", prefix, first + i, extension);
        if (!exists(name))
            return;
    }
}

} // namespace

void draw_scanlines(BITMAP *bmp)
{
    int black = makecol(0, 0, 0);
    for (int y = 0; y < SCREEN_H; y += 2)
        hline(bmp, 0, y, SCREEN_W, black);
}

void textout_centre_shadow(BITMAP *bmp, FONT *f, const char *text, int x, int y, int shadow_color,
                           int text_color)
{
    textout_centre_ex(bmp, f, text, x + SHADOW_OFFSET, y + SHADOW_OFFSET, shadow_color, -1);
    textout_centre_ex(bmp, f, text, x, y, text_color, -1);
}

bool any_input_pressed()
{
    // Only joystick 0 and its first button are checked.
    return keypressed() || mouse_b != 0 || joy[0].button[0].b;
}

void poll_input_devices()
{
    // The joystick is polled on every call; the keyboard and mouse are polled only on drivers that
    // report they need it.
    poll_joystick();
    if (keyboard_needs_poll())
        poll_keyboard();
    if (mouse_needs_poll())
        poll_mouse();
}

void show_loading_line()
{
    textout_centre_ex(screen, font, "[   Please wait... loading...   ]", SCREEN_W / 2, SCREEN_H / 2,
                      makecol(255, 255, 255), makecol(0, 0, 64));
}

void wait_for_input()
{
    // The key that led here may still be down or buffered.
    rest(WAIT_SETTLE_MS);
    clear_keybuf();
    // Busy-waits, polling on each pass so that polled drivers can report the press.
    while (!any_input_pressed())
        poll_input_devices();
    clear_keybuf();
    rest(WAIT_SETTLE_MS);
}

bool save_screenshot(const char *prefix, int first, const char *extension)
{
    if (!screen)
        return false;

    char name[SCREENSHOT_NAME_SIZE];
    choose_screenshot_name(name, sizeof name, prefix, first, extension);

    PALETTE palette;
    get_palette(palette);
    // A sub-bitmap of the visible size keeps any larger virtual screen area out of the saved file.
    BITMAP *view = create_sub_bitmap(screen, 0, 0, SCREEN_W, SCREEN_H);
    if (!view)
        return false;
    // save_bitmap returns 0 on success.
    bool saved = save_bitmap(name, view, palette) == 0;
    destroy_bitmap(view);
    return saved;
}
