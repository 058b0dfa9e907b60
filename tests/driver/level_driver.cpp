// Test-only player: plays one level file through the game kernel's single-level
// road, with the ball steered by an input track instead of a person, and
// reports how the level ended. It is never part of the game.
//
//   rolvi_level_driver LEVEL TRACK [SCREENSHOT_TICK [QUIT_TICK]]
//
// TRACK holds one input bit set per logic tick (0x8 is right, see
// core/input_controller.h), written as numbers separated by blanks or line
// ends; "40*8" stands for 40 ticks of 8. '#' starts a comment. After the
// track the ball gets no input. At SCREENSHOT_TICK the driver holds F12 until
// the game saves the play screen as rolvi0.bmp; at QUIT_TICK it holds Esc until
// the game asks whether to end, answers Y, and reports after how many ticks the
// question came.
//
// Data files are looked up as the game does, so run it in a folder that holds
// them. Exit status 0 when the level was won and the screen shows it.

#include "core/datafile/datafile.h"
#include "core/input_controller.h"
#include "core/trace_log.h"
#include "game/game_kernel.h"
#include "support/screen_text.h"
#include "support/typed_keys.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int> read_track(const char *file)
{
    std::ifstream in(file);
    if (!in) {
        fprintf(stderr, "can't read the track %s\n", file);
        exit(2);
    }
    std::vector<int> track;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        while (words >> word) {
            size_t star = word.find('*');
            long count = star == std::string::npos ? 1 : strtol(word.c_str(), nullptr, 10);
            long bits = strtol(word.c_str() + (star == std::string::npos ? 0 : star + 1), nullptr, 0);
            track.insert(track.end(), count, (int)bits);
        }
    }
    return track;
}

// The ball's controller reads the keyboard once per logic tick; each reading
// takes the next step of the track. F12 and Esc are held until their overlay
// opens, so exactly one screenshot is taken and the quit question is asked
// once; Y is typed for that question.
class CTrackDevices : public CInputDevices {
public:
    CTrackDevices(const std::vector<int> &track, int screenshot_tick, int quit_tick)
        : track(track), screenshot_tick(screenshot_tick), quit_tick(quit_tick) {}

    void poll_keyboard_if_needed() override
    {
        bits = tick < track.size() ? track[tick] : 0;
        tick++;
        if ((int)tick == screenshot_tick)
            hold_key_until_looked_at(KEY_F12);
        if ((int)tick == quit_tick) {
            type_keys_later("Y");
            hold_key_until_looked_at(KEY_ESC);
            watch_keyboard_looks([this] {
                question_tick = tick;
                return true;
            });
        }
    }

    bool key_down(int scancode) override
    {
        switch (scancode) {
        case KEY_UP: return bits & CTRL_UP;
        case KEY_DOWN: return bits & CTRL_DOWN;
        case KEY_LEFT: return bits & CTRL_LEFT;
        case KEY_RIGHT: return bits & CTRL_RIGHT;
        default: return false;
        }
    }

    size_t ticks_read() const { return tick; }
    // The ticks read when the quit question opened, 0 before.
    size_t ticks_before_question() const { return question_tick; }

private:
    std::vector<int> track;
    int screenshot_tick;
    int quit_tick;
    size_t tick = 0;
    size_t question_tick = 0;
    int bits = 0;
};

void start_library()
{
    if (allegro_init() != 0) {
        fprintf(stderr, "no display: %s\n", allegro_error);
        exit(2);
    }
    install_timer();
    install_keyboard();
    install_typed_keys();
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) {
        fprintf(stderr, "no 640 x 480 window: %s\n", allegro_error);
        exit(2);
    }
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    create_scene(4800, 2000);
}

bool screen_shows_won_message()
{
    char path[2048];
    DATAFILE *font_object = load_datafile_object(resolve_data_path(path, "sprites.dat"), "GAME_MESSAGES_FONT");
    if (!font_object)
        return false;
    bool shown = shows_centred_text(screen, (FONT *)font_object->dat, "YOU WON THE LEVEL!", SCREEN_W / 2,
                                    SCREEN_H / 2, makecol(0, 255, 255));
    unload_datafile_object(font_object);
    return shown;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s LEVEL TRACK [SCREENSHOT_TICK [QUIT_TICK]]\n", argv[0]);
        return 2;
    }
    std::vector<int> track = read_track(argv[2]);
    int screenshot_tick = argc > 3 ? atoi(argv[3]) : -1;
    int quit_tick = argc > 4 ? atoi(argv[4]) : -1;
    start_library();
    trace_disabled = false;

    CTrackDevices devices(track, screenshot_tick, quit_tick);
    set_input_devices(&devices);
    int result;
    bool won_shown;
    {
        CGameKernel kernel;
        kernel.ball.controller.use_keyboard = true;
        kernel.ball.controller.use_mouse = false;
        kernel.ball.controller.use_joystick = false;
        kernel.ball.lives = 0;  // one try: a lost ball ends the run at once
        kernel.ball.score = 0;
        // Held down, a mouse button answers every "hit any key" at once. The
        // driver installs no mouse, so nothing else writes it.
        mouse_b = 1;
        result = kernel.play_a_single_level(argv[1]);
        won_shown = screen_shows_won_message();
        printf("result %d after %zu ticks, score %d\n", result, devices.ticks_read(), kernel.ball.score);
        if (devices.ticks_before_question())
            printf("quit question after %zu ticks\n", devices.ticks_before_question());
    }
    save_bitmap("end_screen.bmp", screen, NULL);
    set_input_devices(nullptr);
    if (won_shown)
        printf("the screen shows: YOU WON THE LEVEL!\n");
    fflush(stdout);
    return result == LEVEL_WON && won_shown ? 0 : 1;
}
