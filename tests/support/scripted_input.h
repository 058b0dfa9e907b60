#pragma once

#include "core/input_controller.h"

#include <functional>
#include <string>
#include <vector>

// A scripted player for the menus and the game. Install it with
// set_input_devices; each reading of the input devices (one per logic tick of
// a menu or of play) takes one step of the script, a list of steps separated
// by blanks:
//   idle:N     N readings with nothing pressed
//   UP, DOWN, LEFT, RIGHT, ENTER, SPACE, ESC, A, N, Q, Y, 0 .. 9, BACKSPACE
//              the key is held for one reading, written straight into the
//              library's key table as its keyboard driver would. In a running
//              menu the key waits for a tick that the menu does not lock (a
//              menu ignores the two ticks after its start and after a move),
//              so scripts do not depend on how fast the machine is
//   !KEY       held at once, locked tick or not
//   WHEEL      the mouse wheel one step down
//   type:Y     Y reaches the keyboard buffer half a second later, for the
//              screens that wait for a typed key; type:9,A types 9 and then,
//              half a second later, A
//   mark       nothing; the step hook sees it
//   ENTER+type:Y   several in one reading: a menu that a key confirms reads
//              no more, so what answers the screen after it must come with it
// Mouse movement and buttons stay still; the joystick is the library's.
class CScriptedInput : public CInputDevices {
public:
    explicit CScriptedInput(const std::string &script);
    ~CScriptedInput() override;

    void poll_keyboard_if_needed() override;
    void poll_mouse_if_needed() override;
    void poll_joysticks() override;
    void mouse_mickeys(int *mickey_x, int *mickey_y) override;
    int mouse_buttons() override;
    int mouse_wheel() override;

    size_t steps_done() const { return done; }
    size_t step_count() const { return steps.size(); }

    // Called with every step as it is taken.
    std::function<void(const std::string &)> on_step;
    // Asked before a step is taken: a step it refuses waits, and the reading
    // passes with nothing pressed, as on a locked tick.
    std::function<bool(const std::string &)> may_take;

private:
    // Devices are read in the order keyboard, mouse, joystick: a device not
    // after the one read last starts a new reading.
    void device_polled(int device);
    void next_reading();
    bool waits_for_unlocked_tick(const std::string &step) const;
    void take(const std::string &part);

    std::vector<std::string> steps;
    size_t done = 0;
    int idle_left = 0;
    int held_scancode = 0;
    int last_device = 2;
    int wheel = 0;
    unsigned int last_key_frame = 0;
};

// Types the named keys (as in type: above, "9,A") one after another, the first
// half a second from now, from the library's timer thread.
void type_keys_later(const std::string &names);

// Keys of the last type_keys_later not typed yet: a screen that returned while
// some are left did not wait for them.
int typed_keys_left();
