#pragma once

#include "core/datafile/datafile_bytes.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

// Bytes a picture's pixel takes in a datafile (8, 15, 16, 24, 32 bits, or -32
// for 32 bits with alpha): 32-bit pixels without alpha are stored as three
// bytes. 0 for a depth the library does not read.
int stored_pixel_bytes(int depth);

// True for the kinds that the library's loaders keep as the bytes they hold
// (plain data, palettes, kinds of one's own), false for those they build
// objects from.
bool kind_is_held_as_bytes(long kind);

// How many of an object's first bytes the check of its kind reads: what
// follows them is only counted. All of them (SIZE_MAX) for the kinds whose
// every part is read; none for those that need no check.
size_t bytes_the_check_reads(long kind);

// True for an object, its bytes as the loader reads them, that its loader
// reads until the object ends rather than for a count of bytes: a
// proportional font of the older format, whose loader takes glyphs until
// the library says the object has ended. (The library's other reader of
// that sort is the one that opens an object of a nested datafile by name,
// reading the datafile to its end.)
bool loader_reads_to_its_end(long kind, const unsigned char *bytes, size_t size);

// Checks the bytes of one object the way the library's loader of its kind
// will read them, and the way what it makes of them will be drawn: pictures,
// sprites, fonts, samples and tunes. Bytes of the other kinds are kept as they
// are and need no check. Sizes are bound by the bytes the object holds, and
// where the library reckons the memory for what it makes in an int, by that.
class CObjectContentsCheck {
public:
    // The most bytes the library makes a picture of, or packs a run-length
    // sprite into: it reckons them in an int.
    static const long MOST_BYTES_MADE = INT_MAX;
    // Bytes a pixel takes at the deepest colour depth the loaders convert to.
    static const int DEEPEST_PIXEL_BYTES = 4;

    // False when the object could not be read or drawn safely.
    bool check(long kind, CDatafileBytes payload);
    // Why, as said of the object: "is cut off".
    const std::string &fault() const { return why; }

private:
    bool wrong(const std::string &text);

    bool picture(CDatafileBytes &bytes, int pixel_bytes, int least_width, bool converted);
    bool bitmap(CDatafileBytes bytes);
    bool rle_sprite(CDatafileBytes bytes);
    bool sprite_lines(CDatafileBytes &bytes, int w, int h, int unit, int pixel_bytes, unsigned long *units = nullptr);
    static bool byte_count(CDatafileBytes &bytes, long &count);
    static bool is_line_end(long count, int unit);
    bool sample(CDatafileBytes bytes);
    bool midi(CDatafileBytes bytes);
    bool font(CDatafileBytes bytes);
    bool fixed_font(CDatafileBytes bytes, int height);
    bool proportional_font(CDatafileBytes bytes);
    bool ranged_font(CDatafileBytes bytes);
    bool mono_glyph(CDatafileBytes &bytes);

    std::string why;
};
