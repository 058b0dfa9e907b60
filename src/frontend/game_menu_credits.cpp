/*
 * Shows the credits: text from the gui datafile rises over a background picture, one pixel a
 * frame, while a sound loops, until any key is pressed. The lines live in a CCreditsScroll, which
 * shifts by one slot each time the offset passes a text height.
 */
#include "core/screen_utils.h"
#include "frontend/credits_scroll.h"
#include "frontend/game_menu.h"

namespace {

// Draws every slot as centred shadowed text, one text height apart. The first line starts half a
// line plus 5 pixels above the top and is raised by scroll pixels more, so the lines climb as
// scroll grows.
void draw_credit_lines(BITMAP *buffer, FONT *f, const CCreditsScroll &lines, int scroll)
{
    int th = text_height(f);
    int line_y = -(th / 2) - 5 - scroll;
    for (int i = 0; i < CCreditsScroll::SLOTS; i++) {
        const char *text = lines.slot(i).c_str();
        // A transparent text background for each line.
        set_text_mode(-1);
        textout_centre_shadow(buffer, f, text, SCREEN_W / 2, line_y, makecol(0, 0, 0), makecol(255, 255, 255));
        line_y += th;
    }
}

} // namespace

void CGameMenu::do_about_stuff()
{
    trace_log.add("CGameMenu::do_about_stuff();");
    BITMAP *background = (BITMAP *)gui_data.get_resource_dat("ABOUT_BACKGROUND", DAT_BITMAP);
    BITMAP *buffer = create_bitmap(SCREEN_W, SCREEN_H);
    FONT *small = (FONT *)gui_data.get_resource_dat("MENU_FONT_SMALL", DAT_FONT);
    SAMPLE *sound = (SAMPLE *)gui_data.get_resource_dat("ABOUT_BACK_SOUND", DAT_SAMPLE);
    if (!buffer) {
        trace_log.add("CGameMenu::do_about_stuff() -- ERROR!!! Can't create dbuf bitmap!");
        return;
    }

    DATAFILE *text = gui_data.get_resource("ABOUT_TEXT", DAT_DATA);
    // The scroll is filled from the raw bytes of the ABOUT_TEXT object.
    CCreditsScroll lines((const unsigned char *)text->dat, (int)text->size);
    if (sound)
        play_sample(sound, 255, 128, 1000, 1);

    // A key still waiting from the menu would otherwise end the credits before they show.
    clear_keybuf();
    int scroll = 0;
    while (!keypressed()) {
        blit(background, buffer, 0, 0, 0, 0, background->w, background->h);
        // Once the lines have risen more than one text height, the slots shift by one and the
        // offset restarts. With a 16-pixel font, offsets 0 to 16 are drawn, so each line takes 17
        // frames.
        if (scroll > text_height(small)) {
            lines.shift_and_read();
            scroll = 0;
        }
        draw_credit_lines(buffer, small, lines, scroll);
        scroll++;
        // Only the background's area of the buffer is copied to the screen.
        blit(buffer, screen, 0, 0, 0, 0, background->w, background->h);
        rest(7);
    }

    if (sound)
        stop_sample(sound);
    // The key that ended the credits is not for the main menu.
    clear_keybuf();
    destroy_bitmap(buffer);
}
