// The application's floating-point mode: a trapped exception ends the program
// with a message naming it and a failure status.
#include "toolkit/window_start.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "common/fp_mode.h"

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

// The second entry sets the application's modes from whatever it finds.
TEST(MainEntry, SetsTheApplicationsFloatingPointModesAndReturnsOne) {
    {
        testing_support::ScopedNoTraps noTraps;
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
        std::fesetround(FE_UPWARD);
        EXPECT_EQ(MAIN__(), 1);
        EXPECT_EQ(fegetexcept(), testing_support::kTrappedExceptions);
        EXPECT_EQ(_MM_GET_FLUSH_ZERO_MODE(), _MM_FLUSH_ZERO_OFF);
        EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    }
    testing_support::setApplicationFloatingPointMode();
}

}  // namespace
