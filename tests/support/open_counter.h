#pragma once

#include <string>

// Counts the opens of one file through inotify. The kernel queues the event
// while the open itself runs, so once the code under test has returned, the
// count is complete: nothing is waited for. The kernel merges identical events
// in a row, so closes are watched too: they keep one open after another apart
// (opens that overlap may still count as one).
class OpenCounter {
public:
    explicit OpenCounter(const std::string &path);
    ~OpenCounter();

    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    // False when the file cannot be watched.
    bool is_watching() const { return watch >= 0; }
    // Opens since the last call, or since watching began.
    int opens();

private:
    int fd;
    int watch;
};
