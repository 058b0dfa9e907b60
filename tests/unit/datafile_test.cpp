/*
 * Tests the CWDatafile wrapper and resolve_data_path against real datafiles that the library's
 * `dat` tool builds in each test's own temporary directory. The tests cover where a name is looked
 * for, exact name lookup, filtering by object kind, unloading and reloading, and what a failed
 * load leaves behind. With datafile_errors_are_fatal cleared, a failure shows up as a true return
 * from load_datafile or as a null entry. With the flag set, the death tests expect exit status 255
 * and a "FATAL ERROR" message. Files put beside the test program are recorded and deleted in
 * TearDown.
 */
#include "core/datafile/datafile.h"

#include "support/datafile_builder.h"
#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the test from a fresh current directory and puts the wrapper's switch
// back on (the program never turns it off) whatever the test did.
class DatafileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library must be running before get_executable_name or any datafile call is made.
        ensure_allegro();
        dir = make_temp_dir();
        // Relative names used by the tests, such as "cut.dat" or "folder.dat", then land in this
        // test's own directory.
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }

    void TearDown() override
    {
        datafile_errors_are_fatal = true;
        // Each path recorded by put_in_program_folder is deleted here, and a failed unlink is
        // ignored.
        for (const std::string &path : in_program_folder)
            unlink(path.c_str());
    }

    // A file of that name next to the test program, removed after the test.
    std::string put_in_program_folder(const std::string &name)
    {
        char program[2048], path[2048];
        get_executable_name(program, sizeof program);
        // The executable's file name is swapped for `name` and its folder is kept, so the file
        // lands beside the program.
        replace_filename(path, program, name.c_str(), sizeof path);
        // Only the file's existence matters to resolve_data_path, so one byte is enough.
        write_file(path, "x");
        in_program_folder.push_back(path);
        return path;
    }

    // A datafile made by the library's own `dat`: one DATA object per
    // (name, bytes), in that order; an empty name (one at most) leaves the
    // object unnamed.
    std::string make_datafile(const std::string &file, const std::vector<std::pair<std::string, std::string>> &objects)
    {
        std::vector<std::string> add = {"dat", "-n0", "-s1", "-c0", file, "-a"};
        for (size_t i = 0; i < objects.size(); i++) {
            // With i = 2, the bytes go to object2.txt, and `dat` stores them as OBJECT2_TXT, the
            // name that the renaming pass below builds.
            std::string source = "object" + std::to_string(i) + ".txt";
            write_file(dir + "/" + source, objects[i].second);
            add.push_back(source);
        }
        add.insert(add.end(), {"-t", "DATA"});
        // EXPECT rather than ASSERT, so the helper still returns its path; a failed build then
        // shows up as a failed load in the test.
        EXPECT_EQ(run_process(add, dir).exit_status, 0);
        // `dat` names every nameless object it reads, so the name goes last.
        for (bool nameless : {false, true})
            for (size_t i = 0; i < objects.size(); i++) {
                // For {"TWICE", "", "TWICE"}, the first pass renames objects 0 and 2 and the
                // second pass gives object 1 an empty NAME.
                if (objects[i].first.empty() != nameless)
                    continue;
                std::string grabbed = "OBJECT" + std::to_string(i) + "_TXT";
                ProcessResult renamed =
                    run_process({"dat", "-n0", "-s1", file, grabbed, "NAME=" + objects[i].first}, dir);
                EXPECT_EQ(renamed.exit_status, 0) << renamed.output;
            }
        // `dat` ran with `dir` as its working directory, so the caller gets the path joined with
        // `dir`, usable from any directory.
        return dir + "/" + file;
    }

    static std::string text_of(DATAFILE *entry)
    {
        // A missing entry becomes "(none)", so a failed lookup shows as a readable mismatch
        // instead of dereferencing null.
        return entry ? std::string(static_cast<const char *>(entry->dat), entry->size) : "(none)";
    }

    CurrentDirGuard back;
    std::string dir;
    std::vector<std::string> in_program_folder;
};

TEST_F(DatafileTest, ResolvesFromTheCurrentDirectoryFirstThenTheProgramFolder)
{
    char out[2048];
    // The process id keeps the name apart from files of other runs in the shared program folder.
    const std::string both = "rolvi-both-" + std::to_string(getpid()) + ".dat";
    put_in_program_folder(both);
    write_file(both, "here");
    // When the name exists both here and beside the program, the bare name comes back, so the
    // current directory wins.
    EXPECT_STREQ(resolve_data_path(out, both.c_str()), both.c_str());

    const std::string program_only = "rolvi-program-" + std::to_string(getpid()) + ".dat";
    std::string beside_program = put_in_program_folder(program_only);
    EXPECT_EQ(std::string(resolve_data_path(out, program_only.c_str())), beside_program);

    // When no file is found, the name comes back unchanged, the same as when the file is in the
    // current directory.
    EXPECT_STREQ(resolve_data_path(out, "rolvi-nowhere-at-all.dat"), "rolvi-nowhere-at-all.dat");

    // The result may be written over the name it was made from.
    char name[2048];
    ustrzcpy(name, sizeof name, program_only.c_str());
    // Output and input share one buffer here, so the lookup must not spoil the name before it has
    // finished reading it.
    EXPECT_EQ(std::string(resolve_data_path(name, name)), beside_program);
}

TEST_F(DatafileTest, ADirectoryNamedLikeTheFileDoesNotCount)
{
    char out[2048];
    const std::string name = "rolvi-folder-" + std::to_string(getpid()) + ".dat";
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    EXPECT_STREQ(resolve_data_path(out, name.c_str()), name.c_str());

    std::string beside_program = put_in_program_folder(name);
    // Once a real file exists beside the program it is returned, which shows that the directory
    // was skipped rather than matched.
    EXPECT_EQ(std::string(resolve_data_path(out, name.c_str())), beside_program);
}

TEST_F(DatafileTest, LooksNamesUpExactlyWithTheLaterDuplicateWinning)
{
    // Misses must return null here; with the flag set, the first miss would end the process.
    datafile_errors_are_fatal = false;
    std::string file = make_datafile("names.dat", {{"MENU_FONT_SMALL", "small"},
                                                   {"TWICE", "first"},
                                                   {"", "nameless"},
                                                   {"TWICE", "second"}});
    CWDatafile data;
    ASSERT_FALSE(data.load_datafile(file.c_str()));

    EXPECT_EQ(text_of(data.get_resource("MENU_FONT_SMALL")), "small");
    // Both TWICE objects are stored, and lookup returns the later one, "second".
    EXPECT_EQ(text_of(data.get_resource(std::string("TWICE"))), "second");
    EXPECT_EQ(text_of(data.get_resource("")), "nameless");
    // Misses by case, by a missing last letter and by trailing whitespace show that lookup
    // compares the names exactly.
    for (const char *miss : {"menu_font_small", "MENU_FONT_SMAL", "MENU_FONT_SMALL ", "TWICE\t"}) {
        EXPECT_EQ(data.get_resource(miss), nullptr) << miss;
        EXPECT_EQ(data.get_resource_dat(miss), nullptr) << miss;
    }
    EXPECT_EQ(data.get_resource_dat("TWICE"), data.get_resource("TWICE")->dat);
}

TEST_F(DatafileTest, ListsTheIndexInByteOrder)
{
    // The objects are added in an order that differs from byte order, where 'A' (65) < 'AB' < 'B'
    // (66) < 'b' (98).
    std::string file = make_datafile("order.dat", {{"b", "1"}, {"AB", "2"}, {"B", "3"}, {"A", "4"}});
    CWDatafile data(file.c_str());
    ::testing::internal::CaptureStdout();
    data.dump_debug_datafile_data();
    std::string listing = ::testing::internal::GetCapturedStdout();

    // rfind from position 0 tests whether the listing starts with the header line.
    EXPECT_EQ(listing.rfind("CWDatafile::dump_debug_datafile_data() called \n", 0), 0u) << listing;
    std::vector<size_t> at;
    for (const char *name : {"'A'\t", "'AB'\t", "'B'\t", "'b'\t"}) {
        at.push_back(listing.find(std::string("resource name: ") + name + "pointer: "));
        ASSERT_NE(at.back(), std::string::npos) << name << "\n" << listing;
    }
    EXPECT_TRUE(at[0] < at[1] && at[1] < at[2] && at[2] < at[3]) << listing;
}

TEST_F(DatafileTest, AFailedLoadLeavesTheWrapperEmpty)
{
    datafile_errors_are_fatal = false;
    std::string file = make_datafile("one.dat", {{"THING", "x"}});
    CWDatafile data;
    // load_datafile returns false on success; the true results below mean failure.
    ASSERT_FALSE(data.load_datafile(file.c_str()));
    ASSERT_NE(data.get_resource("THING"), nullptr);

    // The previous datafile does not survive a failed load: it is dropped, not kept.
    EXPECT_TRUE(data.load_datafile("rolvi-missing.dat"));
    EXPECT_EQ(data.get_datafile(), nullptr);
    EXPECT_EQ(data.get_resource("THING"), nullptr);

    // Neither is a directory a datafile, nor a file that is no datafile at all.
    ASSERT_EQ(mkdir("folder.dat", 0755), 0);
    EXPECT_TRUE(data.load_datafile("folder.dat"));
    write_file("garbage.dat", std::string(300, 'g'));
    EXPECT_TRUE(data.load_datafile("garbage.dat"));
    EXPECT_EQ(data.get_datafile(), nullptr);
}

TEST_F(DatafileTest, UnloadsTwiceAndLoadsAgain)
{
    datafile_errors_are_fatal = false;
    std::string file = make_datafile("one.dat", {{"THING", "x"}});
    CWDatafile data;
    data.unload_all();  // nothing loaded yet
    ASSERT_FALSE(data.load_datafile(file.c_str()));
    data.unload_all();
    data.unload_all();
    EXPECT_EQ(data.get_datafile(), nullptr);
    EXPECT_EQ(data.get_resource("THING"), nullptr);

    ASSERT_FALSE(data.load_datafile(file.c_str()));
    EXPECT_EQ(text_of(data.get_resource("THING")), "x");
}

TEST_F(DatafileTest, DamagedDatafilesFailToLoadAndLeaveTheWrapperEmpty)
{
    datafile_errors_are_fatal = false;
    std::string good = make_datafile("one.dat", {{"THING", "x"}});
    write_file("cut.dat", read_file(good).substr(0, read_file(good).size() - 1));
    CWDatafile data;
    for (std::string file : {damaged_file("dat_doublefree_min.dat"), damaged_file("dat_badfree_min.dat"),
                             std::string("cut.dat")}) {
        // Reloading the good file first in every round shows that each failed load clears a loaded
        // datafile, not one that was already empty.
        ASSERT_FALSE(data.load_datafile(good.c_str()));
        EXPECT_TRUE(data.load_datafile(file.c_str())) << file;
        EXPECT_EQ(data.get_datafile(), nullptr) << file;
        EXPECT_EQ(data.get_resource("THING"), nullptr) << file;
    }
}

TEST_F(DatafileTest, AnObjectOfAnotherKindCountsAsMissing)
{
    datafile_errors_are_fatal = false;
    std::string file = make_datafile("one.dat", {{"THING", "x"}});
    CWDatafile data(file.c_str());
    // With a kind given, lookup also requires the entry's type to match; a mismatch returns null,
    // as for a name that is missing.
    EXPECT_EQ(text_of(data.get_resource("THING", DAT_DATA)), "x");
    EXPECT_EQ(data.get_resource_dat("THING", DAT_DATA), data.get_resource("THING")->dat);
    EXPECT_EQ(data.get_resource("THING", DAT_BITMAP), nullptr);
    EXPECT_EQ(data.get_resource_dat("THING", DAT_FONT), nullptr);
    EXPECT_EQ(data.get_resource("OTHER", DAT_DATA), nullptr);
}

using DatafileDeathTest = DatafileTest;

// The flag is left set here, as TearDown restored it; a failed load prints "FATAL ERROR" with no
// "!", while a failed lookup prints "FATAL ERROR!".
TEST_F(DatafileDeathTest, ADamagedDatafileOrAnObjectOfTheWrongKindEndsTheProgram)
{
    EXPECT_EXIT(CWDatafile damaged(damaged_file("dat_doublefree_min.dat").c_str()), ::testing::ExitedWithCode(255),
                "FATAL ERROR\nCWDatafile::load_datafile\\(\".*dat_doublefree_min.dat\"\\) failed\n"
                "File not found or can't be loaded");
    std::string file = make_datafile("one.dat", {{"MENU_FONT_SMALL", "x"}});
    CWDatafile data(file.c_str());
    // An object of the wrong kind gets the same "Can't find resource." message as a missing name.
    EXPECT_EXIT(data.get_resource_dat("MENU_FONT_SMALL", DAT_FONT), ::testing::ExitedWithCode(255),
                "FATAL ERROR!\nCWDatafile::get_resource\\(\"MENU_FONT_SMALL\"\\)\nCan't find resource\\.");
}

TEST_F(DatafileDeathTest, AMissingNameEndsTheProgram)
{
    std::string file = make_datafile("one.dat", {{"MENU_FONT_SMALL", "x"}});
    CWDatafile data(file.c_str());
    EXPECT_EXIT(data.get_resource("menu_font_small"), ::testing::ExitedWithCode(255),
                "FATAL ERROR!\nCWDatafile::get_resource\\(\"menu_font_small\"\\)\nCan't find resource\\.");
    EXPECT_EXIT(data.get_resource_dat(std::string("GONE")), ::testing::ExitedWithCode(255),
                "FATAL ERROR!\nCWDatafile::get_resource\\(\"GONE\"\\)\nCan't find resource\\.");
    data.unload_all();
    // After unload_all, even a name that was present before counts as missing and ends the
    // program.
    EXPECT_EXIT(data.get_resource("MENU_FONT_SMALL"), ::testing::ExitedWithCode(255), "Can't find resource\\.");
}

TEST_F(DatafileDeathTest, ADatafileThatCannotBeLoadedEndsTheProgram)
{
    CWDatafile data;
    EXPECT_EXIT(data.load_datafile("rolvi-missing.dat"), ::testing::ExitedWithCode(255),
                "FATAL ERROR\nCWDatafile::load_datafile\\(\"rolvi-missing.dat\"\\) failed\n"
                "File not found or can't be loaded");
    // The constructor that takes a path fails the same way as an explicit load_datafile call.
    EXPECT_EXIT(CWDatafile constructed("rolvi-missing.dat"), ::testing::ExitedWithCode(255),
                "load_datafile\\(\"rolvi-missing.dat\"\\) failed");
}

}  // namespace
