// Every test starts as the one before it found the process and the library:
// the isolation run by hand around the changes a test may leave behind.

#include "core/datafile/datafile.h"
#include "core/input_controller.h"
#include "core/trace_log.h"
#include "game/game_kernel.h"
#include "support/test_isolation.h"
#include "support/test_support.h"
#include "support/typed_keys.h"

#include <allegro.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

// Hooks of a test's own: nothing waits, and a reading gets Z.
int no_key_waits()
{
    return 0;
}

int key_z()
{
    return KEY_Z << 8 | 'z';
}

// Input devices that count the keyboard's readings.
struct CountingDevices : CInputDevices {
    void poll_keyboard_if_needed() override { readings++; }
    int readings = 0;
};

TEST(TestIsolation, PutsBackWhatATestChangedAndRemovesItsScratchFolders)
{
    ensure_allegro();
    const ::testing::TestInfo &test = *::testing::UnitTest::GetInstance()->current_test_info();
    const std::string here = current_folder();
    TestIsolation isolation;
    isolation.OnTestStart(test);

    std::string scratch = make_temp_dir();
    ASSERT_EQ(chdir(scratch.c_str()), 0);
    write_file("rolvi.cfg", "[ROLVI_CONTROLLER]\nmouse_sens = 25\n");
    set_config_file("rolvi.cfg");
    push_config_state();
    override_config_data("[ROLVI_CONTROLLER]\njoy_num = 3\n", 31);
    set_color_depth(16);
    set_color_conversion(COLORCONV_NONE);
    install_keyboard();
    type_keys_later("Q");
    install_keyboard_hooks(no_key_waits, key_z);
    CountingDevices devices;
    set_input_devices(&devices);
    trace_disabled = false;
    datafile_errors_are_fatal = false;

    isolation.OnTestEnd(test);

    EXPECT_EQ(current_folder(), here);
    EXPECT_FALSE(file_exists(scratch));
    EXPECT_EQ(get_config_int("ROLVI_CONTROLLER", "mouse_sens", 0), 0);
    EXPECT_EQ(get_config_int("ROLVI_CONTROLLER", "joy_num", 0), 0);
    EXPECT_EQ(get_color_depth(), TEST_COLOUR_DEPTH);
    EXPECT_EQ(get_color_conversion(), TEST_COLOUR_CONVERSION);
    CInputController controller;
    controller.read_input_bits();
    EXPECT_EQ(devices.readings, 0);
    EXPECT_TRUE(trace_disabled);
    EXPECT_TRUE(datafile_errors_are_fatal);
    EXPECT_FALSE(typed_keys_waiting());
    // With the keyboard driver in place, a reading would wait for a real key.
    ASSERT_EQ(keyboard_driver, nullptr);
    EXPECT_EQ(readkey(), 0) << "the test's hooks are still in place";
    // Nothing the test pushed is left under the configuration either.
    pop_config_state();
    EXPECT_EQ(get_config_int("ROLVI_CONTROLLER", "mouse_sens", 0), 0);
}

TEST(TestIsolation, FailsATestThatLeavesTheGamesTimersRunning)
{
    ensure_allegro();
    // The failure check takes no local variables.
    static TestIsolation isolation;
    static const ::testing::TestInfo *test;
    test = ::testing::UnitTest::GetInstance()->current_test_info();
    isolation.OnTestStart(*test);

    CGameKernel::timer_installed_count = 1;
    install_int_ex(CGameKernel::tick_timer_callback, BPS_TO_TIMER(30));

    EXPECT_NONFATAL_FAILURE(isolation.OnTestEnd(*test), "the test left the game's timers running");
    EXPECT_EQ(CGameKernel::timer_installed_count, 0);
}

}  // namespace
