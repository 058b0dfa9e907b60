#pragma once

#include <allegro.h>

// Hands out level background pictures by number ("B<n>_BMP" of a background
// datafile), loading one object at a time and keeping the last one loaded.
// Returned bitmaps belong to this object and stay valid until the next call
// that misses the cache, free_memory or destruction.
class CBackgrounds {
public:
    static const int PATH_SIZE = 1024;

    CBackgrounds();
    ~CBackgrounds();

    CBackgrounds(const CBackgrounds &) = delete;
    CBackgrounds &operator=(const CBackgrounds &) = delete;

    // The picture for `n`, or a blank 16 x 16 bitmap when there is none.
    BITMAP *get_background_bitmap(const char *datafile_name, int n);
    void free_memory();

    BITMAP *current_bitmap;
    DATAFILE *loaded_object;
    BITMAP *default_bitmap;
    char cached_path[PATH_SIZE];
    int cached_index;
};
