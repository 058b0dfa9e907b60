#include "support/typed_keys.h"

#include <allegro.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <sstream>
#include <vector>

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
    fprintf(stderr, "unknown key name: %s\n", name.c_str());
    abort();
}

std::mutex state_lock;
std::deque<int> typed;  // readkey() values, the next first
// The next typed key is in the buffer: a look found it there.
bool shown = false;
// Looks in a row, outside a drain, that found no key: one is a check that
// the buffer is empty, a second one is a wait.
int empty_looks = 0;
// Set while clear_keybuf() empties the buffer through the hooks.
bool draining = false;
std::vector<std::function<bool()>> watchers;
// Set while the hooks look at the library's own buffer, which calls them again.
bool looking_at_buffer = false;
// Whether the library's keyboard hooks are this module's: a test may put
// hooks of its own in their place for a while.
bool hooks_installed = false;

void run_watchers()
{
    std::vector<std::function<bool()>> current;
    {
        std::lock_guard<std::mutex> hold(state_lock);
        current.swap(watchers);
    }
    std::vector<std::function<bool()>> going_on;
    for (std::function<bool()> &watcher : current)
        if (!watcher())
            going_on.push_back(std::move(watcher));
    std::lock_guard<std::mutex> hold(state_lock);
    watchers.insert(watchers.begin(), going_on.begin(), going_on.end());
}

int keypressed_hook()
{
    if (looking_at_buffer)
        return FALSE;
    run_watchers();
    std::lock_guard<std::mutex> hold(state_lock);
    if (typed.empty())
        return FALSE;
    if (shown)
        return TRUE;
    // A drain, or a single look that the buffer is empty, does not take the
    // key that a screen will wait for.
    if (draining || ++empty_looks < 2)
        return FALSE;
    shown = true;
    return TRUE;
}

bool library_buffer_holds_a_key()
{
    looking_at_buffer = true;
    bool held = keypressed();
    looking_at_buffer = false;
    return held;
}

int readkey_hook()
{
    run_watchers();
    for (;;) {
        {
            // A reading that waits takes the next key at once; after a look
            // that showed it, the key is read as it stands in the buffer.
            std::lock_guard<std::mutex> hold(state_lock);
            if (!typed.empty()) {
                int value = typed.front();
                typed.pop_front();
                shown = false;
                empty_looks = 0;
                return value;
            }
        }
        // Nothing typed: wait as the library's own readkey() does, for a key
        // from its keyboard driver, or give 0 when there is none.
        if (!keyboard_driver)
            return 0;
        if (library_buffer_holds_a_key())
            return readkey();
        rest(1);
    }
}

}  // namespace

// Stands in for the library's clear_keybuf() in the test programs, for the
// game's calls and the library's own, so that a drain is known for what it is.
extern "C" void clear_keybuf(void)
{
    using Clear = void (*)(void);
    static Clear library_clear = reinterpret_cast<Clear>(dlsym(RTLD_NEXT, "clear_keybuf"));
    {
        std::lock_guard<std::mutex> hold(state_lock);
        draining = true;
    }
    library_clear();
    std::lock_guard<std::mutex> hold(state_lock);
    draining = false;
    empty_looks = 0;
}

// Stands in for the library's install_keyboard_hooks() in the test programs,
// so that this module knows whether its hooks are the ones in place.
extern "C" void install_keyboard_hooks(int (*keypressed)(void), int (*readkey)(void))
{
    using Install = void (*)(int (*)(void), int (*)(void));
    static Install library_install = reinterpret_cast<Install>(dlsym(RTLD_NEXT, "install_keyboard_hooks"));
    library_install(keypressed, readkey);
    hooks_installed = keypressed == keypressed_hook && readkey == readkey_hook;
}

void install_typed_keys()
{
    if (!hooks_installed)
        install_keyboard_hooks(keypressed_hook, readkey_hook);
}

void reset_typed_keys()
{
    {
        std::lock_guard<std::mutex> hold(state_lock);
        typed.clear();
        watchers.clear();
        shown = false;
        empty_looks = 0;
    }
    install_keyboard_hooks(keypressed_hook, readkey_hook);
}

void type_keys_later(const std::string &names)
{
    install_typed_keys();
    std::deque<int> keys;
    std::istringstream list(names);
    std::string name;
    while (std::getline(list, name, ',')) {
        const NamedKey &k = find_key(name);
        keys.push_back((k.scancode << 8) | k.character);
    }
    std::lock_guard<std::mutex> hold(state_lock);
    typed.swap(keys);
    shown = false;
    empty_looks = 0;
}

bool typed_keys_waiting()
{
    std::lock_guard<std::mutex> hold(state_lock);
    return !typed.empty();
}

void watch_keyboard_looks(std::function<bool()> watcher)
{
    install_typed_keys();
    std::lock_guard<std::mutex> hold(state_lock);
    watchers.push_back(std::move(watcher));
}

void hold_key_until_looked_at(int scancode)
{
    key[scancode] = 1;
    watch_keyboard_looks([scancode] {
        key[scancode] = 0;
        return true;
    });
}

int named_key_scancode(const std::string &name)
{
    return find_key(name).scancode;
}
