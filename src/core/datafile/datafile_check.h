#pragma once

#include <allegro.h>

#include <memory>
#include <string>

class CMemoryFile;

// The one way the game hands a datafile to the library's loaders. Those
// trust every count, size and kind they read: a damaged or hostile file makes
// them allocate what it claims, call a loader that does not exist or free
// memory twice. So the file is opened once, checked as the loaders will read
// it (see CDatafileWalk), and exactly the bytes checked reach the loaders,
// through a memory file, whatever later happens to the file on disk: a file
// packed whole, unpacked; objects packed on their own, unpacked, or packed
// as they are where the library builds what it makes of them value by value
// and for large objects of bytes, each read by its loader as far as the
// check read it. Only the bytes of objects the library keeps as they are,
// which need no check, go from the file to the memory file unread, in the
// same number. What is checked goes on to the memory file as the check
// reads on, which holds little of the file at a time. One object is checked
// with what the library reads on the way to it, and handed over alone. The
// memory file is as large as the file-size limit (ulimit -f) may be raised
// to allow, or the file is refused. A refusal is traced with its reason.
class CDatafileCheck {
public:
    // The whole datafile at `path` (a file name as it stands: a '#' in it is
    // part of the name), or NULL.
    DATAFILE *load(const char *path);
    // The object `object_name` of that datafile, as the library's
    // load_datafile_object finds it, when it is of `kind` (DAT_BITMAP,
    // DAT_FONT, ...; 0 for any kind). NULL for a refused file, as for a
    // missing object or one of another kind.
    DATAFILE *load_object(const char *path, const char *object_name, int kind);

    // Why the last load failed; empty after one that worked and after a
    // missing object.
    const std::string &fault() const { return why; }
    // After a failed load: there was no datafile at all (no such file, not
    // readable, or other bytes than a datafile's).
    bool found_no_datafile() const { return no_datafile; }

private:
    template <typename Load>
    DATAFILE *through_check(const char *path, long longest_name, const char *object_name, Load load);
    // The bytes checked, of the whole file or, given `object_name`, of that
    // object alone; NULL for a refused file and for a missing object.
    std::unique_ptr<CMemoryFile> checked_copy(const char *path, long longest_name, const char *object_name);
    std::unique_ptr<CMemoryFile> refuse(const char *path, const std::string &reason, bool no_datafile_there = false);

    std::string why;
    bool no_datafile = false;
};

// CDatafileCheck().load(path).
DATAFILE *load_checked_datafile(const char *path);
// CDatafileCheck().load_object(path, object_name, kind).
DATAFILE *load_checked_datafile_object(const char *path, const char *object_name, int kind);
