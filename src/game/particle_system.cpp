#include "game/particle_system.h"

CParticleSystem::CParticleSystem() : wind_x(0), wind_y(0), gravity_x(0), gravity_y(0) {}

CParticleSystem::~CParticleSystem()
{
    remove_all_particles();
}

void CParticleSystem::add_particle(CBaseParticle *p)
{
    particles.push_back(p);
}

void CParticleSystem::update_logic()
{
    // Particles that an update adds land at the end of the list and are
    // stepped by this same walk.
    auto it = particles.begin();
    while (it != particles.end()) {
        CBaseParticle *p = *it;
        // Sums of floats are taken in double and rounded once when stored.
        p->dx += gravity_x;
        p->dy += gravity_y;
        p->x = double(p->x) + (double(p->dx) + wind_x);
        p->y = double(p->y) + (double(p->dy) + wind_y);
        p->life -= 1;
        bool done = p->update(this);
        if (done || p->life < 0) {
            delete p;
            it = particles.erase(it);
        } else {
            ++it;
        }
    }
}

void CParticleSystem::render(BITMAP *target, int cam_x, int cam_y)
{
    for (CBaseParticle *p : particles)
        p->render(target, cam_x, cam_y);
}

void CParticleSystem::remove_all_particles()
{
    for (CBaseParticle *p : particles)
        delete p;
    particles.clear();
}

const std::list<CBaseParticle *> &CParticleSystem::get_particles() const
{
    return particles;
}
