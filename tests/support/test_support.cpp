/*
 * Starts the library, a 640 x 480 window and the 3D scene for tests, runs programs and forked
 * copies of this process to get their exit status, and reads and writes files and folders.
 * ensure_allegro and ensure_scene remember success in static flags, while ensure_screen checks the
 * open window itself; any failure throws and ends the test.
 */
#include "support/test_support.h"

#include "support/scratch_folders.h"
#include "support/typed_keys.h"
#include "support/x_keys.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// An assertion in a helper only leaves the helper and the test would go on
// without the library; the exception ends the whole test at once, and
// GoogleTest reports it as a failure with this text.
[[noreturn]] void set_up_failed(const std::string &what)
{
    throw std::runtime_error(what);
}

}  // namespace

const int TEST_COLOUR_DEPTH = 32;
const int TEST_COLOUR_CONVERSION = COLORCONV_TOTAL | COLORCONV_KEEP_TRANS;

void ensure_allegro()
{
    // Death tests re-run the test binary instead of forking a process that
    // already holds an X connection and the library's threads. GoogleTest
    // restores its flags after every test, so this is set on every call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only a successful start sets this, so after a failed allegro_init the next call tries again.
    static bool started = false;
    if (started)
        return;
    if (allegro_init() != 0)
        set_up_failed(std::string("the tests need an X display (run them through ./test): ") + allegro_error +
                      " (" + display_answer() + ")");
    install_timer();
    set_color_depth(TEST_COLOUR_DEPTH);
    set_color_conversion(TEST_COLOUR_CONVERSION);
    install_typed_keys();
    started = true;
}

void ensure_screen()
{
    ensure_allegro();
    // A window is reused only at 640 x 480 and 32 bits; any other is replaced.
    if (screen && SCREEN_W == 640 && SCREEN_H == 480 && bitmap_color_depth(screen) == 32)
        return;
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0)
        set_up_failed(std::string("no 640 x 480 window at 32 bits: ") + allegro_error);
}

void ensure_scene()
{
    static bool created = false;
    // The library is ensured before the flag is read, so the death test style is set again on
    // every call.
    ensure_allegro();
    if (created)
        return;
    if (create_scene(4800, 2000) != 0)
        set_up_failed("the 3D scene could not be created");
    created = true;
}

void exec_or_exit(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    // execvp returns only on failure; _exit then ends the child with 127 without running the
    // parent's exit handlers or flushing its stdio buffers.
    execvp(args[0], args.data());
    _exit(127);
}

ProcessResult run_process(const std::vector<std::string> &argv, const std::string &working_dir,
                          int timeout_seconds)
{
    ProcessResult result;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return result;

    pid_t pid = fork();
    if (pid == 0) {
        // Standard output and error share one pipe, so their text arrives interleaved in write
        // order.
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        if (chdir(working_dir.c_str()) != 0)
            _exit(127);
        exec_or_exit(argv);
    }
    // The parent closes its write end so that reads see end of file once the child side closes.
    close(pipe_fds[1]);
    // Nonblocking reads let the loop also check the child and the deadline instead of waiting on
    // output.
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    bool finished = false;
    char buffer[4096];
    while (!finished) {
        ssize_t got;
        // The pipe is drained each turn, so a child that writes more than the pipe holds is not
        // left blocked.
        while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
            result.output.append(buffer, got);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            finished = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.output += "\n[killed after timeout]\n";
            finished = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Output written just before the child ended may still sit in the pipe after waitpid, so it is
    // read once more.
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, got);
    close(pipe_fds[0]);

    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    return result;
}

int run_in_child(const std::function<int()> &body)
{
    pid_t pid = fork();
    // The exit code keeps only the low eight bits of body's result: a result of 256 arrives as 0.
    if (pid == 0)
        _exit(body());
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal each give -1.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool limit_address_space_growth(size_t bytes)
{
    FILE *status = fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    bool read = status && fscanf(status, "%lu", &pages) == 1;
    if (status)
        fclose(status);
    rlimit limit;
    // The limit is the present size plus the allowance, hard and soft alike: 1000 pages of 4096
    // bytes plus 1048576 gives 5144576. When statm cannot be read, setrlimit is skipped and false
    // is returned.
    limit.rlim_cur = limit.rlim_max = pages * sysconf(_SC_PAGESIZE) + bytes;
    return read && setrlimit(RLIMIT_AS, &limit) == 0;
}

std::string make_temp_dir()
{
    return make_scratch_folder();
}

std::string current_folder()
{
    char here[4096];
    return getcwd(here, sizeof here) ? here : "";
}

CurrentDirGuard::CurrentDirGuard() : previous(current_folder())
{
    if (previous.empty())
        ADD_FAILURE() << "the current folder cannot be found";
}

CurrentDirGuard::~CurrentDirGuard()
{
    if (!previous.empty() && chdir(previous.c_str()) != 0)
        ADD_FAILURE() << "cannot go back to " << previous;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

void keep_artefact(const std::string &name, const std::string &content)
{
    mkdir(ROLVI_ARTEFACTS_DIR, 0755);
    write_file(std::string(ROLVI_ARTEFACTS_DIR) + "/" + name, content);
}

bool file_exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *folder = opendir(dir.c_str());
    if (!folder)
        return names;
    while (dirent *entry = readdir(folder))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(folder);
    // readdir's order is unspecified; sorting makes results repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string game_dir()
{
    return ROLVI_GAME_DIR;
}

std::string game_program()
{
    return game_dir() + "/rolvi";
}

bool link_game_files(const std::string &dir, const std::vector<std::string> &names)
{
    for (const std::string &name : names)
        if (symlink((game_dir() + "/" + name).c_str(), (dir + "/" + name).c_str()) != 0)
            return false;
    return true;
}
