#include "core/raise_error.h"

#include <allegro.h>

#include <cstdarg>
#include <cstdlib>

namespace {
const int ERROR_BUFFER_SIZE = 4096;
}

void raise_error(const char *format, ...)
{
    // Without a running system driver (no display at start-up) the library
    // cannot switch modes, but its message output still reaches the console.
    if (system_driver)
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);

    char *buffer = static_cast<char *>(malloc(ERROR_BUFFER_SIZE));
    if (!buffer) {
        allegro_message("raise_error(): There is a error, and I'm out of virtual memory to show the error message. :^(\n");
        exit(-1);
    }

    va_list values;
    va_start(values, format);
    uvszprintf(buffer, ERROR_BUFFER_SIZE, format, values);
    va_end(values);

    allegro_message("%s\n", buffer);
    free(buffer);
    exit(-1);
}
