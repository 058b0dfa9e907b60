/*
 * Runs CBall::update_physics one tick at a time on a 256 x 256 map of plain floor. Keys are held
 * by the test, sounds are recorded instead of played, and the C library's rand is seeded by hand.
 * Afterwards each test checks position, speeds, texture angles, map cells, score, particles or
 * sounds. Many cases feed in exact speeds and expect exact numbers after one tick, which fixes the
 * order of steps within a tick. Tests of sounds and sparks replay the same seed through Draws and
 * compare every random draw in the order the ball must make it.
 */
#include "game/ball.h"

#include "core/input_controller.h"
#include "core/sound_player.h"
#include "game/base_particle.h"
#include "game/explosive_text_particle.h"
#include "game/particle_system.h"
#include "game/spark_particle.h"
#include "game/tile_map.h"

#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Tile numbers that SetUp gives meaning to, with 0 left as a hole. The LOUD_ tiles carry a sound,
// and JUMP_PAD adds 5 to the height speed.
enum Tile { FLOOR = 1, EXIT, WALL, PRIZE, KEY_PRIZE, DECOR, LOUD_FLOOR, LOUD_EXIT, LOUD_WALL, LOUD_PRIZE, JUMP_PAD };

// Keys held by the test instead of the player.
class HeldKeys : public CInputDevices {
public:
    void poll_keyboard_if_needed() override {}
    bool key_down(int scancode) override { return held.count(scancode) > 0; }
    // key_down answers from this set only, so the ball's keyboard input is whatever the test puts
    // here.
    std::set<int> held;
};

// One call to the sample starter, with the arguments it received.
struct PlayedSound {
    const SAMPLE *sample;
    int vol, pan, freq, loop;
};
// Every sound the ball starts, in order; SetUp and some tests clear it.
std::vector<PlayedSound> played;

// Installed as CSoundPlayer's sample starter, so a test reads each sound's sample, volume, pan and
// frequency instead of hearing it.
int record_sound(const SAMPLE *sample, int vol, int pan, int freq, int loop)
{
    played.push_back({sample, vol, pan, freq, loop});
    return 0;
}

// Only their addresses matter: tile types point at them, and a recorded sound is matched by
// pointer.
SAMPLE floor_sound, exit_sound, wall_sound, prize_sound;

// Replays the runtime generator from a seed, the way the ball must draw.
// It reseeds the one shared generator, so read what the ball left first.
class Draws {
public:
    explicit Draws(unsigned seed) { srand(seed); }
    int next() { return rand(); }
};

// How many numbers were drawn from `seed` before the generator reached `next_value`.
int draws_before(unsigned seed, int next_value)
{
    // Tells how many rand calls a tick made: seed, run the tick, take the next rand value and find
    // its place in the sequence from the same seed. For example, 0 means the tick drew nothing and
    // 2 means two draws. Gives -1 if the value is not among the first 100000.
    srand(seed);
    for (int n = 0; n < 100000; n++)
        if (rand() == next_value)
            return n;
    return -1;
}

class BallPhysicsTest : public ::testing::Test {
protected:
    // The fake keys and the sound recorder are installed through global setters before anything
    // runs, and TearDown unhooks both.
    void SetUp() override
    {
        ensure_allegro();
        set_input_devices(&keys);
        CSoundPlayer::set_sample_starter(record_sound);
        played.clear();

        map = std::make_unique<CTileMap>();
        // PRIZE scores 10. KEY_PRIZE scores 25 and is indispensable. DECOR has a score but is no
        // prize, so a pickup test can show that the score alone does not make a tile a prize.
        CTileType *types = map->tile_types;
        types[EXIT].exit_level = true;
        types[WALL].solid = true;
        types[PRIZE].is_a_prize = true;
        types[PRIZE].score = 10;
        types[KEY_PRIZE].indispensable = true;
        types[KEY_PRIZE].is_a_prize = true;
        types[KEY_PRIZE].score = 25;
        types[DECOR].score = 99;
        types[LOUD_FLOOR].sample = &floor_sound;
        types[LOUD_EXIT].exit_level = true;
        types[LOUD_EXIT].sample = &exit_sound;
        types[LOUD_WALL].solid = true;
        types[LOUD_WALL].sample = &wall_sound;
        types[LOUD_PRIZE].is_a_prize = true;
        types[LOUD_PRIZE].sample = &prize_sound;
        types[JUMP_PAD].adz = 5;
        // Layer 0 of every cell gets plain floor, so a test sets only the cells it cares about.
        fill_floor(0, 0, 255, 255, FLOOR);

        ball.map = map.get();
        // Keyboard only, so nothing but the held set can push the fixture's ball.
        ball.controller.use_mouse = false;
        ball.controller.use_joystick = false;
        ball.controller.use_keyboard = true;
        // The ball rests at height 1 with its middle in cell (16, 16), since (1000 + 25) / 64 =
        // 16.
        place(1000, 1000, 1);
    }
    void TearDown() override
    {
        set_input_devices(nullptr);
        CSoundPlayer::set_sample_starter(nullptr);
    }

    // Both ranges are inclusive. Layer 0 holds floors and walls; the tests put prizes on layer 1.
    void fill_floor(int x0, int y0, int x1, int y1, int tile)
    {
        for (int cx = x0; cx <= x1; cx++)
            for (int cy = y0; cy <= y1; cy++)
                map->set_tile(cx, cy, 0, tile);
    }
    // Sets position and speed directly, bypassing the physics, so each case starts from exact
    // numbers.
    void place(float x, float y, float z, float dx = 0, float dy = 0, float dz = 0)
    {
        ball.x = x;
        ball.y = y;
        ball.z = z;
        ball.dx = dx;
        ball.dy = dy;
        ball.dz = dz;
    }
    // The cell under the ball's middle.
    int middle_cell(float coordinate) { return (static_cast<int>(coordinate) + 25) / 64; }

    const std::list<CBaseParticle *> &particles() { return particle_system.get_particles(); }

    HeldKeys keys;
    std::unique_ptr<CTileMap> map;
    CParticleSystem particle_system;
    CBall ball;
};

TEST_F(BallPhysicsTest, ConstructionLeavesTheDocumentedDefaults)
{
    // A fresh ball has all three input kinds on; SetUp turns mouse and joystick off only for the
    // fixture's ball.
    CBall fresh;
    EXPECT_EQ(fresh.x, 0);
    EXPECT_EQ(fresh.z, 0);
    EXPECT_EQ(fresh.lives, 3);
    EXPECT_EQ(fresh.score, 0);
    EXPECT_EQ(fresh.map, nullptr);
    EXPECT_EQ(fresh.particle_system, nullptr);
    EXPECT_EQ(fresh.spr_cache, nullptr);
    EXPECT_TRUE(fresh.controller.use_keyboard);
    EXPECT_TRUE(fresh.controller.use_mouse);
    EXPECT_TRUE(fresh.controller.use_joystick);
}

TEST_F(BallPhysicsTest, WithoutMapNothingHappensEvenWhenLost)
{
    keys.held = {KEY_RIGHT};
    // With no map the tick returns GO_ON and touches neither position nor speed, even at z -20 and
    // with a key held.
    for (float z : {1.0f, -20.0f}) {
        ball.map = nullptr;
        place(300, 400, z, 3, 4, 5);
        EXPECT_EQ(ball.update_physics(), CBall::GO_ON);
        EXPECT_EQ(ball.x, 300);
        EXPECT_EQ(ball.dx, 3);
        EXPECT_EQ(ball.z, z);
    }
}

TEST_F(BallPhysicsTest, BelowMinus15TheBallIsLostForEver)
{
    keys.held = {KEY_RIGHT};
    // nextafter gives the float just below -15. Anything under -15 returns LOST every tick with
    // position, speed and angle frozen. At exactly -15 the ball still falls 0.15 to -15.15, and
    // only the next tick is lost.
    place(300, 400, std::nextafter(-15.0f, -16.0f), 3, 4, -2);
    ball.angle_x = 10;
    for (int tick = 0; tick < 3; tick++) {
        EXPECT_EQ(ball.update_physics(), CBall::LOST);
        EXPECT_EQ(ball.x, 300);
        EXPECT_EQ(ball.dx, 3);
        EXPECT_EQ(ball.angle_x, 10);
    }

    place(300, 400, -15, 0, 0, 0);
    EXPECT_EQ(ball.update_physics(), CBall::GO_ON);
    EXPECT_FLOAT_EQ(ball.z, -15.15f);
    EXPECT_EQ(ball.update_physics(), CBall::LOST);
}

TEST_F(BallPhysicsTest, RestingOnPlainFloorAlternatesHeight)
{
    // Resting at 1, gravity takes the ball to 0.85. The next tick, from inside the contact band,
    // lands it back at 1, so heights alternate while dz stays 0.
    for (int tick = 0; tick < 6; tick++) {
        EXPECT_EQ(ball.update_physics(), CBall::GO_ON);
        EXPECT_EQ(ball.z, tick % 2 == 0 ? 0.85f : 1.0f) << "tick " << tick;
        EXPECT_EQ(ball.dz, 0);
    }
}

TEST_F(BallPhysicsTest, ExitReportsOnlyOnTheTicksOfFloorContact)
{
    // The exit counts only on ticks that start in the contact band. From 1 the ball first sinks to
    // 0.85 (GO_ON), then touches (ON_EXIT).
    map->set_tile(middle_cell(ball.x), middle_cell(ball.y), 0, EXIT);
    std::vector<int> results;
    for (int tick = 0; tick < 4; tick++)
        results.push_back(ball.update_physics());
    EXPECT_EQ(results, (std::vector<int>{CBall::GO_ON, CBall::ON_EXIT, CBall::GO_ON, CBall::ON_EXIT}));
}

TEST_F(BallPhysicsTest, ExitSoundIsSilentWhileIndispensablesRemain)
{
    map->set_tile(middle_cell(ball.x), middle_cell(ball.y), 0, LOUD_EXIT);
    struct Case {
        int indispensable_left;
        size_t sounds;
        int draws;
    };
    // With indispensable prizes left, the exit still reports ON_EXIT but plays nothing and draws
    // no number. With none left it plays one sound using two draws.
    for (const Case &c : {Case{2, 0, 0}, Case{0, 1, 2}}) {
        played.clear();
        map->indispensable_left = c.indispensable_left;
        place(1000, 1000, 0.85f);
        srand(77);
        EXPECT_EQ(ball.update_physics(), CBall::ON_EXIT);
        EXPECT_EQ(played.size(), c.sounds) << "left " << c.indispensable_left;
        EXPECT_EQ(draws_before(77, rand()), c.draws);
    }
}

TEST_F(BallPhysicsTest, FloorSoundDrawsFrequencyThenVolume)
{
    map->set_tile(middle_cell(ball.x), middle_cell(ball.y), 0, LOUD_FLOOR);
    place(1000, 1000, 0.85f);
    // The floor sound draws the frequency first (875 plus r1 mod 250), then the volume (180 plus
    // r2 mod 50); pan is fixed at 128.
    srand(1234);
    ball.update_physics();
    Draws draws(1234);
    const int r1 = draws.next();
    const int r2 = draws.next();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].sample, &floor_sound);
    EXPECT_EQ(played[0].vol, 180 + r2 % 50);
    EXPECT_EQ(played[0].pan, 128);
    EXPECT_EQ(played[0].freq, 875 + r1 % 250);
    EXPECT_EQ(played[0].loop, 0);
}

TEST_F(BallPhysicsTest, FloorStepCases)
{
    struct Case {
        const char *what;
        float z, dz;
        int floor;
        float z_after, dz_after;
    };
    // The jump pad's 5 goes into dz less 0.15, and z moves from the landing height of 1 by that,
    // giving 5.85. Over a hole the band pulls down by 0.35 instead of catching. Gravity lowers z
    // by 0.15 without changing dz, and below 0 nothing catches: -1 - 0.15 - 1 = -2.15 with dz
    // still -1.
    const Case cases[] = {
        {"landing stops a fall", 0.5f, -2, FLOOR, 1, 0},
        {"jump pad sends the ball up", 0.85f, 0, JUMP_PAD, 1 + (5 - 0.15f), 5 - 0.15f},
        {"contact band over a hole pulls down", 0.5f, 0, 0, 0.5f - 0.35f, -0.35f},
        {"in the air it sinks", 3, 0, FLOOR, 2.85f, 0},
        {"below the floor nothing catches it", -1, -1, FLOOR, -1 - 0.15f - 1, -1},
    };
    for (const Case &c : cases) {
        map->set_tile(middle_cell(ball.x), middle_cell(ball.y), 0, c.floor);
        place(1000, 1000, c.z, 0, 0, c.dz);
        ball.update_physics();
        EXPECT_FLOAT_EQ(ball.z, c.z_after) << c.what;
        EXPECT_FLOAT_EQ(ball.dz, c.dz_after) << c.what;
    }
}

TEST_F(BallPhysicsTest, BeyondTheMapsRightEdgeTheFloorIsAHole)
{
    // 16359 + 25 = 16384, which is cell 256, one past the last column. The middle is off the map
    // and counts as a hole, so dz becomes -0.35.
    place(16359, 1000, 0.85f);
    ball.update_physics();
    EXPECT_FLOAT_EQ(ball.dz, -0.35f);
    EXPECT_LT(ball.z, 0.85f);
}

TEST_F(BallPhysicsTest, TextureAngles)
{
    struct Case {
        const char *what;
        float angle_x, angle_y, dx, dy;
        float angle_x_after, angle_y_after;
    };
    // angle_x turns by -dx and angle_y by -dy once the speed reaches one pixel a tick: dx -1 takes
    // 10 to 11, dy 3 takes 20 to 17. With angle_y strictly between 64 and 192 the ball is upside
    // down and angle_x turns by +dx instead, so 2 + 5 = 7. A result below 0 becomes 255 and one
    // above 255 becomes 0, rather than wrapping by 256.
    const Case cases[] = {
        {"below one pixel a tick nothing turns", 10, 20, 0.99f, -0.99f, 10, 20},
        {"one pixel a tick turns", 10, 20, -1, 0, 11, 20},
        {"the y velocity turns angle_y", 10, 20, 0, 3, 10, 17},
        {"below 0 snaps to 255", 2, 30, 5, 0, 255, 30},
        {"upside down the turn runs the other way", 2, 100, 5, 0, 7, 100},
        {"64 is still upright", 10, 64, 5, 0, 5, 64},
        {"192 is upright again", 10, 192, 5, 0, 5, 192},
        {"64.5 is upside down", 10, 64.5f, 5, 0, 15, 64.5f},
        {"above 255 snaps to 0", 250, 100, 8, 0, 0, 100},
        {"angle_y wraps too", 10, 1, 0, 3, 10, 255},
    };
    for (const Case &c : cases) {
        place(1000, 1000, 1, c.dx, c.dy, 0);
        ball.angle_x = c.angle_x;
        ball.angle_y = c.angle_y;
        ball.update_physics();
        EXPECT_FLOAT_EQ(ball.angle_x, c.angle_x_after) << c.what;
        EXPECT_FLOAT_EQ(ball.angle_y, c.angle_y_after) << c.what;
    }
}

TEST_F(BallPhysicsTest, AHeightSpeedAloneTurnsTheTexture)
{
    // dx 0.5 is under one pixel a tick, yet angle_x turns by -0.5 to 9.5 because dz is 1.
    place(1000, 1000, 5, 0.5f, 0, 1);
    ball.angle_x = 10;
    ball.update_physics();
    EXPECT_FLOAT_EQ(ball.angle_x, 9.5f);
}

TEST_F(BallPhysicsTest, HoldingRightAcceleratesUpToTheLimit)
{
    // One tick from rest gives 0.55. After 41 ticks the speed settles at 9.9: the limit of 10 less
    // 0.1 of friction.
    keys.held = {KEY_RIGHT};
    ball.update_physics();
    EXPECT_FLOAT_EQ(ball.dx, 0.55f);
    EXPECT_FLOAT_EQ(ball.x, 1000.55f);
    for (int tick = 0; tick < 40; tick++)
        ball.update_physics();
    EXPECT_FLOAT_EQ(ball.dx, 9.9f);
}

TEST_F(BallPhysicsTest, EachDirectionKeyPushesItsWay)
{
    struct Case {
        int key;
        float dx, dy;
    };
    // Each key pushes 0.55 on its own axis, and the other axis stays 0.
    for (const Case &c : {Case{KEY_UP, 0, -0.55f}, Case{KEY_DOWN, 0, 0.55f}, Case{KEY_LEFT, -0.55f, 0},
                          Case{KEY_RIGHT, 0.55f, 0}}) {
        keys.held = {c.key};
        place(1000, 1000, 1);
        ball.update_physics();
        EXPECT_FLOAT_EQ(ball.dx, c.dx) << c.key;
        EXPECT_FLOAT_EQ(ball.dy, c.dy) << c.key;
    }
}

TEST_F(BallPhysicsTest, OppositeKeysCancel)
{
    // With all four keys held the pushes cancel, and only friction acts: 2 and 3 each lose 0.1.
    keys.held = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
    place(1000, 1000, 1, 2, 3, 0);
    ball.update_physics();
    EXPECT_FLOAT_EQ(ball.dx, 1.9f);
    EXPECT_FLOAT_EQ(ball.dy, 2.9f);
}

TEST_F(BallPhysicsTest, FrictionDeadZoneAndLimits)
{
    struct Case {
        const char *what;
        float v, v_after, dz, dz_after;
    };
    // Friction takes 0.1 off the size of dx and dy, and a result within 0.11 of zero becomes 0. So
    // 0.15 ends at 0, 0.205 ends at 0, and 0.211 keeps 0.111. The height speed follows other
    // rules: 0.2 ends at 0.05, 12 ends at 9.85 and -12 at -10.
    const Case cases[] = {
        {"0.15 ends at 0", 0.15f, 0, 0, 0},
        {"0.05 ends at 0", 0.05f, 0, 0, 0},
        {"-0.15 ends at 0", -0.15f, 0, 0, 0},
        {"0.3 keeps 0.2", 0.3f, 0.2f, 0, 0},
        // The dead zone reaches 0.11 on both sides; dz has none.
        {"0.205 ends at 0", 0.205f, 0, 0.2f, 0.05f},
        {"-0.205 ends at 0", -0.205f, 0, 0, 0},
        {"0.211 keeps 0.111", 0.211f, 0.111f, 0, 0},
        {"-0.211 keeps -0.111", -0.211f, -0.111f, 0, 0},
        {"12 is limited to 10 before friction", 12, 9.9f, 12, 9.85f},
        {"-12 likewise", -12, -9.9f, -12, -10},
    };
    for (const Case &c : cases) {
        place(1000, 1000, 5, c.v, c.v, c.dz);
        ball.update_physics();
        EXPECT_NEAR(ball.dx, c.v_after, 1e-6) << c.what;
        EXPECT_NEAR(ball.dy, c.v_after, 1e-6) << c.what;
        EXPECT_NEAR(ball.dz, c.dz_after, 1e-6) << c.what;
    }
}

TEST_F(BallPhysicsTest, LeftWallBouncesAndMovesInTheSameTick)
{
    fill_floor(1, 0, 1, 255, WALL);
    // Probe 3 (left middle) lands in the wall column, the ball's middle on the floor.
    place(124, 1000, 1, -4.1f);
    ball.update_physics();
    EXPECT_FLOAT_EQ(ball.dx, 4.0f * 0.9f);
    EXPECT_FLOAT_EQ(ball.x, 124 + 3.6f);
    EXPECT_EQ(ball.dy, 0);
}

TEST_F(BallPhysicsTest, ABallMovingAwayFromAWallIsTurnedBackTowardIt)
{
    fill_floor(1, 0, 1, 255, WALL);
    // A hit flips the sign whatever the direction, so a ball already leaving the wall is sent back
    // toward it: 2.0 becomes -1.8.
    place(115, 1000, 1, 2.1f);
    ball.update_physics();
    EXPECT_FLOAT_EQ(ball.dx, -2.0f * 0.9f);
}

TEST_F(BallPhysicsTest, OnlyTheFirstProbeThatHitsCounts)
{
    struct Case {
        const char *what;
        std::vector<std::pair<int, int>> walls;
        float dx_after, dy_after;
    };
    // A hit scales both speeds by 0.9 but flips only the axis of that probe, so with walls above
    // and to the left only dy turns negative. A corner probe flips both, and with no wall the
    // speeds only lose friction.
    const Case cases[] = {
        {"top and left walls: only the top one counts", {{2, 1}, {1, 2}}, 0.9f, -0.9f},
        {"a corner alone flips both", {{1, 1}}, -0.9f, -0.9f},
        {"nothing solid nearby", {}, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        fill_floor(0, 0, 5, 5, FLOOR);
        for (auto [cx, cy] : c.walls)
            map->set_tile(cx, cy, 0, WALL);
        // The ball's middle lies in cell (2, 2), its probes 6 pixels inside reach the cells around.
        place(110, 110, 1, 1.1f, 1.1f);
        ball.update_physics();
        EXPECT_FLOAT_EQ(ball.dx, c.dx_after) << c.what;
        EXPECT_FLOAT_EQ(ball.dy, c.dy_after) << c.what;
    }
}

TEST_F(BallPhysicsTest, NonSolidTilesAndLowBallsPassWalls)
{
    fill_floor(1, 0, 1, 255, WALL);
    for (float z : {0.0f, -2.0f}) {
        place(124, 1000, z, -4.1f);
        ball.update_physics();
        EXPECT_FLOAT_EQ(ball.dx, -4.0f) << "z " << z;
        EXPECT_FLOAT_EQ(ball.x, 120) << "z " << z;
    }
    fill_floor(1, 0, 1, 255, EXIT);
    place(124, 1000, 1, -4.1f);
    ball.update_physics();
    EXPECT_FLOAT_EQ(ball.dx, -4.0f);
}

TEST_F(BallPhysicsTest, AProbeAboveTheMapsTopTestsRowZero)
{
    // Probe 1 ends at y -3, which truncates into row 0; probe 2 lies in row 0 too,
    // so the sparks tell which probe hit.
    map->set_tile(1, 0, 0, WALL);
    ball.particle_system = &particle_system;
    // From y 0 with dy -9.1, friction gives -9, the bounce gives 8.1, and the ball moves to 8.1.
    // Sparks land within 3 of the hit point, so a y between -6 and -1 puts that point at -3, probe
    // 1's.
    place(100, 0, 1, 0, -9.1f);
    ball.update_physics();
    EXPECT_FLOAT_EQ(ball.dy, 9.0f * 0.9f);
    EXPECT_FLOAT_EQ(ball.y, 8.1f);
    ASSERT_FALSE(particles().empty());
    for (CBaseParticle *p : particles()) {
        EXPECT_GE(p->y, -6);
        EXPECT_LE(p->y, -1);
    }
}

TEST_F(BallPhysicsTest, TheBallStaysFiniteWhateverNumbersTheTileSetsTextHolds)
{
    struct Case {
        const char *floor;
        const char *wall;
    };
    const Case cases[] = {
        {"mdx = nan", ""},
        {"mdz = inf", ""},
        {"adx = inf\nmdx = 0", ""},
        {"", "bounce_factor = nan"},
        {"", "bounce_factor = inf"},
        // Finite, but the bounce overflows, and the floor's 0 would meet an infinity.
        {"mdx = 0", "bounce_factor = 1e38"},
    };
    // Each case rereads the tile types from text with nan, inf or a huge bounce factor, with tile
    // 2 a solid wall in column 20. For eight ticks every coordinate and speed must stay finite;
    // the loop stops at the first tick that is not.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.floor) + " / " + c.wall);
        const std::string text =
            std::string("[TILE_1]\n") + c.floor + "\n[TILE_2]\nsolid = 1\n" + c.wall + "\n";
        map->read_tile_types(text.data(), (int)text.size());
        fill_floor(0, 0, 255, 255, 1);
        fill_floor(20, 0, 20, 255, 2);
        // Rolling into the wall, up in the air for a tick: it bounces first and
        // meets the floor on the next tick.
        place(1230, 1000, 1, 9.1f);
        for (int tick = 0; tick < 8; tick++) {
            ball.update_physics();
            const bool finite = std::isfinite(ball.x) && std::isfinite(ball.y) && std::isfinite(ball.z) &&
                                std::isfinite(ball.dx) && std::isfinite(ball.dy) && std::isfinite(ball.dz);
            EXPECT_TRUE(finite) << "tick " << tick << ": " << ball.x << ", " << ball.y << ", " << ball.z;
            if (!finite)
                break;
        }
    }
}

TEST_F(BallPhysicsTest, SparksOfAWallHitFollowTheDrawOrder)
{
    fill_floor(1, 0, 1, 255, WALL);
    ball.particle_system = &particle_system;
    for (unsigned seed : {1u, 2u, 3u, 99u}) {
        particle_system.remove_all_particles();
        place(124, 1000, 1, -4.1f, -1.1f);
        srand(seed);
        ball.update_physics();
        const int next_after_tick = rand();

        // Probe 3 hit at (X + 6, Y + 25) with X = 120, Y = 999: dx now 3.6, dy -0.9.
        const float px = 126, py = 1024;
        // The replay must follow the ball's draw order exactly. The loop bound is drawn again on
        // each test, then six draws per spark give x, y, dx, dy, colour and life. That is why the
        // value drawn after the tick must equal one more draw after the final bound, and the count
        // lies between 5 and 14.
        Draws draws(seed);
        auto it = particles().begin();
        int n = 0;
        while (n < draws.next() % 10 + 5) {
            ASSERT_NE(it, particles().end()) << "seed " << seed;
            CBaseParticle *p = *it++;
            EXPECT_EQ(typeid(*p), typeid(CBaseParticle));
            EXPECT_EQ(p->x, px + draws.next() % 6 - 3);
            EXPECT_EQ(p->y, py + draws.next() % 6 - 3);
            EXPECT_EQ(p->dx, (draws.next() % 300) / 100.0f);
            EXPECT_EQ(p->dy, -((draws.next() % 300) / 100.0f));
            EXPECT_EQ(p->color, makecol(255, 200 + draws.next() % 55, 0));
            EXPECT_EQ(p->life, 5 + draws.next() % 15);
            n++;
        }
        EXPECT_EQ(it, particles().end());
        EXPECT_GE(n, 5);
        EXPECT_LE(n, 14);
        EXPECT_EQ(next_after_tick, draws.next()) << "no draw after the final bound";
    }
}

TEST_F(BallPhysicsTest, WallSoundComesAfterTheSparks)
{
    fill_floor(1, 0, 1, 255, LOUD_WALL);
    ball.particle_system = &particle_system;
    place(124, 1000, 1, -4.1f);
    srand(5);
    ball.update_physics();

    Draws draws(5);
    // Skips the spark draws the same way, bound re-drawn each time round. The wall sound then
    // draws frequency, pan and volume, in that order.
    for (int n = 0; n < draws.next() % 10 + 5; n++)
        for (int i = 0; i < 6; i++)
            draws.next();
    const int r1 = draws.next();
    const int r2 = draws.next();
    const int r3 = draws.next();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].sample, &wall_sound);
    EXPECT_EQ(played[0].vol, 200 + r3 % 56);
    EXPECT_EQ(played[0].pan, 96 + r2 % 64);
    EXPECT_EQ(played[0].freq, 850 + r1 % 300);
    EXPECT_EQ(played[0].loop, 0);
}

TEST_F(BallPhysicsTest, WithoutParticleSystemAWallHitDrawsNothing)
{
    fill_floor(1, 0, 1, 255, WALL);
    place(124, 1000, 1, -4.1f);
    srand(8);
    // Without a particle system a hit on a silent wall draws no number at all: the next rand is
    // the first one from seed 8.
    ball.update_physics();
    EXPECT_EQ(draws_before(8, rand()), 0);
}

TEST_F(BallPhysicsTest, CommitClampsToTheMapAndTheCeiling)
{
    struct Case {
        const char *what;
        float x, dx, z, dz;
        float x_after, z_after, dz_after;
    };
    // x and y share each row's numbers and are kept between 0 and 16384. z is held at 15 at most:
    // a rising ball stops at 15 with dz still positive, and one placed above 15 comes down to 15
    // with dz untouched.
    const Case cases[] = {
        {"left of the map", 0, -3.1f, 1, 0, 0, 0.85f, 0},
        {"right of the map", 16380, 10.1f, 1, 0, 16384, 0.85f, 0},
        // 14.15 and 2.15 become 14 and 2 before the commit.
        {"rising through the ceiling", 1000, 0, 14.15f, 2.15f, 1000, 15, 1.6f},
        {"placed above it, falling", 1000, 0, 16.2f, -0.5f, 1000, 15, -0.5f},
    };
    for (const Case &c : cases) {
        place(c.x, c.x, c.z, c.dx, c.dx, c.dz);
        ball.update_physics();
        EXPECT_FLOAT_EQ(ball.x, c.x_after) << c.what;
        EXPECT_FLOAT_EQ(ball.y, c.x_after) << c.what;
        EXPECT_FLOAT_EQ(ball.z, c.z_after) << c.what;
        EXPECT_NEAR(ball.dz, c.dz_after, 1e-5) << c.what;
    }
}

TEST_F(BallPhysicsTest, ACrossingTickFeelsTheFloorItLeavesAndCollectsThePrizeItReaches)
{
    // The middle moves from cell 15 (x 1023) into cell 16 (x 1026) in this tick.
    const int from = 15, to = 16, row = middle_cell(1000);
    map->set_tile(from, row, 0, EXIT);
    map->set_tile(to, row, 0, FLOOR);
    map->set_tile(from, row, 1, PRIZE);
    map->set_tile(to, row, 1, KEY_PRIZE);
    map->indispensable_left = 1;
    // From 998 at 3.1 the ball moves 3.0, and its middle goes from 1023 to 1026. The exit in the
    // old cell gives ON_EXIT although the new cell is plain floor, while only the new cell's
    // KEY_PRIZE is taken and scores 25.
    place(998, 1000, 0.85f, 3.1f);
    EXPECT_EQ(ball.update_physics(), CBall::ON_EXIT);
    ASSERT_EQ(middle_cell(ball.x), to);
    EXPECT_EQ(map->get_tile(to, row, 1), 0);
    EXPECT_EQ(map->get_tile(from, row, 1), PRIZE);
    EXPECT_EQ(ball.score, 25);
}

TEST_F(BallPhysicsTest, PickUpDependsOnHeightAndKind)
{
    struct Case {
        const char *what;
        int tile;
        float z;
        bool taken;
        int score;
    };
    // Prizes are taken from height 0.1 upward, in the air too. A ball at 0 sinks 0.15 first and is
    // under 0 when prizes are checked. DECOR is no prize and stays.
    const Case cases[] = {
        {"on the floor", PRIZE, 1, true, 10},
        {"in the air", PRIZE, 5, true, 10},
        {"in the contact band", PRIZE, 0.1f, true, 10},
        {"at 0 it sinks below 0 first", PRIZE, 0, false, 0},
        {"sinking", PRIZE, -0.5f, false, 0},
        {"not a prize", DECOR, 1, false, 0},
    };
    for (const Case &c : cases) {
        const int cx = middle_cell(1000), cy = middle_cell(1000);
        map->set_tile(cx, cy, 1, c.tile);
        ball.score = 0;
        place(1000, 1000, c.z);
        ball.update_physics();
        EXPECT_EQ(map->get_tile(cx, cy, 1), c.taken ? 0 : c.tile) << c.what;
        EXPECT_EQ(ball.score, c.score) << c.what;
    }
}

TEST_F(BallPhysicsTest, AnIndispensablePrizeLowersTheCount)
{
    map->set_tile(middle_cell(1000), middle_cell(1000), 1, KEY_PRIZE);
    map->indispensable_left = 2;
    ball.score = 100;
    // KEY_PRIZE adds 25 to the score already held and takes one off indispensable_left.
    ball.update_physics();
    EXPECT_EQ(map->indispensable_left, 1);
    EXPECT_EQ(ball.score, 125);
}

TEST_F(BallPhysicsTest, ScoreTextShowsSignAndMagnitude)
{
    ball.particle_system = &particle_system;
    struct Case {
        int score;
        const char *text;
    };
    // The text is a sign and then the magnitude. 0 gets "-", and INT_MIN shows all its digits even
    // though its magnitude does not fit in an int. The text is the first particle and uses
    // Allegro's font.
    for (const Case &c : {Case{10, "+10"}, Case{-5, "-5"}, Case{0, "-0"}, Case{INT_MIN, "-2147483648"}}) {
        particle_system.remove_all_particles();
        map->tile_types[PRIZE].score = c.score;
        map->set_tile(middle_cell(1000), middle_cell(1000), 1, PRIZE);
        place(1000, 1000, 1);
        ball.update_physics();
        ASSERT_FALSE(particles().empty());
        auto *text = dynamic_cast<CExplosiveTextParticle *>(particles().front());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, c.text);
        EXPECT_EQ(text->text_font, font);
    }
}

TEST_F(BallPhysicsTest, PickUpSoundTextAndBurstFollowTheDrawOrder)
{
    ball.particle_system = &particle_system;
    for (unsigned seed : {4u, 40u, 400u}) {
        particle_system.remove_all_particles();
        played.clear();
        map->set_tile(middle_cell(1000), middle_cell(1000), 1, LOUD_PRIZE);
        place(1000, 1000, 1);
        srand(seed);
        ball.update_physics();
        const int next_after_tick = rand();

        // On a pickup the sound draws frequency, pan and volume. The text particle then draws dy,
        // colour and life, starting at x + 25 but y unchanged. The streaks draw their count again
        // at each loop test, then dx, dy and colour per streak, all from (x + 25, y + 25), giving
        // between 30 and 59 of them.
        Draws draws(seed);
        const int r1 = draws.next();
        const int r2 = draws.next();
        const int r3 = draws.next();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].sample, &prize_sound);
        EXPECT_EQ(played[0].vol, 230 + r3 % 26);
        EXPECT_EQ(played[0].pan, 96 + r2 % 64);
        EXPECT_EQ(played[0].freq, 950 + r1 % 100);

        auto it = particles().begin();
        ASSERT_NE(it, particles().end());
        CBaseParticle *text = *it++;
        EXPECT_EQ(typeid(*text), typeid(CExplosiveTextParticle));
        EXPECT_EQ(text->x, 1025);
        EXPECT_EQ(text->y, 1000);
        EXPECT_EQ(text->dx, 0);
        EXPECT_EQ(text->dy, (25 + draws.next() % 100) / -100.0f);
        EXPECT_EQ(text->color, makecol(255, 128 + draws.next() % 128, 0));
        EXPECT_EQ(text->life, 30 + draws.next() % 30);

        int n = 0;
        while (n < draws.next() % 30 + 30) {
            ASSERT_NE(it, particles().end());
            auto *streak = dynamic_cast<CSparkParticle *>(*it++);
            ASSERT_NE(streak, nullptr);
            EXPECT_EQ(streak->x, 1025);
            EXPECT_EQ(streak->y, 1025);
            EXPECT_EQ(streak->dx, (draws.next() % 800 - 400) / 100.0f);
            EXPECT_EQ(streak->dy, (draws.next() % 800 - 400) / 100.0f);
            EXPECT_EQ(streak->color, makecol(128 + draws.next() % 128, 255, 0));
            EXPECT_EQ(streak->life, 15 + draws.next() % 15);
            EXPECT_EQ(streak->size, 3);
            n++;
        }
        EXPECT_EQ(it, particles().end());
        EXPECT_GE(n, 30);
        EXPECT_LE(n, 59);
        EXPECT_EQ(next_after_tick, draws.next()) << "no draw after the final bound";
    }
}

}  // namespace
