#pragma once

#include <set>
#include <string>

// The tile type numbers n that have a section "TILE_n" in a tile set's
// configuration text (data/tileset.cfg). Uses the library's configuration
// reader, so the library must be installed; the current configuration is the
// same before and after. False when the file cannot be read.
bool read_configured_tile_types(const std::string &cfg_file, std::set<int> &tile_types);
