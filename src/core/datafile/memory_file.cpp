/*
 * Writes bytes into an anonymous in-memory file whose /proc/self/fd name can be handed to loaders
 * that take only a file name. Appends first check the running length against the soft file-size
 * limit. Copying from another file uses sendfile, or pread and write where the kernel cannot.
 */
#include "core/datafile/memory_file.h"

#include "core/files/file_io.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

namespace {

// The most one call to sendfile moves.
const size_t MOST_SENT_AT_ONCE = 0x7ffff000;
// Bytes copied at a time where the kernel cannot copy from the source itself.
const size_t COPY_BLOCK = 1 << 16;

// A memory file is out of room when memory is.
bool is_out_of_room(int error)
{
    return error == ENOMEM || error == ENOSPC || error == EFBIG;
}

}  // namespace

CMemoryFile::CMemoryFile() : fd(memfd_create("rolvi-datafile", MFD_CLOEXEC))
{
    if (fd >= 0)
        path = "/proc/self/fd/" + std::to_string(fd);
}

CMemoryFile::~CMemoryFile()
{
    if (fd >= 0)
        close(fd);
}

bool CMemoryFile::append(const unsigned char *bytes, size_t size)
{
    return fd >= 0 && room_for(size) && write_all(fd, bytes, size) == 0;
}

bool CMemoryFile::write_at(size_t position, const unsigned char *bytes, size_t size)
{
    for (size_t done = 0; done < size;) {
        // pwrite leaves the file offset alone, so later appends still go to the end; a write of
        // zero bytes fails rather than looping forever.
        ssize_t wrote = pwrite(fd, bytes + done, size - done, (off_t)(position + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += (size_t)wrote;
    }
    return true;
}

bool CMemoryFile::append_from(int source, size_t offset, size_t size)
{
    if (fd < 0 || !room_for(size))
        return false;
    off_t next = (off_t)offset;
    size_t done = 0;
    while (done < size) {
        ssize_t sent = sendfile(fd, source, &next, std::min(size - done, MOST_SENT_AT_ONCE));
        if (sent < 0 && errno == EINTR)
            continue;
        // A file system that cannot hand its bytes to the kernel's copy.
        if (sent < 0 && done == 0 && (errno == EINVAL || errno == ENOSYS))
            return copied_through(source, offset, size);
        // Running out of memory throws std::bad_alloc instead of returning false; other errors and
        // an early end of the source return false.
        if (sent < 0 && is_out_of_room(errno))
            throw std::bad_alloc();
        if (sent <= 0)
            return false;
        done += (size_t)sent;
    }
    return true;
}

bool CMemoryFile::room_for(size_t size)
{
    rlimit limit;
    too_large = getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                length + size > limit.rlim_cur;
    // Example: with a soft limit of 1000 and 900 bytes counted, appending 200 is refused and sets
    // too_large, yet the length still grows to 1100.
    length += size;
    return !too_large;
}

bool CMemoryFile::copied_through(int source, size_t offset, size_t size)
{
    // The buffer is no larger than the copy, and at most 64 KiB are read per pass.
    std::vector<unsigned char> block(std::min(size, COPY_BLOCK));
    size_t done = 0;
    while (done < size) {
        ssize_t got = pread(source, block.data(), std::min(size - done, block.size()), (off_t)(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        // A failed write here is taken as lack of memory, like sendfile's out-of-room errors.
        if (write_all(fd, block.data(), (size_t)got) != 0)
            throw std::bad_alloc();
        done += (size_t)got;
    }
    return true;
}
