/*
 * Tests the axis-range rounding routines: GEXTREME moves one value outward onto a grid of
 * hundredths of its enclosing power of ten, using the bounded stepping in GFINALSEL; GSCALE rounds
 * both ends and derives pixels per unit; GOLDSCALE stretches a range to whole steps. Expected
 * values are worked by hand and compared within kGrid, since the grid values come from repeated
 * subtraction. Error cases start the headless screen so the stop message can be caught, and the
 * dump test runs in a temporary folder.
 */
#include "toolkit/axis_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

using toolkit_testing::TemporaryCurrentFolder;

// Grid values come from repeated subtraction, so they sit within a few units
// in the last place of the decimal value.
constexpr double kGrid = 1e-12;

// One GEXTREME check: input, "max" or "min" selector, expected result and a note printed on
// failure.
struct ExtremeCase {
    double v;
    const char* which;
    double expected;
    const char* source;
};

TEST(GEXTREME, RoundsOntoHundredthsOfTheEnclosingPowerOfTen) {
    const ExtremeCase cases[] = {
        {12.3, "max", 13.0, "worked example: grid step 1 below 100"},
        {12.3, "min", 12.0, "worked example"},
        {437.0, "max", 440.0, "worked example: grid step 10 below 1000"},
        {437.0, "min", 430.0, "worked example"},
        {-12.3, "max", -12.0, "worked example: negative values round towards +inf for max"},
        {-12.3, "min", -13.0, "worked example"},
        {1.0, "max", 1.0, "a power of ten is its own result"},
        {1.0, "min", 1.0, "a power of ten is its own result"},
        {0.0, "max", 0.0, "zero stays zero"},
        {0.0, "min", 0.0, "zero stays zero"},
        {0.871, "max", 0.88, "grid step 0.01 below 1"},
        {0.123, "min", 0.12, "grid step 0.01 below 1"},
        // The stepping stops one step early on a value that lies on the grid,
        // because 0.4 - 9 x 0.01 is not exactly 0.31.
        {0.3, "max", 0.31, "repeated subtraction: 0.3 <= 0.31 - 0.01 fails"},
        {101.0, "max", 110.0, "nine steps of 10 from 200"},
        {-0.0537, "min", -0.054, "grid step 0.001 below 0.1 in magnitude"},
    };
    for (const auto& c : cases) {
        // Preset to a value no case expects, so an unwritten result fails.
        double result = -999.0;
        GEXTREME(c.v, result, c.which);
        EXPECT_NEAR(result, c.expected, kGrid) << c.v << " " << c.which << " (" << c.source << ")";
    }
}

TEST(GSCALE, RoundsBothEndsOutwardsAndScalesTheLength) {
    double vmin = 0.123, vmax = 0.871, scale = 0.0;
    // Ends become 0.12 and 0.88, so the scale is 100 / (0.88 - 0.12) = 100 / 0.76.
    GSCALE(100, vmin, vmax, scale);
    EXPECT_NEAR(vmin, 0.12, kGrid);
    EXPECT_NEAR(vmax, 0.88, kGrid);
    EXPECT_NEAR(scale, 100.0 / 0.76, 1e-9);  // about 131.58
}

TEST(GSCALE, EmptyRangeGivesAZeroScaleWithoutDividing) {
    for (double v : {0.0, 1.0, -10.0}) {
        // The scale is preset to 5 so the check shows it is overwritten with 0, not left alone.
        double vmin = v, vmax = v, scale = 5.0;
        GSCALE(200, vmin, vmax, scale);
        EXPECT_EQ(vmin, v);
        EXPECT_EQ(vmax, v);
        EXPECT_EQ(scale, 0.0);
    }
}

TEST(GSCALE, NonPositiveLengthStopsOnTheBottomLine) {
    testing_support::HeadlessScreen::startScreen();
    double vmin = 0.0, vmax = 1.0, scale = 0.0;
    // Any length of zero or below stops with this message.
    EXPECT_STOPS_WITH(GSCALE(0, vmin, vmax, scale), "f-gscale/Invalid axis length");
    EXPECT_STOPS_WITH(GSCALE(-5, vmin, vmax, scale), "f-gscale/Invalid axis length");
}

TEST(GEXTREME, UnknownSelectorStops) {
    testing_support::HeadlessScreen::startScreen();
    double result = 0.0;
    // The selector is case-sensitive: only lower-case "max" and "min" pass.
    EXPECT_STOPS_WITH(GEXTREME(5.0, result, "mid"), "Wrong choice in gfinalsel");
    EXPECT_STOPS_WITH(GFINALSEL(5.0, result, 0.1, "MAX"), "Wrong choice in gfinalsel");
    // 0 and a value equal to its power of ten never reach the stepping stage.
    GEXTREME(0.0, result, "mid");
    EXPECT_EQ(result, 0.0);
    GEXTREME(-100.0, result, "mid");
    EXPECT_EQ(result, -100.0);
}

TEST(GFINALSEL, StepsAtMostTenTimesAndMinGoesOneFurther) {
    double r = 100.0;
    // Stepping goes on while v <= r - step, and at most ten times: from 100 it stops at 90
    // although 0 is far below.
    GFINALSEL(0.0, r, 1.0, "max");
    EXPECT_EQ(r, 90.0);  // ten steps, then the count runs out
    r = 100.0;
    GFINALSEL(0.0, r, 1.0, "min");
    EXPECT_EQ(r, 89.0);
    r = 20.0;
    // From 20 it stops at 13 because 12.5 <= 12 fails; "min" then takes one more step, to 12.
    GFINALSEL(12.5, r, 1.0, "min");
    EXPECT_EQ(r, 12.0);
}

struct OldScaleCase {
    int length;
    double vmin, vmax;
    double expectedMin, expectedMax, expectedScale;
    const char* source;
};

TEST(GOLDSCALE, StretchesTheRangeToWholeSteps) {
    const OldScaleCase cases[] = {
        {100, 0.0, 7.3, 0.0, 8.0, 12.5, "hand: h 0.073, k -2, m 8, step 0.08, one pass"},
        {50, -3.2, 4.1, -3.3, 4.2, 1.0 / 0.15,
         "hand: h 0.146, k -2, m 15, step 0.15, start -3.15 one step lower"},
        {10, 0.95, 2.0, 0.84, 2.04, 1.0 / 0.12,
         "hand: step 0.11 ends at 1.98 < 2, second pass step 0.12 from 0.84"},
    };
    for (const auto& c : cases) {
        double vmin = c.vmin, vmax = c.vmax, scale = 0.0;
        // GOLDSCALE rewrites both ends and the scale in place.
        GOLDSCALE(c.length, vmin, vmax, scale);
        EXPECT_NEAR(vmin, c.expectedMin, kGrid) << c.source;
        EXPECT_NEAR(vmax, c.expectedMax, kGrid) << c.source;
        EXPECT_NEAR(scale, c.expectedScale, 1e-9) << c.source;
    }
}

TEST(GOLDSCALE, EmptyRangeIsSettledBeforeAnyLogarithm) {
    double vmin = 3.0, vmax = 3.0, scale = 2.0;
    // An equal range keeps its ends and the incoming scale is replaced by its reciprocal: 2
    // becomes 0.5.
    GOLDSCALE(100, vmin, vmax, scale);
    EXPECT_EQ(vmin, 3.0);
    EXPECT_EQ(vmax, 3.0);
    EXPECT_EQ(scale, 0.5);
    // Reversed: no logarithm of a negative step.
    vmin = 5.0, vmax = 1.0, scale = 4.0;
    // A reversed range leaves vmax at the larger end, 5, and inverts the scale, 4 to 0.25.
    GOLDSCALE(100, vmin, vmax, scale);
    EXPECT_EQ(vmax, 5.0);
    EXPECT_EQ(scale, 0.25);
    // A zero scale is not inverted.
    vmin = 1.0, vmax = 1.0, scale = 0.0;
    GOLDSCALE(100, vmin, vmax, scale);
    EXPECT_EQ(scale, 0.0);
}

TEST(GOLDSCALE, InvalidLengthStops) {
    testing_support::HeadlessScreen::startScreen();
    double vmin = 0.0, vmax = 1.0, scale = 0.0;
    EXPECT_STOPS_WITH(GOLDSCALE(0, vmin, vmax, scale), "f-gscale/Invalid axis length");
}

TEST(GOLDSCALE, VanishingStepWritesTheDumpEvenOverAnOldOne) {
    TemporaryCurrentFolder folder;
    {
        // A file with known text, to show the dump replaces it rather than appending.
        std::ofstream old("dump.dat");
        old << "an older dump\n";
    }
    testing_support::HeadlessScreen::startScreen();
    // A range only 1e-12 wide gives a step too small to scale by.
    double vmin = 1.0, vmax = 1.0 + 1e-12, scale = 0.0;
    EXPECT_STOPS_WITH(GOLDSCALE(100, vmin, vmax, scale), "f-gscale/Zero scale. See file dump.dat");
    std::ifstream dump("dump.dat");
    std::stringstream text;
    text << dump.rdbuf();
    // The dump records the length and the assitnam value among its fields.
    EXPECT_NE(text.str().find("Length="), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("assitnam="), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("an older dump"), std::string::npos);
}

}  // namespace
