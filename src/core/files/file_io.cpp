/*
 * Blocking read and write loops over raw descriptors, each returning 0 or an errno, plus helpers
 * that compare two stat results by device and inode and take a path's folder part. read_whole_file
 * opens a path and hands its descriptor to read_all; the in-place rewrite and the scratch file
 * pair write_all with close_a_duplicate to catch write errors reported late.
 */
#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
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
    struct stat status;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    // Only the bytes after the current offset are reserved: a 100-byte file read from offset 30
    // reserves 70. A pipe, or a failed lseek, reserves nothing.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && here >= 0 && status.st_size > here)
        content.reserve((size_t)(status.st_size - here));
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

int close_a_duplicate(int fd)
{
    int duplicate = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return errno;
    return close(duplicate) != 0 ? errno : 0;
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    // "a/b/c" gives "a/b/", and "c" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
