#pragma once

#include <cstddef>

// The levels of a campaign are objects 1_MAP, 2_MAP, ... of a campaign
// datafile, read through the library's name for an object of a datafile.

// Writes into `out` the name under which level n of `campaign` is read
// ("campaign#n_MAP", slashes fixed for this system). False when it does not
// fit into `size` bytes.
bool campaign_level_name(char *out, size_t size, const char *campaign, int n);

// True when the level of that name can be opened: the campaign is a datafile
// that the game can read safely, and it holds the level.
bool campaign_level_exists(const char *level_name);
