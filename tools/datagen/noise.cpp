/*
 * Deterministic random numbers and tiling value noise. Random advances a 32-bit state with three
 * shift-and-xor steps and derives floats and bounded integers from it. TileNoise hashes integer
 * lattice corners to values in 0..1, blends the four around a point with a smoothed bilinear mix,
 * and wraps corner coordinates by the layer's period so that the noise repeats. fractal stacks
 * such layers at doubling frequency.
 */
#include "noise.h"

#include <cmath>

uint32_t Random::next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float Random::unit()
{
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is (2^24 - 1) /
    // 2^24, just below 1.
    return (next() >> 8) / 16777216.0f;
}

float Random::range(float lo, float hi)
{
    return lo + (hi - lo) * unit();
}

int Random::below(int n)
{
    // n must be at least 1; the result is the remainder of the raw 32-bit value.
    return (int)(next() % (uint32_t)n);
}

namespace {
uint32_t hash(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 374761393u + b * 668265263u + c * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float smooth(float t)
{
    // Smoothstep: its slope is zero at 0 and 1, so neighbouring cells join without creases; e.g. t
    // = 0.25 gives 0.15625.
    return t * t * (3 - 2 * t);
}
}  // namespace

float TileNoise::lattice(int x, int y, int layer) const
{
    // Mixing the layer into the seed gives each octave its own values; the low 16 bits are scaled
    // to 0..1.
    return (hash((uint32_t)x, (uint32_t)y, seed + 7919u * layer) & 0xFFFF) / 65535.0f;
}

float TileNoise::layer_at(float x, float y, int layer, int layer_period) const
{
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = (int)fx, y0 = (int)fy;
    float tx = smooth(x - fx), ty = smooth(y - fy);
    // A modulo that never goes negative, e.g. -1 with period 8 gives 7, so cells past either end
    // reuse the corners at the other end.
    auto wrap = [layer_period](int v) { return ((v % layer_period) + layer_period) % layer_period; };
    float a = lattice(wrap(x0), wrap(y0), layer), b = lattice(wrap(x0 + 1), wrap(y0), layer);
    float c = lattice(wrap(x0), wrap(y0 + 1), layer), d = lattice(wrap(x0 + 1), wrap(y0 + 1), layer);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float TileNoise::fractal(float x, float y, int octaves) const
{
    float sum = 0, weight = 1, total = 0;
    int scale = 1;
    for (int i = 0; i < octaves; i++) {
        // Octave i samples at 2^i times the input with a period 2^i times longer, so every layer
        // repeats after the same `period` input units. Weights 1, 0.5, 0.25 … are divided by their
        // total (1.75 for three octaves), which keeps the sum in 0..1.
        sum += layer_at(x * scale, y * scale, i, period * scale) * weight;
        total += weight;
        weight *= 0.5f;
        scale *= 2;
    }
    return sum / total;
}
