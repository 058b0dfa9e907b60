#pragma once

#include "core/datafile/datafile.h"
#include "core/sound_player.h"
#include "core/trace_log.h"
#include "game/backgrounds.h"
#include "game/ball.h"
#include "game/game_stats.h"
#include "game/particle_system.h"
#include "game/tile_map.h"

#include <allegro.h>

#include <atomic>
#include <string>

// Level results shared by the logic tick, the game loop and the level sequences.
enum {
    LEVEL_GOES_ON = 0,
    LEVEL_BALL_LOST = 1,
    LEVEL_WON = 2,
    LEVEL_QUIT = -666,
};

// Plays the game: one level at a time, or a whole campaign of numbered levels,
// with the fixed-rate loop, the play screen and the end screens.
class CGameKernel {
public:
    CGameKernel();
    virtual ~CGameKernel();

    CGameKernel(const CGameKernel &) = delete;
    CGameKernel &operator=(const CGameKernel &) = delete;

    // 1 game over, 2 won, -666 quit.
    int play_a_single_level(const char *file);
    int play_a_full_campaign(const char *file);

    // Per-level set-up and release; init calls pair with shutdown calls.
    void init();
    void shutdown();

    void load_level_file(const char *file);
    BITMAP *tile_bmp_to_screen_size(BITMAP *bmp);

    // Until the ball is lost (1), the level is won (2) or the player quits (-666).
    // Virtual so that a test can stand in for real play.
    virtual int game_loop();
    // One thirtieth of a second of play: 0, 1 or 2.
    int run_logic_tick();

    void draw_frame();
    // The F12 overlay's save and its message over the screen, without the rest
    // and the redraw that follow it.
    void save_screenshot_with_message();

    CBall ball;
    CGameStats stats;
    bool quit;
    CTileMap tile_map;
    CParticleSystem particles;
    CWDatafile sprites_data;
    BITMAP *double_buffer;
    BITMAP *level_background;
    CBackgrounds backgrounds;
    FONT *time_font;
    FONT *score_font;
    FONT *messages_font;
    CSoundPlayer sound_player;
    CTraceLog trace_log;

    // Shared by every kernel. The two timer callbacks run on the library's timer
    // thread, hence the atomics.
    static int timer_installed_count;
    static std::atomic<int> speed_counter;
    static std::atomic<int> fps_value;
    static std::atomic<int> frames_drawn;
    static int stats_tick_counter;
    static int last_countdown_second;
    static bool show_fps;
    static int blink_counter;

    static void tick_timer_callback();
    static void fps_timer_callback();

private:
    int level_seconds_left() const;

    void install_timers();
    void remove_timers();

    void take_screenshot();
    void ask_to_quit(int &result);
    void pause_game();
    void release_countdown_number();
    void show_cant_exit();

    void draw_hud();

    // The lost-ball screen, a life taken; true when that was the last ball.
    bool lose_a_ball();
    int show_game_over_screen();
    int show_won_level_screen();
    void count_time_bonus(int y);
    void draw_bonus_line(int seconds, int y);
    int show_won_campaign_screen();

    static void show_loading_banner();
    // The overlays' texts in the middle of the screen, cyan over a black shadow.
    static void show_message(FONT *f, const char *text);
};

// Shown in place of the usual confirmation when no screenshot file could be written.
const char SCREENSHOT_FAILED_TEXT[] = "Screenshot could not be saved";

// World size in pixels: the camera never shows anything beyond it.
const int MAP_PIXELS = CTileMap::MAP_SIZE * CTileMap::TILE_SIZE;

// Texts of the HUD.
std::string hud_clock_text(int minutes, int seconds);
std::string hud_score_text(long score);
std::string hud_balls_text(int lives);

// The camera's top-left world position for a ball at `ball_pos` on an axis
// whose view is `view` pixels wide.
int camera_position(float ball_pos, int view);
