#include "core/config/read_regular_file.h"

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

int read_to_end(int fd, std::string &content)
{
    char chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0)
            return 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        content.append(chunk, got);
    }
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
        error = read_to_end(fd, content);
    close(fd);
    return error;
}
