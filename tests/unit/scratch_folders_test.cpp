// The tests' scratch folders: where they are made and how they go.

#include "support/file_trouble.h"
#include "support/scratch_folders.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string folder_of(const std::string &path)
{
    return path.substr(0, path.rfind('/'));
}

TEST(ScratchFolders, LieInTheTemporaryFolderInOneFolderOfTheProcess)
{
    const char *tmp = getenv("TMPDIR");
    std::string first = make_temp_dir(), second = make_temp_dir();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(folder_of(first), folder_of(second));
    EXPECT_EQ(folder_of(folder_of(first)), tmp && *tmp ? tmp : "/tmp");
    EXPECT_TRUE(names_in(first).empty());
}

// Without root's rights, which would remove anything.
TEST(ScratchFolders, GoWithAllTheyHoldAlsoWhatMayNotBeWrittenOrReadButNotWhatTheirLinksReach)
{
    std::string dir = make_temp_dir();
    std::string common = folder_of(dir);
    int left = run_as_ordinary_user([&] {
        mkdir((dir + "/read_only").c_str(), 0700);
        write_file(dir + "/read_only/level.map", "x");
        chmod((dir + "/read_only").c_str(), 0555);
        mkdir((dir + "/closed").c_str(), 0700);
        mkdir((dir + "/closed/inner").c_str(), 0700);
        write_file(dir + "/closed/inner/rolvi.cfg", "x");
        chmod((dir + "/closed/inner").c_str(), 0);
        chmod((dir + "/closed").c_str(), 0);
        if (!link_game_files(dir, {"gui.dat"}) || symlink(game_dir().c_str(), (dir + "/game").c_str()) != 0)
            return 101;
        remove_scratch_folders();
        return static_cast<int>(names_in(common).size());
    });
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(file_exists(dir));
    EXPECT_TRUE(file_exists(game_dir() + "/gui.dat"));
    EXPECT_TRUE(file_exists(game_program()));
}

// A death test runs the test again in a child of the test program, which the
// test's end does not wait for.
TEST(ScratchFoldersDeathTest, AChildOfTheTestMakesItsFoldersBesideTheTestsOwn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string common = folder_of(make_temp_dir());
    EXPECT_EXIT(
        {
            fprintf(stderr, "made %s\n", make_temp_dir().c_str());
            exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("made " + common + "/"));
}

}  // namespace
