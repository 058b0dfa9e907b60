/*
 * Checks the particle system through its public calls: update_logic ages each particle once a
 * tick, changes velocity by gravity before moving, adds wind to the position alone, and deletes
 * particles whose life goes below zero or whose update returns true. render draws particles in the
 * order they were added, less a camera offset. A probe particle reports its own deletion through a
 * pointer to the fixture's counter, so that counter must outlive the system. The explosive text is
 * tested by seeding rand and replaying the same sequence, so the order of its draws is part of
 * what is checked.
 */
#include "game/bitmap_particle.h"
#include "game/circle_particle.h"
#include "game/explosive_text_particle.h"
#include "game/particle_system.h"
#include "game/rect_particle.h"
#include "game/roto_bitmap_particle.h"
#include "game/spark_particle.h"
#include "game/text_particle.h"

#include "support/screen_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// Counts its deletions and can ask to be removed.
class ProbeParticle : public CBaseParticle {
public:
    // Position, velocity and colour are all zero and only life varies. The destructor writes
    // through deleted, so the counter it points at must live at least as long as the probe.
    ProbeParticle(int life, int *deleted, bool remove_me = false)
        : CBaseParticle(0, 0, 0, 0, 0, life), deleted(deleted), remove_me(remove_me)
    {
    }
    ~ProbeParticle() override { ++*deleted; }
    // Counts each call and returns remove_me; a true return makes update_logic delete the probe on
    // that tick.
    bool update(CParticleSystem *) override
    {
        updates++;
        return remove_me;
    }

    int *deleted;
    bool remove_me;
    int updates = 0;
};

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ensure_allegro(); }

    // Cast to int so that comparisons with int literals do not mix signed and unsigned.
    int count() const { return int(system.get_particles().size()); }

    // Declared before the system, so probes still in it at the end of a test
    // count into a live counter.
    int deleted = 0;
    CParticleSystem system;
};

TEST_F(ParticleSystemTest, LifeCountsTheTicksAParticleSurvives)
{
    // Life 0 skips the inner loop and is deleted on its first tick. Life 3 is still present after
    // ticks leaving 2, 1 and 0, and is deleted on the fourth tick, which would take its life below
    // zero.
    for (int life : {0, 1, 3}) {
        deleted = 0;
        auto *p = new ProbeParticle(life, &deleted);
        system.add_particle(p);
        for (int tick = 1; tick <= life; tick++) {
            system.update_logic();
            ASSERT_EQ(deleted, 0) << "life " << life << " tick " << tick;
            // Each tick lowers life by one and calls update exactly once.
            EXPECT_EQ(p->life, life - tick);
            EXPECT_EQ(p->updates, tick);
        }
        system.update_logic();
        EXPECT_EQ(deleted, 1) << "life " << life;
        EXPECT_EQ(count(), 0);
    }
}

TEST_F(ParticleSystemTest, UpdateCanAskForDeletionWithoutDisturbingTheOthers)
{
    system.add_particle(new ProbeParticle(5, &deleted));
    // The middle probe asks to go. The two around it must still each be aged once, from 5 to 4, so
    // a removal in the middle of the list skips no other particle.
    system.add_particle(new ProbeParticle(5, &deleted, true));
    system.add_particle(new ProbeParticle(5, &deleted));
    system.update_logic();
    EXPECT_EQ(deleted, 1);
    ASSERT_EQ(count(), 2);
    for (CBaseParticle *p : system.get_particles())
        EXPECT_EQ(p->life, 4);
}

TEST_F(ParticleSystemTest, GravityChangesVelocityBeforePosition)
{
    const float g = 0.5f;
    system.gravity_y = g;
    system.gravity_x = -g;
    auto *p = new CBaseParticle(100, 200, 0, 0, 0, 100);
    system.add_particle(p);
    // Velocity changes first: after n ticks dy = n*g and y = 200 + g*(1 + ... + n) = 200 +
    // g*n*(n+1)/2. After one tick y is therefore 200.5, where moving first would leave it at 200;
    // gravity_x = -g mirrors this on x.
    for (int n = 1; n <= 6; n++) {
        system.update_logic();
        EXPECT_FLOAT_EQ(p->dy, n * g);
        EXPECT_FLOAT_EQ(p->y, 200 + g * n * (n + 1) / 2) << n << " ticks";
        EXPECT_FLOAT_EQ(p->x, 100 - g * n * (n + 1) / 2) << n << " ticks";
    }
}

TEST_F(ParticleSystemTest, WindMovesThePositionOnly)
{
    system.wind_x = 2;
    system.wind_y = -1;
    auto *p = new CBaseParticle(10, 10, 1, 0, 0, 100);
    system.add_particle(p);
    // Two ticks of dx 1 plus wind 2 give x = 10 + 2*3 = 16, and two of dy 0 plus wind -1 give y =
    // 8. dx and dy are unchanged, so wind never builds up in the velocity.
    system.update_logic();
    system.update_logic();
    EXPECT_FLOAT_EQ(p->x, 16);
    EXPECT_FLOAT_EQ(p->y, 8);
    EXPECT_FLOAT_EQ(p->dx, 1);
    EXPECT_FLOAT_EQ(p->dy, 0);
}

TEST_F(ParticleSystemTest, RemoveAllEmptiesAndKeepsWindAndGravity)
{
    // Emptying a system that is already empty must do no harm.
    system.remove_all_particles();
    system.wind_x = 1;
    system.gravity_y = 2;
    system.add_particle(new ProbeParticle(5, &deleted));
    system.add_particle(new ProbeParticle(5, &deleted));
    system.remove_all_particles();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(count(), 0);
    EXPECT_FLOAT_EQ(system.wind_x, 1);
    EXPECT_FLOAT_EQ(system.gravity_y, 2);

    // This probe stays in the fixture's system and is deleted only at teardown, after the count
    // below is read.
    system.add_particle(new ProbeParticle(5, &deleted));
    EXPECT_EQ(count(), 1);
    {
        // A second system going out of scope deletes the particle it holds, taking the count from
        // 2 to 3.
        CParticleSystem owner;
        owner.add_particle(new ProbeParticle(5, &deleted));
    }
    EXPECT_EQ(deleted, 3) << "the system's end deletes its particles";
}

TEST_F(ParticleSystemTest, RotatingBitmapWrapsItsAngleDroppingTheOvershoot)
{
    struct Case {
        float angle, speed, expected;
    } cases[] = {{250, 10, 0}, {2, -5, 255}, {255, 0, 255}, {10, 5, 15}, {0, -0.5f, 255}, {254.5f, 0.5f, 255}};
    for (const Case &t : cases) {
        auto *p = new CRotoBitmapParticle(0, 0, 0, 0, 0, 10, nullptr, t.angle, t.speed);
        system.add_particle(p);
        system.update_logic();
        EXPECT_FLOAT_EQ(p->angle, t.expected) << t.angle << " + " << t.speed;
        system.remove_all_particles();
    }
}

class ExplosiveTextTest : public ParticleSystemTest {
protected:
    // Counts the particles that are circles, which in these tests come only from a burst.
    int circles() const
    {
        int n = 0;
        for (CBaseParticle *p : system.get_particles())
            n += dynamic_cast<CCircleParticle *>(p) != nullptr;
        return n;
    }
};

TEST_F(ExplosiveTextTest, BurstsWhenOneTickOfLifeIsLeft)
{
    // A fixed seed makes the burst's random values repeatable.
    srand(1);
    int color = makecol(10, 200, 30);
    // With life 2, the first tick leaves one tick of life, and that is the tick that bursts. The
    // grid checked below starts at the whole numbers 100 and 50, not at the fractional position.
    auto *text = new CExplosiveTextParticle(100.7f, 50.2f, 0, 0, color, 2, "1000", font);
    system.add_particle(text);
    system.update_logic();
    ASSERT_GT(circles(), 0);
    // The circles are added after the text in the list.
    ASSERT_EQ(system.get_particles().front(), text) << "the text stays for its last tick";

    // Each circle has had its first step: one velocity away from its grid
    // point inside the text's box, its life one below the chosen 10 to 14.
    int width = text_length(font, "1000");
    int height = text_height(font);
    for (CBaseParticle *p : system.get_particles()) {
        auto *c = dynamic_cast<CCircleParticle *>(p);
        if (!c)
            continue;
        // Taking off the one step already run gives back the grid point, which must be a whole
        // number.
        float grid_x = c->x - c->dx;
        float grid_y = c->y - c->dy;
        EXPECT_NEAR(grid_x, std::round(grid_x), 1e-3);
        EXPECT_GE(grid_x, 100 + 1);
        EXPECT_LT(grid_x, 100 + width);
        EXPECT_GE(grid_y, 50 + 1);
        EXPECT_LT(grid_y, 50 + height);
        // dx comes from (rand() % 800 - 400) / 100, so it lies between -4 and 3.99.
        EXPECT_GE(c->dx, -4.0f);
        EXPECT_LE(c->dx, 3.99f);
        // The chosen life of 10 to 14, less the tick already run.
        EXPECT_GE(c->life, 9);
        EXPECT_LE(c->life, 13);
        EXPECT_GE(c->radius, 1);
        EXPECT_LE(c->radius, 2);
        EXPECT_EQ(c->color, color);
    }

    int burst = circles();
    // The next tick leaves the text at life 0, still present. The tick after takes it below zero
    // and removes it, while every circle, at life 9 or more, stays.
    system.update_logic();
    EXPECT_EQ(circles(), burst) << "no second burst";
    EXPECT_EQ(system.get_particles().front(), text);
    system.update_logic();
    EXPECT_EQ(count(), burst) << "the text is gone once its life is below zero";
}

TEST_F(ExplosiveTextTest, TheBurstDrawsTheGridStepsAndEachCirclesValuesInOrder)
{
    const int length = text_length(font, "10");
    const int height = text_height(font);
    for (unsigned seed : {1u, 7u, 1234u}) {
        system.remove_all_particles();
        system.add_particle(new CExplosiveTextParticle(100.7f, 50.2f, 0, 0, 0, 2, "10", font));
        srand(seed);
        system.update_logic();
        // The value rand gives next after the tick; the end of the replay compares against it to
        // show the burst made exactly the draws replayed.
        const int next_after_tick = rand();

        // Replays the generator: a row step, then per column a step and the
        // circle's dx, dy, life and radius. Each circle has had its first step.
        srand(seed);
        // Skips the text, which stands first.
        auto it = std::next(system.get_particles().begin());
        // Each row or column step of 1 to 3 is added before it is compared with the height or
        // length. The step that passes the edge is therefore still drawn, but it makes no circle.
        for (int ya = 0; (ya += 1 + rand() % 3) < height;) {
            for (int xa = 0; (xa += 1 + rand() % 3) < length;) {
                ASSERT_NE(it, system.get_particles().end()) << "seed " << seed;
                auto *c = dynamic_cast<CCircleParticle *>(*it++);
                ASSERT_NE(c, nullptr);
                // Per circle the draws come in the order dx, dy, life, radius, and the position is
                // the grid point plus one step of that velocity.
                float dx = (rand() % 800 - 400) / 100.0;
                float dy = (rand() % 800 - 400) / 100.0;
                float x = 100 + xa, y = 50 + ya;
                EXPECT_EQ(c->dx, dx) << "seed " << seed;
                EXPECT_EQ(c->dy, dy) << "seed " << seed;
                EXPECT_EQ(c->x, x += dx);
                EXPECT_EQ(c->y, y += dy);
                EXPECT_EQ(c->life, 10 + rand() % 5 - 1);
                EXPECT_EQ(c->radius, 1 + rand() % 2);
            }
        }
        EXPECT_EQ(it, system.get_particles().end()) << "seed " << seed;
        EXPECT_EQ(rand(), next_after_tick) << "seed " << seed << ": no draw after the last row step";
    }
}

TEST_F(ExplosiveTextTest, NeverBurstsWithoutTheTickAtLifeOneOrWithoutText)
{
    // Starting at life 1, no tick leaves exactly one tick of life, so no circles are made. After
    // two ticks the text itself is gone and nothing is left.
    system.add_particle(new CExplosiveTextParticle(0, 0, 0, 0, 0, 1, "1000", font));
    system.update_logic();
    system.update_logic();
    EXPECT_EQ(count(), 0);

    // Empty text passes its burst tick without making a circle and stays, now at life 1.
    system.add_particle(new CExplosiveTextParticle(0, 0, 0, 0, 0, 2, "", font));
    system.update_logic();
    EXPECT_EQ(circles(), 0);
    EXPECT_EQ(count(), 1);
}

class ParticleRenderTest : public ParticleSystemTest {
protected:
    // Each render test draws on a fresh 200 by 100 bitmap cleared to colour 0; TearDown destroys
    // it.
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        target = create_bitmap(200, 100);
        ASSERT_NE(target, nullptr);
        clear_to_color(target, 0);
    }
    void TearDown() override { destroy_bitmap(target); }

    int pixels_of(int color) const { return count_pixels(target, color); }

    BITMAP *target = nullptr;
    const int red = makecol(255, 0, 0);
    const int green = makecol(0, 255, 0);
};

TEST_F(ParticleRenderTest, PixelIsAtTheTruncatedPositionLessTheCamera)
{
    // 1000.9 - 990 and 2000.6 - 1990 both land on pixel 10, so the position is truncated; rounding
    // would give 11.
    system.add_particle(new CBaseParticle(1000.9f, 2000.6f, 0, 0, red, 5));
    system.render(target, 990, 1990);
    EXPECT_EQ(getpixel(target, 10, 10), red);
    EXPECT_EQ(pixels_of(red), 1);
}

TEST_F(ParticleRenderTest, LaterParticlesAreDrawnOverEarlierOnes)
{
    // Both particles are at (5,5); the one added second is drawn last and its colour shows.
    system.add_particle(new CBaseParticle(5, 5, 0, 0, red, 5));
    system.add_particle(new CBaseParticle(5, 5, 0, 0, green, 5));
    system.render(target, 0, 0);
    EXPECT_EQ(getpixel(target, 5, 5), green);
}

TEST_F(ParticleRenderTest, RectangleIsSizePlusOnePixelsWide)
{
    for (int size : {0, 3}) {
        clear_to_color(target, 0);
        // Size 0 fills one pixel and size 3 a 4 by 4 block of 16, with its corner at the truncated
        // position (20, 30).
        CRectParticle rect(20.5f, 30.5f, 0, 0, red, 5, size);
        rect.render(target, 0, 0);
        EXPECT_EQ(pixels_of(red), (size + 1) * (size + 1)) << "size " << size;
        EXPECT_EQ(getpixel(target, 20, 30), red);
    }
}

TEST_F(ParticleRenderTest, KindsDrawTheirShapes)
{
    CSparkParticle spark(10, 10, 2, 1, red, 5, 5);  // from (10,10) to (20,15)
    spark.render(target, 0, 0);
    EXPECT_EQ(getpixel(target, 10, 10), red);
    EXPECT_EQ(getpixel(target, 20, 15), red);
    // The black pixel just past (20,15) shows the line stops at its end point.
    EXPECT_EQ(getpixel(target, 21, 15), 0);

    // With radius 3, the pixel 3 to the right of the centre is lit and the pixel 4 to the right is
    // not.
    CCircleParticle circle(100, 50, 0, 0, green, 5, 3);
    circle.render(target, 0, 0);
    EXPECT_EQ(getpixel(target, 100, 50), green);
    EXPECT_EQ(getpixel(target, 103, 50), green);
    EXPECT_EQ(getpixel(target, 104, 50), 0);

    clear_to_color(target, 0);
    CTextParticle text(100, 40, 0, 0, red, 5, "WWW", font);
    text.render(target, 0, 0);
    // The text is centred on x and hangs down from y, so every red pixel lies within half its
    // width either side of 100 and within one line below 40.
    int half = text_length(font, "WWW") / 2;
    EXPECT_GT(pixels_of(red), 0);
    for (int y = 0; y < target->h; y++) {
        for (int x = 0; x < target->w; x++) {
            if (getpixel(target, x, y) == red) {
                ASSERT_GE(x, 100 - half);
                ASSERT_LT(x, 100 + half);
                ASSERT_GE(y, 40);
                ASSERT_LT(y, 40 + text_height(font));
            }
        }
    }
}

TEST_F(ParticleRenderTest, BitmapKindsCentreTheirSpriteAndDrawNothingWithoutOne)
{
    BITMAP *sprite = create_bitmap(5, 3);
    clear_to_color(sprite, green);

    // With the camera at x 10, the 5 by 3 sprite is centred on (40, 50), covering x 38 to 42 and y
    // 49 to 51: all 15 pixels.
    CBitmapParticle still(50, 50, 0, 0, 0, 5, sprite);
    still.render(target, 10, 0);
    EXPECT_EQ(pixels_of(green), 15);
    EXPECT_EQ(getpixel(target, 38, 49), green);
    EXPECT_EQ(getpixel(target, 42, 51), green);

    clear_to_color(target, 0);
    // At angle 0 the sprite draws the same 15 pixels, centred on its own position.
    CRotoBitmapParticle turning(50, 50, 0, 0, 0, 5, sprite, 0, 0);
    turning.render(target, 0, 0);
    EXPECT_EQ(getpixel(target, 50, 50), green);
    EXPECT_EQ(pixels_of(green), 15);
    destroy_bitmap(sprite);

    clear_to_color(target, 0);
    // With no sprite, both particles draw nothing but still age. Life 1 is gone after two ticks,
    // and only the probe, at life 100, stays.
    system.add_particle(new CBitmapParticle(50, 50, 0, 0, 0, 1, nullptr));
    system.add_particle(new CRotoBitmapParticle(50, 50, 0, 0, 0, 1, nullptr, 0, 1));
    system.add_particle(new ProbeParticle(100, &deleted));
    system.render(target, 0, 0);
    system.update_logic();
    system.update_logic();
    EXPECT_EQ(count(), 1) << "they still age";
    EXPECT_EQ(pixels_of(0), 200 * 100) << "only the probe's black pixel";
}

} // namespace
