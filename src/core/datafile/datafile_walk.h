#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

class CUnpackedDatafile;

// A change to the bytes of a datafile: [from, to) becomes `bytes`.
struct DatafileSplice {
    size_t from, to;
    std::vector<unsigned char> bytes;
};

// Walks a datafile the way the library's loaders will read it, object by
// object, and keeps the first reason they could not read it safely: counts
// and sizes that do not fit the bytes, damage to an object's contents (see
// CObjectContentsCheck). An object packed on its own is unpacked and checked
// as its loader would read it; the splices say how to hand it over unpacked,
// so that the library never unpacks it itself. Datafiles nest in datafiles
// as deep as the stack left to the walk lets the library's loaders read
// them, each level with a call of its own.
class CDatafileWalk {
public:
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
