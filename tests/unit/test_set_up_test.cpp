// The shared set-up of the tests: a library that cannot start must end the
// test at once with the reason, not leave it running without the library.

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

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

}  // namespace
