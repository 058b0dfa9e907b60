#include "game/game_kernel.h"

#include "game/explosive_text_particle.h"
#include "game/text_particle.h"
#include "support/datafile_builder.h"
#include "support/screen_text.h"
#include "support/scripted_input.h"
#include "support/test_support.h"
#include "support/typed_keys.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

const int FLOOR = 1;
const int EXIT = 2;
const int KEY = 3;

struct TestLevel {
    int start_x = 10;
    int start_y = 10;
    int minutes = 5;
    int seconds = 0;
    int start_tile = FLOOR;
    // (x, y, layer, tile) on top of a 5 x 5 floor around the start cell.
    std::vector<std::tuple<int, int, int, int>> extra;
};

std::string write_level(const std::string &path, const TestLevel &level)
{
    CTileMap map;
    map.clear_map();
    map.start_x = level.start_x;
    map.start_y = level.start_y;
    map.time_minutes = level.minutes;
    map.time_seconds = level.seconds;
    for (int x = level.start_x - 2; x <= level.start_x + 2; x++)
        for (int y = level.start_y - 2; y <= level.start_y + 2; y++)
            map.set_tile(x, y, 0, FLOOR);
    map.set_tile(level.start_x, level.start_y, 0, level.start_tile);
    for (const auto &tile : level.extra)
        map.set_tile(std::get<0>(tile), std::get<1>(tile), std::get<2>(tile), std::get<3>(tile));
    EXPECT_FALSE(map.save_map(path.c_str()));
    return path;
}

// A kernel with everything a tick and a frame need, made in memory: no data
// files, the library's font everywhere, a plain 50 x 50 ball and a tile set
// of three types set by hand.
class KernelInMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_screen();
        ensure_scene();
        dir = make_temp_dir();
        // The kernel's members need the library running.
        owned_kernel.reset(new CGameKernel);
        CTileMap &map = kernel().tile_map;
        map.tile_types[EXIT].exit_level = true;
        map.tile_types[KEY].indispensable = true;
        map.tile_types[KEY].is_a_prize = true;
        map.tile_types[KEY].score = 25;

        sprite = create_bitmap(50, 50);
        clear_to_color(sprite, makecol(200, 200, 200));
        shadow = create_bitmap(50, 50);
        clear_to_color(shadow, bitmap_mask_color(shadow));
        kernel().ball.sprite = sprite;
        kernel().ball.shadow = shadow;
        kernel().ball.controller.use_keyboard = false;
        kernel().ball.controller.use_mouse = false;
        kernel().ball.controller.use_joystick = false;
        kernel().time_font = kernel().score_font = kernel().messages_font = font;
        kernel().double_buffer = create_bitmap(SCREEN_W, SCREEN_H);
        srand(1234);
    }

    void TearDown() override
    {
        owned_kernel.reset();
        destroy_bitmap(sprite);
        destroy_bitmap(shadow);
    }

    void load(const TestLevel &level)
    {
        kernel().load_level_file(write_level(dir + "/level.map", level).c_str());
        // A fresh clock takes its first second at the first tick.
        kernel().tile_map.tick_countdown = -1;
    }

    // The ball resting on an exit, `seconds` on the clock, whose next second
    // goes at tick `countdown` + 1.
    void load_exit_level(int seconds, int countdown)
    {
        TestLevel level;
        level.minutes = 0;
        level.seconds = seconds;
        level.start_tile = EXIT;
        load(level);
        kernel().tile_map.tick_countdown = countdown;
    }

    // Texts released into the particle system by one tick, with its result.
    int tick_and_collect(std::vector<std::string> &exploding, std::vector<std::string> &plain)
    {
        kernel().particles.remove_all_particles();
        int r = kernel().run_logic_tick();
        for (CBaseParticle *p : kernel().particles.get_particles()) {
            if (auto *e = dynamic_cast<CExplosiveTextParticle *>(p))
                exploding.push_back(e->text);
            else if (auto *t = dynamic_cast<CTextParticle *>(p))
                plain.push_back(t->text);
        }
        return r;
    }

    std::string dir;
    std::unique_ptr<CGameKernel> owned_kernel;
    CGameKernel &kernel() { return *owned_kernel; }
    BITMAP *sprite = nullptr;
    BITMAP *shadow = nullptr;
};

TEST_F(KernelInMemory, PlacingTheBallPutsItsSquareInTheMiddleOfTheStartCell)
{
    kernel().ball.dx = 3;
    kernel().ball.z = -20;
    TestLevel level;
    level.start_x = 3;
    level.start_y = 200;
    load(level);
    EXPECT_EQ(kernel().ball.x, 3 * 64 + 7);
    EXPECT_EQ(kernel().ball.y, 200 * 64 + 7);
    EXPECT_EQ(kernel().ball.z, 1.0f);
    EXPECT_EQ(kernel().ball.dx, 0.0f);
    EXPECT_EQ(kernel().ball.map, &kernel().tile_map);
    EXPECT_EQ(kernel().ball.particle_system, &kernel().particles);
    ASSERT_NE(kernel().level_background, nullptr);
    EXPECT_EQ(kernel().level_background->w, SCREEN_W);
}

TEST_F(KernelInMemory, PlayingTimeGainsASecondEvery31TicksAndTheScoreFollowsTheBall)
{
    load(TestLevel());
    CGameKernel::stats_tick_counter = 0;
    kernel().stats.reset();
    kernel().ball.score = 77;
    std::vector<int> seconds_after;
    for (int i = 1; i <= 62; i++) {
        kernel().run_logic_tick();
        if (i == 30 || i == 31 || i == 61 || i == 62)
            seconds_after.push_back(kernel().stats.seconds);
    }
    EXPECT_EQ(seconds_after, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(kernel().stats.score, 77);
}

TEST_F(KernelInMemory, PauseDropsTheTicksOwedSoTheyAreNotCaughtUp)
{
    load(TestLevel());
    CGameKernel::speed_counter = 7;
    key[KEY_P] = 1;
    mouse_b = 1;  // ends the pause's wait
    kernel().run_logic_tick();
    key[KEY_P] = 0;
    mouse_b = 0;
    EXPECT_EQ(CGameKernel::speed_counter, 0);
    // The tick goes on after the pause: the fresh clock took its first second.
    EXPECT_EQ(kernel().tile_map.time_minutes * 60 + kernel().tile_map.time_seconds, 4 * 60 + 59);
}

struct CountdownCase {
    int start_seconds;
    int released_before;  // the number the previous countdown released last
    std::vector<std::string> expected;
};

TEST_F(KernelInMemory, CountdownReleasesOneNumberPerClockSecondFromTenDownToZero)
{
    const CountdownCase cases[] = {
        {12, 99, {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
        // A first number equal to the one released last stays back; the rest follow.
        {11, 10, {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
        {11, 3, {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
        // A clock that starts at 0:00 ends the level at its first tick.
        {0, 0, {}},
        {0, 5, {"0"}},
    };
    for (const CountdownCase &c : cases) {
        TestLevel level;
        level.minutes = 0;
        level.seconds = c.start_seconds;
        load(level);
        CGameKernel::last_countdown_second = c.released_before;
        std::vector<std::string> released, plain;
        int ticks = 0;
        int r = 0;
        while (r == 0 && ticks < 31 * 20) {
            r = tick_and_collect(released, plain);
            ticks++;
        }
        EXPECT_EQ(r, 1) << "start 0:" << c.start_seconds;
        EXPECT_EQ(released, c.expected) << "start 0:" << c.start_seconds;
        if (c.start_seconds == 0) {
            EXPECT_EQ(ticks, 1);
        }
    }
}

TEST_F(KernelInMemory, TimeUpBeatsTheExitOnTheSameTick)
{
    // The ball rests at height 1: its first tick lifts it off the floor, the
    // second lands it on the exit, when the clock also takes its next second.
    const std::pair<int, std::vector<int>> cases[] = {
        {1, {0, 1}},  // the clock reaches 0:00 as the ball reaches the exit
        {2, {0, 2}},
    };
    for (const auto &c : cases) {
        load_exit_level(c.first, 1);
        std::vector<int> results;
        results.push_back(kernel().run_logic_tick());
        results.push_back(kernel().run_logic_tick());
        EXPECT_EQ(results, c.second) << "0:0" << c.first;
    }
}

TEST_F(KernelInMemory, WithAKeyLeftTheExitGoesOnAndSometimesSaysCantExit)
{
    TestLevel level;
    level.start_tile = EXIT;
    level.extra = {{40, 40, 1, KEY}};
    load(level);
    ASSERT_EQ(kernel().tile_map.indispensable_left, 1);

    std::vector<std::string> exploding, plain;
    int ticks_with_text = 0;
    for (int i = 0; i < 200; i++) {
        size_t before = plain.size();
        EXPECT_EQ(tick_and_collect(exploding, plain), 0);
        ticks_with_text += plain.size() > before;
    }
    // 100 of the ticks land on the exit; about four in ten of them answer.
    EXPECT_GT(ticks_with_text, 20);
    EXPECT_LT(ticks_with_text, 60);
    for (const std::string &text : plain)
        EXPECT_EQ(text, "CAN'T EXIT");
}

TEST_F(KernelInMemory, TheExitEndsTheLevelOnceNoKeyIsLeft)
{
    TestLevel level;
    level.start_tile = EXIT;
    load(level);
    EXPECT_EQ(kernel().run_logic_tick(), 0);
    EXPECT_EQ(kernel().run_logic_tick(), 2);
}

// The ball's keyboard, read once in every logic tick: counts the ticks and
// lets the test act in each.
class TickWatcher : public CInputDevices {
public:
    void poll_keyboard_if_needed() override
    {
        if (on_tick)
            on_tick(++ticks);
    }
    bool key_down(int) override { return false; }

    int ticks = 0;
    std::function<void(int)> on_tick;
};

// The keyboard of the quit question, through the library's hooks: nothing
// waits in the buffer, and whenever the game reads a key it gets the next
// answer, typed at that moment (Y once the answers run out). Answering lets
// go of Esc. The typed keys' hooks come back when it goes.
struct AnsweringKeyboard {
    static std::deque<int> answers;
    static std::vector<int> asked_at_tick;
    static const TickWatcher *watcher;

    static int keypressed_hook() { return 0; }
    static int readkey_hook()
    {
        asked_at_tick.push_back(watcher->ticks);
        key[KEY_ESC] = 0;
        int answer = KEY_Y << 8 | 'y';
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        return answer;
    }

    AnsweringKeyboard(const TickWatcher &ticks, std::deque<int> keys)
    {
        install_keyboard_hooks(keypressed_hook, readkey_hook);
        watcher = &ticks;
        answers = keys;
        asked_at_tick.clear();
    }
    ~AnsweringKeyboard() { install_typed_keys(); }
};
std::deque<int> AnsweringKeyboard::answers;
std::vector<int> AnsweringKeyboard::asked_at_tick;
const TickWatcher *AnsweringKeyboard::watcher = nullptr;

// The game loop itself, with the kernel's tick timer running.
class KernelLoop : public KernelInMemory {
protected:
    void SetUp() override
    {
        KernelInMemory::SetUp();
        kernel().ball.controller.use_keyboard = true;
        set_input_devices(&watcher);
        install_int_ex(CGameKernel::tick_timer_callback, BPS_TO_TIMER(30));
    }
    void TearDown() override
    {
        remove_int(CGameKernel::tick_timer_callback);
        set_input_devices(nullptr);
        key[KEY_ESC] = 0;
        KernelInMemory::TearDown();
    }

    // Esc held from tick `first` on until the question is answered, and again
    // from `gap` ticks after each answer; a loop that does not end by tick 300
    // is asked to. Counted from the answers, not from fixed ticks: on a busy
    // machine the game may run many ticks in one burst before it asks.
    void press_esc_after_each_answer(int first, int gap)
    {
        watcher.on_tick = [gap, next = first, answers = size_t(0)](int tick) mutable {
            const std::vector<int> &asked = AnsweringKeyboard::asked_at_tick;
            if (asked.size() > answers) {
                answers = asked.size();
                next = tick + gap;
            }
            if (tick > 300 || tick == next)
                key[KEY_ESC] = 1;
        };
    }

    TickWatcher watcher;
};

TEST_F(KernelLoop, AnyAnswerButYToEndGameGoesOnPlaying)
{
    load(TestLevel());
    press_esc_after_each_answer(3, 5);
    AnsweringKeyboard keyboard(watcher, {KEY_ESC << 8 | 27, KEY_N << 8 | 'n'});
    EXPECT_EQ(kernel().game_loop(), LEVEL_QUIT);

    // Asked once for each Esc, and played on after Esc and after N.
    const std::vector<int> &asked = AnsweringKeyboard::asked_at_tick;
    ASSERT_EQ(asked.size(), 3u) << "the loop ended after the first question";
    EXPECT_GE(asked[0], 3);
    EXPECT_GE(asked[1], asked[0] + 5) << "asked twice for one Esc";
    EXPECT_GE(asked[2], asked[1] + 5) << "asked twice for one Esc";
    EXPECT_LE(asked[2], 300);
}

TEST_F(KernelLoop, TheLastTickOfABurstDecidesTheResult)
{
    // The ball lands on the exit at tick 2, and a second tick is owed then.
    struct Case {
        const char *what;
        int seconds, countdown, result, least_ticks;
    } cases[] = {
        {"the clock runs out at tick 3 of the same burst", 1, 2, LEVEL_BALL_LOST, 3},
        // Tick 3 lifts the ball off the exit: play goes on until tick 4 lands it again.
        {"off the exit at tick 3, on it again at 4", 30, 2, LEVEL_WON, 4},
    };
    for (const Case &c : cases) {
        load_exit_level(c.seconds, c.countdown);
        watcher.ticks = 0;
        watcher.on_tick = [](int tick) {
            if (tick == 2)
                CGameKernel::speed_counter++;
            if (tick > 300)
                key[KEY_ESC] = 1;
        };
        AnsweringKeyboard keyboard(watcher, {});
        EXPECT_EQ(kernel().game_loop(), c.result) << c.what;
        EXPECT_GE(watcher.ticks, c.least_ticks) << c.what;
    }
}

TEST_F(KernelInMemory, ALevelThatCannotBeLoadedOrNoPictureToTileEndsTheGame)
{
    std::string missing = dir + "/missing.map";
    std::string wrong_magic = dir + "/wrong.map";
    write_file(wrong_magic, std::string("666MAX") + std::string(131100, '\0'));
    EXPECT_EXIT(kernel().load_level_file(missing.c_str()), ::testing::ExitedWithCode(255),
                "CGameKernel::load_level_file\\(\\)\nERROR!\nCan't load level '.*/missing.map'!");
    EXPECT_EXIT(kernel().load_level_file(wrong_magic.c_str()), ::testing::ExitedWithCode(255),
                "Can't load level '.*/wrong.map'!");
    EXPECT_EXIT(kernel().tile_bmp_to_screen_size(nullptr), ::testing::ExitedWithCode(255),
                "CGameKernel::tile_bmp_to_screen_size\\(\\)\nERROR: bitmap null; can't tile it!");
}

TEST_F(KernelInMemory, ABackgroundIsTiledOverTheWholeScreenFromTheTopLeftCorner)
{
    BITMAP *tile = create_bitmap(48, 36);
    for (int y = 0; y < 36; y++)
        for (int x = 0; x < 48; x++)
            putpixel(tile, x, y, makecol(x, y, 9));
    BITMAP *tiled = kernel().tile_bmp_to_screen_size(tile);
    ASSERT_EQ(tiled->w, SCREEN_W);
    ASSERT_EQ(tiled->h, SCREEN_H);
    bool same = true;
    for (int y = 0; y < SCREEN_H; y += 7)
        for (int x = 0; x < SCREEN_W; x += 5)
            same = same && getpixel(tiled, x, y) == makecol(x % 48, y % 36, 9);
    EXPECT_TRUE(same);
    destroy_bitmap(tiled);
    destroy_bitmap(tile);
}

TEST(GameKernelCamera, StaysOnTheMapAtBothEdges)
{
    const int cases[][3] = {
        // ball position, view, camera
        {0, 640, 0},
        {319, 640, 0},
        {400, 640, 80},
        {16384 - 320, 640, 16384 - 640},
        {16384, 480, 16384 - 480},
        {-900, 640, 0},     // fallen off beyond the left edge
        {20000, 480, 16384 - 480},
    };
    for (const auto &c : cases)
        EXPECT_EQ(camera_position((float)c[0], c[1]), c[2]) << c[0] << " in " << c[1];
    // The float is truncated before the half view is taken off.
    EXPECT_EQ(camera_position(400.9f, 640), 80);
}

TEST(GameKernelHud, TextFormats)
{
    EXPECT_EQ(hud_score_text(1234), "0000001234");
    EXPECT_EQ(hud_score_text(-1234), "-000001234");
    EXPECT_EQ(hud_score_text(0), "0000000000");
    EXPECT_EQ(hud_balls_text(3), "Balls: 3");
    EXPECT_EQ(hud_balls_text(10), "Balls:10");
    EXPECT_EQ(hud_clock_text(1, 5), "01:05");
}

TEST_F(KernelInMemory, TheClockTurnsRedAtTenSecondsLeft)
{
    load(TestLevel());
    const int purple = makecol(200, 0, 255), red = makecol(255, 0, 0);
    const int cx = SCREEN_W / 2;
    kernel().tile_map.time_minutes = 0;

    kernel().tile_map.time_seconds = 11;
    kernel().draw_frame();
    EXPECT_GT(count_pixels(kernel().double_buffer, purple, cx - 40, 0, cx + 40, 12), 0);
    EXPECT_EQ(count_pixels(kernel().double_buffer, red, cx - 40, 0, cx + 40, 12), 0);

    kernel().tile_map.time_seconds = 10;
    kernel().draw_frame();
    EXPECT_EQ(count_pixels(kernel().double_buffer, purple, cx - 40, 0, cx + 40, 12), 0);
    EXPECT_GT(count_pixels(kernel().double_buffer, red, cx - 40, 0, cx + 40, 12), 0);
}

TEST_F(KernelInMemory, ExitBlinksOnceNoKeyIsLeftAndTheKeysLeftShowBefore)
{
    load(TestLevel());
    const int w = SCREEN_W;
    const int cyan = makecol(0, 200, 255), gold = makecol(255, 200, 0), keys_blue = makecol(0, 128, 255);
    auto right_corner = [&](int colour) { return count_pixels(kernel().double_buffer, colour, w - 60, 0, w, 12); };

    kernel().tile_map.indispensable_left = 0;
    CGameKernel::blink_counter = 0;  // frame 1 of the cycle
    kernel().draw_frame();
    EXPECT_GT(right_corner(cyan), 0);
    EXPECT_EQ(right_corner(gold), 0);
    EXPECT_TRUE(shows_centred_text(kernel().double_buffer, font, "EXIT", w - text_length(font, "EXIT") / 2, 0, cyan));

    CGameKernel::blink_counter = 14;  // frame 15: the gold half
    kernel().draw_frame();
    EXPECT_EQ(right_corner(cyan), 0);
    EXPECT_GT(right_corner(gold), 0);

    CGameKernel::blink_counter = 30;  // wraps to 0
    kernel().draw_frame();
    EXPECT_EQ(CGameKernel::blink_counter, 0);
    EXPECT_GT(right_corner(cyan), 0);

    kernel().tile_map.indispensable_left = 2;
    kernel().draw_frame();
    EXPECT_EQ(right_corner(cyan) + right_corner(gold), 0);
    EXPECT_TRUE(shows_centred_text(kernel().double_buffer, font, "0002", w - text_length(font, "0002") / 2, 0,
                                   keys_blue));
}

TEST_F(KernelInMemory, ScoreAndBallsSitTopLeftOneLineAndFivePercentApart)
{
    load(TestLevel());
    kernel().ball.score = -1234;
    kernel().ball.lives = 3;
    kernel().draw_frame();
    BITMAP *bmp = kernel().double_buffer;
    const char *score = "-000001234";
    const char *balls = "Balls: 3";
    int th = text_height(font);
    EXPECT_TRUE(shows_centred_text(bmp, font, score, text_length(font, score) / 2, 0, makecol(255, 200, 0)));
    EXPECT_TRUE(shows_centred_text(bmp, font, balls, text_length(font, balls) / 2, (int)(th * 1.05),
                                   makecol(255, 220, 0)));
}

TEST_F(KernelInMemory, F11FlipsTheFpsDisplayOnEveryFrameItIsHeld)
{
    load(TestLevel());
    CGameKernel::show_fps = false;
    key[KEY_F11] = 1;
    for (int i = 0; i < 3; i++)
        kernel().draw_frame();
    EXPECT_TRUE(CGameKernel::show_fps);
    kernel().draw_frame();
    key[KEY_F11] = 0;
    kernel().draw_frame();
    EXPECT_FALSE(CGameKernel::show_fps);
}

class KernelScreenshot : public KernelInMemory {
protected:
    void SetUp() override
    {
        KernelInMemory::SetUp();
        load(TestLevel());
        kernel().draw_frame();
    }
    bool screen_says(const char *text)
    {
        return shows_centred_text(screen, font, text, SCREEN_W / 2, SCREEN_H / 2, makecol(255, 255, 255));
    }
    CurrentDirGuard back;
};

TEST_F(KernelScreenshot, ASavedScreenshotIsConfirmed)
{
    ASSERT_EQ(chdir(dir.c_str()), 0);
    kernel().save_screenshot_with_message();
    EXPECT_TRUE(file_exists(dir + "/rolvi0.bmp"));
    EXPECT_TRUE(screen_says("Screenshoot saved"));
    EXPECT_FALSE(screen_says(SCREENSHOT_FAILED_TEXT));
}

TEST_F(KernelScreenshot, AScreenshotThatCouldNotBeWrittenIsNotReportedAsSaved)
{
    // A folder that is gone cannot take a file, whoever runs the test.
    std::string gone = dir + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    kernel().save_screenshot_with_message();
    EXPECT_TRUE(screen_says(SCREENSHOT_FAILED_TEXT));
    EXPECT_FALSE(screen_says("Screenshoot saved"));
}

}  // namespace

namespace {

// Plays levels without a person: every try of a level returns the next
// scripted result at once, after `during` has changed what a try would change.
class ScriptedKernel : public CGameKernel {
public:
    struct Try {
        int start_x, lives, score, balls_lost;
        bool operator==(const Try &o) const
        {
            return start_x == o.start_x && lives == o.lives && score == o.score && balls_lost == o.balls_lost;
        }
    };

    int game_loop() override
    {
        tries.push_back({tile_map.start_x, ball.lives, ball.score, stats.balls_lost});
        if (during)
            during(*this);
        return results.at(tries.size() - 1);
    }

    std::vector<int> results;
    std::vector<Try> tries;
    std::function<void(ScriptedKernel &)> during;
};

std::ostream &operator<<(std::ostream &out, const ScriptedKernel::Try &t)
{
    return out << "{x " << t.start_x << ", lives " << t.lives << ", score " << t.score << ", lost " << t.balls_lost
               << "}";
}

void set_clock(CGameKernel &k, int minutes, int seconds)
{
    k.tile_map.time_minutes = minutes;
    k.tile_map.time_seconds = seconds;
}

// Whether a counter that a timer adds to goes past `from` within the time
// given: on a busy machine the timer's thread may come late, and only a timer
// that no longer runs takes the whole time.
bool counter_grows_within_seconds(const std::atomic<int> &counter, int from, int seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (counter <= from && std::chrono::steady_clock::now() < deadline)
        rest(1);
    return counter > from;
}

// The kernel with the game's own data files, found the way the game finds
// them: from the game folder as the current directory. A held mouse button
// answers every "hit any key" at once.
class KernelWithData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_screen();
        ensure_scene();
        dir = make_temp_dir();
        ASSERT_EQ(chdir(game_dir().c_str()), 0);
        kernel.reset(new ScriptedKernel);
        kernel->ball.controller.use_keyboard = false;
        kernel->ball.controller.use_mouse = false;
        kernel->ball.controller.use_joystick = false;
        mouse_b = 1;
    }

    void TearDown() override
    {
        mouse_b = 0;
        kernel.reset();
    }

    std::string level(int start_x = 10)
    {
        TestLevel layout;
        layout.start_x = start_x;
        return write_level(dir + "/level" + std::to_string(start_x) + ".map", layout);
    }

    // Whether the screen shows `text` centred at y in `colour`, drawn with a
    // font of the sprite datafile.
    bool screen_shows(const char *font_name, const char *text, int y_in_lines, int y_base, int colour)
    {
        DATAFILE *f = load_datafile_object("sprites.dat", font_name);
        if (!f)
            return false;
        FONT *fnt = (FONT *)f->dat;
        bool shown = shows_centred_text(screen, fnt, text, SCREEN_W / 2, y_base + y_in_lines * text_height(fnt),
                                        colour);
        unload_datafile_object(f);
        return shown;
    }

    CurrentDirGuard back;
    std::string dir;
    std::unique_ptr<ScriptedKernel> kernel;
};

TEST_F(KernelWithData, NestedInitsShareTheTimersUntilTheLastShutdown)
{
    ASSERT_EQ(CGameKernel::timer_installed_count, 0);
    kernel->init();
    kernel->init();
    EXPECT_EQ(CGameKernel::timer_installed_count, 2);

    kernel->shutdown();
    EXPECT_EQ(CGameKernel::timer_installed_count, 1);
    int before = CGameKernel::speed_counter;
    EXPECT_TRUE(counter_grows_within_seconds(CGameKernel::speed_counter, before, 10))
        << "the first shutdown removed the timers";

    kernel->shutdown();
    EXPECT_EQ(CGameKernel::timer_installed_count, 0);
    rest(50);
    before = CGameKernel::speed_counter;
    rest(200);
    EXPECT_EQ(CGameKernel::speed_counter, before) << "the timers still run";

    kernel->shutdown();
    EXPECT_EQ(CGameKernel::timer_installed_count, 0);
}

TEST_F(KernelWithData, TheDestructorAfterALevelLeavesTheTimerCountAtZero)
{
    kernel->results = {LEVEL_QUIT};
    EXPECT_EQ(kernel->play_a_single_level(level().c_str()), LEVEL_QUIT);
    EXPECT_EQ(CGameKernel::timer_installed_count, 0);
    kernel.reset();
    EXPECT_EQ(CGameKernel::timer_installed_count, 0);
}

TEST_F(KernelWithData, ThreeLivesGiveFourTriesEachFromTheStartScore)
{
    kernel->ball.lives = 3;
    kernel->ball.score = 500;
    kernel->stats.reset();
    kernel->results = {1, 1, 1, 1};
    kernel->during = [](ScriptedKernel &k) { k.ball.score += 40; };

    EXPECT_EQ(kernel->play_a_single_level(level().c_str()), LEVEL_BALL_LOST);
    std::vector<ScriptedKernel::Try> expected = {{10, 3, 500, 0}, {10, 2, 500, 1}, {10, 1, 500, 2}, {10, 0, 500, 3}};
    EXPECT_EQ(kernel->tries, expected);
    EXPECT_EQ(kernel->ball.lives, -1);
    // The game-over statistics show the score of the last lost try, then go back to zero.
    EXPECT_EQ(kernel->ball.score, 540);
    EXPECT_TRUE(screen_shows("GAME_SCORE_FONT", "0000000540", 5, 150, makecol(255, 255, 0)));
    EXPECT_EQ(kernel->stats.balls_lost, 0);
    EXPECT_EQ(kernel->stats.score, 0);
    EXPECT_EQ(CGameKernel::timer_installed_count, 0);
}

TEST_F(KernelWithData, QuittingWithYEndsTheLevelWithoutAnyScreen)
{
    mouse_b = 0;  // a screen waiting for input would never end
    kernel->ball.lives = 3;
    kernel->ball.score = 70;
    kernel->stats.balls_lost = 2;
    kernel->results = {LEVEL_QUIT};
    EXPECT_EQ(kernel->play_a_single_level(level().c_str()), LEVEL_QUIT);
    EXPECT_EQ(kernel->ball.lives, 3);
    EXPECT_EQ(kernel->ball.score, 70);
    EXPECT_EQ(kernel->stats.balls_lost, 2);
}

TEST_F(KernelWithData, TheTimeBonusIs100ASecondLeftWhetherOrNotTheCountIsCutShort)
{
    for (bool cut_short : {true, false}) {
        kernel.reset(new ScriptedKernel);
        kernel->ball.controller.use_keyboard = false;
        kernel->ball.lives = 3;
        kernel->ball.score = 100;
        kernel->results = {LEVEL_WON};
        kernel->during = [](ScriptedKernel &k) { set_clock(k, 0, 20); };
        mouse_b = cut_short ? 1 : 0;
        // Without a button held the count runs through its 20 steps; the
        // button comes once the screen asks for a key after it.
        watch_keyboard_looks([] {
            if (!shows_centred_text(screen, font, "-- Hit any key to continue --", SCREEN_W / 2,
                                    SCREEN_H - text_height(font), makecol(255, 255, 255)))
                return false;
            mouse_b = 1;
            return true;
        });
        int r = kernel->play_a_single_level(level().c_str());
        EXPECT_EQ(mouse_b, 1) << "no screen asked for a key";

        EXPECT_EQ(r, LEVEL_WON);
        EXPECT_EQ(kernel->ball.score, 2100) << "cut short " << cut_short;
        EXPECT_EQ(kernel->stats.score, 2100);
        EXPECT_EQ(kernel->ball.lives, 3);
        int h = SCREEN_H / 2;
        EXPECT_TRUE(screen_shows("GAME_MESSAGES_FONT", "   0020 x 100 = 0002000   ", 2, h, makecol(0, 255, 255)));
        EXPECT_TRUE(screen_shows("GAME_MESSAGES_FONT", "Score = 0000002100", 3, h, makecol(0, 255, 255)));
    }
}

TEST_F(KernelWithData, TheLostBallScreenSaysTimeUpWhenTheClockShowsZeroWhateverTheCause)
{
    struct Case {
        int minutes, seconds;
        const char *shown, *not_shown;
    } cases[] = {
        {0, 0, "TIME UP!", "YOU LOST THE BALL!"},
        {0, 1, "YOU LOST THE BALL!", "TIME UP!"},
        {1, 0, "YOU LOST THE BALL!", "TIME UP!"},
    };
    const int cyan = makecol(0, 255, 255);
    for (const Case &c : cases) {
        kernel.reset(new ScriptedKernel);
        kernel->ball.lives = 1;
        // The first try is lost with the clock at the case's reading; the
        // second begins with the lost-ball screen still shown, and quits.
        kernel->results = {LEVEL_BALL_LOST, LEVEL_QUIT};
        bool shown = false, not_shown = true;
        kernel->during = [&](ScriptedKernel &k) {
            if (k.tries.size() == 1) {
                set_clock(k, c.minutes, c.seconds);
            } else {
                shown = screen_shows("GAME_MESSAGES_FONT", c.shown, 0, SCREEN_H / 2, cyan);
                not_shown = !screen_shows("GAME_MESSAGES_FONT", c.not_shown, 0, SCREEN_H / 2, cyan);
            }
        };
        EXPECT_EQ(kernel->play_a_single_level(level().c_str()), LEVEL_QUIT);
        EXPECT_TRUE(shown) << c.shown << " at " << c.minutes << ":" << c.seconds;
        EXPECT_TRUE(not_shown) << c.not_shown << " at " << c.minutes << ":" << c.seconds;
    }
}

TEST_F(KernelWithData, AScriptedEscInPlayEndsTheLevelAlsoInTheMiddleOfABurstOfTicks)
{
    CGameKernel playing;
    playing.ball.controller.use_keyboard = true;
    playing.ball.controller.use_mouse = false;
    playing.ball.controller.use_joystick = false;
    playing.ball.lives = 0;
    TestLevel short_clock;
    short_clock.minutes = 0;
    short_clock.seconds = 3;
    // At the mark the game owes five ticks more, as on a slow machine: the Esc
    // after it comes in the middle of a burst.
    CScriptedInput player("idle:3 mark ESC+type:Y");
    player.on_step = [](const std::string &step) {
        if (step == "mark")
            CGameKernel::speed_counter += 5;
    };
    set_input_devices(&player);
    int result = playing.play_a_single_level(write_level(dir + "/short.map", short_clock).c_str());
    set_input_devices(nullptr);
    type_keys_later("");
    EXPECT_EQ(result, LEVEL_QUIT) << "the clock ran out first";
}

class KernelCampaign : public KernelWithData {
protected:
    // A campaign datafile holding level n (start column 10 + n) for each n given.
    std::string campaign(const std::string &name, std::vector<int> numbers)
    {
        std::vector<std::string> levels;
        for (int n : numbers) {
            TestLevel level;
            level.start_x = 10 + n;
            levels.push_back(write_level(dir + "/" + std::to_string(n) + ".map", level));
        }
        const std::string file = dir + "/" + name + ".fmp";
        EXPECT_TRUE(add_to_datafile(file, levels, "DATA"));
        return file;
    }
};

TEST_F(KernelCampaign, PlaysTheNumberedLevelsUpToTheFirstGapWithLivesAndScoreCarriedOver)
{
    std::string file = campaign("gap", {1, 2, 4});
    kernel->ball.lives = 7;
    kernel->ball.score = 0;
    kernel->results = {LEVEL_WON, LEVEL_BALL_LOST, LEVEL_WON};
    kernel->during = [](ScriptedKernel &k) {
        k.ball.score += 50;
        set_clock(k, 0, 5);
    };

    EXPECT_EQ(kernel->play_a_full_campaign(file.c_str()), LEVEL_WON);
    // Level 1 won with 50 + 500; level 2 lost once (lives down, score back) then won.
    std::vector<ScriptedKernel::Try> expected = {{11, 7, 0, 0}, {12, 7, 550, 0}, {12, 6, 550, 1}};
    EXPECT_EQ(kernel->tries, expected);
    EXPECT_EQ(kernel->ball.lives, 6);
    EXPECT_EQ(kernel->ball.score, 1100);
    // Shown on the won-campaign screen, then cleared.
    EXPECT_EQ(kernel->stats.balls_lost, 0);
    EXPECT_EQ(CGameKernel::timer_installed_count, 0);
}

TEST_F(KernelCampaign, ALostGameEndsTheCampaign)
{
    std::string file = campaign("lost", {1, 2});
    kernel->ball.lives = 0;
    kernel->results = {LEVEL_BALL_LOST};
    EXPECT_EQ(kernel->play_a_full_campaign(file.c_str()), LEVEL_BALL_LOST);
    EXPECT_EQ(kernel->tries.size(), 1u);
}

TEST_F(KernelCampaign, WithoutALevelOneTheCampaignIsWonAtOnce)
{
    // A damaged campaign, which the library's reader would crash on, has none either.
    for (std::string file : {campaign("no_first", {2, 3}), dir + "/missing.fmp", damaged_file("fmp_segv_min.fmp")}) {
        kernel->stats.balls_lost = 4;
        EXPECT_EQ(kernel->play_a_full_campaign(file.c_str()), LEVEL_WON) << file;
        EXPECT_TRUE(kernel->tries.empty());
        EXPECT_EQ(kernel->stats.balls_lost, 0);
    }
}

}  // namespace
