#pragma once

// Writes `value` into the library's current configuration as the library's
// own set_config_float does, with six decimals in a buffer of 32 bytes
// ("0.900000"), wherever that reads back as the very same float; else (very
// small numbers, numbers finely split, numbers whose six-decimal form the
// buffer cuts: 1e24 and above) as the shortest text that get_config_float reads back as the
// very same float ("1e-07", "1e+32").
void set_exact_config_float(const char *section, const char *name, float value);
