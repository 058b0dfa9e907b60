#pragma once

#include <string>

// When a program steered through its window (support/x_keys.h) waits for a
// key. Run through the window driver, the program adds a line to a file each
// time it looks into its keyboard buffer, finds it empty and has taken every
// key typed into its window so far: key_wait_line(N) after N keys. The first
// line comes when it first waits. A key sent only then is neither emptied
// away by a screen that clears the buffer as it opens, nor read by the
// screen before the one it is meant for.

// In the program: starts adding the lines to the file at `path`.
void report_key_waits(const std::string &path);

inline std::string key_wait_line(int keys)
{
    return "waits after " + std::to_string(keys) + " keys\n";
}
