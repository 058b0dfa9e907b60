#include "core/files/save_target.h"

#include "core/files/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// The links a path may lead through, as the kernel counts them.
const int MOST_LINKS = 40;

std::string name_of_open_file(int fd, const struct stat &status)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char name[PATH_MAX];
    ssize_t length = readlink(link.c_str(), name, sizeof name);
    if (length <= 0 || length == (ssize_t)sizeof name)
        return "";
    // A file that was renamed or removed since, or one reached through
    // another mount namespace, is named by something else here.
    const std::string found(name, length);
    struct stat named;
    if (lstat(found.c_str(), &named) != 0 || !same_file(named, status))
        return "";
    return found;
}

}  // namespace

SaveTarget::~SaveTarget()
{
    close();
}

int SaveTarget::open(const char *path)
{
    given_path = path;
    // Without O_NONBLOCK, opening a pipe would wait for a reader for good.
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // A file made between the open and the look at its name is opened again.
    for (int attempt = 0; attempt < 2; attempt++) {
        descriptor = ::open(path, flags);
        if (descriptor >= 0)
            break;
        if (errno != ENOENT)
            return errno;
        int error = name_new_file(path);
        if (error != EEXIST)
            return error;
    }
    if (descriptor < 0)
        return EEXIST;
    // The writes wait for a pipe's reader as any program's do.
    if (fstat(descriptor, &old) != 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    if (is_regular())
        own_name = name_of_open_file(descriptor, old);
    return 0;
}

// The open that found nothing followed every link of the path with the
// kernel's leave (its protection of links in shared folders refuses with
// EACCES): the links are read again to the name that is missing.
int SaveTarget::name_new_file(const char *path)
{
    std::string name = path;
    for (int links = 0; links <= MOST_LINKS; links++) {
        struct stat named;
        if (lstat(name.c_str(), &named) != 0) {
            if (errno == ENOENT)
                own_name = name;
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(named.st_mode))
            return EEXIST;
        char target[PATH_MAX];
        ssize_t length = readlink(name.c_str(), target, sizeof target);
        if (length < 0)
            return errno;
        if (length == (ssize_t)sizeof target)
            return ENAMETOOLONG;
        name = target[0] == '/' ? std::string(target, length) : folder_of(name) + std::string(target, length);
    }
    return ELOOP;
}

int SaveTarget::read_content(std::string &content) const
{
    const std::string &path = own_name.empty() ? given_path : own_name;
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (reader < 0)
        return errno;
    struct stat status;
    int error = fstat(reader, &status) != 0 ? errno : !same_file(status, old) ? ESTALE : read_all(reader, content);
    ::close(reader);
    return error;
}

int SaveTarget::close()
{
    if (descriptor < 0)
        return 0;
    int error = ::close(descriptor) != 0 ? errno : 0;
    descriptor = -1;
    return error;
}
