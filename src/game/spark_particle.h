#pragma once

#include "game/base_particle.h"

// A streak from the position along the velocity, `size` ticks of movement long.
class CSparkParticle : public CBaseParticle {
public:
    CSparkParticle(float x, float y, float dx, float dy, int color, int life, int size);

    void render(BITMAP *target, int cam_x, int cam_y) override;

    int size;
};
