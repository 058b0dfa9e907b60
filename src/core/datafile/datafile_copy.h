#pragma once

#include "core/datafile/byte_buffer.h"
#include "core/datafile/memory_file.h"

#include <cstddef>
#include <memory>
#include <vector>

class CUnpackedDatafile;

// What the library's loaders are handed: the bytes of the datafile as read,
// but for the pieces a walk replaces (objects packed on their own that the
// library takes in whole, unpacked; the sizes of the datafiles that hold
// them) and those it hands on unread. Bytes kept are copied only once a
// piece before them is replaced; while none is, the datafile's own bytes are
// handed on. What is finished may be written to the memory file as the walk
// goes, so that neither the copy nor the datafile holds more than a little
// of it at a time. Positions in the copy count from its front, "slh."
// included; offsets in the bytes copied from, from after "slh.". Memory that
// cannot be had throws std::bad_alloc.
class CDatafileCopy {
public:
    explicit CDatafileCopy(CUnpackedDatafile &datafile);

    // Where the byte at `offset` of the bytes copied from lands, for an offset
    // beyond the last piece replaced.
    size_t position_of(size_t offset) const { return made + offset - kept_from; }
    // The bytes from `from` to `to` give way to `size` bytes, to be written
    // where the result points (until the next call).
    unsigned char *replace(size_t from, size_t to, size_t size);
    // The bytes from `from` to `to` of a plain datafile, which nothing
    // looks at, go to the memory file straight from the file on disk.
    void hand_on_unread(size_t from, size_t to);
    // Bytes of the copy already made, not handed on unread, to be written over.
    unsigned char *made_at(size_t position) const;
    // The `size` bytes from `offset` of the bytes copied from, at `position`
    // in the copy, give way to `bytes`, wherever they stand by now: still
    // to be copied, made, or written to the memory file. False when the
    // memory file cannot be written.
    bool overwrite(size_t offset, size_t position, const unsigned char *bytes, size_t size);

    // Where bytes are copied from: the datafile (NULL), or bytes of the
    // walk's own, such as a datafile packed whole as one object, unpacked.
    struct Source {
        const unsigned char *bytes;
        size_t kept_from;
    };
    // Copies from `bytes` from their front on; returns the source before.
    Source copy_from(const unsigned char *bytes);
    // Copies what is left of the current source up to `end`, then goes back to `before`.
    void return_to(const Source &before, size_t end);

    // Everything before `offset` of the bytes copied from is finished: once
    // there is enough of it, it is written to the memory file, and the
    // datafile lets it go. False when it cannot be written (see
    // larger_than_allowed()).
    bool write_out(size_t offset);
    // A memory file holding the copy, the bytes copied from ending at
    // `end`; NULL when it cannot be made.
    std::unique_ptr<CMemoryFile> finished_file(size_t end);
    // After a failed write: the memory file would pass the file-size limit.
    bool larger_than_allowed() const { return file && file->larger_than_allowed(); }

private:
    // Bytes handed on unread: where their place is in the bytes held, where
    // they come from and how many.
    struct Unread {
        size_t in_copy;
        size_t from;
        size_t size;
    };

    void start_replacing();
    void keep_up_to(size_t offset);
    const unsigned char *source_at(size_t offset) const;
    unsigned char *grow(size_t size);
    size_t held() const { return made - written - unread_size; }
    bool write_made();

    CUnpackedDatafile &datafile;
    CByteBuffer copy;
    bool replaced = false;
    // Bytes of the copy made, those of them written to the memory file, those
    // handed on unread since, and where the bytes not yet copied begin.
    size_t made;
    size_t written = 0;
    size_t unread_size = 0;
    std::vector<Unread> unread;
    size_t kept_from = 0;
    const unsigned char *own_source = nullptr;
    std::unique_ptr<CMemoryFile> file;
};
