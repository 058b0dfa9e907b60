#pragma once

#include <allegro.h>

// Plays the library's digital samples at a volume scaled by the player's own
// volume and by one volume shared by all players. There is no music playback:
// the music operations are there for the game loop's calls and do nothing.
class CSoundPlayer {
public:
    CSoundPlayer();
    ~CSoundPlayer();

    // The voice that play_sample returned, or -1 when nothing was played.
    // pan, frequency and loop go to play_sample unchanged.
    int play(SAMPLE *sample, int vol, int pan, int freq, int loop);

    void music_start();
    void music_pause();
    void music_resume();
    void music_poll();
    void music_stop();

    void set_volume(int new_volume);  // ignored outside 0..255
    int get_volume() const;
    void set_enabled(bool on);
    bool is_enabled() const;

    static void set_global_volume(int new_volume);  // ignored outside 0..255
    static int get_global_volume();
    static void set_global_enabled(bool on);
    static bool is_global_enabled();

    // The call that starts a sample: the library's play_sample unless a test
    // puts a recorder in its place (nullptr restores play_sample).
    using SampleStarter = int (*)(const SAMPLE *sample, int vol, int pan, int freq, int loop);
    static void set_sample_starter(SampleStarter starter);

private:
    bool enabled;
    int volume;

    static int global_volume;
    static bool global_enabled;
    static SampleStarter sample_starter;
};
