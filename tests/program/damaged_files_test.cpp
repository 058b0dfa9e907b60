// Damaged files where the game reads them, as a player would hand them over:
// the game refuses them through its usual failure paths and never crashes.

#include "driven_game.h"
#include "support/datafile_builder.h"
#include "support/test_support.h"
#include "support/x_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

TEST(DamagedFiles, ADamagedStartScreenDatafileEndsTheGameWithTheFatalMessage)
{
    for (const char *damaged : {"dat_doublefree_min.dat", "dat_badfree_min.dat"}) {
        std::string dir = make_temp_dir();
        ASSERT_TRUE(link_game_files(dir, {"gui.dat", "sprites.dat", "tileset.dat", "backgr.dat"}));
        write_file(dir + "/intro.dat", read_file(damaged_file(damaged)));
        ProcessResult run = run_process({game_program(), "-w", "-nosound"}, dir);
        EXPECT_EQ(run.exit_status, 255) << damaged << "\n" << run.output;
        EXPECT_NE(run.output.find("FATAL ERROR\nCWDatafile::load_datafile(\"intro.dat\") failed\n"
                                  "File not found or can't be loaded"),
                  std::string::npos)
            << damaged << "\n" << run.output;
    }
}

TEST(DamagedFiles, ADamagedCampaignChosenInTheMenusEndsAtOnceWithoutACrash)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    std::string dir = make_driven_game_dir();
    write_file(dir + "/levels/traded.fmp", read_file(damaged_file("fmp_segv_min.fmp")));
    // Start new game, Full campaign, the only file; after it, quit.
    std::string script = std::string("ENTER ENTER ENTER ") + QUIT_FROM_MAIN_MENU;
    ProcessResult run;
    std::atomic<bool> ended(false);
    std::thread game([&] {
        run = run_process({"env", "DISPLAY=" + display.name(), dir + "/rolvi_menu_driver", script, "-w", "-nosound",
                           "-trace"},
                          dir);
        ended = true;
    });

    // Until the game writes `text` into its trace, or ends.
    const std::string trace = dir + "/tracelog.txt";
    auto traced = [&](const std::string &text, int seconds) {
        for (int s = 0; s < seconds && !ended; s++)
            if (wait_for_file_text(trace, text, 1))
                return true;
        return false;
    };
    // The campaign counts as won at once: its screen waits for a key, which
    // the screen may clear on its way in, so one goes until the game moves on
    // ("q" means nothing to the menus that follow).
    bool refused = traced("traded.fmp' refused", 120);
    bool moved_on = false;
    for (int tries = 0; refused && !ended && !moved_on && tries < 30; tries++)
        moved_on = send_keys_to_window(display.name(), "Rolvi", {"q"}) && traced("\tEnd of campaign game", 2);
    game.join();

    EXPECT_TRUE(refused) << run.output;
    EXPECT_TRUE(moved_on) << run.output;
    EXPECT_EQ(run.exit_status, 0) << run.output;
    std::string missing;
    EXPECT_TRUE(in_order(lines_of(read_file(trace)),
                         {"\tStarting campaign game", "CGameKernel::play_a_full_campaign('" + dir + "/levels/traded.fmp')",
                          "\tEnd of campaign game", "main() finished"},
                         &missing))
        << "missing or out of order: " << missing << "\n" << read_file(trace);
    EXPECT_EQ(read_file(trace).find("play_a_single_level"), std::string::npos);
}

}  // namespace
