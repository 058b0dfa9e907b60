#pragma once

#include <functional>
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

// Types keys into the window of a program run through the window driver (see
// support/key_waits.h), the way a player's keyboard would reach it. Each key
// is sent once the program waits for it, having taken every key before it,
// and held until the program has taken it and waits again, or has ended: a
// screen that reads the key's state rather than its press sees it down.
class WindowKeyboard {
public:
    // The program's window has this title on `display`; it reports its waits
    // to `key_waits`, and `ended` tells whether it has ended.
    WindowKeyboard(const std::string &display, const std::string &title, const std::string &key_waits,
                   std::function<bool()> ended);

    // Keys are X key names ("Escape", "y", "F1", "slash"). False when no such
    // window is open, a name is unknown, or the program did not wait for a key
    // within a minute.
    bool type(const std::vector<std::string> &keys);

private:
    bool program_waits() const;

    std::string display_name;
    std::string title;
    std::string key_waits;
    std::function<bool()> ended;
    int typed = 0;
};

// Whether the display that DISPLAY names takes a connection now: for the
// message of a test whose library could not start.
std::string display_answer();

// Connects to the display and leaves it again `tries` times, each time right
// after the last client left; how many of the connections it refused.
int connections_refused(const std::string &display, int tries);
