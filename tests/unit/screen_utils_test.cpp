/*
 * Tests the screen helpers against memory bitmaps and the library's screen: scanlines, centred
 * text with a shadow, the wait for input and numbered screenshots. Each fixture calls
 * ensure_screen first, and ScreenshotTest also changes into a fresh scratch folder. The wait is
 * driven either through the mouse_b global or through HookedKeyboard, whose hook functions share
 * static state that records the order and the time at which each key leaves the buffer.
 */
#include "core/screen_utils.h"

#include "support/test_support.h"
#include "support/typed_keys.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

class ScreenUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { ensure_screen(); }
};

TEST_F(ScreenUtilsTest, ScanlinesBlackenEvenRowsOnly)
{
    BITMAP *bmp = create_bitmap(SCREEN_W, SCREEN_H);
    ASSERT_NE(bmp, nullptr);
    int white = makecol(255, 255, 255);
    clear_to_color(bmp, white);
    draw_scanlines(bmp);
    // Rows 0, 2, 4 and so on must turn black and odd rows stay white; each row is sampled at both
    // edges and at one column in the middle.
    for (int y = 0; y < SCREEN_H; y++) {
        int expected = y % 2 == 0 ? makecol(0, 0, 0) : white;
        for (int x : {0, 320, SCREEN_W - 1})
            ASSERT_EQ(getpixel(bmp, x, y), expected) << x << "," << y;
    }
    destroy_bitmap(bmp);
}

TEST_F(ScreenUtilsTest, ShadowTextLiesThreePixelsDownAndRight)
{
    BITMAP *drawn = create_bitmap(200, 50);
    BITMAP *expected = create_bitmap(200, 50);
    int red = makecol(255, 0, 0);
    int white = makecol(255, 255, 255);
    clear_to_color(drawn, 0);
    clear_to_color(expected, 0);
    // Red is passed first, so red is the shadow: the expected bitmap gets red at (103, 23) first
    // and then white at (100, 20) over it, each with -1 for a transparent background, so white
    // wins where the two overlap.
    textout_centre_shadow(drawn, font, "ROLVI", 100, 20, red, white);
    textout_centre_ex(expected, font, "ROLVI", 103, 23, red, -1);
    textout_centre_ex(expected, font, "ROLVI", 100, 20, white, -1);
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 200; x++)
            ASSERT_EQ(getpixel(drawn, x, y), getpixel(expected, x, y)) << x << "," << y;
    destroy_bitmap(drawn);
    destroy_bitmap(expected);
}

TEST_F(ScreenUtilsTest, WaitEndsOnAMouseButton)
{
    // Without a mouse driver (no test leaves one) the button state stays as set.
    ASSERT_EQ(mouse_driver, nullptr) << "a mouse driver would overwrite the button state";
    // The button is pressed before the wait, so the test passes by returning at all; it is
    // released afterwards so later tests see no button.
    mouse_b = 1;
    wait_for_input();
    mouse_b = 0;
    SUCCEED();
}

// The keyboard as the library's hooks let a test play it, so the test knows
// what wait_for_input asks of it. One key waits in the buffer from the start,
// as if pressed during the first settle time. The library's clearing asks once
// more after it has read the buffer empty; the question after that is the
// wait looking for input, and that is when the ending key is pressed. The
// typed keys' hooks come back when it goes.
struct HookedKeyboard {
    static std::deque<int> buffer;
    static std::vector<int> read;  // what left the buffer, in order
    static int early_key, ending_key;
    static int empty_answers_after_early;
    static std::chrono::steady_clock::time_point early_read_at, ending_read_at;

    // The ending key is pushed on the second empty answer after the early key was read. Trace: the
    // buffer holds the early key, so the first question answers 1; readkey_hook takes it; the next
    // question finds the buffer empty and counts 1, answering 0; the one after counts 2, pushes
    // the ending key and answers 1. Further empty questions count 3 and up and push nothing.
    static int keypressed_hook()
    {
        bool early_gone = !read.empty();
        if (buffer.empty() && early_gone && ++empty_answers_after_early == 2)
            buffer.push_back(ending_key);
        return !buffer.empty();
    }
    // An empty buffer reads as 0; otherwise the key is logged in read and its time is stored as
    // the early or the ending time, chosen by comparing it with early_key.
    static int readkey_hook()
    {
        if (buffer.empty())
            return 0;
        int k = buffer.front();
        buffer.pop_front();
        read.push_back(k);
        (k == early_key ? early_read_at : ending_read_at) = std::chrono::steady_clock::now();
        return k;
    }

    // The fields are static and outlive each test, so every one the hooks use is reset here, with
    // the early key already waiting.
    HookedKeyboard(int early, int ending)
    {
        install_keyboard_hooks(keypressed_hook, readkey_hook);
        early_key = early;
        ending_key = ending;
        buffer = {early};
        read.clear();
        empty_answers_after_early = 0;
    }
    ~HookedKeyboard() { install_typed_keys(); }
};
std::deque<int> HookedKeyboard::buffer;
std::vector<int> HookedKeyboard::read;
int HookedKeyboard::early_key, HookedKeyboard::ending_key;
int HookedKeyboard::empty_answers_after_early = 0;
std::chrono::steady_clock::time_point HookedKeyboard::early_read_at, HookedKeyboard::ending_read_at;

TEST_F(ScreenUtilsTest, WaitThrowsAnEarlyKeyAwaySwallowsTheEndingKeyAndSettlesBeforeAndAfter)
{
    // Each key is made as readkey returns it: the scancode in the high byte and the ASCII code in
    // the low byte.
    const int early = KEY_A << 8 | 'a', ending = KEY_B << 8 | 'b';
    HookedKeyboard keyboard(early, ending);
    auto started = std::chrono::steady_clock::now();
    wait_for_input();
    auto returned = std::chrono::steady_clock::now();

    EXPECT_EQ(HookedKeyboard::read, (std::vector<int>{early, ending})) << "both keys cleared, the early one first";
    // keypressed goes through keypressed_hook here: the buffer is empty and the count is past 2,
    // so nothing is pushed and it answers 0.
    EXPECT_FALSE(keypressed()) << "a key is left for whoever reads next";
    // rest() sleeps at least as long as asked.
    EXPECT_GE(HookedKeyboard::early_read_at - started, std::chrono::milliseconds(250));
    EXPECT_GE(returned - HookedKeyboard::ending_read_at, std::chrono::milliseconds(250));
}

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_screen();
        // Each screenshot test writes into a new, empty folder, so numbering starts with no rolvi
        // files present.
        ASSERT_EQ(chdir(make_temp_dir().c_str()), 0);
    }

    static void touch(const std::string &name) { write_file(name, ""); }
    // touch makes empty files, so a non-empty file tells a saved screenshot apart from a
    // placeholder.
    static bool written(const std::string &name) { return !read_file(name).empty(); }

    CurrentDirGuard back;
};

TEST_F(ScreenshotTest, TakesTheFirstFreeNumber)
{
    touch("rolvi0.bmp");
    touch("rolvi1.bmp");
    EXPECT_TRUE(save_screenshot("rolvi", 0, "bmp"));
    EXPECT_TRUE(written("rolvi2.bmp"));

    std::remove("rolvi0.bmp");
    // With rolvi0 gone, the search starts at 0 again and fills that gap rather than going on from
    // 3.
    EXPECT_TRUE(save_screenshot("rolvi", 0, "bmp"));
    EXPECT_TRUE(written("rolvi0.bmp"));
    EXPECT_FALSE(written("rolvi1.bmp"));

    for (const char *name : {"rolvi3.bmp", "rolvi4.bmp", "rolvi5.bmp", "rolvi6.bmp", "rolvi7.bmp", "rolvi8.bmp",
                             "rolvi9.bmp", "rolvia.bmp", "rolvib.bmp", "rolvic.bmp", "rolvid.bmp", "rolvie.bmp",
                             "rolvif.bmp"})
        touch(name);
    // Names 0 to f are now all taken, so the next is 16, written as rolvi10; a decimal name would
    // have been rolvi16.
    EXPECT_TRUE(save_screenshot("rolvi", 0, "bmp"));
    EXPECT_TRUE(written("rolvi10.bmp")) << "lower-case hexadecimal without leading zeros";
    EXPECT_FALSE(file_exists("rolvi16.bmp"));
}

TEST_F(ScreenshotTest, OverwritesTheLastNameWhenAllExist)
{
    char name[32];
    // Names 0 to fff (4096 of them) all exist, so the save falls back to rolvifff and never goes
    // on to a fourth digit.
    for (int n = 0; n < 4096; n++) {
        snprintf(name, sizeof name, "rolvi%x.bmp", n);
        touch(name);
    }
    EXPECT_TRUE(save_screenshot("rolvi", 0, "bmp"));
    EXPECT_TRUE(written("rolvifff.bmp"));
    EXPECT_FALSE(written("rolvi0.bmp"));
    EXPECT_FALSE(file_exists("rolvi1000.bmp"));
}

TEST_F(ScreenshotTest, SavesWhatTheScreenShows)
{
    clear_to_color(screen, makecol(0, 0, 255));
    rectfill(screen, 10, 20, 29, 39, makecol(255, 255, 0));
    putpixel(screen, SCREEN_W - 1, SCREEN_H - 1, makecol(255, 0, 0));
    ASSERT_TRUE(save_screenshot("rolvi", 0, "bmp"));

    BITMAP *saved = load_bitmap("rolvi0.bmp", nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, SCREEN_W);
    EXPECT_EQ(saved->h, SCREEN_H);
    // Every 7th row and 5th column is sampled, then a point inside the yellow rectangle and the
    // red corner pixel are checked exactly.
    for (int y = 0; y < SCREEN_H; y += 7)
        for (int x = 0; x < SCREEN_W; x += 5)
            ASSERT_EQ(getpixel(saved, x, y), getpixel(screen, x, y)) << x << "," << y;
    EXPECT_EQ(getpixel(saved, 15, 25), makecol(255, 255, 0));
    EXPECT_EQ(getpixel(saved, SCREEN_W - 1, SCREEN_H - 1), makecol(255, 0, 0));
    destroy_bitmap(saved);
}

TEST_F(ScreenshotTest, ReportsAFileThatCannotBeWritten)
{
    // The save must report failure and must not create the missing folder.
    EXPECT_FALSE(save_screenshot("no-such-folder/rolvi", 0, "bmp"));
    EXPECT_FALSE(file_exists("no-such-folder"));
}

} // namespace
