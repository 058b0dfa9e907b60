#include "core/replace_file.h"

#include <fcntl.h>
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

// Errno of the first failure, or 0.
int write_all(int fd, const std::string &content)
{
    size_t done = 0;
    while (done < content.size()) {
        ssize_t written = write(fd, content.data() + done, content.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += written;
    }
    return 0;
}

int write_and_close(int fd, const std::string &content)
{
    int error = write_all(fd, content);
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

int write_in_place(const std::string &path, const std::string &content)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    return write_and_close(fd, content);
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

}  // namespace

int replace_file(const char *path, const std::string &content)
{
    const std::string target = link_target(path);
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    // A loop of links or a folder that cannot be searched fails an ordinary
    // open too.
    if (!exists && errno != ENOENT)
        return errno;
    // Renaming would put a plain file in place of a device or pipe, or split a
    // file from its other names.
    if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1))
        return write_in_place(target, content);

    std::string scratch;
    int fd = -1;
    int error = create_scratch_beside(target, scratch, fd);
    // A folder the user may not write can still hold a file the user may.
    if (error == EACCES || error == EPERM)
        return write_in_place(target, content);
    if (error != 0)
        return error;

    if (exists)
        keep_owner_and_mode(fd, old);
    error = write_and_close(fd, content);
    if (error == 0 && rename(scratch.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlink(scratch.c_str());
    return error;
}
