#pragma once

#include "game/base_particle.h"

#include <allegro.h>

#include <list>

// Owns the particles of the play screen; moves, ages and deletes them once
// per logic tick and draws them relative to the camera.
class CParticleSystem {
public:
    CParticleSystem();
    ~CParticleSystem();

    CParticleSystem(const CParticleSystem &) = delete;
    CParticleSystem &operator=(const CParticleSystem &) = delete;

    // Takes ownership; p must not be null.
    void add_particle(CBaseParticle *p);
    void update_logic();
    // In the order added, so later particles are drawn over earlier ones.
    void render(BITMAP *target, int cam_x, int cam_y);
    // Wind and gravity keep their values.
    void remove_all_particles();

    const std::list<CBaseParticle *> &get_particles() const;

    float wind_x, wind_y;        // added to every position each tick
    float gravity_x, gravity_y;  // added to every velocity each tick

private:
    std::list<CBaseParticle *> particles;
};
