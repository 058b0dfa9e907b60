/*
 * Tests the command-line parser, the choice of colour depth from a request and the desktop's
 * depth, and the order of depths tried when a graphics mode cannot be set. The fatal paths run as
 * gtest death tests, which match exit code 255 and the printed message. The fallback tests drive a
 * recording callback through two globals that each case resets.
 */
#include "app/program_entry.h"

#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a program name in argv[0], as a real command line has. The char pointers point into args'
// own strings, which live until parse_command_line returns.
CommandLineSettings parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "rolvi");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(&arg[0]);
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, OptionsMatchWholeWordsWithoutRegardToCase)
{
    // Defaults are no trace, sound on, no editor, not windowed and depth -1. Only an exact option
    // matches, in any case: -trace2, --trace, -wn and -window do nothing. A later -bpp replaces an
    // earlier one, and a bare -bpp or -bpp64 is ignored.
    struct Case {
        std::vector<std::string> args;
        bool trace, sound, editor, windowed;
        int depth;
    } cases[] = {
        {{}, false, true, false, false, -1},
        {{"-TRACE"}, true, true, false, false, -1},
        {{"-trace2", "--trace", "/trace", "trace"}, false, true, false, false, -1},
        {{"-Bpp16"}, false, true, false, false, 16},
        {{"-bpp32", "-bpp16"}, false, true, false, false, 16},
        {{"-bpp16", "-BPP24"}, false, true, false, false, 24},
        {{"-bpp15"}, false, true, false, false, 15},
        {{"-NoSound", "-MAPEDITOR"}, false, false, true, false, -1},
        {{"-w"}, false, true, false, true, -1},
        {{"-wn", "-w"}, false, true, false, true, -1},
        {{"-window", "-bpp", "-bpp64", "x"}, false, true, false, false, -1},
    };
    for (const Case &c : cases) {
        CommandLineSettings settings = parse(c.args);
        std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(settings.trace, c.trace) << label;
        EXPECT_EQ(settings.sound, c.sound) << label;
        EXPECT_EQ(settings.start_in_editor, c.editor) << label;
        EXPECT_EQ(settings.gfx_driver == GFX_AUTODETECT_WINDOWED, c.windowed) << label;
        EXPECT_EQ(settings.requested_depth, c.depth) << label;
    }
}

TEST(CommandLineDeathTest, EightBitsIsFatalWhereverItStands)
{
    ensure_allegro();
    // -bpp8 ends the program even after -w and ahead of a -bpp16 that would otherwise win.
    EXPECT_EXIT(parse({"-w", "-bpp8", "-bpp16"}), ::testing::ExitedWithCode(255),
                "Sorry, this program don't support 8 bpp displays.\n"
                "This program needs a true color display at 640 x 480 resolution.\n"
                "Tip: Try removing the -bpp8 switch from the command line invocation.");
    EXPECT_EXIT(parse({"-BPP8"}), ::testing::ExitedWithCode(255), "don't support 8 bpp");
}

TEST(ColorDepth, DesktopDepthUnlessAnOptionAsksOrTheDesktopCannotTell)
{
    // With no request (-1) the desktop's depth is used unless it is 0 or 8, which both give 16.
    // Any request wins over the desktop.
    struct Case {
        int requested, desktop, expected;
    } cases[] = {
        {-1, 32, 32}, {-1, 24, 24}, {-1, 15, 15}, {-1, 0, 16}, {-1, 8, 16},
        {15, 32, 15}, {32, 16, 32}, {24, 8, 24}, {16, 0, 16},
    };
    for (const Case &c : cases)
        EXPECT_EQ(choose_color_depth(c.requested, c.desktop), c.expected)
            << "requested " << c.requested << ", desktop " << c.desktop;
}

// Shared by record_try and the fallback tests. Each case clears tried_depths and sets
// working_depth before its call.
std::vector<int> tried_depths;
int working_depth = 0;

// Passed as the mode-setting call: it records each depth tried and returns 0 only at
// working_depth.
int record_try(int driver, int depth)
{
    EXPECT_EQ(driver, GFX_AUTODETECT_WINDOWED);
    tried_depths.push_back(depth);
    return depth == working_depth ? 0 : -1;
}

TEST(GraphicsMode, FallsBackThroughSixteenFifteenThirtyTwoAndTwentyFour)
{
    // After the first depth the order is 16, 15, 32, 24, stopping at the first that works. A first
    // depth of 16 is still tried again as the fallback 16.
    struct Case {
        int first, works;
        std::vector<int> tries;
    } cases[] = {
        {32, 32, {32}},
        {32, 16, {32, 16}},
        {16, 16, {16}},
        {24, 15, {24, 16, 15}},
        {16, 24, {16, 16, 15, 32, 24}},
    };
    for (const Case &c : cases) {
        tried_depths.clear();
        working_depth = c.works;
        EXPECT_EQ(set_graphics_mode_with_fallbacks(GFX_AUTODETECT_WINDOWED, c.first, record_try), c.works);
        EXPECT_EQ(tried_depths, c.tries) << "first " << c.first;
    }
}

TEST(GraphicsModeDeathTest, AllTriesFailingNamesTheFirstDepth)
{
    ensure_allegro();
    // Depth 0 matches no try, so every fallback fails and the program exits. The parentheses are
    // escaped because EXPECT_EXIT matches a regular expression.
    working_depth = 0;
    EXPECT_EXIT(set_graphics_mode_with_fallbacks(GFX_AUTODETECT_WINDOWED, 32, record_try),
                ::testing::ExitedWithCode(255),
                "main\\(\\) : I can't set the graphics mode \\(640 x 480 @ 32 bpp\\)\n"
                "I also tried with 16 bpp, 15 bpp, 32 bpp and 24 bpp");
}

}  // namespace
