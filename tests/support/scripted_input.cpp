#include "support/scripted_input.h"

#include "frontend/q_menu.h"

#include <allegro.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

struct NamedKey {
    const char *name;
    int scancode;
    int character;
};

const NamedKey KEYS[] = {
    {"UP", KEY_UP, 0},       {"DOWN", KEY_DOWN, 0},     {"LEFT", KEY_LEFT, 0}, {"RIGHT", KEY_RIGHT, 0},
    {"ENTER", KEY_ENTER, 13}, {"SPACE", KEY_SPACE, ' '}, {"ESC", KEY_ESC, 27}, {"A", KEY_A, 'a'},
    {"N", KEY_N, 'n'},       {"Q", KEY_Q, 'q'},         {"Y", KEY_Y, 'y'},     {"0", KEY_0, '0'},
    {"1", KEY_1, '1'},       {"2", KEY_2, '2'},         {"3", KEY_3, '3'},     {"4", KEY_4, '4'},
    {"5", KEY_5, '5'},       {"6", KEY_6, '6'},         {"7", KEY_7, '7'},     {"8", KEY_8, '8'},
    {"9", KEY_9, '9'},       {"BACKSPACE", KEY_BACKSPACE, 8},
};

const NamedKey &find_key(const std::string &name)
{
    for (const NamedKey &k : KEYS)
        if (name == k.name)
            return k;
    fprintf(stderr, "unknown key in the script: %s\n", name.c_str());
    abort();
}

// A menu locks the ticks whose frame counter lies within this of its last move.
const unsigned int MENU_LOCK_FRAMES = 2;

const int TYPE_DELAY_TICKS = 15;
const int MAX_TYPED = 16;
std::atomic<int> typed_keys[MAX_TYPED];
std::atomic<int> typed_count(0);
std::atomic<int> typed_next(0);
std::atomic<int> type_ticks_left(0);
bool typer_installed = false;

void type_key_callback()
{
    if (type_ticks_left > 0 && --type_ticks_left == 0) {
        simulate_keypress(typed_keys[typed_next]);
        if (++typed_next < typed_count)
            type_ticks_left = TYPE_DELAY_TICKS;
    }
}
END_OF_FUNCTION(type_key_callback)

} // namespace

void type_keys_later(const std::string &names)
{
    if (!typer_installed) {
        LOCK_FUNCTION(type_key_callback);
        install_int_ex(type_key_callback, BPS_TO_TIMER(30));
        typer_installed = true;
    }
    type_ticks_left = 0;
    int count = 0;
    std::istringstream list(names);
    std::string name;
    while (count < MAX_TYPED && std::getline(list, name, ',')) {
        const NamedKey &k = find_key(name);
        typed_keys[count++] = (k.scancode << 8) | k.character;
    }
    typed_count = count;
    typed_next = 0;
    type_ticks_left = TYPE_DELAY_TICKS;
}

int typed_keys_left()
{
    return typed_count - typed_next;
}

CScriptedInput::CScriptedInput(const std::string &script)
{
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
    }
    if (idle_left > 0) {
        idle_left--;
        return;
    }
    if (done >= steps.size() || waits_for_unlocked_tick(steps[done]) || (may_take && !may_take(steps[done])))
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
        held_scancode = find_key(part[0] == '!' ? part.substr(1) : part).scancode;
        key[held_scancode] = 1;
        last_key_frame = CQMenu::get_frame_counter();
    }
}
