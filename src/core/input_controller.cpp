/*
 * Turns keyboard, mouse and joystick state into one mask of CTRL_ bits. CInputDevices wraps the
 * input library's globals and poll calls, and set_input_devices swaps the instance every
 * controller reads through. CInputController holds the key bindings, device switches, joystick
 * number and mouse sensitivity. It ORs the bits of each enabled device in read_input_bits and
 * writes or reads those settings in a config section. The last wheel position is static, so all
 * controllers share it.
 */
#include "core/input_controller.h"

#include "core/config/clamped_config_int.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Ties a key slot to the control bit that a held key in that slot sets.
struct SlotBit {
    int slot;
    int bit;
};

// Slots 4 to 7 and 14 drive nothing and are not read.
const SlotBit KEY_SLOT_BITS[] = {
    {0, CTRL_UP},       {1, CTRL_DOWN},     {2, CTRL_LEFT},     {3, CTRL_RIGHT},    {8, CTRL_BUTTON1},
    {9, CTRL_BUTTON2},  {10, CTRL_BUTTON3}, {11, CTRL_BUTTON4}, {12, CTRL_BUTTON5}, {13, CTRL_BUTTON6},
};

// These are {slot, scancode} pairs; slots not listed keep the 0 the constructor gives them.
const int DEFAULT_KEYS[][2] = {
    {0, KEY_UP}, {1, KEY_DOWN}, {2, KEY_LEFT}, {3, KEY_RIGHT}, {8, KEY_A},
    {9, KEY_S},  {10, KEY_D},   {11, KEY_Z},   {12, KEY_X},    {13, KEY_C},
};

const int JOYSTICK_BUTTON_BITS[] = {CTRL_BUTTON1, CTRL_BUTTON2, CTRL_BUTTON3,
                                    CTRL_BUTTON4, CTRL_BUTTON5, CTRL_BUTTON6};
// Bounds the loop in read_joystick_bits to the six entries of JOYSTICK_BUTTON_BITS.
const int JOYSTICK_BUTTONS_READ = 6;

CInputDevices library_devices;
// Every controller reads through this; a null passed to set_input_devices points it back at
// library_devices.
CInputDevices *active_devices = &library_devices;

bool valid_slot(int slot)
{
    return slot >= 0 && slot < CONTROLLER_KEY_SLOTS;
}

} // namespace

void CInputDevices::poll_keyboard_if_needed()
{
    if (keyboard_needs_poll())
        poll_keyboard();
}

bool CInputDevices::key_down(int scancode)
{
    // No range check here: read_keyboard_bits keeps the scancode within 0 to KEY_MAX - 1.
    return key[scancode] != 0;
}

void CInputDevices::poll_mouse_if_needed()
{
    if (mouse_needs_poll())
        poll_mouse();
}

void CInputDevices::mouse_mickeys(int *mickey_x, int *mickey_y)
{
    get_mouse_mickeys(mickey_x, mickey_y);
}

int CInputDevices::mouse_buttons()
{
    return mouse_b;
}

int CInputDevices::mouse_wheel()
{
    return mouse_z;
}

void CInputDevices::poll_joysticks()
{
    poll_joystick();
}

const JOYSTICK_INFO *CInputDevices::joystick(int index)
{
    // No range check here: read_joystick_bits keeps the index below MAX_JOYSTICKS.
    return &joy[index];
}

void set_input_devices(CInputDevices *devices)
{
    active_devices = devices ? devices : &library_devices;
}

// Starts with no reading, so the first mouse read sets no wheel button.
int CInputController::last_wheel_position = CInputController::NO_WHEEL_READING;

CInputController::CInputController()
    : use_keyboard(true), use_joystick(false), use_mouse(true), key_val(), joy_num(0), mouse_sens(10)
{
    set_default_keys();
}

CInputController::~CInputController() {}

void CInputController::set_default_keys()
{
    for (const auto &slot_key : DEFAULT_KEYS)
        key_val[slot_key[0]] = slot_key[1];
}

void CInputController::set_key(int scancode, int slot)
{
    if (valid_slot(slot))
        key_val[slot] = scancode;
}

int CInputController::get_key(int slot) const
{
    return valid_slot(slot) ? key_val[slot] : -1;
}

void CInputController::set_use_keyboard(bool on)
{
    use_keyboard = on;
}

void CInputController::set_use_joystick(bool on)
{
    use_joystick = on;
}

void CInputController::set_use_mouse(bool on)
{
    use_mouse = on;
}

void CInputController::set_joystick_number(int number)
{
    // A negative number, or one not below num_joysticks, leaves the old one.
    if (number >= 0 && number < num_joysticks)
        joy_num = number;
}

// Stores the size of the value: -5 stores 5, and INT_MIN stores INT_MAX.
void CInputController::set_mouse_sensitivity(int mickeys)
{
    // The most negative int has no positive counterpart; the nearest will do.
    mouse_sens = mickeys < 0 ? -std::max(mickeys, -INT_MAX) : mickeys;
}

int CInputController::get_joystick_number() const
{
    return joy_num;
}

int CInputController::get_mouse_sensitivity() const
{
    return mouse_sens;
}

// Each enabled device adds its bits, so a control held on two devices shows once.
int CInputController::read_input_bits()
{
    CInputDevices &devices = *active_devices;
    int bits = 0;
    if (use_keyboard)
        bits |= read_keyboard_bits(devices);
    if (use_mouse)
        bits |= read_mouse_bits(devices);
    if (use_joystick)
        bits |= read_joystick_bits(devices);
    return bits;
}

int CInputController::read_keyboard_bits(CInputDevices &devices) const
{
    devices.poll_keyboard_if_needed();
    int bits = 0;
    for (const SlotBit &slot_bit : KEY_SLOT_BITS) {
        // A binding from a hand-edited file may lie outside the key table:
        // such a key is never held.
        int scancode = key_val[slot_bit.slot];
        if (scancode >= 0 && scancode < KEY_MAX && devices.key_down(scancode))
            bits |= slot_bit.bit;
    }
    return bits;
}

int CInputController::read_mouse_bits(CInputDevices &devices)
{
    int mickey_x = 0;
    int mickey_y = 0;
    devices.poll_mouse_if_needed();
    devices.mouse_mickeys(&mickey_x, &mickey_y);

    // A negative sensitivity can only come from a hand-edited file; it counts
    // as its size, as set_mouse_sensitivity would have stored it.
    long long sens = mouse_sens < 0 ? -static_cast<long long>(mouse_sens) : mouse_sens;
    int bits = 0;
    // Movement must exceed the sensitivity: with 10, a move of -11 sets CTRL_LEFT and one of -10
    // sets nothing. The long long keeps the negation of INT_MIN in range.
    if (mickey_x < -sens)
        bits |= CTRL_LEFT;
    if (mickey_x > sens)
        bits |= CTRL_RIGHT;
    if (mickey_y < -sens)
        bits |= CTRL_UP;
    if (mickey_y > sens)
        bits |= CTRL_DOWN;

    int buttons = devices.mouse_buttons();
    // The three lowest button bits map to BUTTON1 to BUTTON3.
    if (buttons & 1)
        bits |= CTRL_BUTTON1;
    if (buttons & 2)
        bits |= CTRL_BUTTON2;
    if (buttons & 4)
        bits |= CTRL_BUTTON3;

    int wheel = devices.mouse_wheel();
    if (last_wheel_position != NO_WHEEL_READING) {
        // One bit is set per read however far the wheel turned: last 3 and now 1 sets BUTTON4,
        // last 3 and now 5 sets BUTTON5.
        if (last_wheel_position > wheel)
            bits |= CTRL_BUTTON4;
        else if (last_wheel_position < wheel)
            bits |= CTRL_BUTTON5;
    }
    // Kept only while the mouse is read, so once the mouse is switched back on, the first read
    // compares with the position seen last.
    last_wheel_position = wheel;
    return bits;
}

int CInputController::read_joystick_bits(CInputDevices &devices) const
{
    devices.poll_joysticks();
    // A number from a hand-edited file may lie outside the joystick table:
    // such a stick reads as nothing pressed.
    if (joy_num < 0 || joy_num >= MAX_JOYSTICKS)
        return 0;

    const JOYSTICK_INFO &stick = *devices.joystick(joy_num);
    // Only the first stick's first two axes steer; d1 is the left or up flag and d2 the right or
    // down flag, as the bits below show.
    const JOYSTICK_AXIS_INFO &horizontal = stick.stick[0].axis[0];
    const JOYSTICK_AXIS_INFO &vertical = stick.stick[0].axis[1];
    int bits = 0;
    if (horizontal.d1)
        bits |= CTRL_LEFT;
    if (horizontal.d2)
        bits |= CTRL_RIGHT;
    if (vertical.d1)
        bits |= CTRL_UP;
    if (vertical.d2)
        bits |= CTRL_DOWN;

    int buttons = std::min(stick.num_buttons, JOYSTICK_BUTTONS_READ);
    for (int n = 0; n < buttons; n++) {
        if (stick.button[n].b)
            bits |= JOYSTICK_BUTTON_BITS[n];
    }
    return bits;
}

namespace {

void key_slot_name(char *out, size_t size, int slot)
{
    // Names key_val_0, key_val_1 and so on; 32 bytes hold the name for any int slot.
    snprintf(out, size, "key_val_%d", slot);
}

} // namespace

void CInputController::save_configuration(const char *section)
{
    set_config_int(section, "use_keyboard", use_keyboard ? 1 : 0);
    set_config_int(section, "use_joystick", use_joystick ? 1 : 0);
    set_config_int(section, "use_mouse", use_mouse ? 1 : 0);
    char name[32];
    for (int slot = 0; slot < CONTROLLER_KEY_SLOTS; slot++) {
        key_slot_name(name, sizeof name, slot);
        set_config_int(section, name, key_val[slot]);
    }
    set_config_int(section, "joy_num", joy_num);
    set_config_int(section, "mouse_sens", mouse_sens);
}

void CInputController::load_configuration(const char *section)
{
    // Values are kept as read, even odd ones, so that saving writes back what
    // the file held; reading the devices guards against them. A number beyond
    // an int reads as the nearest int, not as whatever bits of it fit.
    use_keyboard = get_clamped_config_int(section, "use_keyboard", use_keyboard ? 1 : 0) != 0;
    // Any nonzero value switches the device on.
    use_joystick = get_clamped_config_int(section, "use_joystick", use_joystick ? 1 : 0) != 0;
    use_mouse = get_clamped_config_int(section, "use_mouse", use_mouse ? 1 : 0) != 0;
    char name[32];
    for (int slot = 0; slot < CONTROLLER_KEY_SLOTS; slot++) {
        key_slot_name(name, sizeof name, slot);
        // The value held stands as the default, so a key missing from the section keeps it.
        key_val[slot] = get_clamped_config_int(section, name, key_val[slot]);
    }
    joy_num = get_clamped_config_int(section, "joy_num", joy_num);
    mouse_sens = get_clamped_config_int(section, "mouse_sens", mouse_sens);
}
