#pragma once

#include "game/base_particle.h"

// A filled circle centred on the position.
class CCircleParticle : public CBaseParticle {
public:
    CCircleParticle(float x, float y, float dx, float dy, int color, int life, int radius);

    void render(BITMAP *target, int cam_x, int cam_y) override;

    int radius;
};
