#pragma once

// The keyboard and mouse as the map editor reads them: the library's own state
// and keyboard buffer. A test hands the editor a scripted stand-in instead.
class CEditorInput {
public:
    CEditorInput() {}
    virtual ~CEditorInput() {}

    virtual bool key_down(int scancode);
    virtual bool shift_held();
    // True while a key press waits in the keyboard buffer.
    virtual bool key_waiting();
    // Takes the next key press from the buffer, waiting for one: the library's
    // readkey value (scan code in the high byte).
    virtual int read_key();
    virtual void clear_keys();

    // Bit 1 left, bit 2 right, bit 4 middle.
    virtual int buttons();
    virtual int pointer_x();
    virtual int pointer_y();
    virtual int wheel();

    // Lets drivers that need it update the state above.
    virtual void poll();
    // Returns once no mouse button is held.
    virtual void wait_for_buttons_released();
};
