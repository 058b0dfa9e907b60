#pragma once

#include <cstdint>

// A small generator of our own: the same seed gives the same data on every
// machine and compiler, which the standard distributions do not promise.
class Random {
public:
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t next();
    float unit();                      // 0 <= v < 1
    float range(float lo, float hi);   // lo <= v < hi
    int below(int n);                  // 0 <= v < n

private:
    uint32_t state;
};

// Smooth value noise that repeats every `period` units on both axes, so a
// picture whose size is a multiple of the period tiles without seams.
class TileNoise {
public:
    TileNoise(int period, uint32_t seed) : period(period), seed(seed) {}
    // Sum of `octaves` layers, each twice as fine and half as strong; 0..1.
    float fractal(float x, float y, int octaves) const;

private:
    float lattice(int x, int y, int layer) const;
    float layer_at(float x, float y, int layer, int layer_period) const;

    int period;
    uint32_t seed;
};
