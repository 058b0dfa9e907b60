#include "tile_set_sections.h"

#include <allegro.h>

#include <cstdio>

bool read_configured_tile_types(const std::string &cfg_file, std::set<int> &tile_types)
{
    if (!exists(cfg_file.c_str()))
        return false;
    push_config_state();
    set_config_file(cfg_file.c_str());
    const char **names = nullptr;
    const int count = list_config_sections(&names);
    // The library lists each section with its brackets: "[TILE_7]".
    for (int i = 0; i < count; ++i) {
        int n = 0;
        char rest = 0;
        if (std::sscanf(names[i], "[TILE_%d%c", &n, &rest) == 2 && rest == ']' && n >= 1 && n <= 255)
            tile_types.insert(n);
    }
    free_config_entries(&names);
    pop_config_state();
    return true;
}
