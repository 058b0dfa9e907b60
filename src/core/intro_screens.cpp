/*
 * Shows the two intro screens stored in intro.dat. Each one loads the datafile into a local
 * CWDatafile, looks up its resources by name, draws them straight to the screen, and holds the
 * picture with rest before clearing it. The closing screen picks its picture at random and lays
 * the text under it through draw_closing_text.
 */
#include "core/intro_screens.h"

#include "core/datafile/datafile.h"
#include "core/screen_utils.h"

#include <cstdlib>

namespace {

const int LINE_CHARACTERS = 1023;
const int CLOSING_PICTURES = 5;
const int PICTURE_TOP = 5;

}  // namespace

void show_maker_logo()
{
    clear_bitmap(screen);
    show_loading_line();

    CWDatafile intro;
    intro.load_datafile("intro.dat");
    BITMAP *logo = (BITMAP *)intro.get_resource_dat("LOGO_SARNIVEL_BMP", DAT_BITMAP);
    SAMPLE *jingle = (SAMPLE *)intro.get_resource_dat("SARNIVEL_WAV", DAT_SAMPLE);

    clear_bitmap(screen);
    blit(logo, screen, 0, 0, 0, 0, logo->w, logo->h);
    rest(1000);
    // Volume 255, pan 128 (centre), frequency 1000 (the sample's own pitch), and no looping.
    play_sample(jingle, 255, 128, 1000, 0);
    rest(3000);
    clear_bitmap(screen);
}

void draw_closing_text(BITMAP *bmp, const char *text, long size, int top)
{
    char line[LINE_CHARACTERS + 1];
    int length = 0;
    int y = top;
    int black = makecol(0, 0, 0);
    for (long i = 0; i < size; i++) {
        // Read as signed, bytes from 128 up turn negative and fail the test c >= 11, so only codes
        // 11 to 127 are kept.
        signed char c = (signed char)text[i];
        if (c == '\n') {
            line[length] = '\0';
            textout_centre_ex(bmp, font, line, SCREEN_W / 2, y, black, -1);
            y += text_height(font);
            length = 0;
        } else if (c >= 11 && length < LINE_CHARACTERS) {
            line[length++] = c;
        }
    }
    // Text that does not end in a line feed still has its last line drawn.
    line[length] = '\0';
    textout_centre_ex(bmp, font, line, SCREEN_W / 2, y, black, -1);
}

void show_closing_text()
{
    clear_bitmap(screen);
    show_loading_line();

    CWDatafile intro;
    intro.load_datafile("intro.dat");
    DATAFILE *text = intro.get_resource("INTRO_TXT", DAT_DATA);
    char name[32];
    // Gives one of "1_BMP" to "5_BMP".
    uszprintf(name, sizeof(name), "%d_BMP", std::rand() % CLOSING_PICTURES + 1);
    BITMAP *picture = (BITMAP *)intro.get_resource_dat(name, DAT_BITMAP);

    clear_to_color(screen, makecol(255, 255, 255));
    blit(picture, screen, 0, 0, (SCREEN_W - picture->w) / 2, PICTURE_TOP, picture->w, picture->h);
    draw_closing_text(screen, (const char *)text->dat, text->size, picture->h + PICTURE_TOP);
    rest(5000);
    clear_bitmap(screen);
}
