#pragma once

#include <string>
#include <vector>

// A mono sound under construction, samples in -1..1.
struct Sound {
    static const int RATE = 22050;
    std::vector<float> samples;

    explicit Sound(float seconds = 0) : samples((size_t)(seconds * RATE), 0.0f) {}
    // Mixes `other` in, starting `at` seconds in; grows as needed.
    void mix_in(const Sound &other, float at, float gain = 1.0f);
    // Scales so that the loudest sample reaches `peak`.
    void normalise(float peak);
    // Short fades at both ends so the sound starts and stops without a click.
    void fade_edges(float seconds);
    // 16-bit PCM WAV.
    void save(const std::string &path) const;
};
