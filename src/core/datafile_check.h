#pragma once

#include <allegro.h>

#include <string>

// The library's datafile readers trust every count, size and kind they read:
// a damaged or hostile file makes them allocate what it claims, call a loader
// that does not exist or free memory twice. So every datafile the game hands
// to them passes this check first. It reads the file as the library would
// (whole-file compression undone by the library's own reader) and walks every
// object the way the library's loaders will, refusing whatever they could not
// read safely: counts and sizes that do not fit the bytes, pictures and
// samples beyond sane bounds, fonts without glyphs, objects compressed on
// their own, and the kinds the game never reads but the library would parse.
class CDatafileCheck {
public:
    // A picture or glyph has at least one and at most this many pixels a side.
    static const int MOST_PIXELS_A_SIDE = 4096;
    // A sample holds at least one and at most this many sample frames.
    static const long MOST_SAMPLE_FRAMES = 1L << 24;
    // Datafiles nested in datafiles go no deeper than this.
    static const int MOST_NESTING = 16;

    // True when the datafile at `path` may be handed to the library's loaders.
    // A refusal is traced with its reason.
    bool check(const char *path);

    // Why the last check refused its file; empty after one that passed.
    const std::string &fault() const { return why; }

private:
    bool refuse(const char *path, const std::string &reason);

    std::string why;
};

// True when the library's packfile reader may open `name`. A name holding a
// '#' ("campaign.fmp#1_MAP") makes the reader look for an object of the
// datafile named before the last '#' first, so such a datafile must pass the
// check, with no object name longer than 511 bytes; a name without '#' opens
// a plain file.
bool packfile_name_is_safe(const char *name);

// The library's load_datafile_object for a datafile that passes the check,
// keeping only an object of the given kind (DAT_BITMAP, DAT_FONT, ...). NULL
// for a refused file, as for a missing file or object or one of another kind.
DATAFILE *load_checked_datafile_object(const char *path, const char *object_name, int kind);
