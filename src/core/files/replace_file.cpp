#include "core/files/replace_file.h"

#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

// The kernel gives up on longer chains of links as well.
const int MOST_LINKS = 40;
const int SCRATCH_ATTEMPTS = 100;

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path of the file that `path` finally names, following every symbolic
// link, also when the last one points to a file that does not exist yet.
std::string link_target(std::string path)
{
    for (int hop = 0; hop < MOST_LINKS; hop++) {
        char target[PATH_MAX];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0 || length == (ssize_t)sizeof target)
            return path;
        std::string next(target, length);
        path = !next.empty() && next[0] == '/' ? next : folder_of(path) + next;
    }
    return path;
}

// Some file systems report a failed write only when the file is closed.
int close_after(int fd, int error)
{
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Past the process's file size limit the kernel stops the program with a
// signal rather than fail the write: such a content is refused up front.
int within_size_limit(size_t size)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return EFBIG;
    return 0;
}

// A device or a pipe takes the content as an ordinary write gives it.
int write_through(const std::string &path, const std::string &content)
{
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    return close_after(fd, write_all(fd, content.data(), content.size()));
}

// Opens the file for writing without touching it, so that a file the user may
// not write (or one on a read-only file system) is refused as an ordinary save
// would refuse it. For reading too where the user may: where the file system
// cannot reserve space itself, the C library reads the file to do it.
int open_existing_for_writing(const std::string &path, int &fd)
{
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EACCES)
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    return fd < 0 ? errno : 0;
}

// Room for the whole content is made first, so that a full disk fails before
// a byte of the old content changes; what is left of a longer old content is
// cut off after.
int rewrite_in_place(int fd, const std::string &content)
{
    int error = content.empty() ? 0 : posix_fallocate(fd, 0, content.size());
    if (error == 0)
        error = write_all(fd, content.data(), content.size());
    if (error == 0 && ftruncate(fd, content.size()) != 0)
        error = errno;
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    return close_after(fd, error);
}

// Creates a fresh file in the folder of `target`, under a short name so that
// it fits wherever the target's own name fits. Errno on failure.
int create_scratch_beside(const std::string &target, std::string &scratch, int &fd)
{
    const std::string folder = folder_of(target);
    for (int attempt = 0; attempt < SCRATCH_ATTEMPTS; attempt++) {
        scratch = folder + ".rolvi_save_" + std::to_string(getpid()) + "_" + std::to_string(attempt);
        fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Where the user may not give the file to its old owner (or group), it becomes
// the user's, as any new file would. The owner goes first, since changing it
// may clear the set-id bits of the mode.
void keep_owner_and_mode(int fd, const struct stat &old)
{
    bool owner_kept = fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, (uid_t)-1, old.st_gid) == 0;
    (void)owner_kept;
    fchmod(fd, old.st_mode & 07777);
}

// The rename itself is on the disk only once its folder is synced. A folder
// that cannot be opened, or a file system that syncs no folders, leaves
// nothing to do.
int sync_folder_of(const std::string &path)
{
    const std::string folder = folder_of(path);
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int error = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    return close_after(fd, error);
}

// The folder's owner alone may create files in it or rename over a file of
// another user in it (a sticky folder).
bool folder_refuses(int error)
{
    return error == EACCES || error == EPERM;
}

// Writes the content into a scratch file beside `target` (which keeps the
// mode and owner of `old`, when given) and renames it over the target.
int replace_by_rename(const std::string &target, const struct stat *old, const std::string &content)
{
    std::string scratch;
    int fd = -1;
    int error = create_scratch_beside(target, scratch, fd);
    if (error != 0)
        return error;
    if (old)
        keep_owner_and_mode(fd, *old);
    error = write_all(fd, content.data(), content.size());
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    error = close_after(fd, error);
    if (error == 0 && rename(scratch.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(scratch.c_str());
        return error;
    }
    return sync_folder_of(target);
}

// An existing plain file: in place where a rename would split it from its
// other names or where its folder does not allow the rename.
int replace_existing(const std::string &target, const struct stat &old, const std::string &content)
{
    int fd = -1;
    int error = open_existing_for_writing(target, fd);
    if (error != 0)
        return error;
    error = within_size_limit(content.size());
    if (error != 0)
        return close_after(fd, error);
    if (old.st_nlink == 1) {
        error = replace_by_rename(target, &old, content);
        if (!folder_refuses(error))
            return close_after(fd, error);
    }
    return rewrite_in_place(fd, content);
}

}  // namespace

int replace_file(const char *path, const std::string &content)
{
    const std::string target = link_target(path);
    struct stat old;
    if (stat(target.c_str(), &old) == 0)
        return S_ISREG(old.st_mode) ? replace_existing(target, old, content) : write_through(target, content);
    // A loop of links or a folder that cannot be searched fails an ordinary
    // open too.
    if (errno != ENOENT)
        return errno;
    int error = within_size_limit(content.size());
    return error != 0 ? error : replace_by_rename(target, nullptr, content);
}
