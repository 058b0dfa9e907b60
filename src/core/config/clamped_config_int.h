#pragma once

// Reads a whole number from the library's current configuration as
// get_config_int does (decimal, 0x hexadecimal or 0 octal), but one beyond the
// range of an int gives the nearest int instead of whatever bits of it fit.
int get_clamped_config_int(const char *section, const char *name, int def);
