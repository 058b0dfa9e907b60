#pragma once

#include <string>
#include <vector>

// Types keys into another program's window on the test's X display, the way a
// player's keyboard would reach it. Keys are X key names ("Escape", "y", "F1").
// False when no window of that title is open or a name is unknown.
bool send_keys_to_window(const std::string &title, const std::vector<std::string> &keys);

// Waits up to `timeout_seconds` until `path` exists and holds `text`.
bool wait_for_file_text(const std::string &path, const std::string &text, int timeout_seconds);
