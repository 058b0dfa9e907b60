// Loads a settings file as the game does at start, or saves one changed value
// into it as the options do, once, and prints what came of it and the time it
// took; the game's trace goes to tracelog.txt in the current folder. Run under
// /usr/bin/time -v for the peak memory, and under `ulimit -v` to see a want of
// memory met.
//   rolvi_settings_file load|save FILE
// Needs no display.

#include "core/config/config_text.h"
#include "core/input_controller.h"
#include "core/trace_log.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[1], "load") != 0 && strcmp(argv[1], "save") != 0)) {
        fprintf(stderr, "usage: %s load|save FILE\n", argv[0]);
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 2;
    trace_disabled = false;
    const char section[] = "ROLVI_CONTROLLER";
    CInputController controller;
    double start = seconds();
    if (strcmp(argv[1], "load") == 0) {
        use_config_file(argv[2]);
        controller.load_configuration(section);
        printf("load: %.2f s, mouse_sens %d\n", seconds() - start, controller.get_mouse_sensitivity());
        return 0;
    }
    controller.use_mouse = false;
    int error = edit_config_file(argv[2], [&] { controller.save_configuration(section); });
    printf("save: %.2f s, %s\n", seconds() - start, error ? strerror(error) : "saved");
    return error ? 1 : 0;
}
