#include "game/campaign_levels.h"
#include "game/tile_map.h"

#include "support/file_trouble.h"
#include "support/held_program.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

    const std::string dir = make_temp_dir();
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

TEST_F(LevelcTest, AGridMayReachTheMapsLastColumnAndRow)
{
    ASSERT_EQ(compile("time: 1:00\norigin: 254 254\nlayer 0:\n|-#|\n|#E|\nlayer 1:\n|S.|\n|..|\n", "edge.map").exit_status,
              0);
    std::unique_ptr<CTileMap> map(new CTileMap);
    ASSERT_FALSE(map->load_map((dir + "/edge.map").c_str()));
    EXPECT_EQ(map->get_tile(255, 254, 0), 5);
    EXPECT_EQ(map->get_tile(254, 255, 0), 5);
    EXPECT_EQ(map->get_tile(255, 255, 0), 18);
}

// The game's levels folder, where players keep levels of their own and may
// edit the shipped ones, as the real build rules fill it: a project of its
// own that builds level sources of the test's with the build's levelc.
class LevelBuild : public ::testing::Test {
protected:
    void SetUp() override { configure("Unix Makefiles"); }

    void configure(const std::string &generator)
    {
        for (const std::string &folder : {project, sources + "/single", sources + "/campaign/tour", levels})
            std::filesystem::create_directories(folder);
        write_file(project + "/CMakeLists.txt",
                   "cmake_minimum_required(VERSION 3.25)\n"
                   "project(levels_only NONE)\n"
                   "include(" ROLVI_SOURCE_DIR "/tools/levelc/build_levels.cmake)\n"
                   "rolvi_build_levels(levels LEVELC " ROLVI_LEVELC " SOURCES " + sources +
                       " LEGEND " ROLVI_SOURCE_DIR "/data/levels/legend.txt"
                       " TILESET " ROLVI_SOURCE_DIR "/data/tileset.cfg"
                       " LEVELS_DIR " + levels + ")\n");
        const ProcessResult configured = run_process({"cmake", "-G", generator, "-S", project, "-B", binary}, dir);
        ASSERT_EQ(configured.exit_status, 0) << configured.output;
    }

    // A level source whose level lasts `minutes`.
    void write_source(const std::string &name, int minutes)
    {
        write_file(sources + "/" + name,
                   "time: " + std::to_string(minutes) + ":00\nlayer 0:\n|--|\nlayer 1:\n|S.|\n");
    }
    void remove_source(const std::string &name) { ASSERT_EQ(unlink((sources + "/" + name).c_str()), 0); }

    ProcessResult build() { return run_process({"cmake", "--build", binary}, dir); }

    // A build that the system stops (SIGXFSZ) as soon as it writes past
    // `bytes` into any file; its exit status.
    int build_stopped_past(rlim_t bytes)
    {
        return run_in_child([&] {
            const rlimit size = {bytes, bytes}, no_core = {0, 0};
            const int quiet = open("/dev/null", O_WRONLY);
            if (setrlimit(RLIMIT_FSIZE, &size) != 0 || setrlimit(RLIMIT_CORE, &no_core) != 0 || quiet < 0)
                return TROUBLE_NOT_MADE;
            signal(SIGXFSZ, SIG_DFL);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("cmake", "cmake", "--build", binary.c_str(), (char *)nullptr);
            return 127;
        });
    }

    std::string installed(const std::string &name) { return read_file(levels + "/" + name); }
    std::string built(const std::string &name) { return read_file(binary + "/staged_levels/" + name); }

    // The minutes of each level of an installed campaign, in order, as the
    // game reads them.
    std::vector<int> campaign_minutes(const std::string &name)
    {
        ensure_allegro();
        std::vector<int> minutes;
        char level[4096];
        const std::string campaign = levels + "/" + name;
        for (int n = 1; campaign_level_name(level, sizeof level, campaign.c_str(), n) && campaign_level_exists(level);
             n++) {
            auto map = std::make_unique<CTileMap>();
            if (map->load_map(level))
                break;
            minutes.push_back(map->time_minutes);
        }
        return minutes;
    }

    const std::string dir = make_temp_dir(), project = dir + "/project", binary = dir + "/build",
                      sources = dir + "/sources", levels = dir + "/game/levels";
};

TEST_F(LevelBuild, NeverOverwritesNorRemovesALevelFileItDidNotWriteOrThatChanged)
{
    for (const char *source : {"single/shipped.lvl", "single/edited.lvl", "single/dropped.lvl", "campaign/tour/1.lvl"})
        write_source(source, 1);
    write_file(levels + "/castle.map", "the player's own castle");
    ProcessResult run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    for (const char *name : {"shipped.map", "edited.map", "dropped.map", "tour.fmp"})
        EXPECT_EQ(installed(name), built(name)) << name;
    const std::string first_shipped = installed("shipped.map");

    // Saved over in the map editor: the next build leaves it, and says so.
    write_file(levels + "/edited.map", "the player's edit");
    run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(installed("edited.map"), "the player's edit");
    EXPECT_NE(run.output.find(levels + "/edited.map is left as it is"), std::string::npos) << run.output;

    // New sources: the shipped level is updated, the edited one still left,
    // and so is a player's own level that a new source would build.
    write_source("single/shipped.lvl", 2);
    write_source("single/edited.lvl", 2);
    write_source("single/castle.lvl", 2);
    remove_source("single/dropped.lvl");
    run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(installed("shipped.map"), built("shipped.map"));
    EXPECT_NE(installed("shipped.map"), first_shipped);
    EXPECT_EQ(installed("edited.map"), "the player's edit");
    EXPECT_EQ(installed("castle.map"), "the player's own castle");
    EXPECT_NE(run.output.find(levels + "/castle.map is left as it is"), std::string::npos) << run.output;
    EXPECT_FALSE(file_exists(levels + "/dropped.map"));

    // Sources gone: what the player changed or made stays; a level file the
    // player deleted comes back.
    remove_source("single/edited.lvl");
    remove_source("single/castle.lvl");
    ASSERT_EQ(unlink((levels + "/tour.fmp").c_str()), 0);
    run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(installed("edited.map"), "the player's edit");
    EXPECT_EQ(installed("castle.map"), "the player's own castle");
    EXPECT_NE(run.output.find(levels + "/edited.map is kept"), std::string::npos) << run.output;
    EXPECT_EQ(installed("tour.fmp"), built("tour.fmp"));
}

TEST_F(LevelBuild, ASymbolicLinkInTheLevelsFolderIsThePlayersFile)
{
    for (const char *source : {"single/linked.lvl", "single/dropped.lvl", "campaign/tour/1.lvl"})
        write_source(source, 1);
    ASSERT_EQ(build().exit_status, 0);
    // The player keeps the very files the build wrote elsewhere and links them in.
    for (const std::string name : {"linked.map", "dropped.map"}) {
        std::filesystem::rename(levels + "/" + name, dir + "/mine_" + name);
        std::filesystem::create_symlink(dir + "/mine_" + name, levels + "/" + name);
    }
    const std::string first = read_file(dir + "/mine_linked.map");

    write_source("single/linked.lvl", 2);
    remove_source("single/dropped.lvl");
    const ProcessResult run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    for (const std::string name : {"linked.map", "dropped.map"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(levels + "/" + name)) << name;
        std::error_code not_a_link;
        EXPECT_EQ(std::filesystem::read_symlink(levels + "/" + name, not_a_link), dir + "/mine_" + name);
    }
    EXPECT_EQ(read_file(dir + "/mine_linked.map"), first);
    EXPECT_NE(run.output.find(levels + "/linked.map is left as it is"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(levels + "/dropped.map is kept"), std::string::npos) << run.output;
}

// Two builds at once: one is held where it has a level whole under a scratch
// name, not yet in place, while the other builds from start to end.
TEST_F(LevelBuild, TwoBuildsAtOnceNeverWriteIntoEachOthersScratchFiles)
{
    write_source("single/shipped.lvl", 1);
    write_source("campaign/tour/1.lvl", 1);
    ASSERT_EQ(build().exit_status, 0);
    // Deleted by the player: both builds put them back.
    ASSERT_EQ(unlink((levels + "/shipped.map").c_str()), 0);
    ASSERT_EQ(unlink((levels + "/tour.fmp").c_str()), 0);

    ProcessResult meanwhile;
    const ProcessResult held =
        run_process_held_at_first_rename({"cmake", "--build", binary}, dir, [&](pid_t) { meanwhile = build(); });
    if (held.exit_status == TROUBLE_NOT_MADE)
        GTEST_SKIP() << "needs seccomp's user notification";
    EXPECT_EQ(meanwhile.exit_status, 0) << meanwhile.output;
    EXPECT_EQ(held.exit_status, 0) << held.output;
    EXPECT_TRUE(installed("shipped.map") == built("shipped.map"));
    EXPECT_TRUE(installed("tour.fmp") == built("tour.fmp"));
    EXPECT_EQ(names_in(levels), (std::vector<std::string>{"shipped.map", "tour.fmp"}));
}

// The build notes what it installed, to know its own files from the player's
// at the next build; stopped while it writes that note, it still knows them.
TEST_F(LevelBuild, ABuildStoppedWhileNotingWhatItInstalledStillKnowsItsFilesNextTime)
{
    const char *names[] = {"a", "b", "c"};
    for (const std::string name : names)
        write_source("single/" + name + ".lvl", 1);
    write_source("campaign/tour/1.lvl", 1);
    ASSERT_EQ(build().exit_status, 0);
    // With nothing to install the note is all that this build writes, and it
    // is stopped 100 bytes into it.
    ASSERT_NE(build_stopped_past(100), 0);

    for (const std::string name : names)
        write_source("single/" + name + ".lvl", 2);
    const ProcessResult run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    for (const std::string name : names)
        EXPECT_TRUE(installed(name + ".map") == built(name + ".map")) << name;
    EXPECT_EQ(run.output.find("is left as it is"), std::string::npos) << run.output;
}

// The level build as each generator that a developer may choose runs it.
class LevelBuildByGenerator : public LevelBuild, public ::testing::WithParamInterface<const char *> {
protected:
    // The library's tools keep their temporary files in the folder TEMP or
    // TMP names; here one of the test's own, to see what they leave there.
    void SetUp() override
    {
        ASSERT_EQ(mkdir(tools_temp.c_str(), 0700), 0);
        for (const char *name : {"TEMP", "TMP"}) {
            const char *value = getenv(name);
            kept_environment.emplace_back(name, value ? value : "");
            setenv(name, tools_temp.c_str(), 1);
        }
        configure(GetParam());
    }

    void TearDown() override
    {
        for (const auto &[name, value] : kept_environment)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    }

    const std::string tools_temp = dir + "/tools_temp";
    std::vector<std::pair<std::string, std::string>> kept_environment;
};

TEST_P(LevelBuildByGenerator, TheInstalledCampaignHoldsExactlyTheCurrentSourcesLevels)
{
    for (int minutes : {1, 2, 3})
        write_source("campaign/tour/" + std::to_string(minutes) + ".lvl", minutes);
    ProcessResult run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(campaign_minutes("tour.fmp"), (std::vector<int>{1, 2, 3}));

    // A source gone: the levels after it move up, and the last one goes.
    remove_source("campaign/tour/2.lvl");
    run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(campaign_minutes("tour.fmp"), (std::vector<int>{1, 3}));

    // A build stopped while packing the campaign anew left it cut short; the
    // next one packs the sources as they are now.
    ASSERT_EQ(truncate((binary + "/staged_levels/tour.fmp").c_str(), 1000), 0);
    write_source("campaign/tour/1.lvl", 4);
    run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(campaign_minutes("tour.fmp"), (std::vector<int>{4, 3}));
    EXPECT_TRUE(installed("tour.fmp") == built("tour.fmp"));
}

// Killed outright while it packs a campaign, with no make or Ninja left to
// remove what dat wrote so far, the build leaves no cut campaign behind that
// the next build would take as up to date.
TEST_P(LevelBuildByGenerator, ABuildKilledWhilePackingACampaignLeavesNoCutOneBehind)
{
    write_source("campaign/tour/1.lvl", 1);
    write_source("campaign/tour/2.lvl", 2);
    ASSERT_EQ(build().exit_status, 0);

    write_source("campaign/tour/2.lvl", 5);
    bool killed = false;
    const ProcessResult held = run_process_held_at_first_write_into(
        binary + "/staged_levels", {"cmake", "--build", binary}, dir, [&](pid_t build) {
            killed = kill(-build, SIGKILL) == 0;
        });
    if (held.exit_status == TROUBLE_NOT_MADE)
        GTEST_SKIP() << "needs seccomp's user notification";
    ASSERT_TRUE(killed) << held.output;

    const ProcessResult run = build();
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(campaign_minutes("tour.fmp"), (std::vector<int>{1, 5}));
    EXPECT_TRUE(installed("tour.fmp") == built("tour.fmp"));
    EXPECT_EQ(names_in(tools_temp), std::vector<std::string>{}) << "dat left a temporary file of the killed build";
}

INSTANTIATE_TEST_SUITE_P(, LevelBuildByGenerator, ::testing::Values("Unix Makefiles", "Ninja"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param).substr(0, std::string(info.param).find(' '));
                         });

}  // namespace
