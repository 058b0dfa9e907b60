#include "game/campaign_levels.h"

#include "core/datafile_check.h"

#include <allegro.h>

#include <cstdio>

bool campaign_level_name(char *out, size_t size, const char *campaign, int n)
{
    int needed = snprintf(out, size, "%s#%d_MAP", campaign, n);
    if (needed < 0 || (size_t)needed >= size)
        return false;
    fix_filename_slashes(out);
    return true;
}

bool campaign_level_exists(const char *level_name)
{
    if (!packfile_name_is_safe(level_name))
        return false;
    PACKFILE *probe = pack_fopen(level_name, "r");
    if (!probe)
        return false;
    pack_fclose(probe);
    return true;
}
