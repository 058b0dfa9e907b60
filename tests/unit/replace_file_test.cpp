#include "core/files/replace_file.h"

#include "support/file_trouble.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// As big as a level file.
const std::string LEVEL(132000, 'L');

struct stat status_of(const std::string &path)
{
    struct stat info = {};
    lstat(path.c_str(), &info);
    return info;
}

class ReplaceFileTest : public ::testing::Test {
protected:
    std::string path(const std::string &name) { return dir + "/" + name; }

    // A file of `content` with a second name, so that it is written in place.
    void write_hard_linked(const std::string &name, const std::string &content)
    {
        write_file(path(name), content);
        ASSERT_EQ(link(path(name).c_str(), path(name + ".other_name").c_str()), 0);
    }

    const std::string dir = make_temp_dir();
};

TEST_F(ReplaceFileTest, WritesWhatThePathNamesAndLeavesNothingElse)
{
    // Every old content is longer than the new one: nothing of it may stay.
    const std::string old(100, 'o');
    write_file(path("real.map"), old);
    write_file(path("shared.map"), old);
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

// What an ordinary save may not write is refused with its error, and nothing
// changes: not the content, not the mode, not the folder.
TEST_F(ReplaceFileTest, AFileTheUserMayNotWriteIsRefusedUntouched)
{
    write_file(path("protected.map"), "old");
    ASSERT_EQ(chmod(path("protected.map").c_str(), 0444), 0);
    write_hard_linked("protected_linked.map", "old");
    ASSERT_EQ(chmod(path("protected_linked.map").c_str(), 0444), 0);
    write_file(path("theirs.map"), "old");
    ASSERT_EQ(chmod(path("theirs.map").c_str(), 0644), 0);
    std::vector<std::string> refused = {"protected.map", "protected_linked.map"};
    const bool theirs_made = give_to_another_user(path("theirs.map"));
    if (theirs_made)
        refused.push_back("theirs.map");
    const std::vector<std::string> before = names_in(dir);

    for (const std::string &name : refused) {
        EXPECT_EQ(run_as_ordinary_user([&] { return replace_file(path(name).c_str(), "new level"); }), EACCES)
            << name;
        EXPECT_EQ(read_file(path(name)), "old") << name;
    }
    EXPECT_EQ(status_of(path("protected.map")).st_mode & 07777, 0444u);
    EXPECT_EQ(names_in(dir), before);
    if (!theirs_made)
        GTEST_SKIP() << NEEDS_ANOTHER_USER;
}

// A level the user may write, in a folder the user may not.
TEST_F(ReplaceFileTest, AFolderTheUserMayNotWriteStillTakesAWritableFile)
{
    write_file(path("theirs.map"), "old");
    ASSERT_EQ(chmod(path("theirs.map").c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    auto save = [&](const std::string &name) {
        return run_as_ordinary_user([&] { return replace_file(path(name).c_str(), "new level"); });
    };

    EXPECT_EQ(save("theirs.map"), 0);
    EXPECT_EQ(read_file(path("theirs.map")), "new level");
    EXPECT_EQ(save("missing.map"), EACCES);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"theirs.map"});
}

// In a sticky folder such as /tmp, only a file's owner or the folder's may
// rename over it; a group that may write the file still saves it, in place.
TEST_F(ReplaceFileTest, ASharedStickyFolderTakesAFileTheGroupMayWrite)
{
    ASSERT_EQ(mkdir(path("shared").c_str(), 0777), 0);
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    const std::string level = path("shared/theirs.map");
    write_file(level, std::string(100, 'o'));
    ASSERT_EQ(chmod(level.c_str(), 0664), 0);
    if (!give_to_another_user(path("shared")) || !give_to_another_user(level))
        GTEST_SKIP() << NEEDS_ANOTHER_USER;
    const ino_t inode = status_of(level).st_ino;

    EXPECT_EQ(run_as_ordinary_user([&] { return replace_file(level.c_str(), "new level"); }), 0);
    EXPECT_EQ(read_file(level), "new level");
    EXPECT_EQ(status_of(level).st_ino, inode);
    EXPECT_EQ(status_of(level).st_uid, NOBODY);
    EXPECT_EQ(names_in(path("shared")), std::vector<std::string>{"theirs.map"});
}

// Past the limit the kernel would stop the program with a signal, which the
// copy of this process does not ignore.
TEST_F(ReplaceFileTest, AFileSizeLimitFailsBeforeTheOldContentIsTouched)
{
    const std::string old(40000, 'o');
    write_file(path("plain.map"), old);
    write_hard_linked("linked.map", old);
    for (const char *name : {"plain.map", "linked.map"}) {
        int result = run_in_child([&] {
            struct rlimit limit = {64 * 1024, RLIM_INFINITY};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return TROUBLE_NOT_MADE;
            return replace_file(path(name).c_str(), LEVEL);
        });
        EXPECT_EQ(result, EFBIG) << name;
        EXPECT_EQ(read_file(path(name)), old) << name;
    }
    EXPECT_EQ(names_in(dir).size(), 3u) << "a scratch file was left behind";
}

TEST_F(ReplaceFileTest, AFullDiskFailsBeforeTheOldContentIsTouched)
{
    const std::string old(40000, 'o');
    write_file(path("plain.map"), old);
    write_hard_linked("linked.map", old);
    for (const char *name : {"plain.map", "linked.map"}) {
        int result = run_on_full_disk(dir, [&] { return replace_file(path(name).c_str(), LEVEL); });
        if (result == TROUBLE_NOT_MADE)
            GTEST_SKIP() << NEEDS_SECCOMP_LISTENER;
        EXPECT_EQ(result, ENOSPC) << name;
        EXPECT_EQ(read_file(path(name)), old) << name;
    }
    EXPECT_EQ(names_in(dir).size(), 3u) << "a scratch file was left behind";
}

// A write error that shows only when the data reaches the disk.
TEST_F(ReplaceFileTest, ASyncOrCloseThatFailsIsAFailedSave)
{
    for (const char *call : {"fsync", "close"}) {
        write_file(path("plain.map"), "old");
        write_hard_linked("linked.map", "old");
        for (const char *name : {"plain.map", "linked.map"}) {
            int result = run_with_failing_call(call, EIO, [&] { return replace_file(path(name).c_str(), "new"); });
            EXPECT_EQ(result, EIO) << call << " " << name;
        }
        // Renamed over the file only once it is safely written.
        EXPECT_EQ(read_file(path("plain.map")), "old") << call;
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"linked.map", "linked.map.other_name", "plain.map"}))
            << call;
        for (const std::string &name : names_in(dir))
            unlink(path(name).c_str());
    }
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
