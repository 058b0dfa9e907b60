// The shared set-up of the tests: a library that cannot start must end the
// test at once with the reason, not leave it running without the library.

#include "support/test_support.h"
#include "support/x_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

TEST(TestSetUpDeathTest, WithoutADisplayTheTestEndsAtOnceWithTheReason)
{
    // A fresh process, where the library has not started yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            try {
                ensure_allegro();
            } catch (const std::exception &failure) {
                fprintf(stderr, "%s\n", failure.what());
                exit(3);
            }
            fprintf(stderr, "the test went on\n");
            exit(0);
        },
        ::testing::ExitedWithCode(3), "the tests need an X display");
}

// An X server that resets when its last client leaves refuses the clients
// that come meanwhile: a test starting then would find no display.
TEST(TestDisplays, APrivateDisplayTakesEveryConnectionAlsoRightAfterTheLastClientLeft)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    EXPECT_EQ(connections_refused(display.name(), 100), 0);
}

// Checks the display of the run; scripts/with-display runs it alone on a
// display of its own (tests/program/with_display_test.cpp).
TEST(TestDisplays, TheDisplayOfTheRunTakesEveryConnectionAlsoRightAfterTheLastClientLeft)
{
    const char *name = getenv("DISPLAY");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(connections_refused(name, 100), 0);
}

}  // namespace
