#include "core/files/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int read_whole_file(const char *path, std::string &content)
{
    content.clear();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = read_all(fd, content);
    close(fd);
    return error;
}

int read_all(int fd, std::string &content)
{
    content.clear();
    char chunk[65536];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        content.append(chunk, got);
    }
    return 0;
}

int write_all(int fd, const void *bytes, size_t size)
{
    const char *next = static_cast<const char *>(bytes);
    while (size > 0) {
        ssize_t written = write(fd, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // Nothing written and no error: the device takes no more.
        if (written == 0)
            return EIO;
        next += written;
        size -= (size_t)written;
    }
    return 0;
}

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
