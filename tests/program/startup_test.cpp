#include "driven_game.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(Startup, AWholeRunTracesMainAndTheApplicationInOrder)
{
    // The main menu waits for the player: a scripted one quits.
    std::string dir = make_driven_game_dir();
    ProcessResult run = run_driven_game(dir, QUIT_FROM_MAIN_MENU, {"-w", "-nosound", "-trace"});
    ASSERT_EQ(run.exit_status, 0) << run.output;

    std::vector<std::string> expected = {
        "",
        std::string(56, '-'),
        "main() started",
        "",
        "\tTimer installed",
        "\tInput devices installed",
        "\tTrying to run in 640x480@32 bpp",
        "Starts 3D software rendered scene -> create_scene()",
        "-- Allegro start up code done --",
        "",
        "Starting CMain class",
        "CGameMenu::CGameMenu()",
        "CMapEditor::CMapEditor()",
        "CMain()::CMain()",
        "CMain()::start()",
        "CMain::start()",
        "\tStarting main menu",
    };
    std::string text = read_file(dir + "/tracelog.txt");
    std::vector<std::string> lines = lines_of(text);
    ASSERT_GE(lines.size(), 3u) << text;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              std::vector<std::string>(expected.begin(), expected.begin() + 3));
    // Other objects add lines of their own in between; ours come in this order.
    std::string missing;
    EXPECT_TRUE(in_order(lines, expected, &missing)) << "missing or out of order: " << missing << "\n" << text;

    std::vector<std::string> tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "main() finished", "Stops 3D software rendered scene -> destroy_scene()"}));
    EXPECT_LT(text.find("CMain()::~CMain()"), text.find("main() finished"));
}

TEST(Startup, TracingAppendsRunAfterRunAndIsOffByDefaultAndOnlyARunWithSoundSetsItUp)
{
    std::string dir = make_driven_game_dir();
    ASSERT_EQ(run_driven_game(dir, QUIT_FROM_MAIN_MENU, {"-w", "-nosound"}).exit_status, 0);
    EXPECT_FALSE(file_exists(dir + "/tracelog.txt"));

    // Without a sound card the sound set-up fails and the game goes on.
    ASSERT_EQ(run_driven_game(dir, QUIT_FROM_MAIN_MENU, {"-w", "-TRACE"}).exit_status, 0);
    ASSERT_EQ(run_driven_game(dir, QUIT_FROM_MAIN_MENU, {"-wn", "-nosound", "-trace"}).exit_status, 0);
    std::string text = read_file(dir + "/tracelog.txt");
    size_t first = text.find("main() started");
    ASSERT_NE(first, std::string::npos);
    size_t second = text.find("main() started", first + 1);
    ASSERT_NE(second, std::string::npos);
    std::vector<std::string> with_sound = lines_of(text.substr(0, second));
    std::vector<std::string> without_sound = lines_of(text.substr(second));
    EXPECT_EQ(std::count(with_sound.begin(), with_sound.end(), "\tInstall sound"), 1) << text;
    EXPECT_EQ(std::count(without_sound.begin(), without_sound.end(), "\tInstall sound"), 0) << text;
}

TEST(Startup, EightBitsStopsTheProgramBeforeAnythingElse)
{
    std::string dir = make_temp_dir();
    ProcessResult run = run_process({game_program(), "-w", "-bpp16", "-bpp8", "-trace"}, dir);
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_NE(run.output.find("main() : Sorry, this program don't support 8 bpp displays.\n"
                              "This program needs a true color display at 640 x 480 resolution.\n"
                              "Tip: Try removing the -bpp8 switch from the command line invocation.\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(file_exists(dir + "/tracelog.txt"));
}

TEST(Startup, WithoutADisplayTheProgramStopsWithAMessage)
{
    std::string dir = make_temp_dir();
    ProcessResult run = run_process({"env", "-u", "DISPLAY", game_program(), "-w", "-nosound"}, dir);
    EXPECT_EQ(run.exit_status, 255) << run.output;
    EXPECT_NE(run.output.find("main() : can't start the Allegro library\n"
                              "No X display could be opened: is DISPLAY set?\n"),
              std::string::npos)
        << run.output;
}

TEST(Startup, SettingsTextThatIsNoValidUtf8StillLeadsToTheMainMenu)
{
    std::string dir = make_driven_game_dir();
    // Bytes that the library's reader, given them as they stand, never gets past.
    write_file(dir + "/rolvi.cfg", std::string("\xff\xa0\xb9\xb9\xb9\xb9\xb9\xb9", 8));
    ProcessResult run = run_driven_game(dir, QUIT_FROM_MAIN_MENU, {"-w", "-nosound", "-trace"});
    ASSERT_EQ(run.exit_status, 0) << run.output;

    std::vector<std::string> lines = lines_of(read_file(dir + "/tracelog.txt"));
    std::string missing;
    EXPECT_TRUE(in_order(lines,
                         {"rolvi.cfg: left out 8 bytes that the library cannot read as text, on line 1", "+ menu loop",
                          "main() finished"},
                         &missing))
        << "missing or out of order: " << missing;
}

}  // namespace
