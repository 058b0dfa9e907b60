// The player's input settings, on a rolvi.cfg as the game finds it in the
// current folder.
#include "fuzz_support.h"

#include "core/input_controller.h"

namespace {

// Reads the settings from `path` into `controller` as the main menu reads
// rolvi.cfg.
void read_player_settings(const char *path, CInputController &controller)
{
    set_config_file(path);
    controller.load_configuration("ROLVI_CONTROLLER");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_library_headless();
    static const std::string path = input_path("rolvi.cfg");

    write_input(path, data, size);
    CInputController controller;
    read_player_settings(path.c_str(), controller);
    return 0;
}
