#pragma once

#include "game/text_particle.h"

// A text that bursts into small circles when one tick of life is left.
class CExplosiveTextParticle : public CTextParticle {
public:
    using CTextParticle::CTextParticle;

    bool update(CParticleSystem *system) override;

private:
    void burst(CParticleSystem *system) const;
};
