/*
 * Checks CGameStats in three ways. add_time must carry seconds into minutes and minutes into
 * hours. reset must zero the time, score and balls lost. print_stats must draw its block exactly
 * like six reference lines drawn with textout_centre_ex. The drawing check renders both versions
 * into separate 640x480 bitmaps and compares every pixel, so spacing, centring and the padding
 * inside each figure all count.
 */
#include "game/game_stats.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GameStatsTest, AddTimeCarriesSecondsAndMinutes)
{
    // Worked case: 0:30:30 plus 0:45:95 gives 125 seconds, kept as 5 with 2 carried. Minutes are
    // then 30+45+2 = 77, kept as 17 with 1 carried, and hours become 1. The 9999:59:59 case shows
    // that hours grow past four digits.
    struct Case {
        int h, m, s;
        int add_h, add_m, add_s;
        int expect_h, expect_m, expect_s;
    } cases[] = {
        {0, 59, 59, 0, 0, 1, 1, 0, 0},       {0, 0, 59, 0, 0, 1, 0, 1, 0},
        {9999, 59, 59, 0, 0, 1, 10000, 0, 0}, {1, 2, 3, 4, 5, 6, 5, 7, 9},
        {0, 30, 30, 0, 45, 95, 1, 17, 5},
    };
    for (const Case &t : cases) {
        CGameStats stats;
        stats.hours = t.h;
        stats.minutes = t.m;
        stats.seconds = t.s;
        stats.add_time(t.add_h, t.add_m, t.add_s);
        EXPECT_EQ(stats.hours, t.expect_h);
        EXPECT_EQ(stats.minutes, t.expect_m);
        EXPECT_EQ(stats.seconds, t.expect_s);
    }
}

TEST(GameStatsTest, ResetClearsAll)
{
    CGameStats stats;
    stats.add_time(1, 2, 3);
    stats.score = 5;
    stats.balls_lost = 2;
    stats.reset();
    EXPECT_EQ(stats.hours + stats.minutes + stats.seconds + stats.balls_lost, 0);
    EXPECT_EQ(stats.score, 0);
}

class PrintStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_allegro();
        // The built-in font's glyphs, reporting a height of 10.
        tall_font = *font;
        tall_font.height = 10;
        ASSERT_EQ(text_height(&tall_font), 10);
        drawn = create_bitmap(640, 480);
        expected = create_bitmap(640, 480);
    }
    void TearDown() override
    {
        destroy_bitmap(drawn);
        destroy_bitmap(expected);
    }

    // Draws the block and, separately, the given lines centred at the given
    // heights; the two pictures must match.
    void expect_block(const CGameStats &stats, const std::vector<std::string> &lines, const int (&ys)[6])
    {
        int white = makecol(255, 255, 255);
        clear_to_color(drawn, 0);
        clear_to_color(expected, 0);
        stats.print_stats(drawn, 150, white, -1, &tall_font);
        for (int i = 0; i < 6; i++)
            textout_centre_ex(expected, &tall_font, lines[i].c_str(), 320, ys[i], white, -1);
        // ASSERT stops at the first differing pixel instead of reporting every one.
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                ASSERT_EQ(getpixel(drawn, x, y), getpixel(expected, x, y))
                    << "at " << x << "," << y << ", expected " << lines[0] << "/" << lines[1] << "/"
                    << lines[3] << "/" << lines[5];
    }

    FONT tall_font;
    BITMAP *drawn = nullptr;
    BITMAP *expected = nullptr;
};

// The first line sits one font height below the 150 passed to print_stats. Each label is one
// height above its figure, with one blank height between pairs.
const int LINE_YS[6] = {160, 170, 190, 200, 220, 230};

TEST_F(PrintStatsTest, SixCentredLinesWithFixedWidthFigures)
{
    CGameStats stats;
    stats.hours = 1;
    stats.score = 1234;
    stats.balls_lost = 3;
    // These are minimum widths: hours are padded to four places, the score is zero-filled to ten
    // and balls lost is padded to three.
    expect_block(stats, {"TOTAL TIME", "   1:00:00", "TOTAL SCORE", "0000001234", "BALLS LOST", "  3"}, LINE_YS);

    stats.hours = 10000;
    stats.minutes = 5;
    stats.seconds = 9;
    stats.score = -1234;
    stats.balls_lost = 1000;
    // Wider values are not cut: 10000 hours take five places, the minus sign takes the first of
    // the ten score places, and 1000 balls take four.
    expect_block(stats, {"TOTAL TIME", "10000:05:09", "TOTAL SCORE", "-000001234", "BALLS LOST", "1000"},
                 LINE_YS);
}

} // namespace
