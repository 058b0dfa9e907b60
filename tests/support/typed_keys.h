#pragma once

#include <functional>
#include <string>

// Keys typed by a scripted player for the screens that wait for one, and a
// way to act when the game looks at its keyboard buffer.
//
// A key typed at a fixed time races the game: a screen empties the buffer
// before it asks, and a key that came too early is thrown away with the rest.
// Installed as the library's keyboard hooks, this module sees every time the
// game looks into its buffer, and a stand-in for clear_keybuf() (for the
// game's calls and the library's own) tells a drain apart. A typed key goes
// into the buffer only when a screen asks for one, however fast or slow the
// machine is:
//   - a readkey() takes the next typed key at once;
//   - a keypressed() outside a drain finds the next key from its second look
//     in a row on: a single look (a loop that empties the buffer, a check
//     that nothing is waiting) leaves it for the screen that waits next;
//   - once found, the key is in the buffer until it is read or drained, as a
//     real key would be: a wait that a key ends and a drain that swallows it
//     use it up.
//
// Key names: UP, DOWN, LEFT, RIGHT, ENTER, SPACE, ESC, A, N, Q, Y, 0 .. 9, BACKSPACE.

// Installs the hooks unless they are in place. Installing them empties the
// keyboard buffer and the key table, so call it before pressing anything (the
// test set-up, the scripted players and the drivers do). A test that puts
// hooks of its own in their place calls it again when it is done.
void install_typed_keys();

// Forgets the typed keys that no screen took and every watcher, and installs
// the hooks afresh, with an empty keyboard buffer and key table: how every
// test starts.
void reset_typed_keys();

// Types the named keys ("Y", or "9,A" for 9 and then A) for the next screens
// that wait for a key, each one once the one before it was used. Replaces the
// keys of an earlier call that no screen took.
void type_keys_later(const std::string &names);

// True while typed keys wait for a screen to take them.
bool typed_keys_waiting();

// Runs `watcher` every time the game looks at its keyboard buffer while no key
// is in it, until the watcher returns true. Every overlay of the game looks
// there as it opens, so a key held for one (F12, Esc) can be let go then.
void watch_keyboard_looks(std::function<bool()> watcher);

// Holds the key down in the library's key table until the game next looks at
// its keyboard buffer: for a key (F12, Esc) that the game reads from the table
// while it plays and that opens an overlay, which looks there as it opens.
void hold_key_until_looked_at(int scancode);

// The library's scancode and character of a key name; aborts on an unknown name.
int named_key_scancode(const std::string &name);
