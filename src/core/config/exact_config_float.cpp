#include "core/config/exact_config_float.h"

#include <allegro.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>

void set_exact_config_float(const char *section, const char *name, float value)
{
    // FLT_DECIMAL_DIG digits bring back any float; fewer often do, and read
    // as the author of a tile set would write them ("0.9", not "0.899999976").
    char text[32];
    for (int digits = 1; digits <= FLT_DECIMAL_DIG; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, value);
        // The library reads the text as a double and hands it on as a float.
        if (static_cast<float>(strtod(text, nullptr)) == value)
            break;
    }
    set_config_string(section, name, text);
}
