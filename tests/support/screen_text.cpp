/*
 * Tests read a bitmap's pixels here: text is redrawn on a blank probe of equal size and depth,
 * each probe pixel in the text colour must match on the bitmap, and counting tallies one exact
 * colour.
 */
#include "support/screen_text.h"

bool shows_centred_text(BITMAP *bmp, FONT *f, const char *text, int x, int y, int colour)
{
    BITMAP *probe = create_bitmap_ex(bitmap_color_depth(bmp), bmp->w, bmp->h);
    if (!probe)
        return false;
    // The probe's background must differ from the text colour so painted pixels stand out: colour
    // 0 gets 1, any other gets 0.
    int blank = colour == 0 ? 1 : 0;
    clear_to_color(probe, blank);
    textout_centre_ex(probe, f, text, x, y, colour, -1);

    int painted = 0;
    bool shown = true;
    for (int py = 0; py < probe->h && shown; py++)
        for (int px = 0; px < probe->w; px++) {
            if (getpixel(probe, px, py) != colour)
                continue;
            painted++;
            if (getpixel(bmp, px, py) != colour) {
                shown = false;
                break;
            }
        }
    destroy_bitmap(probe);
    return shown && painted > 0;
}

int count_pixels(BITMAP *bmp, int colour)
{
    return count_pixels(bmp, colour, 0, 0, bmp->w, bmp->h);
}

int count_pixels(BITMAP *bmp, int colour, int x1, int y1, int x2, int y2)
{
    int n = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++)
            n += getpixel(bmp, x, y) == colour;
    return n;
}
