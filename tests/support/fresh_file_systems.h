#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// Trouble for saves that needs root's rights, or for mounts a user namespace
// of the copy's own where the kernel allows it: file systems of their own, a
// file mounted over another, a second user. Each runs `body` in a copy of this
// process (see run_in_child) and gives the body's result, -1 when the copy did
// not exit normally, or TROUBLE_NOT_MADE (support/file_trouble.h) when the
// trouble could not be made; the caller skips then, with the reason below.
// Nothing of it outlives the copy.

// With a fresh, empty file system of `type` ("tmpfs", "ext2" or "ext4") of
// `bytes` mounted at the existing empty folder `mount_point`, seen by the copy
// alone. ext2 and ext4 are made by mkfs in an image beside the mount point and
// mounted through a loop device; the image goes when the copy ends.
int run_on_fresh_file_system(const std::string &type, const std::string &mount_point, size_t bytes,
                             const std::function<int()> &body);

// Why a fresh file system of `type` could not be mounted.
std::string fresh_file_system_needs(const std::string &type);

// With the file `source` mounted over the file `target` (a bind mount, as a
// container is handed a file), seen by the copy alone.
int run_with_file_mounted_over(const std::string &source, const std::string &target,
                               const std::function<int()> &body);

// With a fresh tmpfs mounted at the existing empty folder `mount_point` with
// nosymfollow, seen by the copy alone: the kernel follows no symbolic link on
// it (an open of one fails with ELOOP), while readlink still reads them.
int run_where_the_kernel_follows_no_links(const std::string &mount_point, const std::function<int()> &body);

// In the copy a body runs in: false in a user namespace of the copy's own,
// made where a mount could not be made otherwise, which knows no user but the
// copy's (no file can be given to nobody there).
bool sees_every_user();

// As the first process of a process namespace of its own, as in a container:
// no process of the machine's namespace is seen from there (a kill of one
// answers ESRCH).
int run_in_own_process_namespace(const std::function<int()> &body);

// As user and group nobody, who owns none of the test's files.
int run_as_nobody_user(const std::function<int()> &body);

// Why a test that needs a mount or a second user is skipped without them.
extern const char NEEDS_ROOT_TO_MOUNT[];
extern const char NEEDS_ROOT_FOR_SECOND_USER[];
extern const char NEEDS_ROOT_TO_MOUNT_NOSYMFOLLOW[];
extern const char NEEDS_ROOT_FOR_PROCESS_NAMESPACE[];

// Fills what is left of the file system that holds `folder`, with a file
// named "filler" in it.
void fill_file_system(const std::string &folder);
