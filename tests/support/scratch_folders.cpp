#include "support/scratch_folders.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Names the common folder for the children of the process that made it:
// "<pid> <path>".
const char ROOT_VARIABLE[] = "ROLVI_TEST_SCRATCH";

std::string root;
bool root_is_ours = false;
// The common folder of those that another user must reach, where the one above
// is private.
std::string shared_root;

// The common folder of the process that started this one, when that is a
// test process that has one.
std::string inherited_root()
{
    const char *value = getenv(ROOT_VARIABLE);
    if (!value)
        return "";
    std::string text = value;
    size_t blank = text.find(' ');
    if (blank == std::string::npos || text.substr(0, blank) != std::to_string(getppid()))
        return "";
    return text.substr(blank + 1);
}

const std::string &scratch_root()
{
    if (!root.empty())
        return root;
    root = inherited_root();
    if (!root.empty())
        return root;
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rolvi-test-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return root;
    // Others may pass through to a folder of a test that lets them in (one
    // that runs a save as another user), but not list what is there.
    chmod(pattern.c_str(), 0711);
    root = pattern;
    root_is_ours = true;
    setenv(ROOT_VARIABLE, (std::to_string(getpid()) + " " + root).c_str(), 1);
    return root;
}

// A test may take the write permission from a folder to see a save fail;
// its contents can only be removed once it is given back.
int open_up_folder(const char *path, const struct stat *info, int type, struct FTW *)
{
    if (type == FTW_D || type == FTW_DNR)
        chmod(path, (info->st_mode & 07777) | S_IRWXU);
    return 0;
}

bool left_something = false;

// Everything below the top folder; depth first, so that every folder is
// empty when its turn comes.
int remove_entry(const char *path, const struct stat *, int type, struct FTW *where)
{
    if (where->level > 0 && (type == FTW_DNR || remove(path) != 0))
        left_something = true;
    return 0;
}

// A folder that could not be read is only opened up in one round and
// emptied in the next.
void empty_folder(const std::string &path)
{
    left_something = true;
    for (int round = 0; round < 8 && left_something; round++) {
        left_something = false;
        nftw(path.c_str(), open_up_folder, 16, FTW_PHYS);
        nftw(path.c_str(), remove_entry, 16, FTW_PHYS | FTW_DEPTH);
    }
}

// Whether a user who is neither owner nor in the group may pass through every
// folder on the way to `path`.
bool others_pass_through(std::string path)
{
    for (;;) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/")
            return true;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

const std::string &shared_scratch_root()
{
    if (!shared_root.empty())
        return shared_root;
    for (const char *place : {"/tmp", "/var/tmp", "/dev/shm"}) {
        std::string pattern = std::string(place) + "/rolvi-test-shared-XXXXXX";
        if (others_pass_through(place) && mkdtemp(&pattern[0])) {
            chmod(pattern.c_str(), 0711);
            shared_root = pattern;
            break;
        }
    }
    return shared_root;
}

}  // namespace

std::string make_scratch_folder_others_reach()
{
    if (scratch_root().empty())
        return "";
    if (others_pass_through(root))
        return make_scratch_folder();
    if (!root_is_ours || shared_scratch_root().empty())
        return "";
    std::string pattern = shared_root + "/XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

std::string make_scratch_folder()
{
    if (scratch_root().empty())
        return "";
    std::string pattern = root + "/XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

const std::string &program_scratch_folder()
{
    static struct Folder {
        Folder() : path(make_scratch_folder()) {}
        ~Folder() { remove_scratch_root(); }
        std::string path;
    } folder;
    return folder.path;
}

void remove_scratch_folders()
{
    if (!root_is_ours)
        return;
    empty_folder(root);
    if (!shared_root.empty())
        empty_folder(shared_root);
}

void remove_scratch_root()
{
    if (!root_is_ours)
        return;
    empty_folder(root);
    rmdir(root.c_str());
    if (!shared_root.empty()) {
        empty_folder(shared_root);
        rmdir(shared_root.c_str());
        shared_root.clear();
    }
    unsetenv(ROOT_VARIABLE);
    root.clear();
    root_is_ours = false;
}
