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
#include <vector>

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
const std::vector<const char *> WRITING_CALLS = {"write", "pwrite64", "writev", "pwritev", "pwritev2", "fallocate"};

// Lets this thread alone make the system calls `calls` only once `listener`
// has looked at them. The listening descriptor, or -1.
int hand_calls_to_listener(const std::vector<const char *> &calls)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return -1;
    int listener = -1;
    bool added = true;
    for (const char *call : calls)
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

// What writes into the files of one file system meet.
struct WriteTrouble {
    dev_t disk;
    bool full;             // no free block: only the blocks a file has take bytes
    size_t most_per_call;  // 0: no bound
};

// How many of `size` bytes a write at `offset` into `file` takes.
size_t bytes_taken(const WriteTrouble &trouble, const struct stat &file, off_t offset, size_t size)
{
    size_t taken = size;
    if (trouble.full) {
        const off_t room = room_of(file);
        taken = offset < room ? std::min(size, (size_t)(room - offset)) : 0;
    }
    return trouble.most_per_call > 0 ? std::min(taken, trouble.most_per_call) : taken;
}

// A write of `size` bytes from `bytes` at `offset` (-1: at the file's offset,
// which then moves) that may take only what the trouble lets through.
void answer_write(int fd, const struct stat &file, const char *bytes, size_t size, off_t offset,
                  const WriteTrouble &trouble, struct seccomp_notif_resp &answer)
{
    const bool moves = offset < 0;
    if (moves)
        offset = fcntl(fd, F_GETFL) & O_APPEND ? file.st_size : lseek(fd, 0, SEEK_CUR);
    const size_t fits = bytes_taken(trouble, file, offset, size);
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
void answer_writing_call(const struct seccomp_notif &call, const WriteTrouble &trouble,
                         struct seccomp_notif_resp &answer)
{
    const int fd = (int)call.data.args[0];
    struct stat file;
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_dev != trouble.disk)
        return;
    answer.flags = 0;
    const char *bytes = reinterpret_cast<const char *>(call.data.args[1]);
    if (call.data.nr == SYS_write) {
        answer_write(fd, file, bytes, call.data.args[2], -1, trouble, answer);
    } else if (call.data.nr == SYS_pwrite64) {
        answer_write(fd, file, bytes, call.data.args[2], (off_t)call.data.args[3], trouble, answer);
    } else if (call.data.nr == SYS_fallocate) {
        const int mode = (int)call.data.args[1];
        const off_t end = (off_t)(call.data.args[2] + call.data.args[3]);
        if (!trouble.full || mode & FALLOC_FL_PUNCH_HOLE || end <= room_of(file))
            answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        else
            answer.error = -ENOSPC;
    } else {
        // Gathered writes, which nothing of the game makes, find no room at all.
        answer.error = -ENOSPC;
    }
}

using Answer = std::function<void(const struct seccomp_notif &, struct seccomp_notif_resp &)>;

// Answers the calls that reach `listener` until no thread is left that makes
// them: a thread's own ending may still write. An answer that leaves the
// reply alone lets the call through as it is.
void answer_calls(int listener, const Answer &answer)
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
                *reply = {};
                reply->id = call->id;
                reply->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
                answer(*call, *reply);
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
    // Tests run as nobody have no other user to give a file to.
    return geteuid() != NOBODY && chown(path.c_str(), NOBODY, (gid_t)-1) == 0;
}

namespace {

// The body runs in a thread of the copy whose calls `calls` the copy's first
// thread answers: a filter can only let a call through or fail it, not tell
// which file it is made on or how much room is left.
int run_with_answered_calls(const std::vector<const char *> &calls, const Answer &answer,
                            const std::function<int()> &body)
{
    return run_in_child([&] {
        std::promise<int> listening;
        int result = TROUBLE_NOT_MADE;
        std::thread saver([&] {
            int listener = hand_calls_to_listener(calls);
            listening.set_value(listener);
            if (listener >= 0)
                result = body();
        });
        int listener = listening.get_future().get();
        if (listener >= 0)
            answer_calls(listener, answer);
        saver.join();
        return result;
    });
}

int run_with_write_trouble(const std::string &folder, bool full, size_t most_per_call,
                           const std::function<int()> &body)
{
    struct stat disk;
    if (stat(folder.c_str(), &disk) != 0)
        return TROUBLE_NOT_MADE;
    const WriteTrouble trouble = {disk.st_dev, full, most_per_call};
    return run_with_answered_calls(
        WRITING_CALLS,
        [&](const struct seccomp_notif &call, struct seccomp_notif_resp &reply) {
            answer_writing_call(call, trouble, reply);
        },
        body);
}

}  // namespace

int run_held_at(const std::vector<const char *> &calls, const std::function<void()> &meanwhile,
                const std::function<int()> &body)
{
    bool held = false;
    return run_with_answered_calls(
        calls,
        [&](const struct seccomp_notif &, struct seccomp_notif_resp &) {
            if (!held)
                meanwhile();
            held = true;
        },
        body);
}

int run_on_full_disk(const std::string &folder, const std::function<int()> &body)
{
    return run_with_write_trouble(folder, true, 0, body);
}

int run_with_short_writes(const std::string &folder, size_t most, const std::function<int()> &body)
{
    return run_with_write_trouble(folder, false, most, body);
}

int run_with_failing_folder_sync(int error, const std::function<int()> &body)
{
    return run_with_answered_calls(
        {"fsync"},
        [error](const struct seccomp_notif &call, struct seccomp_notif_resp &reply) {
            struct stat file;
            if (fstat((int)call.data.args[0], &file) == 0 && S_ISDIR(file.st_mode)) {
                reply.flags = 0;
                reply.error = -error;
            }
        },
        body);
}

namespace {

// Runs `body` in a copy of this process in which each of the system calls
// `calls` meets `action`.
int run_with_calls_meeting(const std::vector<const char *> &calls, uint32_t action, const std::function<int()> &body)
{
    return run_in_child([&] {
        scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        bool added = filter && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
        for (const char *call : calls) {
            int number = seccomp_syscall_resolve_name(call);
            added = added && number != __NR_SCMP_ERROR && seccomp_rule_add(filter, action, number, 0) == 0;
        }
        if (!added || seccomp_load(filter) != 0)
            return TROUBLE_NOT_MADE;
        seccomp_release(filter);
        return body();
    });
}

}  // namespace

int run_with_failing_call(const char *call, int error, const std::function<int()> &body)
{
    return run_with_calls_meeting({call}, SCMP_ACT_ERRNO(error), body);
}

int run_killed_at(const std::vector<const char *> &calls, const std::function<int()> &body)
{
    return run_with_calls_meeting(calls, SCMP_ACT_KILL_PROCESS, body);
}
