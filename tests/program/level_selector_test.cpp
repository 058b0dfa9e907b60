// The level and campaign selector as a player meets it, with the test-only
// selector driver: a game chosen there starts from scratch, whatever the game
// before it left.

#include "driven_game.h"
#include "support/datafile_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LevelSelector, ACampaignIsPlayedWithSevenBallsASingleLevelWithThreeEachFromScratch)
{
    struct Case {
        const char *script;  // the kind, the first file, then Esc in play and Y
        const char *played;  // what the kernel was given
        int lives;
    } cases[] = {
        {"ENTER ENTER idle:3 ESC+type:Y", "play_a_full_campaign('%s/levels/tour.fmp')", 7},
        {"DOWN ENTER ENTER idle:3 ESC+type:Y", "play_a_single_level('%s/levels/one.map')", 3},
    };
    for (const Case &c : cases) {
        std::string dir = make_driven_game_dir(ROLVI_SELECTOR_DRIVER);
        write_file(dir + "/levels/one.map", stone_floor_level());
        write_file(dir + "/1.map", stone_floor_level());
        ASSERT_TRUE(add_to_datafile(dir + "/levels/tour.fmp", {dir + "/1.map"}, "DATA"));
        // The ball's saved settings differ from what it holds before the game.
        write_file(dir + "/rolvi.cfg", "[ROLVI_CONTROLLER]\nmouse_sens = 25\n");

        ProcessResult run = run_process({dir + "/rolvi_selector_driver", c.script}, dir, 60);
        ASSERT_EQ(run.exit_status, 0) << run.output;
        EXPECT_NE(run.output.find(" steps done"), std::string::npos) << run.output;
        // Quitting at once leaves the kernel as the selector prepared it.
        std::string prepared = "lives " + std::to_string(c.lives) +
                               ", score 0, time 0:00:00, statistics score 0, balls lost 0, mouse sensitivity 25";
        EXPECT_NE(run.output.find(prepared), std::string::npos) << c.script << "\n" << run.output;

        char played[4096];
        snprintf(played, sizeof played, c.played, dir.c_str());
        std::string trace = read_file(dir + "/tracelog.txt");
        EXPECT_NE(trace.find(played), std::string::npos) << played << "\n" << trace;
        EXPECT_EQ(trace.find("Starting campaign game") != std::string::npos, c.lives == 7) << trace;
    }
}

}  // namespace
