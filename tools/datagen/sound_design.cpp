/*
 * Synthesises every game sound from three building blocks: harmonic tones, low-pass filtered noise
 * and pitch glides. phrase lays tones out at given start times. Each sound is assembled by mixing
 * blocks at offsets and gains into one buffer and then normalising it to a target peak, which must
 * come after the mixing because summed parts can pass 1. credits_loop is built sample by sample
 * instead, so that it is exactly periodic.
 */
#include "sound_design.h"

#include "noise.h"

#include <cmath>

namespace sound_design {

namespace {
const float TWO_PI = 6.28318531f;
}

float note(int midi)
{
    // Equal temperament: note 69 is 440 Hz and each step is a twelfth of an octave, e.g. 72 gives
    // about 523.3 Hz.
    return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
}

Sound tone(float frequency, float seconds, const std::vector<float> &harmonics, float attack, float decay)
{
    Sound s(seconds);
    for (size_t i = 0; i < s.samples.size(); i++) {
        float t = (float)i / Sound::RATE;
        float v = 0;
        for (size_t h = 0; h < harmonics.size(); h++)
            v += harmonics[h] * std::sin(TWO_PI * frequency * (h + 1) * t) * std::exp(-decay * h * 0.35f * t);
        // A linear rise over `attack` seconds (skipped when attack is 0), times an exponential
        // decay applied to the whole tone.
        float envelope = (attack > 0 && t < attack ? t / attack : 1.0f) * std::exp(-decay * t);
        s.samples[i] = v * envelope;
    }
    s.fade_edges(0.004f);
    return s;
}

Sound noise(float seconds, float cutoff, float decay, uint32_t seed)
{
    Sound s(seconds);
    Random random(seed);
    // A one-pole coefficient: each sample moves `low` a fraction k toward a fresh random value in
    // -1..1. E.g. a cutoff of 6000 gives k ≈ 0.82, so little is filtered, while lower cutoffs give
    // smaller k and a duller sound.
    float k = 1.0f - std::exp(-TWO_PI * cutoff / Sound::RATE);
    float low = 0;
    for (size_t i = 0; i < s.samples.size(); i++) {
        float t = (float)i / Sound::RATE;
        low += k * (random.range(-1, 1) - low);
        s.samples[i] = low * std::exp(-decay * t);
    }
    s.fade_edges(0.003f);
    return s;
}

Sound glide(float from, float to, float seconds, float decay)
{
    Sound s(seconds);
    float phase = 0;
    for (size_t i = 0; i < s.samples.size(); i++) {
        float t = (float)i / Sound::RATE;
        // The frequency moves by equal ratios in equal times, e.g. 180 to 720 Hz over 0.35 s
        // passes 360 Hz at 0.175 s. The phase is summed sample by sample, not taken from f·t, so
        // the wave stays continuous as f changes.
        float f = from * std::pow(to / from, t / seconds);
        phase += TWO_PI * f / Sound::RATE;
        s.samples[i] = (std::sin(phase) + 0.3f * std::sin(2 * phase)) * std::exp(-decay * t);
    }
    s.fade_edges(0.005f);
    return s;
}

namespace {
const std::vector<float> BELL = {1.0f, 0.45f, 0.25f, 0.12f, 0.06f};
const std::vector<float> SOFT = {1.0f, 0.2f, 0.05f};
const std::vector<float> BRASS = {1.0f, 0.7f, 0.5f, 0.35f, 0.2f, 0.1f};

// Plays (start seconds, MIDI note, length) triples with one timbre.
Sound phrase(const std::vector<std::vector<float>> &notes, const std::vector<float> &timbre, float decay,
             float attack)
{
    Sound s;
    for (const auto &n : notes)
        s.mix_in(tone(note((int)n[1]), n[2], timbre, attack, decay), n[0]);
    return s;
}
}  // namespace

Sound studio_jingle()
{
    // A rising arpeggio that lands on a warm chord.
    Sound s = phrase({{0.0f, 72, 0.5f}, {0.14f, 76, 0.5f}, {0.28f, 79, 0.5f}, {0.42f, 84, 1.8f}}, BELL, 2.2f, 0.005f);
    // The chord's notes begin at 0.42 s within their own phrase, so mixing at offset 0 starts them
    // together with the last arpeggio note.
    s.mix_in(phrase({{0.42f, 60, 2.2f}, {0.42f, 64, 2.2f}, {0.42f, 67, 2.2f}}, SOFT, 1.2f, 0.08f), 0, 0.5f);
    s.mix_in(noise(0.6f, 6000, 7, 11), 0.42f, 0.08f);
    s.normalise(0.8f);
    s.fade_edges(0.01f);
    return s;
}

Sound game_over()
{
    Sound s = phrase({{0.0f, 67, 0.6f}, {0.35f, 66, 0.6f}, {0.7f, 65, 0.6f}, {1.05f, 64, 1.6f}}, BRASS, 2.0f, 0.03f);
    s.mix_in(phrase({{1.05f, 40, 1.6f}}, SOFT, 1.5f, 0.05f), 0, 0.7f);
    s.normalise(0.75f);
    s.fade_edges(0.01f);
    return s;
}

Sound victory()
{
    Sound s = phrase({{0.0f, 67, 0.3f}, {0.15f, 67, 0.3f}, {0.3f, 67, 0.3f}, {0.45f, 72, 0.9f}, {0.95f, 71, 0.3f},
                      {1.1f, 72, 0.3f}, {1.25f, 76, 1.4f}},
                     BRASS, 2.4f, 0.02f);
    s.mix_in(phrase({{0.45f, 48, 0.9f}, {1.25f, 48, 1.4f}, {1.25f, 55, 1.4f}, {1.25f, 64, 1.4f}}, SOFT, 1.6f, 0.04f), 0,
             0.5f);
    s.mix_in(noise(0.8f, 7000, 5, 21), 1.25f, 0.07f);
    s.normalise(0.8f);
    s.fade_edges(0.01f);
    return s;
}

Sound credits_loop()
{
    // Eight seconds whose every partial completes whole cycles, and whose
    // notes wrap round the end: the last sample runs into the first.
    const int length = 8 * Sound::RATE;
    Sound s(8.0f);
    // Rounds a frequency to a whole number of cycles over the loop, that is to a multiple of 1/8
    // Hz, e.g. note 60 (261.6256 Hz) becomes 261.625 Hz.
    auto periodic = [length](float f) { return std::round(f * length / Sound::RATE) * Sound::RATE / length; };
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    for (int bar = 0; bar < 4; bar++)
        for (int v = 0; v < 3; v++) {
            float f = periodic(note(chords[bar][v]));
            for (int i = 0; i < length / 4; i++) {
                int at = bar * length / 4 + i;
                float t = (float)i / (length / 4);
                // Each chord voice swells as half a sine across its bar, so neighbouring bars meet
                // in silence.
                float swell = std::sin(3.14159265f * t);  // zero at both ends of the bar
                // The phase uses the loop-wide index `at`, not `i`, so each voice stays in step
                // with the loop as a whole.
                s.samples[at] += 0.18f * swell * std::sin(TWO_PI * f * at / Sound::RATE);
            }
        }
    const int melody[16] = {69, 72, 76, 72, 65, 69, 72, 69, 64, 67, 72, 67, 67, 71, 74, 71};
    for (int i = 0; i < 16; i++) {
        // Melody notes sound an octave up and start every half second (length / 16 = 11025
        // samples). Each lasts 0.9 s, and the last one's tail wraps to the loop's start through
        // the modulo. Harmonics are integer multiples of a rounded frequency, so they too complete
        // whole cycles.
        Sound n = tone(periodic(note(melody[i] + 12)), 0.9f, BELL, 0.004f, 4.0f);
        int start = i * length / 16;
        for (size_t k = 0; k < n.samples.size(); k++)
            s.samples[(start + k) % length] += 0.22f * n.samples[k];
    }
    // No fade_edges here: it would put silence at the seam, while normalising scales every sample
    // alike and leaves the loop intact.
    s.normalise(0.6f);
    return s;
}

Sound roll(float pitch, float roughness, uint32_t seed)
{
    // Roughness moves the noise cutoff from 300 Hz (at 0) to 1800 Hz (at 1); with a decay of 35
    // per second, the 0.09 s tick fades quickly.
    Sound s = noise(0.09f, 300 + 1500 * roughness, 35, seed);
    s.mix_in(tone(pitch, 0.09f, SOFT, 0.002f, 40), 0, 0.5f);
    s.normalise(0.35f);
    return s;
}

Sound roll_mud()
{
    Sound s = noise(0.12f, 250, 22, 31);
    s.mix_in(glide(180, 90, 0.12f, 20), 0, 0.4f);
    s.normalise(0.35f);
    return s;
}

Sound roll_ice()
{
    Sound s = noise(0.08f, 5000, 40, 41);
    s.mix_in(tone(2400, 0.08f, SOFT, 0.002f, 45), 0, 0.3f);
    s.normalise(0.3f);
    return s;
}

Sound hit(float pitch, float ring, float thud, uint32_t seed)
{
    Sound s = noise(0.25f, 900, 30, seed);
    // The short noise burst is padded with silence to half a second (11025 samples).
    s.samples.resize(Sound::RATE / 2, 0.0f);
    // ring sets both the tone's gain and its decay, e.g. 0 gives a silent tone, while 1 gives full
    // gain with decay 6 instead of 14.
    s.mix_in(tone(pitch, 0.5f, {1.0f, 0.6f, 0.4f, 0.3f}, 0.001f, 14 - 8 * ring), 0, ring);
    s.mix_in(glide(120, 60, 0.2f, 18), 0, thud);
    s.normalise(0.7f);
    s.fade_edges(0.004f);
    return s;
}

Sound bumper()
{
    Sound s = glide(300, 900, 0.25f, 6);
    // The bell note enters 0.05 s into the rising glide.
    s.mix_in(tone(note(84), 0.35f, BELL, 0.002f, 9), 0.05f, 0.6f);
    s.normalise(0.7f);
    return s;
}

Sound jump()
{
    Sound s = glide(180, 720, 0.35f, 4);
    s.mix_in(noise(0.1f, 2000, 30, 51), 0, 0.3f);
    s.normalise(0.65f);
    return s;
}

Sound exit_portal()
{
    Sound s = phrase({{0.0f, 72, 0.6f}, {0.08f, 79, 0.6f}, {0.16f, 84, 0.8f}}, BELL, 4.0f, 0.004f);
    s.mix_in(glide(400, 1600, 0.5f, 3), 0, 0.25f);
    s.normalise(0.65f);
    return s;
}

Sound pick_coin()
{
    Sound s = phrase({{0.0f, 83, 0.15f}, {0.07f, 88, 0.35f}}, BELL, 9.0f, 0.002f);
    s.normalise(0.6f);
    return s;
}

Sound pick_gem()
{
    Sound s = phrase({{0.0f, 84, 0.4f}, {0.05f, 88, 0.4f}, {0.1f, 91, 0.4f}, {0.15f, 96, 0.5f}}, BELL, 7.0f, 0.002f);
    s.normalise(0.6f);
    return s;
}

Sound pick_key()
{
    Sound s = phrase({{0.0f, 79, 0.3f}, {0.1f, 86, 0.6f}}, BELL, 5.0f, 0.002f);
    // Two clicks with different seeds, at 0 and 0.1 s, one under each of the two notes.
    s.mix_in(noise(0.06f, 4000, 60, 61), 0, 0.4f);
    s.mix_in(noise(0.06f, 4000, 60, 62), 0.1f, 0.4f);
    s.normalise(0.65f);
    return s;
}

Sound pick_bad()
{
    Sound s = phrase({{0.0f, 55, 0.25f}, {0.12f, 49, 0.45f}}, BRASS, 5.0f, 0.005f);
    s.mix_in(glide(220, 110, 0.45f, 5), 0, 0.4f);
    s.normalise(0.6f);
    return s;
}

}  // namespace sound_design
