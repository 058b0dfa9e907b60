#include "core/files/replace_file.h"

#include "core/files/file_attributes.h"
#include "core/files/file_io.h"
#include "core/files/in_place_rewrite.h"
#include "core/files/save_target.h"
#include "core/files/scratch_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Past the process's file size limit the kernel stops the program with a
// signal rather than fail the write: such a content is refused up front.
int within_size_limit(size_t size)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return EFBIG;
    return 0;
}

// The rename itself is on the disk only once its folder is synced. A folder
// that cannot be opened, or a file system that syncs no folders, leaves
// nothing to do.
int sync_folder_of(const std::string &path)
{
    const std::string folder = folder_of(path);
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int error = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

int write_through(SaveTarget &target, const std::string &content)
{
    int error = write_all(target.fd(), content.data(), content.size());
    int closed = target.close();
    return error != 0 ? error : closed;
}

// A rename would split a file with a second hard link from its other names;
// without the file's own name there is nothing to rename over.
int replace_by_rename(const SaveTarget &target, const std::string &content)
{
    if (target.status().st_nlink != 1 || target.name().empty())
        return REWRITE_IN_PLACE;
    ScratchFile scratch;
    // Only this user may read it until it has the old file's permissions.
    int error = scratch.create_beside(target.name(), 0600);
    if (error == 0)
        error = copy_file_attributes(target.fd(), target.status(), scratch.fd());
    if (error == 0)
        error = scratch.write(content);
    if (error == 0)
        error = scratch.rename_over(target.name());
    return error == 0 ? sync_folder_of(target.name()) : error;
}

int replace_plain_file(const SaveTarget &target, const std::string &content)
{
    int error = within_size_limit(content.size());
    if (error != 0)
        return error;
    if (!target.name().empty())
        ScratchFile::remove_abandoned(folder_of(target.name()));
    error = replace_by_rename(target, content);
    return error == REWRITE_IN_PLACE ? rewrite_in_place(target, content) : error;
}

// Where no scratch file can be renamed into place (a folder that only takes
// new names), the new file is written under its own name.
int write_new_file_straight(const std::string &name, const std::string &content)
{
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = write_all(fd, content.data(), content.size());
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        unlink(name.c_str());
    return error;
}

// A new file appears whole under its name, or not at all.
int make_new_file(const std::string &name, const std::string &content)
{
    int error = within_size_limit(content.size());
    if (error != 0)
        return error;
    ScratchFile::remove_abandoned(folder_of(name));
    ScratchFile scratch;
    // As any program's open would make it.
    error = scratch.create_beside(name, 0666);
    if (error == 0)
        error = scratch.write(content);
    if (error == 0)
        error = scratch.rename_over(name);
    if (error == REWRITE_IN_PLACE)
        return write_new_file_straight(name, content);
    return error == 0 ? sync_folder_of(name) : error;
}

}  // namespace

int replace_file(const char *path, const std::string &content)
{
    SaveTarget target;
    int error = target.open(path);
    if (error != 0)
        return error;
    if (!target.exists())
        return make_new_file(target.name(), content);
    if (!target.is_regular())
        return write_through(target, content);
    return replace_plain_file(target, content);
}
