/*
 * Wraps an anonymous in-memory file made by memfd_create. The constructor records a /proc/self/fd
 * path so code that only takes file names can open it. append writes bytes into the file, and the
 * destructor closes the descriptor.
 */
#include "core/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

CMemoryFile::CMemoryFile() : fd(memfd_create("rolvi-datafile", MFD_CLOEXEC))
{
    // When memfd_create fails, fd is negative and path stays empty.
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
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        // An interrupted write is retried, and a partial write moves on through the remaining
        // bytes.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= (size_t)written;
    }
    return true;
}
