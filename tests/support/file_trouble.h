#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Runs `body` in a copy of this process (see run_in_child) in which saving a
// file meets the trouble a player's machine may give it. Nothing of it
// outlives the copy. The result is the body's (0..255), -1 when the copy did
// not exit normally, or TROUBLE_NOT_MADE when the trouble could not be made.
// Each way works for any user, in a container and in a chroot alike.
const int TROUBLE_NOT_MADE = 250;

const uid_t NOBODY = 65534;

// Lets go of every right of this process beyond its user's own; false when
// it cannot.
bool drop_capabilities();

// With no right beyond what the permissions of a file give its owner, its
// group and others: as a player who is not root. Root keeps its user id, so
// its files stay its own, but loses the capabilities that let it read, write,
// rename or give away whatever it likes.
int run_as_ordinary_user(const std::function<int()> &body);

// Gives the file or folder `path` to another user than the one running the
// tests (nobody), keeping its group. False where the tests may not give a
// file away (only root may) or run as nobody themselves.
bool give_to_another_user(const std::string &path);

// Why a test that needs another user's file is skipped where none can be made.
extern const char NEEDS_ANOTHER_USER[];

// With the file system that holds `folder` full: a write or a reservation of
// room (fallocate) that needs a block the files there do not have yet fails
// with ENOSPC, a write that runs out of room partway is cut short, as the
// kernel cuts it; what fits in the blocks a file has goes through. Other file
// systems, memory files and pipes take writes as usual.
int run_on_full_disk(const std::string &folder, const std::function<int()> &body);

// Why a test is skipped where no full disk, short writes or failing folder
// syncs can be made: the kernel or a container's own filter does not let a
// process answer its system calls.
extern const char NEEDS_SECCOMP_LISTENER[];

// With every write into a regular file of the file system that holds
// `folder` taking no more than `most` bytes, as the kernel may cut a write
// short (a signal, a network file system): the rest is for the next call.
int run_with_short_writes(const std::string &folder, size_t most, const std::function<int()> &body);

// With every fsync of a folder failing with `error`; files sync as usual.
int run_with_failing_folder_sync(int error, const std::function<int()> &body);

// With the body held at its first call of any of `calls` ("rename", ...)
// until `meanwhile` has run in the copy: another program acting while the
// body is at that step. The call then goes on as usual.
int run_held_at(const std::vector<const char *> &calls, const std::function<void()> &meanwhile,
                const std::function<int()> &body);

// With every call of the system function `call` ("fsync", "close", ...)
// failing with `error` without doing anything.
int run_with_failing_call(const char *call, int error, const std::function<int()> &body);

// With the copy killed (SIGSYS) as it makes its first call of any of `calls`
// ("write", "rename", ...): a program killed at that step. The result is
// then -1.
int run_killed_at(const std::vector<const char *> &calls, const std::function<int()> &body);
