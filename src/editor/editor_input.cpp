/*
 * Forwards each CEditorInput call to the library's global keyboard and mouse state. The editor
 * reads input only through this interface, so a subclass can replace any of these readings.
 */
#include "editor/editor_input.h"

#include <allegro.h>

bool CEditorInput::key_down(int scancode)
{
    return key[scancode] != 0;
}

bool CEditorInput::shift_held()
{
    // True if either shift key is held, as reported by the library's shift flags.
    return (key_shifts & KB_SHIFT_FLAG) != 0;
}

bool CEditorInput::key_waiting()
{
    return keypressed() != 0;
}

int CEditorInput::read_key()
{
    return readkey();
}

void CEditorInput::clear_keys()
{
    clear_keybuf();
}

int CEditorInput::buttons()
{
    return mouse_b;
}

int CEditorInput::pointer_x()
{
    return mouse_x;
}

int CEditorInput::pointer_y()
{
    return mouse_y;
}

int CEditorInput::wheel()
{
    return mouse_z;
}

void CEditorInput::poll()
{
    if (keyboard_needs_poll())
        poll_keyboard();
    if (mouse_needs_poll())
        poll_mouse();
}

// The mouse is polled inside the loop because on drivers that need polling, mouse_b would
// otherwise never change and the loop would not end.
void CEditorInput::wait_for_buttons_released()
{
    while (mouse_b != 0) {
        if (mouse_needs_poll())
            poll_mouse();
        // A short sleep instead of spinning: the button is held by a hand.
        rest(1);
    }
}
