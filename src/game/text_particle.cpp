/*
 * Draws a particle as a line of text in its colour at the camera-relative position. The text and
 * font are kept from construction.
 */
#include "game/text_particle.h"

CTextParticle::CTextParticle(float x, float y, float dx, float dy, int color, int life, const std::string &text,
                             FONT *text_font)
    : CBaseParticle(x, y, dx, dy, color, life), text(text), text_font(text_font)
{
}

void CTextParticle::render(BITMAP *target, int cam_x, int cam_y)
{
    // Also leaves the older text calls drawing without a background.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    text_mode(-1);
#pragma GCC diagnostic pop
    // A background of -1 leaves the pixels between the letters untouched.
    textout_centre_ex(target, text_font, text.c_str(), int(x) - cam_x, int(y) - cam_y, color, -1);
}
