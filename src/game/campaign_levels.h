#pragma once

#include <cstddef>
#include <string>

// The levels of a campaign are objects 1_MAP, 2_MAP, ... of a campaign
// datafile, named as the library names an object of a datafile.

// Writes into `out` the name under which level n of `campaign` is read
// ("campaign#n_MAP", slashes fixed for this system). False when it does not
// fit into `size` bytes.
bool campaign_level_name(char *out, size_t size, const char *campaign, int n);

// The bytes of the level file `name`. When the part before its last '#' names
// a datafile ("campaign.fmp#1_MAP"), the level is its object named after the
// '#', checked and loaded as any datafile the game reads; otherwise it is the
// file of that very name. False when there is no such level or the datafile
// is damaged.
bool read_level_file(const char *name, std::string &bytes);

// True when the level of that name can be read.
bool campaign_level_exists(const char *level_name);
