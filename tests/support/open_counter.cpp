/*
 * Counts the opens of one file from a nonblocking inotify queue; each call of opens drains what
 * has queued since the last call.
 */
#include "support/open_counter.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

OpenCounter::OpenCounter(const std::string &path) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), watch(-1)
{
    if (fd >= 0)
        watch = inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_CLOSE);
}

OpenCounter::~OpenCounter()
{
    if (fd >= 0)
        close(fd);
}

int OpenCounter::opens()
{
    int count = 0;
    alignas(inotify_event) char events[4096];
    ssize_t got;
    // The descriptor is nonblocking, so the read fails once the queue is empty and the loop ends.
    while ((got = read(fd, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, events + at, sizeof event);
            if (event.mask & IN_OPEN)
                count++;
            at += sizeof event + event.len;
        }
    }
    return count;
}
