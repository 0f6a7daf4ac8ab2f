// The application's floating-point mode: a trapped exception ends the program
// with a message naming it and a failure status.
#include "toolkit/window_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xmmintrin.h>

#include <cstdlib>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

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

// Eight threads divide by zero at once: one whole line, not the pieces of
// several (formerly "VOMBRA Nivra stopped: VOMBRA Nivra stopped: division by
// zero...").
TEST(FloatingPointReport, ThreadsThatTrapTogetherWriteOneWholeLine) {
    EXPECT_EXIT(
        {
            installFloatingPointReport();
            std::latch start(8);
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i) {
                threads.emplace_back([&start] {
                    feenableexcept(FE_DIVBYZERO);
                    start.arrive_and_wait();
                    volatile double zero = 0.0;
                    zero = 1.0 / zero;
                });
            }
            for (auto& t : threads) t.join();
        },
        ::testing::ExitedWithCode(70), "^VOMBRA Nivra stopped: division by zero\\.\n$");
}

// With a display the report starts the program again to show the line in an
// alert: here a stand-in that says how it was started.
TEST(FloatingPointReport, StartsTheAlertProgramWithWhatWasTrapped) {
    const std::string program = std::string(std::getenv("TEST_TMPDIR")) + "/alert_stand_in";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\necho \"started with $1 $2\" >&2\nexit 70\n";
    }
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    EXPECT_EXIT(
        {
            installFloatingPointReport(program);
            volatile double zero = 0.0;
            zero = 1.0 / zero;
        },
        ::testing::ExitedWithCode(70),
        "^VOMBRA Nivra stopped: division by zero\\.\nstarted with --floating-point-stop "
        "division by zero\n$");
}

// The program so started shows the line in an alert (on the twin, which has
// nobody to answer it, on standard error) and ends with status 70; other
// arguments leave it to start as usual.
TEST(FloatingPointReport, TheProgramStartedAgainShowsTheStopInAnAlert) {
    char program[] = "VombraNivra";
    char flag[] = "--floating-point-stop";
    char what[] = "division by zero";
    char* stop[] = {program, flag, what, nullptr};
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            showFloatingPointStopIfAsked(3, stop, "VOMBRA Nivra");
        },
        ::testing::ExitedWithCode(70), "VOMBRA Nivra stopped: division by zero\\.");
    char data[] = "site.nvd";
    char* usual[] = {program, data, nullptr};
    showFloatingPointStopIfAsked(2, usual, "VOMBRA Nivra");
    char* two[] = {program, data, what, nullptr};
    showFloatingPointStopIfAsked(3, two, "VOMBRA Nivra");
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
