/*
 * Opens the path without blocking, checks through fstat that it names a regular file, and only
 * then reads it whole. Each failure comes back as an errno, and a descriptor that was opened is
 * closed.
 */
#include "core/config/read_regular_file.h"

#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

int kind_error(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    return S_ISREG(info.st_mode) ? 0 : EINVAL;
}

}  // namespace

int read_regular_file(const char *path, std::string &content)
{
    content.clear();
    // Opening a FIFO without O_NONBLOCK waits for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENXIO ? EINVAL : errno;  // a socket
    int error = kind_error(fd);
    if (error == 0)
        error = read_all(fd, content);
    close(fd);
    return error;
}
