/*
 * Runs one level of play. game_loop first runs every logic tick owed in speed_counter through
 * run_logic_tick, then draws a frame, and repeats until quit is set and the result is no longer
 * LEVEL_GOES_ON. Each logic tick advances the play-time stats, the level clock, the particles and
 * the ball. While indispensable tiles remain, it turns a reached exit back into play. Pause,
 * screenshot and the quit prompt each pause the music, wait on the keyboard, redraw and zero
 * speed_counter, so the time they take is not caught up.
 */
#include "game/game_kernel.h"

#include "core/screen_utils.h"
#include "game/explosive_text_particle.h"
#include "game/text_particle.h"

#include <cstdlib>

int CGameKernel::game_loop()
{
    trace_log.add("CGameKernel::game_loop()");
    quit = false;
    speed_counter = 0;
    int result = LEVEL_GOES_ON;
    sound_player.music_start();

    // Both conditions are needed: the quit prompt answered with anything but Y clears quit and
    // resets result to LEVEL_GOES_ON, so play carries on.
    while (!(quit && result != LEVEL_GOES_ON)) {
        // Every owed tick runs, even after one that ended the level; the
        // last tick of the burst decides the result.
        bool ran_a_tick = false;
        int r = LEVEL_GOES_ON;
        while (speed_counter > 0) {
            r = run_logic_tick();
            speed_counter--;
            // ESC overrides whatever the tick returned, so the prompt below is shown even on a
            // tick that also won or lost.
            if (key[KEY_ESC]) {
                quit = true;
                r = LEVEL_QUIT;
            } else if (r == LEVEL_BALL_LOST || r == LEVEL_WON) {
                quit = true;
            }
            ran_a_tick = true;
        }
        if (ran_a_tick)
            result = r;

        draw_frame();
        frames_drawn++;

        if (key[KEY_F12])
            take_screenshot();
        // ESC still held after the ticks, or a tick that saw it, opens the prompt.
        if (key[KEY_ESC] || result == LEVEL_QUIT)
            ask_to_quit(result);
    }

    sound_player.music_stop();
    return result;
}

void CGameKernel::take_screenshot()
{
    sound_player.music_pause();
    save_screenshot_with_message();
    clear_keybuf();
    // The second clear_keybuf drops keys pressed during the 800 ms pause, so they do not leak into
    // play.
    rest(800);
    clear_keybuf();
    draw_frame();
    speed_counter = 0;
    sound_player.music_resume();
}

void CGameKernel::save_screenshot_with_message()
{
    // A full disk or a folder we may not write to must not be reported as a success.
    bool saved = save_screenshot("rolvi", 0, "bmp");
    textout_centre_shadow(screen, font, saved ? "Screenshoot saved" : SCREENSHOT_FAILED_TEXT, SCREEN_W / 2,
                          SCREEN_H / 2, makecol(0, 0, 0), makecol(255, 255, 255));
}

void CGameKernel::ask_to_quit(int &result)
{
    sound_player.music_pause();
    draw_scanlines(screen);
    show_message(messages_font, "END GAME? Y/N");
    clear_keybuf();
    rest(25);
    clear_keybuf();
    // readkey() keeps the scancode in its high byte. Any key other than Y counts as no.
    if ((readkey() >> 8) == KEY_Y) {
        quit = true;
        result = LEVEL_QUIT;
    } else {
        quit = false;
        result = LEVEL_GOES_ON;
    }
    draw_frame();
    speed_counter = 0;
    sound_player.music_resume();
}

int CGameKernel::run_logic_tick()
{
    // One second of playing time every 31 ticks, matching the level clock's second.
    stats_tick_counter++;
    // The counter runs 1..31 before it resets, so the 31st tick adds the second.
    if (stats_tick_counter > 30) {
        stats.add_time(0, 0, 1);
        stats_tick_counter = 0;
    }
    // The ball's score is copied every tick, so stats always hold the latest value.
    stats.score = ball.score;

    if (key[KEY_PAUSE] || key[KEY_P])
        pause_game();

    tile_map.update_time();
    particles.update_logic();
    int r = ball.update_physics();

    int left = level_seconds_left();
    // One number is released per clock second in the last ten seconds, because
    // last_countdown_second remembers the second already shown.
    if (left <= 10 && tile_map.time_seconds != last_countdown_second)
        release_countdown_number();

    // Time up wins over the exit: reaching it on the last tick loses the ball.
    if (left <= 0) {
        r = LEVEL_BALL_LOST;
    } else if (r == LEVEL_WON && tile_map.indispensable_left > 0) {
        r = LEVEL_GOES_ON;
        // 40 of the 100 values pass (0..39), so about two in five blocked ticks show the message.
        if (rand() % 100 <= 39)
            show_cant_exit();
    }

    sound_player.music_poll();
    return r;
}

void CGameKernel::pause_game()
{
    sound_player.music_pause();
    draw_scanlines(screen);
    show_message(messages_font, "- PAUSE -");
    wait_for_input();
    draw_frame();
    // The time spent paused is not caught up.
    speed_counter = 0;
    sound_player.music_resume();
}

void CGameKernel::release_countdown_number()
{
    last_countdown_second = tile_map.time_seconds;

    char text[32];
    usprintf(text, "%d", tile_map.time_seconds);
    float x = ball.x + ball.sprite->w / 2;
    float y = ball.y;
    // dx lies in -0.5..0.49 and dy in -4.5..-1.5, so numbers fly upward and drift sideways.
    float dx = (rand() % 100 - 50) / 100.0f;
    float dy = (rand() % 300 + 150) / -100.0f;
    int color = makecol(200 + rand() % 55, 0, 0);
    int life = 25 + rand() % 15;
    particles.add_particle(new CExplosiveTextParticle(x, y, dx, dy, color, life, text, time_font));
}

void CGameKernel::show_cant_exit()
{
    float x = ball.x + ball.sprite->w / 2;
    float y = ball.y + ball.sprite->h / 2;
    float dx = (rand() % 300 - 150) / 100.0f;
    float dy = (rand() % 300) / -100.0f;
    int color = makecol(200 + rand() % 55, 0, 255);
    int life = 15 + rand() % 25;
    particles.add_particle(new CTextParticle(x, y, dx, dy, color, life, "CAN'T EXIT", font));
}
