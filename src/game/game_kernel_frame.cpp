#include "game/game_kernel.h"

bool CGameKernel::show_fps = false;
int CGameKernel::blink_counter = 0;

namespace {

const int SHADOW_OFFSET = 3;
const int SECONDS_OF_RED_CLOCK = 10;
const int BLINK_CYCLE_LAST = 30;
const int BLINK_FIRST_HALF_LAST = 14;

}  // namespace

int camera_position(float ball_pos, int view)
{
    // The ball's corner, not its middle, sits at the screen's centre.
    int cam = (int)ball_pos - view / 2;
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

    blit(level_background, double_buffer, 0, 0, 0, 0, level_background->w, level_background->h);

    if (show_fps)
        textprintf_ex(double_buffer, font, 0, SCREEN_H - text_height(font), makecol(255, 255, 255), -1, "%4d fps",
                      fps_value.load());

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

    bool clock_red = level_seconds_left() <= SECONDS_OF_RED_CLOCK;
    int clock_shadow = clock_red ? makecol(128, 0, 0) : makecol(100, 0, 128);
    int clock_colour = clock_red ? makecol(255, 0, 0) : makecol(200, 0, 255);
    textprintf_centre_ex(bmp, time_font, w / 2 + s, s, clock_shadow, -1, "%02d:%02d", tile_map.time_minutes,
                         tile_map.time_seconds);
    textprintf_centre_ex(bmp, time_font, w / 2, 0, clock_colour, -1, "%02d:%02d", tile_map.time_minutes,
                         tile_map.time_seconds);

    long score = ball.score;
    textprintf_ex(bmp, score_font, s, s, makecol(128, 100, 0), -1, "%010ld", score);
    textprintf_ex(bmp, score_font, 0, 0, makecol(255, 200, 0), -1, "%010ld", score);

    if (tile_map.indispensable_left > 0) {
        textprintf_right_ex(bmp, score_font, w + s, s, makecol(0, 64, 128), -1, "%04d", tile_map.indispensable_left);
        textprintf_right_ex(bmp, score_font, w, 0, makecol(0, 128, 255), -1, "%04d", tile_map.indispensable_left);
    } else {
        // EXIT tells the player that the exit now ends the level.
        bool cyan_phase = blink_counter <= BLINK_FIRST_HALF_LAST;
        int exit_shadow = cyan_phase ? makecol(0, 100, 128) : makecol(128, 100, 0);
        int exit_colour = cyan_phase ? makecol(0, 200, 255) : makecol(255, 200, 0);
        textprintf_right_ex(bmp, score_font, w + s, s, exit_shadow, -1, "EXIT");
        textprintf_right_ex(bmp, score_font, w, 0, exit_colour, -1, "EXIT");
    }

    int balls_y = (int)(text_height(score_font) * 1.05);
    textprintf_ex(bmp, score_font, s, balls_y + s, makecol(128, 110, 0), -1, "Balls:%2d", ball.lives);
    textprintf_ex(bmp, score_font, 0, balls_y, makecol(255, 220, 0), -1, "Balls:%2d", ball.lives);
}
