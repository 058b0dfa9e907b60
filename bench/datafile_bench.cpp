// Loading datafiles through the game's check next to the library's own
// loaders on the same file: load_datafile for whole files, load_datafile_object
// for one object, and damaged files that the library answers cheaply. Both are
// timed in turn within every iteration, in the processor time of this thread
// (the kernel's work for it included), so that other programs on a busy
// machine weigh on neither; the counters give the median of each and the
// check's cost as a multiple of the library's (goal: at most 1.25, on every
// file whose library load takes 1 ms or more).
// BM_Load* and BM_Refuse* load a file again and again in this one process,
// after the files before it, where the allocator is warm. BM_Fresh* time the
// first load of a fresh process instead, as the game's first load and any
// tool's only load meet a file: each round runs rolvi_datafile_load once for
// the library and once for the check, in turn, and adds each one's peak
// memory (fresh_*_mb, the whole process's).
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

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// The first load of a fresh process: its processor time and the process's
// peak memory; a negative time when the driver failed.
struct FreshLoad {
    double seconds = -1;
    double peak_mb = 0;
};

// rolvi_datafile_load `mode` ("library" or "check") once on `path`, or on
// the object `object` of it when one is named.
FreshLoad load_in_a_fresh_process(const char *mode, const std::string &path, const char *object)
{
    FreshLoad load;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return load;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<const char *> arguments = {ROLVI_DATAFILE_LOAD, mode, path.c_str(), "1", object, nullptr};
    pid_t child;
    bool started = posix_spawn(&child, ROLVI_DATAFILE_LOAD, &actions, nullptr,
                               const_cast<char *const *>(arguments.data()), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    char block[256];
    for (ssize_t got; (got = read(out[0], block, sizeof block)) > 0;)
        output.append(block, (size_t)got);
    close(out[0]);
    int status = 0;
    if (!started || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return load;
    double ms;
    long peak_kb;
    const char *time = strstr(output.c_str(), ": "), *peak = strstr(output.c_str(), "peak: ");
    if (time && peak && sscanf(time + 2, "%lf", &ms) == 1 && sscanf(peak + 6, "%ld", &peak_kb) == 1) {
        load.seconds = ms * 1e-3;
        load.peak_mb = peak_kb / 1024.0;
    }
    return load;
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

// A 16-bit stereo sample of 1.6 MB, packed on its own.
std::string sample_packed_alone()
{
    return generated("sample_c1.dat", [](const std::string &path) {
        write_file(bench_folder() + "/stereo.wav", wav_file(16, 2, textured_bytes(1600 << 10)));
        return pack(path, {"stereo.wav"}, "SAMP", "-c1");
    });
}

// 100 plain objects of 200 kB.
std::string plain_objects_of_200kb()
{
    return generated("plain_200kb.dat", [](const std::string &path) {
        std::vector<std::string> files;
        for (int i = 0; i < 100; i++) {
            std::string name = "b" + std::to_string(i) + ".bin";
            write_file(bench_folder() + "/" + name, textured_bytes(200 << 10));
            files.push_back(name);
        }
        return pack(path, files, "DATA", "-c0");
    });
}

// A sample of 16 bytes packed on its own whose stored size claims every byte
// up to `end` (zeros that take no room on disk), then `after`.
bool write_claimed_tail(const std::string &path, long end, const std::string &after)
{
    // "slh.ALL.", the count, the kind and two sizes come before the packed bytes.
    const std::string head = "SAMP" + big_endian(end - 24, 4) + big_endian(-16, 4);
    write_file(path, datafile_bytes(big_endian(after.empty() ? 1 : 2, 4) + head + lzss_packed(sample_payload(8, 8))));
    FILE *file = fopen(path.c_str(), "r+b");
    bool written = file && fseek(file, end, SEEK_SET) == 0 && fwrite(after.data(), 1, after.size(), file) == after.size();
    if (file)
        fclose(file);
    return written && truncate(path.c_str(), end + (long)after.size()) == 0;
}

// The last object claims a gigabyte; the library reads its 16 bytes.
std::string sample_claiming_a_gigabyte()
{
    return generated("claimed_tail.dat",
                     [](const std::string &path) { return write_claimed_tail(path, 1L << 30, ""); });
}

// The same claiming 256 MB before another object.
std::string sample_claiming_256mb_before_another()
{
    return generated("claimed_before_another.dat", [](const std::string &path) {
        return write_claimed_tail(path, (256L << 20) - 13, datafile_object("DATA", "x"));
    });
}

// A valid datafile of no objects, followed by 100 MB of zeros that take no
// room on disk: the library's lookup stops at the count of no objects, but
// one into a nested datafile reads on to the end.
std::string empty_datafile_and_100mb()
{
    return generated("trailing_100mb.dat", [](const std::string &path) {
        write_file(path, datafile_bytes(datafile_body({})));
        return truncate(path.c_str(), 100L << 20) == 0;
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

// One object looked up, found or not, through load_datafile_object and
// through the check.
void BM_LookUp(benchmark::State &state, std::string (*file)(), const char *object)
{
    compare(state, file, [&](const std::string &path, double &library, double &check) {
        DATAFILE *plain = nullptr, *checked = nullptr;
        library += seconds_to([&] { plain = load_datafile_object(path.c_str(), object); });
        check += seconds_to([&] { checked = load_checked_datafile_object(path.c_str(), object, 0); });
        if (plain)
            unload_datafile_object(plain);
        if (checked)
            unload_datafile_object(checked);
        return true;
    });
}

// The whole file, or the object `object` of it, each round loaded first in a
// fresh process by the library and by the check, which of the two goes
// first taking turns.
void BM_FreshProcess(benchmark::State &state, std::string (*file)(), const char *object)
{
    const std::string path = file_to_load(state, file);
    if (path.empty())
        return;
    std::vector<double> library, check, library_mb, check_mb;
    bool library_first = true;
    for (auto _ : state) {
        FreshLoad by_library, by_check;
        if (library_first)
            by_library = load_in_a_fresh_process("library", path, object);
        by_check = load_in_a_fresh_process("check", path, object);
        if (!library_first)
            by_library = load_in_a_fresh_process("library", path, object);
        library_first = !library_first;
        if (by_library.seconds < 0 || by_check.seconds < 0) {
            state.SkipWithError("rolvi_datafile_load failed");
            return;
        }
        library.push_back(by_library.seconds);
        check.push_back(by_check.seconds);
        library_mb.push_back(by_library.peak_mb);
        check_mb.push_back(by_check.peak_mb);
    }
    report(state, library, check);
    state.counters["fresh_library_mb"] = median(library_mb);
    state.counters["fresh_check_mb"] = median(check_mb);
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

const char *const WHOLE = nullptr;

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

BENCHMARK_CAPTURE(BM_LoadWholeFile, sample_c1, sample_packed_alone)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, plain_objects_200kb, plain_objects_of_200kb)
    ->Iterations(ROUNDS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWholeFile, sample_claiming_1gb, sample_claiming_a_gigabyte)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefuseDamage, sample_claiming_256mb_before_another, sample_claiming_256mb_before_another)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookUp, no_objects_then_100mb, empty_datafile_and_100mb, "LEVEL")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookUp, no_objects_then_100mb_nested, empty_datafile_and_100mb, "SUB/LEVEL")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

#define FRESH(name, file, object) \
    BENCHMARK_CAPTURE(BM_FreshProcess, name, file, object)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond)
FRESH(intro, intro, WHOLE);
FRESH(gui, gui, WHOLE);
FRESH(sprites, sprites, WHOLE);
FRESH(backgr, backgr, WHOLE);
FRESH(tileset, tileset, WHOLE);
FRESH(campaign, campaign, WHOLE);
FRESH(small_objects_c1, small_objects_packed_one_by_one, WHOLE);
FRESH(small_pictures_c1, small_pictures_packed_one_by_one, WHOLE);
FRESH(campaign_c1, campaign_packed_one_by_one, WHOLE);
FRESH(object_20mb_c2, large_packed_whole, WHOLE);
FRESH(object_30mb_c0, large_plain, WHOLE);
FRESH(sample_c1, sample_packed_alone, WHOLE);
FRESH(plain_objects_200kb, plain_objects_of_200kb, WHOLE);
FRESH(first_level, campaign, "1_MAP");
FRESH(last_level, campaign, "8_MAP");
FRESH(first_level_c1, campaign_packed_one_by_one, "1_MAP");
FRESH(last_level_c1, campaign_packed_one_by_one, "8_MAP");
FRESH(gigabyte_after_empty_datafile, empty_datafile_and_a_gigabyte, WHOLE);
FRESH(packed_claiming_2e31_objects, packed_stream_claiming_too_many_objects, WHOLE);
FRESH(packed_running_on, packed_stream_running_on, WHOLE);
FRESH(sample_claiming_1gb, sample_claiming_a_gigabyte, WHOLE);
FRESH(sample_claiming_256mb_before_another, sample_claiming_256mb_before_another, WHOLE);
FRESH(no_objects_then_100mb, empty_datafile_and_100mb, "LEVEL");
FRESH(no_objects_then_100mb_nested, empty_datafile_and_100mb, "SUB/LEVEL");

}  // namespace
