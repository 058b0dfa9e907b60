#pragma once

#include "sound.h"

#include <cstdint>
#include <vector>

// The game's sounds, synthesised from sines, harmonics and filtered noise.
namespace sound_design {

// Building blocks.
float note(int midi);  // frequency of a MIDI note number
// A plucked or struck tone: harmonics with their weights, an attack and an
// exponential decay (per second).
Sound tone(float frequency, float seconds, const std::vector<float> &harmonics, float attack, float decay);
// Noise through a one-pole low-pass filter, decaying exponentially.
Sound noise(float seconds, float cutoff, float decay, uint32_t seed);
// A sine gliding from one frequency to another.
Sound glide(float from, float to, float seconds, float decay);

// Screens.
Sound studio_jingle();
Sound game_over();
Sound victory();
// Exactly periodic, so that it loops without a click at its seam.
Sound credits_loop();

// Tiles: floors sound on every contact (many times a second), so they are
// short ticks; walls and prizes sound once per event.
Sound roll(float pitch, float roughness, uint32_t seed);
Sound roll_mud();
Sound roll_ice();
Sound hit(float pitch, float ring, float thud, uint32_t seed);
Sound bumper();
Sound jump();
Sound exit_portal();
Sound pick_coin();
Sound pick_gem();
Sound pick_key();
Sound pick_bad();

}  // namespace sound_design
