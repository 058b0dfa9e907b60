#include "support/file_trouble.h"

#include "support/test_support.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/falloc.h>
#include <poll.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <thread>

const char NEEDS_ANOTHER_USER[] = "needs root (CAP_CHOWN), to give a file to another user";
const char NEEDS_SECCOMP_LISTENER[] = "needs seccomp's user notification (Linux 5.8), to make a disk full";

bool drop_capabilities()
{
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, none) == 0;
}

namespace {

// The calls that write into a file or reserve room for it.
const char *const WRITING_CALLS[] = {"write", "pwrite64", "writev", "pwritev", "pwritev2", "fallocate"};

// Lets this thread alone make its writing calls only once `listener` has
// looked at them. The listening descriptor, or -1.
int hand_writes_to_listener()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return -1;
    int listener = -1;
    bool added = true;
    for (const char *call : WRITING_CALLS)
        added = added && seccomp_rule_add(filter, SCMP_ACT_NOTIFY, seccomp_syscall_resolve_name(call), 0) == 0;
    if (added && seccomp_load(filter) == 0)
        listener = seccomp_notify_fd(filter);
    seccomp_release(filter);
    return listener;
}

// The bytes a file may hold without a new block: those of the blocks it has.
off_t room_of(const struct stat &file)
{
    return (off_t)file.st_blocks * 512;
}

// A write of `size` bytes from `bytes` at `offset` (-1: at the file's offset,
// which then moves) that may take only what fits in the file's room.
void answer_write(int fd, const struct stat &file, const char *bytes, size_t size, off_t offset,
                  struct seccomp_notif_resp &answer)
{
    const bool moves = offset < 0;
    if (moves)
        offset = fcntl(fd, F_GETFL) & O_APPEND ? file.st_size : lseek(fd, 0, SEEK_CUR);
    const off_t room = room_of(file);
    const size_t fits = offset < room ? std::min(size, (size_t)(room - offset)) : 0;
    if (fits == size) {
        answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    } else if (fits == 0) {
        answer.error = -ENOSPC;
    } else {
        // The kernel writes what fits and tells how much.
        ssize_t written = pwrite(fd, bytes, fits, offset);
        if (written < 0)
            answer.error = -errno;
        answer.val = written;
        if (written > 0 && moves)
            lseek(fd, offset + written, SEEK_SET);
    }
}

// The calling thread shares this process's descriptors and memory: the
// call's descriptor and buffer are ours too.
void answer(const struct seccomp_notif &call, dev_t disk, struct seccomp_notif_resp &answer)
{
    answer.id = call.id;
    answer.val = 0;
    answer.error = 0;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    const int fd = (int)call.data.args[0];
    struct stat file;
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_dev != disk)
        return;
    answer.flags = 0;
    const char *bytes = reinterpret_cast<const char *>(call.data.args[1]);
    if (call.data.nr == SYS_write) {
        answer_write(fd, file, bytes, call.data.args[2], -1, answer);
    } else if (call.data.nr == SYS_pwrite64) {
        answer_write(fd, file, bytes, call.data.args[2], (off_t)call.data.args[3], answer);
    } else if (call.data.nr == SYS_fallocate) {
        const int mode = (int)call.data.args[1];
        const off_t end = (off_t)(call.data.args[2] + call.data.args[3]);
        if (mode & FALLOC_FL_PUNCH_HOLE || end <= room_of(file))
            answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        else
            answer.error = -ENOSPC;
    } else {
        // Gathered writes, which nothing of the game makes, find no room at all.
        answer.error = -ENOSPC;
    }
}

// Answers the writing calls that reach `listener` until no thread is left
// that makes them: a thread's own ending may still write.
void answer_writes(int listener, dev_t disk)
{
    struct seccomp_notif *call = nullptr;
    struct seccomp_notif_resp *reply = nullptr;
    if (seccomp_notify_alloc(&call, &reply) != 0)
        return;
    for (;;) {
        struct pollfd wait = {listener, POLLIN, 0};
        if (poll(&wait, 1, -1) < 0 && errno != EINTR)
            break;
        if (wait.revents & POLLIN) {
            *call = {};
            if (seccomp_notify_receive(listener, call) == 0) {
                answer(*call, disk, *reply);
                seccomp_notify_respond(listener, reply);
            }
        } else if (wait.revents & (POLLHUP | POLLERR)) {
            break;
        }
    }
    seccomp_notify_free(call, reply);
}

}  // namespace

int run_as_ordinary_user(const std::function<int()> &body)
{
    return run_in_child([&] { return drop_capabilities() ? body() : TROUBLE_NOT_MADE; });
}

bool give_to_another_user(const std::string &path)
{
    return chown(path.c_str(), NOBODY, (gid_t)-1) == 0;
}

// The body runs in a thread of the copy whose writing calls the copy's first
// thread answers as a full disk would: a filter can only let a call through or
// fail it, not tell which file it writes or how much room is left.
int run_on_full_disk(const std::string &folder, const std::function<int()> &body)
{
    return run_in_child([&] {
        struct stat disk;
        if (stat(folder.c_str(), &disk) != 0)
            return TROUBLE_NOT_MADE;
        std::promise<int> listening;
        int result = TROUBLE_NOT_MADE;
        std::thread saver([&] {
            int listener = hand_writes_to_listener();
            listening.set_value(listener);
            if (listener >= 0)
                result = body();
        });
        int listener = listening.get_future().get();
        if (listener >= 0)
            answer_writes(listener, disk.st_dev);
        saver.join();
        return result;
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
