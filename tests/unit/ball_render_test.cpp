/*
 * Tests the textured sphere renderer and the ball's drawing through the 3D scene.
 * SphereRendererTest renders into a 60 x 60 bitmap cleared to MASK, from a texture whose red and
 * green hold each texel's own column and row, so every drawn pixel shows which texel it came from.
 * BallDrawTest draws a CBall into a 400 x 300 target and measures the box of pixels that are
 * neither background nor floor, checking its size against the height z, scrolling, depth order
 * against a floor polygon, and the ball's sprite cache. Each draw clears the scene, queues the
 * ball and any floor, and then renders the scene, in that order.
 */
#include "game/ball.h"
#include "game/sphere_renderer.h"

#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Every test bitmap is cleared to this colour before drawing, so any pixel still holding it counts
// as not drawn.
const int MASK = 0xFF00FF;

// A texture whose every pixel tells its own column and row.
BITMAP *make_coordinate_texture(int w, int h)
{
    // The 32-bit depth lets getr32 and getg32 give back u and v exactly, as long as the texture is
    // no wider or taller than 256.
    BITMAP *tex = create_bitmap_ex(32, w, h);
    for (int v = 0; v < h; v++)
        for (int u = 0; u < w; u++)
            putpixel(tex, u, v, makecol32(u, v, 7));
    return tex;
}

class SphereRendererTest : public ::testing::Test {
protected:
    void SetUp() override { ensure_allegro(); }

    // Renders the sphere of radius r for the given angles into a fresh 60 x 60
    // bitmap in the mask colour, centred at (30, 30).
    BITMAP *render(BITMAP *tex, int r, float angle_x, float angle_y)
    {
        BITMAP *dst = create_bitmap_ex(32, 60, 60);
        clear_to_color(dst, MASK);
        MATRIX m;
        // The angles are in fixed-point units of 256 to a full turn, so 64 is a quarter turn; the
        // third angle is always 0 here.
        make_sphere_matrix(&m, ftofix(angle_x), ftofix(angle_y), 0);
        draw_textured_sphere(dst, 30, 30, r, tex, &m);
        return dst;
    }
};

TEST_F(SphereRendererTest, DiscOfRadius25CoversRowsMinus25To24)
{
    BITMAP *tex = make_coordinate_texture(50, 50);
    BITMAP *dst = render(tex, 25, 0, 0);

    // Rows 30 - 25 and 30 + 25 stay in the mask colour along their whole width, so no drawn row
    // lies 25 from the centre.
    for (int x = 0; x < 60; x++) {
        EXPECT_EQ(getpixel(dst, x, 30 - 25), MASK) << "top row is empty, x " << x;
        EXPECT_EQ(getpixel(dst, x, 30 + 25), MASK) << "no row 25, x " << x;
    }
    // The middle row runs from -24 to 23.
    EXPECT_EQ(getpixel(dst, 30 - 25, 30), MASK);
    EXPECT_NE(getpixel(dst, 30 - 24, 30), MASK);
    EXPECT_NE(getpixel(dst, 30 + 23, 30), MASK);
    EXPECT_EQ(getpixel(dst, 30 + 24, 30), MASK);
    // The row just below the top one is drawn and stays inside the middle row's span.
    int first = -1, last = -1;
    for (int x = 0; x < 60; x++)
        if (getpixel(dst, x, 30 - 24) != MASK) {
            if (first < 0)
                first = x;
            last = x;
        }
    ASSERT_GE(first, 0);
    EXPECT_GT(first, 30 - 24);
    EXPECT_LT(last, 30 + 23);
    // The span is off centre by one. For example, first 20 and last 39 give 30 - 20 = 10 and 39 -
    // 30 + 1 = 10.
    EXPECT_EQ(30 - first, last - 30 + 1) << "one pixel more left of the centre";

    destroy_bitmap(dst);
    destroy_bitmap(tex);
}

TEST_F(SphereRendererTest, RadiusZeroOrBelowDrawsNothing)
{
    BITMAP *tex = make_coordinate_texture(8, 8);
    for (int r : {0, -3}) {
        BITMAP *dst = render(tex, r, 10, 20);
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++)
                ASSERT_EQ(getpixel(dst, x, y), MASK) << "r " << r;
        destroy_bitmap(dst);
    }
    destroy_bitmap(tex);
}

TEST_F(SphereRendererTest, UnturnedSphereShowsLeftColumnAtMidHeightInTheMiddle)
{
    BITMAP *tex = make_coordinate_texture(50, 50);
    BITMAP *dst = render(tex, 25, 0, 0);
    // At the equator the latitude is 64 of 128, so the row is 49 * 64 / 128 = 24 in integer
    // arithmetic. The longitude is 0, which gives column 0.
    EXPECT_EQ(getpixel(dst, 30, 30), getpixel(tex, 0, 24));
    destroy_bitmap(dst);
    destroy_bitmap(tex);
}

TEST_F(SphereRendererTest, AngleX64TurnsAQuarterAboutTheVerticalAxis)
{
    BITMAP *tex = make_coordinate_texture(50, 50);
    BITMAP *dst = render(tex, 25, 64, 0);
    // A quarter turn brings the longitude 64 (of 256) to the middle: column 49 * 64 / 256.
    EXPECT_EQ(getpixel(dst, 30, 30), getpixel(tex, 12, 24));
    destroy_bitmap(dst);
    destroy_bitmap(tex);
}

TEST_F(SphereRendererTest, TurnedSphereShowsWhatTheTiltThenTheSpinBringsToEachPixel)
{
    // Off-centre pixels with both angles set: the texture's rows run from the
    // top pole down, and the tilt about x comes before the spin about y.
    const int r = 25;
    BITMAP *tex = make_coordinate_texture(50, 50);
    struct Case {
        float spin, tilt;
        int x, y;
    } cases[] = {
        {40, 24, 8, -12}, {40, 24, -10, 6}, {40, 24, 15, 10}, {200, 30, -6, -15}, {90, 220, 12, 4},
    };
    for (const Case &c : cases) {
        BITMAP *dst = render(tex, r, c.spin, c.tilt);
        MATRIX_f tilt, spin;
        get_rotation_matrix_f(&tilt, c.tilt, 0, 0);
        get_y_rotate_matrix_f(&spin, c.spin);
        float tx, ty, tz, X, Y, Z;
        // This is the depth of the sphere's front surface at the pixel offset. For (8, -12) it is
        // sqrt(625 - 64 - 144) = sqrt(417), about 20.4.
        float zs = std::sqrt(float(r * r - c.x * c.x - c.y * c.y));
        // The tilt is applied first and the spin second, the order the renderer is expected to
        // follow.
        apply_matrix_f(&tilt, c.x, c.y, zs, &tx, &ty, &tz);
        apply_matrix_f(&spin, tx, ty, tz, &X, &Y, &Z);
        const float units_per_radian = 128 / M_PI;
        // The longitude is measured in 256ths of a turn from the +Z axis and wrapped into 0..256.
        // The latitude runs from 0 at one pole to 128 at the other.
        float lon = std::atan2(X, Z) * units_per_radian;
        if (lon < 0)
            lon += 256;
        float lat = 64 + std::asin(Y / r) * units_per_radian;
        // Scaling by 49 rather than 50 maps 256 and 128 onto the last column and row. The
        // tolerance of 1 below absorbs rounding differences from the renderer's fixed-point
        // arithmetic.
        int u = 49 * int(std::lround(lon)) / 256;
        int v = 49 * int(std::lround(lat)) / 128;

        int shown = getpixel(dst, 30 + c.x, 30 + c.y);
        SCOPED_TRACE(testing::Message() << "angles " << c.spin << ", " << c.tilt << " pixel " << c.x << ", " << c.y);
        EXPECT_NEAR(getr32(shown), u, 1);
        EXPECT_NEAR(getg32(shown), v, 1);
        destroy_bitmap(dst);
    }
    destroy_bitmap(tex);
}

TEST_F(SphereRendererTest, EveryDrawnPixelComesFromTheTexture)
{
    // Texture coordinates stay inside the texture for any turn, even at the poles.
    BITMAP *tex = make_coordinate_texture(37, 21);
    for (float angle : {0.0f, 31.5f, 64.0f, 100.0f, 200.0f, 255.0f}) {
        // Pairing each spin with the tilt 255 - angle covers the extremes 0 and 255 on both axes.
        BITMAP *dst = render(tex, 18, angle, 255.0f - angle);
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++) {
                int c = getpixel(dst, x, y);
                if (c == MASK)
                    continue;
                // The coordinate texture is 37 x 21, so any texel's red stays under 37 and its
                // green under 21, and its blue is 7. A pixel that breaks any of these did not come
                // from the texture.
                ASSERT_LT(getr32(c), 37);
                ASSERT_LT(getg32(c), 21);
                ASSERT_EQ(getb32(c), 7);
            }
        destroy_bitmap(dst);
    }
    destroy_bitmap(tex);
}

// The square drawn into a 400 x 300 target: its extent and what its middle shows.
struct DrawnSquare {
    // The value -1 means nothing was found yet; width() and height() then report 0.
    int left = -1, top = -1, right = -1, bottom = -1;
    int middle = 0;
    int width() const { return left < 0 ? 0 : right - left + 1; }
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
};

const int TARGET_BACKGROUND = 0x000000;
const int FLOOR_COLOR = 0x0000FF;

class BallDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_scene();
        target = create_bitmap_ex(32, 400, 300);
        texture = create_bitmap_ex(32, 64, 64);
        clear_to_color(texture, makecol32(255, 255, 255));
        // An opaque shading mask covers the corners outside the disc too, so
        // the whole square shows.
        opaque_shadow = create_bitmap_ex(32, 64, 64);
        clear_to_color(opaque_shadow, makecol32(0, 0, 0));
        ball.sprite = texture;
        ball.shadow = opaque_shadow;
    }
    void TearDown() override
    {
        destroy_bitmap(target);
        destroy_bitmap(texture);
        destroy_bitmap(opaque_shadow);
    }

    // Draws the ball (and a floor polygon of the given depth over the whole
    // target, when asked) through the scene and measures what came out.
    DrawnSquare draw(float x, float y, float z, int scroll_x = 0, int scroll_y = 0, float floor_depth = 0)
    {
        ball.x = x;
        ball.y = y;
        ball.z = z;
        clear_to_color(target, TARGET_BACKGROUND);
        // The scene is cleared before the ball queues itself and rendered only after the floor is
        // queued. Without that order the depth comparison between the two cannot happen.
        clear_scene(target);
        ball.draw(target, scroll_x, scroll_y);
        // A floor depth of 0 means no floor is queued.
        if (floor_depth > 0)
            queue_floor(floor_depth);
        render_scene();

        DrawnSquare square;
        for (int py = 0; py < target->h; py++)
            for (int px = 0; px < target->w; px++) {
                int c = getpixel(target, px, py);
                if (c == TARGET_BACKGROUND || c == FLOOR_COLOR)
                    continue;
                // The scan goes row by row, so top is the first row with a hit and bottom the last
                // one. Left and right have to take the minimum and maximum over all rows.
                if (square.left < 0 || px < square.left)
                    square.left = px;
                if (square.top < 0)
                    square.top = py;
                square.right = std::max(square.right, px);
                square.bottom = py;
            }
        return square;
    }
    void queue_floor(float depth)
    {
        // Each vertex is x, y, z, u, v, c: a flat polygon covering the whole target at one depth.
        // It is drawn untextured in FLOOR_COLOR, which the measurement skips.
        V3D_f v[4] = {{0, 0, depth, 0, 0, FLOOR_COLOR},
                      {400, 0, depth, 0, 0, FLOOR_COLOR},
                      {400, 300, depth, 0, 0, FLOOR_COLOR},
                      {0, 300, depth, 0, 0, FLOOR_COLOR}};
        V3D_f *polygon[4] = {&v[0], &v[1], &v[2], &v[3]};
        scene_polygon3d_f(POLYTYPE_FLAT, nullptr, 4, polygon);
    }

    BITMAP *target;
    BITMAP *texture;
    BITMAP *opaque_shadow;
    CBall ball;
};

TEST_F(BallDrawTest, SquareGrowsInTheAirAndShrinksWhenSinking)
{
    struct Case {
        float z;
        int size;
    };
    // The square keeps its middle at the ball's middle (100 + 25, 80 + 25).
    for (const Case &c : {Case{1, 50}, Case{0.85f, 50}, Case{1.5f, 60}, Case{15, 150}, Case{-3, 40},
                          Case{-0.5f, 50}, Case{-1, 50}}) {
        DrawnSquare square = draw(100, 80, c.z);
        EXPECT_EQ(square.width(), c.size) << "z " << c.z;
        EXPECT_EQ(square.height(), c.size) << "z " << c.z;
        EXPECT_EQ(square.left, 125 - c.size / 2) << "z " << c.z;
        EXPECT_EQ(square.top, 105 - c.size / 2) << "z " << c.z;
    }
}

TEST_F(BallDrawTest, ScrollMovesTheSquare)
{
    // The screen position is the ball's position less the scroll: 1100 - 1000 = 100 and 2080 -
    // 2000 = 80.
    DrawnSquare square = draw(1100, 2080, 1, 1000, 2000);
    EXPECT_EQ(square.left, 100);
    EXPECT_EQ(square.top, 80);
}

TEST_F(BallDrawTest, DeepestDrawnHeightIsMinus14Point25)
{
    DrawnSquare square = draw(100, 80, -14.25f);
    EXPECT_GE(square.width(), 2);
    EXPECT_LE(square.width(), 3);

    // Deeper, nothing is drawn and the cache keeps what it held.
    clear_to_color(ball.spr_cache, makecol(1, 2, 3));
    square = draw(100, 80, std::nextafter(-14.25f, -15.0f));
    EXPECT_EQ(square.width(), 0);
    EXPECT_EQ(getpixel(ball.spr_cache, 32, 32), makecol(1, 2, 3));

    // A ball that has only ever been drawn below the deepest height never gets a cache.
    CBall fresh;
    fresh.sprite = texture;
    fresh.z = -20;
    clear_scene(target);
    fresh.draw(target, 0, 0);
    render_scene();
    EXPECT_EQ(fresh.spr_cache, nullptr);
}

TEST_F(BallDrawTest, WithoutTextureNothingIsDrawn)
{
    ball.sprite = nullptr;
    EXPECT_EQ(draw(100, 80, 1).width(), 0);
    EXPECT_EQ(ball.spr_cache, nullptr);
}

TEST_F(BallDrawTest, DepthPutsTheBallOverTheFloorUnlessBelowIt)
{
    struct Case {
        float z, floor_depth;
        bool visible;
    };
    // Floors lie at depth 1.0, prizes at 0.15, wall tops at 0.1.
    for (const Case &c : {Case{1, 1.0f, true}, Case{-0.5f, 1.0f, false}, Case{1, 0.15f, false},
                          Case{1, 0.1f, false}, Case{-0.5f, 2.5f, true}}) {
        // The ball hides behind a floor at depth 1.0 when it sinks to z -0.5, but still shows in
        // front of a floor at 2.5. At z 1 it is hidden by the shallower depths 0.15 and 0.1.
        DrawnSquare square = draw(100, 80, c.z, 0, 0, c.floor_depth);
        EXPECT_EQ(square.width() > 0, c.visible) << "z " << c.z << " floor depth " << c.floor_depth;
    }
}

TEST_F(BallDrawTest, CacheIsMadeOnceAtTheTexturesSize)
{
    draw(100, 80, 1);
    BITMAP *cache = ball.spr_cache;
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->w, 64);
    EXPECT_EQ(cache->h, 64);

    // Swapping in a 32 x 32 texture keeps the same 64 x 64 cache bitmap rather than making a new
    // one.
    BITMAP *other = create_bitmap_ex(32, 32, 32);
    clear_to_color(other, makecol32(9, 9, 9));
    ball.sprite = other;
    draw(100, 80, 1);
    EXPECT_EQ(ball.spr_cache, cache);
    EXPECT_EQ(ball.spr_cache->w, 64);
    ball.sprite = texture;
    destroy_bitmap(other);
}

TEST_F(BallDrawTest, OnePixelWideTextureLeavesTheCacheInTheMaskColour)
{
    // A texture one column wide gives the renderer no span to sample across, and the cache keeps
    // the mask colour. The shadow is removed so no shading touches the cache.
    BITMAP *thin = create_bitmap_ex(32, 1, 4);
    clear_to_color(thin, makecol32(255, 255, 255));
    ball.sprite = thin;
    ball.shadow = nullptr;
    draw(100, 80, 1);
    ASSERT_NE(ball.spr_cache, nullptr);
    for (int py = 0; py < 4; py++)
        EXPECT_EQ(getpixel(ball.spr_cache, 0, py), makecol(255, 0, 255));
    destroy_bitmap(thin);
}

TEST_F(BallDrawTest, CacheHoldsTheTurnedSphereUnderTheShadingMask)
{
    BITMAP *tex = make_coordinate_texture(64, 64);
    ball.sprite = tex;
    ball.shadow = nullptr;
    draw(100, 80, 1);
    // Both angles 0: the left column at mid height faces the viewer.
    EXPECT_EQ(getpixel(ball.spr_cache, 32, 32), getpixel(tex, 0, 31));
    EXPECT_EQ(getpixel(ball.spr_cache, 0, 0), makecol(255, 0, 255));

    ball.angle_x = 64;
    draw(100, 80, 1);
    // A quarter turn gives column 63 * 64 / 256 = 15.
    EXPECT_EQ(getpixel(ball.spr_cache, 32, 32), getpixel(tex, 63 * 64 / 256, 31));

    // A black mask blended at 200 of 256 darkens the white sphere to about a fifth.
    ball.sprite = texture;
    ball.shadow = opaque_shadow;
    draw(100, 80, 1);
    // With 200 of 256 blended toward black, white keeps about 255 * 56 / 256, roughly 55.8. That
    // is why the accepted range is 54 to 58.
    const int shaded = getr32(getpixel(ball.spr_cache, 32, 32));
    EXPECT_GE(shaded, 54);
    EXPECT_LE(shaded, 58);
    destroy_bitmap(tex);
}

}  // namespace
