#pragma once

#include <string>
#include <vector>

// An X display of the test's own (a fresh Xvfb), so that the one program the
// test starts on it owns the only window there, whatever other tests run.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    bool ready() const { return !display_name.empty(); }
    // ":<number>", for DISPLAY.
    std::string name() const { return display_name; }

private:
    void stop_server();

    int server_pid = -1;
    std::string display_name;
};

// Types keys into the window of that title on `display`, the way a player's
// keyboard would reach it. Keys are X key names ("Escape", "y", "F1", "slash").
// Each key is held until the window shows a change or closes, that is until
// the program has acted on it; so every key must change what the window shows.
// False when no such window is open, a name is unknown, or a key got no answer
// within a minute.
bool send_keys_to_window(const std::string &display, const std::string &title, const std::vector<std::string> &keys);

// Moves the pointer to (x, y) of that window and waits until the area given
// shows a change: for a program that shows where the pointer is only while it
// waits for input, this tells that it waits. False as above.
bool move_pointer_and_wait_for_change(const std::string &display, const std::string &title, int x, int y,
                                      int area_x, int area_y, int area_w, int area_h);

// Whether the display that DISPLAY names takes a connection now: for the
// message of a test whose library could not start.
std::string display_answer();

// Connects to the display and leaves it again `tries` times, each time right
// after the last client left; how many of the connections it refused.
int connections_refused(const std::string &display, int tries);

// Waits up to `timeout_seconds` until `path` exists and holds `text`.
bool wait_for_file_text(const std::string &path, const std::string &text, int timeout_seconds);
