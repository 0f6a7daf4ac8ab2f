#include "forms/plot_axes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "forms/plot_panel.h"
#include "forms/support/plot_screen.h"
#include "forms/test_interface.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/text_check.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace plot_testing;
using testing_support::Font;
using testing_support::kBlack;
using testing_support::kWhite;
using toolkit_testing::textMismatch;

struct NiceRow {
    const char* why;
    double min, max;
    int nTicks;
    double niceMin, niceMax;
    int interiorTicks;
};

// Closed form: d = max(nTicks - 2, 2) steps; the step (max - min)/d rounded
// to one significant digit; the ends floored and ceiled to whole steps.
TEST(PlotNiceAxes, RangesRoundedOutwardToWholeSteps) {
    const std::vector<NiceRow> rows = {
        {"0 to 1 for 7 ticks: step 0.2, 5 intervals", 0, 1, 7, 0, 1, 4},
        {"3 to 3 becomes -7 to 13 first: step 4", 3, 3, 7, -8, 16, 5},
        {"raw step 7.5 becomes 8", 0, 30, 6, 0, 32, 3},
        {"raw step 0.37 becomes 0.4", 0, 1.85, 7, 0, 2, 4},
        {"two ticks or fewer: two steps", 0, 10, 2, 0, 10, 1},
        {"raw step 97 becomes 100", 0, 97, 3, 0, 100, 0},
        {"negative range: step 0.7", -3.3, -1.1, 5, -3.5, -0.7, 3},
        {"ends beyond 2^31 steps from zero", 1e10, 1e10 + 5, 7, 1e10, 1e10 + 5, 4},
    };
    for (const NiceRow& row : rows) {
        SCOPED_TRACE(row.why);
        double min = row.min, max = row.max;
        int nTicks = row.nTicks;
        PLOTUTILSMOD::GETNICEAXISBOUNDS(min, max, nTicks);
        EXPECT_NEAR(min, row.niceMin, 1e-12 * std::max(1.0, std::fabs(row.niceMin)));
        EXPECT_NEAR(max, row.niceMax, 1e-12 * std::max(1.0, std::fabs(row.niceMax)));
        EXPECT_EQ(nTicks, row.interiorTicks);

        // NICEAXES rounds the same way into the chosen axis of the drawn range.
        PlotScaling requested{1, 1, row.min, -1, row.max, 1}, drawn{};
        nTicks = row.nTicks;
        PLOTUTILSMOD::NICEAXES("X", 300, nTicks, requested, drawn);
        EXPECT_EQ(drawn.xmin, min);
        EXPECT_EQ(drawn.xmax, max);
        EXPECT_DOUBLE_EQ(drawn.xscale, 300 / (max - min));
        EXPECT_EQ(drawn.ymin, 0.0) << "the other axis is left alone";
    }
}

TEST(PlotNiceAxes, OnlyTheFlaggedEndsAreSet) {
    const PlotScaling requested{1, 1, -1, 0, 1, 1};
    PlotScaling drawn{1, 1, -9, -9, 9, 9};
    int nTicks = 7;
    PLOTUTILSMOD::NICEAXES("Y", 200, nTicks, requested, drawn, std::pair{true, false});
    EXPECT_EQ(drawn.ymin, 0.0);
    EXPECT_EQ(drawn.ymax, 9.0);
    EXPECT_DOUBLE_EQ(drawn.yscale, 200 / 9.0);
    EXPECT_EQ(drawn.xmin, -9.0);
}

// The form manager module's NICEAXES, by hand from its rule: step0 =
// (max - min) / (n + 1), rounded up to 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.7,
// 0.75, 0.8, 0.9 or 1 times 10^e.
TEST(PlotNiceAxes, TheFormModulesRoundingTakesTheStepsOfItsTable) {
    const struct {
        const char* axis;
        double min, max;
        int intervals;
        std::optional<std::array<bool, 2>> adjust;
        double niceMin, niceMax;
        const char* why;
    } cases[] = {
        {"X", 0, 7, 5, std::nullopt, 0, 8, "step0 7/6 = 1.1667: b 0.11667 becomes 0.2, step 2"},
        {"Y", 0.13, 0.92, 4, std::nullopt, 0, 1.0, "step0 0.158: b 0.158 becomes 0.2, step 0.2"},
        {"Y", 12, 97, 3, std::nullopt, 0, 100, "step0 21.25: b 0.2125 becomes 0.25, step 25"},
        {"X", 12, 97, 3, std::array<bool, 2>{false, true}, 12, 100, "only the maximum moves"},
        {"Y", 1.3, 3.1, 1, std::nullopt, 0.9, 3.6,
         "step0 0.9 stays: the ends go out to 0.9 and 3.6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PlotScaling s;
        const bool alongX = c.axis[0] == 'X';
        (alongX ? s.xmin : s.ymin) = c.min;
        (alongX ? s.xmax : s.ymax) = c.max;
        IOTOOLSLIB::NICEAXES(c.axis, 400, c.intervals, s, c.adjust);
        const double lo = alongX ? s.xmin : s.ymin, hi = alongX ? s.xmax : s.ymax;
        EXPECT_NEAR(lo, c.niceMin, 1e-12);
        EXPECT_NEAR(hi, c.niceMax, 1e-12);
        EXPECT_DOUBLE_EQ(alongX ? s.xscale : s.yscale, 400 / (hi - lo));
        EXPECT_EQ(alongX ? s.ymin : s.xmin, 0.0) << "the other axis is left alone";
    }
}

class PlotAxes : public PlotScreen {};

struct TickRow {
    const char* why;
    double value;
    int exponent;
    std::string text;
    int roundedExponent;
};

TEST_F(PlotAxes, TickLabelsByTheirExponent) {
    // Texts by the fixed-column layouts I11, F11.k and G11.5, trimmed.
    const std::vector<TickRow> rows = {
        {"0: whole numbers", 600.4, 0, "600", 0},
        {"-1: one decimal", 12.34, -1, "12.3", -1},
        {"-5: five decimals", 0.001234, -5, "0.00123", -5},
        {"1: five significant digits", 1234.5, 1, "1234.5", 1},
        {"7 goes down to 6: thousands", 3e7, 7, "30000.", 6},
        {"5 goes up to 6", 3e6, 5, "3000.0", 6},
        {"4 goes down to 3: as it is", 12345, 4, "12345.", 3},
        {"-6: thousandths shown as whole", 0.001, -6, "1.0000", -6},
        {"-7 goes towards zero to -6", 5e-4, -7, "0.50000", -6},
        {"-8 goes away from zero to -9", 2e-9, -8, "0.20000E-02", -9},
    };
    const int w = font().w, sp = font().s;
    for (const TickRow& row : rows) {
        SCOPED_TRACE(row.why);
        RECPLT(1, ScreenRect{0, 0, 1079, 1919});
        int exponent = row.exponent, length = -1;
        PLOTUTILSMOD::TICLABEL(300, 500, row.value, "x", exponent, length);
        EXPECT_EQ(exponent, row.roundedExponent);
        EXPECT_EQ(length, static_cast<int>(row.text.size()));
        EXPECT_EQ(textMismatch(row.text, 300 + sp, 500 - (length * w) / 2, 0), 0);
    }
    // The y axis: ending two characters left of the axis.
    RECPLT(1, ScreenRect{0, 0, 1079, 1919});
    int exponent = 0, length = 0;
    PLOTUTILSMOD::TICLABEL(300, 500, 42, "Y", exponent, length);
    EXPECT_EQ(textMismatch("42", 300 + font().h / 4, 500 - 4 * w, 0), 0);

    EXPECT_STOPS_WITH(PLOTUTILSMOD::TICLABEL(300, 500, 1, "z", exponent, length),
                      "f-ticlabel/Wrong orientation argument");
}

struct AxesRow {
    const char* why;
    double end;  // both axes run from 0 to end
    int xAxisMode;
    std::string lastX, xLabel, yLabel;
    int yExponent;  // as the tick labels round it
};

TEST_F(PlotAxes, AxisLabelsCarryThePowerTheTickLabelsLeaveOut) {
    // Three intervals: the last x tick shows the end value.
    const std::vector<AxesRow> rows = {
        {"600: whole numbers, no suffix", 600, 0, "600", "Flow", "Count", 0},
        {"60: one decimal", 60, 0, "60.0", "Flow", "Count", -1},
        {"0.001: in thousandths", 0.001, 0, "1.0000", "Flow (x10^-3)", "Count (x10^-3)", -6},
        {"3e7: in thousands, I2 puts a blank before 3", 3e7, 0, "30000.", "Flow (x10^ 3)",
         "Count (x10^ 3)", 6},
        {"x axis mode 1: whole x values, no x suffix", 3e7, 1, "30000000", "Flow", "Count (x10^ 3)",
         6},
    };
    const ScreenPoint origin{600, 400};
    const int xLength = 600, yLength = 300;
    for (const AxesRow& row : rows) {
        SCOPED_TRACE(row.why);
        RECPLT(1, ScreenRect{0, 0, 1079, 1919});
        const PlotScaling s{xLength / row.end, yLength / row.end, 0, 0, row.end, row.end};
        PLOTUTILSMOD::DRAWAXES(xLength, yLength, s, row.xAxisMode, 3, 3, origin, "Flow", "Count",
                               true);
        EXPECT_EQ(MYGRAPHDATA::graphicsState.fontSize, MYGRAPHDATA::graphicsState.largeSize);
        FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
        const Font m = font();
        const int n = static_cast<int>(row.lastX.size());
        EXPECT_EQ(textMismatch(row.lastX, origin.y + m.s, origin.x + xLength - (n * m.w) / 2, 0),
                  0);
        const int xn = static_cast<int>(row.xLabel.size());
        EXPECT_EQ(textMismatch(row.xLabel, origin.y + m.s + m.a + 2,
                               origin.x + xLength / 2 - (xn / 2) * m.w, 0),
                  0);
        // The y label turned, two characters left of the widest tick label.
        int widest = n + 1;
        for (double v : {0.0, row.end / 3, 2 * row.end / 3, row.end}) {
            int e = row.yExponent, len = 0;
            PLOTUTILSMOD::TICLABEL(1000, 1000, v, "y", e, len);
            widest = std::max(widest, len + 1);
        }
        const int yn = static_cast<int>(row.yLabel.size());
        EXPECT_EQ(textMismatch(row.yLabel, origin.y + (yn / 2) * m.w - yLength / 2,
                               origin.x - (widest + 2) * m.w, 0, false, true),
                  0);
    }
}

TEST_F(PlotAxes, GridLinesOnlyAtInteriorTicks) {
    const ScreenPoint origin{600, 400};
    const PlotScaling s{1, 1, 0, 0, 600, 300};
    PLOTUTILSMOD::DRAWAXES(600, 300, s, 0, 3, 3, origin, "x", "y", true);
    const platform::Rgb lightGrey = colourOf(toolkit::kLightGrey);
    EXPECT_EQ(pixel(450, 600), lightGrey) << "interior x tick";
    EXPECT_EQ(pixel(500, 700), lightGrey) << "interior y tick";
    EXPECT_EQ(pixel(450, 400), kBlack) << "the y axis";
    EXPECT_EQ(pixel(450, 1000), kBlack) << "the closing frame";
    EXPECT_EQ(pixel(300, 700), kBlack) << "the top of the frame";
    EXPECT_EQ(pixel(450, 500), kWhite);
}

// A panel made small (the parameter window resized to about 790 x 490): tick
// labels that would run into the one before are left out, their ticks kept;
// a y title longer than two lines along its axis and margins is cut to
// them, so that the turned y title stays beside its axis instead of climbing
// over the titles above.
TEST_F(PlotAxes, CrowdedTickLabelsAreLeftOutAndLongTitlesCut) {
    const ScreenPoint origin{600, 400};
    const int xLength = 150, yLength = 60;
    const PlotScaling s{xLength / 1.8, yLength / 1.8, 8.0, 0.0, 9.8, 1.8};
    const std::string yTitle = "Weighted frequency of the posterior samples";
    PLOTUTILSMOD::DRAWAXES(xLength, yLength, s, 0, 9, 9, origin, "Location parameter", yTitle,
                           false);
    FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
    const Font m = font();
    // The x labels' band, split where a character's width of blank columns
    // comes between: each run one label ("8.00", ...).
    std::vector<std::pair<int, int>> runs;
    int blank = m.w;
    for (int x = origin.x - 3 * m.w; x <= origin.x + xLength + 3 * m.w; ++x) {
        bool inked = false;
        for (int y = origin.y + m.s - m.a / 2; y <= origin.y + m.s && !inked; ++y)
            inked = pixel(y, x) == kBlack;
        if (!inked) {
            ++blank;
            continue;
        }
        if (blank >= m.w || runs.empty()) runs.push_back({x, x});
        runs.back().second = x;
        blank = 0;
    }
    ASSERT_GE(runs.size(), 2u);
    for (const auto& [from, to] : runs) EXPECT_LE(to - from + 1, 4 * m.w) << "at x = " << from;
    for (int i = 0; i <= 9; ++i)
        EXPECT_EQ(pixel(origin.y + 2, origin.x + (i * xLength + 4) / 9), kBlack) << "tick " << i;
    // Two lines, the second cut: a line takes the 16 characters of the axis
    // (60 pixels), the margin above it and the window's heading line (14
    // and 21) and the x tick labels' line (21), 116 pixels of 7.
    const auto titles = IOTOOLSLIB::test_interface::axisTitlesWritten();
    ASSERT_EQ(titles.size(), 2u);
    ASSERT_EQ(titles[1].axis, 'y');
    ASSERT_EQ(titles[1].lines.size(), 2u);
    EXPECT_EQ(titles[1].lines[0].text, "Weighted");
    EXPECT_EQ(titles[1].lines[1].text, "frequency of the");
    for (const auto& line : titles[1].lines)
        EXPECT_EQ(textMismatch(line.text, line.y, line.x, 0, false, true), 0) << line.text;
    // Nothing of the y title above the heading line over the panel's margin
    // (the top tick label reaches half a line above the axis).
    for (int y = 0; y < origin.y - yLength - m.h - m.s; ++y)
        for (int x = 0; x < origin.x; ++x)
            ASSERT_NE(pixel(y, x), kBlack) << "ink above the axis at (" << y << ", " << x << ")";
    saveScreen("plot_axes_crowded");
}

// The parameter window's panels of a log-Pearson III fit with zero flows on
// the window of a 1280 x 1024 screen (axes of 102 and 56 pixels): a title
// longer than its axis is whole, the y title in two lines broken where they
// come out most even, the x title along the margins beside its axis, each
// line written where the test interface says. Nothing of them reaches the
// panel's neighbours: the x title keeps a character clear of the panel's 14
// and 4 characters of margin, the y title stays left of the tick labels.
TEST_F(PlotAxes, TitlesLongerThanTheirAxesAreWholeWithinThePanel) {
    const ScreenPoint origin{600, 400};
    const int xLength = 102, yLength = 56;
    const PlotScaling s{xLength / 24.0, yLength / 14.0, -12.0, -8.0, 12.0, 6.0};
    const std::string xTitle = "loge(P/(1-P)) zero flow";
    const std::string yTitle = "loge [Std dev (ln flow)]";
    PLOTUTILSMOD::DRAWAXES(xLength, yLength, s, 0, 4, 7, origin, xTitle, yTitle, true);
    FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
    const Font m = font();
    const auto titles = IOTOOLSLIB::test_interface::axisTitlesWritten();
    ASSERT_EQ(titles.size(), 2u);
    ASSERT_EQ(titles[0].lines.size(), 1u);
    const auto& x = titles[0].lines[0];
    EXPECT_EQ(x.text, xTitle);
    EXPECT_GE(x.x, origin.x - 13 * m.w);
    EXPECT_LE(x.x + static_cast<int>(xTitle.size()) * m.w, origin.x + xLength + 3 * m.w);
    EXPECT_EQ(textMismatch(x.text, x.y, x.x, 0), 0);
    ASSERT_EQ(titles[1].lines.size(), 2u);
    EXPECT_EQ(titles[1].lines[0].text, "loge [Std dev");
    EXPECT_EQ(titles[1].lines[1].text, "(ln flow)]");
    for (const auto& line : titles[1].lines) {
        EXPECT_EQ(textMismatch(line.text, line.y, line.x, 0, false, true), 0) << line.text;
        EXPECT_GE(line.x - m.a, origin.x - 14 * m.w) << line.text;
        EXPECT_LE(line.y, origin.y + m.s) << line.text << ": above the x tick labels";
    }
    EXPECT_LT(titles[1].lines[0].x, titles[1].lines[1].x) << "the first line on the left";
    saveScreen("plot_axes_long_titles");
}

TEST_F(PlotAxes, PanelTitleCentredAndCutToTheDataArea) {
    MYPLOTTYPE panel;
    panel.SETPLOTPARS({.reset = true,
                       .windowRect = ScreenRect{100, 100, 400, 500},
                       .range = PLOTUTILSMOD::PlotRange{0, 1, 0, 1},
                       .title = "Mean=4.123;stdDev=0.357"});
    FNTSPC(MYGRAPHDATA::graphicsState.largeSize);
    const auto large = font();
    const ScreenRect& area = panel.dataRect;
    const int baseline = area.top - (3 * large.h) / 4;
    auto redPixels = [&] {
        int n = 0;
        for (int y = baseline - large.a; y < baseline; ++y)
            for (int x = area.left; x <= area.right; ++x)
                n += pixel(y, x) == colourOf(toolkit::kRed);
        return n;
    };
    panel.DRAWPLOT({});
    EXPECT_GT(redPixels(), 0) << "in the title colour, red after a reset";

    RECPLT(1, ScreenRect{0, 0, 1079, 1919});
    panel.SETPLOTPARS({.titleColour = toolkit::kBlack});
    panel.DRAWPLOT({});
    const int n = static_cast<int>(panel.title.size());
    const int start = area.left + (area.right - area.left) / 2 - (n * large.wb) / 2;
    EXPECT_EQ(textMismatch(panel.title, baseline, start, 1, true), 0);

    // Wider than the data area: only the characters that fit from its left.
    RECPLT(1, ScreenRect{0, 0, 1079, 1919});
    const std::string wide(60, 'W');
    panel.SETPLOTPARS({.title = wide});
    panel.DRAWPLOT({});
    const int fit = (area.right - area.left) / large.wb;
    EXPECT_EQ(textMismatch(wide.substr(0, fit), baseline, area.left, 1, true), 0);
    for (int y = baseline - large.a; y < baseline; ++y)
        for (int x = area.left + fit * large.wb + 1; x < area.right + 3 * large.wb; ++x)
            ASSERT_EQ(pixel(y, x), kWhite) << "beyond the cut at (" << y << ", " << x << ")";
    EXPECT_EQ(MYGRAPHDATA::graphicsState.fontSize, MYGRAPHDATA::graphicsState.smallSize);
}

TEST_F(PlotAxes, DenseCurvesLoseTheirSymbolsWhenThinningIsAsked) {
    MYPLOTTYPE panel;
    panel.SETPLOTPARS({.reset = true, .windowRect = ScreenRect{100, 100, 400, 500}});
    const int dense = 10 * panel.dataWidth + 1;
    std::vector<double> x(dense), y(dense, 0.5);
    for (int k = 0; k < dense; ++k) x[k] = static_cast<double>(k) / dense;
    MYCURVTYPE curve = curveOf(x, y);
    curve.symbolId = 4;
    const MYCURVTYPE curves[] = {curve};
    auto symbolPixels = [&] {
        RECPLT(1, ScreenRect{0, 0, 1079, 1919});
        panel.DRAWPLOT(curves);
        const int row = panel.originRow - static_cast<int>(std::lround(0.5 * panel.dataHeight));
        return pixel(row - 4, panel.originColumn + panel.dataWidth / 2) == kBlack;
    };
    panel.SETPLOTPARS({.curves = curves, .yMinBound = 0.0, .yMaxBound = 1.0});
    EXPECT_TRUE(symbolPixels());
    panel.SETPLOTPARS({.symbolThinning = 1});
    EXPECT_FALSE(symbolPixels());
    EXPECT_EQ(curves[0].symbolId, 4) << "the curve keeps its symbol";
}

}  // namespace
