#pragma once

#include "core/input_controller.h"
#include "support/typed_keys.h"

#include <functional>
#include <memory>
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
//              In play, ESC is held until the game asks whether to end,
//              and the next step waits for that question: play runs every
//              tick it owes first, all reading the key
//   !KEY       held at once, locked tick or not
//   WHEEL      the mouse wheel one step down
//   type:Y     Y is typed for the next screen that waits for a key (see
//              support/typed_keys.h): it reaches the game when that screen
//              asks, not before; type:9,A types 9 and then, for the screen
//              after it, A
//   mark       nothing; the step hook sees it
//   ENTER+type:Y   several in one reading: a menu that a key confirms reads
//              no more, so what answers the screen after it must come with it
// After ENTER or SPACE in a running menu, which confirm it, the next step is
// taken only once the menu has returned, at the next reading after that: a
// mark there sees what the choice did, however many ticks the menu still
// owed. (A key bound to a button confirms too, but the script cannot know the
// bindings: after one, a mark may come while the menu runs its last ticks.)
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
    // The next steps wait until the game looks at its keyboard buffer.
    void wait_for_look();

    std::vector<std::string> steps;
    size_t done = 0;
    int idle_left = 0;
    int held_scancode = 0;
    int last_device = 2;
    int wheel = 0;
    unsigned int last_key_frame = 0;
    // Shared with the keyboard watcher, which may outlive the player.
    std::shared_ptr<bool> waiting_for_look = std::make_shared<bool>(false);
};

