#pragma once

#include "game/base_particle.h"

// A sprite centred on the position; draws nothing without one.
class CBitmapParticle : public CBaseParticle {
public:
    // The bitmap is not owned and may be null.
    CBitmapParticle(float x, float y, float dx, float dy, int color, int life, BITMAP *bmp);

    void render(BITMAP *target, int cam_x, int cam_y) override;

    BITMAP *bmp;
};
