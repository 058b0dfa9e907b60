/*
 * Checks the one-entry cache of CBackgrounds. Each test packs fresh datafiles of single-colour
 * bitmaps into a temporary folder and asks get_background_bitmap for a picture by file and number.
 * It then reads the object's public fields to see what was loaded and what was kept. Pictures are
 * told apart by their width and by the colour of pixel (0, 0). A request that cannot be served
 * must give back the blank 16 x 16 default, leave the cache empty, and be read from the file again
 * next time.
 */
#include "game/backgrounds.h"

#include "support/datafile_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

// A background datafile with B1_BMP (red 32 x 24) and B2_BMP (green 20 x 10),
// and another with a blue B1_BMP.
class BackgroundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Allegro must be up before any bitmap is written or loaded. The ASSERTs end SetUp, and
        // with it the test, when packing fails.
        ensure_allegro();
        dir = make_temp_dir();
        backgr = dir + "/backgr.dat";
        other = dir + "/other.dat";
        ASSERT_TRUE(make_datafile(backgr, {{"b1.bmp", 32, 24, 255, 0, 0}, {"b2.bmp", 20, 10, 0, 255, 0}}));
        ASSERT_TRUE(make_datafile(other, {{"b1.bmp", 8, 8, 0, 0, 255}}));
        backgrounds = std::make_unique<CBackgrounds>();
    }

    struct Picture {
        const char *file;
        int w, h, r, g, b;
    };

    // Writes each picture as its own bitmap in a folder named after the datafile plus ".src", then
    // packs them all as BMP objects. When make_datafile is called again for the same path, mkdir
    // fails on the existing folder and that result is ignored.
    bool make_datafile(const std::string &path, std::initializer_list<Picture> pictures)
    {
        std::string folder = path + ".src";
        mkdir(folder.c_str(), 0755);
        std::vector<std::string> files;
        for (const Picture &p : pictures) {
            files.push_back(folder + "/" + p.file);
            write_test_bitmap(files.back(), p.w, p.h, p.r, p.g, p.b);
        }
        return add_to_datafile(path, files, "BMP");
    }

    // Checks the picture given and the whole cache state together. ASSERT_EQ in the pixel loop
    // stops at the first nonzero pixel instead of reporting all 256.
    void expect_default(BITMAP *bmp)
    {
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bmp, backgrounds->default_bitmap);
        EXPECT_EQ(bmp->w, 16);
        EXPECT_EQ(bmp->h, 16);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(getpixel(bmp, x, y), 0);
        EXPECT_EQ(backgrounds->loaded_object, nullptr);
        EXPECT_EQ(backgrounds->current_bitmap, nullptr);
        EXPECT_EQ(backgrounds->cached_index, -1);
        EXPECT_STREQ(backgrounds->cached_path, "");
    }

    std::string dir, backgr, other;
    std::unique_ptr<CBackgrounds> backgrounds;
};

TEST_F(BackgroundsTest, StartsWithABlankDefaultAndNothingCached)
{
    expect_default(backgrounds->default_bitmap);
}

TEST_F(BackgroundsTest, SameFileAndNumberLoadOnce)
{
    // Picture 1 is the red 32 x 24 one. The cache is expected to record both its number and its
    // path.
    BITMAP *first = backgrounds->get_background_bitmap(backgr.c_str(), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->w, 32);
    EXPECT_EQ(getpixel(first, 0, 0), makecol(255, 0, 0));
    EXPECT_EQ(backgrounds->cached_index, 1);
    EXPECT_STREQ(backgrounds->cached_path, backgr.c_str());

    // With the file gone, only the cache can give the picture again.
    ASSERT_EQ(unlink(backgr.c_str()), 0);
    EXPECT_EQ(backgrounds->get_background_bitmap(backgr.c_str(), 1), first);
}

TEST_F(BackgroundsTest, AnotherNumberOrFileLoadsAfresh)
{
    backgrounds->get_background_bitmap(backgr.c_str(), 1);
    BITMAP *second = backgrounds->get_background_bitmap(backgr.c_str(), 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->w, 20);
    EXPECT_EQ(backgrounds->cached_index, 2);

    BITMAP *other_one = backgrounds->get_background_bitmap(other.c_str(), 2);
    expect_default(other_one);  // other.dat has no B2_BMP: the cache is empty now

    BITMAP *blue = backgrounds->get_background_bitmap(other.c_str(), 1);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(getpixel(blue, 0, 0), makecol(0, 0, 255));
    EXPECT_STREQ(backgrounds->cached_path, other.c_str());
    // Loading from other.dat replaced the cached path, so backgr's picture 1 must be read again
    // and come back red, not as the blue picture of the same number.
    BITMAP *red = backgrounds->get_background_bitmap(backgr.c_str(), 1);
    EXPECT_EQ(getpixel(red, 0, 0), makecol(255, 0, 0));
}

TEST_F(BackgroundsTest, MissingPictureGivesTheDefaultAndIsReadAgainNextTime)
{
    // Both a missing object number and a missing file give the default. Once backgr.dat holds a 5
    // x 5 picture 7, the same request finds it, so the failure was not remembered.
    expect_default(backgrounds->get_background_bitmap(backgr.c_str(), 7));
    expect_default(backgrounds->get_background_bitmap((dir + "/none.dat").c_str(), 1));

    ASSERT_TRUE(make_datafile(backgr, {{"b7.bmp", 5, 5, 9, 9, 9}}));
    BITMAP *seventh = backgrounds->get_background_bitmap(backgr.c_str(), 7);
    ASSERT_NE(seventh, nullptr);
    EXPECT_EQ(seventh->w, 5);
}

TEST_F(BackgroundsTest, NegativeNumberIsNamedWithItsSign)
{
    expect_default(backgrounds->get_background_bitmap(backgr.c_str(), -1));

    // Once B2_BMP is renamed, -1 is cached under index -1, the same value expect_default reads as
    // nothing cached. Only the path shows that it is held, and the next call returns the same
    // pointer.
    ASSERT_TRUE(rename_datafile_object(backgr, "B2_BMP", "B-1_BMP"));
    BITMAP *picture = backgrounds->get_background_bitmap(backgr.c_str(), -1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 20);
    EXPECT_EQ(backgrounds->cached_index, -1);
    EXPECT_STREQ(backgrounds->cached_path, backgr.c_str());
    EXPECT_EQ(backgrounds->get_background_bitmap(backgr.c_str(), -1), picture);
}

TEST_F(BackgroundsTest, FreeMemoryEmptiesTheCache)
{
    backgrounds->get_background_bitmap(backgr.c_str(), 1);
    // free_memory must bring the object back to its freshly built state, keeping the default, and
    // a later request loads again.
    backgrounds->free_memory();
    expect_default(backgrounds->default_bitmap);

    BITMAP *again = backgrounds->get_background_bitmap(backgr.c_str(), 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->w, 32);
    EXPECT_EQ(backgrounds->cached_index, 1);
}

TEST_F(BackgroundsTest, ObjectThatIsNoPictureGivesTheDefault)
{
    write_file(dir + "/b3.bmp", "not a picture");
    // An object packed as DATA takes number 3, so the lookup finds something that is no bitmap.
    ASSERT_TRUE(add_to_datafile(backgr, {dir + "/b3.bmp"}, "DATA"));
    expect_default(backgrounds->get_background_bitmap(backgr.c_str(), 3));
}

TEST_F(BackgroundsTest, DamagedDatafileCountsAsHavingNoPicture)
{
    // Cut off in its first picture, the one asked for.
    write_file(backgr, read_file(backgr).substr(0, 200));
    expect_default(backgrounds->get_background_bitmap(backgr.c_str(), 1));
    // A stored damaged datafile must also give the default, with nothing cached.
    expect_default(backgrounds->get_background_bitmap(damaged_file("dat_doublefree_min.dat").c_str(), 0));
}

TEST_F(BackgroundsTest, APathLongerThanTheCacheLoadsButIsNeverCached)
{
    // Cut to the cache's size, the path could be taken for another one.
    std::string deep = dir;
    // Folders with 200-character names are nested until the path reaches at least 1100 characters;
    // each mkdir must succeed.
    while (deep.size() < 1100) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    std::string long_file = deep + "/backgr.dat";
    // The dat tool cannot reach such paths: pack here, then move.
    ASSERT_TRUE(make_datafile(dir + "/deep.dat", {{"b1.bmp", 4, 4, 255, 0, 0}}));
    ASSERT_EQ(rename((dir + "/deep.dat").c_str(), long_file.c_str()), 0);

    // Filling the cache with backgr.dat first shows that loading the long path empties it, so
    // backgr's picture 1 is read again with its own width of 32.
    backgrounds->get_background_bitmap(backgr.c_str(), 1);
    BITMAP *picture = backgrounds->get_background_bitmap(long_file.c_str(), 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 4);
    EXPECT_STREQ(backgrounds->cached_path, "");
    EXPECT_EQ(backgrounds->get_background_bitmap(backgr.c_str(), 1)->w, 32);
}

}  // namespace
