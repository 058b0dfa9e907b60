// Damaged files where the game reads them, as a player would hand them over:
// the game refuses them through its usual failure paths and never crashes.

#include "driven_game.h"
#include "support/datafile_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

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
    std::string dir = make_driven_game_dir();
    write_file(dir + "/levels/traded.fmp", read_file(damaged_file("fmp_segv_min.fmp")));
    // Start new game, Full campaign, the only file. The campaign counts as won
    // at once, and its screen waits for a key ("q" means nothing to the menus
    // that follow); after it, quit.
    std::string script = std::string("ENTER ENTER ENTER+type:Q ") + QUIT_FROM_MAIN_MENU;
    ProcessResult run = run_driven_game(dir, script, {"-w", "-nosound", "-trace"});
    ASSERT_EQ(run.exit_status, 0) << run.output;

    std::string trace = read_file(dir + "/tracelog.txt");
    std::string missing;
    EXPECT_TRUE(in_order(lines_of(trace),
                         {"\tStarting campaign game", "CGameKernel::play_a_full_campaign('" + dir + "/levels/traded.fmp')",
                          "\tEnd of campaign game", "main() finished"},
                         &missing))
        << "missing or out of order: " << missing << "\n" << trace;
    // Its count says it holds no objects: looking a level up stops there, as
    // the library's lookup does, and finds none.
    EXPECT_EQ(trace.find("play_a_single_level"), std::string::npos);
}

}  // namespace
