/*
 * Tests how a single level is named, found and read inside a campaign datafile, addressed as
 * "file#object". Each test writes its files into a fresh temporary directory. level() reads
 * through read_level_file and returns "(none)" on failure, so each outcome compares as a plain
 * string. The cases cover fitting the name into a buffer, plain and packed campaigns, hashes in
 * file and folder names, damaged campaigns, and how often the campaign is opened.
 */
#include "game/campaign_levels.h"

#include "support/datafile_builder.h"
#include "support/open_counter.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

class CampaignLevelsTest : public ::testing::Test {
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

    std::string level(const std::string &name) const
    {
        std::string bytes;
        // When read_level_file fails, the string "(none)" stands in for the missing bytes.
        return read_level_file(name.c_str(), bytes) ? bytes : "(none)";
    }

    std::string dir;
};

TEST_F(CampaignLevelsTest, ALevelNameThatDoesNotFitItsBufferIsNeverUsed)
{
    const std::string name = "levels/tour.fmp#12_MAP";
    char out[64];
    // The three sizes are room for the terminator, one byte short of it, and far too small; only
    // the first may report that the name fits.
    for (size_t size : {name.size() + 1, name.size(), size_t(8)}) {
        memset(out, 'x', sizeof out);
        bool fits = campaign_level_name(out, size, "levels/tour.fmp", 12);
        EXPECT_EQ(fits, size > name.size()) << size;
        if (fits) {
            EXPECT_EQ(std::string(out), name);
        }
    }
}

TEST_F(CampaignLevelsTest, ALevelOfACampaignIsItsObjectOfPlainBytesHoweverTheCampaignIsPacked)
{
    // The four objects are a plain DATA object, a packed DATA object, one of type "MAP ", and a
    // bitmap. Only the bitmap must be refused as a level.
    const std::string body = datafile_body({datafile_object("DATA", "first level", "1_MAP"),
                                            datafile_packed_object("DATA", "second level", "2_MAP"),
                                            datafile_object("MAP ", "a kind of our own", "3_MAP"),
                                            datafile_object("BMP ", bitmap_payload(8, 2, 2), "4_MAP")});
    for (const std::string &campaign : {write("plain.fmp", datafile_bytes(body)),
                                        write("packed.fmp", "slh!" + lzss_packed("ALL." + body))}) {
        EXPECT_EQ(level(campaign + "#1_MAP"), "first level") << campaign;
        // The lowercase "2_map" still finds "2_MAP", so object names are matched without regard to
        // case.
        EXPECT_EQ(level(campaign + "#2_map"), "second level") << campaign;
        EXPECT_EQ(level(campaign + "#3_MAP"), "a kind of our own") << campaign;
        EXPECT_EQ(level(campaign + "#4_MAP"), "(none)") << campaign;  // a picture is no level
        EXPECT_EQ(level(campaign + "#5_MAP"), "(none)") << campaign;
        EXPECT_TRUE(campaign_level_exists((campaign + "#2_MAP").c_str())) << campaign;
        EXPECT_FALSE(campaign_level_exists((campaign + "#5_MAP").c_str())) << campaign;
    }
}

TEST_F(CampaignLevelsTest, ANameWithAHashIsAPlainFileUnlessADatafileComesBeforeIt)
{
    write("my#level.map", "a single level");
    EXPECT_EQ(level(dir + "/my#level.map"), "a single level");  // there is no "my"
    write("text", "no datafile");
    write("text#level.map", "another level");
    EXPECT_EQ(level(dir + "/text#level.map"), "another level");
    // A folder before the hash is no more a datafile than a text file is, so the whole name is
    // read as one plain file.
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
    write("folder#level.map", "a third level");
    EXPECT_EQ(level(dir + "/folder#level.map"), "a third level");
    // A missing file also reads as "(none)".
    EXPECT_EQ(level(dir + "/plain.map"), "(none)");

    // A campaign damaged on the way to the level has no such level, even one of that very file name.
    std::string damaged = write("damaged.fmp", datafile_bytes(big_endian(1, 4) + "propNAME" + big_endian(5, 4) + "1_MAP" +
                                                              "DATA" + big_endian(2, 4) + big_endian(2, 4) + "x"));
    write("damaged.fmp#1_MAP", "a level beside the damaged campaign");
    EXPECT_EQ(level(damaged + "#1_MAP"), "(none)");
    // A second damaged campaign, taken from the shared test files, must also yield no level.
    EXPECT_EQ(level(damaged_file("fmp_segv_min.fmp") + "#1_MAP"), "(none)");
}

TEST_F(CampaignLevelsTest, ACampaignInAFolderWhoseNameHoldsAHashYieldsItsLevels)
{
    ASSERT_EQ(mkdir((dir + "/my#levels").c_str(), 0755), 0);
    // The campaign's path holds a hash in both its folder and its file name. Only the name that
    // campaign_level_name builds can tell them apart from the level separator.
    std::string campaign = write("my#levels/tour#2.fmp",
                                 datafile_bytes(datafile_body({datafile_object("DATA", "first level", "1_MAP"),
                                                               datafile_object("DATA", "second level", "2_MAP")})));
    char name[1024];
    ASSERT_TRUE(campaign_level_name(name, sizeof name, campaign.c_str(), 2));
    EXPECT_EQ(level(name), "second level");
    EXPECT_TRUE(campaign_level_exists(name));
    // Level 3 is not in this campaign, so its name is still built but the level is reported
    // missing.
    ASSERT_TRUE(campaign_level_name(name, sizeof name, campaign.c_str(), 3));
    EXPECT_FALSE(campaign_level_exists(name));
}

TEST_F(CampaignLevelsTest, ALevelIsReadWithOneReadOfItsCampaign)
{
    std::string campaign =
        write("tour.fmp", "slh!" + lzss_packed("ALL." + datafile_body({datafile_packed_object("DATA", "level", "1_MAP")})));
    // The counter records each open of the campaign file. A packed level inside a packed campaign
    // must still cost exactly one open.
    OpenCounter counter(campaign);
    ASSERT_TRUE(counter.is_watching());
    EXPECT_EQ(level(campaign + "#1_MAP"), "level");
    EXPECT_EQ(counter.opens(), 1);
}

}  // namespace
