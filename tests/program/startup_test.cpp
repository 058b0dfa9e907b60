/*
 * Runs the whole game program to check how it starts and stops: the order of its trace lines, how
 * it copes with rebuilt data files and unreadable settings, and how tracing is switched on. It
 * also checks the messages it gives when it refuses to start. Most tests make a driven game
 * folder, run the scripted quit from the main menu, and read tracelog.txt through lines_of and
 * in_order. The refusal tests instead run the plain game program in an empty temporary folder,
 * where no tracelog.txt should appear. small_bitmap_file supplies the bitmap that one datafile
 * test adds to gui.dat.
 */
#include "driven_game.h"
#include "support/datafile_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A BMP file of 2 x 2 pixels at 24 bits, one of them clear (magenta).
std::string small_bitmap_file()
{
    // Writes `value` lowest byte first into `bytes` bytes, as BMP headers need; for example,
    // little(54, 4) gives 0x36 followed by three zero bytes.
    auto little = [](unsigned long value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; i++)
            out.push_back(char((value >> (8 * i)) & 0xFF));
        return out;
    };
    // Each row has 6 pixel bytes plus 2 zero bytes, because BMP rows are padded to a multiple of
    // 4, so rows.size() is 16.
    std::string rows = std::string("\xff\x00\xff\x10\x20\x30", 6) + std::string(2, '\0') +
                       std::string("\x40\x50\x60\x70\x80\x90", 6) + std::string(2, '\0');
    // A 14-byte file header plus a 40-byte info header puts the pixels at offset 54, making the
    // file 54 + 16 = 70 bytes. The fields are 2 by 2 pixels, 1 plane, 24 bits, no compression, an
    // image size of 16, 2835 pixels per metre both ways, and no palette.
    return "BM" + little(54 + rows.size(), 4) + little(0, 4) + little(54, 4) + little(40, 4) + little(2, 4) +
           little(2, 4) + little(1, 2) + little(24, 2) + little(0, 4) + little(rows.size(), 4) +
           little(2835, 4) + little(2835, 4) + little(0, 4) + little(0, 4) + rows;
}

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
    // The log must open exactly with an empty line, 56 dashes and "main() started"; later lines
    // are only checked for order.
    ASSERT_GE(lines.size(), 3u) << text;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              std::vector<std::string>(expected.begin(), expected.begin() + 3));
    // Other objects add lines of their own in between; ours come in this order.
    std::string missing;
    EXPECT_TRUE(in_order(lines, expected, &missing)) << "missing or out of order: " << missing << "\n" << text;

    // The scene is destroyed after "main() finished" is written, so the trace ends with that
    // destroy_scene line.
    std::vector<std::string> tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "main() finished", "Stops 3D software rendered scene -> destroy_scene()"}));
    EXPECT_LT(text.find("CMain()::~CMain()"), text.find("main() finished"));
}

TEST(Startup, DatafilesSavedObjectByObjectAndHoldingKindsTheGameNeverReadsLeadToTheMainMenu)
{
    std::string dir = make_driven_game_dir();
    // The data file is copied over its link so that the data tool rewrites a private copy and
    // leaves the game's own file untouched.
    for (const std::string name : {"intro.dat", "gui.dat"}) {
        // A file of its own in place of the link to the game's.
        std::string bytes = read_file(dir + "/" + name);
        ASSERT_EQ(unlink((dir + "/" + name).c_str()), 0);
        write_file(dir + "/" + name, bytes);
        ASSERT_TRUE(run_dat_tool({"-c1", "-s1", "-w", name}, dir)) << name;
    }
    std::string track("\x00\x90\x3c\x40\x60\x80\x3c\x40\x00\xff\x2f\x00", 12);
    write_file(dir + "/tune.mid", "MThd" + big_endian(6, 4) + big_endian(0, 2) + big_endian(1, 2) + big_endian(96, 2) +
                                      "MTrk" + big_endian((long)track.size(), 4) + track);
    write_file(dir + "/sprite.bmp", small_bitmap_file());
    // The MIDI and RLE objects are kinds the game never reads, so loading gui.dat must get past
    // them.
    ASSERT_TRUE(run_dat_tool({"-c1", "-s1", "gui.dat", "-a", "tune.mid", "-t", "MIDI"}, dir));
    ASSERT_TRUE(run_dat_tool({"-c1", "-s1", "gui.dat", "-a", "sprite.bmp", "-t", "RLE"}, dir));

    ProcessResult run = run_driven_game(dir, QUIT_FROM_MAIN_MENU, {"-w", "-nosound", "-trace"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    std::string trace = read_file(dir + "/tracelog.txt");
    // "refused" must not appear anywhere in the trace, so no object in the rebuilt data files was
    // turned away.
    EXPECT_EQ(trace.find("refused"), std::string::npos) << trace;
    std::string missing;
    EXPECT_TRUE(in_order(lines_of(trace), {"\tStarting main menu", "main() finished"}, &missing))
        << "missing or out of order: " << missing << "\n" << trace;
}

TEST(Startup, TracingAppendsRunAfterRunAndIsOffByDefaultAndOnlyARunWithSoundSetsItUp)
{
    std::string dir = make_driven_game_dir();
    // Without -trace no tracelog.txt is made, so the first traced run below starts the log afresh.
    ASSERT_EQ(run_driven_game(dir, QUIT_FROM_MAIN_MENU, {"-w", "-nosound"}).exit_status, 0);
    EXPECT_FALSE(file_exists(dir + "/tracelog.txt"));

    // Without a sound card the sound set-up fails and the game goes on.
    ASSERT_EQ(run_driven_game(dir, QUIT_FROM_MAIN_MENU, {"-w", "-TRACE"}).exit_status, 0);
    ASSERT_EQ(run_driven_game(dir, QUIT_FROM_MAIN_MENU, {"-wn", "-nosound", "-trace"}).exit_status, 0);
    std::string text = read_file(dir + "/tracelog.txt");
    size_t first = text.find("main() started");
    ASSERT_NE(first, std::string::npos);
    // Searching again from one past the first match finds the start of the -nosound run, which was
    // appended to the same file.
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
    // Even with -bpp16 given earlier, -bpp8 makes the program exit with 255 before it opens the
    // trace file.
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
    // `env -u` removes DISPLAY only for this child process, so the library cannot open X and the
    // program exits with 255.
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
