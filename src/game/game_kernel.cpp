/*
 * Sets up and releases a kernel's resources for one level: the double buffer, tile set, sprite
 * datafile, ball art and fonts, plus two timers shared by all kernels. The tick timer raises
 * speed_counter 30 times a second, and the other copies each second's drawn-frame count into
 * fps_value. init and shutdown pair through timer_installed_count, so the first init installs the
 * timers and they are removed only when the count falls back to zero. load_level_file places the
 * ball at the map's start and builds a screen-sized tiled background.
 */
#include "game/game_kernel.h"

#include "core/raise_error.h"
#include "core/screen_utils.h"
#include "core/screen_utils.h"

namespace {

// Logic ticks per second: the tick timer's rate and the rate the tile map is told.
const int LOGIC_TICKS_PER_SECOND = 30;

}  // namespace

void CGameKernel::show_loading_banner()
{
    clear_bitmap(screen);
    show_loading_line();
}

void CGameKernel::show_message(FONT *f, const char *text)
{
    textout_centre_shadow(screen, f, text, SCREEN_W / 2, SCREEN_H / 2, makecol(0, 0, 0), makecol(0, 255, 255));
}

int CGameKernel::timer_installed_count = 0;
std::atomic<int> CGameKernel::speed_counter(0);
std::atomic<int> CGameKernel::fps_value(0);
std::atomic<int> CGameKernel::frames_drawn(0);
int CGameKernel::stats_tick_counter = 0;
int CGameKernel::last_countdown_second = 0;

void CGameKernel::tick_timer_callback()
{
    // Runs on the library's timer thread, so it does nothing but increment the atomic counter.
    speed_counter++;
}
// END_OF_FUNCTION marks where the callback's code ends, so that LOCK_FUNCTION can lock it in
// memory.
END_OF_FUNCTION(CGameKernel::tick_timer_callback)

void CGameKernel::fps_timer_callback()
{
    // Once a second, the frames counted since the last call become the shown rate and the count
    // restarts from zero.
    fps_value = frames_drawn.load();
    frames_drawn = 0;
}
END_OF_FUNCTION(CGameKernel::fps_timer_callback)

CGameKernel::CGameKernel()
{
    trace_log.add("CGameKernel::CGameKernel()");
    quit = false;
    double_buffer = NULL;
    level_background = NULL;
    time_font = NULL;
    score_font = NULL;
    messages_font = NULL;
    stats.reset();
}

CGameKernel::~CGameKernel()
{
    trace_log.add("CGameKernel::~CGameKernel()");
    shutdown();
}

void CGameKernel::init()
{
    trace_log.add("CGameKernel::init()");

    // An existing buffer is reused, so repeated init calls create only one.
    if (double_buffer == NULL) {
        double_buffer = create_bitmap(SCREEN_W, SCREEN_H);
        if (double_buffer == NULL)
            raise_error("CGameKernel::init()\nERROR: unable to create doble buffer bitmap!\n");
    }
    show_loading_banner();

    char path[2048];
    if (tile_map.load_tile_set(resolve_data_path(path, "tileset.dat")))
        raise_error("CGameKernel::init()\nERROR!\nCan't load  \"%s\" file!\n", "tileset.dat");
    if (sprites_data.load_datafile(resolve_data_path(path, "sprites.dat")))
        raise_error("CGameKernel::init()\nERROR!\nUnable to load \"%s\" file!\n", "sprites.dat");
    trace_log.add("\tGeneral data loaded OK");

    // The ball's texture and shadow come from the sprite datafile, so that datafile must be loaded
    // first.
    ball.sprite = (BITMAP *)sprites_data.get_resource_dat("BALL", DAT_BITMAP);
    if (ball.sprite == NULL)
        raise_error("CGameKernel::init()\nERROR! Can't find BALL sprite!\n");
    ball.shadow = (BITMAP *)sprites_data.get_resource_dat("BALL_MASK_SHADOW", DAT_BITMAP);
    if (ball.shadow == NULL)
        raise_error("CGameKernel::init()\nERROR! Can't find BALL_MASK_SHADOW sprite!\n");
    trace_log.add("\tBall data loaded OK");

    time_font = (FONT *)sprites_data.get_resource_dat("GAME_TIME_FONT", DAT_FONT);
    score_font = (FONT *)sprites_data.get_resource_dat("GAME_SCORE_FONT", DAT_FONT);
    messages_font = (FONT *)sprites_data.get_resource_dat("GAME_MESSAGES_FONT", DAT_FONT);

    tile_map.ticks_per_second = LOGIC_TICKS_PER_SECOND;

    // Only the first of the paired init calls installs the timers; each call raises the count that
    // shutdown lowers.
    if (timer_installed_count == 0) {
        install_timers();
        trace_log.add("\tTimer installed for first time");
    }
    timer_installed_count++;
    trace_log.add("\ttimer_installed_count = %d", timer_installed_count);

    // Each init starts with quit cleared and the fps figures at zero.
    quit = false;
    fps_value = 0;
    frames_drawn = 0;
}

void CGameKernel::install_timers()
{
    // The callbacks and the variables they touch are locked in memory, as the library requires for
    // code run from its timer.
    LOCK_VARIABLE(speed_counter);
    LOCK_FUNCTION(CGameKernel::tick_timer_callback);
    LOCK_VARIABLE(fps_value);
    LOCK_VARIABLE(frames_drawn);
    LOCK_FUNCTION(CGameKernel::fps_timer_callback);

    // BPS_TO_TIMER(30) gives a period of one thirtieth of a second; install_int takes
    // milliseconds, so 1000 measures fps once a second.
    if (install_int_ex(tick_timer_callback, BPS_TO_TIMER(LOGIC_TICKS_PER_SECOND)) != 0)
        raise_error("CGameKernel::init() : Can't install timer at %d bps\n", LOGIC_TICKS_PER_SECOND);
    if (install_int(fps_timer_callback, 1000) != 0)
        raise_error("CGameKernel::init() : Can't install timer to measure fps.");
}

void CGameKernel::remove_timers()
{
    remove_int(tick_timer_callback);
    remove_int(fps_timer_callback);
}

void CGameKernel::shutdown()
{
    trace_log.add("CGameKernel::shutdown()");

    // Extra calls (the destructor's after a finished level) leave the timers alone.
    if (timer_installed_count > 0) {
        timer_installed_count--;
        trace_log.add("\ttimer_installed_count = %d", timer_installed_count);
        if (timer_installed_count == 0) {
            remove_timers();
            trace_log.add("\tTimer totally removed");
        }
    }

    // These releases run on every call, whether or not the timers were removed; the bitmap
    // pointers are nulled so that a later call skips them.
    tile_map.free_tile_set();
    sprites_data.unload_all();
    particles.remove_all_particles();

    if (double_buffer != NULL) {
        destroy_bitmap(double_buffer);
        double_buffer = NULL;
    }
    if (level_background != NULL) {
        destroy_bitmap(level_background);
        level_background = NULL;
    }
    backgrounds.free_memory();
}

void CGameKernel::load_level_file(const char *file)
{
    trace_log.add("CGameKernel::load_level_file(\"%s\")", file);

    if (tile_map.load_map(file))
        raise_error("CGameKernel::load_level_file()\nERROR!\nCan't load level '%s'!\n", file);

    // The ball's corner sits 7 pixels into the start cell, which puts its
    // 50-pixel square in the cell's middle.
    ball.z = 1.0f;
    // A start cell of (2, 3) puts the ball at (135, 199).
    ball.x = (float)(tile_map.start_x * 64 + 7);
    ball.y = (float)(tile_map.start_y * 64 + 7);
    ball.dx = ball.dy = ball.dz = 0.0f;
    // The ball is pointed at this kernel's map and particle system on each load.
    ball.map = &tile_map;
    ball.particle_system = &particles;

    // Particles left over from a previous attempt are dropped.
    particles.remove_all_particles();

    // The previous tiled background is freed before a new one replaces it.
    if (level_background != NULL) {
        destroy_bitmap(level_background);
        level_background = NULL;
    }
    // The level's background number selects a picture from backgr.dat, which is then tiled into a
    // screen-sized copy.
    level_background = tile_bmp_to_screen_size(backgrounds.get_background_bitmap("backgr.dat", tile_map.background));
    trace_log.add("\tLoaded background (%d) of level OK", tile_map.background);
}

BITMAP *CGameKernel::tile_bmp_to_screen_size(BITMAP *bmp)
{
    if (bmp == NULL)
        raise_error("CGameKernel::tile_bmp_to_screen_size()\nERROR: bitmap null; can't tile it!\n");

    BITMAP *tiled = create_bitmap(SCREEN_W, SCREEN_H);
    if (tiled == NULL)
        raise_error("CGameKernel::tile_bmp_to_screen_size()\nERROR: unable to create bitmap!\n");

    // The loops run one tile past the screen's edge so that partial tiles cover the right and
    // bottom edges, and blit clips whatever falls outside. With a 640x480 screen and 100x100
    // tiles, x takes values 0 to 700 and y takes 0 to 500.
    for (int y = 0; y < SCREEN_H + bmp->h; y += bmp->h)
        for (int x = 0; x < SCREEN_W + bmp->w; x += bmp->w)
            blit(bmp, tiled, 0, 0, x, y, bmp->w, bmp->h);
    return tiled;
}

int CGameKernel::level_seconds_left() const
{
    // Time left on the map's clock, in seconds; 2 minutes 5 seconds gives 125.
    return tile_map.time_minutes * 60 + tile_map.time_seconds;
}
