#include "support/held_program.h"

#include "support/file_trouble.h"

#include <fcntl.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Only a net under a program that hangs, as run_process has one: nothing
// waits for it to pass.
const int GIVE_UP_AFTER_MS = 120 * 1000;

bool send_descriptor(int socket, int fd)
{
    char data = 0;
    iovec part = {&data, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fd)] = {};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fd);
    memcpy(CMSG_DATA(header), &fd, sizeof fd);
    return sendmsg(socket, &message, 0) == 1;
}

// -1 when the other end closed without sending one.
int receive_descriptor(int socket)
{
    char data = 0;
    iovec part = {&data, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != 1)
        return -1;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd;
    memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}

// Makes every call of `calls` of this process and its children wait for a
// listener's answer; the listener's descriptor, or -1.
int make_calls_wait(const std::vector<const char *> &calls)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    bool made = filter && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    for (const char *call : calls) {
        const int number = seccomp_syscall_resolve_name(call);
        if (made && number != __NR_SCMP_ERROR)
            made = seccomp_rule_add(filter, SCMP_ACT_NOTIFY, number, 0) == 0;
    }
    made = made && seccomp_load(filter) == 0;
    return made ? seccomp_notify_fd(filter) : -1;
}

// Answers each call of the held program by letting it go on, the first one
// that `is_the_one` picks only after `meanwhile`, until no process of it is
// left. False when it had to be given up on. The listener is this process's,
// whose copy of libseccomp never loaded a filter: it is spoken to without it.
bool hold_the_one(int listener, const std::function<bool(const seccomp_notif &)> &is_the_one,
                  const std::function<void()> &meanwhile)
{
    bool held = false;
    for (;;) {
        pollfd waiting = {listener, POLLIN, 0};
        const int ready = poll(&waiting, 1, GIVE_UP_AFTER_MS);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        if (!(waiting.revents & POLLIN))
            return true;  // no process of it is left
        seccomp_notif request;
        memset(&request, 0, sizeof request);
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
            if (errno == EINTR || errno == ENOENT)  // ENOENT: its process died on the way
                continue;
            return false;
        }
        if (!held && is_the_one(request)) {
            held = true;
            meanwhile();
        }
        seccomp_notif_resp response;
        memset(&response, 0, sizeof response);
        response.id = request.id;
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
}

// The name of the file that descriptor `fd` of process `pid` stands for.
std::string file_of(pid_t pid, long long fd)
{
    char name[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), name, sizeof name);
    return length > 0 ? std::string(name, length) : "";
}

std::string everything_in(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got;
    lseek(fd, 0, SEEK_SET);
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    return text;
}

ProcessResult run_held(const std::vector<std::string> &argv, const std::string &working_dir,
                       const std::vector<const char *> &calls,
                       const std::function<bool(const seccomp_notif &)> &is_the_one,
                       const std::function<void(pid_t group)> &meanwhile)
{
    ProcessResult result;
    int sockets[2];
    const int output = memfd_create("held-program-output", MFD_CLOEXEC);
    if (output < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return result;

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output, 1);
        dup2(output, 2);
        if (setpgid(0, 0) != 0 || chdir(working_dir.c_str()) != 0)
            _exit(127);
        const int listener = make_calls_wait(calls);
        if (listener < 0 || !send_descriptor(sockets[1], listener))
            _exit(TROUBLE_NOT_MADE);
        close(listener);
        exec_or_exit(argv);
    }
    close(sockets[1]);
    const int listener = receive_descriptor(sockets[0]);
    close(sockets[0]);
    if (listener >= 0) {
        if (!hold_the_one(listener, is_the_one, [&] { meanwhile(pid); })) {
            kill(-pid, SIGKILL);
            result.output += "[killed: held for too long]\n";
        }
        close(listener);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.output = everything_in(output) + result.output;
    close(output);
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    return result;
}

}  // namespace

ProcessResult run_process_held_at_first_rename(const std::vector<std::string> &argv, const std::string &working_dir,
                                               const std::function<void(pid_t group)> &meanwhile)
{
    return run_held(
        argv, working_dir, {"rename", "renameat", "renameat2"}, [](const seccomp_notif &) { return true; },
        meanwhile);
}

ProcessResult run_process_held_at_first_write_into(const std::string &folder, const std::vector<std::string> &argv,
                                                   const std::string &working_dir,
                                                   const std::function<void(pid_t group)> &meanwhile)
{
    const std::string inside = folder + "/";
    auto into_the_folder = [&](const seccomp_notif &call) {
        return file_of(call.pid, (long long)call.data.args[0]).rfind(inside, 0) == 0;
    };
    return run_held(argv, working_dir, {"write", "writev", "pwrite64", "pwritev", "pwritev2"}, into_the_folder,
                    meanwhile);
}
