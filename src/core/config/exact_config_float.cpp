#include "core/config/exact_config_float.h"

#include <allegro.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The buffer the library prints a float into.
const size_t LIBRARY_BUFFER = 32;

// Whether `text` reads back as `value` to the bit (-0.0 too): the library
// reads the text as a double and hands it on as a float.
bool reads_back(const char *text, float value)
{
    const float read = static_cast<float>(strtod(text, nullptr));
    return memcmp(&read, &value, sizeof value) == 0;
}

}  // namespace

void set_exact_config_float(const char *section, const char *name, float value)
{
    char text[64];
    if (snprintf(text, LIBRARY_BUFFER, "%f", value) >= (int)LIBRARY_BUFFER || !reads_back(text, value)) {
        // FLT_DECIMAL_DIG digits bring back any float; fewer often do.
        for (int digits = 1; digits <= FLT_DECIMAL_DIG; digits++) {
            snprintf(text, sizeof text, "%.*g", digits, value);
            if (reads_back(text, value))
                break;
        }
    }
    set_config_string(section, name, text);
}
