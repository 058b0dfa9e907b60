#include "core/files/replace_file.h"

#include "support/file_trouble.h"
#include "support/fresh_file_systems.h"
#include "support/scratch_folders.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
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

    // Where a save as another user must reach the test's files.
    void let_others_reach_the_folder()
    {
        dir = make_scratch_folder_others_reach();
        ASSERT_FALSE(dir.empty()) << "no folder that another user may reach";
    }

    std::string dir = make_temp_dir();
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

// The test answers when the file system under test keeps no ACL or no
// user attributes.
const int NOT_SUPPORTED = 249;

bool set_acl(const std::string &path, acl_type_t type, const char *text)
{
    acl_t acl = acl_from_text(text);
    bool set = acl && acl_set_file(path.c_str(), type, acl) == 0;
    acl_free(acl);
    return set;
}

// The mode, owner, ACL and extended attributes of a file, as text.
std::string permissions_of(const std::string &path)
{
    struct stat info = status_of(path);
    std::ostringstream text;
    text << std::oct << (info.st_mode & 07777) << std::dec << " " << info.st_uid << ":" << info.st_gid;
    if (acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS)) {
        char *entries = acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
        text << " acl " << (entries ? entries : "?");
        acl_free(entries);
        acl_free(acl);
    }
    char names[4096];
    ssize_t length = llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < length; at += (ssize_t)strlen(names + at) + 1) {
        char value[256];
        ssize_t size = lgetxattr(path.c_str(), names + at, value, sizeof value);
        if (strncmp(names + at, "system.posix_acl", 16) != 0)
            text << " " << names + at << "=" << std::string(value, std::max<ssize_t>(size, 0));
    }
    return text.str();
}

// A file with an ACL and a note of the player's own, as a settings file
// shared with one other user who may write it. Its mode shows 0660, whose
// group bits are the ACL's mask: the owning group itself may only read.
int plant_permissions(const std::string &file)
{
    write_file(file, "old");
    const uid_t named = geteuid() == 0 && sees_every_user() ? NOBODY : geteuid();
    const std::string acl = "u::rw-,u:" + std::to_string(named) + ":rw-,g::r--,m::rw-,o::---";
    if (!set_acl(file, ACL_TYPE_ACCESS, acl.c_str()) ||
        setxattr(file.c_str(), "user.rolvi_note", "kept", 4, 0) != 0)
        return NOT_SUPPORTED;
    return 0;
}

// Each step of an in-place save that fails puts the old content back, byte
// for byte and at its old size, whether the new content is longer or shorter.
TEST_F(ReplaceFileTest, AFailedInPlaceSaveLeavesTheOldFileExactly)
{
    const std::string old(40000, 'o');
    const std::string longer = LEVEL, shorter = "short level";
    struct Fault {
        const char *call;
        int error;
        std::vector<std::string> contents;
    } faults[] = {{"fallocate", ENOSPC, {longer, shorter}}, {"write", ENOSPC, {longer, shorter}},
                  {"write", EIO, {longer, shorter}},        {"ftruncate", EIO, {shorter}},
                  {"fsync", EIO, {longer, shorter}},        {"close", EIO, {longer, shorter}}};
    for (const Fault &fault : faults) {
        for (const std::string &content : fault.contents) {
            write_hard_linked("linked.map", old);
            int result = run_with_failing_call(fault.call, fault.error,
                                               [&] { return replace_file(path("linked.map").c_str(), content); });
            const std::string left = read_file(path("linked.map"));
            EXPECT_EQ(result, fault.error) << fault.call << ", " << content.size() << " bytes";
            EXPECT_TRUE(left == old) << fault.call << ", " << content.size() << " bytes: left " << left.size()
                                     << " bytes, " << std::count(left.begin(), left.end(), 'o') << " of them old";
            for (const std::string &name : names_in(dir))
                unlink(path(name).c_str());
        }
    }
}

// A file no new file can take the place of whole is rewritten in place: one
// whose attributes cannot be set on another file, or another user's that may
// not be given back to its owner (EPERM; EINVAL where the owner has no id in
// the saver's user namespace).
TEST_F(ReplaceFileTest, WhatCannotBeCopiedWholeIsSavedInPlace)
{
    struct Case {
        const char *call;
        int error;
    } cases[] = {{"fsetxattr", EPERM}, {"fchown", EPERM}, {"fchown", EINVAL}};
    std::string skipped;
    for (const Case &c : cases) {
        const std::string file = path("kept.cfg");
        unlink(file.c_str());
        const bool chown_case = strcmp(c.call, "fchown") == 0;
        if (!chown_case && plant_permissions(file) == NOT_SUPPORTED) {
            skipped = "the temporary folder's file system keeps no ACL or user attributes";
            continue;
        }
        if (chown_case) {
            write_file(file, "old");
            if (!give_to_another_user(file)) {
                skipped = std::string(NEEDS_ANOTHER_USER) + " (the fchown cases)";
                continue;
            }
        }
        const std::string before = permissions_of(file);
        const ino_t inode = status_of(file).st_ino;

        EXPECT_EQ(run_with_failing_call(c.call, c.error, [&] { return replace_file(file.c_str(), "new"); }), 0)
            << c.call << " " << strerror(c.error);
        EXPECT_EQ(read_file(file), "new") << c.call;
        EXPECT_EQ(status_of(file).st_ino, inode) << c.call;
        EXPECT_EQ(permissions_of(file), before) << c.call;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"kept.cfg"}) << c.call;
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// Another user's file that the user may write, in a shared folder that is not
// sticky: a new file of the user's own would take it away from its owner.
TEST_F(ReplaceFileTest, TheOwnerAndGroupSurviveASaveByAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << NEEDS_ROOT_FOR_SECOND_USER;
    let_others_reach_the_folder();
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    struct Case {
        const char *name;
        uid_t owner;
        gid_t group;  // nobody is not in group 0
        mode_t mode;
    } cases[] = {{"roots.cfg", 0, 0, 0666}, {"nobodys_in_roots_group.cfg", NOBODY, 0, 0664}};
    for (const Case &c : cases) {
        write_file(path(c.name), std::string(100, 'o'));
        ASSERT_EQ(chown(path(c.name).c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path(c.name).c_str(), c.mode), 0);

        EXPECT_EQ(run_as_nobody_user([&] { return replace_file(path(c.name).c_str(), "new settings"); }), 0)
            << c.name;
        EXPECT_EQ(read_file(path(c.name)), "new settings") << c.name;
        struct stat info = status_of(path(c.name));
        EXPECT_EQ(info.st_uid, c.owner) << c.name;
        EXPECT_EQ(info.st_gid, c.group) << c.name;
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
    }
    EXPECT_EQ(names_in(dir).size(), 2u) << "a scratch file was left behind";
}

// As a container is handed its settings: a file mounted over the name, which
// no rename can replace.
TEST_F(ReplaceFileTest, AFileMountedOverItsNameIsSaved)
{
    write_file(path("handed_in.cfg"), "old settings");
    write_file(path("rolvi.cfg"), "under the mount");
    int result = run_with_file_mounted_over(path("handed_in.cfg"), path("rolvi.cfg"), [&] {
        int error = replace_file(path("rolvi.cfg").c_str(), "new settings");
        return names_in(dir).size() == 2 ? error : EEXIST;
    });
    if (result == TROUBLE_NOT_MADE)
        GTEST_SKIP() << NEEDS_ROOT_TO_MOUNT;

    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(path("handed_in.cfg")), "new settings");
    EXPECT_EQ(read_file(path("rolvi.cfg")), "under the mount");
}

// Never a success that leaves the file wider open (or another user's file
// the saver's own).
TEST_F(ReplaceFileTest, AFailedChmodOrChownIsAFailedSave)
{
    struct Case {
        const char *call;
        int error;
        bool needs_another_owner;
    } cases[] = {{"fchmod", EPERM, false}, {"fchmod", EIO, false}, {"fchown", EIO, true}};
    bool skipped = false;
    for (const Case &c : cases) {
        write_file(path("secret.cfg"), "old");
        ASSERT_EQ(chmod(path("secret.cfg").c_str(), 0600), 0);
        if (c.needs_another_owner && (geteuid() != 0 || chown(path("secret.cfg").c_str(), NOBODY, NOBODY) != 0)) {
            skipped = true;
            continue;
        }

        EXPECT_EQ(run_with_failing_call(c.call, c.error,
                                        [&] { return replace_file(path("secret.cfg").c_str(), "new"); }),
                  c.error)
            << c.call;
        EXPECT_EQ(read_file(path("secret.cfg")), "old") << c.call;
        EXPECT_EQ(status_of(path("secret.cfg")).st_mode & 07777, 0600u) << c.call;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"secret.cfg"}) << c.call;
    }
    if (skipped)
        GTEST_SKIP() << NEEDS_ROOT_FOR_SECOND_USER << " (the chown case)";
}

// The kernel does not follow a link that another user planted in a sticky
// folder that anyone may write (fs.protected_symlinks): nor does a save.
TEST_F(ReplaceFileTest, ALinkPlantedInASharedFolderDoesNotRedirectTheSave)
{
    if (read_file("/proc/sys/fs/protected_symlinks") != "1\n")
        GTEST_SKIP() << "needs fs.protected_symlinks = 1 (the kernel's protection of links in shared folders)";
    if (geteuid() != 0)
        GTEST_SKIP() << NEEDS_ROOT_FOR_SECOND_USER;
    let_others_reach_the_folder();
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("shared").c_str(), 0777), 0);
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    write_file(path("victim.cfg"), "old");
    ASSERT_EQ(run_as_nobody_user([&] {
                  return symlink("../victim.cfg", path("shared/rolvi.cfg").c_str()) == 0 &&
                                 symlink("../absent.cfg", path("shared/new.cfg").c_str()) == 0
                             ? 0
                             : errno;
              }),
              0);

    EXPECT_EQ(replace_file(path("shared/rolvi.cfg").c_str(), "redirected"), EACCES);
    EXPECT_EQ(replace_file(path("shared/new.cfg").c_str(), "redirected"), EACCES);
    EXPECT_EQ(read_file(path("victim.cfg")), "old");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"shared", "victim.cfg"}));
}

// Where the kernel follows no link at all (a file system mounted nosymfollow)
// a save follows none either, though readlink still reads them: a save that
// followed links itself would write their targets.
TEST_F(ReplaceFileTest, ALinkTheKernelDoesNotFollowDoesNotRedirectTheSave)
{
    const std::string disk = path("disk"), found = path("found");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    int result = run_where_the_kernel_follows_no_links(disk, [&] {
        write_file(disk + "/victim.cfg", "old");
        if (symlink("victim.cfg", (disk + "/rolvi.cfg").c_str()) != 0 ||
            symlink("absent.cfg", (disk + "/new.cfg").c_str()) != 0)
            return errno;
        std::string saves;
        for (const char *name : {"rolvi.cfg", "new.cfg"})
            saves += std::string(name) + ": " + strerror(replace_file((disk + "/" + name).c_str(), "redirected")) + "\n";
        std::string names;
        for (const std::string &name : names_in(disk))
            names += name + " ";
        write_file(found, saves + "victim.cfg holds " + read_file(disk + "/victim.cfg") + "\nnames: " + names);
        return 0;
    });
    if (result == TROUBLE_NOT_MADE)
        GTEST_SKIP() << NEEDS_ROOT_TO_MOUNT_NOSYMFOLLOW;

    ASSERT_EQ(result, 0);
    const std::string refused = strerror(ELOOP);
    EXPECT_EQ(read_file(found), "rolvi.cfg: " + refused + "\nnew.cfg: " + refused +
                                    "\nvictim.cfg holds old\nnames: new.cfg rolvi.cfg victim.cfg ");
}

// A scratch file whose process is gone and that no process holds is
// abandoned. The first process always runs; a file still held is a save of a
// process this one does not see (another container's); a name that only
// looks like scratch is the player's.
TEST_F(ReplaceFileTest, ScratchOfAKilledSaveGoesWithTheNextSave)
{
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = ".rolvi_save_" + std::to_string(gone);
    write_file(path("rolvi.cfg"), "old");
    const std::vector<std::string> abandoned = {dead + "_0", dead + "_12"};
    std::vector<std::string> kept = {".rolvi_save_1_0", dead + "_7", dead + "_x", dead + "_0.bak", dead + "_0x",
                                     dead + "x_0", "rolvi.cfg"};
    for (const std::string &name : abandoned)
        write_file(path(name), "scratch");
    for (const std::string &name : kept)
        write_file(path(name), "kept");
    int held = open(path(dead + "_7").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    ASSERT_EQ(replace_file(path("rolvi.cfg").c_str(), "new"), 0);
    close(held);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names_in(dir), kept);
}

// A save of a name that does not exist yet, killed at any step before its
// rename, leaves no file of that name, nor does one whose look at the name
// fails: the new file appears whole or not at all. The next save takes the
// scratch files of the killed ones away.
TEST_F(ReplaceFileTest, ANewFileAppearsWholeOrNotAtAll)
{
    const std::vector<std::vector<const char *>> steps = {{"write"}, {"fsync"}, {"rename", "renameat", "renameat2"}};
    for (const std::vector<const char *> &step : steps) {
        int result = run_killed_at(step, [&] { return replace_file(path("new.map").c_str(), LEVEL); });
        if (result == TROUBLE_NOT_MADE)
            GTEST_SKIP() << "needs a seccomp filter";
        EXPECT_EQ(result, -1) << "not killed at " << step[0];
        EXPECT_FALSE(file_exists(path("new.map"))) << "killed at " << step[0];
    }
    EXPECT_EQ(run_with_failing_call("newfstatat", EIO, [&] { return replace_file(path("new.map").c_str(), LEVEL); }),
              EIO);
    EXPECT_FALSE(file_exists(path("new.map")));

    ASSERT_EQ(replace_file(path("new.map").c_str(), LEVEL), 0);
    EXPECT_EQ(read_file(path("new.map")), LEVEL);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"new.map"});
}

// The rename is on the disk only once its folder is synced: a sync that
// fails is a failed save, of a new file as of an old one.
TEST_F(ReplaceFileTest, AFolderSyncThatFailsIsAFailedSave)
{
    write_file(path("old.map"), "old");
    for (const char *name : {"old.map", "new.map"}) {
        int result = run_with_failing_folder_sync(EIO, [&] { return replace_file(path(name).c_str(), "saved"); });
        if (result == TROUBLE_NOT_MADE)
            GTEST_SKIP() << NEEDS_SECCOMP_LISTENER;
        EXPECT_EQ(result, EIO) << name;
    }
}

// A write may take fewer bytes than it was given; the rest goes with the next
// one, for a renamed, an in-place and a new file alike.
TEST_F(ReplaceFileTest, AWriteCutShortGoesOnWhereItStopped)
{
    write_file(path("plain.map"), "old");
    write_hard_linked("linked.map", "old");
    // No two pieces alike, so that a piece written twice shows.
    std::string content;
    for (int piece = 0; content.size() < 20000; piece++)
        content += std::to_string(piece) + ",";
    for (const char *name : {"plain.map", "linked.map", "new.map"}) {
        int result = run_with_short_writes(dir, 1000, [&] { return replace_file(path(name).c_str(), content); });
        if (result == TROUBLE_NOT_MADE)
            GTEST_SKIP() << NEEDS_SECCOMP_LISTENER;
        EXPECT_EQ(result, 0) << name;
        EXPECT_TRUE(read_file(path(name)) == content) << name;
    }
}

// A save into a pipe writes as any program's does: it waits while the pipe
// is full, here for a reader that takes nothing before it is.
TEST_F(ReplaceFileTest, APipeThatIsFullIsWaitedOn)
{
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    int reader = open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    const std::string content(4 * (size_t)capacity, 'p');
    std::atomic<bool> saved(false);
    std::string got;
    std::thread slow_reader([&] {
        int held = 0;
        while (!saved && (ioctl(reader, FIONREAD, &held) != 0 || held < capacity))
            std::this_thread::yield();
        fcntl(reader, F_SETFL, 0);
        char piece[65536];
        ssize_t taken;
        while ((taken = read(reader, piece, sizeof piece)) > 0)
            got.append(piece, taken);
    });

    const int result = replace_file(path("pipe").c_str(), content);
    saved = true;
    slow_reader.join();
    close(reader);
    EXPECT_EQ(result, 0) << strerror(result);
    EXPECT_EQ(got.size(), content.size());
}

// In a folder that only takes new names (append-only), a scratch file could
// never be removed again: none is made. An old file is saved in place, a new
// one written under its own name.
TEST_F(ReplaceFileTest, AFolderThatOnlyTakesNewNamesGetsNoScratchFile)
{
    const std::string disk = path("disk"), found = path("found");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    int result = run_on_fresh_file_system("tmpfs", disk, 1 << 20, [&] {
        const std::string folder = disk + "/levels", old = folder + "/old.map";
        write_file(found, "");
        if (mkdir(folder.c_str(), 0755) != 0)
            return TROUBLE_NOT_MADE;
        write_file(old, "old");
        const ino_t inode = status_of(old).st_ino;
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool append_only = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0)
            close(fd);
        if (!append_only)
            return TROUBLE_NOT_MADE;
        int error = replace_file(old.c_str(), LEVEL);
        if (error == 0)
            error = replace_file((folder + "/new.map").c_str(), "new level");
        std::string names;
        for (const std::string &name : names_in(folder))
            names += name + " ";
        write_file(found, names + (status_of(old).st_ino == inode ? "in place" : "renamed") +
                              (read_file(old) == LEVEL ? ", saved" : ", not saved") + ", new.map holds " +
                              read_file(folder + "/new.map"));
        return error;
    });
    if (result == TROUBLE_NOT_MADE)
        GTEST_SKIP() << "needs root's rights (CAP_SYS_ADMIN to mount, CAP_LINUX_IMMUTABLE to make a folder "
                        "append-only)";

    EXPECT_EQ(result, 0) << strerror(result);
    EXPECT_EQ(read_file(found), "new.map old.map in place, saved, new.map holds new level");
}

// A save still running in another process namespace (another container
// sharing the folder) holds its scratch file, though its process is not seen
// from here: the file stays, and the save goes on.
TEST_F(ReplaceFileTest, TheScratchFileOfASaveRunningInAnotherProcessNamespaceStays)
{
    // This process stands for that save.
    const std::string live = path(".rolvi_save_" + std::to_string(getpid()) + "_0");
    write_file(live, "half a level");
    int held = open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    write_file(path("rolvi.cfg"), "old");
    const int SEEN = 200;
    const pid_t outside = getpid();

    int result = run_in_own_process_namespace([&] {
        if (kill(outside, 0) == 0 || errno != ESRCH)
            return SEEN;
        return replace_file(path("rolvi.cfg").c_str(), "new");
    });
    close(held);
    if (result == TROUBLE_NOT_MADE)
        GTEST_SKIP() << NEEDS_ROOT_FOR_PROCESS_NAMESPACE;

    EXPECT_EQ(result, 0) << (result == SEEN ? "the test's process is seen from the namespace" : strerror(result));
    EXPECT_EQ(read_file(path("rolvi.cfg")), "new");
    EXPECT_EQ(read_file(live), "half a level");
}

// A save holds its scratch file from its making to its rename: a save that
// runs meanwhile in another process namespace, where the first one's process
// is not seen, leaves that file alone.
TEST_F(ReplaceFileTest, ASaveKeepsItsScratchFileFromASaveInAnotherProcessNamespace)
{
    write_file(path("level.map"), "old level");
    write_file(path("rolvi.cfg"), "old settings");
    const std::string other_save = path("other_save");
    int result = run_held_at(
        {"rename", "renameat", "renameat2"},
        [&] {
            int other = run_in_own_process_namespace([&] { return replace_file(path("rolvi.cfg").c_str(), "new"); });
            write_file(other_save, std::to_string(other));
        },
        [&] { return replace_file(path("level.map").c_str(), LEVEL); });
    if (result == TROUBLE_NOT_MADE)
        GTEST_SKIP() << NEEDS_SECCOMP_LISTENER;
    if (read_file(other_save) == std::to_string(TROUBLE_NOT_MADE))
        GTEST_SKIP() << NEEDS_ROOT_FOR_PROCESS_NAMESPACE;

    EXPECT_EQ(result, 0) << strerror(result);
    EXPECT_EQ(read_file(other_save), "0");
    EXPECT_TRUE(read_file(path("level.map")) == LEVEL);
    EXPECT_EQ(read_file(path("rolvi.cfg")), "new");
    unlink(other_save.c_str());
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"level.map", "rolvi.cfg"}));
}

// The process a scratch file is named after runs, though this one may not
// signal it (EPERM): another user's. Its file stays, held or not.
TEST_F(ReplaceFileTest, TheScratchFileOfAnotherUsersRunningProcessStays)
{
    int ready[2], hold[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
    pid_t theirs = -1, child = -1;
    if (geteuid() == 0 && sees_every_user()) {
        theirs = child = fork();
        if (theirs == 0) {
            // Runs as nobody until the test lets go of `hold`.
            close(hold[1]);
            char byte = 0;
            bool other = setgid(NOBODY) == 0 && setuid(NOBODY) == 0 && write(ready[1], &byte, 1) == 1;
            _exit(other && read(hold[0], &byte, 1) >= 0 ? 0 : 1);
        }
        char byte;
        if (theirs < 0 || read(ready[0], &byte, 1) != 1)
            theirs = -1;
    } else if (kill(1, 0) != 0 && errno == EPERM) {
        theirs = 1;
    }
    for (int fd : {ready[0], ready[1], hold[0]})
        close(fd);
    const std::string scratch = ".rolvi_save_" + std::to_string(theirs) + "_0";
    int result = TROUBLE_NOT_MADE;
    if (theirs > 0) {
        write_file(path(scratch), "their save");
        write_file(path("rolvi.cfg"), "old");
        result = run_as_ordinary_user([&] { return replace_file(path("rolvi.cfg").c_str(), "new"); });
    }
    close(hold[1]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    if (theirs < 0)
        GTEST_SKIP() << "needs a process of another user: root's rights, or a first process of another user";

    EXPECT_EQ(result, 0);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{scratch, "rolvi.cfg"}));
}

// A save that opened the pipe as usual would wait for a reader for good; the
// alarm only ends such a copy of the test.
TEST_F(ReplaceFileTest, APipeNoOneReadsFailsAtOnce)
{
    ASSERT_EQ(mkfifo(path("rolvi.cfg").c_str(), 0600), 0);
    EXPECT_EQ(run_in_child([&] {
                  alarm(60);
                  return replace_file(path("rolvi.cfg").c_str(), "settings");
              }),
              ENXIO);
    EXPECT_TRUE(S_ISFIFO(status_of(path("rolvi.cfg")).st_mode));
}

// The same saves on each kind of file system the machine offers, mounted
// fresh at disk in a copy of the test; "" stands for the one that holds the
// temporary folder. What the copy finds is told through files outside disk.
class ReplaceFileOnFileSystem : public ReplaceFileTest, public ::testing::WithParamInterface<const char *> {
protected:
    int on_file_system(const std::function<int()> &body)
    {
        const std::string type = GetParam();
        if (mkdir(disk.c_str(), 0755) != 0)
            return -1;
        return type.empty() ? run_in_child(body) : run_on_fresh_file_system(type, disk, 2 << 20, body);
    }

    std::string why_not(int result)
    {
        return result == NOT_SUPPORTED ? std::string(GetParam()) + " keeps no ACL or user attributes here"
                                       : fresh_file_system_needs(GetParam());
    }

    const std::string disk = path("disk");
};

std::string file_system_name(const ::testing::TestParamInfo<const char *> &info)
{
    return *info.param ? info.param : "temp_folder";
}

class ReplaceFileKeepsPermissions : public ReplaceFileOnFileSystem {};

// Saved by a new file, renamed over the old one: it gets the old one's owner,
// mode, ACL and user attributes, also in a folder whose default ACL would give
// a new file more.
TEST_P(ReplaceFileKeepsPermissions, OwnerModeAclAndAttributesSurviveARenameSave)
{
    const std::string before = path("before"), after = path("after");
    int result = on_file_system([&] {
        const std::string folder = disk + "/levels";
        if (mkdir(folder.c_str(), 0755) != 0)
            return TROUBLE_NOT_MADE;
        const std::string shared = folder + "/shared.cfg", own = folder + "/own.cfg";
        if (!set_acl(folder, ACL_TYPE_DEFAULT, "u::rwx,g::rwx,o::r-x,m::rwx") || plant_permissions(shared) != 0)
            return NOT_SUPPORTED;
        write_file(own, "old");
        if (!set_acl(own, ACL_TYPE_ACCESS, "u::rw-,g::---,o::---") ||
            (geteuid() == 0 && sees_every_user() && chown(shared.c_str(), NOBODY, NOBODY) != 0))
            return TROUBLE_NOT_MADE;
        write_file(before, permissions_of(shared) + "\n" + permissions_of(own));
        const ino_t inodes[] = {status_of(shared).st_ino, status_of(own).st_ino};
        int error = replace_file(shared.c_str(), "new");
        if (error == 0)
            error = replace_file(own.c_str(), "new");
        write_file(after, permissions_of(shared) + "\n" + permissions_of(own));
        if (error == 0 && (read_file(shared) != "new" || read_file(own) != "new"))
            error = EIO;
        // Saved as a new file, not in place.
        if (error == 0 && (status_of(shared).st_ino == inodes[0] || status_of(own).st_ino == inodes[1]))
            error = EEXIST;
        return error;
    });
    if (result == TROUBLE_NOT_MADE || result == NOT_SUPPORTED)
        GTEST_SKIP() << why_not(result);

    EXPECT_EQ(result, 0) << "EIO: content wrong, EEXIST: saved in place";
    EXPECT_EQ(read_file(after), read_file(before));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ReplaceFileKeepsPermissions, ::testing::Values("", "tmpfs", "ext4", "ext2"),
                         file_system_name);

class ReplaceFileOnFullDisk : public ReplaceFileOnFileSystem {};

// Where the file system can reserve room (tmpfs, ext4) an in-place save fails
// before it writes; where it cannot (ext2), the write runs out of room partway
// and the old content is put back.
TEST_P(ReplaceFileOnFullDisk, AFailedSaveLeavesTheOldFileExactly)
{
    const std::string old(40000, 'o');
    for (bool hard_linked : {false, true}) {
        const std::string left = path(hard_linked ? "linked.left" : "plain.left");
        rmdir(disk.c_str());
        int result = on_file_system([&] {
            const std::string level = disk + "/level.map";
            write_file(level, old);
            if (hard_linked && link(level.c_str(), (disk + "/other_name").c_str()) != 0)
                return TROUBLE_NOT_MADE;
            fill_file_system(disk);
            int error = replace_file(level.c_str(), LEVEL);
            write_file(left, read_file(level));
            return error;
        });
        if (result == TROUBLE_NOT_MADE)
            GTEST_SKIP() << why_not(result);

        const std::string kept = read_file(left);
        EXPECT_EQ(result, ENOSPC) << (hard_linked ? "in place" : "renamed");
        EXPECT_TRUE(kept == old) << (hard_linked ? "in place" : "renamed") << ": left " << kept.size() << " bytes, "
                                 << std::count(kept.begin(), kept.end(), 'o') << " of them old";
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ReplaceFileOnFullDisk, ::testing::Values("tmpfs", "ext4", "ext2"),
                         file_system_name);

}  // namespace
