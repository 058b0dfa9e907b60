#include "core/datafile/memory_file.h"

#include "core/files/file_io.h"

#include <sys/mman.h>
#include <unistd.h>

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
    return fd >= 0 && write_all(fd, bytes, size) == 0;
}
