// Test-only driver for whole-program runs steered through the game's window:
// the game exactly as rolvi runs it, for tests that type into its window
// through the X server (support/x_keys.h). The driver tells them when the game
// waits for a key, in the file KEY_WAITS (see support/key_waits.h). It is
// never part of the game.
//
//   rolvi_window_driver KEY_WAITS [rolvi's options...]
//
// Copy the driver into a folder with the data files, as the menu driver.

#include "app/program_entry.h"
#include "support/key_waits.h"

#include <allegro.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string key_waits;
// Presses that the keyboard driver has handed over; it counts one just
// before the key goes into the buffer.
std::atomic<int> keys_arrived(0);
// The presses that had arrived when the game last found a key waiting, and
// the count in the last line written (none yet: -1).
int keys_seen = 0;
int keys_reported = -1;

void count_press(int scancode)
{
    if (!(scancode & 0x80))
        keys_arrived++;
}

void report_wait(int keys)
{
    FILE *file = fopen(key_waits.c_str(), "a");
    if (!file)
        return;
    fputs(key_wait_line(keys).c_str(), file);
    fclose(file);
}

}  // namespace

// Stands in for the library's keypressed(), for the game's calls and the
// library's own (its dialogs), to see the game look into its buffer.
extern "C" int keypressed(void)
{
    using Look = int (*)(void);
    static Look library_keypressed = reinterpret_cast<Look>(dlsym(RTLD_NEXT, "keypressed"));
    int waiting = library_keypressed();
    // Counted after the look: the key it found was counted before it went in.
    if (waiting) {
        keys_seen = keys_arrived;
    } else if (keys_seen > keys_reported) {
        report_wait(keys_seen);
        keys_reported = keys_seen;
    }
    return waiting;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s KEY_WAITS [options...]\n", argv[0]);
        return 2;
    }
    key_waits = argv[1];
    keyboard_lowlevel_callback = count_press;

    std::vector<char *> game_argv = {argv[0]};
    for (int i = 2; i < argc; i++)
        game_argv.push_back(argv[i]);
    game_argv.push_back(nullptr);
    return run_program(argc - 1, game_argv.data());
}
