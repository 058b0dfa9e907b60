/*
 * Finds and reads the bytes of a level, either as an object inside a campaign datafile addressed
 * as "file#object" or as a plain file, and builds the numbered object names of a campaign's
 * levels.
 */
#include "game/campaign_levels.h"

#include "core/datafile/datafile_check.h"
#include "core/files/file_io.h"
#include "core/datafile/object_contents_check.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

namespace {

// A level may be stored as any kind the library keeps as plain bytes.
bool take_level_bytes(DATAFILE *level, std::string &bytes)
{
    // The object is unloaded whatever its kind, so its bytes are copied out before that.
    bool held_as_bytes = kind_is_held_as_bytes(level->type);
    if (held_as_bytes)
        bytes.assign(static_cast<const char *>(level->dat), level->size);
    unload_datafile_object(level);
    return held_as_bytes;
}

}  // namespace

bool campaign_level_name(char *out, size_t size, const char *campaign, int n)
{
    int needed = snprintf(out, size, "%s#%d_MAP", campaign, n);
    // A negative result, or one that reaches size, means the name was cut short.
    if (needed < 0 || (size_t)needed >= size)
        return false;
    fix_filename_slashes(out);
    return true;
}

bool read_level_file(const char *name, std::string &bytes)
{
    const char *hash = strrchr(name, '#');
    // A '#' at the very start or very end of the name does not split it, so such a name is read as
    // a plain file.
    if (hash && hash != name && hash[1]) {
        std::string campaign(name, hash - name);
        CDatafileCheck check;
        DATAFILE *level = check.load_object(campaign.c_str(), hash + 1, 0);
        if (level)
            return take_level_bytes(level, bytes);
        if (!check.found_no_datafile())
            return false;
    }
    return read_whole_file(name, bytes) == 0;
}

bool campaign_level_exists(const char *level_name)
{
    std::string bytes;
    return read_level_file(level_name, bytes);
}
