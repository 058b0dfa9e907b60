#include "core/files/scratch_file.h"

#include "core/files/file_io.h"
#include "core/files/save_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

bool runs(pid_t pid)
{
    return pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

ScratchFile::~ScratchFile()
{
    if (descriptor >= 0)
        close(descriptor);
    if (!name.empty())
        unlink(name.c_str());
}

int ScratchFile::create_beside(const std::string &target)
{
    const std::string folder = folder_of(target);
    for (int attempt = 0; attempt < ATTEMPTS; attempt++) {
        // A short name, so that it fits wherever the target's own name fits.
        const std::string candidate = folder + PREFIX + std::to_string(getpid()) + "_" + std::to_string(attempt);
        // Only this user may read it until it has the old file's permissions.
        descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            name = candidate;
            return 0;
        }
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return REWRITE_IN_PLACE;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int ScratchFile::write(const std::string &content)
{
    int error = write_all(descriptor, content.data(), content.size());
    if (error == 0 && fsync(descriptor) != 0)
        error = errno;
    // Some file systems report a failed write only when the file is closed.
    if (close(descriptor) != 0 && error == 0)
        error = errno;
    descriptor = -1;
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
            unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}
