// The list of skipped tests and their reasons that ./test ends with, made
// from the report of a real CTest run.

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A CTest project of its own whose tests print what GoogleTest prints for a
// skipped, a passed and a failed test, and are told apart as our test
// programs are.
class SkippedTestsList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Noise before the skip, a reason with what the report escapes.
        add_test("Suite.OneLine", "[ RUN      ] Suite.OneLine\nnote: set-up done\nx_test.cpp:7: Skipped\n"
                                  "needs <root> & \"CAP_SYS_ADMIN\"\n[  SKIPPED ] Suite.OneLine (1 ms)\n");
        // A parameterised test's name, as GoogleTest gives it to CTest; a
        // reason that ends in a line break leaves an empty line.
        add_test("Params/Suite.TwoLines/ext2  # GetParam() = \"ext2\"",
                 "x_test.cpp:9: Skipped\nfirst line\nsecond line\n\n[  SKIPPED ] Suite.TwoLines/ext2 (1 ms)\n");
        add_test("Suite.NoReason", "x_test.cpp:11: Skipped\n\n[  SKIPPED ] Suite.NoReason (0 ms)\n");
        add_test("Suite.Passes", "a line that ends: Skipped\n[       OK ] Suite.Passes (0 ms)\n");
        add_test("Suite.Fails", "x_test.cpp:13: Skipped\nnot really\n[  FAILED  ] Suite.Fails (0 ms)\n", 1);

        write_file(dir + "/CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\nproject(skips NONE)\n"
                                            "enable_testing()\n" + tests);
        const ProcessResult configured = run_process({"cmake", "-S", dir, "-B", dir + "/build"}, dir);
        ASSERT_EQ(configured.exit_status, 0) << configured.output;
    }

    // The list for a run of the tests that match `pattern`. GoogleTest's mark
    // of a skipped test is disguised: in this test's own output it would make
    // CTest take a failure of this test for a skip.
    ProcessResult list_after_run(const std::string &pattern)
    {
        const std::string report = dir + "/report.xml";
        run_process({"ctest", "--test-dir", dir + "/build", "-R", pattern, "--output-junit", report}, dir);
        ProcessResult list = run_process({std::string(ROLVI_SOURCE_DIR) + "/scripts/skipped-tests", report}, dir);
        const std::string mark = "[  SKIPPED ]";
        for (size_t at = list.output.find(mark); at != std::string::npos; at = list.output.find(mark, at))
            list.output.replace(at, mark.size(), "[ skip mark ]");
        return list;
    }

    const std::string dir = make_temp_dir();

private:
    void add_test(const std::string &name, const std::string &output, int exit_status = 0)
    {
        const std::string file = dir + "/output" + std::to_string(count++);
        write_file(file, output);
        tests += "add_test(NAME [=[" + name + "]=] COMMAND sh -c [=[cat \"$0\"; exit " + std::to_string(exit_status) +
                 "]=] " + file + ")\n"
                 "set_tests_properties([=[" + name + "]=] PROPERTIES SKIP_REGULAR_EXPRESSION [=[\\[  SKIPPED \\]]=])\n";
    }

    std::string tests;
    int count = 0;
};

TEST_F(SkippedTestsList, NamesEachSkippedTestWithTheReasonGoogleTestGave)
{
    const ProcessResult list = list_after_run(".");
    EXPECT_EQ(list.exit_status, 0) << list.output;
    EXPECT_EQ(list.output, "\nSkipped tests, each with its reason:\n"
                           "  Suite.OneLine\n"
                           "      needs <root> & \"CAP_SYS_ADMIN\"\n"
                           "  Params/Suite.TwoLines/ext2  # GetParam() = \"ext2\"\n"
                           "      first line\n"
                           "      second line\n"
                           "  Suite.NoReason\n"
                           "      (no reason given)\n");
}

TEST_F(SkippedTestsList, IsEmptyWhenNoTestWasSkipped)
{
    const ProcessResult list = list_after_run("Passes|Fails");
    EXPECT_EQ(list.exit_status, 0) << list.output;
    EXPECT_EQ(list.output, "");
}

}  // namespace
