// The keyboard, mouse and joystick set-up screens, answered by typed keys.

#include "core/input_controller.h"
#include "support/scripted_input.h"
#include "support/screen_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Uses the real screen and keyboard. num_joysticks is the library's global, so it is saved here
// and put back in TearDown because tests overwrite it.
class SetupScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_screen();
        install_keyboard();
        clear_bitmap(screen);
        colour = makecol(0, 255, 255);
        line_height = text_height(font);
        saved_joysticks = num_joysticks;
    }

    void TearDown() override { num_joysticks = saved_joysticks; }

    // Line k of a set-up screen, drawn from x 0.
    bool shows_line(int k, const char *text, int line_colour)
    {
        // Using half the text's width as the centre places the text from x 0. Line k starts at y
        // 100, and each further line is one font height lower.
        return shows_centred_text(screen, font, text, text_length(font, text) / 2, 100 + k * line_height,
                                  line_colour);
    }

    CInputController controller;
    int colour = 0;
    int line_height = 0;
    int saved_joysticks = 0;
};

TEST_F(SetupScreens, KeyboardTakesTheFourDirectionsAndAnyKeyCounts)
{
    // Slot 0 ending as ESC shows that this earlier key is discarded, not taken as the first
    // answer.
    simulate_keypress(KEY_Q << 8 | 'q');  // pressed before the screen: no answer
    // ESC and a repeated LEFT are accepted as the four direction answers; N is the closing key.
    type_keys_later("ESC,LEFT,LEFT,LEFT,N");
    controller.setup_keyboard_screen(font, colour);

    EXPECT_EQ(controller.get_key(0), KEY_ESC);
    EXPECT_EQ(controller.get_key(1), KEY_LEFT);
    EXPECT_EQ(controller.get_key(2), KEY_LEFT);
    EXPECT_EQ(controller.get_key(3), KEY_LEFT);
    // Slot 8 keeps its default, since only the directions are asked for.
    EXPECT_EQ(controller.get_key(8), KEY_A);
    // No typed key left means the screen waited for N; keypressed being false means nothing
    // remains in the keyboard buffer.
    EXPECT_FALSE(typed_keys_waiting()) << "returned before the closing key";
    EXPECT_FALSE(keypressed());
    EXPECT_TRUE(shows_line(0, "-- Keyboard configuration--", colour));
    EXPECT_TRUE(shows_line(5, "Press key for 'RIGHT' ", colour));
    EXPECT_TRUE(shows_line(7, "Done. Press any key...   ", colour));
}

TEST_F(SetupScreens, MouseSensitivityByDigitAndAnyOtherKeyKeepsIt)
{
    struct Case {
        const char *keys;
        int sensitivity;
    } cases[] = {{"1,A", 40}, {"6,A", 10}, {"8,A", 1}, {"9,A", 0}, {"0,A", 33}, {"ESC,A", 33}};
    for (const Case &c : cases) {
        CInputController mouse;
        mouse.set_mouse_sensitivity(33);
        type_keys_later(c.keys);
        mouse.setup_mouse_screen(font, colour);
        EXPECT_EQ(mouse.get_mouse_sensitivity(), c.sensitivity) << c.keys;
        EXPECT_FALSE(typed_keys_waiting()) << c.keys << ": returned before the closing key";
        EXPECT_FALSE(keypressed());
    }
    // Checked after the loop, so these lines come from the last case's screen.
    EXPECT_TRUE(shows_line(2, "Press a key number from 1..9 to choose sensitiviness", colour));
    EXPECT_TRUE(shows_line(5, "Done. Press any key...   ", colour));
}

TEST_F(SetupScreens, WithoutAJoystickTheScreenSaysSoInRedAndChangesNothing)
{
    num_joysticks = 0;
    type_keys_later("A");
    controller.setup_joystick_screen(font, colour);
    EXPECT_EQ(controller.get_joystick_number(), 0);
    EXPECT_FALSE(typed_keys_waiting()) << "returned before the closing key";
    // Only the error title is red; the prompt keeps the given colour.
    EXPECT_TRUE(shows_line(0, "-- Error: Joystick not found! --", makecol(255, 0, 0)));
    EXPECT_TRUE(shows_line(1, "Press any key...", colour));
}

TEST_F(SetupScreens, TheJoystickIsChosenByDigitAndNeedsNoCalibrationHere)
{
    // Sticks without a driver: their entries ask for no calibration. Every
    // case starts from another stick than the one it ends on.
    struct Case {
        int sticks;
        int before;
        const char *keys;
        int chosen;
        // The screen line that names the chosen stick: 2 when a single stick skips the question, 4
        // otherwise.
        int named_line;
    } cases[] = {
        {1, 1, "A", 0, 2},       // one stick: no question
        {3, 2, "2,A", 1, 4},
        {2, 1, "3,A", 0, 4},     // no third stick: the first
        {2, 1, "ESC,A", 0, 4},
    };
    for (const Case &c : cases) {
        // Cleared so that text from the previous case cannot satisfy shows_line.
        clear_bitmap(screen);
        CInputController stick;
        // set_joystick_number refuses numbers at or above the installed count. The count is
        // therefore raised to set the starting stick, and only then lowered to the case's count.
        num_joysticks = MAX_JOYSTICKS;
        stick.set_joystick_number(c.before);
        ASSERT_EQ(stick.get_joystick_number(), c.before);
        num_joysticks = c.sticks;
        type_keys_later(c.keys);
        stick.setup_joystick_screen(font, colour);
        EXPECT_EQ(stick.get_joystick_number(), c.chosen) << c.keys;
        // The screen counts from one, so index 1 is shown as joystick number 2.
        std::string named = "We will use joystick number " + std::to_string(c.chosen + 1);
        EXPECT_TRUE(shows_line(c.named_line, named.c_str(), colour)) << c.keys;
        EXPECT_TRUE(shows_line(c.named_line + 2, "Done. Press any key...   ", colour)) << c.keys;
        EXPECT_FALSE(typed_keys_waiting()) << c.keys << ": returned before the closing key";
        EXPECT_FALSE(keypressed());
    }
}

}  // namespace
