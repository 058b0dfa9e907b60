#include "core/files/file_attributes.h"

#include "core/files/save_target.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool same_owner(const struct stat &a, const struct stat &b)
{
    return a.st_uid == b.st_uid && a.st_gid == b.st_gid;
}

int give_owner(int to, const struct stat &old)
{
    struct stat fresh;
    if (fstat(to, &fresh) != 0)
        return errno;
    if (same_owner(fresh, old))
        return 0;
    // EPERM: the user may not give the file away; EINVAL: the old owner has
    // no id in this user namespace.
    if (fchown(to, old.st_uid, old.st_gid) != 0)
        return errno == EPERM || errno == EINVAL ? REWRITE_IN_PLACE : errno;
    return 0;
}

}  // namespace

int copy_file_attributes(int from, const struct stat &old, int to)
{
    // The owner first: a change of owner clears the set-id bits of the mode.
    int error = give_owner(to, old);
    if (error == 0 && fchmod(to, old.st_mode & 07777) != 0)
        error = errno;
    if (error != 0)
        return error;
    // The ACL after the mode: a chmod sets the ACL's mask from the group bits.
    // The attributes' copy leaves out the ACL and what the system marks as
    // not to be copied.
    if (perm_copy_fd("", from, "", to, nullptr) != 0 || attr_copy_fd("", from, "", to, nullptr, nullptr) != 0)
        return REWRITE_IN_PLACE;
    return 0;
}
