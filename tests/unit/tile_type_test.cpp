/*
 * Tests CTileType's defaults and how CTileMap fills its 255 configurable tile types. load_tile_set
 * opens a datafile, reads its TILE_SET_CFG_TXT object as an Allegro configuration, and sets each
 * type from its [TILE_n] section, looking up the spr and sound names as objects in the same
 * datafile. read_tile_types parses such a text given directly, and dump_tile_set_config writes
 * every type back into a configuration file. The TileSetTest fixture packs a 64x64 bitmap, a
 * sample and the test's text into a fresh datafile. datafile_errors_are_fatal decides whether a
 * failed lookup ends the process or only leaves a null pointer. Separate tests check that the
 * dump's numbers read back bit for bit, and that the trace records a number that is not finite.
 */
#include "core/datafile/datafile.h"
#include "core/trace_log.h"
#include "game/tile_map.h"
#include "game/tile_type.h"

#include "support/datafile_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

namespace {

// A tile set built for the test: a stone picture, a roll sound and a text.
class TileSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_allegro();
        dir = make_temp_dir();
        write_test_bitmap(dir + "/stone.bmp", 64, 64, 120, 120, 120);
        write_test_wav(dir + "/roll.wav");
        map = std::make_unique<CTileMap>();
    }
    // Tests switch the fatal flag off, so it is set back on here to keep it from carrying into the
    // next test.
    void TearDown() override { datafile_errors_are_fatal = true; }

    // Packs `config` as TILE_SET_CFG_TXT with the picture and the sound.
    std::string make_tile_set(const std::string &config)
    {
        std::string dat = dir + "/tileset.dat";
        // Removing the old datafile makes each call start from nothing.
        unlink(dat.c_str());
        // The text is packed from tile_set_cfg.txt and looked up as the object TILE_SET_CFG_TXT.
        write_file(dir + "/tile_set_cfg.txt", config);
        EXPECT_TRUE(add_to_datafile(dat, {dir + "/stone.bmp"}, "BMP"));
        EXPECT_TRUE(add_to_datafile(dat, {dir + "/roll.wav"}, "SAMP"));
        EXPECT_TRUE(add_to_datafile(dat, {dir + "/tile_set_cfg.txt"}, "DATA"));
        return dat;
    }

    CurrentDirGuard back;
    std::string dir;
    std::unique_ptr<CTileMap> map;
};

// The names are left out because they differ by case: a constructed type has "NULL", a type reset
// by a load has "null".
void expect_defaults(const CTileType &type)
{
    EXPECT_EQ(type.sprite, nullptr);
    EXPECT_EQ(type.sample, nullptr);
    EXPECT_FALSE(type.exit_level);
    EXPECT_FALSE(type.solid);
    EXPECT_FLOAT_EQ(type.bounce_factor, 0.9f);
    EXPECT_EQ(type.adx, 0.0f);
    EXPECT_EQ(type.ady, 0.0f);
    EXPECT_EQ(type.adz, 0.0f);
    EXPECT_EQ(type.mdx, 1.0f);
    EXPECT_EQ(type.mdy, 1.0f);
    EXPECT_EQ(type.mdz, 1.0f);
    EXPECT_EQ(type.score, 0);
    EXPECT_FALSE(type.indispensable);
    EXPECT_FALSE(type.is_a_prize);
}

TEST(TileTypeTest, ConstructionGivesTheDefaults)
{
    CTileType type;
    expect_defaults(type);
    EXPECT_STREQ(type.spr_name, "NULL");
    EXPECT_STREQ(type.sound_name, "NULL");
}

TEST_F(TileSetTest, LoadReadsEveryKeyAndLeavesUnconfiguredTypesAtDefaults)
{
    // TILE_1 sets every key and TILE_255 checks the highest index; solid = 7 counts as true
    // because it is nonzero.
    std::string dat = make_tile_set(
        "[TILE_1]\n"
        "bounce_factor = 1.5\nadx = 0.25\nady = -0.25\nadz = 2\nmdx = 0.5\nmdy = 1.02\nmdz = 0.75\n"
        "exit_level = 1\nsolid = 7\nscore = 300\nis_a_prize = 1\n"
        "spr = STONE_BMP\nsound = ROLL_WAV\n"
        "[TILE_255]\nscore = -250\nis_a_prize = 1\n");
    // Whatever an earlier load left in a record must not survive the next one.
    map->tile_types[2].solid = true;
    map->tile_types[2].score = 99;

    ASSERT_FALSE(map->load_tile_set(dat.c_str()));

    const CTileType &full = map->tile_types[1];
    EXPECT_FLOAT_EQ(full.bounce_factor, 1.5f);
    EXPECT_FLOAT_EQ(full.adx, 0.25f);
    EXPECT_FLOAT_EQ(full.ady, -0.25f);
    EXPECT_FLOAT_EQ(full.adz, 2.0f);
    EXPECT_FLOAT_EQ(full.mdx, 0.5f);
    EXPECT_FLOAT_EQ(full.mdy, 1.02f);
    EXPECT_FLOAT_EQ(full.mdz, 0.75f);
    EXPECT_TRUE(full.exit_level);
    EXPECT_TRUE(full.solid);
    EXPECT_EQ(full.score, 300);
    EXPECT_TRUE(full.is_a_prize);
    EXPECT_FALSE(full.indispensable);
    EXPECT_STREQ(full.spr_name, "STONE_BMP");
    EXPECT_STREQ(full.sound_name, "ROLL_WAV");
    EXPECT_EQ(full.sprite, map->tile_set.get_resource_dat("STONE_BMP"));
    EXPECT_EQ(full.sample, map->tile_set.get_resource_dat("ROLL_WAV"));
    ASSERT_NE(full.sprite, nullptr);
    EXPECT_EQ(full.sprite->w, 64);

    EXPECT_EQ(map->tile_types[255].score, -250);

    // Unconfigured types come out at the defaults, even type 2, which was changed before the load,
    // and their names are now lowercase "null".
    for (int n : {2, 3, 128, 254}) {
        SCOPED_TRACE(n);
        expect_defaults(map->tile_types[n]);
        EXPECT_STREQ(map->tile_types[n].spr_name, "null");
        EXPECT_STREQ(map->tile_types[n].sound_name, "null");
    }
    // Type 0 is "no tile" and never configured.
    EXPECT_STREQ(map->tile_types[0].spr_name, "NULL");
}

TEST_F(TileSetTest, NullNamesInAnyCaseMeanNoPictureAndNoSound)
{
    // With the fatal switch off a lookup that was made would leave NULL too, so
    // the switch stays on: any lookup of these names would end the test.
    std::string dat = make_tile_set(
        "[TILE_1]\nspr = NULL\nsound = null\n"
        "[TILE_2]\nspr = Null\nsound = nULL\n");
    ASSERT_FALSE(map->load_tile_set(dat.c_str()));
    // Names are kept exactly as written, case included.
    EXPECT_STREQ(map->tile_types[1].spr_name, "NULL");
    EXPECT_STREQ(map->tile_types[1].sound_name, "null");
    EXPECT_STREQ(map->tile_types[2].spr_name, "Null");
    for (int n : {1, 2}) {
        EXPECT_EQ(map->tile_types[n].sprite, nullptr);
        EXPECT_EQ(map->tile_types[n].sample, nullptr);
    }
}

TEST_F(TileSetTest, PrizeFlagsAndScore)
{
    struct Case {
        const char *section;
        bool prize;
        bool indispensable;
        int score;
    };
    const Case cases[] = {
        {"indispensable = 1\n", true, true, 0},
        {"indispensable = 1\nis_a_prize = 0\n", true, true, 0},
        {"is_a_prize = 1\nscore = 150\n", true, false, 150},
        {"is_a_prize = 1\nscore = -500\n", true, false, -500},
        {"score = 20\n", false, false, 20},
        // Beyond an int: the nearest int, never what bits of it fit.
        {"score = 9999999999\n", false, false, INT_MAX},
        {"score = -9999999999\n", false, false, INT_MIN},
        {"score = 99999999999999999999999\n", false, false, INT_MAX},
        {"is_a_prize = 4294967296\nscore = 0x10\n", true, false, 16},
    };
    std::string config;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        config += "[TILE_" + std::to_string(i + 1) + "]\n" + cases[i].section;
    ASSERT_FALSE(map->load_tile_set(make_tile_set(config).c_str()));

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(cases[i].section);
        const CTileType &type = map->tile_types[i + 1];
        EXPECT_EQ(type.is_a_prize, cases[i].prize);
        EXPECT_EQ(type.indispensable, cases[i].indispensable);
        EXPECT_EQ(type.score, cases[i].score);
    }
}

TEST_F(TileSetTest, PreviousConfigurationIsCurrentAgainAfterALoad)
{
    std::string dat = make_tile_set("[TILE_1]\nsolid = 1\n");
    std::string settings = dir + "/player.cfg";
    write_file(settings, "[ROLVI_CONTROLLER]\njoy_num = 3\n");
    set_config_file(settings.c_str());

    ASSERT_FALSE(map->load_tile_set(dat.c_str()));

    // The tile set was read during the load, yet afterwards player.cfg is current again: its key
    // is visible, the tile key is not, and a write lands in player.cfg.
    EXPECT_TRUE(map->tile_types[1].solid);
    EXPECT_EQ(get_config_int("ROLVI_CONTROLLER", "joy_num", -1), 3);
    EXPECT_EQ(get_config_int("TILE_1", "solid", -1), -1);
    set_config_int("ROLVI_CONTROLLER", "mouse_sens", 7);
    flush_config_file();
    EXPECT_NE(read_file(settings).find("mouse_sens = 7"), std::string::npos);
    // Pointing the configuration at /dev/null keeps later tests from reading or writing this file.
    set_config_file("/dev/null");
}

TEST_F(TileSetTest, MissingDatafileOrTextFailsWithTheSwitchOff)
{
    datafile_errors_are_fatal = false;
    // With the switch off, a missing datafile and a datafile without the text both come back as
    // failure instead of ending the process.
    EXPECT_TRUE(map->load_tile_set((dir + "/nothing.dat").c_str()));

    std::string no_text = dir + "/no_text.dat";
    ASSERT_TRUE(add_to_datafile(no_text, {dir + "/stone.bmp"}, "BMP"));
    EXPECT_TRUE(map->load_tile_set(no_text.c_str()));
}

// A scratch folder, current while the test runs, with the trace switched on
// into it.
class TracedScratchFolder {
public:
    TracedScratchFolder() : path(make_temp_dir())
    {
        // The folder becomes the current directory, so the trace file is written inside it; the
        // destructor turns the trace off again.
        if (path.empty() || chdir(path.c_str()) != 0)
            ADD_FAILURE() << "no scratch folder " << path;
        trace_disabled = false;
    }
    ~TracedScratchFolder() { trace_disabled = true; }
    // An empty string when no trace file exists, so a load that traced nothing compares equal to
    // an empty expectation.
    std::string trace() const { return file_exists(trace_file()) ? read_file(trace_file()) : ""; }

private:
    std::string trace_file() const { return path + "/tracelog.txt"; }

    CurrentDirGuard back;
    std::string path;
};

TEST(TileTypeNumbersTest, ANumberThatIsNotFiniteGivesItsKeyTheDefaultAndATraceLine)
{
    ensure_allegro();
    struct Key {
        const char *name;
        float CTileType::*field;
        float fallback;
        const char *fallback_text;
    };
    // Each key comes with the default it must fall back to and the text the trace line uses for
    // that default.
    const Key keys[] = {
        {"bounce_factor", &CTileType::bounce_factor, 0.9f, "0.9"},
        {"adx", &CTileType::adx, 0, "0"},
        {"ady", &CTileType::ady, 0, "0"},
        {"adz", &CTileType::adz, 0, "0"},
        {"mdx", &CTileType::mdx, 1, "1"},
        {"mdy", &CTileType::mdy, 1, "1"},
        {"mdz", &CTileType::mdz, 1, "1"},
    };
    struct Case {
        const char *text;
        bool finite;
        float value;
    };
    const Case cases[] = {
        {"nan", false, 0},      {"-nan", false, 0},      {"inf", false, 0},
        {"-inf", false, 0},     {"Infinity", false, 0},  {"1e999", false, 0},
        {"-1e999", false, 0},   {"1e39", false, 0},  // a finite double, beyond any float
        {"2.5", true, 2.5f},    {"-0.125", true, -0.125f}, {"3e38", true, 3e38f},
        {"0", true, 0},
    };
    std::string text;
    std::string expected_trace;
    // The expected trace is built in the order the text is written, section by section and key by
    // key, the same order the reader must trace in.
    for (size_t i = 0; i < std::size(cases); i++) {
        const std::string section = "TILE_" + std::to_string(i + 1);
        text += "[" + section + "]\n";
        for (const Key &key : keys) {
            text += std::string(key.name) + " = " + cases[i].text + "\n";
            if (!cases[i].finite)
                expected_trace += "[" + section + "] " + key.name + " = " + cases[i].text +
                                  " is not a finite number: " + key.fallback_text + " is used\n";
        }
    }
    TracedScratchFolder folder;
    auto map = std::make_unique<CTileMap>();

    // read_tile_types takes the text and its length directly, with no datafile.
    map->read_tile_types(text.data(), (int)text.size());

    for (size_t i = 0; i < std::size(cases); i++) {
        for (const Key &key : keys) {
            SCOPED_TRACE(std::string(key.name) + " = " + cases[i].text);
            const float read = map->tile_types[i + 1].*key.field;
            EXPECT_EQ(read, cases[i].finite ? cases[i].value : key.fallback);
        }
    }
    EXPECT_EQ(folder.trace(), expected_trace);
}

TEST_F(TileSetTest, NameLongerThanTheRecordIsCutAndStillFindsItsObject)
{
    const std::string long_name(600, 'S');
    std::string dat = make_tile_set("[TILE_1]\nspr = " + long_name + "\nsound = " + long_name + "X\n");
    // The datafile's bitmap is renamed to the full 600-character name, so the picture can only be
    // found under that name.
    ASSERT_TRUE(rename_datafile_object(dat, "STONE_BMP", long_name));
    // The switch is off so that the sound lookup, whose name matches no object, leaves a null
    // pointer instead of ending the test.
    datafile_errors_are_fatal = false;

    ASSERT_FALSE(map->load_tile_set(dat.c_str()));

    const CTileType &type = map->tile_types[1];
    // Both names are kept to their first 511 characters.
    EXPECT_EQ(std::string(type.spr_name), long_name.substr(0, 511));
    EXPECT_EQ(std::string(type.sound_name), long_name.substr(0, 511));
    EXPECT_NE(type.sprite, nullptr);
    EXPECT_EQ(type.sample, nullptr);  // names no object
    // The fields next to the names were not overwritten.
    EXPECT_FALSE(type.exit_level);
    EXPECT_FLOAT_EQ(type.bounce_factor, 0.9f);
}

TEST_F(TileSetTest, BytesThatAreNoTextAreLeftOutOfTheTileSetsText)
{
    // Read as it stands, the stray byte swallows the line end after it.
    std::string dat = make_tile_set("[TILE_1]\nscore = 5\xE9\nsolid = 1\n");
    ASSERT_FALSE(map->load_tile_set(dat.c_str()));
    // The stray byte is dropped: score still reads 5, and the next line is still read as its own
    // key.
    EXPECT_EQ(map->tile_types[1].score, 5);
    EXPECT_TRUE(map->tile_types[1].solid);
}

TEST_F(TileSetTest, MissingObjectNameIsFatal)
{
    std::string dat = make_tile_set("[TILE_4]\nspr = NO_SUCH_BMP\n");
    // The death test runs in a child process, which must exit with code 255 and print the missing
    // name.
    EXPECT_EXIT(map->load_tile_set(dat.c_str()), ::testing::ExitedWithCode(255), "NO_SUCH_BMP");
}

TEST_F(TileSetTest, ANameOfAnObjectOfTheWrongKindCountsAsMissing)
{
    // A picture must be a bitmap and a sound a sample: the tile set's own
    // text drawn as a picture would hang the polygon filler.
    std::string dat = make_tile_set("[TILE_1]\nspr = TILE_SET_CFG_TXT\nsound = STONE_BMP\n"
                                    "[TILE_2]\nspr = ROLL_WAV\nsound = ROLL_WAV\n");
    datafile_errors_are_fatal = false;
    ASSERT_FALSE(map->load_tile_set(dat.c_str()));
    EXPECT_EQ(map->tile_types[1].sprite, nullptr);
    EXPECT_EQ(map->tile_types[1].sample, nullptr);
    EXPECT_EQ(map->tile_types[2].sprite, nullptr);
    // ROLL_WAV is a sample, so it is accepted as a sound but refused as a picture.
    EXPECT_EQ(map->tile_types[2].sample, map->tile_set.get_resource_dat("ROLL_WAV"));
    EXPECT_STREQ(map->tile_types[1].spr_name, "TILE_SET_CFG_TXT");

    // With the switch on, the first wrong-kind lookup ends the process and names TILE_SET_CFG_TXT.
    datafile_errors_are_fatal = true;
    EXPECT_EXIT(map->load_tile_set(dat.c_str()), ::testing::ExitedWithCode(255),
                "CWDatafile::get_resource\\(\"TILE_SET_CFG_TXT\"\\)\nCan't find resource");
}

TEST_F(TileSetTest, DumpKeepsOtherSectionsAndWritesEveryType)
{
    std::string dat = make_tile_set("[TILE_1]\nbounce_factor = 1.25\nspr = STONE_BMP\nscore = -5\nindispensable = 1\n");
    ASSERT_FALSE(map->load_tile_set(dat.c_str()));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The library reads no note after a value: "my_wall # picture" is the
    // name it reads, all of which the dump replaces.
    write_file("TILE_SET_CFG.TXT",
               "[NOTES]\nauthor = someone\n"
               "[TILE_1]\ncomment = kept\nsolid = 1\nspr = my_wall # picture\n");
    set_config_file("/dev/null");

    map->dump_tile_set_config("TILE_SET_CFG.TXT");

    std::string text = read_file(dir + "/TILE_SET_CFG.TXT");
    // Sections and keys the dump does not write stay in the file, while TILE_1's solid and spr
    // take the record's values.
    EXPECT_NE(text.find("author = someone"), std::string::npos);
    EXPECT_NE(text.find("comment = kept"), std::string::npos);
    EXPECT_NE(text.find("\nspr = STONE_BMP\n"), std::string::npos) << text;

    std::smatch found;
    std::regex section("\\[TILE_(\\d+)\\]");
    int sections = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), section); it != std::sregex_iterator(); ++it)
        sections++;
    // One section for each type from 1 to 255, and none for type 0.
    EXPECT_EQ(sections, 255);
    EXPECT_NE(text.find("[TILE_255]"), std::string::npos);
    EXPECT_EQ(text.find("[TILE_0]"), std::string::npos);

    // Read it back as a configuration: the values are the records'.
    push_config_state();
    set_config_file((dir + "/TILE_SET_CFG.TXT").c_str());
    EXPECT_EQ(get_config_int("TILE_1", "solid", -1), 0);
    EXPECT_FLOAT_EQ(get_config_float("TILE_1", "bounce_factor", 0), 1.25f);
    EXPECT_STREQ(get_config_string("TILE_1", "spr", ""), "STONE_BMP");
    EXPECT_EQ(get_config_int("TILE_1", "score", 0), -5);
    // indispensable = 1 was loaded, so the dump writes is_a_prize as 1 as well.
    EXPECT_EQ(get_config_int("TILE_1", "is_a_prize", -1), 1);
    EXPECT_EQ(get_config_int("TILE_1", "indispensable", -1), 1);
    EXPECT_STREQ(get_config_string("TILE_2", "bounce_factor", ""), "0.900000");
    EXPECT_STREQ(get_config_string("TILE_200", "sound", ""), "null");
    EXPECT_STREQ(get_config_string("TILE_200", "mdz", ""), "1.000000");
    pop_config_state();
}

// Comparing bit patterns tells -0.0 from 0.0, which compare equal as floats.
uint32_t bits_of(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST_F(TileSetTest, ADumpReadsBackAsTheVeryNumbersItWrote)
{
    // Each needs all nine digits: 0.100000024, 1.00000015e-07.
    const float numbers[] = {1e32f,   -1e31f,       FLT_MAX, -FLT_MAX,     3e38f,  1e-7f,
                             FLT_MIN, 1.0e-45f,     0.1f,    0.123456789f, 1.02f,  -0.0f,
                             7.0f,    123456.789f,  -2.5e-3f, 0x1.9999ap-4f, 0x1.ad7f2ep-24f};
    const int scores[] = {INT_MAX, INT_MIN, -1, 0};
    float CTileType::*const fields[] = {&CTileType::bounce_factor, &CTileType::adx, &CTileType::ady, &CTileType::adz,
                                        &CTileType::mdx,           &CTileType::mdy, &CTileType::mdz};
    // Every field of every type meets every number, each in another type.
    const int types = (int)std::size(numbers);
    for (int type = 0; type < types; type++) {
        for (size_t field = 0; field < std::size(fields); field++)
            map->tile_types[type + 1].*fields[field] = numbers[(type + field) % types];
        // The four scores repeat in a cycle, which includes INT_MAX and INT_MIN.
        map->tile_types[type + 1].score = scores[type % std::size(scores)];
    }
    const std::string file = dir + "/dump.txt";
    ASSERT_FALSE(map->dump_tile_set_config(file.c_str()));

    const std::string text = read_file(file);
    auto again = std::make_unique<CTileMap>();
    // The dump is read back through the same parser that loads tile sets.
    again->read_tile_types(text.data(), (int)text.size());
    for (int type = 0; type < types; type++) {
        for (size_t field = 0; field < std::size(fields); field++) {
            SCOPED_TRACE("type " + std::to_string(type + 1) + ", field " + std::to_string(field));
            EXPECT_EQ(bits_of(again->tile_types[type + 1].*fields[field]), bits_of(numbers[(type + field) % types]));
        }
        EXPECT_EQ(again->tile_types[type + 1].score, scores[type % std::size(scores)]);
    }
}

// The dump writes a float as the library's set_config_float does, with six
// decimals, wherever that reads back as the same float; else as the shortest
// text that does.
TEST_F(TileSetTest, ADumpWritesSixDecimalsWhereverTheyReadBackAsTheSameFloat)
{
    struct Case {
        float value;
        const char *written;
    } cases[] = {
        {0.9f, "0.900000"},
        {-0.0f, "-0.000000"},
        {-2.5e-3f, "-0.002500"},
        {123456.789f, "123456.789062"},
        {-1e23f, "-99999997781963083612160.000000"},  // 31 bytes, as many as the library's buffer holds
        {1e-7f, "1e-07"},
        {0x1.9999ap-4f, "0.100000024"},
        {1e24f, "1e+24"},  // six decimals would need 32 bytes
        {FLT_MAX, "3.4028235e+38"},
        {1.0e-45f, "1e-45"},
    };
    for (size_t i = 0; i < std::size(cases); i++)
        map->tile_types[i + 1].mdy = cases[i].value;
    const std::string file = dir + "/dump.txt";
    ASSERT_FALSE(map->dump_tile_set_config(file.c_str()));

    push_config_state();
    set_config_file(file.c_str());
    for (size_t i = 0; i < std::size(cases); i++) {
        const std::string section = "TILE_" + std::to_string(i + 1);
        EXPECT_STREQ(get_config_string(section.c_str(), "mdy", ""), cases[i].written);
        // Each written text must also read back, through the library, as exactly the float that
        // was dumped.
        EXPECT_EQ(bits_of(get_config_float(section.c_str(), "mdy", 0)), bits_of(cases[i].value)) << cases[i].written;
    }
    pop_config_state();
}

// Under a file size limit (in a copy of this process, which the limit may
// stop) the dump fails and the old file stays whole.
TEST_F(TileSetTest, ADumpThatCannotBeWrittenWholeKeepsTheOldFileAndSaysSo)
{
    ASSERT_FALSE(map->load_tile_set(make_tile_set("[TILE_1]\nsolid = 1\n").c_str()));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::string old = "[NOTES]\nauthor = someone\n";
    write_file("TILE_SET_CFG.TXT", old);

    int result = run_in_child([this] {
        signal(SIGXFSZ, SIG_IGN);
        // A 4096-byte soft limit is far below the size of a full dump of 255 sections.
        struct rlimit small = {4096, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            return 100;
        return map->dump_tile_set_config("TILE_SET_CFG.TXT") ? 1 : 0;
    });
    EXPECT_EQ(result, 1);
    // The old file must still hold exactly what it held before the failed dump.
    EXPECT_EQ(read_file("TILE_SET_CFG.TXT"), old);
}

TEST_F(TileSetTest, ANewDumpWritesTheSectionsInOrderAndTheKeysInTheirWriteOrder)
{
    ASSERT_FALSE(map->load_tile_set(make_tile_set("[TILE_1]\nspr = STONE_BMP\n").c_str()));
    std::string file = dir + "/new_dump.txt";
    ASSERT_FALSE(map->dump_tile_set_config(file.c_str()));

    std::string text = read_file(file);
    size_t previous = 0;
    for (int n = 1; n <= 255; n++) {
        size_t at = text.find("[TILE_" + std::to_string(n) + "]\n");
        ASSERT_NE(at, std::string::npos) << n;
        // Sections must appear in rising order from 1 to 255.
        ASSERT_GE(at, previous) << n;
        previous = at;
    }
    size_t from = text.find("[TILE_2]\n"), to = text.find("[TILE_3]\n");
    std::string section = text.substr(from, to - from);
    // Trailing blank lines are cut, since the section may end in one before the next header.
    while (!section.empty() && section.back() == '\n')
        section.pop_back();
    EXPECT_EQ(section,
              "[TILE_2]\n"
              "bounce_factor = 0.900000\nadx = 0.000000\nady = 0.000000\nadz = 0.000000\n"
              "mdx = 1.000000\nmdy = 1.000000\nmdz = 1.000000\n"
              "exit_level = 0\nsolid = 0\n"
              "spr = null\nsound = null\n"
              "score = 0\nis_a_prize = 0\nindispensable = 0");
}

}  // namespace
