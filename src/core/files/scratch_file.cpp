#include "core/files/scratch_file.h"

#include "core/files/file_io.h"
#include "core/files/save_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const char PREFIX[] = ".rolvi_save_";
const int ATTEMPTS = 100;

// The digits at `text` as a number, with `end` after them; false where none.
bool read_number(const char *text, long &number, const char *&end)
{
    if (!isdigit((unsigned char)*text))
        return false;
    char *after;
    number = strtol(text, &after, 10);
    end = after;
    return true;
}

// The process that made a scratch file of this name, where it is one.
bool maker_of(const char *name, pid_t &pid)
{
    const size_t prefix_length = sizeof PREFIX - 1;
    if (strncmp(name, PREFIX, prefix_length) != 0)
        return false;
    long number, attempt;
    const char *end;
    if (!read_number(name + prefix_length, number, end) || *end != '_' || !read_number(end + 1, attempt, end) ||
        *end != '\0' || number <= 0 || number > INT_MAX)
        return false;
    pid = (pid_t)number;
    return true;
}

// A process this one may not signal (EPERM) runs all the same.
bool runs(pid_t pid)
{
    return pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH;
}

// A folder whose entries can be added but not removed nor renamed.
bool only_takes_new_names(const std::string &folder)
{
    struct statx status;
    return statx(AT_FDCWD, folder.empty() ? "." : folder.c_str(), 0, STATX_BASIC_STATS, &status) == 0 &&
           (status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_APPEND) != 0;
}

// Removes the scratch file `name` of `folder` where no process holds it
// locked, as a save holds its own until its rename; a file this process may
// not open stays.
void remove_if_held_by_no_one(int folder, const char *name)
{
    struct stat named, opened;
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The name is looked at again once the lock is held: another sweep may
    // have removed the file and a new save taken its name.
    if (fstat(fd, &opened) == 0 && same_file(opened, named) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named))
        unlinkat(folder, name, 0);
    close(fd);
}

}  // namespace

ScratchFile::~ScratchFile()
{
    // Removed while still held, so that no sweep takes a new save's file of
    // the same name for it.
    if (!name.empty())
        unlink(name.c_str());
    if (descriptor >= 0)
        close(descriptor);
}

int ScratchFile::create_beside(const std::string &target, mode_t mode)
{
    const std::string folder = folder_of(target);
    if (only_takes_new_names(folder))
        return REWRITE_IN_PLACE;
    for (int attempt = 0; attempt < ATTEMPTS; attempt++) {
        // A short name, so that it fits wherever the target's own name fits.
        const std::string candidate = folder + PREFIX + std::to_string(getpid()) + "_" + std::to_string(attempt);
        descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            return REWRITE_IN_PLACE;
        if (descriptor < 0 && errno != EEXIST)
            return errno;
        if (descriptor < 0)
            continue;
        name = candidate;
        int error = hold();
        if (error != ESTALE)
            return error;
        name.clear();
        close(descriptor);
        descriptor = -1;
    }
    return EEXIST;
}

int ScratchFile::hold()
{
    // A file system without locks lets no sweep take a lock either: the file
    // then stays as held.
    while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return errno;
    return status.st_nlink == 0 ? ESTALE : 0;
}

int ScratchFile::write(const std::string &content)
{
    int error = write_all(descriptor, content.data(), content.size());
    if (error == 0 && fsync(descriptor) != 0)
        error = errno;
    // Some file systems report a failed write only when the file is closed;
    // this one stays open, and held, until it is renamed.
    if (error == 0)
        error = close_a_duplicate(descriptor);
    return error;
}

int ScratchFile::rename_over(const std::string &target)
{
    if (rename(name.c_str(), target.c_str()) == 0) {
        name.clear();
        return 0;
    }
    if (errno == EACCES || errno == EPERM || errno == EBUSY || errno == EXDEV)
        return REWRITE_IN_PLACE;
    return errno;
}

void ScratchFile::remove_abandoned(const std::string &folder)
{
    DIR *listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return;
    while (const struct dirent *entry = readdir(listing)) {
        pid_t maker;
        if (maker_of(entry->d_name, maker) && !runs(maker))
            remove_if_held_by_no_one(dirfd(listing), entry->d_name);
    }
    closedir(listing);
}
