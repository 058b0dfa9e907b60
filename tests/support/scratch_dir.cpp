#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

std::string make_scratch_dir()
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rolvi-test-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("no scratch folder can be made in " + pattern);
    return pattern;
}

}  // namespace

ScratchDir::ScratchDir() : path(make_scratch_dir()) {}

ScratchDir::~ScratchDir()
{
    namespace fs = std::filesystem;
    // A folder that a test made read-only must be opened up before it can be
    // emptied; it is visited before the walk goes into it.
    std::error_code ignored, walk_error, error;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::recursive_directory_iterator it(path, walk_error), end; !walk_error && it != end;
         it.increment(walk_error))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, error);
    if (error)
        ADD_FAILURE() << "the scratch folder " << path << " could not be removed: " << error.message();
}
