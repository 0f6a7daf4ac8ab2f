// The application's floating-point mode: a trapped exception ends the program
// with a message naming it and a failure status.
#include "toolkit/window_start.h"

#include <gtest/gtest.h>

namespace {

TEST(FloatingPointReport, ATrappedOverflowEndsTheProgramWithItsName) {
    // The test main runs with the application's traps on.
    EXPECT_EXIT(
        {
            installFloatingPointReport();
            volatile double big = 1e308;
            big = big * 10.0;
        },
        ::testing::ExitedWithCode(70), "VOMBRA Nivra stopped: floating-point overflow\\.");
    EXPECT_EXIT(
        {
            installFloatingPointReport();
            volatile double zero = 0.0;
            zero = 1.0 / zero;
        },
        ::testing::ExitedWithCode(70), "VOMBRA Nivra stopped: division by zero\\.");
}

}  // namespace
