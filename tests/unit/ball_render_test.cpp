#include "game/sphere_renderer.h"

#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

const int MASK = 0xFF00FF;

// A texture whose every pixel tells its own column and row.
BITMAP *make_coordinate_texture(int w, int h)
{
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
        make_sphere_matrix(&m, ftofix(angle_x), ftofix(angle_y), 0);
        draw_textured_sphere(dst, 30, 30, r, tex, &m);
        return dst;
    }
};

TEST_F(SphereRendererTest, DiscOfRadius25CoversRowsMinus25To24)
{
    BITMAP *tex = make_coordinate_texture(50, 50);
    BITMAP *dst = render(tex, 25, 0, 0);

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

TEST_F(SphereRendererTest, EveryDrawnPixelComesFromTheTexture)
{
    // Texture coordinates stay inside the texture for any turn, even at the poles.
    BITMAP *tex = make_coordinate_texture(37, 21);
    for (float angle : {0.0f, 31.5f, 64.0f, 100.0f, 200.0f, 255.0f}) {
        BITMAP *dst = render(tex, 18, angle, 255.0f - angle);
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++) {
                int c = getpixel(dst, x, y);
                if (c == MASK)
                    continue;
                ASSERT_LT(getr32(c), 37);
                ASSERT_LT(getg32(c), 21);
                ASSERT_EQ(getb32(c), 7);
            }
        destroy_bitmap(dst);
    }
    destroy_bitmap(tex);
}

}  // namespace
