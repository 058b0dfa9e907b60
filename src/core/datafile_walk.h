#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

class CUnpackedDatafile;

// Bytes a picture's pixel takes in a datafile (8, 15, 16, 24, 32 bits, or -32
// for 32 bits with alpha): 32-bit pixels without alpha are stored as three
// bytes. 0 for a depth the library does not read.
int stored_pixel_bytes(int depth);

// True for the kinds that the library's loaders keep as the bytes they hold
// (plain data, palettes, kinds of one's own), false for those they build
// objects from.
bool kind_is_held_as_bytes(long kind);

// A change to the bytes of a datafile: [from, to) becomes `bytes`.
struct DatafileSplice {
    size_t from, to;
    std::vector<unsigned char> bytes;
};

// Walks every object of a datafile the way the library's loaders will read
// it, and keeps the first reason they could not read it safely: counts and
// sizes that do not fit the bytes, pictures and samples beyond sane bounds,
// lines of sprites or ranges of fonts that would lead them astray. An object
// packed on its own is unpacked and checked as its loader would read it; the
// splices say how to hand it over unpacked, so that the library never
// unpacks it itself.
class CDatafileWalk {
public:
    // A picture or a glyph is at most this many pixels a side.
    static const int MOST_PIXELS_A_SIDE = 4096;
    // A sample holds at least one and at most this many sample frames.
    static const long MOST_SAMPLE_FRAMES = 1L << 24;
    // Datafiles nested in datafiles go no deeper than this.
    static const int MOST_NESTING = 16;

    // Names longer than `longest_name` bytes count as damage.
    explicit CDatafileWalk(long longest_name = LONG_MAX) : longest_name(longest_name) {}

    // Walks the datafile after its magic number; false on damage.
    bool walk(CUnpackedDatafile &datafile);
    const std::string &fault() const { return why; }
    // In the order of the bytes they change, none overlapping.
    const std::vector<DatafileSplice> &splices() const { return made; }

private:
    friend class DatafileWalker;

    const long longest_name;
    std::string why;
    std::vector<DatafileSplice> made;
};

// Hands `put` the bytes with the splices made, piece by piece, in order;
// false as soon as `put` fails.
template <typename Put>
bool put_spliced(const unsigned char *bytes, size_t size, const std::vector<DatafileSplice> &splices, Put put)
{
    size_t at = 0;
    for (const DatafileSplice &splice : splices) {
        if (!put(bytes + at, splice.from - at) || !put(splice.bytes.data(), splice.bytes.size()))
            return false;
        at = splice.to;
    }
    return put(bytes + at, size - at);
}
