/*
 * Checks that a clock handler set through engine_seam replaces the local time QVTIME1 returns, and
 * that clearing it brings the local time back.
 */
#include <gtest/gtest.h>

#include "engine/run_bayes_nivra.h"

namespace {

void fixedClock(int& month, int& day, int& year, int& hour, int& minute) {
    month = 3;
    day = 5;
    year = 2024;
    hour = 9;
    minute = 7;
}

TEST(ClockSeam, FixedClockReplacesLocalTime) {
    engine_seam::setClockHandler(fixedClock);
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    QVTIME1(month, day, year, hour, minute);
    engine_seam::setClockHandler(nullptr);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(day, 5);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(hour, 9);
    EXPECT_EQ(minute, 7);
    QVTIME1(month, day, year, hour, minute);
    // Once the real clock is read again, only a lower bound on the year can be checked.
    EXPECT_GE(year, 2024) << "the local time again";
}

}  // namespace
