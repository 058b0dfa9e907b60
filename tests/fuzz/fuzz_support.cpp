/*
 * Gives each fuzz harness a display-less library and input files in a temporary folder of its own
 * process. The folder is made only on the first input_path call, and every path handed out is
 * recorded so that the exit handler can unlink those files before removing the folder.
 * start_library_headless keeps a static flag, so the call at the start of each input does nothing
 * after the first.
 */
#include "fuzz_support.h"

#include "core/datafile/datafile.h"

#include <allegro.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string private_folder;
std::vector<std::string> made_files;

void remove_private_folder()
{
    for (const std::string &file : made_files)
        unlink(file.c_str());
    rmdir(private_folder.c_str());
}

const std::string &folder()
{
    if (private_folder.empty()) {
        const char *tmp = getenv("TMPDIR");
        // TMPDIR counts only when it is set and not empty; otherwise /tmp. mkdtemp replaces the
        // six X's in place, hence the writable &pattern[0].
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rolvi-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0])) {
            perror("rolvi fuzz: no private folder");
            abort();
        }
        private_folder = pattern;
        // Registered once, as only the first call gets past the empty check.
        atexit(remove_private_folder);
    }
    return private_folder;
}

}  // namespace

void start_library_headless()
{
    static bool started = false;
    if (started)
        return;
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "rolvi fuzz: the library did not start\n");
        abort();
    }
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    datafile_errors_are_fatal = false;
    started = true;
}

std::string input_path(const char *name)
{
    std::string path = folder() + "/" + name;
    made_files.push_back(path);
    return path;
}

void write_input(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *file = fopen(path.c_str(), "wb");
    bool written = file && fwrite(data, 1, size, file) == size;
    // A failing fclose also counts as a failed write, since buffered bytes may only be written
    // there.
    if (file && fclose(file) != 0)
        written = false;
    if (!written) {
        perror(path.c_str());
        abort();
    }
}
