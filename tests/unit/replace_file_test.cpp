#include "core/replace_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

const uid_t NOBODY = 65534;

struct stat status_of(const std::string &path)
{
    struct stat info = {};
    lstat(path.c_str(), &info);
    return info;
}

class ReplaceFileTest : public ::testing::Test {
protected:
    std::string path(const std::string &name) { return dir + "/" + name; }
    std::string dir = make_temp_dir();
};

TEST_F(ReplaceFileTest, WritesWhatThePathNamesAndLeavesNothingElse)
{
    write_file(path("real.map"), "old");
    write_file(path("shared.map"), "old");
    ASSERT_EQ(link(path("shared.map").c_str(), path("second_name.map").c_str()), 0);
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../real.map", path("sub/up.map").c_str()), 0);
    ASSERT_EQ(symlink("sub/up.map", path("chain.map").c_str()), 0);
    ASSERT_EQ(symlink("not_yet.map", path("dangling.map").c_str()), 0);

    struct Case {
        const char *written, *read_back;
    } cases[] = {
        {"real.map", "real.map"},
        {"chain.map", "real.map"},          // a link to a link, relative to each one's folder
        {"dangling.map", "not_yet.map"},    // the link's target is made
        {"shared.map", "second_name.map"},  // both names stay one file
        {"new.map", "new.map"},
    };
    for (const Case &c : cases) {
        std::string content = std::string("level written as ") + c.written;
        EXPECT_EQ(replace_file(path(c.written).c_str(), content), 0) << c.written;
        EXPECT_EQ(read_file(path(c.read_back)), content) << c.written;
    }
    for (const char *link : {"chain.map", "dangling.map", "sub/up.map"})
        EXPECT_TRUE(S_ISLNK(status_of(path(link)).st_mode)) << link;
    EXPECT_EQ(status_of(path("shared.map")).st_ino, status_of(path("second_name.map")).st_ino);
    EXPECT_EQ(names_in(dir).size(), 8u) << "a scratch file was left behind";
}

TEST_F(ReplaceFileTest, KeepsTheModeAndTheOwnerWhereTheUserMay)
{
    write_file(path("mine.map"), "old");
    ASSERT_EQ(chmod(path("mine.map").c_str(), 0604), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path("mine.map").c_str(), NOBODY, NOBODY), 0);
    }

    ASSERT_EQ(replace_file(path("mine.map").c_str(), "new"), 0);

    struct stat info = status_of(path("mine.map"));
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(info.st_uid, NOBODY);
        EXPECT_EQ(info.st_gid, NOBODY);
    }
    EXPECT_EQ(read_file(path("mine.map")), "new");
}

// A level the user may write, in a folder the user may not: as user nobody
// where the tests run as root, which may write anywhere.
TEST_F(ReplaceFileTest, AFolderTheUserMayNotWriteStillTakesAWritableFile)
{
    write_file(path("theirs.map"), "old");
    ASSERT_EQ(chmod(path("theirs.map").c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    auto save_as_user = [&](const std::string &name) {
        return run_in_child([&] {
            if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
                return 100;
            return replace_file(path(name).c_str(), "new level");
        });
    };

    EXPECT_EQ(save_as_user("theirs.map"), 0);
    EXPECT_EQ(read_file(path("theirs.map")), "new level");
    EXPECT_EQ(save_as_user("missing.map"), EACCES);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"theirs.map"});
    chmod(dir.c_str(), 0700);
}

TEST_F(ReplaceFileTest, APipeIsWrittenIntoAndWhatNoOpenCouldWriteIsReported)
{
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    int reader = open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    EXPECT_EQ(replace_file(path("pipe").c_str(), "through the pipe"), 0);
    char got[64] = {};
    EXPECT_EQ(read(reader, got, sizeof got - 1), 16);
    EXPECT_STREQ(got, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(status_of(path("pipe")).st_mode));
    close(reader);

    EXPECT_EQ(replace_file(path("no/such/folder.map").c_str(), "x"), ENOENT);
    ASSERT_EQ(symlink("loop_b", path("loop_a").c_str()), 0);
    ASSERT_EQ(symlink("loop_a", path("loop_b").c_str()), 0);
    EXPECT_EQ(replace_file(path("loop_a").c_str(), "x"), ELOOP);
    EXPECT_TRUE(S_ISLNK(status_of(path("loop_a")).st_mode));
    EXPECT_TRUE(S_ISLNK(status_of(path("loop_b")).st_mode));
}

}  // namespace
