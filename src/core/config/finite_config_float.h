#pragma once

// Reads a number from the library's current configuration as get_config_float
// does, but only a finite one: "nan", "inf" or a number beyond the range of a
// float (1e39) gives `def` instead, and the trace names the section, the key
// and the text. Code that computes with the number can then trust it.
float get_finite_config_float(const char *section, const char *name, float def);
