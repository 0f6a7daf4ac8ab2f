#include <gtest/gtest.h>

#include <ctime>

#include "engine/support/seam_recorder.h"
#include "engine/ui_seam.h"

namespace {

void fixedClock(int& month, int& day, int& year, int& hour, int& minute) {
    month = 3;
    day = 5;
    year = 2024;
    hour = 9;
    minute = 7;
}

TEST(ClockSeam, FixedClockReplacesLocalTimeForItsScope) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    {
        const testing_support::ScopedEngineClock clock(fixedClock);
        QVTIME1(month, day, year, hour, minute);
    }
    EXPECT_EQ(month, 3);
    EXPECT_EQ(day, 5);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(hour, 9);
    EXPECT_EQ(minute, 7);
    EXPECT_EQ(engine_seam::currentClockHandler(), nullptr) << "the guard put the local time back";
}

// Without a handler the engine reads the C library's local time: the date
// fields are compared with it (month from 1, four-digit year), read around the
// call so that a change of minute in between shows as a retry, not a failure.
TEST(ClockSeam, WithoutAHandlerTheDateIsTheCLibrarysLocalTime) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        int month = 0, day = 0, year = 0, hour = 0, minute = 0;
        QVTIME1(month, day, year, hour, minute);
        const std::time_t after = std::time(nullptr);
        if (before / 60 != after / 60) continue;
        std::tm local{};
        localtime_r(&before, &local);
        EXPECT_EQ(month, local.tm_mon + 1);
        EXPECT_EQ(day, local.tm_mday);
        EXPECT_EQ(year, local.tm_year + 1900);
        EXPECT_EQ(hour, local.tm_hour);
        EXPECT_EQ(minute, local.tm_min);
        return;
    }
    FAIL() << "the minute changed during every reading";
}

TEST(ScopedEngineSeam, PutsBackTheHandlersItFound) {
    const testing_support::ScopedEngineSeam outer;
    const auto message = engine_seam::currentMessageHandler();
    const auto fatal = engine_seam::currentFatalHandler();
    { const testing_support::ScopedEngineSeam inner; }
    EXPECT_EQ(engine_seam::currentMessageHandler(), message);
    EXPECT_EQ(engine_seam::currentFatalHandler(), fatal);
}

}  // namespace
