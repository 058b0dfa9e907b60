/*
 * Draws the particle as a filled circle of its radius around its world position, shifted by the
 * camera.
 */
#include "game/circle_particle.h"

CCircleParticle::CCircleParticle(float x, float y, float dx, float dy, int color, int life, int radius)
    : CBaseParticle(x, y, dx, dy, color, life), radius(radius)
{
}

void CCircleParticle::render(BITMAP *target, int cam_x, int cam_y)
{
    circlefill(target, int(x) - cam_x, int(y) - cam_y, radius, color);
}
