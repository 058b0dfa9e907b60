#pragma once

// Writes `value` into the library's current configuration as the shortest
// text that get_config_float reads back as the very same float. The library's
// own set_config_float prints six decimals into 32 bytes: it cuts numbers of
// 1e31 and above and rounds small or finely split ones away.
void set_exact_config_float(const char *section, const char *name, float value);
