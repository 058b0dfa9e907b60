#include "support/file_trouble.h"

#include "support/test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

int run_as_nobody(const std::function<int()> &body)
{
    return run_in_child([&] {
        if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            return TROUBLE_NOT_MADE;
        return body();
    });
}

int run_on_small_file_system(const std::string &mount_point, size_t bytes, const std::function<int()> &body)
{
    return run_in_child([&] {
        // A mount namespace of its own, whose mounts are not passed on to the
        // machine's, keeps the file system to this copy.
        const std::string options = "size=" + std::to_string(bytes);
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("rolvi-test", mount_point.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return TROUBLE_NOT_MADE;
        return body();
    });
}

int run_with_failing_call(const char *call, int error, const std::function<int()> &body)
{
    return run_in_child([&] {
        scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        int number = seccomp_syscall_resolve_name(call);
        if (!filter || number == __NR_SCMP_ERROR || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), number, 0) != 0 || seccomp_load(filter) != 0)
            return TROUBLE_NOT_MADE;
        seccomp_release(filter);
        return body();
    });
}

void fill_up(const std::string &folder)
{
    int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0)
        close(fd);
}
