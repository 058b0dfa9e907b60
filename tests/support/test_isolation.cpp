#include "support/test_isolation.h"

#include "core/datafile/datafile.h"
#include "core/input_controller.h"
#include "core/trace_log.h"
#include "frontend/q_menu.h"
#include "game/game_kernel.h"
#include "support/scratch_folders.h"
#include "support/test_support.h"
#include "support/typed_keys.h"

#include <allegro.h>

#include <unistd.h>

namespace {

// An empty configuration in memory, with nothing pushed under it and no
// override: none that a test set, and none that the library could write
// back into a file.
void forget_configuration(const std::string &back)
{
    // A configuration tied to a file goes back to it when it is dropped:
    // a relative name must not land in the folder the test came back to.
    std::string scratch = make_scratch_folder();
    bool moved = !scratch.empty() && chdir(scratch.c_str()) == 0;
    override_config_file(nullptr);
    for (int level = 0; level < 4; level++)
        pop_config_state();
    set_config_data("", 0);
    if (moved && chdir(back.c_str()) != 0)
        ADD_FAILURE() << "cannot go back to " << back;
}

}  // namespace

void TestIsolation::OnTestStart(const ::testing::TestInfo &)
{
    folder = current_folder();
    trace_off = trace_disabled;
    datafile_errors_fatal = datafile_errors_are_fatal;
    // A library that the test starts is found as ensure_allegro() leaves it.
    bool running = system_driver != nullptr;
    colour_depth = running ? get_color_depth() : TEST_COLOUR_DEPTH;
    colour_conversion = running ? get_color_conversion() : TEST_COLOUR_CONVERSION;
    keyboard = running && keyboard_driver;
    mouse = running && mouse_driver;
    joystick = running && joystick_driver;
}

void TestIsolation::OnTestEnd(const ::testing::TestInfo &)
{
    if (!folder.empty() && current_folder() != folder && chdir(folder.c_str()) != 0)
        ADD_FAILURE() << "cannot go back to " << folder;
    if (system_driver)
        restore_library();
    trace_disabled = trace_off;
    datafile_errors_are_fatal = datafile_errors_fatal;
    remove_scratch_folders();
}

void TestIsolation::OnTestProgramEnd(const ::testing::UnitTest &)
{
    remove_scratch_root();
}

void TestIsolation::restore_library()
{
    check_game_timers();
    set_input_devices(nullptr);
    forget_configuration(current_folder());
    set_color_depth(colour_depth);
    set_color_conversion(colour_conversion);
    if (!joystick)
        remove_joystick();
    if (!mouse)
        remove_mouse();
    if (!keyboard)
        remove_keyboard();
    reset_typed_keys();
}

void TestIsolation::check_game_timers()
{
    if (CGameKernel::timer_installed_count != 0) {
        ADD_FAILURE() << "the test left the game's timers running";
        CGameKernel::timer_installed_count = 0;
        remove_int(CGameKernel::tick_timer_callback);
        remove_int(CGameKernel::fps_timer_callback);
    }
    if (CQMenu::get_frame_counter() != 0)
        ADD_FAILURE() << "the test left a menu's timer running";
}
