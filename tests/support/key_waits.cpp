#include "support/key_waits.h"

#include <allegro.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace {

std::string report_path;
// Presses that the keyboard driver has handed over; it counts one just
// before the key goes into the buffer.
std::atomic<int> keys_arrived(0);
// The presses that had arrived when the program last found a key waiting,
// and the count in the last line written (none yet: -1).
int keys_seen = 0;
int keys_reported = -1;

void count_press(int scancode)
{
    if (!(scancode & 0x80))
        keys_arrived++;
}

void report(int keys)
{
    FILE *file = fopen(report_path.c_str(), "a");
    if (!file)
        return;
    fputs(key_wait_line(keys).c_str(), file);
    fclose(file);
}

}  // namespace

// Stands in for the library's keypressed() in the program, for its calls and
// the library's own (its dialogs), to see the program look into its buffer.
extern "C" int keypressed(void)
{
    using Look = int (*)(void);
    static Look library_keypressed = reinterpret_cast<Look>(dlsym(RTLD_NEXT, "keypressed"));
    int waiting = library_keypressed();
    if (report_path.empty())
        return waiting;
    // Counted after the look: the key it found was counted before it went in.
    if (waiting) {
        keys_seen = keys_arrived;
    } else if (keys_seen > keys_reported) {
        report(keys_seen);
        keys_reported = keys_seen;
    }
    return waiting;
}

void report_key_waits(const std::string &path)
{
    report_path = path;
    keyboard_lowlevel_callback = count_press;
}
