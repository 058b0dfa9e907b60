/*
 * Draws a particle as a square of its colour, offset by the camera. Movement and ageing come from
 * the base particle.
 */
#include "game/rect_particle.h"

CRectParticle::CRectParticle(float x, float y, float dx, float dy, int color, int life, int size)
    : CBaseParticle(x, y, dx, dy, color, life), size(size)
{
}

void CRectParticle::render(BITMAP *target, int cam_x, int cam_y)
{
    rectfill(target, int(x) - cam_x, int(y) - cam_y, int(double(x) + size - cam_x),
             int(double(y) + size - cam_y), color);
}
