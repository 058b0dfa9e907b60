#pragma once

#include <allegro.h>

class CParticleSystem;

// A one-pixel particle; the other kinds derive from it. Positions are world
// pixels, velocities pixels per logic tick, life the ticks left.
class CBaseParticle {
public:
    CBaseParticle(float x, float y, float dx, float dy, int color, int life);
    virtual ~CBaseParticle();

    // One tick of the particle's own behaviour after the system has moved and
    // aged it; true asks the system to delete it now.
    virtual bool update(CParticleSystem *system);
    // cam_x, cam_y: world position of the target's top-left corner.
    virtual void render(BITMAP *target, int cam_x, int cam_y);

    float x, y;
    float dx, dy;
    int color;
    int life;
};
