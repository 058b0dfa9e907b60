#pragma once

#include <allegro.h>

// Input bit set returned by CInputController::read_input_bits.
const int CTRL_UP = 0x01;
const int CTRL_DOWN = 0x02;
const int CTRL_LEFT = 0x04;
const int CTRL_RIGHT = 0x08;
const int CTRL_BUTTON1 = 0x100;
const int CTRL_BUTTON2 = 0x200;
const int CTRL_BUTTON3 = 0x400;
const int CTRL_BUTTON4 = 0x800;
const int CTRL_BUTTON5 = 0x1000;
const int CTRL_BUTTON6 = 0x2000;

// Number of key binding slots: 0-3 directions, 8-13 buttons 1-6, the rest
// only stored.
const int CONTROLLER_KEY_SLOTS = 15;

// The library's device state as read_input_bits sees it. The game always uses
// the library's own; tests put a fake in its place to move the mouse, which the
// library offers no way to do, and to hold keys and joystick buttons without
// a driver overwriting them.
class CInputDevices {
public:
    virtual ~CInputDevices() {}

    virtual void poll_keyboard_if_needed();
    virtual bool key_down(int scancode);  // scancode already checked against KEY_MAX

    virtual void poll_mouse_if_needed();
    virtual void mouse_mickeys(int *mickey_x, int *mickey_y);
    virtual int mouse_buttons();
    virtual int mouse_wheel();

    virtual void poll_joysticks();
    virtual const JOYSTICK_INFO *joystick(int index);  // index already checked against MAX_JOYSTICKS
};

// Switches the device state source; nullptr goes back to the library's own.
void set_input_devices(CInputDevices *devices);

// One player's input configuration, and the place where keyboard, mouse and
// joystick become game input.
class CInputController {
public:
    CInputController();
    ~CInputController();

    // Flipped directly by the options menu.
    bool use_keyboard;
    bool use_joystick;
    bool use_mouse;

    // Wheel position seen at the latest mouse reading of any controller;
    // NO_WHEEL_READING until the first one.
    static const int NO_WHEEL_READING = -666;
    static int last_wheel_position;

    void set_default_keys();
    void set_key(int scancode, int slot);
    int get_key(int slot) const;  // -1 for a slot outside 0..14

    void set_use_keyboard(bool on);
    void set_use_joystick(bool on);
    void set_use_mouse(bool on);
    void set_joystick_number(int number);   // ignored unless 0 <= number < num_joysticks
    void set_mouse_sensitivity(int mickeys);  // stores the absolute value

    int get_joystick_number() const;
    int get_mouse_sensitivity() const;

    int read_input_bits();

    // Into / from the given section of the library's current configuration
    // (the caller picks the file with set_config_file).
    void save_configuration(const char *section);
    void load_configuration(const char *section);

    // Interactive set-up screens written straight onto the screen from y 100
    // on, in the given font and colour; each returns after the player's last key.
    void setup_keyboard_screen(FONT *f, int colour);
    void setup_joystick_screen(FONT *f, int colour);
    void setup_mouse_screen(FONT *f, int colour);

private:
    int read_keyboard_bits(CInputDevices &devices) const;
    int read_mouse_bits(CInputDevices &devices);
    int read_joystick_bits(CInputDevices &devices) const;

    int key_val[CONTROLLER_KEY_SLOTS];
    int joy_num;
    int mouse_sens;
};
