// Test-only driver for whole-program runs steered through the game's window:
// the game exactly as rolvi runs it, for tests that type into its window
// through the X server (support/x_keys.h). The driver tells them when the game
// waits for a key, in the file KEY_WAITS (see support/key_waits.h). It is
// never part of the game.
//
//   rolvi_window_driver KEY_WAITS [rolvi's options...]
//
// Copy the driver into a folder with the data files, as the menu driver.

#include "core/program_entry.h"
#include "support/key_waits.h"

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s KEY_WAITS [options...]\n", argv[0]);
        return 2;
    }
    report_key_waits(argv[1]);

    std::vector<char *> game_argv = {argv[0]};
    for (int i = 2; i < argc; i++)
        game_argv.push_back(argv[i]);
    game_argv.push_back(nullptr);
    return run_program(argc - 1, game_argv.data());
}
