// Test-only player for whole-program runs: the game exactly as rolvi runs it,
// with a scripted player pressing the keys (see support/scripted_input.h for
// the script). It is never part of the game.
//
//   rolvi_menu_driver SCRIPT [rolvi's options...]
//
// Copy the driver into a folder with the data files: the game looks for
// "levels" beside the program. When the script has run out, nothing more is
// pressed; the driver reports how many steps were taken.

#include "app/program_entry.h"
#include "support/scripted_input.h"

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s SCRIPT [options...]\n", argv[0]);
        return 2;
    }
    CScriptedInput player(argv[1]);
    player.on_step = [](const std::string &step) {
        printf("step: %s\n", step.c_str());
        fflush(stdout);
    };
    set_input_devices(&player);

    std::vector<char *> game_argv = {argv[0]};
    for (int i = 2; i < argc; i++)
        game_argv.push_back(argv[i]);
    game_argv.push_back(nullptr);
    int status = run_program(argc - 1, game_argv.data());

    set_input_devices(nullptr);
    printf("script: %zu of %zu steps done\n", player.steps_done(), player.step_count());
    fflush(stdout);
    return status;
}
