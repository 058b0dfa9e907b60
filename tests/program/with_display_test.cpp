// The script that gives every test run an X display of its own.

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WithDisplay, ItsServerTakesEveryConnectionAlsoRightAfterTheLastClientLeft)
{
    // The unit test alone is the only client of the script's display.
    ProcessResult run = run_process({std::string(ROLVI_SOURCE_DIR) + "/scripts/with-display", ROLVI_UNIT_TESTS,
                                     "--gtest_filter=TestDisplays.TheDisplayOfTheRun*"},
                                    make_temp_dir());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
}

}  // namespace
