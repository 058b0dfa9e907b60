#pragma once

#include "support/test_support.h"

#include <string>
#include <vector>

// A fresh folder holding a copy of a test-only driver (the menu driver unless
// another is named) beside links to the game's data files and an empty
// "levels" folder, so the game finds its levels there.
std::string make_driven_game_dir(const std::string &driver_program = ROLVI_MENU_DRIVER);

// Runs the driven game in `dir` with the script and rolvi's options.
ProcessResult run_driven_game(const std::string &dir, const std::string &script,
                              const std::vector<std::string> &options, int timeout_seconds = 120);

// A level file's bytes: stone floor around the start cell (10, 10), a minute on
// the clock.
std::string stone_floor_level();

// From the main menu as it opens: down to "Quit", confirm, and answer Y.
extern const char QUIT_FROM_MAIN_MENU[];

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string &text);

// True when `expected` appear in `lines` in this order, other lines between;
// else `missing` names the first that does not.
bool in_order(const std::vector<std::string> &lines, const std::vector<std::string> &expected, std::string *missing);
