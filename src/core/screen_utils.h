#pragma once

#include <allegro.h>

// Blackens every second row (0, 2, 4 ...) of a screen-sized bitmap, so a text
// drawn over it stands out while the picture stays visible.
void draw_scanlines(BITMAP *bmp);

// Text centred on x with its top at y, over a shadow 3 pixels down and right.
void textout_centre_shadow(BITMAP *bmp, FONT *f, const char *text, int x, int y, int shadow_color,
                           int text_color);

// True while a key waits in the buffer, a mouse button is down or the first
// joystick's first button is held.
bool any_input_pressed();

// Brings the keyboard, mouse and joystick state up to date on drivers that
// need polling.
void poll_input_devices();

// "Please wait" over the middle of the screen, for the pauses while data loads.
void show_loading_line();

// Waits for a key, a mouse button or the first joystick's first button. Keys
// pressed in the first quarter second are thrown away, and so is the key that
// ends the wait.
void wait_for_input();

// Saves the screen as prefix + hexadecimal number + "." + extension, using the
// first name from `first` on that does not exist yet (4096 tries; when all
// exist the last one is overwritten). Returns true when the file was written.
bool save_screenshot(const char *prefix, int first, const char *extension);
