/*
 * Tests the geometry and drawing of map tiles. tile_faces returns the corners of a tile's faces,
 * five for a block (a top and four sides) and one for a flat tile, with z setting the depth;
 * for_each_visible_cell visits the cells under a view row by row and says whether each lies in the
 * map. MapDrawingTest draws through the library's 3D scene: clear_scene, one or more draw_map
 * calls, then render_scene, and only after that are pixels of the bitmap checked.
 */
#include "game/tile_drawing.h"
#include "game/tile_map.h"

#include "support/screen_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace {

// x and y are allowed 0.005 because they come from float divisions, while z must match to within a
// few float steps.
void expect_corner(const TileCorner &corner, float x, float y, float z)
{
    EXPECT_NEAR(corner.x, x, 0.005);
    EXPECT_NEAR(corner.y, y, 0.005);
    EXPECT_FLOAT_EQ(corner.z, z);
}

TEST(TileFacesTest, BlockInTheTopLeftCornerLeansOutwardAndGrows)
{
    TileFaces faces = tile_faces(0, 0, 64, 64, 640, 480, true, false, 0);
    ASSERT_EQ(faces.count, 5);
    // Lean -28.8 and -27.73, growth 5.
    const float lx = -28.8f, ly = -27.7333f;
    const TileFace &top = faces.face[0];
    // The top's first corner is lean minus growth: -28.8 - 5 = -33.8 and -27.7333 - 5 = -32.7333,
    // at depth 0.1.
    expect_corner(top.corner[0], -33.8f, -32.7333f, 0.1f);
    expect_corner(top.corner[1], 64 + lx + 5, ly - 5, 0.1f);
    expect_corner(top.corner[2], 64 + lx + 5, 64 + ly + 5, 0.1f);
    expect_corner(top.corner[3], lx - 5, 64 + ly + 5, 0.1f);

    // North, south, west and east sides, each from the top's edge to the base's.
    const TileCorner &t0 = top.corner[0], &t1 = top.corner[1], &t2 = top.corner[2], &t3 = top.corner[3];
    // Base corners sit on the cell's own corners, at depth 1.0.
    const float b[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    struct Expected {
        int face;
        int corner;
        const TileCorner *top;  // null: base corner `base`
        int base;
    };
    // Each side lists its four corners going round, so neighbours share an edge: face 1 runs top
    // 0, top 1, base 1, base 0.
    const Expected sides[] = {
        {1, 0, &t0, 0}, {1, 1, &t1, 0}, {1, 2, nullptr, 1}, {1, 3, nullptr, 0},
        {2, 0, nullptr, 3}, {2, 1, nullptr, 2}, {2, 2, &t2, 0}, {2, 3, &t3, 0},
        {3, 0, nullptr, 0}, {3, 1, &t0, 0}, {3, 2, &t3, 0}, {3, 3, nullptr, 3},
        {4, 0, nullptr, 1}, {4, 1, &t1, 0}, {4, 2, &t2, 0}, {4, 3, nullptr, 2},
    };
    for (const Expected &e : sides) {
        SCOPED_TRACE(testing::Message() << "face " << e.face << " corner " << e.corner);
        const TileCorner &got = faces.face[e.face].corner[e.corner];
        if (e.top)
            expect_corner(got, e.top->x, e.top->y, 0.1f);
        else
            expect_corner(got, b[e.base][0], b[e.base][1], 1.0f);
    }
}

TEST(TileFacesTest, LeanAndGrowthByPlace)
{
    struct Case {
        const char *what;
        int x, y;
        bool prize;
        float t0x, t0y, t2x, t2y;
    };
    const Case cases[] = {
        // The cell's middle is the bitmap's middle: grown, not moved.
        {"middle", 288, 208, false, 283, 203, 357, 277},
        // A prize block keeps its base's size but still leans.
        {"prize block", 0, 0, true, -28.8f, -27.7333f, 64 - 28.8f, 64 - 27.7333f},
        // Middle on the bitmap's right and bottom edges: 32 pixels outward.
        {"bottom right edge", 608, 448, false, 608 + 32 - 5, 448 + 32 - 5, 672 + 32 + 5, 512 + 32 + 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TileFaces faces = tile_faces(c.x, c.y, 64, 64, 640, 480, true, c.prize, 0);
        ASSERT_EQ(faces.count, 5);
        expect_corner(faces.face[0].corner[0], c.t0x, c.t0y, 0.1f);
        expect_corner(faces.face[0].corner[2], c.t2x, c.t2y, 0.1f);
    }
}

TEST(TileFacesTest, FlatTilesByLayer)
{
    struct Case {
        const char *what;
        bool prize;
        int layer;
        bool raised;
        float depth;
    };
    // Flat tiles stay on their cell unless raised: a floor at depth 1.0, a prize at 0.15 on either
    // layer, and any other layer-1 tile leaned and grown at depth 0.1 like a block's top.
    const Case cases[] = {
        {"floor", false, 0, false, 1.0f},
        {"prize on the floor layer", true, 0, false, 0.15f},
        {"prize on layer 1", true, 1, false, 0.15f},
        {"other tile on layer 1", false, 1, true, 0.1f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TileFaces faces = tile_faces(100, 50, 64, 64, 640, 480, false, c.prize, c.layer);
        ASSERT_EQ(faces.count, 1);
        const TileFace &face = faces.face[0];
        if (c.raised) {
            // For the cell at (100, 50): 32 * (132 - 320) / 320 = -18.8 and 32 * (82 - 240) / 240
            // = -21.0667.
            float lx = 32.0f * (100 + 32 - 320) / 320.0f;
            float ly = 32.0f * (50 + 32 - 240) / 240.0f;
            expect_corner(face.corner[0], 100 + lx - 5, 50 + ly - 5, c.depth);
            expect_corner(face.corner[2], 164 + lx + 5, 114 + ly + 5, c.depth);
        } else {
            expect_corner(face.corner[0], 100, 50, c.depth);
            expect_corner(face.corner[1], 164, 50, c.depth);
            expect_corner(face.corner[2], 164, 114, c.depth);
            expect_corner(face.corner[3], 100, 114, c.depth);
        }
    }
}

using Visit = std::tuple<int, int, int, int, bool>;  // cell x, cell y, screen x, screen y, in map

// Visits are kept in the order given, so tests can index them: with 11 columns, index 11 starts
// the second row.
std::vector<Visit> visits(int scroll_x, int scroll_y, int w = 640, int h = 480)
{
    std::vector<Visit> seen;
    for_each_visible_cell(scroll_x, scroll_y, w, h, [&](int cx, int cy, int sx, int sy, bool in_map) {
        seen.emplace_back(cx, cy, sx, sy, in_map);
    });
    return seen;
}

TEST(VisibleCellsTest, TopLeftOfTheMap)
{
    std::vector<Visit> seen = visits(0, 0);
    // The visits reach one cell past the view on each side: column 10 starts at x 640 and row 8 at
    // y 512.
    ASSERT_EQ(seen.size(), 99u);  // 11 columns by 9 rows
    EXPECT_EQ(seen.front(), Visit(0, 0, 0, 0, true));
    EXPECT_EQ(seen[10], Visit(10, 0, 640, 0, true));
    EXPECT_EQ(seen[11], Visit(0, 1, 0, 64, true));
    EXPECT_EQ(seen.back(), Visit(10, 8, 640, 512, true));
}

TEST(VisibleCellsTest, ScrollWithinACell)
{
    std::vector<Visit> seen = visits(100, 37);
    // 100 / 64 gives cell 1 at 64 - 100 = -36; the last cell is 1 + 10 = 11 at 11 * 64 - 100 =
    // 604, and row 8 at 512 - 37 = 475.
    EXPECT_EQ(seen.front(), Visit(1, 0, -36, -37, true));
    EXPECT_EQ(seen[1], Visit(2, 0, 28, -37, true));
    ASSERT_EQ(seen.size(), 99u);
    EXPECT_EQ(seen.back(), Visit(11, 8, 604, 475, true));
}

TEST(VisibleCellsTest, BottomRightOfTheMap)
{
    // The scroll is 15744, 15904: 15744 / 64 = 246 is the first column, and 15904 / 64 = 248 the
    // first row at 248 * 64 - 15904 = -32.
    std::vector<Visit> seen = visits(16384 - 640, 16384 - 480);
    ASSERT_EQ(seen.size(), 99u);
    // Last column: world x 16384, just past the map.
    EXPECT_EQ(seen[10], Visit(256, 248, 640, -32, false));
    EXPECT_EQ(seen[9], Visit(255, 248, 576, -32, true));
    // Last row: world y 16416, past the map, off the view's bottom.
    EXPECT_EQ(seen[88], Visit(246, 256, 0, 480, false));
    for (size_t i = 88; i < seen.size(); i++)
        EXPECT_FALSE(std::get<4>(seen[i]));
}

TEST(VisibleCellsTest, ColumnsFarPastTheMapEndTheRow)
{
    // A wide view reaches beyond world x 16384: the row stops there.
    std::vector<Visit> seen = visits(16384 - 128, 0, 640, 64);
    ASSERT_FALSE(seen.empty());
    for (const Visit &v : seen)
        EXPECT_LE(std::get<0>(v), 256);
    EXPECT_EQ(seen.size(), 2u * 3u);  // cells 254, 255 and 256 in each of two rows
}

// Draws through the library's 3D scene onto a 640 x 480 memory bitmap.
class MapDrawingTest : public ::testing::Test {
protected:
    // A new map per test keeps grid and tile changes from carrying over, while ensure_scene reuses
    // the one scene.
    void SetUp() override
    {
        ensure_scene();
        bmp = create_bitmap(640, 480);
        clear_to_color(bmp, BLACK);
        map = std::make_unique<CTileMap>();
        red_picture = create_bitmap(64, 64);
        clear_to_color(red_picture, makecol(200, 0, 0));
    }
    void TearDown() override
    {
        destroy_bitmap(red_picture);
        destroy_bitmap(bmp);
        // The scene is shared by every test of the run; ensure_scene makes it once.
    }

    // Any draw_map calls between clear_scene and render_scene go into one scene, as the masking
    // test does with two layers.
    void draw(int scroll_x, int scroll_y, int layer, bool editor)
    {
        clear_scene(bmp);
        map->draw_map(bmp, scroll_x, scroll_y, 640, 480, layer, editor);
        render_scene();
    }

    // Untouched means every pixel still has the value 0 the bitmap was cleared to.
    bool untouched() { return count_pixels(bmp, BLACK) == bmp->w * bmp->h; }

    const int BLACK = 0;
    BITMAP *bmp = nullptr;
    BITMAP *red_picture = nullptr;
    std::unique_ptr<CTileMap> map;
};

TEST_F(MapDrawingTest, LayersOutsideZeroAndOneDrawNothing)
{
    // Both layers are filled and a start cell is set, so layers 0 and 1 would draw tiles and
    // marks; layers -1 and 2 must draw nothing.
    map->tile_types[1].sprite = red_picture;
    for (int x = 0; x < 20; x++)
        for (int y = 0; y < 20; y++)
            map->grid[x][y][0] = map->grid[x][y][1] = 1;
    map->start_x = map->start_y = 2;
    for (int layer : {-1, 2}) {
        SCOPED_TRACE(layer);
        draw(0, 0, layer, true);
        EXPECT_TRUE(untouched());
    }
}

TEST_F(MapDrawingTest, TilesOfTheLayerAreDrawnAtTheirCells)
{
    map->tile_types[1].sprite = red_picture;
    map->grid[2][1][0] = 1;
    map->grid[4][1][1] = 1;
    // Scrolled by 64, cell 2 starts at x 64 and cell 4 at 192; only layer 0 is drawn.
    draw(64, 0, 0, false);
    const int red = makecol(200, 0, 0);
    EXPECT_EQ(getpixel(bmp, 64 + 32, 64 + 32), red);  // cell 2 is the second column
    EXPECT_EQ(getpixel(bmp, 192 + 32, 64 + 32), BLACK);  // layer 1 not drawn
    EXPECT_EQ(getpixel(bmp, 10, 64 + 32), BLACK);
}

TEST_F(MapDrawingTest, PicturesAreMappedTheRightWayRoundAndTheirMaskShowsWhatLiesBelow)
{
    // Quadrants: top left the mask colour, then clockwise red, blue, yellow.
    const int red = makecol(200, 0, 0), blue = makecol(0, 0, 200), yellow = makecol(200, 200, 0);
    const int green = makecol(0, 120, 0), grey = makecol(90, 90, 90);
    BITMAP *quarters = create_bitmap(64, 64);
    clear_to_color(quarters, makecol(255, 0, 255));
    rectfill(quarters, 32, 0, 63, 31, red);
    rectfill(quarters, 32, 32, 63, 63, blue);
    rectfill(quarters, 0, 32, 31, 63, yellow);
    BITMAP *floor = create_bitmap(64, 64);
    clear_to_color(floor, grey);

    map->tile_types[1].sprite = quarters;  // a floor tile
    map->tile_types[2].sprite = quarters;
    map->tile_types[2].is_a_prize = true;
    map->tile_types[3].sprite = floor;
    map->grid[2][1][0] = 1;
    map->grid[4][1][0] = 3;
    map->grid[4][1][1] = 2;  // a prize over the floor

    // The background is painted before the scene, and both layers go into one scene before it is
    // rendered, so the masked quadrant shows green under the floor tile and the grey floor under
    // the prize.
    clear_to_color(bmp, green);
    clear_scene(bmp);
    map->draw_map(bmp, 0, 0, 640, 480, 0, false);
    map->draw_map(bmp, 0, 0, 640, 480, 1, false);
    render_scene();

    struct Case {
        const char *what;
        int cell_x;
        int below;  // what the masked quadrant shows
    } cases[] = {{"floor tile over the background", 2, green}, {"prize over a floor tile", 4, grey}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Floor tiles and prizes are not moved (see FlatTilesByLayer), so each cell's quadrants
        // are sampled at their centres, 16 and 48 pixels in.
        const int x = c.cell_x * 64, y = 64;
        EXPECT_EQ(getpixel(bmp, x + 16, y + 16), c.below);
        EXPECT_EQ(getpixel(bmp, x + 48, y + 16), red);
        EXPECT_EQ(getpixel(bmp, x + 48, y + 48), blue);
        EXPECT_EQ(getpixel(bmp, x + 16, y + 48), yellow);
    }
    destroy_bitmap(floor);
    destroy_bitmap(quarters);
}

TEST_F(MapDrawingTest, EditorMarksEmptyCellsAndTheStartCell)
{
    map->start_x = 3;
    map->start_y = 2;
    draw(0, 0, 1, true);
    const int grey = makecol(128, 128, 128);
    // Cell outlines run along x 64 and y 64; (100, 100) lies inside a cell.
    EXPECT_EQ(getpixel(bmp, 64, 100), grey);  // cell rectangles on an empty map
    EXPECT_EQ(getpixel(bmp, 100, 64), grey);
    EXPECT_EQ(getpixel(bmp, 100, 100), BLACK);
    // Target on cell (3, 2): centre (224, 160).
    EXPECT_EQ(getpixel(bmp, 224, 160 - 32), makecol(0, 0, 255));
    EXPECT_EQ(getpixel(bmp, 224 + 21, 160), makecol(255, 0, 0));
    EXPECT_EQ(getpixel(bmp, 224 + 16, 160), makecol(0, 255, 0));
    EXPECT_EQ(getpixel(bmp, 224, 160), BLACK);

    clear_to_color(bmp, BLACK);
    // Without the editor the same empty map draws nothing.
    draw(0, 0, 1, false);
    EXPECT_TRUE(untouched());
}

TEST_F(MapDrawingTest, TileWithoutPictureIsARedCrossInTheEditorOnly)
{
    map->grid[1][1][1] = 7;  // type 7 has no picture
    draw(0, 0, 1, false);
    EXPECT_TRUE(untouched());

    draw(0, 0, 1, true);
    const int red = makecol(255, 0, 0);
    // Cell (1, 1) spans 64 to 127: (96, 96) is its middle, and (70, 70) and (70, 122) lie on its
    // two diagonals.
    EXPECT_EQ(getpixel(bmp, 96, 96), red);
    EXPECT_EQ(getpixel(bmp, 70, 70), red);
    EXPECT_EQ(getpixel(bmp, 70, 122), red);
}

TEST_F(MapDrawingTest, RenderedTilesCoverTheMarks)
{
    map->tile_types[5].sprite = red_picture;
    map->tile_types[5].solid = true;
    map->grid[0][0][0] = 5;
    map->start_x = map->start_y = 0;
    draw(0, 0, 0, true);
    const int red = makecol(200, 0, 0);
    // The target's green ring, under the block's top and its east side.
    EXPECT_EQ(getpixel(bmp, 32 - 16, 32), red);
    EXPECT_EQ(getpixel(bmp, 32 + 16, 32), red);
    // The top leans up and left out of the bitmap and ends near (40, 41).
    EXPECT_EQ(getpixel(bmp, 39, 39), red);
    // The east side runs from the top's right edge near x 40 to the base's edge at x 64, so x 42
    // lies on it.
    EXPECT_EQ(getpixel(bmp, 42, 4), red);  // east side
}

}  // namespace
