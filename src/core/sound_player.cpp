/*
 * Keeps an enabled flag and volume for each player, plus one static volume and switch shared by
 * all players. play combines these into the sample's volume and hands the result to
 * sample_starter. sample_starter is the library's play_sample by default and can be swapped out.
 * The volume setters ignore values outside 0 to 255.
 */
#include "core/sound_player.h"

namespace {

const int MAX_VOLUME = 255;

// A plain function with the SampleStarter signature, used as the default starter and as the
// fallback when a null starter is set.
int library_play_sample(const SAMPLE *sample, int vol, int pan, int freq, int loop)
{
    return play_sample(sample, vol, pan, freq, loop);
}

bool valid_volume(int value)
{
    return value >= 0 && value <= MAX_VOLUME;
}

} // namespace

int CSoundPlayer::global_volume = MAX_VOLUME;
bool CSoundPlayer::global_enabled = true;
CSoundPlayer::SampleStarter CSoundPlayer::sample_starter = library_play_sample;

CSoundPlayer::CSoundPlayer() : enabled(true), volume(MAX_VOLUME) {}

CSoundPlayer::~CSoundPlayer() {}

int CSoundPlayer::play(SAMPLE *sample, int vol, int pan, int freq, int loop)
{
    // If any gate is closed, play returns -1 without calling the starter.
    if (!sample || volume <= 0 || global_volume <= 0 || !enabled || !global_enabled)
        return -1;

    // Two separate truncating divisions, so quiet settings round down a little
    // further than one division by 255 * 255 would.
    int scaled = vol * volume / MAX_VOLUME * global_volume / MAX_VOLUME;
    // Example: vol 200, volume 128 and global 255 give 200 * 128 / 255 = 100, then 100 * 255 / 255
    // = 100. vol itself is not range-checked.
    return sample_starter(sample, scaled, pan, freq, loop);
}

// No music in this build: the game loop still calls these at the right moments.
void CSoundPlayer::music_start() {}
void CSoundPlayer::music_pause() {}
void CSoundPlayer::music_resume() {}
void CSoundPlayer::music_poll() {}
void CSoundPlayer::music_stop() {}

void CSoundPlayer::set_volume(int new_volume)
{
    if (valid_volume(new_volume))
        volume = new_volume;
}

int CSoundPlayer::get_volume() const
{
    return volume;
}

void CSoundPlayer::set_enabled(bool on)
{
    enabled = on;
}

bool CSoundPlayer::is_enabled() const
{
    return enabled;
}

void CSoundPlayer::set_global_volume(int new_volume)
{
    if (valid_volume(new_volume))
        global_volume = new_volume;
}

int CSoundPlayer::get_global_volume()
{
    return global_volume;
}

void CSoundPlayer::set_global_enabled(bool on)
{
    global_enabled = on;
}

bool CSoundPlayer::is_global_enabled()
{
    return global_enabled;
}

void CSoundPlayer::set_sample_starter(SampleStarter starter)
{
    // A null starter puts play_sample back, so sample_starter is never null.
    sample_starter = starter ? starter : library_play_sample;
}
