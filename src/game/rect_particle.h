#pragma once

#include "game/base_particle.h"

// A filled square whose top-left corner is the position, size + 1 pixels wide.
class CRectParticle : public CBaseParticle {
public:
    CRectParticle(float x, float y, float dx, float dy, int color, int life, int size);

    void render(BITMAP *target, int cam_x, int cam_y) override;

    int size;
};
