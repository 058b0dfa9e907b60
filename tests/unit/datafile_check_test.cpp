#include "core/datafile_check.h"

#include "support/datafile_builder.h"
#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

namespace {

class DatafileCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_allegro();
        dir = make_temp_dir();
    }

    std::string write(const std::string &name, const std::string &bytes)
    {
        write_file(dir + "/" + name, bytes);
        return dir + "/" + name;
    }

    std::string dir;
};

struct Case {
    const char *what;
    std::string bytes;
};

// A text wrapped in that many nested datafiles.
std::string nested_body(int depth)
{
    std::string body = datafile_body({datafile_object("DATA", "x")});
    for (int level = 0; level < depth; level++)
        body = datafile_body({datafile_object("FILE", body)});
    return body;
}

// One object of each kind the library reads, in each form it reads.
std::vector<Case> sound_files()
{
    const std::string text = datafile_object("DATA", "[TILE_1]\nspr = STONE\n", "TEXT");
    return {
        {"pictures of every depth",
         datafile_bytes(datafile_body({datafile_object("BMP ", bitmap_payload(8, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(15, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(16, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(24, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(32, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(-32, 3, 2))}))},
        {"pictures at the size bound",
         datafile_bytes(datafile_body({datafile_object("BMP ", bitmap_payload(8, 4096, 1)),
                                       datafile_object("BMP ", bitmap_payload(8, 1, 4096))}))},
        {"samples of 8 and 16 bits, mono and stereo",
         datafile_bytes(datafile_body({datafile_object("SAMP", sample_payload(8, 5)),
                                       datafile_object("SAMP", sample_payload(-8, 5)),
                                       datafile_object("SAMP", sample_payload(16, 5)),
                                       datafile_object("SAMP", sample_payload(-16, 5))}))},
        {"one-bit fonts of one and of two ranges",
         datafile_bytes(datafile_body({datafile_object("FONT", font_payload({{1, 32, 126, 5, 9}})),
                                       datafile_object("FONT", font_payload({{1, 32, 64, 9, 4}, {255, 65, 90, 3, 4}}))}))},
        {"colour fonts of every depth",
         datafile_bytes(datafile_body({datafile_object("FONT", font_payload({{0, 32, 40, 4, 5}})),
                                       datafile_object("FONT", font_payload({{8, 32, 40, 4, 5}, {8, 0x263A, 0x263A, 7, 7}})),
                                       datafile_object("FONT", font_payload({{15, 32, 40, 4, 5}})),
                                       datafile_object("FONT", font_payload({{16, 32, 40, 4, 5}})),
                                       datafile_object("FONT", font_payload({{24, 32, 40, 4, 5}})),
                                       datafile_object("FONT", font_payload({{32, 32, 40, 4, 5}}))}))},
        {"fonts of the two older formats",
         datafile_bytes(datafile_body(
             {datafile_object("FONT", big_endian(8, 2) + std::string(224 * 8, '\x11')),
              datafile_object("FONT", big_endian(-1, 2) + bitmap_payload(8, 6, 9).substr(2) +
                                          bitmap_payload(8, 4, 3).substr(2))}))},
        {"texts, bytes of a kind of our own, nothing at all",
         datafile_bytes(datafile_body({text, datafile_object("ABCD", "\x01\x02"), datafile_object("DATA", "")}))},
        {"a nested datafile and an empty one",
         datafile_bytes(datafile_body({datafile_object("FILE", datafile_body({text}), "INNER"),
                                       datafile_object("FILE", datafile_body({}))}))},
        {"datafiles nested as deep as they may", datafile_bytes(nested_body(CDatafileCheck::MOST_NESTING))},
        {"properties of every sort, a long name",
         datafile_bytes(datafile_body({"propORIG" + big_endian(3, 4) + "a.b" + "propXYZW" + big_endian(0, 4) + text,
                                       datafile_object("DATA", "x", std::string(600, 'N'))}))},
        {"no objects", datafile_bytes(datafile_body({}))},
    };
}

TEST_F(DatafileCheckTest, WellFormedObjectsOfEveryKindPassAndTheLibraryLoadsThem)
{
    for (const Case &c : sound_files()) {
        std::string path = write("sound.dat", c.bytes);
        CDatafileCheck check;
        EXPECT_TRUE(check.check(path.c_str())) << c.what << ": " << check.fault();
        DATAFILE *data = load_datafile(path.c_str());
        EXPECT_NE(data, nullptr) << c.what;
        unload_datafile(data);
    }
}

TEST_F(DatafileCheckTest, EveryShippedDatafileAndCampaignPasses)
{
    std::vector<std::string> files;
    for (const std::string &folder : {game_dir(), game_dir() + "/levels"}) {
        DIR *listing = opendir(folder.c_str());
        ASSERT_NE(listing, nullptr) << folder;
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
            if (extension == ".dat" || extension == ".fmp")
                files.push_back(folder + "/" + name);
        }
        closedir(listing);
    }
    EXPECT_GE(files.size(), 6u);
    for (const std::string &file : files) {
        CDatafileCheck check;
        EXPECT_TRUE(check.check(file.c_str())) << file << ": " << check.fault();
        EXPECT_TRUE(packfile_name_is_safe((file + "#1_MAP").c_str())) << file;
    }
}

struct Damage {
    const char *what;
    std::string body;  // after "slh.ALL."
    const char *fault;  // a part of the reason given
};

std::string one(const std::string &kind, const std::string &payload)
{
    return datafile_body({datafile_object(kind, payload)});
}

std::vector<Damage> damage()
{
    const std::string picture = bitmap_payload(24, 2, 2);
    const std::string glyphs = font_payload({{1, 32, 34, 5, 9}});
    return {
        // The structure.
        {"a negative object count", big_endian(-1, 4), "claims -1 objects"},
        {"more objects than bytes", big_endian(3, 4) + datafile_object("DATA", "x"), "claims 3 objects"},
        {"bytes after the last object", datafile_body({}) + std::string(9, '\0'), "9 bytes follow"},
        {"a property cut off", big_endian(1, 4) + "propNAME" + big_endian(4, 4) + "AB", "a property claims 4"},
        {"a property of negative size", big_endian(1, 4) + "propNAME" + big_endian(-5, 4) + "ABCDEFGHIJKLM",
         "a property claims -5"},
        {"an object cut off in its sizes", big_endian(1, 4) + "propXYZW" + big_endian(0, 4) + "DATA" + big_endian(1, 4),
         "is cut off"},
        {"an object compressed on its own", big_endian(1, 4) + "DATA" + big_endian(1, 4) + big_endian(-1, 4) + "x",
         "compressed on its own"},
        {"an object of two sizes", big_endian(1, 4) + "DATA" + big_endian(2, 4) + big_endian(1, 4) + "xy",
         "two different sizes"},
        {"an object larger than the file", big_endian(1, 4) + "DATA" + big_endian(9, 4) + big_endian(9, 4) + "x",
         "claims 9 bytes"},
        {"an object without a kind", one("\xff\xff\xff\xff", "x"), "has no kind"},
        {"a kind the game never reads", one("RLE ", picture), "never reads"},
        {"a nested datafile with bytes to spare", one("FILE", datafile_body({}) + "x"), "1 bytes follow"},
        {"datafiles nested too deep", nested_body(CDatafileCheck::MOST_NESTING + 1), "nests too deep"},
        // Pictures.
        {"a picture of an unknown depth", one("BMP ", big_endian(7, 2) + picture.substr(2)), "colour depth of 7"},
        {"a picture of no width", one("BMP ", bitmap_payload(24, 0, 2)), "0 x 2 pixels"},
        {"a picture of no height", one("BMP ", bitmap_payload(24, 2, 0)), "2 x 0 pixels"},
        {"a picture beyond the size bound", one("BMP ", bitmap_payload(8, 4097, 1)), "4097 x 1 pixels"},
        {"a huge picture", one("BMP ", bitmap_payload(8, 1, 1).substr(0, 2) + big_endian(32767, 2) +
                                           big_endian(32767, 2)),
         "32767 x 32767 pixels"},
        {"a picture cut off", one("BMP ", picture.substr(0, picture.size() - 1)), "cut off"},
        // Samples.
        {"a sample of 12 bits", one("SAMP", big_endian(12, 2) + sample_payload(8, 4).substr(2)), "12 bits"},
        {"a sample of no sound", one("SAMP", sample_payload(16, 0)), "a length of 0 sample frames"},
        {"a sample beyond the length bound", one("SAMP", sample_payload(8, CDatafileCheck::MOST_SAMPLE_FRAMES + 1)),
         "a length of 16777217 sample frames"},
        {"a sample of a negative length", one("SAMP", sample_payload(8, 1).substr(0, 4) + big_endian(-1, 4)),
         "a length of -1 sample frames"},
        {"a sample cut off", one("SAMP", sample_payload(-16, 8).substr(0, 20)), "fewer than its 8 sample frames"},
        // Fonts.
        {"a font of no ranges", one("FONT", big_endian(0, 4)), "no ranges"},
        {"a font range that ends before it begins", one("FONT", font_payload({{1, 40, 39, 5, 9}})), "from 40 to 39"},
        {"font ranges that overlap",
         one("FONT", font_payload({{1, 32, 40, 5, 9}, {1, 40, 41, 5, 9}})), "from 40 to 41"},
        {"a font range beyond the last character", one("FONT", font_payload({{1, 0x110000, 0x110000, 5, 9}})),
         "from 1114112"},
        {"one-bit and colour ranges in one font",
         one("FONT", font_payload({{1, 32, 33, 5, 9}, {8, 34, 35, 5, 9}})), "mixes"},
        {"colour glyphs of an unknown depth", one("FONT", font_payload({{224, 32, 33, 5, 9}})),
         "colour depth 224"},
        {"a glyph of no width", one("FONT", font_payload({{1, 32, 33, 0, 9}})), "0 x 9 pixels"},
        {"a glyph cut off", one("FONT", glyphs.substr(0, glyphs.size() - 1)), "glyph that is cut off"},
        {"more glyphs than bytes",
         one("FONT", big_endian(0, 2) + big_endian(1, 2) + "\x01" + big_endian(32, 4) + big_endian(90000, 4) +
                         std::string(400, '\0')),
         "more glyphs than it holds"},
        {"a fixed font of huge glyphs", one("FONT", big_endian(5000, 2)), "5000 pixels high"},
        {"a fixed font cut off", one("FONT", big_endian(8, 2) + std::string(100, '\0')), "cut off"},
        {"a proportional font of no glyphs", one("FONT", big_endian(-1, 2)), "no glyphs"},
        {"a proportional font with a glyph cut off", one("FONT", big_endian(-1, 2) + big_endian(4, 2)), "cut off"},
    };
}

TEST_F(DatafileCheckTest, DamageToAnyKindOfObjectIsRefusedWithItsReason)
{
    for (const Damage &d : damage()) {
        std::string path = write("damaged.dat", datafile_bytes(d.body));
        CDatafileCheck check;
        EXPECT_FALSE(check.check(path.c_str())) << d.what;
        EXPECT_NE(check.fault().find(d.fault), std::string::npos) << d.what << ": " << check.fault();
        // The same datafile, nested in another, is refused as well.
        path = write("outer.dat", datafile_bytes(datafile_body({datafile_object("FILE", d.body)})));
        EXPECT_FALSE(check.check(path.c_str())) << "nested " << d.what;
    }
}

TEST_F(DatafileCheckTest, FilesThatAreNoDatafilesAreRefused)
{
    for (const Case &c : std::vector<Case>{{"nothing", ""},
                                           {"a text", "[TILE_1]\nspr = x\n"},
                                           {"the old format", "slh.all." + std::string(8, '\0')},
                                           {"a packed file of garbage", "slh!" + std::string(40, '\xee')}}) {
        std::string path = write("not.dat", c.bytes);
        EXPECT_FALSE(CDatafileCheck().check(path.c_str())) << c.what;
    }
    EXPECT_FALSE(CDatafileCheck().check((dir + "/missing.dat").c_str()));
    EXPECT_FALSE(CDatafileCheck().check(dir.c_str()));
}

TEST_F(DatafileCheckTest, APackedFileMustUnpackTheSameEveryTime)
{
    // Packed: four bytes as they are ("ALL."), then four copied from the
    // window. Its first bytes are zero, but its last 18 are set only as the
    // unpacker writes them, starting with the first, 4078.
    auto packed = [](int copied_from) {
        return std::string("slh!") + '\x0f' + "ALL." + char(copied_from & 0xFF) + char((copied_from >> 4 & 0xF0) | 1);
    };
    std::string zeros = write("zeros.dat", packed(0));
    CDatafileCheck check;
    EXPECT_TRUE(check.check(zeros.c_str())) << check.fault();  // "ALL." and no objects
    std::string unset = write("unset.dat", packed(4078 + 4));
    EXPECT_FALSE(check.check(unset.c_str()));
    EXPECT_EQ(check.fault(), "it unpacks to bytes left to chance");
    EXPECT_FALSE(packfile_name_is_safe((unset + "#1_MAP").c_str()));
    std::string set = write("set.dat", packed(4078));  // "ALL." again: a count far too large
    EXPECT_FALSE(check.check(set.c_str()));
    EXPECT_NE(check.fault().find("objects"), std::string::npos) << check.fault();
}

TEST_F(DatafileCheckTest, ANameWithAHashIsSafeOnlyWhenItsDatafileIs)
{
    const std::string level = datafile_object("DATA", "666MAP", "1_MAP");
    std::string good = write("good.fmp", datafile_bytes(datafile_body({level})));
    std::string damaged = write("damaged.fmp", datafile_bytes(datafile_body({level}) + "x"));
    // Opening an object by name reads names into a buffer of 512 bytes.
    std::string long_name = write("long.fmp", datafile_bytes(datafile_body({datafile_object("DATA", "x", std::string(512, 'L')), level})));
    std::string text = write("text.fmp", "not a datafile");

    EXPECT_TRUE(packfile_name_is_safe((good + "#1_MAP").c_str()));
    EXPECT_TRUE(packfile_name_is_safe((text + "#1_MAP").c_str()));  // opened as the plain file of that name
    EXPECT_TRUE(packfile_name_is_safe((dir + "/missing.fmp#1_MAP").c_str()));
    EXPECT_TRUE(packfile_name_is_safe(good.c_str()));
    EXPECT_TRUE(packfile_name_is_safe(damaged.c_str()));  // no '#': a plain file
    EXPECT_FALSE(packfile_name_is_safe((damaged + "#1_MAP").c_str()));
    EXPECT_FALSE(packfile_name_is_safe((long_name + "#1_MAP").c_str()));
    EXPECT_TRUE(CDatafileCheck().check(long_name.c_str()));  // loaded whole, the name is no danger
    // Every '#' leads into a datafile that must be sound.
    EXPECT_FALSE(packfile_name_is_safe((damaged + "#1_MAP#x").c_str()));
    EXPECT_FALSE(CDatafileCheck().check((damaged + "#1_MAP").c_str()));
}

TEST_F(DatafileCheckTest, InputsThatOnceCrashedTheLibraryAreRefused)
{
    for (const char *name : {"dat_doublefree_min.dat", "dat_badfree_min.dat", "fmp_segv_min.fmp"}) {
        std::string path = damaged_file(name);
        ASSERT_TRUE(file_exists(path)) << path;
        EXPECT_FALSE(CDatafileCheck().check(path.c_str())) << name;
        EXPECT_FALSE(packfile_name_is_safe((path + "#1_MAP").c_str())) << name;
        EXPECT_EQ(load_checked_datafile_object(path.c_str(), "1_MAP", DAT_DATA), nullptr) << name;
    }
}

TEST_F(DatafileCheckTest, ASingleObjectIsLoadedOnlyFromASoundFileAndOnlyOfItsKind)
{
    std::string good = write("good.dat", datafile_bytes(datafile_body({datafile_object("BMP ", bitmap_payload(24, 3, 2), "B1_BMP"),
                                                                       datafile_object("DATA", "text", "B2_BMP")})));
    DATAFILE *picture = load_checked_datafile_object(good.c_str(), "B1_BMP", DAT_BITMAP);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(static_cast<BITMAP *>(picture->dat)->w, 3);
    unload_datafile_object(picture);
    EXPECT_EQ(load_checked_datafile_object(good.c_str(), "B2_BMP", DAT_BITMAP), nullptr);
    EXPECT_EQ(load_checked_datafile_object(good.c_str(), "B3_BMP", DAT_BITMAP), nullptr);

    std::string damaged = write("damaged.dat", read_file(good) + "x");
    EXPECT_EQ(load_checked_datafile_object(damaged.c_str(), "B1_BMP", DAT_BITMAP), nullptr);
}

}  // namespace
