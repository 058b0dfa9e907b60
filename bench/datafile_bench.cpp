// Loading datafiles through the game's check next to the library's own
// loaders on the same file: load_datafile for whole files, load_datafile_object
// for one object, and damaged files that the library answers cheaply. Both are
// timed in turn within every iteration, in the processor time of this thread
// (the kernel's work for it included), so that other programs on a busy
// machine weigh on neither; the counters give the median of each and the
// check's cost as a multiple of the library's (goal: at most 1.25).
// Run under a display (scripts/with-display build/bench/rolvi_bench).
// The shipped files are used as built; the others are written with the
// library's dat tool into a folder of their own when first needed, and
// removed at the end.
// Where a page fault is dear (virtual machines), both loads depend on how
// much freed memory the allocator keeps, which moves with what was freed
// before; MALLOC_MMAP_THRESHOLD_=33554432 MALLOC_TRIM_THRESHOLD_=268435456 in
// the environment keeps it all and leaves the loaders' own work to compare.

#include "core/datafile/datafile_check.h"
#include "support/datafile_builder.h"
#include "support/scratch_folders.h"
#include "support/test_support.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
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

// The file `file` makes, with the library started; empty, with the reason
// given to `state`, when either cannot be had.
std::string file_to_load(benchmark::State &state, std::string (*file)())
{
    if (!start_library()) {
        state.SkipWithError("the library needs an X display");
        return "";
    }
    const std::string path = file();
    if (path.empty())
        state.SkipWithError("the file could not be made");
    return path;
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

void report(benchmark::State &state, const std::vector<double> &library, const std::vector<double> &check)
{
    state.counters["library_ms"] = median(library) * 1e3;
    state.counters["check_ms"] = median(check) * 1e3;
    state.counters["ratio"] = median(check) / median(library);
}

// The folder the generated files live in, removed when the program ends.
const std::string &bench_folder()
{
    return program_scratch_folder();
}

// A file of the bench folder, made by `make` when first asked for; empty when
// it could not be made.
std::string generated(const std::string &name, const std::function<bool(const std::string &)> &make)
{
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    std::string path = bench_folder() + "/" + name;
    if (bench_folder().empty() || !make(path))
        path.clear();
    return made[name] = path;
}

// The objects named in `files`, packed by dat with `compression` (-c0, -c1, -c2).
bool pack(const std::string &path, const std::vector<std::string> &files, const std::string &type,
          const std::string &compression)
{
    std::vector<std::string> arguments = {compression, "-s1", path, "-a"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    arguments.insert(arguments.end(), {"-t", type});
    return run_dat_tool(arguments, bench_folder());
}

// A copy of `original` as dat writes it with `compression`.
bool resave(const std::string &path, const std::string &original, const std::string &compression)
{
    write_file(path, read_file(original));
    return run_dat_tool({compression, "-s1", "-w", path}, bench_folder());
}

std::string small_objects_packed_one_by_one()
{
    return generated("small_objects.dat", [](const std::string &path) {
        std::vector<std::string> files;
        for (int i = 0; i < 3000; i++) {
            char name[32];
            snprintf(name, sizeof name, "t%04d.txt", i);
            write_file(bench_folder() + "/" + name, "[TILE_" + std::to_string(i) + "]\nspr = STONE\n");
            files.push_back(name);
        }
        return pack(path, files, "DATA", "-c1");
    });
}

std::string small_pictures_packed_one_by_one()
{
    return generated("small_pictures.dat", [](const std::string &path) {
        std::vector<std::string> files;
        for (int i = 0; i < 300; i++) {
            std::string name = "p" + std::to_string(i) + ".bmp";
            write_test_bitmap(bench_folder() + "/" + name, 24, 24, i % 256, 40, 200);
            files.push_back(name);
        }
        return pack(path, files, "BMP", "-c1");
    });
}

std::string campaign_packed_one_by_one()
{
    return generated("campaign_c1.fmp", [](const std::string &path) {
        return resave(path, game_dir() + "/levels/grand_tour.fmp", "-c1");
    });
}

// Bytes that pack about as well as the game's own pictures.
std::string textured_bytes(size_t size)
{
    std::string bytes(size, '\0');
    unsigned int seed = 12345;
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = (char)((i / 7) % 64 + (seed >> 28));
    }
    return bytes;
}

std::string large_object(const std::string &compression, size_t megabytes)
{
    return generated("large" + compression + std::to_string(megabytes) + ".dat",
                     [&](const std::string &path) {
                         std::string name = "large" + std::to_string(megabytes) + ".bin";
                         write_file(bench_folder() + "/" + name, textured_bytes(megabytes << 20));
                         return pack(path, {name}, "DATA", compression);
                     });
}

// A valid datafile of no objects, followed by a gigabyte of zeros that take
// no room on disk.
std::string empty_datafile_and_a_gigabyte()
{
    return generated("trailing.dat", [](const std::string &path) {
        write_file(path, datafile_bytes(datafile_body({})));
        return truncate(path.c_str(), 1L << 30) == 0;
    });
}

// Packed whole: a count of 2^31 - 1 objects before 20 MB of packed bytes.
std::string packed_stream_claiming_too_many_objects()
{
    return generated("too_many.dat", [](const std::string &path) {
        write_file(path, "slh!" + lzss_packed("ALL." + big_endian(0x7FFFFFFF, 4) + textured_bytes(20 << 20)));
        return true;
    });
}

// Packed whole: a datafile of one object, then 20 MB more.
std::string packed_stream_running_on()
{
    return generated("running_on.dat", [](const std::string &path) {
        write_file(path, "slh!" + lzss_packed("ALL." + datafile_body({datafile_object("DATA", "x", "X")}) +
                                              textured_bytes(20 << 20)));
        return true;
    });
}

// Runs `round` once an iteration on the file `file` makes; it adds the
// seconds of the library's load and of the check's to the two it is given,
// or gives `state` the reason it fails and ends the benchmark.
void compare(benchmark::State &state, std::string (*file)(),
             const std::function<bool(const std::string &, double &, double &)> &round)
{
    const std::string path = file_to_load(state, file);
    if (path.empty())
        return;
    std::vector<double> library, check;
    for (auto _ : state) {
        double library_seconds = 0, check_seconds = 0;
        if (!round(path, library_seconds, check_seconds))
            return;
        library.push_back(library_seconds);
        check.push_back(check_seconds);
    }
    report(state, library, check);
}

// The whole file through load_datafile and through the check.
void BM_LoadWholeFile(benchmark::State &state, std::string (*file)())
{
    compare(state, file, [&](const std::string &path, double &library, double &check) {
        DATAFILE *plain = nullptr;
        library += seconds_to([&] { plain = load_datafile(path.c_str()); });
        if (!plain) {
            state.SkipWithError("the library cannot load the file");
            return false;
        }
        unload_datafile(plain);

        DATAFILE *checked = nullptr;
        check += seconds_to([&] { checked = load_checked_datafile(path.c_str()); });
        if (!checked) {
            state.SkipWithError("the check refuses the file");
            return false;
        }
        unload_datafile(checked);
        return true;
    });
}

// Every level of a campaign in turn, through load_datafile_object and
// through the check.
void BM_LoadEveryLevel(benchmark::State &state, std::string (*file)())
{
    compare(state, file, [&](const std::string &path, double &library, double &check) {
        for (int level = 1; level <= 8; level++) {
            const std::string name = std::to_string(level) + "_MAP";
            DATAFILE *plain = nullptr, *checked = nullptr;
            library += seconds_to([&] { plain = load_datafile_object(path.c_str(), name.c_str()); });
            check += seconds_to([&] { checked = load_checked_datafile_object(path.c_str(), name.c_str(), DAT_DATA); });
            if (!plain || !checked) {
                state.SkipWithError("a level did not load");
                return false;
            }
            unload_datafile_object(plain);
            unload_datafile_object(checked);
        }
        return true;
    });
}

// A damaged file that the library answers at once: its load against the
// check's refusal.
void BM_RefuseDamage(benchmark::State &state, std::string (*file)())
{
    compare(state, file, [&](const std::string &path, double &library, double &check) {
        DATAFILE *plain = nullptr;
        library += seconds_to([&] { plain = load_datafile(path.c_str()); });
        if (plain)
            unload_datafile(plain);
        DATAFILE *checked = nullptr;
        check += seconds_to([&] { checked = load_checked_datafile(path.c_str()); });
        if (checked) {
            state.SkipWithError("the check passes a damaged file");
            unload_datafile(checked);
            return false;
        }
        return true;
    });
}

std::string shipped(const char *name)
{
    return game_dir() + "/" + name;
}

std::string intro() { return shipped("intro.dat"); }
std::string gui() { return shipped("gui.dat"); }
std::string sprites() { return shipped("sprites.dat"); }
std::string backgr() { return shipped("backgr.dat"); }
std::string tileset() { return shipped("tileset.dat"); }
std::string campaign() { return shipped("levels/grand_tour.fmp"); }
std::string large_packed_whole() { return large_object("-c2", 20); }
std::string large_plain() { return large_object("-c0", 30); }

const int ROUNDS = 21;

BENCHMARK_CAPTURE(BM_LoadWholeFile, intro, intro)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, gui, gui)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, sprites, sprites)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, backgr, backgr)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, tileset, tileset)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, campaign, campaign)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, small_objects_c1, small_objects_packed_one_by_one)
    ->Iterations(ROUNDS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, small_pictures_c1, small_pictures_packed_one_by_one)
    ->Iterations(ROUNDS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, campaign_c1, campaign_packed_one_by_one)
    ->Iterations(ROUNDS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, object_20mb_c2, large_packed_whole)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, object_30mb_c0, large_plain)->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_LoadEveryLevel, campaign, campaign)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadEveryLevel, campaign_c1, campaign_packed_one_by_one)
    ->Iterations(ROUNDS)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_RefuseDamage, gigabyte_after_empty_datafile, empty_datafile_and_a_gigabyte)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefuseDamage, packed_claiming_2e31_objects, packed_stream_claiming_too_many_objects)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefuseDamage, packed_running_on, packed_stream_running_on)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
