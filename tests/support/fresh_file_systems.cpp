#include "support/fresh_file_systems.h"

#include "core/files/file_io.h"
#include "support/file_trouble.h"
#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

const char NEEDS_ROOT_TO_MOUNT[] =
    "needs root's rights (CAP_SYS_ADMIN) outside a chroot, or a user namespace of its own, to mount";
const char NEEDS_ROOT_FOR_SECOND_USER[] = "needs root's rights to act as a second user";
const char NEEDS_ROOT_FOR_PROCESS_NAMESPACE[] =
    "needs root's rights (CAP_SYS_ADMIN), or a user namespace of its own, for a process namespace";
const char NEEDS_ROOT_TO_MOUNT_NOSYMFOLLOW[] =
    "needs root's rights (CAP_SYS_ADMIN) outside a chroot, or a user namespace of its own, to mount, and a kernel "
    "that mounts nosymfollow (Linux 5.10 or later)";

namespace {

const int LOOP_ATTEMPTS = 20;

bool write_whole(const char *path, const std::string &text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0 && write_all(fd, text.data(), text.size()) == 0;
    if (fd >= 0)
        close(fd);
    return written;
}

// Mounts made in a user namespace of the copy's own never reach the machine's
// namespace (the kernel takes none back from a less privileged one), so it
// serves where no mount point can be made private: for a user without root's
// rights, where the kernel allows it, and for root in a chroot, whose "/" is
// no mount point. The copy stays who it was there, its own user and group
// mapped to themselves; no other user is known in it.
bool own_user_namespace()
{
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
    return unshare(CLONE_NEWUSER) == 0 && write_whole("/proc/self/setgroups", "deny") &&
           write_whole("/proc/self/uid_map", uid + " " + uid + " 1") &&
           write_whole("/proc/self/gid_map", gid + " " + gid + " 1");
}

bool in_user_namespace = false;

// A mount namespace of its own, whose mounts are not passed on to the
// machine's, keeps what the copy mounts to the copy.
bool own_mount_namespace()
{
    if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return true;
    in_user_namespace = own_user_namespace();
    return in_user_namespace && unshare(CLONE_NEWNS) == 0;
}

// In a user namespace a user without root's rights holds every right over its
// own files; once the mounts are made it lets them go, so that the body meets
// the files as the user does. Root stays root over what it owns.
int as_the_user(const std::function<int()> &body)
{
    if (in_user_namespace && geteuid() != 0 && !drop_capabilities())
        return TROUBLE_NOT_MADE;
    return body();
}

}  // namespace

bool sees_every_user()
{
    return !in_user_namespace;
}

namespace {

bool make_image(const std::string &type, const std::string &image, size_t bytes)
{
    int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool sized = fd >= 0 && ftruncate(fd, (off_t)bytes) == 0;
    if (fd >= 0)
        close(fd);
    // No blocks kept for root: a full disk is full for the tests' root too.
    return sized && run_process({"/sbin/mkfs." + type, "-q", "-F", "-m", "0", image}, "/").exit_status == 0;
}

// A loop device that shows `image`, open as `device` (its name), or -1. It
// lets go of the image once it is neither open nor mounted.
int attach_loop_device(const std::string &image, std::string &device)
{
    int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    int loop = -1;
    // Another program may take the free device first.
    for (int attempt = 0; control >= 0 && backing >= 0 && loop < 0 && attempt < LOOP_ATTEMPTS; attempt++) {
        int number = ioctl(control, LOOP_CTL_GET_FREE);
        device = "/dev/loop" + std::to_string(number);
        loop = number < 0 ? -1 : open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0)
            break;
        struct loop_config config = {};
        config.fd = (unsigned)backing;
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
            close(loop);
            loop = -1;
        }
    }
    if (control >= 0)
        close(control);
    if (backing >= 0)
        close(backing);
    return loop;
}

bool mount_fresh(const std::string &type, const std::string &mount_point, size_t bytes)
{
    if (type == "tmpfs")
        return mount("rolvi-test", mount_point.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
    const std::string image = mount_point + ".img";
    std::string device;
    int loop = make_image(type, image, bytes) ? attach_loop_device(image, device) : -1;
    unlink(image.c_str());
    bool mounted = loop >= 0 && mount(device.c_str(), mount_point.c_str(), type.c_str(), 0, nullptr) == 0;
    if (loop >= 0)
        close(loop);
    return mounted;
}

// Kernels older than nosymfollow ignore its flag and mount all the same.
bool follows_no_links(const std::string &mount_point)
{
    const std::string probe = mount_point + "/probe";
    if (symlink(".", probe.c_str()) != 0)
        return false;
    int fd = open(probe.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool refused = fd < 0 && errno == ELOOP;
    if (fd >= 0)
        close(fd);
    unlink(probe.c_str());
    return refused;
}

}  // namespace

int run_on_fresh_file_system(const std::string &type, const std::string &mount_point, size_t bytes,
                             const std::function<int()> &body)
{
    return run_in_child([&] {
        if (!own_mount_namespace() || !mount_fresh(type, mount_point, bytes))
            return TROUBLE_NOT_MADE;
        return as_the_user(body);
    });
}

std::string fresh_file_system_needs(const std::string &type)
{
    if (type == "tmpfs")
        return NEEDS_ROOT_TO_MOUNT;
    return "needs root's rights (CAP_SYS_ADMIN), a free loop device and mkfs." + type + " to make " + type;
}

int run_with_file_mounted_over(const std::string &source, const std::string &target,
                               const std::function<int()> &body)
{
    return run_in_child([&] {
        if (!own_mount_namespace() || mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return TROUBLE_NOT_MADE;
        return as_the_user(body);
    });
}

int run_where_the_kernel_follows_no_links(const std::string &mount_point, const std::function<int()> &body)
{
    return run_in_child([&] {
        if (!own_mount_namespace() ||
            mount("rolvi-test", mount_point.c_str(), "tmpfs", MS_NOSYMFOLLOW, "size=1m") != 0 ||
            !follows_no_links(mount_point))
            return TROUBLE_NOT_MADE;
        return as_the_user(body);
    });
}

int run_in_own_process_namespace(const std::function<int()> &body)
{
    return run_in_child([&] {
        if (unshare(CLONE_NEWPID) != 0 && !(own_user_namespace() && unshare(CLONE_NEWPID) == 0))
            return TROUBLE_NOT_MADE;
        // The namespace takes the copy's next child as its first process.
        return run_in_child(body);
    });
}

int run_as_nobody_user(const std::function<int()> &body)
{
    return run_in_child([&] {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
            return TROUBLE_NOT_MADE;
        return body();
    });
}

void fill_file_system(const std::string &folder)
{
    int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    // File systems of small blocks may have room left for less than a chunk.
    while (fd >= 0 && write(fd, block.data(), 1) > 0) {
    }
    if (fd >= 0)
        close(fd);
}
