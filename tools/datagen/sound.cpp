/*
 * Edits and saves Sound buffers. Mixing grows the buffer when needed, normalising scales every
 * sample to a target peak, and fading ramps both ends. Saving writes a 44-byte RIFF header, then
 * one 16-bit little-endian PCM value per sample.
 */
#include "sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

void Sound::mix_in(const Sound &other, float at, float gain)
{
    // The start is rounded to the nearest sample, e.g. 0.42 s gives 9261. The buffer is padded
    // with silence so the whole of `other` fits.
    size_t start = (size_t)std::lround(at * RATE);
    if (samples.size() < start + other.samples.size())
        samples.resize(start + other.samples.size(), 0.0f);
    for (size_t i = 0; i < other.samples.size(); i++)
        samples[start + i] += other.samples[i] * gain;
}

void Sound::normalise(float peak)
{
    float loudest = 0;
    for (float s : samples)
        loudest = std::max(loudest, std::fabs(s));
    // An all-silent sound is left as it is, since scaling it would divide by zero.
    if (loudest > 0)
        for (float &s : samples)
            s *= peak / loudest;
}

void Sound::fade_edges(float seconds)
{
    // The ramp is capped at half the length so the two fades never overlap. t starts at 0, so the
    // first and last samples become exactly zero.
    size_t n = std::min(samples.size() / 2, (size_t)(seconds * RATE));
    for (size_t i = 0; i < n; i++) {
        float t = (float)i / n;
        samples[i] *= t;
        samples[samples.size() - 1 - i] *= t;
    }
}

namespace {
void put16(std::ofstream &out, uint16_t v)
{
    out.put((char)(v & 0xFF));
    out.put((char)(v >> 8));
}
void put32(std::ofstream &out, uint32_t v)
{
    put16(out, (uint16_t)(v & 0xFFFF));
    put16(out, (uint16_t)(v >> 16));
}
}  // namespace

void Sound::save(const std::string &path) const
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    uint32_t data_bytes = (uint32_t)samples.size() * 2;
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 header bytes that follow it, plus
    // the sample data.
    put32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, RATE);
    // Byte rate is two bytes per sample times the rate; next come the block align (2) and the bits
    // per sample (16).
    put32(out, RATE * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, data_bytes);
    for (float s : samples)
        put16(out, (uint16_t)(int16_t)std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
}
