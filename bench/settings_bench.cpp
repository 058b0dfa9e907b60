// The player's settings file when it holds many settings: its load at start
// (the library reads the text, the controller its keys) next to one options
// save that changes a value. Both are timed in turn within every iteration, in
// the processor time of this thread (the kernel's work for it included); the
// counters give the median of each and the save's cost as a multiple of the
// load's. Goal: a save costs about what a load costs, growing with the file's
// size, not with its square.
// Needs no display: build/bench/rolvi_bench --benchmark_filter=BM_Settings

#include "core/input_controller.h"
#include "frontend/game_menu.h"
#include "support/scratch_folders.h"
#include "support/test_support.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

namespace {

bool start_library()
{
    static const bool started = system_driver || install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
    return started;
}

double thread_seconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// `count` settings of 18 bytes in one section, and the controller's own
// section after them, which a save must reach through all the others.
std::string settings_text(int count)
{
    std::string text = "# many settings\n[PLAYER]\n";
    for (int i = 0; i < count; i++) {
        const std::string number = std::to_string(10000 + i);
        text += "opt_" + number + " = " + number + "\n";
    }
    return text + "\n[ROLVI_CONTROLLER]\nuse_mouse = 1\nmouse_sens = 10\n";
}

void BM_SettingsLoadAndSave(benchmark::State &state)
{
    CurrentDirGuard back;
    const std::string &folder = program_scratch_folder();
    if (!start_library() || folder.empty() || chdir(folder.c_str()) != 0) {
        state.SkipWithError("no library or no scratch folder");
        return;
    }
    write_file("rolvi.cfg", settings_text((int)state.range(0)));
    state.counters["file_kb"] = read_file("rolvi.cfg").size() / 1024.0;
    std::vector<double> loads, saves;
    CInputController controller;
    for (auto _ : state) {
        double start = thread_seconds();
        load_player_configuration(controller);
        loads.push_back(thread_seconds() - start);

        // A real change, so that every save writes.
        controller.use_mouse = !controller.use_mouse;
        start = thread_seconds();
        save_player_configuration(controller);
        saves.push_back(thread_seconds() - start);
    }
    state.counters["load_ms"] = median(loads) * 1e3;
    state.counters["save_ms"] = median(saves) * 1e3;
    state.counters["ratio"] = median(saves) / median(loads);
    set_config_data("", 0);
}

}  // namespace

BENCHMARK(BM_SettingsLoadAndSave)->Arg(1000)->Arg(10000)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond);
