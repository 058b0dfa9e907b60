#include "game/explosive_text_particle.h"

#include "game/circle_particle.h"
#include "game/particle_system.h"

#include <cstdlib>

namespace {

// Grid steps of 1 to 3 pixels.
int grid_step()
{
    return 1 + rand() % 3;
}

// -4.00 to 3.99 pixels per tick in steps of 0.01.
float burst_speed()
{
    return (rand() % 800 - 400) / 100.0;
}

} // namespace

bool CExplosiveTextParticle::update(CParticleSystem *system)
{
    if (life == 1)
        burst(system);
    return false;
}

// Fills the box of the text's size whose top-left corner is the position with
// small circles flying apart; the text itself lives on for one more tick.
void CExplosiveTextParticle::burst(CParticleSystem *system) const
{
    int height = text_height(text_font);
    int length = text_length(text_font, text.c_str());
    int ya = 0;
    while ((ya += grid_step()) < height) {
        int xa = 0;
        while ((xa += grid_step()) < length) {
            float circle_x = int(x) + xa;
            float circle_y = int(y) + ya;
            float circle_dx = burst_speed();
            float circle_dy = burst_speed();
            int circle_life = 10 + rand() % 5;
            int radius = 1 + rand() % 2;
            system->add_particle(
                new CCircleParticle(circle_x, circle_y, circle_dx, circle_dy, color, circle_life, radius));
        }
    }
}
