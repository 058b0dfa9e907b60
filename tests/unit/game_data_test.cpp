// The datafiles that the build makes in build/game: every object the game
// looks up is there, of the kind and size its screen relies on.
#include "core/datafile/datafile.h"

#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480;
const int DEFAULT_FONT_HEIGHT = 8;

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override { ensure_allegro(); }

    static std::string path_of(const std::string &datafile) { return game_dir() + "/" + datafile; }

    // The entry of `name`, checked to be of `kind`; null (and a failure) when not.
    static DATAFILE *object(CWDatafile &data, const std::string &name, int kind)
    {
        datafile_errors_are_fatal = false;
        DATAFILE *entry = data.get_resource(name);
        datafile_errors_are_fatal = true;
        EXPECT_NE(entry, nullptr) << name << " is missing";
        if (entry && entry->type != kind) {
            ADD_FAILURE() << name << " is of the wrong kind";
            return nullptr;
        }
        return entry;
    }

    static BITMAP *picture(CWDatafile &data, const std::string &name, int width, int height)
    {
        DATAFILE *entry = object(data, name, DAT_BITMAP);
        if (!entry)
            return nullptr;
        BITMAP *bmp = static_cast<BITMAP *>(entry->dat);
        if (width > 0) {
            EXPECT_EQ(bmp->w, width) << name;
            EXPECT_EQ(bmp->h, height) << name;
        }
        return bmp;
    }

    static FONT *font_of(CWDatafile &data, const std::string &name)
    {
        DATAFILE *entry = object(data, name, DAT_FONT);
        return entry ? static_cast<FONT *>(entry->dat) : nullptr;
    }

    static SAMPLE *sample(CWDatafile &data, const std::string &name)
    {
        DATAFILE *entry = object(data, name, DAT_SAMPLE);
        if (!entry)
            return nullptr;
        SAMPLE *s = static_cast<SAMPLE *>(entry->dat);
        EXPECT_GT(s->len, 0u) << name;
        return s;
    }

    // Raw text that the screens show byte by byte: line feeds and printable
    // ASCII only, since they drop or split at anything else.
    static std::string text(CWDatafile &data, const std::string &name)
    {
        DATAFILE *entry = object(data, name, DAT_DATA);
        if (!entry)
            return "";
        std::string bytes(static_cast<const char *>(entry->dat), entry->size);
        EXPECT_FALSE(bytes.empty()) << name;
        for (unsigned char c : bytes)
            EXPECT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << name << " holds byte " << int(c);
        return bytes;
    }
};

TEST_F(GameDataTest, IntroHoldsTheStartScreenAndFiveClosingPicturesWithRoomForTheText)
{
    CWDatafile data(path_of("intro.dat").c_str());
    picture(data, "LOGO_SARNIVEL_BMP", SCREEN_WIDTH, SCREEN_HEIGHT);
    sample(data, "SARNIVEL_WAV");
    std::string closing = text(data, "INTRO_TXT");
    int lines = 1;
    for (char c : closing)
        lines += c == '\n';
    for (int n = 1; n <= 5; n++) {
        std::string name = std::to_string(n) + "_BMP";
        BITMAP *bmp = picture(data, name, 0, 0);
        if (!bmp)
            continue;
        EXPECT_LE(bmp->w, SCREEN_WIDTH) << name;
        // The text starts 5 pixels under the picture, a default-font line each.
        EXPECT_LE(bmp->h + 5 + lines * DEFAULT_FONT_HEIGHT, SCREEN_HEIGHT) << name;
    }
}

TEST_F(GameDataTest, GuiHoldsTheMenuAndCreditsObjectsWithFontsThatFitTheirScreens)
{
    CWDatafile data(path_of("gui.dat").c_str());
    picture(data, "MENU_BMP_BACKGROUND", SCREEN_WIDTH, SCREEN_HEIGHT);
    picture(data, "ABOUT_BACKGROUND", SCREEN_WIDTH, SCREEN_HEIGHT);
    text(data, "ABOUT_TEXT");
    FONT *big = font_of(data, "MENU_FONT_BIG");
    FONT *medium = font_of(data, "MENU_FONT_MEDIUM");
    FONT *small = font_of(data, "MENU_FONT_SMALL");
    ASSERT_TRUE(big && medium && small);

    // Five main-menu items from y 100, 25 pixels apart.
    EXPECT_LE(100 + 5 * (text_height(big) + 25), SCREEN_HEIGHT);
    EXPECT_LE(text_length(big, "QUIT GAME? Y/N"), SCREEN_WIDTH);
    EXPECT_LT(text_height(medium), text_height(big));
    EXPECT_LT(text_height(small), text_height(medium));
    // The credits' 30 line slots, from half a line above the top, reach the bottom.
    int th = text_height(small);
    EXPECT_GE(-(th / 2) - 5 + 30 * th, SCREEN_HEIGHT);

    // The credits loop: no jump at its seam larger than its ordinary steps.
    SAMPLE *loop = sample(data, "ABOUT_BACK_SOUND");
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->bits, 16);
    ASSERT_EQ(loop->stereo, 0);
    const unsigned short *s = static_cast<const unsigned short *>(loop->data);
    double steps = 0;
    for (unsigned long i = 1; i < loop->len; i++)
        steps += std::abs((int)s[i] - (int)s[i - 1]);
    double mean_step = steps / (loop->len - 1);
    EXPECT_LE(std::abs((int)s[0] - (int)s[loop->len - 1]), 3 * mean_step + 16);
}

TEST_F(GameDataTest, SpritesHoldTheBallTheHudFontsAndTheEndScreens)
{
    CWDatafile data(path_of("sprites.dat").c_str());
    // The scene maps only textures whose sides are powers of two.
    picture(data, "BALL", 64, 64);
    BITMAP *shadow = picture(data, "BALL_MASK_SHADOW", 64, 64);
    ASSERT_NE(shadow, nullptr);
    // Outside the ball and in its middle the texture shows through unshaded.
    int mask = bitmap_mask_color(shadow);
    for (int xy : {0, 63})
        EXPECT_EQ(getpixel(shadow, xy, xy), mask);
    EXPECT_EQ(getpixel(shadow, 32, 32), mask);
    // Shaded towards the lower right, away from the light.
    int lower_right = 0, upper_left = 0;
    for (int y = 32; y < 64; y++)
        for (int x = 32; x < 64; x++) {
            lower_right += getpixel(shadow, x, y) != mask;
            upper_left += getpixel(shadow, 63 - x, 63 - y) != mask;
        }
    EXPECT_GT(lower_right, 100);
    EXPECT_GT(lower_right, upper_left);

    font_of(data, "GAME_TIME_FONT");
    FONT *score = font_of(data, "GAME_SCORE_FONT");
    FONT *messages = font_of(data, "GAME_MESSAGES_FONT");
    ASSERT_TRUE(score && messages);
    // The statistics block: nine lines from y 150, above the default font's prompt.
    EXPECT_LE(150 + 9 * text_height(score), SCREEN_HEIGHT - DEFAULT_FONT_HEIGHT);
    // The time bonus: four lines of messages from the middle of the screen.
    EXPECT_LE(SCREEN_HEIGHT / 2 + 4 * text_height(messages), SCREEN_HEIGHT - DEFAULT_FONT_HEIGHT);
    EXPECT_LE(text_length(messages, "   0000 x 100 = 0000000   "), SCREEN_WIDTH);
    EXPECT_LE(text_length(messages, "YOU LOST THE BALL!"), SCREEN_WIDTH);

    picture(data, "GAME_OVER_BMP", SCREEN_WIDTH, SCREEN_HEIGHT);
    sample(data, "GAME_OVER_WAV");

    // The victory screen loads its objects one by one.
    for (const char *name : {"WON_BMP", "GAME_SCORE_FONT", "WON_WAV"}) {
        DATAFILE *single = load_datafile_object(path_of("sprites.dat").c_str(), name);
        EXPECT_NE(single, nullptr) << name;
        if (single)
            unload_datafile_object(single);
    }
    picture(data, "WON_BMP", SCREEN_WIDTH, SCREEN_HEIGHT);
    sample(data, "WON_WAV");
}

// Mean colour difference between columns x0 and x1 (rows when `rows`).
double line_difference(BITMAP *bmp, int a, int b, bool rows)
{
    int length = rows ? bmp->w : bmp->h;
    int depth = bitmap_color_depth(bmp);
    double sum = 0;
    for (int i = 0; i < length; i++) {
        int p = rows ? getpixel(bmp, i, a) : getpixel(bmp, a, i);
        int q = rows ? getpixel(bmp, i, b) : getpixel(bmp, b, i);
        sum += std::abs(getr_depth(depth, p) - getr_depth(depth, q)) +
               std::abs(getg_depth(depth, p) - getg_depth(depth, q)) +
               std::abs(getb_depth(depth, p) - getb_depth(depth, q));
    }
    return sum / length;
}

TEST_F(GameDataTest, BackgroundsAreAtLeastEightSeamlessPictures)
{
    int count = 0;
    while (true) {
        std::string name = "B" + std::to_string(count) + "_BMP";
        DATAFILE *single = load_datafile_object(path_of("backgr.dat").c_str(), name.c_str());
        if (!single)
            break;
        ASSERT_EQ(single->type, DAT_BITMAP) << name;
        BITMAP *bmp = static_cast<BITMAP *>(single->dat);
        // Across the seam the picture changes no more than between neighbours inside it.
        for (bool rows : {false, true}) {
            int last = (rows ? bmp->h : bmp->w) - 1;
            double inside = 0;
            for (int i = 0; i < last; i++)
                inside += line_difference(bmp, i, i + 1, rows);
            inside /= last;
            EXPECT_LE(line_difference(bmp, last, 0, rows), 2 * inside + 4) << name << (rows ? " rows" : " columns");
        }
        unload_datafile_object(single);
        count++;
    }
    EXPECT_GE(count, 8);
}

TEST_F(GameDataTest, TileSetHoldsItsConfigurationAndEveryObjectItNames)
{
    CWDatafile data(path_of("tileset.dat").c_str());
    DATAFILE *config = object(data, "TILE_SET_CFG_TXT", DAT_DATA);
    ASSERT_NE(config, nullptr);
    std::string packed(static_cast<const char *>(config->dat), config->size);
    EXPECT_EQ(packed, read_file(std::string(ROLVI_SOURCE_DIR) + "/data/tileset.cfg"));

    push_config_state();
    set_config_data(static_cast<const char *>(config->dat), config->size);
    int types = 0, exits = 0, prizes = 0;
    for (int n = 1; n <= 255; n++) {
        std::string section = "TILE_" + std::to_string(n);
        std::string spr = get_config_string(section.c_str(), "spr", "null");
        std::string sound = get_config_string(section.c_str(), "sound", "null");
        bool prize = get_config_int(section.c_str(), "is_a_prize", 0) || get_config_int(section.c_str(), "indispensable", 0);
        if (ustricmp(spr.c_str(), "null") == 0)
            continue;
        types++;
        exits += get_config_int(section.c_str(), "exit_level", 0) != 0;
        prizes += prize;
        BITMAP *bmp = picture(data, spr, 64, 64);
        if (bmp) {
            // Prizes lie on the floor and let it show round them; floors and
            // walls have no holes.
            bool holes = false;
            for (int y = 0; y < 64 && !holes; y++)
                for (int x = 0; x < 64 && !holes; x++)
                    holes = getpixel(bmp, x, y) == bitmap_mask_color(bmp);
            EXPECT_EQ(holes, prize) << section << " " << spr;
        }
        if (ustricmp(sound.c_str(), "null") != 0)
            sample(data, sound);
    }
    pop_config_state();
    EXPECT_GE(types, 20);
    EXPECT_GE(exits, 1);
    EXPECT_GE(prizes, 1);
}

// The bytes of a datafile as the library reads them, compression undone.
std::string unpacked(const std::string &path)
{
    std::string bytes;
    PACKFILE *file = pack_fopen(path.c_str(), F_READ_PACKED);
    if (!file)
        return bytes;
    char buffer[4096];
    long got;
    while ((got = pack_fread(buffer, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    pack_fclose(file);
    return bytes;
}

TEST_F(GameDataTest, PackedDataCarriesNoDatesOrSourcePaths)
{
    // So that the same sources give the same bytes on every build.
    for (const char *name : {"intro.dat", "gui.dat", "sprites.dat", "backgr.dat", "tileset.dat"}) {
        std::string bytes = unpacked(path_of(name));
        ASSERT_GT(bytes.size(), 1000u) << name;
        EXPECT_NE(bytes.find("NAME"), std::string::npos) << name;
        EXPECT_EQ(bytes.find("DATE"), std::string::npos) << name;
        EXPECT_EQ(bytes.find("ORIG"), std::string::npos) << name;
    }
}

using GameDataDeathTest = GameDataTest;

TEST_F(GameDataDeathTest, ATruncatedOrCorruptDatafileEndsWithTheLoadMessage)
{
    std::string dir = make_temp_dir();
    std::string whole = read_file(path_of("sprites.dat"));
    ASSERT_GT(whole.size(), 1000u);
    write_file(dir + "/half.dat", whole.substr(0, whole.size() / 2));
    write_file(dir + "/stub.dat", whole.substr(0, 12));
    write_file(dir + "/tail.dat", whole.substr(0, whole.size() - 1));
    for (int part = 1; part <= 3; part++) {
        std::string corrupt = whole;
        size_t from = corrupt.size() * part / 4;
        for (size_t i = from; i < from + 64; i++)
            corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
        write_file(dir + "/corrupt" + std::to_string(part) + ".dat", corrupt);
    }

    for (const char *name : {"half.dat", "stub.dat", "tail.dat", "corrupt1.dat", "corrupt2.dat", "corrupt3.dat"}) {
        std::string path = dir + "/" + name;
        CWDatafile data;
        EXPECT_EXIT(data.load_datafile(path.c_str()), ::testing::ExitedWithCode(255),
                    "FATAL ERROR\nCWDatafile::load_datafile\\(\".*" + std::string(name) +
                        "\"\\) failed\nFile not found or can't be loaded")
            << name;
    }
}

}  // namespace
