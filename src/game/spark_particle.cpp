#include "game/spark_particle.h"

CSparkParticle::CSparkParticle(float x, float y, float dx, float dy, int color, int life, int size)
    : CBaseParticle(x, y, dx, dy, color, life), size(size)
{
}

void CSparkParticle::render(BITMAP *target, int cam_x, int cam_y)
{
    // The two ends truncate at different moments (the start before the camera
    // is taken off, the end after); kept on purpose, streaks look as they always have.
    line(target, int(x) - cam_x, int(y) - cam_y, int(double(x) + double(dx) * size - cam_x),
         int(double(y) + double(dy) * size - cam_y), color);
}
