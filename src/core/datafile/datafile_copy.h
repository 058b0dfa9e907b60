#pragma once

#include "core/datafile/byte_buffer.h"
#include "core/datafile/memory_file.h"

#include <cstddef>
#include <memory>

class CUnpackedDatafile;

// What the library's loaders are handed: the bytes of the datafile as read,
// but for the pieces a walk replaces (objects packed on their own, unpacked;
// the sizes of the datafiles that hold them). Bytes kept are copied only once
// a piece before them is replaced; while none is, the datafile's own bytes
// are handed on. Positions in the copy count from its front, "slh."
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
    // Bytes of the copy already made, to be written over.
    unsigned char *made_at(size_t position) const { return copy.data() + position; }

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

    // A memory file holding the copy, the bytes copied from ending at
    // `end`; NULL when it cannot be made.
    std::unique_ptr<CMemoryFile> finished_file(size_t end);

private:
    void keep_up_to(size_t offset);
    unsigned char *grow(size_t size);

    CUnpackedDatafile &datafile;
    CByteBuffer copy;
    bool replaced = false;
    // Bytes of the copy made, and where the bytes not yet copied begin.
    size_t made;
    size_t kept_from = 0;
    const unsigned char *own_source = nullptr;
};
