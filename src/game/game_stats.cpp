/*
 * Keeps the game's total play time as hours, minutes and seconds with carrying, along with the
 * score and lost balls, and prints them as a centred block.
 */
#include "game/game_stats.h"

namespace {

const int SECONDS_PER_MINUTE = 60;
const int MINUTES_PER_HOUR = 60;

} // namespace

CGameStats::CGameStats()
{
    reset();
}

CGameStats::~CGameStats() {}

void CGameStats::reset()
{
    hours = 0;
    seconds = 0;
    minutes = 0;
    score = 0;
    balls_lost = 0;
}

void CGameStats::add_time(int h, int m, int s)
{
    // For example, 0:59:59 plus one second gives total_seconds 60, so seconds becomes 0. Minutes
    // then reach 60, which becomes 0 with one hour carried.
    int total_seconds = seconds + s;
    seconds = total_seconds % SECONDS_PER_MINUTE;
    int total_minutes = minutes + total_seconds / SECONDS_PER_MINUTE + m;
    minutes = total_minutes % MINUTES_PER_HOUR;
    hours += total_minutes / MINUTES_PER_HOUR + h;
}

void CGameStats::print_stats(BITMAP *bmp, int y, int color, int bg, FONT *f) const
{
    int cx = bmp->w / 2;
    int th = text_height(f);
    textprintf_centre_ex(bmp, f, cx, y + th, color, bg, "TOTAL TIME");
    textprintf_centre_ex(bmp, f, cx, y + 2 * th, color, bg, "%4d:%02d:%02d", hours, minutes, seconds);
    textprintf_centre_ex(bmp, f, cx, y + 4 * th, color, bg, "TOTAL SCORE");
    // Pads the score with zeros to ten digits.
    textprintf_centre_ex(bmp, f, cx, y + 5 * th, color, bg, "%010ld", score);
    textprintf_centre_ex(bmp, f, cx, y + 7 * th, color, bg, "BALLS LOST");
    textprintf_centre_ex(bmp, f, cx, y + 8 * th, color, bg, "%3d", balls_lost);
}
