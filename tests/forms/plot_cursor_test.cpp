#include "forms/plot_cursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "forms/support/plot_screen.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/text_check.h"

namespace {

using namespace plot_testing;
using testing_support::kWhite;
using toolkit_testing::textMismatch;

struct MonthRow {
    const char* why;
    int step, stepsPerYear, month;
};

TEST(PlotMonth, MonthOfADayOrStep) {
    // Days before each month: 0 31 59 90 120 151 181 212 243 273 304 334 (366).
    const std::vector<MonthRow> rows = {
        {"day 31: January", 31, 365, 1},
        {"day 32: February", 32, 365, 2},
        {"day 365: December", 365, 365, 12},
        {"day 366: December", 366, 365, 12},
        {"weekly step 10: day nint(9.5 x 365/52) = 67, March", 10, 52, 3},
        {"a monthly series: the step", 5, 12, 5},
        {"more than 365 steps a year: none", 3, 366, 0},
        {"day 0 lies outside the year", 0, 365, 0},
        {"day 367 lies outside the year", 367, 365, 0},
        {"a step before the year", -5, 52, 0},
        {"no steps a year", 1, 0, 0},
    };
    // The search starts at the month found last: any order gives the same.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const MonthRow& row = rows[pass == 0 ? i : rows.size() - 1 - i];
            EXPECT_EQ(PLOTUTILSMOD::GETPLTMONTH(row.step, row.stepsPerYear), row.month) << row.why;
        }
}

class PlotCursor : public PlotScreen {
  protected:
    void SetUp() override {
        PlotScreen::SetUp();
        // Ten pixels a unit along x, so that the cursor reads whole tenths.
        panel_.SETPLOTPARS({.reset = true, .windowRect = ScreenRect{200, 100, 600, 900}});
        panel_.SETPLOTPARS({.range = PLOTUTILSMOD::PlotRange{0, panel_.dataWidth / 10.0, 0, 100}});
        panel_.drawnScaling = panel_.requestedScaling;
        panel_.INITPLOTCURSOR();
    }
    int column(double x) const {
        return panel_.dataRect.left + static_cast<int>(std::lround(x * panel_.drawnScaling.xscale));
    }
    ScreenPoint at(double x) const { return ScreenPoint{panel_.originRow - 50, column(x)}; }
    void move(double x, std::span<const MYCURVTYPE> curves) {
        panel_.PLOTCURSOR(at(x), curves, afterRect_, labels_, lineRect_, days_, years_,
                          stepsPerYear_);
    }
    bool shows(const std::string& text) const {
        return textMismatch(text, afterRect_.top + font().a, afterRect_.right + 3 * font().w, 0) ==
               0;
    }

    MYPLOTTYPE panel_;
    const ScreenRect afterRect_{100, 100, 120, 300}, lineRect_{100, 100, 120, 1800};
    std::vector<std::string> labels_ = {"Year", " Flow", "g12.4"};
    std::vector<int> days_, years_;
    std::optional<int> stepsPerYear_;
};

TEST_F(PlotCursor, LineAndReadOutFollowThePointer) {
    const MYCURVTYPE curves[] = {curveOf({0, 2, 4}, {0, 20, 60}), curveOf({6, 8}, {1, 3}),
                                 curveOf({}, {})};
    const auto before = snapshot();
    move(3, curves);
    EXPECT_TRUE(panel_.cursorShown);
    EXPECT_NE(pixel(panel_.dataRect.top + 5, column(3)), kWhite) << "line inverted";
    // Between the points 20 + (3 - 2) x 40/2; before the second curve's first
    // point its first value; the curve without points has none.
    EXPECT_TRUE(shows("Year   3.000     Flow   40.00       1.000"));

    // One pixel on: the line moves, the read-out is written again.
    panel_.PLOTCURSOR(ScreenPoint{at(3).y, column(3) + 1}, curves, afterRect_, labels_, lineRect_);
    EXPECT_EQ(pixel(panel_.dataRect.top + 5, column(3) - 1), kWhite);
    EXPECT_NE(pixel(panel_.dataRect.top + 5, column(3) + 1), kWhite);

    move(9.5, curves);
    EXPECT_TRUE(shows("Year   9.500     Flow   60.00       3.000")) << "beyond the last points";

    // Leaving the data area takes line and read-out away.
    panel_.PLOTCURSOR(ScreenPoint{panel_.dataRect.top - 5, column(5)}, curves, afterRect_, labels_,
                      lineRect_);
    EXPECT_FALSE(panel_.cursorShown);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PlotCursor, StepsReadWithTheirDayMonthAndYear) {
    panel_.xAxisMode = 1;
    days_ = {1, 32, 60, 91, 121, 152, 182};
    years_ = {1990, 1990, 1990, 1990, 1990, 1990, 1990};
    stepsPerYear_ = 365;
    const MYCURVTYPE curves[] = {curveOf({1, 7}, {10, 70})};
    move(2, curves);
    EXPECT_TRUE(shows("Step:         2 Day in yr:  32 Month:  2 Year: 1990 Flow   20.00"));

    // A monthly series has no month pair.
    stepsPerYear_ = 12;
    move(3, curves);
    EXPECT_TRUE(shows("Step:         3 Day in yr:  60 Year: 1990 Flow   30.00"));

    // A step beyond the given days and years reads as a plain step.
    move(9, curves);
    EXPECT_TRUE(shows("Year         9 Flow   70.00"));
}

TEST_F(PlotCursor, TwoReleasesChooseTheXRange) {
    panel_.xAxisMode = 1;
    panel_.INITRESTORE();
    EXPECT_EQ(panel_.selectLow, 0);
    EXPECT_EQ(panel_.selectHigh, panel_.dataWidth / 10);
    const auto before = snapshot();
    int changed = 99;

    // A second release left of the first cancels, and the marker goes.
    panel_.PROCESSRESTOREUPMOUSEEVENT(at(6), changed);
    EXPECT_EQ(panel_.selectFirst, 6);
    EXPECT_NE(snapshot(), before) << "marker shown";
    panel_.PROCESSRESTOREUPMOUSEEVENT(at(4), changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(panel_.selectFirst, -1);
    EXPECT_EQ(snapshot(), before);

    // A release where the last one cancelled starts a new selection; one
    // right of it sets the range.
    panel_.PROCESSRESTOREUPMOUSEEVENT(at(4), changed);
    EXPECT_EQ(panel_.selectFirst, 4);
    EXPECT_EQ(changed, 0);
    panel_.PROCESSRESTOREUPMOUSEEVENT(at(8), changed);
    EXPECT_EQ(changed, -1);
    EXPECT_EQ(panel_.requestedScaling.xmin, 4);
    EXPECT_EQ(panel_.requestedScaling.xmax, 8);
    EXPECT_DOUBLE_EQ(panel_.requestedScaling.xscale, panel_.dataWidth / 4.0);
    EXPECT_FALSE(panel_.cursorShown);
    EXPECT_EQ(panel_.selectLow, 4);
    EXPECT_EQ(panel_.selectHigh, 8);

    // Outside the data area (widened by a character either side) nothing.
    panel_.PROCESSRESTOREUPMOUSEEVENT(ScreenPoint{panel_.dataRect.top - 1, column(5)}, changed);
    EXPECT_EQ(panel_.selectFirst, -1);
}

}  // namespace
