/*
 * Default particle behaviour: one pixel drawn at its world position minus the camera, never asking
 * for early deletion.
 */
#include "game/base_particle.h"

CBaseParticle::CBaseParticle(float x, float y, float dx, float dy, int color, int life)
    : x(x), y(y), dx(dx), dy(dy), color(color), life(life)
{
}

CBaseParticle::~CBaseParticle() {}

bool CBaseParticle::update(CParticleSystem *)
{
    return false;
}

void CBaseParticle::render(BITMAP *target, int cam_x, int cam_y)
{
    putpixel(target, int(x) - cam_x, int(y) - cam_y, color);
}
