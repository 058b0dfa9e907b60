#pragma once

#include <allegro.h>

// True when every pixel that textout_centre_ex(text, x, y, colour) would paint
// with `f` has `colour` on `bmp` (and the text paints at least one pixel).
bool shows_centred_text(BITMAP *bmp, FONT *f, const char *text, int x, int y, int colour);
