/*
 * Spins a sprite as a particle: update turns the angle by angle_speed each tick with wrap-around,
 * and render pivots the sprite about its centre at the position.
 */
#include "game/roto_bitmap_particle.h"

namespace {

const float LAST_ANGLE = 255;

} // namespace

CRotoBitmapParticle::CRotoBitmapParticle(float x, float y, float dx, float dy, int color, int life, BITMAP *bmp,
                                         float angle, float angle_speed)
    : CBaseParticle(x, y, dx, dy, color, life), bmp(bmp), angle(angle), angle_speed(angle_speed)
{
}

bool CRotoBitmapParticle::update(CParticleSystem *)
{
    // Wraps to the other end of the turn; the overshoot is dropped.
    float turned = angle + angle_speed;
    // For example, angle 250 with speed 10 gives 260, which passes 255 and restarts at 0, not at
    // 4.
    if (turned < 0)
        angle = LAST_ANGLE;
    else if (turned > LAST_ANGLE)
        angle = 0;
    else
        angle = turned;
    return false;
}

void CRotoBitmapParticle::render(BITMAP *target, int cam_x, int cam_y)
{
    if (!bmp)
        return;
    // ftofix turns the float angle into the library's fixed-point angle that pivot_sprite takes.
    pivot_sprite(target, bmp, int(x) - cam_x, int(y) - cam_y, bmp->w / 2, bmp->h / 2, ftofix(angle));
}
