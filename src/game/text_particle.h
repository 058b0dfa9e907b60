#pragma once

#include "game/base_particle.h"

#include <string>

// A text centred horizontally on the position, its top at the position.
class CTextParticle : public CBaseParticle {
public:
    // The text is copied; the font is not owned.
    CTextParticle(float x, float y, float dx, float dy, int color, int life, const std::string &text,
                  FONT *text_font);

    void render(BITMAP *target, int cam_x, int cam_y) override;

    std::string text;
    FONT *text_font;
};
