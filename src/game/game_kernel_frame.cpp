/*
 * Draws one frame of play into the double buffer and copies it to the screen: first the tiled
 * background, then the ball and two map layers through the library's 3D scene, then the particles
 * and the HUD. The camera follows the ball and is clamped to the world's edges. The HUD shows the
 * countdown clock, the score and the balls left. It also shows either the indispensable count
 * still left or a blinking EXIT.
 */
#include "game/game_kernel.h"

#include <cstdio>

bool CGameKernel::show_fps = false;
int CGameKernel::blink_counter = 0;

namespace {

// How many pixels each HUD text's dark shadow sits to the right of and below the text.
const int SHADOW_OFFSET = 3;
const int SECONDS_OF_RED_CLOCK = 10;
// blink_counter runs from 0 to 30, a 31-frame cycle: frames 0 to 14 show EXIT in cyan and frames
// 15 to 30 show it in gold.
const int BLINK_CYCLE_LAST = 30;
const int BLINK_FIRST_HALF_LAST = 14;

}  // namespace

std::string hud_clock_text(int minutes, int seconds)
{
    char text[64];
    snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
    return text;
}

std::string hud_score_text(long score)
{
    char text[64];
    snprintf(text, sizeof text, "%010ld", score);
    return text;
}

std::string hud_balls_text(int lives)
{
    char text[64];
    snprintf(text, sizeof text, "Balls:%2d", lives);
    return text;
}

int camera_position(float ball_pos, int view)
{
    // The ball's corner, not its middle, sits at the screen's centre.
    int cam = (int)ball_pos - view / 2;
    // With a 640-pixel view, a ball at x 100 gives -220, which is clamped to 0; near the far edge,
    // the camera stops at MAP_PIXELS minus 640.
    if (cam < 0)
        cam = 0;
    if (cam > MAP_PIXELS - view)
        cam = MAP_PIXELS - view;
    return cam;
}

void CGameKernel::draw_frame()
{
    // Flips on every frame while F11 is held.
    if (key[KEY_F11])
        show_fps = !show_fps;

    blink_counter++;
    if (blink_counter > BLINK_CYCLE_LAST)
        blink_counter = 0;

    int cam_x = camera_position(ball.x, SCREEN_W);
    int cam_y = camera_position(ball.y, SCREEN_H);

    // The background is the size of the screen, so it overwrites everything left in the buffer
    // from the previous frame.
    blit(level_background, double_buffer, 0, 0, 0, 0, level_background->w, level_background->h);

    if (show_fps)
        textprintf_ex(double_buffer, font, 0, SCREEN_H - text_height(font), makecol(255, 255, 255), -1, "%4d fps",
                      fps_value.load());

    // clear_scene starts a scene on the buffer, and the ball's polygons are only queued until
    // render_scene draws them, so the particles and the HUD are drawn after that call.
    clear_scene(double_buffer);
    ball.draw(double_buffer, cam_x, cam_y);
    tile_map.draw_map(double_buffer, cam_x, cam_y, SCREEN_W, SCREEN_H, 0, false);
    tile_map.draw_map(double_buffer, cam_x, cam_y, SCREEN_W, SCREEN_H, 1, false);
    render_scene();

    particles.render(double_buffer, cam_x, cam_y);

    draw_hud();

    blit(double_buffer, screen, 0, 0, 0, 0, double_buffer->w, double_buffer->h);
}

void CGameKernel::draw_hud()
{
    BITMAP *bmp = double_buffer;
    const int w = bmp->w;
    const int s = SHADOW_OFFSET;

    std::string clock = hud_clock_text(tile_map.time_minutes, tile_map.time_seconds);
    // The clock turns red when 10 seconds or fewer are left, including at zero.
    bool clock_red = level_seconds_left() <= SECONDS_OF_RED_CLOCK;
    int clock_shadow = clock_red ? makecol(128, 0, 0) : makecol(100, 0, 128);
    int clock_colour = clock_red ? makecol(255, 0, 0) : makecol(200, 0, 255);
    textout_centre_ex(bmp, time_font, clock.c_str(), w / 2 + s, s, clock_shadow, -1);
    textout_centre_ex(bmp, time_font, clock.c_str(), w / 2, 0, clock_colour, -1);

    std::string score = hud_score_text(ball.score);
    textout_ex(bmp, score_font, score.c_str(), s, s, makecol(128, 100, 0), -1);
    textout_ex(bmp, score_font, score.c_str(), 0, 0, makecol(255, 200, 0), -1);

    if (tile_map.indispensable_left > 0) {
        char left[32];
        snprintf(left, sizeof left, "%04d", tile_map.indispensable_left);
        textout_right_ex(bmp, score_font, left, w + s, s, makecol(0, 64, 128), -1);
        textout_right_ex(bmp, score_font, left, w, 0, makecol(0, 128, 255), -1);
    } else {
        // EXIT tells the player that the exit now ends the level.
        bool cyan_phase = blink_counter <= BLINK_FIRST_HALF_LAST;
        int exit_shadow = cyan_phase ? makecol(0, 100, 128) : makecol(128, 100, 0);
        int exit_colour = cyan_phase ? makecol(0, 200, 255) : makecol(255, 200, 0);
        textout_right_ex(bmp, score_font, "EXIT", w + s, s, exit_shadow, -1);
        textout_right_ex(bmp, score_font, "EXIT", w, 0, exit_colour, -1);
    }

    std::string balls = hud_balls_text(ball.lives);
    // The balls line sits 5% of a font height lower than one line below the score; a 40-pixel font
    // puts it at y 42.
    int balls_y = (int)(text_height(score_font) * 1.05);
    textout_ex(bmp, score_font, balls.c_str(), s, balls_y + s, makecol(128, 110, 0), -1);
    textout_ex(bmp, score_font, balls.c_str(), 0, balls_y, makecol(255, 220, 0), -1);
}
