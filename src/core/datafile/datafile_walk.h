#pragma once

#include <climits>
#include <cstddef>
#include <string>

class CDatafileCopy;
class CUnpackedDatafile;

// Walks a datafile the way the library's loaders will read it, object by
// object, and keeps the first reason they could not read it safely: counts
// and sizes that do not fit the bytes, damage to an object's contents (see
// CObjectContentsCheck). An object packed on its own is unpacked into the
// copy the library is handed (see CDatafileCopy) and checked there as its
// loader would read it, so that the library never unpacks it itself.
// Datafiles nest in datafiles as deep as the stack left to the walk lets the
// library's loaders read them, each level with a call of its own.
class CDatafileWalk {
public:
    // Names longer than `longest_name` bytes count as damage.
    explicit CDatafileWalk(long longest_name = LONG_MAX) : longest_name(longest_name) {}

    // Walks the whole datafile after its magic number; false on damage.
    bool walk(CUnpackedDatafile &datafile, CDatafileCopy &copy);
    // Walks as the library's load_datafile_object looks for `object_name`:
    // the objects on the way only as far as it reads them, and the one it
    // finds whole, which is then all the copy holds. False on damage; else
    // found() says whether there is such an object.
    bool walk_to_object(CUnpackedDatafile &datafile, CDatafileCopy &copy, const char *object_name);

    const std::string &fault() const { return why; }
    bool found() const { return object_found; }
    // Where the bytes walked end, counted after the magic number.
    size_t end() const { return walked; }

private:
    friend class DatafileWalker;

    const long longest_name;
    std::string why;
    bool object_found = false;
    size_t walked = 0;
};
