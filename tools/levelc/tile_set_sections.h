#pragma once

#include <set>
#include <string>

// The tile type numbers n that a tile set's configuration text
// (data/tileset.cfg) configures, each in a section named as the game looks it
// up: "TILE_n", n from 1 to 255 written as the game writes it. Uses the
// library's configuration reader, so the library must be installed; the
// current configuration is the same before and after. False, with `error`
// saying why, when the file cannot be read or holds a section the game never
// reads ("[TILE_007]", "[TILE_256]", "[NOTES]", or a line such as "[TILE_ 7]"
// that the reader takes for no section at all).
bool read_configured_tile_types(const std::string &cfg_file, std::set<int> &tile_types, std::string &error);
