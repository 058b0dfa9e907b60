#include "tile_set_sections.h"

#include "core/config/config_text.h"

#include <allegro.h>

#include <cstdio>

namespace {

const int TILE_TYPES = 256;

// The tile type whose section the game finds under `section` (with its
// brackets, as the library lists it), or 0. The library compares section
// names without regard to case, so the game does too.
int tile_type_read_from(const char *section)
{
    for (int n = 1; n < TILE_TYPES; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "[TILE_%d]", n);
        if (ustricmp(section, name) == 0)
            return n;
    }
    return 0;
}

// The first entry of `section` (NULL: before any section) whose name begins
// with a bracket: a line meant as a section that the reader took for a key.
bool find_broken_section_line(const char *section, std::string &line)
{
    const char **names = nullptr;
    const int count = list_config_entries(section, &names);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        if (names[i][0] == '[') {
            line = std::string(names[i]) + " " + get_config_string(section, names[i], "");
            found = true;
        }
    }
    free_config_entries(&names);
    return found;
}

// False with the first section the game never reads in `bad_section`.
bool check_sections(std::set<int> &tile_types, std::string &bad_section)
{
    if (find_broken_section_line(nullptr, bad_section))
        return false;
    const char **names = nullptr;
    const int count = list_config_sections(&names);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const int n = tile_type_read_from(names[i]);
        if (n == 0) {
            bad_section = names[i];
            ok = false;
        } else if (find_broken_section_line(names[i], bad_section)) {
            ok = false;
        } else {
            tile_types.insert(n);
        }
    }
    free_config_entries(&names);
    return ok;
}

}  // namespace

bool read_configured_tile_types(const std::string &cfg_file, std::set<int> &tile_types, std::string &error)
{
    if (!exists(cfg_file.c_str())) {
        error = "cannot read " + cfg_file;
        return false;
    }
    push_config_state();
    use_config_file(cfg_file.c_str());
    std::string bad_section;
    const bool ok = check_sections(tile_types, bad_section);
    pop_config_state();
    if (!ok)
        error = cfg_file + ": the game reads no section \"" + bad_section + "\"";
    return ok;
}
