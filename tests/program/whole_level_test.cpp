// One level played from the loading banner to the won screen, through the
// kernel's single-level road, by the test-only driver with a scripted track.

#include "support/level_bytes.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const int STONE = 1, BRICK = 5, EXIT_PORTAL = 18, COIN = 20, KEY = 23;

// A walled corridor from the start cell to an exit five cells to the right,
// with a coin and a key on the way.
std::string corridor_level()
{
    LevelBytes level(10, 10, 1, 0);
    for (int x = 7; x <= 17; x++) {
        level.set(x, 9, 0, BRICK);
        level.set(x, 11, 0, BRICK);
        level.set(x, 10, 0, STONE);
    }
    level.set(7, 10, 0, BRICK);
    level.set(17, 10, 0, BRICK);
    level.set(15, 10, 0, EXIT_PORTAL);
    level.set(12, 10, 1, COIN);
    level.set(13, 10, 1, KEY);
    return level.bytes;
}

// The number after `text` in the driver's report, 0 when it is missing.
size_t ticks_after(const std::string &report, const std::string &text)
{
    size_t at = report.find(text);
    return at == std::string::npos ? 0 : std::stoul(report.substr(at + text.size()));
}

// A folder with the game's data files, the corridor level and a track that
// holds right all the way.
std::string prepare_run_folder()
{
    std::string dir = make_temp_dir();
    EXPECT_TRUE(link_game_files(dir, {"tileset.dat", "sprites.dat", "backgr.dat"}));
    write_file(dir + "/corridor.map", corridor_level());
    write_file(dir + "/track.txt", "# hold right all the way\n120*0x8\n");
    return dir;
}

TEST(WholeLevel, AScriptedPlayerWinsALevelAndTheGameEndsOnTheWonScreen)
{
    std::string dir = prepare_run_folder();
    ProcessResult run = run_process({ROLVI_LEVEL_DRIVER, dir + "/corridor.map", dir + "/track.txt", "20"}, dir);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find("result 2 "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the screen shows: YOU WON THE LEVEL!"), std::string::npos) << run.output;

    // The play screen the driver's F12 saved, and the end screen, stay for people to look at.
    ASSERT_TRUE(file_exists(dir + "/rolvi0.bmp")) << run.output;
    EXPECT_EQ(read_file(dir + "/rolvi0.bmp").substr(0, 2), "BM");
    keep_artefact("whole_level_play_screen.bmp", read_file(dir + "/rolvi0.bmp"));
    keep_artefact("whole_level_end_screen.bmp", read_file(dir + "/end_screen.bmp"));

    std::string trace = read_file(dir + "/tracelog.txt");
    EXPECT_NE(trace.find("\t--> this->game_loop =    2"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\tTimer totally removed"), std::string::npos);
}

TEST(WholeLevel, EscAndYEndTheLevelAtOnceWithoutAnEndScreen)
{
    std::string dir = prepare_run_folder();
    ProcessResult run =
        run_process({ROLVI_LEVEL_DRIVER, dir + "/corridor.map", dir + "/track.txt", "-1", "10"}, dir);
    // Esc went down in tick 10. Every tick the game owed then still runs, so
    // on a busy machine the question may come a few ticks later; but after the
    // answer nothing more is played.
    size_t question_at = ticks_after(run.output, "quit question after ");
    EXPECT_GE(question_at, 10u) << run.output;
    EXPECT_EQ(ticks_after(run.output, "result -666 after "), question_at) << run.output;
    std::string trace = read_file(dir + "/tracelog.txt");
    EXPECT_NE(trace.find("\t--> this->game_loop = -666"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Loading and playing level.", trace.find("Loading and playing level.") + 1),
              std::string::npos)
        << "played a second try";
}

}  // namespace
