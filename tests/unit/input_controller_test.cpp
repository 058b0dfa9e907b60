/*
 * Tests CInputController against FakeInputDevices, which SetUp installs with set_input_devices in
 * place of the real keyboard, mouse and joysticks. Each test sets keys, mouse movement, buttons,
 * wheel or joystick tables on the fake and checks the bits read_input_bits returns. Each enabled
 * device adds its bits on top of the others. Further tests cover the default key slots, the ranges
 * the setters keep, and saving and loading settings in a named configuration section inside a
 * temporary folder.
 */
#include "core/input_controller.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

// Device state that tests can set; it records polls and flags any read
// outside the library's tables.
class FakeInputDevices : public CInputDevices {
public:
    // JOYSTICK_INFO is a plain struct, so the array would start indeterminate; zeroing it leaves
    // every axis and button released.
    FakeInputDevices() { std::memset(sticks, 0, sizeof sticks); }

    void poll_keyboard_if_needed() override { polls++; }
    bool key_down(int scancode) override
    {
        // Fails the test if the controller indexes the key table with a bad scancode, such as one
        // from a hand-edited file. Returning false keeps the fake itself from reading outside
        // held.
        if (scancode < 0 || scancode >= KEY_MAX) {
            ADD_FAILURE() << "key table read at " << scancode;
            return false;
        }
        return held[scancode];
    }

    void poll_mouse_if_needed() override { polls++; }
    // The library hands each movement out once.
    void mouse_mickeys(int *mx, int *my) override
    {
        *mx = mickey_x;
        *my = mickey_y;
        // Cleared after each read, so a test that reads twice must set the movement again.
        mickey_x = mickey_y = 0;
    }
    int mouse_buttons() override { return buttons; }
    int mouse_wheel() override { return wheel; }

    void poll_joysticks() override { polls++; }
    const JOYSTICK_INFO *joystick(int index) override
    {
        // Reported, then redirected to stick 0 so the fake itself stays inside sticks.
        if (index < 0 || index >= MAX_JOYSTICKS) {
            ADD_FAILURE() << "joystick table read at " << index;
            index = 0;
        }
        return &sticks[index];
    }

    // Presses every button but reports only count of them, so a controller that read past
    // num_buttons would show extra bits.
    void hold_all_joystick_buttons(int stick, int count)
    {
        sticks[stick].num_buttons = count;
        for (int b = 0; b < MAX_JOYSTICK_BUTTONS; b++)
            sticks[stick].button[b].b = 1;
    }

    bool held[KEY_MAX] = {};
    int mickey_x = 0;
    int mickey_y = 0;
    int buttons = 0;
    int wheel = 0;
    JOYSTICK_INFO sticks[MAX_JOYSTICKS];
    int polls = 0;
};

const int ALL_DIRECTIONS = CTRL_UP | CTRL_DOWN | CTRL_LEFT | CTRL_RIGHT;

class InputControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_input_devices(&devices);
        // The wheel position is a static shared by all controllers. NO_WHEEL_READING makes the
        // next read a first reading, which stores the position and sets no wheel bit.
        CInputController::last_wheel_position = CInputController::NO_WHEEL_READING;
    }
    void TearDown() override { set_input_devices(nullptr); }

    // A controller reading only the given devices.
    static CInputController only(bool keyboard, bool mouse, bool joystick)
    {
        CInputController c;
        c.use_keyboard = keyboard;
        c.use_mouse = mouse;
        c.use_joystick = joystick;
        return c;
    }

    FakeInputDevices devices;
};

TEST_F(InputControllerTest, DefaultsAreArrowsAndASDZXCWithKeyboardAndMouseOn)
{
    CInputController c;
    EXPECT_TRUE(c.use_keyboard);
    EXPECT_FALSE(c.use_joystick);
    EXPECT_TRUE(c.use_mouse);
    EXPECT_EQ(c.get_joystick_number(), 0);
    EXPECT_EQ(c.get_mouse_sensitivity(), 10);
    // Slots 0 to 3 hold the arrows and slots 8 to 13 hold A S D Z X C. Slots 4, 5 and 14 drive
    // nothing, as the tests below rely on.
    const int expected[][2] = {{0, KEY_UP}, {1, KEY_DOWN}, {2, KEY_LEFT}, {3, KEY_RIGHT}, {8, KEY_A},
                               {9, KEY_S},  {10, KEY_D},   {11, KEY_Z},   {12, KEY_X},    {13, KEY_C}};
    for (const auto &slot_key : expected)
        EXPECT_EQ(c.get_key(slot_key[0]), slot_key[1]) << "slot " << slot_key[0];

    c.set_key(KEY_Q, 0);
    c.set_key(KEY_Q, 5);
    c.set_key(KEY_Q, 13);
    c.set_default_keys();
    EXPECT_EQ(c.get_key(0), KEY_UP);
    EXPECT_EQ(c.get_key(13), KEY_C);
    EXPECT_EQ(c.get_key(5), KEY_Q) << "slots that drive nothing keep their value";
}

TEST_F(InputControllerTest, AllDevicesOffReadNothingAndLeaveTheWheel)
{
    // Every device has input waiting, yet nothing is polled and the stored wheel position stays at
    // 12.
    CInputController::last_wheel_position = 12;
    devices.held[KEY_UP] = true;
    devices.buttons = 7;
    devices.mickey_x = 100;
    devices.wheel = 3;
    devices.hold_all_joystick_buttons(0, 6);

    CInputController c = only(false, false, false);
    EXPECT_EQ(c.read_input_bits(), 0);
    EXPECT_EQ(devices.polls, 0);
    EXPECT_EQ(CInputController::last_wheel_position, 12);
}

TEST_F(InputControllerTest, KeyboardSetsTheBitOfEveryDrivingSlotHeld)
{
    CInputController c = only(true, false, false);
    // Slots 0 and 8 drive CTRL_UP and CTRL_BUTTON1, while slots 4 and 14 drive nothing, so holding
    // W adds no bit.
    c.set_key(KEY_Q, 0);
    c.set_key(KEY_Q, 8);
    c.set_key(KEY_W, 4);
    c.set_key(KEY_W, 14);
    devices.held[KEY_Q] = true;
    devices.held[KEY_W] = true;
    EXPECT_EQ(c.read_input_bits(), CTRL_UP | CTRL_BUTTON1);

    devices.held[KEY_Q] = devices.held[KEY_W] = false;
    c.set_default_keys();
    const int keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A, KEY_S, KEY_D, KEY_Z, KEY_X, KEY_C};
    for (int k : keys)
        devices.held[k] = true;
    EXPECT_EQ(c.read_input_bits(), ALL_DIRECTIONS | CTRL_BUTTON1 | CTRL_BUTTON2 | CTRL_BUTTON3 | CTRL_BUTTON4 |
                                       CTRL_BUTTON5 | CTRL_BUTTON6);
}

TEST_F(InputControllerTest, DevicesAddUpEvenToOppositeDirections)
{
    CInputController c = only(true, true, false);
    devices.held[KEY_UP] = true;
    devices.mickey_y = 50;
    // Keyboard up and mouse down do not cancel; both bits are set.
    EXPECT_EQ(c.read_input_bits(), CTRL_UP | CTRL_DOWN);
}

TEST_F(InputControllerTest, MouseMovementMustExceedTheSensitivity)
{
    // Movement must be strictly greater than the sensitivity. At 10, a move of 11 sets the bit and
    // 10 does not, mirrored for negative moves. Positive y is CTRL_DOWN, and at sensitivity 0 any
    // nonzero move counts.
    struct Case {
        int sens, mx, my, bits;
    } cases[] = {
        {10, 10, 0, 0},         {10, 11, 0, CTRL_RIGHT},   {10, -10, 0, 0},  {10, -11, 0, CTRL_LEFT},
        {10, 0, 10, 0},         {10, 0, 11, CTRL_DOWN},    {10, 0, -10, 0},  {10, 0, -11, CTRL_UP},
        {10, 30, -30, CTRL_RIGHT | CTRL_UP}, {0, 0, 0, 0}, {0, 1, 0, CTRL_RIGHT}, {0, 0, -1, CTRL_UP},
    };
    for (const Case &t : cases) {
        CInputController c = only(false, true, false);
        c.set_mouse_sensitivity(t.sens);
        devices.mickey_x = t.mx;
        devices.mickey_y = t.my;
        EXPECT_EQ(c.read_input_bits(), t.bits) << "sens " << t.sens << " move " << t.mx << "," << t.my;
    }
}

TEST_F(InputControllerTest, MouseButtonsAreButtonsOneToThree)
{
    CInputController c = only(false, true, false);
    devices.buttons = 1;
    EXPECT_EQ(c.read_input_bits(), CTRL_BUTTON1);
    // Mouse button bits 1, 2 and 4 become buttons one to three; bit 8 is ignored.
    devices.buttons = 2 | 4 | 8;
    EXPECT_EQ(c.read_input_bits(), CTRL_BUTTON2 | CTRL_BUTTON3);
}

TEST_F(InputControllerTest, WheelStepsAreButtonsFourAndFiveAfterTheFirstReading)
{
    CInputController c = only(false, true, false);
    // The first reading stores 5 and reports nothing. After that, a drop to 4 gives CTRL_BUTTON4,
    // no change gives nothing and a rise to 6 gives CTRL_BUTTON5.
    devices.wheel = 5;
    EXPECT_EQ(c.read_input_bits(), 0) << "first reading";
    EXPECT_EQ(CInputController::last_wheel_position, 5);
    devices.wheel = 4;
    EXPECT_EQ(c.read_input_bits(), CTRL_BUTTON4);
    EXPECT_EQ(c.read_input_bits(), 0) << "no further movement";
    devices.wheel = 6;
    EXPECT_EQ(c.read_input_bits(), CTRL_BUTTON5);

    // The wheel position is the program's, not the controller's.
    CInputController other = only(false, true, false);
    devices.wheel = 5;
    // The new controller compares 5 with the 6 stored through c and sees a drop; c then finds 5
    // already stored.
    EXPECT_EQ(other.read_input_bits(), CTRL_BUTTON4);
    EXPECT_EQ(c.read_input_bits(), 0);
}

TEST_F(InputControllerTest, JoystickGivesTheFirstStickAndAtMostSixButtons)
{
    CInputController c = only(false, false, true);
    // On axis 0, d1 is left and d2 is right; on axis 1, d1 is up and d2 is down. One read costs
    // one poll.
    devices.sticks[0].stick[0].axis[0].d1 = 1;
    devices.sticks[0].stick[0].axis[1].d2 = 1;
    EXPECT_EQ(c.read_input_bits(), CTRL_LEFT | CTRL_DOWN);
    EXPECT_EQ(devices.polls, 1);

    // Reset to a zeroed stick so the previous axis flags do not carry over.
    devices.sticks[0].stick[0] = JOYSTICK_STICK_INFO();
    devices.sticks[0].stick[0].axis[0].d2 = 1;
    devices.sticks[0].stick[0].axis[1].d1 = 1;
    EXPECT_EQ(c.read_input_bits(), CTRL_RIGHT | CTRL_UP);

    devices.sticks[0].stick[0] = JOYSTICK_STICK_INFO();
    // num_buttons bounds the buttons read, and eight held buttons still give only six bits.
    struct Case {
        int num_buttons, bits;
    } cases[] = {
        {0, 0},
        {2, CTRL_BUTTON1 | CTRL_BUTTON2},
        {8, CTRL_BUTTON1 | CTRL_BUTTON2 | CTRL_BUTTON3 | CTRL_BUTTON4 | CTRL_BUTTON5 | CTRL_BUTTON6},
    };
    for (const Case &t : cases) {
        devices.hold_all_joystick_buttons(0, t.num_buttons);
        EXPECT_EQ(c.read_input_bits(), t.bits) << t.num_buttons << " buttons";
    }
}

TEST_F(InputControllerTest, JoystickNumberPicksTheStick)
{
    // Raised to 2 so that stick 1 exists, and restored at the end.
    int saved_count = num_joysticks;
    num_joysticks = 2;
    CInputController c = only(false, false, true);
    devices.hold_all_joystick_buttons(1, 1);
    // Stick 0, the default, has nothing held, so stick 1's button is not seen until stick 1 is
    // chosen.
    EXPECT_EQ(c.read_input_bits(), 0);
    c.set_joystick_number(1);
    EXPECT_EQ(c.read_input_bits(), CTRL_BUTTON1);

    // Numbers are kept only from 0 up to below num_joysticks, so both 2 and -1 leave 1 in place.
    c.set_joystick_number(2);
    EXPECT_EQ(c.get_joystick_number(), 1) << "the number of installed joysticks is refused";
    c.set_joystick_number(-1);
    EXPECT_EQ(c.get_joystick_number(), 1);
    num_joysticks = saved_count;
}

TEST_F(InputControllerTest, SlotAndSensitivitySettersKeepTheirRanges)
{
    CInputController c;
    // Slots outside 0 to CONTROLLER_KEY_SLOTS - 1 read as -1, and setting one of them changes no
    // valid slot.
    EXPECT_EQ(c.get_key(15), -1);
    EXPECT_EQ(c.get_key(-1), -1);
    c.set_key(KEY_Q, 15);
    c.set_key(KEY_Q, -1);
    for (int slot = 0; slot < CONTROLLER_KEY_SLOTS; slot++)
        EXPECT_NE(c.get_key(slot), KEY_Q);

    // A negative sensitivity is stored as its magnitude, so -7 becomes 7. INT_MIN, whose magnitude
    // does not fit an int, becomes INT_MAX.
    c.set_mouse_sensitivity(-7);
    EXPECT_EQ(c.get_mouse_sensitivity(), 7);
    c.set_mouse_sensitivity(INT_MIN);
    EXPECT_EQ(c.get_mouse_sensitivity(), INT_MAX);
}

class InputConfigurationTest : public InputControllerTest {
protected:
    void SetUp() override
    {
        InputControllerTest::SetUp();
        ensure_allegro();
        // Moves into the folder from make_temp_dir, so rolvi.cfg is written there.
        ASSERT_EQ(chdir(make_temp_dir().c_str()), 0);
    }
    void TearDown() override
    {
        // Leave no configuration tied to a file in the folder about to go.
        flush_config_file();
        set_config_data("", 0);
        InputControllerTest::TearDown();
    }

    void use_file(const std::string &content)
    {
        // Switching files writes the one in use back to disk: switch away first.
        set_config_data("", 0);
        write_file("rolvi.cfg", content);
        set_config_file("rolvi.cfg");
    }

    // Compares every setting the controller exposes: the three switches, all key slots, the
    // joystick number and the sensitivity.
    static void expect_same(const CInputController &a, const CInputController &b)
    {
        EXPECT_EQ(a.use_keyboard, b.use_keyboard);
        EXPECT_EQ(a.use_joystick, b.use_joystick);
        EXPECT_EQ(a.use_mouse, b.use_mouse);
        for (int slot = 0; slot < CONTROLLER_KEY_SLOTS; slot++)
            EXPECT_EQ(a.get_key(slot), b.get_key(slot)) << "slot " << slot;
        EXPECT_EQ(a.get_joystick_number(), b.get_joystick_number());
        EXPECT_EQ(a.get_mouse_sensitivity(), b.get_mouse_sensitivity());
    }

    CurrentDirGuard back;
};

TEST_F(InputConfigurationTest, SaveAndLoadRoundTrip)
{
    int saved_count = num_joysticks;
    // Raised so that set_joystick_number(3) is accepted, then restored; the stored 3 remains.
    num_joysticks = 4;
    CInputController saved;
    saved.use_keyboard = false;
    saved.use_joystick = true;
    saved.use_mouse = false;
    for (int slot = 0; slot < CONTROLLER_KEY_SLOTS; slot++)
        saved.set_key(20 + slot, slot);
    saved.set_joystick_number(3);
    saved.set_mouse_sensitivity(25);
    num_joysticks = saved_count;

    use_file("");
    saved.save_configuration("ROLVI_CONTROLLER");
    // Flushed so the text can be read back from disk.
    flush_config_file();
    std::string text = read_file("rolvi.cfg");
    for (const char *key : {"[ROLVI_CONTROLLER]", "use_keyboard = 0", "use_joystick = 1", "use_mouse = 0",
                            "key_val_0 = 20", "key_val_14 = 34", "joy_num = 3", "mouse_sens = 25"})
        EXPECT_NE(text.find(key), std::string::npos) << key << " missing from\n" << text;

    set_config_file("rolvi.cfg");
    CInputController loaded;
    loaded.load_configuration("ROLVI_CONTROLLER");
    expect_same(saved, loaded);
}

TEST_F(InputConfigurationTest, AnyNonZeroSwitchIsOnAndMissingKeysKeepTheirValue)
{
    // use_mouse = 2 counts as on. Slot 3 and mouse_sens are absent, so they keep KEY_RIGHT and 10.
    use_file("[ROLVI_CONTROLLER]\nuse_mouse = 2\nuse_keyboard = 0\nkey_val_2 = 5\n");
    CInputController c;
    c.use_mouse = false;
    c.load_configuration("ROLVI_CONTROLLER");
    EXPECT_TRUE(c.use_mouse);
    EXPECT_FALSE(c.use_keyboard);
    EXPECT_EQ(c.get_key(2), 5);
    EXPECT_EQ(c.get_key(3), KEY_RIGHT);
    EXPECT_EQ(c.get_mouse_sensitivity(), 10);
}

TEST_F(InputConfigurationTest, FileWithoutTheSectionChangesNothing)
{
    use_file("[OTHER]\nuse_mouse = 0\nuse_keyboard = 0\njoy_num = 2\n");
    CInputController c;
    c.use_joystick = true;
    c.set_key(KEY_Q, 6);
    // A copy to compare against; the values under [OTHER] must be ignored.
    CInputController before = c;
    c.load_configuration("ROLVI_CONTROLLER");
    expect_same(before, c);
}

// The library's reading of an integer keeps whatever bits of a larger number
// fit: 99999999999 would be 1215752191, and 4294967296 would switch a device
// off. Each number reads as the nearest int instead.
TEST_F(InputConfigurationTest, NumbersBeyondAnIntReadAsTheNearestInt)
{
    // Hexadecimal is read too, so 0x100000054 becomes INT_MAX. The three switches, each too large
    // for an int, all come out on.
    use_file("[ROLVI_CONTROLLER]\nmouse_sens = 99999999999\njoy_num = -99999999999\nkey_val_0 = 0x100000054\n"
             "key_val_1 = -4294967211\nuse_mouse = 4294967296\nuse_keyboard = 0x100000000\n"
             "use_joystick = 18446744073709551616\n");
    CInputController c;
    c.use_mouse = c.use_keyboard = c.use_joystick = false;
    c.load_configuration("ROLVI_CONTROLLER");
    EXPECT_EQ(c.get_mouse_sensitivity(), INT_MAX);
    // The loaded joystick number stays INT_MIN, although set_joystick_number would refuse it.
    EXPECT_EQ(c.get_joystick_number(), INT_MIN);
    EXPECT_EQ(c.get_key(0), INT_MAX);
    EXPECT_EQ(c.get_key(1), INT_MIN);
    EXPECT_TRUE(c.use_mouse);
    EXPECT_TRUE(c.use_keyboard);
    EXPECT_TRUE(c.use_joystick);
}

// A hand-edited file may hold anything; the controller must never read
// outside the key or joystick tables, and saves the values back as found.
TEST_F(InputConfigurationTest, OutOfRangeValuesFromTheFileAreHarmlessAndKept)
{
    const std::string section = "[ROLVI_CONTROLLER]\nuse_keyboard = 1\nuse_mouse = 1\nuse_joystick = 1\n"
                                "key_val_0 = 127\nkey_val_1 = -1\nkey_val_8 = 100000\nkey_val_9 = -2147483648\n"
                                "mouse_sens = -5\n";
    for (const char *joy_num : {"8", "-1", "2147483647"}) {
        use_file(section + "joy_num = " + joy_num + "\n");
        CInputController c;
        c.load_configuration("ROLVI_CONTROLLER");
        EXPECT_EQ(c.get_key(0), 127);
        EXPECT_EQ(c.get_key(1), -1);
        EXPECT_EQ(c.get_key(8), 100000);
        // Loading keeps -5 as found, whereas set_mouse_sensitivity would store 5.
        EXPECT_EQ(c.get_mouse_sensitivity(), -5);

        for (int k = 0; k < KEY_MAX; k++)
            devices.held[k] = true;
        // Every stick shows button one pressed, so reading any stick would add CTRL_BUTTON1.
        for (auto &stick : devices.sticks) {
            stick.num_buttons = 6;
            stick.button[0].b = 1;
        }
        devices.mickey_x = 5;
        devices.mickey_y = -5;
        // Slots 0, 1, 8 and 9 hold values treated as no key, so UP, DOWN, BUTTON1 and BUTTON2 stay
        // clear. The default keys give LEFT, RIGHT and buttons three to six, and a move of 5 does
        // not exceed 5.
        EXPECT_EQ(c.read_input_bits(), CTRL_LEFT | CTRL_RIGHT | CTRL_BUTTON3 | CTRL_BUTTON4 | CTRL_BUTTON5 |
                                           CTRL_BUTTON6)
            << "joy_num " << joy_num << ": bad keys never held, no stick, a negative sensitivity counts as 5";
        c.use_keyboard = false;
        devices.mickey_x = 6;
        // With the keyboard off, a move of 6 exceeds 5 and gives only CTRL_RIGHT; the y move was
        // cleared by the previous read.
        EXPECT_EQ(c.read_input_bits(), CTRL_RIGHT);
        c.use_keyboard = true;

        // Saving and reloading reproduces the out-of-range values unchanged.
        c.save_configuration("ROLVI_CONTROLLER");
        CInputController reloaded;
        reloaded.load_configuration("ROLVI_CONTROLLER");
        expect_same(c, reloaded);
    }
}

} // namespace
