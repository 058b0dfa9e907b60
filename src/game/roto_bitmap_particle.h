#pragma once

#include "game/base_particle.h"

// A sprite centred on the position and turning by angle_speed each tick
// (256 units a turn); draws nothing without one.
class CRotoBitmapParticle : public CBaseParticle {
public:
    // The bitmap is not owned and may be null.
    CRotoBitmapParticle(float x, float y, float dx, float dy, int color, int life, BITMAP *bmp, float angle,
                        float angle_speed);

    bool update(CParticleSystem *system) override;
    void render(BITMAP *target, int cam_x, int cam_y) override;

    BITMAP *bmp;
    float angle;
    float angle_speed;
};
