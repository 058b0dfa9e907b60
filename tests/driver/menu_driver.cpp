// Test-only player for whole-program runs: the game exactly as rolvi runs it,
// with a script pressing the keys. It is never part of the game.
//
//   rolvi_menu_driver SCRIPT [rolvi's options...]
//
// SCRIPT is a list of steps separated by blanks, taken one per reading of the
// input devices (every logic tick of a menu or of play):
//   idle:N    N readings with nothing pressed
//   UP, DOWN, ENTER, SPACE, ESC, A ...   the key is held for one reading
//   type:Y    the key Y reaches the keyboard buffer half a second later, for
//             the questions that wait for a typed key; type:9,A types 9,
//             then A half a second after it
//   ENTER+type:Y   both in one reading: a menu that a key confirms reads no
//             more, so what answers the screen after it must come with it
// Keys are written straight into the library's key table, as its keyboard
// driver would. When the script has run out, nothing more is pressed.
//
// Copy the driver into a folder with the data files: the game looks for
// "levels" beside the program.

#include "core/input_controller.h"
#include "core/program_entry.h"

#include <allegro.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct NamedKey {
    const char *name;
    int scancode;
    int character;
};

const NamedKey KEYS[] = {
    {"UP", KEY_UP, 0},       {"DOWN", KEY_DOWN, 0},   {"LEFT", KEY_LEFT, 0}, {"RIGHT", KEY_RIGHT, 0},
    {"ENTER", KEY_ENTER, 13}, {"SPACE", KEY_SPACE, ' '}, {"ESC", KEY_ESC, 27}, {"A", KEY_A, 'a'},
    {"N", KEY_N, 'n'},       {"Y", KEY_Y, 'y'},       {"1", KEY_1, '1'},     {"2", KEY_2, '2'},
    {"6", KEY_6, '6'},       {"9", KEY_9, '9'},
};

const NamedKey *find_key(const std::string &name)
{
    for (const NamedKey &k : KEYS)
        if (name == k.name)
            return &k;
    fprintf(stderr, "unknown key in the script: %s\n", name.c_str());
    exit(2);
}

// Typed keys wait on the library's timer thread, so that each arrives while
// the game waits in readkey, after the game has emptied the buffer.
const int TYPE_DELAY_TICKS = 15;
const int MAX_TYPED = 8;
std::atomic<int> typed_keys[MAX_TYPED];
std::atomic<int> typed_count(0);
std::atomic<int> typed_next(0);
std::atomic<int> type_ticks_left(0);

void type_key_callback()
{
    if (type_ticks_left > 0 && --type_ticks_left == 0) {
        simulate_keypress(typed_keys[typed_next]);
        if (++typed_next < typed_count)
            type_ticks_left = TYPE_DELAY_TICKS;
    }
}
END_OF_FUNCTION(type_key_callback)

class CScriptDevices : public CInputDevices {
public:
    explicit CScriptDevices(const std::string &script)
    {
        std::istringstream words(script);
        std::string word;
        while (words >> word)
            steps.push_back(word);
    }

    // Every reading polls the keyboard, the mouse or both: one step each.
    void poll_keyboard_if_needed() override
    {
        next_step();
        keyboard_stepped = true;
        CInputDevices::poll_keyboard_if_needed();
    }

    void poll_mouse_if_needed() override
    {
        if (!keyboard_stepped)
            next_step();
        keyboard_stepped = false;
        CInputDevices::poll_mouse_if_needed();
    }

    size_t steps_done() const { return done; }
    size_t step_count() const { return steps.size(); }

private:
    void next_step()
    {
        if (held_scancode) {
            key[held_scancode] = 0;
            held_scancode = 0;
        }
        if (idle_left > 0) {
            idle_left--;
            return;
        }
        if (done >= steps.size())
            return;
        const std::string &step = steps[done++];
        printf("step %zu: %s\n", done, step.c_str());
        fflush(stdout);
        std::istringstream parts(step);
        std::string part;
        while (std::getline(parts, part, '+'))
            take(part);
    }

    void take(const std::string &part)
    {
        if (part.rfind("idle:", 0) == 0) {
            idle_left = atoi(part.c_str() + 5) - 1;
        } else if (part.rfind("type:", 0) == 0) {
            start_typing(part.substr(5));
        } else {
            held_scancode = find_key(part)->scancode;
            key[held_scancode] = 1;
        }
    }

    void start_typing(const std::string &names)
    {
        if (!timer_installed) {
            LOCK_FUNCTION(type_key_callback);
            install_int_ex(type_key_callback, BPS_TO_TIMER(30));
            timer_installed = true;
        }
        type_ticks_left = 0;
        int count = 0;
        std::istringstream list(names);
        std::string name;
        while (count < MAX_TYPED && std::getline(list, name, ',')) {
            const NamedKey &k = *find_key(name);
            typed_keys[count++] = (k.scancode << 8) | k.character;
        }
        typed_count = count;
        typed_next = 0;
        type_ticks_left = TYPE_DELAY_TICKS;
    }

    std::vector<std::string> steps;
    size_t done = 0;
    int idle_left = 0;
    int held_scancode = 0;
    bool keyboard_stepped = false;
    bool timer_installed = false;
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s SCRIPT [options...]\n", argv[0]);
        return 2;
    }
    CScriptDevices devices(argv[1]);
    set_input_devices(&devices);

    std::vector<char *> game_argv = {argv[0]};
    for (int i = 2; i < argc; i++)
        game_argv.push_back(argv[i]);
    game_argv.push_back(nullptr);
    int status = run_program(argc - 1, game_argv.data());

    printf("script: %zu of %zu steps done\n", devices.steps_done(), devices.step_count());
    fflush(stdout);
    return status;
}
