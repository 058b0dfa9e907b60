#pragma once

// Ends the program on a failure it cannot go on from: back to text mode, the
// message shown through the library's message box, exit status -1.
[[noreturn]] void raise_error(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
