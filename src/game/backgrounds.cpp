#include "game/backgrounds.h"

#include "core/datafile/datafile.h"
#include "core/datafile/datafile_check.h"
#include "core/raise_error.h"

#include <cstdio>

namespace {
const int RESOLVED_PATH_SIZE = 2048;
}

CBackgrounds::CBackgrounds() : current_bitmap(NULL), loaded_object(NULL), default_bitmap(NULL)
{
    free_memory();
}

CBackgrounds::~CBackgrounds()
{
    free_memory();
    destroy_bitmap(default_bitmap);
}

BITMAP *CBackgrounds::get_background_bitmap(const char *datafile_name, int n)
{
    char path[RESOLVED_PATH_SIZE];
    resolve_data_path(path, datafile_name);

    // A path too long for cached_path is never cached, so it can never be
    // mistaken for the shorter path it would be cut to.
    const bool path_fits = ustrsizez(path) <= PATH_SIZE;
    if (current_bitmap && cached_path[0] && n == cached_index && ustrcmp(path, cached_path) == 0)
        return current_bitmap;

    free_memory();

    char object_name[32];
    snprintf(object_name, sizeof object_name, "B%d_BMP", n);
    // A damaged datafile, and anything but a picture under that name, counts
    // as no picture.
    DATAFILE *object = load_checked_datafile_object(path, object_name, DAT_BITMAP);
    if (!object)
        return default_bitmap;

    loaded_object = object;
    current_bitmap = static_cast<BITMAP *>(object->dat);
    if (path_fits) {
        ustrzcpy(cached_path, PATH_SIZE, path);
        cached_index = n;
    }
    return current_bitmap;
}

void CBackgrounds::free_memory()
{
    if (loaded_object)
        unload_datafile_object(loaded_object);
    loaded_object = NULL;
    current_bitmap = NULL;

    if (default_bitmap)
        destroy_bitmap(default_bitmap);
    default_bitmap = create_bitmap(16, 16);
    if (!default_bitmap)
        raise_error("* FATAL ERROR * \nCBackgrounds::free_memory()\n\tCan't create default bitmap!");
    clear_bitmap(default_bitmap);

    cached_path[0] = '\0';
    cached_index = -1;
}
