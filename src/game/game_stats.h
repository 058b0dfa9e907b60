#pragma once

#include <allegro.h>

// Playing time, score and lost balls of one game, for the end screens.
class CGameStats {
public:
    CGameStats();
    ~CGameStats();

    void reset();
    // Adds the time, carrying seconds into minutes and minutes into hours.
    void add_time(int h, int m, int s);
    // Six centred lines starting one text line below y; bg -1 is transparent.
    void print_stats(BITMAP *bmp, int y, int color, int bg, FONT *f) const;

    int hours;
    int seconds;
    int minutes;
    long score;
    int balls_lost;
};
