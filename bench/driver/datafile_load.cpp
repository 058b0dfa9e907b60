// Loads one datafile, whole or one object of it, through the library's own
// load_datafile / load_datafile_object or through the game's check, as many
// times as asked, and prints the processor time each load took and, at the
// end, the process's peak memory. The first load of a fresh process is how
// the game and any tool meet a file; the benchmarks run this for it, and
// /usr/bin/time -v gives the same peak memory.
//   rolvi_datafile_load library|check FILE [TIMES [OBJECT]]
// Needs a display (scripts/with-display).

#include "core/datafile/datafile_check.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

DATAFILE *load(bool library, const char *path, const char *object)
{
    if (!object)
        return library ? load_datafile(path) : load_checked_datafile(path);
    return library ? load_datafile_object(path, object) : load_checked_datafile_object(path, object, 0);
}

void unload(DATAFILE *data, const char *object)
{
    if (object)
        unload_datafile_object(data);
    else
        unload_datafile(data);
}

// The most memory this program has held (VmHWM): a process's own high-water
// mark, which getrusage's would carry over from the program that started it.
long peak_kb()
{
    FILE *status = fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    if (status)
        fclose(status);
    return kb;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || (strcmp(argv[1], "library") != 0 && strcmp(argv[1], "check") != 0)) {
        fprintf(stderr, "usage: %s library|check FILE [TIMES [OBJECT]]\n", argv[0]);
        return 2;
    }
    if (allegro_init() != 0)
        return 2;
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    const bool library = strcmp(argv[1], "library") == 0;
    const int times = argc > 3 ? atoi(argv[3]) : 1;
    const char *object = argc > 4 ? argv[4] : nullptr;
    for (int i = 0; i < times; i++) {
        timespec start, end;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        DATAFILE *data = load(library, argv[2], object);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) * 1e-6;
        printf("%s: %.3f ms%s\n", argv[1], ms, data ? "" : " (not loaded)");
        if (data)
            unload(data, object);
    }
    printf("peak: %ld kB\n", peak_kb());
    return 0;
}
