/*
 * Draws a sprite the particle does not own, centred on its world position relative to the camera.
 */
#include "game/bitmap_particle.h"

CBitmapParticle::CBitmapParticle(float x, float y, float dx, float dy, int color, int life, BITMAP *bmp)
    : CBaseParticle(x, y, dx, dy, color, life), bmp(bmp)
{
}

void CBitmapParticle::render(BITMAP *target, int cam_x, int cam_y)
{
    if (!bmp)
        return;
    // At world x 100 and camera x 40, a 10-pixel-wide sprite starts at screen x 55.
    draw_sprite(target, bmp, int(x) - cam_x - bmp->w / 2, int(y) - cam_y - bmp->h / 2);
}
