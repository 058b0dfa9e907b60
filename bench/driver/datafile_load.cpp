// Loads one datafile, whole, through the library's own load_datafile or
// through the game's check, as many times as asked, and prints the processor
// time each load took: run under /usr/bin/time -v to compare the peak memory of the two.
//   rolvi_datafile_load library|check FILE [TIMES]
// Needs a display (scripts/with-display).

#include "core/datafile/datafile_check.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char **argv)
{
    if (argc < 3 || (strcmp(argv[1], "library") != 0 && strcmp(argv[1], "check") != 0)) {
        fprintf(stderr, "usage: %s library|check FILE [TIMES]\n", argv[0]);
        return 2;
    }
    if (allegro_init() != 0)
        return 2;
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    const bool library = strcmp(argv[1], "library") == 0;
    const int times = argc > 3 ? atoi(argv[3]) : 1;
    for (int i = 0; i < times; i++) {
        timespec start, end;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        DATAFILE *data = library ? load_datafile(argv[2]) : load_checked_datafile(argv[2]);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) * 1e-6;
        if (!data) {
            fprintf(stderr, "%s did not load\n", argv[2]);
            return 1;
        }
        printf("%s: %.2f ms\n", argv[1], ms);
        unload_datafile(data);
    }
    return 0;
}
