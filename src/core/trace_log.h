#pragma once

#include <string>

// Program-wide switch, true while tracing is off. Only the program entry sets it.
extern bool trace_disabled;

// Appends one line per call to "tracelog.txt" while tracing is on. The file is
// opened and closed for every entry, so each line is on disk when add returns,
// even if the program dies right after.
class CTraceLog {
public:
    CTraceLog() {}
    ~CTraceLog() {}

    void add(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void add(const std::string &text);
    void reset();
};
