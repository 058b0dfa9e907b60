/*
 * Reads the number through get_config_float and, where it is NaN or infinite, traces the section,
 * key and raw text, then returns `def`.
 */
#include "core/config/finite_config_float.h"

#include "core/trace_log.h"

#include <allegro.h>

#include <cmath>

float get_finite_config_float(const char *section, const char *name, float def)
{
    const float value = get_config_float(section, name, def);
    if (std::isfinite(value))
        return value;
    CTraceLog().add("[%s] %s = %s is not a finite number: %g is used", section, name,
                    get_config_string(section, name, ""), def);
    return def;
}
