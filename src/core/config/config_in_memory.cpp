#include "core/config/config_in_memory.h"

#include <allegro.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// What the library wrote into `fd`; errno on failure.
int read_written(int fd, std::string &written)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return errno;
    // A file size limit cuts the library's writes short without a word.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        (rlim_t)info.st_size >= limit.rlim_cur)
        return EFBIG;
    written.resize(info.st_size);
    ssize_t got = pread(fd, &written[0], written.size(), 0);
    if (got != (ssize_t)written.size())
        return got < 0 ? errno : EIO;
    return 0;
}

// Marks the configuration as changed without changing it, so that the
// library writes it: a setting without a name is never found, and setting it
// to nothing adds nothing.
void leave_unchanged()
{
    set_config_string(nullptr, "", nullptr);
}

}  // namespace

int edit_in_memory(const std::string &text, const std::function<void()> &edit, std::string &written)
{
    int memory = memfd_create("rolvi_config", MFD_CLOEXEC);
    if (memory < 0)
        return errno;
    int error = 0;
    ssize_t put = write(memory, text.data(), text.size());
    if (put != (ssize_t)text.size()) {
        error = put < 0 ? errno : EFBIG;
    } else {
        char name[64];
        std::snprintf(name, sizeof name, "/proc/self/fd/%d", memory);
        push_config_state();
        set_config_file(name);
        edit();
        flush_config_file();
        pop_config_state();
        error = read_written(memory, written);
    }
    close(memory);
    return error;
}

int write_in_memory(const std::string &text, std::string &written)
{
    return edit_in_memory(text, leave_unchanged, written);
}
