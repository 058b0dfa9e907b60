#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The colour depth and conversion that the tests' library is set to.
extern const int TEST_COLOUR_DEPTH;
extern const int TEST_COLOUR_CONVERSION;

// Starts the library once per test process (needs the virtual display that
// ./test provides), with the timer installed, the colours above chosen for
// memory bitmaps and the keyboard buffer open to typed keys
// (support/typed_keys.h); no input driver is installed.
// These three set-ups end the calling test at once, with the reason, when
// they fail: nothing after them runs.
void ensure_allegro();

// A 640 x 480 window at 32 bits, opened unless it is open.
void ensure_screen();

// The library's 3D scene, as large as the game makes it, created once per
// test process.
void ensure_scene();

struct ProcessResult {
    int exit_status = -1;  // 0..255, or -1 when it did not exit normally
    std::string output;    // standard output and standard error, interleaved
};

// In a child of fork(): becomes the program `argv` names (looked up on PATH),
// or ends with 127 when it cannot.
[[noreturn]] void exec_or_exit(const std::vector<std::string> &argv);

// Runs a program to its end in `working_dir`, killing it after `timeout_seconds`.
ProcessResult run_process(const std::vector<std::string> &argv, const std::string &working_dir,
                          int timeout_seconds = 120);

// Runs `body` in a copy of this process and gives its result (0..255), or -1
// when the copy did not exit normally. The copy leaves with _exit, so none of
// the library's shut-down runs there; `body` must not use the display.
int run_in_child(const std::function<int()> &body);

// Lets this process's address space grow by no more than `bytes` from now on;
// false where it cannot. For a death test's child, started afresh, whose
// threads should all allocate from one arena (mallopt(M_ARENA_MAX, 1) before
// the library starts): a thread's first allocation may set aside 64 MB of
// address space for an arena of its own, which the limit would count.
bool limit_address_space_growth(size_t bytes);

// A fresh empty folder in the temporary folder that TMPDIR names (else /tmp).
// It goes with all it holds at the end of the test (support/scratch_folders.h).
std::string make_temp_dir();

// The process's current folder; empty text when it cannot be found.
std::string current_folder();

// Remembers the test process's current folder and makes it current again when
// it goes, so that a test may work from folders of its own (a failure when the
// folder cannot be found or gone back to).
class CurrentDirGuard {
public:
    CurrentDirGuard();
    ~CurrentDirGuard();
    CurrentDirGuard(const CurrentDirGuard &) = delete;
    CurrentDirGuard &operator=(const CurrentDirGuard &) = delete;

private:
    std::string previous;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &content);
bool file_exists(const std::string &path);
// Keeps a picture of a passing run for people to look at, in build/artefacts
// whatever the current folder.
void keep_artefact(const std::string &name, const std::string &content);
// The names in a folder in sorted order, without "." and ".."; none for a folder that cannot be read.
std::vector<std::string> names_in(const std::string &dir);

// The game folder of the build (build/game) and the program in it.
std::string game_dir();
std::string game_program();

// Links the named files of the game folder into `dir`, as the game finds its
// data files beside it. False when one cannot be linked.
bool link_game_files(const std::string &dir, const std::vector<std::string> &names);
