/*
 * Tests the intro screens. The closing text is checked by drawing it and comparing pixels with a
 * drawing of text that is already clean, so the test never depends on the font's exact shapes. The
 * logo and closing screens run against intro.dat with the timer driver's rest function hooked, so
 * the screen can be checked while the screen pauses. After each screen ends, the whole screen must
 * be black.
 */
#include "core/intro_screens.h"

#include "core/datafile/datafile.h"
#include "support/screen_text.h"
#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Walks only a's width and height, so callers pass two bitmaps of the same size.
bool same_pixels(BITMAP *a, BITMAP *b)
{
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            if (getpixel(a, x, y) != getpixel(b, x, y))
                return false;
    return true;
}

bool all_one_colour(BITMAP *bmp, int colour)
{
    return count_pixels(bmp, colour) == bmp->w * bmp->h;
}

// Each call makes a new 640x480 white bitmap and draws the text at y 100. The unique_ptr uses
// destroy_bitmap as its deleter, so each temporary is freed at the end of its comparison.
std::unique_ptr<BITMAP, void (*)(BITMAP *)> closing_text_on_white(const std::string &text)
{
    std::unique_ptr<BITMAP, void (*)(BITMAP *)> bmp(create_bitmap(640, 480), destroy_bitmap);
    clear_to_color(bmp.get(), makecol(255, 255, 255));
    draw_closing_text(bmp.get(), text.data(), text.size(), 100);
    return bmp;
}

TEST(ClosingText, KeepsPlainCharactersAndLineBreaksOnly)
{
    ensure_screen();
    // Each case pairs raw text with text that must look identical. Tabs, control bytes and high
    // bytes vanish, a trailing newline draws nothing, and a 2000-character line draws as its first
    // 1023 characters.
    struct Case {
        std::string text, drawn_as;
    } cases[] = {
        {"a\tb\x01" "c\xff" "d\xc3\xa9!", "abcd!"},
        {"first\nsecond", "first\nsecond"},
        {"last line\n", "last line"},
        {std::string(2000, 'x') + "\nnext", std::string(1023, 'x') + "\nnext"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(same_pixels(closing_text_on_white(c.text).get(), closing_text_on_white(c.drawn_as).get()))
            << c.drawn_as.substr(0, 40);

    // Each line is centred at x 320, half of 640. The first line's top is at y 100 and the second
    // is one font height lower.
    auto page = closing_text_on_white("first\nsecond");
    int black = makecol(0, 0, 0);
    EXPECT_TRUE(shows_centred_text(page.get(), font, "first", 320, 100, black));
    EXPECT_TRUE(shows_centred_text(page.get(), font, "second", 320, 100 + text_height(font), black));
    // Empty text draws nothing, so the bitmap stays all white.
    EXPECT_TRUE(all_one_colour(closing_text_on_white("").get(), makecol(255, 255, 255)));
}

// The screens find intro.dat in the current folder, as in the game's folder.
class IntroScreens : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder holding a link to intro.dat and changes into it, so
    // the screens find the file there.
    void SetUp() override
    {
        ensure_screen();
        std::string dir = make_temp_dir();
        ASSERT_TRUE(link_game_files(dir, {"intro.dat"}));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // The same datafile the screens read, opened so the tests can compare the screen with its
        // bitmaps.
        intro.load_datafile("intro.dat");
    }

    // Runs one screen, looking at it whenever the screen pauses to be seen
    // (the library's rest), on the screen's own thread.
    static void run_and_look(void (*show)(), std::function<bool()> look)
    {
        // These are static because the replacement rest is a captureless lambda used as a plain
        // function pointer, so statics are the only state it can reach.
        static std::function<bool()> looking;
        static bool seen;
        static void (*library_rest)(unsigned int, void (*)(void));
        looking = look;
        seen = false;
        TIMER_DRIVER *library_timer = timer_driver;
        // A full copy of the library's driver, so only rest differs.
        TIMER_DRIVER looking_timer = *library_timer;
        library_rest = library_timer->rest;
        ASSERT_NE(library_rest, nullptr);
        looking_timer.rest = [](unsigned int ms, void (*callback)(void)) {
            // Once look has returned true, the short-circuit stops calling it and seen stays true.
            seen = seen || looking();
            // Every pause still goes to the real rest, so the screen keeps its timing.
            library_rest(ms, callback);
        };
        timer_driver = &looking_timer;
        show();
        // The library driver is restored before any expectation can fail, so later tests rest
        // normally.
        timer_driver = library_timer;
        EXPECT_TRUE(seen);
        EXPECT_TRUE(all_one_colour(screen, makecol(0, 0, 0)));
    }

    CurrentDirGuard back;
    CWDatafile intro;
};

TEST_F(IntroScreens, LogoShowsWithoutInputAndLeavesTheScreenCleared)
{
    BITMAP *logo = (BITMAP *)intro.get_resource_dat("LOGO_SARNIVEL_BMP");
    // The logo counts as shown when two points, one high and one low, match the logo bitmap.
    run_and_look(show_maker_logo, [&] {
        return getpixel(screen, 320, 150) == getpixel(logo, 320, 150) &&
               getpixel(screen, 320, 400) == getpixel(logo, 320, 400);
    });
}

TEST_F(IntroScreens, ClosingTextShowsUnderAPictureAndLeavesTheScreenCleared)
{
    BITMAP *picture = (BITMAP *)intro.get_resource_dat("1_BMP");
    run_and_look(show_closing_text, [&] {
        // The picture sits at the top on white, and the thank-you line is centred 5 pixels below
        // the picture's bottom edge.
        return getpixel(screen, 2, 2) == makecol(255, 255, 255) &&
               shows_centred_text(screen, font, "Thank you for playing Rolvi!", SCREEN_W / 2, picture->h + 5,
                                  makecol(0, 0, 0));
    });
}

}  // namespace
