// The set-up screens of CInputController.
#include "core/input_controller.h"

namespace {

const int FIRST_LINE_Y = 100;
const int ESC_CHARACTER = 27;

// Key 1 is the largest movement threshold, key 9 makes any movement count.
const int MOUSE_SENSITIVITY_BY_KEY[9] = {40, 30, 25, 20, 15, 10, 5, 1, 0};

// Lines are counted from y 100 in steps of the font's height.
class CSetupScreen {
public:
    // The font height is measured once here and reused for every line this screen draws.
    CSetupScreen(FONT *f, int colour) : f(f), colour(colour), h(text_height(f)) {}

    void line(int k, const char *text) const { line_in(k, text, colour); }
    void error_line(int k, const char *text) const { line_in(k, text, makecol(255, 0, 0)); }
    void number_line(int k, const char *format, int number) const
    {
        // The format gets exactly one int, used for joystick counts and the 1-based joystick
        // number.
        textprintf_ex(screen, f, 0, FIRST_LINE_Y + k * h, colour, -1, format, number);
    }

private:
    void line_in(int k, const char *text, int line_colour) const
    {
        // A background of -1 draws the text without filling behind it, so a shorter line over a
        // longer one leaves the old tail visible.
        textout_ex(screen, f, text, 0, FIRST_LINE_Y + k * h, line_colour, -1);
    }

    FONT *f;
    int colour;
    int h;
};

// No key pressed before the screen opened is taken as an answer.
void open_screen(bool with_rest)
{
    // The buffer is emptied, and after the optional 10 ms pause anything that arrived meanwhile is
    // read and dropped as well.
    clear_keybuf();
    if (with_rest)
        rest(10);
    while (keypressed())
        readkey();
}

int read_scancode()
{
    // readkey packs the scan code into the high byte and the ASCII character into the low byte.
    return readkey() >> 8;
}

int read_character()
{
    return readkey() & 0xff;
}

void finish_with_any_key(const CSetupScreen &lines, int k)
{
    // Keys already buffered are dropped, so the screen waits for a new press rather than one typed
    // during set-up.
    clear_keybuf();
    rest(10);
    lines.line(k, "Done. Press any key...   ");
    readkey();
}

} // namespace

void CInputController::setup_keyboard_screen(FONT *f, int colour)
{
    CSetupScreen lines(f, colour);
    open_screen(true);
    lines.line(0, "-- Keyboard configuration--");
    const char *questions[4] = {"Press key for 'UP'", "Press key for 'DOWN' ", "Press key for 'LEFT' ",
                                "Press key for 'RIGHT' "};
    for (int slot = 0; slot < 4; slot++) {
        lines.line(2 + slot, questions[slot]);
        // Only the four direction slots are asked for; the button slots keep their bindings. Any
        // key, ESC included, is taken as the new binding.
        key_val[slot] = read_scancode();
    }
    finish_with_any_key(lines, 7);
}

void CInputController::setup_joystick_screen(FONT *f, int colour)
{
    CSetupScreen lines(f, colour);
    open_screen(false);
    // With no joystick, joy_num and calibration are left as they were.
    if (num_joysticks == 0) {
        lines.error_line(0, "-- Error: Joystick not found! --");
        lines.line(1, "Press any key...");
        readkey();
        return;
    }

    lines.line(0, "-- Joystick configuration--");
    int current = 2;
    if (num_joysticks == 1) {
        joy_num = 0;
    } else {
        lines.number_line(2, "You have %d joysticks", num_joysticks);
        lines.number_line(3, "Wich one to use? (Press number 1..%d)", num_joysticks);
        int c = read_character();
        // Keys '2' to '9' select indexes 1 to 8, and any other key selects 0. An index past the
        // last joystick also falls back to 0, so with two joysticks, pressing '5' gives index 4
        // and then 0.
        int index = c >= '2' && c <= '9' ? c - '1' : 0;
        joy_num = index < num_joysticks ? index : 0;
        current = 4;
    }
    lines.number_line(current, "We will use joystick number %d", joy_num + 1);

    // The library clears the calibrate flag only when calibration has finished, so this loop takes
    // one stage per pass and moves down two lines each time. ESC leaves with the joystick still
    // uncalibrated and without the closing line.
    while (joy[joy_num].flags & JOYFLAG_CALIBRATE) {
        lines.line(current + 1, calibrate_joystick_name(joy_num));
        current += 2;
        lines.line(current, "And press any key.");
        if (read_character() == ESC_CHARACTER)
            return;
        if (calibrate_joystick(joy_num) != 0) {
            lines.error_line(current + 1, "Error calibrating joystick!");
            lines.line(current + 2, "Press any key...");
            readkey();
            return;
        }
    }
    finish_with_any_key(lines, current + 2);
}

void CInputController::setup_mouse_screen(FONT *f, int colour)
{
    CSetupScreen lines(f, colour);
    open_screen(false);
    lines.line(0, "--Mouse configuration--");
    lines.line(2, "Press a key number from 1..9 to choose sensitiviness");
    lines.line(3, "1 = minimum to 9 = maximum");
    lines.line(4, "Any other key to cancel.");
    int c = read_character();
    // Key '1' stores threshold 40 and '9' stores 0. Any other key keeps the old value but still
    // shows the closing line.
    if (c >= '1' && c <= '9')
        mouse_sens = MOUSE_SENSITIVITY_BY_KEY[c - '1'];
    lines.line(5, "Done. Press any key...   ");
    clear_keybuf();
    rest(10);
    readkey();
}
