// The player's input settings, on a rolvi.cfg as the game finds it in the
// current folder.
#include "fuzz_support.h"

#include "core/input_controller.h"
#include "frontend/game_menu.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_library_headless();
    static const std::string path = input_path("rolvi.cfg");
    static bool in_private_folder = false;
    if (!in_private_folder) {
        // The menus read rolvi.cfg from the current folder.
        if (chdir(path.substr(0, path.rfind('/')).c_str()) != 0) {
            perror("rolvi fuzz: no private folder");
            abort();
        }
        in_private_folder = true;
    }

    write_input(path, data, size);
    CInputController controller;
    load_player_configuration(controller);
    return 0;
}
