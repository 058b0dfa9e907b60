// Test-only player for the level and campaign selector: the front end's
// selector run once with a scripted player (see support/scripted_input.h),
// then a report of what the game kernel was left with. It is never part of
// the game.
//
//   rolvi_selector_driver SCRIPT
//
// Copy the driver into a folder with the data files and a "levels" folder:
// the selector looks for levels beside the program. Before the selector runs,
// the kernel's ball and statistics hold what an earlier game left. The trace
// goes to tracelog.txt in the current folder.

#include "core/trace_log.h"
#include "frontend/game_menu.h"
#include "support/scripted_input.h"
#include "support/test_support.h"

#include <allegro.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s SCRIPT\n", argv[0]);
        return 2;
    }
    ensure_screen();
    ensure_scene();
    trace_disabled = false;

    CScriptedInput player(argv[1]);
    set_input_devices(&player);
    {
        CGameMenu front_end;
        CGameKernel &kernel = front_end.get_game_kernel();
        kernel.ball.lives = 99;
        kernel.ball.score = 1234;
        kernel.stats.add_time(1, 2, 3);
        kernel.stats.score = 1234;
        kernel.stats.balls_lost = 5;

        front_end.load_menu_data();
        front_end.do_file_level_selector();
        front_end.release_menu_data();

        const CGameStats &stats = kernel.stats;
        printf("lives %d, score %d, time %d:%02d:%02d, statistics score %ld, balls lost %d, mouse sensitivity %d\n",
               kernel.ball.lives, kernel.ball.score, stats.hours, stats.minutes, stats.seconds, stats.score,
               stats.balls_lost, kernel.ball.controller.get_mouse_sensitivity());
    }
    set_input_devices(nullptr);
    printf("script: %zu of %zu steps done\n", player.steps_done(), player.step_count());
    fflush(stdout);
    return 0;
}
