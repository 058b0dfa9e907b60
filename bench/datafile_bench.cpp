// Loading each of the game's data files through the game's checked wrapper,
// next to the library's own load_datafile of the same file. Both are timed in
// turn within every iteration, in the processor time of this thread (the
// kernel's work for it included), so that other programs on a busy machine
// weigh on neither; the counters give the median of each and the wrapper's
// cost as a multiple of the library's (goal: at most 1.25).
// Run under a display (scripts/with-display build/bench/rolvi_bench).
// Where a page fault is dear (virtual machines), both loads depend on how
// much freed memory the allocator keeps, which moves with what was freed
// before; MALLOC_MMAP_THRESHOLD_=33554432 MALLOC_TRIM_THRESHOLD_=268435456 in
// the environment keeps it all and leaves the loaders' own work to compare.

#include "core/datafile/datafile.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace {

bool start_library()
{
    static const bool started = [] {
        if (!system_driver && allegro_init() != 0)
            return false;
        // Pictures are converted to the depth the game plays at, as when it loads them.
        set_color_depth(32);
        set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
        return true;
    }();
    return started;
}

double thread_seconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

template <typename Load>
double seconds_to(Load load)
{
    double start = thread_seconds();
    load();
    return thread_seconds() - start;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void BM_LoadShippedDatafile(benchmark::State &state, const char *name)
{
    if (!start_library()) {
        state.SkipWithError("the library needs an X display");
        return;
    }
    const std::string path = std::string(ROLVI_GAME_DIR) + "/" + name;
    std::vector<double> library, wrapper;
    for (auto _ : state) {
        DATAFILE *plain = nullptr;
        library.push_back(seconds_to([&] { plain = load_datafile(path.c_str()); }));
        if (!plain) {
            state.SkipWithError("the library cannot load the file");
            return;
        }
        unload_datafile(plain);

        CWDatafile checked;
        wrapper.push_back(seconds_to([&] { checked.load_datafile(path.c_str()); }));
    }
    state.counters["library_ms"] = median(library) * 1e3;
    state.counters["wrapper_ms"] = median(wrapper) * 1e3;
    state.counters["ratio"] = median(wrapper) / median(library);
}

BENCHMARK_CAPTURE(BM_LoadShippedDatafile, intro, "intro.dat")->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadShippedDatafile, gui, "gui.dat")->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadShippedDatafile, sprites, "sprites.dat")->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadShippedDatafile, backgr, "backgr.dat")->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadShippedDatafile, tileset, "tileset.dat")->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace
