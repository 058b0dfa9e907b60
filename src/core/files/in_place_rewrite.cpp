/*
 * Rewrites a file's bytes through its own open descriptor. The old content is read whole first and
 * room is reserved. The new bytes are then written from offset 0, any longer tail is cut off and
 * the result is synced, and a closed duplicate surfaces late errors. Any failure from the write on
 * reruns the same write with the old bytes.
 */
#include "core/files/in_place_rewrite.h"

#include "core/files/file_io.h"
#include "core/files/save_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// File systems that cannot reserve (ext2) go on without: the kept old content
// covers them.
int reserve_room(int fd, size_t size)
{
    if (size == 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, (off_t)size) == 0)
        return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}

int cut_to(int fd, size_t size)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return errno;
    // Only shrinks: with old 100 bytes and new 60 it cuts to 60, while a longer content has
    // already set the size by writing.
    return status.st_size > (off_t)size && ftruncate(fd, (off_t)size) != 0 ? errno : 0;
}

int write_content(int fd, const std::string &content)
{
    if (lseek(fd, 0, SEEK_SET) != 0)
        return errno;
    int error = write_all(fd, content.data(), content.size());
    if (error == 0)
        error = cut_to(fd, content.size());
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    return error;
}

}  // namespace

int rewrite_in_place(const SaveTarget &target, const std::string &content)
{
    std::string old_content;
    int error = target.read_content(old_content);
    if (error == 0)
        error = reserve_room(target.fd(), content.size());
    if (error != 0)
        return error;
    error = write_content(target.fd(), content);
    // The file stays open to be put back.
    if (error == 0)
        error = close_a_duplicate(target.fd());
    if (error != 0)
        write_content(target.fd(), old_content);
    return error;
}
