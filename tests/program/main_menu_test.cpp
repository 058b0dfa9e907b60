// The front end as a player meets it: the whole program under the virtual
// display, steered by the test-only menu driver's script.

#include "driven_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each whitespace-separated word of the script counts as one step, so "ENTER+type:N" is a single
// step. The result is true only when the driver reports every step done. For example, "ESC UP
// ENTER+type:N" must produce "script: 3 of 3 steps done".
bool all_steps_done(const ProcessResult &run, const std::string &script)
{
    std::istringstream words(script);
    std::string word;
    size_t steps = 0;
    while (words >> word)
        steps++;
    std::string done = "script: " + std::to_string(steps) + " of " + std::to_string(steps) + " steps done";
    return run.output.find(done) != std::string::npos;
}

// Counts only lines equal to `line` as a whole, so a longer trace line that merely contains it is
// not counted.
size_t count_of(const std::vector<std::string> &lines, const std::string &line)
{
    return std::count(lines.begin(), lines.end(), line);
}

TEST(MainMenu, ThePlayerReachesTheMainMenuAndQuitsWithY)
{
    std::string dir = make_driven_game_dir();
    std::string script = QUIT_FROM_MAIN_MENU;
    // The -trace option makes the game write tracelog.txt into `dir`, which every check below
    // reads.
    ProcessResult run = run_driven_game(dir, script, {"-w", "-nosound", "-trace"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(all_steps_done(run, script)) << run.output;

    std::vector<std::string> lines = lines_of(read_file(dir + "/tracelog.txt"));
    std::string missing;
    // in_order allows other trace lines between these, so objects that log more do not break the
    // test. It only checks that start-up, the menu, teardown and the end of main come in this
    // order.
    EXPECT_TRUE(in_order(lines,
                         {"\tStarting main menu", "CGameMenu::do_main_menu() started", "- loading gui.dat",
                          "+ gui.dat loaded", "+ menu loop", "CMain()::~CMain()", "CGameMenu::~CGameMenu()",
                          "main() finished"},
                         &missing))
        << "missing or out of order: " << missing;
    // A second "+ menu loop" would mean the menu opened again before the quit, so quitting
    // straight from the first menu gives exactly one.
    EXPECT_EQ(count_of(lines, "+ menu loop"), 1u);
}

TEST(MainMenu, AnyKeyButYIsANoAndTheMenuOpensOnItsFirstItemAgain)
{
    std::string dir = make_driven_game_dir();
    // Escape in the menu does nothing; N and Escape answer no; the menu then
    // starts on "Start new game" again, four steps above "Quit".
    std::string script = std::string("ESC UP ENTER+type:N ") +
                         "UP ENTER+type:ESC " + QUIT_FROM_MAIN_MENU;
    // Every test in this file runs windowed and without sound, so no sound device is needed.
    ProcessResult run = run_driven_game(dir, script, {"-w", "-nosound", "-trace"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(all_steps_done(run, script)) << run.output;

    std::vector<std::string> lines = lines_of(read_file(dir + "/tracelog.txt"));
    // The menu opens three times: once at the start, and once again after each of the two "no"
    // answers. Only the third opening reaches the Y.
    EXPECT_EQ(count_of(lines, "+ menu loop"), 3u);
    // The selector never starting shows that no ENTER landed on "Start new game", so each UP
    // really went from the first item to "Quit".
    EXPECT_EQ(count_of(lines, "CGameMenu::do_file_level_selector() started"), 0u);
}

TEST(MainMenu, ASingleLevelChosenInTheSelectorIsPlayedAndQuittingItLeadsBackToTheMainMenu)
{
    std::string dir = make_driven_game_dir();
    write_file(dir + "/levels/one_cell.map", stone_floor_level());
    // The text file sits beside the map, so the selector's first and only entry has to be the .map
    // file; the path check at the end confirms this.
    write_file(dir + "/levels/ignored.txt", "not a level");
    // Start new game, Single level, the first (and only) file; in play Esc and Y.
    std::string script = std::string("ENTER DOWN ENTER ENTER ") +
                         "idle:20 ESC+type:Y " + QUIT_FROM_MAIN_MENU;
    ProcessResult run = run_driven_game(dir, script, {"-w", "-nosound", "-trace"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(all_steps_done(run, script)) << run.output;

    std::string trace = read_file(dir + "/tracelog.txt");
    std::vector<std::string> lines = lines_of(trace);
    std::string missing;
    // The selector's trace line appears again after the game loop, so control went back through
    // the selector before the single-level game ended.
    EXPECT_TRUE(in_order(lines,
                         {"CGameMenu::do_file_level_selector() started", "--> \t Level path == " + dir + "/levels",
                          "CGameMenu::do_file_level_selector()", "\tStarting single level game",
                          "CGameKernel::game_loop()", "CGameMenu::do_file_level_selector()",
                          "\tEnd of single level game", "+ menu loop", "+ menu loop", "main() finished"},
                         &missing))
        << "missing or out of order: " << missing << "\n" << trace;
    EXPECT_NE(trace.find(dir + "/levels/one_cell.map"), std::string::npos) << trace;
}

TEST(MainMenu, TheCreditsEndOnAKeyAndTheMainMenuComesBack)
{
    std::string dir = make_driven_game_dir();
    // DOWN DOWN reaches the credits, and Q is just any key that ends them.
    std::string script = std::string("DOWN DOWN ENTER+type:Q ") + QUIT_FROM_MAIN_MENU;
    ProcessResult run = run_driven_game(dir, script, {"-w", "-nosound", "-trace"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(all_steps_done(run, script)) << run.output;

    std::vector<std::string> lines = lines_of(read_file(dir + "/tracelog.txt"));
    std::string missing;
    EXPECT_TRUE(in_order(lines, {"CGameMenu::do_about_stuff();", "+ menu loop", "+ menu loop", "main() finished"},
                         &missing))
        << "missing or out of order: " << missing;
}

TEST(MainMenu, WithoutLevelFilesTheSelectorSaysSoAndReturns)
{
    std::string dir = make_driven_game_dir();
    // Full campaign, then confirm the notice: the main menu again.
    std::string script = std::string("ENTER ENTER ENTER ") + QUIT_FROM_MAIN_MENU;
    ProcessResult run = run_driven_game(dir, script, {"-w", "-nosound", "-trace"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(all_steps_done(run, script)) << run.output;

    std::vector<std::string> lines = lines_of(read_file(dir + "/tracelog.txt"));
    EXPECT_EQ(count_of(lines, "\tStarting campaign game"), 0u);
    // Two openings: the first, and the one after the notice; no campaign ever started.
    EXPECT_EQ(count_of(lines, "+ menu loop"), 2u);
}

TEST(MainMenu, OptionsSaveTheBallsInputSettings)
{
    std::string dir = make_driven_game_dir();
    // Options, switch the keyboard off, the mouse set-up with key 9, return.
    std::string script = std::string("DOWN ENTER ENTER DOWN DOWN ") +
                         "DOWN ENTER+type:9,A DOWN DOWN DOWN ENTER " +
                         QUIT_FROM_MAIN_MENU;
    // There is no -trace here because only the saved settings file is checked.
    ProcessResult run = run_driven_game(dir, script, {"-w", "-nosound"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    std::string config = read_file(dir + "/rolvi.cfg");
    EXPECT_NE(config.find("[ROLVI_CONTROLLER]"), std::string::npos) << config;
    // These values are read back from rolvi.cfg after the game quits, so they show the options
    // were written to disk and not just held in memory.
    EXPECT_NE(config.find("use_keyboard = 0"), std::string::npos) << config;
    EXPECT_NE(config.find("mouse_sens = 0"), std::string::npos) << config;
}

}  // namespace
