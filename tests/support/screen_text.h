#pragma once

#include <allegro.h>

// True when every pixel that textout_centre_ex(text, x, y, colour) would paint
// with `f` has `colour` on `bmp` (and the text paints at least one pixel).
bool shows_centred_text(BITMAP *bmp, FONT *f, const char *text, int x, int y, int colour);

// Pixels of exactly `colour` on `bmp`, or in its rectangle from (x1, y1) up to
// but not including (x2, y2).
int count_pixels(BITMAP *bmp, int colour);
int count_pixels(BITMAP *bmp, int colour, int x1, int y1, int x2, int y2);
