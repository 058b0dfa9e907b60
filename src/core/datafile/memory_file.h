#pragma once

#include <cstddef>
#include <string>

// A file held in memory only (memfd_create), closed with this object. The
// library's loaders take nothing but a file name, and /proc/self/fd/N names
// this one: bytes written here reach them without touching the disk. The
// file-size limit (ulimit -f) counts them all the same: a write that would
// pass it fails instead of ending the program by SIGXFSZ.
class CMemoryFile {
public:
    CMemoryFile();
    ~CMemoryFile();

    CMemoryFile(const CMemoryFile &) = delete;
    CMemoryFile &operator=(const CMemoryFile &) = delete;

    // False when the system made no memory file.
    bool is_open() const { return fd >= 0; }
    // After a failed write: it would have passed the file-size limit.
    bool larger_than_allowed() const { return too_large; }
    const char *name() const { return path.c_str(); }

    // Writes the bytes at the file's end.
    bool append(const unsigned char *bytes, size_t size);
    // Writes the bytes over those written at `position`.
    bool write_at(size_t position, const unsigned char *bytes, size_t size);
    // Writes the `size` bytes of the file `source` from `offset` on at the
    // file's end, copied by the kernel where it can; false unless all were
    // there. Throws std::bad_alloc when memory runs out.
    bool append_from(int source, size_t offset, size_t size);

private:
    bool room_for(size_t size);
    bool copied_through(int source, size_t offset, size_t size);

    int fd;
    std::string path;
    size_t length = 0;
    bool too_large = false;
};
