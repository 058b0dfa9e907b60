#include "core/config/clamped_config_int.h"

#include <allegro.h>

#include <algorithm>
#include <climits>

int get_clamped_config_int(const char *section, const char *name, int def)
{
    const char *text = get_config_string(section, name, NULL);
    if (!text || !ugetc(text))
        return def;
    // Beyond a long, the library's reader already gives the nearest long.
    const long value = ustrtol(text, NULL, 0);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}
