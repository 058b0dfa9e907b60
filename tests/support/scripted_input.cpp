#include "support/scripted_input.h"

#include "frontend/q_menu.h"

#include <allegro.h>

#include <cstdlib>
#include <sstream>

namespace {

// A menu locks the ticks whose frame counter lies within this of its last move.
const unsigned int MENU_LOCK_FRAMES = 2;

// The keys that confirm a menu in any tick it does not lock, whatever the
// player's settings (a bound key, such as A, may be switched off).
bool confirms_a_menu(const std::string &name)
{
    return name == "ENTER" || name == "SPACE";
}

} // namespace

CScriptedInput::CScriptedInput(const std::string &script)
{
    install_typed_keys();
    std::istringstream words(script);
    std::string word;
    while (words >> word)
        steps.push_back(word);
}

CScriptedInput::~CScriptedInput()
{
    if (held_scancode)
        key[held_scancode] = 0;
}

void CScriptedInput::poll_keyboard_if_needed()
{
    device_polled(0);
}

void CScriptedInput::poll_mouse_if_needed()
{
    device_polled(1);
}

void CScriptedInput::poll_joysticks()
{
    device_polled(2);
    CInputDevices::poll_joysticks();
}

void CScriptedInput::device_polled(int device)
{
    if (device <= last_device)
        next_reading();
    last_device = device;
}

void CScriptedInput::mouse_mickeys(int *mickey_x, int *mickey_y)
{
    *mickey_x = 0;
    *mickey_y = 0;
}

int CScriptedInput::mouse_buttons()
{
    return 0;
}

int CScriptedInput::mouse_wheel()
{
    return wheel;
}

bool CScriptedInput::waits_for_unlocked_tick(const std::string &step) const
{
    if (step.rfind("idle:", 0) == 0 || step[0] == '!' || step == "mark" || step.rfind("type:", 0) == 0)
        return false;
    // The shared counter stands at 0 while no menu runs, so play is never held up.
    unsigned int frame = CQMenu::get_frame_counter();
    if (frame == 0)
        return false;
    return frame <= MENU_LOCK_FRAMES || frame - last_key_frame <= MENU_LOCK_FRAMES ||
           last_key_frame - frame <= MENU_LOCK_FRAMES;
}

void CScriptedInput::next_reading()
{
    if (held_scancode) {
        key[held_scancode] = 0;
        held_scancode = 0;
        // In the key's tick the menu read the frame counter after this player
        // did, and may have seen it one higher: a lock that the key started
        // counts from a frame no later than the present one.
        unsigned int frame = CQMenu::get_frame_counter();
        if (frame != 0)
            last_key_frame = frame;
    }
    if (idle_left > 0) {
        idle_left--;
        return;
    }
    if (done >= steps.size() || *waiting_for_look || waits_for_unlocked_tick(steps[done]) ||
        (may_take && !may_take(steps[done])))
        return;
    const std::string &step = steps[done++];
    std::istringstream parts(step);
    std::string part;
    while (std::getline(parts, part, '+'))
        take(part);
    if (on_step)
        on_step(step);
}

void CScriptedInput::take(const std::string &part)
{
    if (part.rfind("idle:", 0) == 0) {
        idle_left = atoi(part.c_str() + 5) - 1;
    } else if (part.rfind("type:", 0) == 0) {
        type_keys_later(part.substr(5));
    } else if (part == "WHEEL") {
        wheel--;
    } else if (part != "mark") {
        std::string name = part[0] == '!' ? part.substr(1) : part;
        int scancode = named_key_scancode(name);
        last_key_frame = CQMenu::get_frame_counter();
        bool in_menu = last_key_frame != 0;
        if (!in_menu && name == "ESC") {
            // Play runs every tick it owes after this one, all reading Esc,
            // and asks its question only after them.
            hold_key_until_looked_at(scancode);
            wait_for_look();
        } else {
            held_scancode = scancode;
            key[held_scancode] = 1;
            // A confirmed menu still runs the ticks it owes, and each reads
            // the devices; it looks into the keyboard buffer only on its way
            // out (its ticks look there only after a move or in a locked
            // tick, and this key came in neither).
            if (in_menu && confirms_a_menu(name))
                wait_for_look();
        }
    }
}

void CScriptedInput::wait_for_look()
{
    *waiting_for_look = true;
    std::shared_ptr<bool> waiting = waiting_for_look;
    watch_keyboard_looks([waiting] {
        *waiting = false;
        return true;
    });
}
