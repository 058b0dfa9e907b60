#include "game/tile_map.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace {

const char *LEGEND = "-  1  stone\n#  5  brick\nE  18 exit\nk  23 key\n";
const char *TILESET = "[TILE_1]\n[TILE_5]\nsolid = 1\n[TILE_18]\nexit_level = 1\n[TILE_23]\nindispensable = 1\n";
const char *SOURCE = "time: 3:07\n"
                     "background: 4\n"
                     "music: 2\n"
                     "origin: 200 10\n"
                     "layer 0:\n"
                     "  |####|\n"
                     "  |#-E#|\n"
                     "layer 1:\n"
                     "  |....|\n"
                     "  |.Sk.|\n";

class LevelcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_allegro();
        dir = make_temp_dir();
        write_file(dir + "/legend.txt", LEGEND);
        write_file(dir + "/tileset.cfg", TILESET);
    }

    ProcessResult compile(const std::string &source_text, const std::string &output)
    {
        write_file(dir + "/level.lvl", source_text);
        return run_process({ROLVI_LEVELC, "--legend", dir + "/legend.txt", "--tileset", dir + "/tileset.cfg",
                            dir + "/level.lvl", dir + "/" + output},
                           dir);
    }

    std::string dir;
};

TEST_F(LevelcTest, WritesTheSameLevelFileOnEveryRun)
{
    ASSERT_EQ(compile(SOURCE, "a.map").exit_status, 0);
    ASSERT_EQ(compile(SOURCE, "b.map").exit_status, 0);
    const std::string first = read_file(dir + "/a.map");
    ASSERT_EQ(first.size(), 132000u);
    EXPECT_EQ(first, read_file(dir + "/b.map"));
    EXPECT_EQ(first.substr(0, 10), std::string("666MAP\xC9\x0B\x03\x07", 10));
    for (size_t i = 131084; i < first.size(); ++i) {
        const unsigned char filler = static_cast<unsigned char>(first[i]);
        ASSERT_TRUE(filler >= 64 && filler <= 191) << "byte " << i;
    }

    // The game's reader gets back what the source says.
    std::unique_ptr<CTileMap> map(new CTileMap);
    ASSERT_FALSE(map->load_map((dir + "/a.map").c_str()));
    EXPECT_EQ(map->start_x, 201);
    EXPECT_EQ(map->start_y, 11);
    EXPECT_EQ(map->time_minutes, 3);
    EXPECT_EQ(map->time_seconds, 7);
    EXPECT_EQ(map->background, 4);
    EXPECT_EQ(map->music, 2);
    EXPECT_EQ(map->get_tile(200, 10, 0), 5);
    EXPECT_EQ(map->get_tile(201, 11, 0), 1);
    EXPECT_EQ(map->get_tile(202, 11, 0), 18);
    EXPECT_EQ(map->get_tile(202, 11, 1), 23);
    EXPECT_EQ(map->get_tile(201, 11, 1), 0);
    EXPECT_EQ(map->get_tile(199, 10, 0), 0);
    EXPECT_EQ(map->get_tile(204, 10, 0), 0);
}

TEST_F(LevelcTest, RefusesABadSourceAndWritesNothing)
{
    struct Case {
        std::string text;
        const char *message_part;
    } cases[] = {
        {"time: 1:00\nlayer 0:\n|-z|\nlayer 1:\n|S|\n", "level.lvl: line 3: column 2: 'z' is not in the legend"},
        {"time: 1:00\nlayer 0:\n|-|\n", "no start"},
        // A tile type that the tile set does not configure: '-' is type 1.
        {"time: 1:00\nlayer 0:\n|-|\nlayer 1:\n|S|\n", "tile type 1 has no section in the tile set"},
    };
    write_file(dir + "/tileset.cfg", "[TILE_5]\n[TILE_18]\n[TILE_23]\n");
    for (const Case &c : cases) {
        const ProcessResult result = compile(c.text, "bad.map");
        EXPECT_EQ(result.exit_status, 1) << c.text;
        EXPECT_FALSE(file_exists(dir + "/bad.map")) << c.text;
        EXPECT_NE(result.output.find(c.message_part), std::string::npos) << result.output;
    }
}

TEST_F(LevelcTest, ReportsMissingInputsAndUsage)
{
    EXPECT_NE(run_process({ROLVI_LEVELC}, dir).output.find("usage"), std::string::npos);
    const ProcessResult missing = run_process({ROLVI_LEVELC, "--legend", dir + "/none.txt", "--tileset",
                                               dir + "/tileset.cfg", dir + "/level.lvl", dir + "/x.map"},
                                              dir);
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_NE(missing.output.find("cannot read"), std::string::npos);
}

TEST_F(LevelcTest, StopsAtATileSetSectionTheGameNeverReads)
{
    for (const char *section : {"[TILE_007]", "[TILE_+7]", "[TILE_ 7]", "[TILE_0]", "[TILE_256]", "[NOTES]"}) {
        const std::string bad = std::string(section) + "\nsolid = 1\n";
        for (const std::string &text : {bad + TILESET, TILESET + bad}) {
            write_file(dir + "/tileset.cfg", text);
            const ProcessResult result = compile(SOURCE, "bad.map");
            EXPECT_EQ(result.exit_status, 1) << text;
            EXPECT_FALSE(file_exists(dir + "/bad.map")) << text;
            EXPECT_NE(result.output.find("tileset.cfg: the game reads no section \"" + std::string(section) + "\""),
                      std::string::npos)
                << result.output;
        }
    }
    // The library finds a section whatever the case of its name, and so the game does.
    write_file(dir + "/tileset.cfg", "[tile_1]\n[Tile_5]\n[TILE_18]\n[TILE_23]\n");
    EXPECT_EQ(compile(SOURCE, "good.map").exit_status, 0);
}

// The build's last step over the game's levels folder, where players keep
// their own levels beside the shipped ones.
TEST(LevelBuild, OnlyLevelsAnEarlierBuildWroteAndNobodyChangedAreRemoved)
{
    const std::string dir = make_temp_dir();
    const std::string levels = dir + "/levels/";
    ASSERT_EQ(mkdir(levels.c_str(), 0755), 0);
    auto prune = [&](const std::string &built) {
        return run_process({"cmake", "-DLEVELS_DIR=" + levels, "-DKEEP=" + built,
                            "-DMANIFEST=" + dir + "/built_levels.txt", "-P",
                            std::string(ROLVI_SOURCE_DIR) + "/tools/levelc/prune_levels.cmake"},
                           dir);
    };
    for (const char *name : {"kept.map", "dropped.map", "edited.map", "tour.fmp", "my_own.map"})
        write_file(levels + name, std::string("level ") + name);

    // With no manifest yet nothing can be told apart: nothing goes.
    ASSERT_EQ(prune("kept.map;dropped.map;edited.map;tour.fmp").exit_status, 0);
    EXPECT_TRUE(file_exists(levels + "my_own.map"));

    write_file(levels + "edited.map", "the player's version");
    write_file(levels + "my_campaign.fmp", "the player's campaign");
    const ProcessResult run = prune("kept.map");
    ASSERT_EQ(run.exit_status, 0) << run.output;
    for (const char *name : {"kept.map", "edited.map", "my_own.map", "my_campaign.fmp"})
        EXPECT_TRUE(file_exists(levels + name)) << name;
    for (const char *name : {"dropped.map", "tour.fmp"})
        EXPECT_FALSE(file_exists(levels + name)) << name;
}

}  // namespace
