#pragma once

#include <string>

// When a program steered through its window (support/x_keys.h) waits for a
// key. The window driver, which runs the game, adds a line to a file each
// time the game looks into its keyboard buffer, finds it empty and has taken
// every key typed into its window so far: key_wait_line(N) after N keys. The
// first line comes when it first waits. A key sent only then is neither
// emptied away by a screen that clears the buffer as it opens, nor read by the
// screen before the one it is meant for.
inline std::string key_wait_line(int keys)
{
    return "waits after " + std::to_string(keys) + " keys\n";
}
