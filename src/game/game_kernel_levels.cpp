#include "game/game_kernel.h"

#include "core/datafile/datafile_check.h"
#include "core/raise_error.h"
#include "core/screen_utils.h"
#include "game/campaign_levels.h"

namespace {

const int BONUS_PER_SECOND = 100;
const int STATS_BLOCK_Y = 150;
const int CAMPAIGN_NAME_SIZE = 4096;

void show_hit_any_key(int colour)
{
    textout_centre_ex(screen, font, "-- Hit any key to continue --", SCREEN_W / 2, SCREEN_H - text_height(font),
                      colour, -1);
}

}  // namespace

int CGameKernel::play_a_single_level(const char *file)
{
    trace_log.add("\nCGameKernel::play_a_single_level('%s');\n", file);
    init();
    // Every retry starts from what the player had when entering the level.
    const int start_score = ball.score;

    for (;;) {
        trace_log.add("\tLoading and playing level.");
        load_level_file(file);
        int r = game_loop();
        trace_log.add("\t--> this->game_loop = %4d\n", r);

        switch (r) {
        case LEVEL_BALL_LOST:
            if (lose_a_ball())
                return show_game_over_screen();
            ball.score = start_score;
            break;
        case LEVEL_WON:
            return show_won_level_screen();
        case LEVEL_QUIT:
            shutdown();
            return LEVEL_QUIT;
        default:
            raise_error("ERROR at CGameKernel::play_a_single_level\nGuru meditation:\n"
                        "game_loop returned a invalid value (ret = %d)\n",
                        r);
        }
    }
}

bool CGameKernel::lose_a_ball()
{
    draw_frame();
    draw_scanlines(screen);
    // The clock decides the text, not the cause: a fall on the last tick is a time-up.
    show_message(messages_font, level_seconds_left() <= 0 ? "TIME UP!" : "YOU LOST THE BALL!");
    show_hit_any_key(makecol(255, 255, 255));
    wait_for_input();

    stats.balls_lost++;
    ball.lives--;
    ball.angle_x = 0;
    ball.angle_y = 0;
    return ball.lives < 0;
}

int CGameKernel::show_game_over_screen()
{
    BITMAP *picture = (BITMAP *)sprites_data.get_resource_dat("GAME_OVER_BMP", DAT_BITMAP);
    if (picture != NULL)
        blit(picture, screen, 0, 0, 0, 0, picture->w, picture->h);
    stats.score = ball.score;
    stats.print_stats(screen, STATS_BLOCK_Y, makecol(255, 255, 0), -1, score_font);
    SAMPLE *sound = (SAMPLE *)sprites_data.get_resource_dat("GAME_OVER_WAV", DAT_SAMPLE);
    if (sound != NULL)
        play_sample(sound, 255, 128, 1000, 0);
    show_hit_any_key(makecol(128, 0, 0));

    wait_for_input();
    stats.reset();
    shutdown();
    return LEVEL_BALL_LOST;
}

int CGameKernel::show_won_level_screen()
{
    draw_frame();
    draw_scanlines(screen);
    show_message(messages_font, "YOU WON THE LEVEL!");
    clear_keybuf();
    rest(550);
    clear_keybuf();

    const int th = text_height(messages_font);
    const int dark_blue = makecol(0, 0, 64);
    const int cyan = makecol(0, 255, 255);
    rectfill(screen, 0, SCREEN_H / 2 + th, SCREEN_W, SCREEN_H, dark_blue);
    textout_centre_ex(screen, messages_font, "TIME BONUS", SCREEN_W / 2, SCREEN_H / 2 + th, cyan, dark_blue);

    count_time_bonus(SCREEN_H / 2 + 2 * th);

    // The bonus does not depend on whether the player cut the count short.
    const int left = level_seconds_left();
    ball.score += left * BONUS_PER_SECOND;
    stats.score = ball.score;
    draw_bonus_line(left, SCREEN_H / 2 + 2 * th);
    long score = ball.score;
    textprintf_centre_ex(screen, messages_font, SCREEN_W / 2, SCREEN_H / 2 + 3 * th, cyan, dark_blue, "Score = %010ld",
                         score);
    show_hit_any_key(makecol(255, 255, 255));

    // Clears the keyboard buffer first, so a key that cut the count short does
    // not also end this wait.
    wait_for_input();
    shutdown();
    return LEVEL_WON;
}

void CGameKernel::draw_bonus_line(int seconds, int y)
{
    textprintf_centre_ex(screen, messages_font, SCREEN_W / 2, y, makecol(0, 255, 255), makecol(0, 0, 64),
                         "   %04d x 100 = %07d   ", seconds, seconds * BONUS_PER_SECOND);
}

void CGameKernel::count_time_bonus(int y)
{
    for (int i = 0; i < level_seconds_left(); i++) {
        draw_bonus_line(i, y);
        // Any input ends the count at once; a key stays in the buffer.
        if (any_input_pressed())
            return;
        poll_input_devices();
        rest(10);
    }
}

int CGameKernel::play_a_full_campaign(const char *file)
{
    trace_log.add("\nCGameKernel::play_a_full_campaign('%s')\n", file);

    for (int n = 1;; n++) {
        char name[CAMPAIGN_NAME_SIZE];
        // A campaign whose file name leaves no room for the level's object
        // name has no playable level; a damaged campaign has none either.
        if (!campaign_level_name(name, sizeof name, file, n) || !campaign_level_exists(name))
            break;

        int r = play_a_single_level(name);
        trace_log.add("\t--> this->play_a_single_level('%s') = %4d\n", name, r);
        if (r != LEVEL_WON)
            return r;
    }
    return show_won_campaign_screen();
}

int CGameKernel::show_won_campaign_screen()
{
    // Every level ended with shutdown, so the sprite datafile is not loaded now.
    show_loading_banner();
    char path[2048];
    resolve_data_path(path, "sprites.dat");

    DATAFILE *picture = load_checked_datafile_object(path, "WON_BMP", DAT_BITMAP);
    if (picture == NULL)
        raise_error("CGameKernel::play_a_full_campaign\nCan't load %s -> WON_BMP\n", "sprites.dat");
    DATAFILE *stats_font = load_checked_datafile_object(path, "GAME_SCORE_FONT", DAT_FONT);
    if (stats_font == NULL)
        raise_error("CGameKernel::play_a_full_campaign\nCan't load %s -> GAME_SCORE_FONT\n", "sprites.dat");

    BITMAP *bmp = (BITMAP *)picture->dat;
    blit(bmp, screen, 0, 0, 0, 0, bmp->w, bmp->h);
    stats.print_stats(screen, STATS_BLOCK_Y, makecol(0, 0, 255), -1, (FONT *)stats_font->dat);

    DATAFILE *sound = load_checked_datafile_object(path, "WON_WAV", DAT_SAMPLE);
    if (sound != NULL)
        play_sample((SAMPLE *)sound->dat, 255, 128, 1000, 0);
    show_hit_any_key(makecol(255, 255, 0));
    wait_for_input();

    unload_datafile_object(picture);
    unload_datafile_object(stats_font);
    if (sound != NULL)
        unload_datafile_object(sound);
    stats.reset();
    return LEVEL_WON;
}
