// The probability plot's drawing: the y bounds rounded outward, the titles
// and labels, the abscissae of the gauged flows and censored thresholds under
// both inference methods (hand-built and fitted from a shipped file with
// censored records), the largest return period shown, log-scale floors and
// the legend.
#include "app/probability_plot_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/support/probability_plot_screen.h"
#include "engine/plot_positions.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"

namespace {

using namespace probability_plot_testing;
using NIVRAGUIMOD::DRAWPLOT;
using NIVRAGUIMOD::SETNICEYAXES;

constexpr double kExact = 1e-13;  // a few roundings of a closed form

// The plot drawn into the window's plot area on a scale, as the window draws it.
struct Drawn {
    PlotScaling scaling;
    ScreenPoint anchor{-999, -999}, origin;
    ScreenRect legend;
};

class ProbabilityPlotDrawing : public ProbabilityPlotScreen {
  protected:
    static Drawn draw(int scale, bool rescaled = false, PlotScaling scaling = {}) {
        Drawn d;
        d.scaling = scaling;
        DRAWPLOT(layout().plotArea, d.scaling, rescaled, scale, d.anchor, d.legend, d.origin);
        return d;
    }
};

TEST(ProbabilityPlotScale, NiceYBoundsRoundOutward) {
    // Each row worked by hand from the rule: log scales round to the first of
    // c + 0.2, c + 0.5, c + 1 (c the integer part) that holds the bound, down
    // to e + 1, e + 0.5, e + 0.2 (e, e - 0.5, e - 0.8 below 0), a bound that
    // none holds staying; linear scales to 2, 5 or 10 times the bound's power
    // of ten, down to a half, a fifth or a tenth of the next power.
    struct Row {
        int scale;
        double ymin, ymax, niceMin, niceMax;
        const char* why;
    };
    const Row rows[] = {
        {2, 1.3, 2.7, 1.2, 3.0, "2.2 and 2.5 are below 2.7; 2.0 and 1.5 above 1.3"},
        {1, 1.7, 2.1, 1.5, 2.2, "the first step that holds"},
        {6, 1.05, 3.0, 1.05, 3.2, "no step at or below 1.05 leaves it; 3 + 0.2 holds 3"},
        {7, -1.3, -0.3, -1.5, 0.2, "below 0: e = -1 gives -1.5; trunc(-0.3) is 0"},
        {2, -3.0, -1.3, -3.0, -1.0, "the floor of log10(0.001) stays; c = -1 gives -1"},
        {2, -1.9, 1.0, -1.9, 1.2, "-1, -1.5, -1.8 all above -1.9"},
        {3, 37, 3700, 20, 5000, "1000 x 5 holds 3700; 100 / 5 is below 37"},
        {4, 1096, 12000, 1000, 20000, "10000 x 2; 10000 / 10"},
        {5, 500, 2000, 500, 2000, "bounds that are nice stay"},
        {3, -37, -3.7, -50, -2, "below 0: -100 / 2 and -1 x 2"},
        {3, -37, 0.0, -50, 0.0, "0 stays"},
        {3, 0.5, 7, 0.5, 10, "10 / 2, / 5, / 10 all above 0.5: it stays"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        PlotScaling s;
        s.ymin = r.ymin;
        s.ymax = r.ymax;
        SETNICEYAXES(300, s, r.scale);
        EXPECT_NEAR(s.ymin, r.niceMin, 1e-12 * std::fabs(r.niceMin));
        EXPECT_NEAR(s.ymax, r.niceMax, 1e-12 * std::fabs(r.niceMax));
        EXPECT_DOUBLE_EQ(s.yscale, 300 / (s.ymax - s.ymin));
    }
}

TEST(ProbabilityPlotScale, TitlesAndLabels) {
    using NIVRAGUIMOD::detail::aepLabel;
    using NIVRAGUIMOD::detail::yAxisTitle;
    EXPECT_EQ(yAxisTitle("Peak flow           ", "m^3/s     ", 1), "log10(Peak flow m^3/s)");
    EXPECT_EQ(yAxisTitle("Peak flow", "m^3/s", 6), "log10(Peak flow m^3/s)");
    EXPECT_EQ(yAxisTitle("Peak flow", "m^3/s", 7), "log10(Peak flow m^3/s)");
    EXPECT_EQ(yAxisTitle("Peak flow", "m^3/s", 3), "Peak flow m^3/s");
    EXPECT_EQ(yAxisTitle("Peak flow", "m^3/s", 5), "Peak flow m^3/s");
    EXPECT_EQ(yAxisTitle("    ", "  ", 2), "log10(Value)");
    EXPECT_EQ(yAxisTitle("", "", 4), "Value");
    EXPECT_EQ(yAxisTitle("", "ft^3/s", 4), "ft^3/s");
    EXPECT_EQ(yAxisTitle(std::string(48, 'Q'), "U", 2).size(), 50u);

    EXPECT_EQ(aepLabel(1.5), "1.5");
    EXPECT_EQ(aepLabel(2), "2");
    EXPECT_EQ(aepLabel(20), "20");
    EXPECT_EQ(aepLabel(100000), "100000");

    for (int scale = 1; scale <= 7; ++scale)
        EXPECT_EQ(NIVRAGUIMOD::isLogScale(scale), scale <= 2 || scale >= 6) << scale;
}

TEST_F(ProbabilityPlotDrawing, ResultCurvesStandAtTheDeviatesOfTheirReturnPeriods) {
    handBuiltResults();
    const auto& p = plottedCurves;
    // Exponential: -ln(1 - p) of p = 1 - 1/T is ln T (closed form).
    draw(5);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(p.plotX[1][k], std::log(resultCurves.curveX[1][k]), kExact);
        EXPECT_EQ(p.plotY[1][k], resultCurves.curveY[1][k]) << "linear scale: the value";
    }
    // Gumbel: -ln(-ln(1 - 1/T)) (closed form), values as they are.
    draw(3);
    EXPECT_NEAR(p.plotX[1][3], -std::log(-std::log(0.99)), kExact);
    EXPECT_NEAR(p.plotX[4][1], -std::log(-std::log(1 - 1 / 9.5)), kExact);
    // Log-normal: the normal quantile of 0.99 is 2.3263478740408 (Abramowitz
    // and Stegun, table 26.5, to ten digits); the quantile function holds a
    // few 1e-9 there. Values as log10.
    draw(1);
    EXPECT_NEAR(p.plotX[1][3], 2.3263478740408, 1e-8);
    EXPECT_NEAR(p.plotY[1][3], std::log10(800.0), kExact);
    EXPECT_EQ(p.points, (std::array<int, 5>{5, 4, 4, 4, 3}));
}

TEST_F(ProbabilityPlotDrawing, CensoredYearsLengthenTheRecordOnlyUnderBayesianInference) {
    // Four flows and a record of 6 years without a flood above 1000, above
    // all of them: the record counts 10 years. By the plotting-position rule
    // (Cunnane's (r - 0.4) / (N + 0.2) with the censored years spread over
    // the gauged ranks, worked by hand), the flows' exceedance ranks are 1,
    // 3.5, 6 and 8.5, so their return periods are 10.2 / 0.6, 10.2 / 3.1,
    // 10.2 / 5.6 and 10.2 / 8.1; the threshold ranks first, at 10.2 / 0.6.
    auto& d = floodDataSet;
    d.model = 3;
    d.nGauged = 4;
    d.flow = {300, 100, 400, 200};
    d.nCensored = 1;
    d.censoredThreshold[0] = 1000;
    d.yearsAbove[0] = 0;
    d.yearsBelow[0] = 6;
    int status = 0;
    std::string message;
    d.inferenceMethod = 3;  // the gauged flows only
    NIVRAGUIMOD::GETRESULTS(status, message);
    ASSERT_EQ(status, 0);
    const auto& p = plottedCurves;

    d.inferenceMethod = 1;
    draw(5);
    const double periods[4] = {10.2 / 8.1, 10.2 / 5.6, 10.2 / 3.1, 10.2 / 0.6};
    ASSERT_EQ(p.points[0], 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(p.plotX[0][k], std::log(periods[k]), kExact) << k;
        EXPECT_EQ(p.plotY[0][k], 100.0 * (k + 1)) << "paired with the k-th smallest flow";
    }
    ASSERT_EQ(p.censoredPoints, 1);
    EXPECT_NEAR(p.censoredPlotX[0], std::log(10.2 / 0.6), kExact);
    EXPECT_EQ(p.censoredPlotY[0], 1000.0);

    // LH moments: the read-back's positions on the gauged flows alone,
    // (n + 0.2) / (n - k + 0.6); no threshold.
    d.inferenceMethod = 2;
    draw(5);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(p.plotX[0][k], std::log(4.2 / (3.6 - k)), kExact);
    EXPECT_EQ(p.censoredPoints, 0);
}

TEST_F(ProbabilityPlotDrawing, FlowsBeyondTheLargestReturnPeriodShownAreLeftOut) {
    // 30 flows: the largest stands at 30.2 / 0.6 = 1 in 50.3, the next at
    // 30.2 / 1.6 = 1 in 18.9; a plot to 1 in 20 shows 29 of them.
    auto& d = floodDataSet;
    d.nGauged = 30;
    for (int i = 0; i < 30; ++i) d.flow[i] = 10.0 + i;
    d.maxPlotAep = 20;
    d.inferenceMethod = 3;
    int status = 0;
    std::string message;
    NIVRAGUIMOD::GETRESULTS(status, message);
    ASSERT_EQ(resultCurves.curvePoints[0], 30) << "the read-back keeps the whole series";
    for (int method : {1, 2}) {
        d.inferenceMethod = method;
        const Drawn drawn = draw(5);
        EXPECT_EQ(plottedCurves.points[0], 29) << method;
        EXPECT_NEAR(plottedCurves.plotX[0][28], std::log(30.2 / 1.6), kExact) << method;
        EXPECT_NEAR(drawn.scaling.xmax, std::log(30.2 / 1.6), kExact) << "the range ends there";
    }
}

TEST_F(ProbabilityPlotDrawing, FittedFileWithCensoredRecordsUnderBothMethods) {
    // Back Creek: 56 flows, two above the censored threshold of 21000 whose
    // four records add 28 years without a flood above it, so the record
    // counts 84 years: the largest flows stand at 84.2 / 0.6 and 84.2 / 1.6,
    // the threshold (third in rank) at 84.2 / 2.6 (worked by hand as above).
    // Under LH moments the flows stand at 56.2 / 0.6 and 56.2 / 1.6.
    for (int method : {1, 2}) {
        SCOPED_TRACE(method);
        fitExample("backcreek.nvd", method);
        ASSERT_EQ(floodDataSet.maxPlotAep, 500.0);
        draw(5);
        const auto& p = plottedCurves;
        ASSERT_EQ(p.points[0], 56);
        const double n = method == 1 ? 84.2 : 56.2;
        EXPECT_NEAR(p.plotX[0][55], std::log(n / 0.6), kExact);
        EXPECT_NEAR(p.plotX[0][54], std::log(n / 1.6), kExact);
        EXPECT_EQ(p.plotY[0][55], 22400.0);
        EXPECT_EQ(p.censoredPoints, method == 1 ? 4 : 0);
        if (method == 1) {
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(p.censoredPlotX[j], std::log(84.2 / 2.6), kExact);
        }
        saveScreen(method == 1 ? "probability_plot_censored_bayes_drawing"
                               : "probability_plot_censored_lh_drawing");
    }
}

TEST_F(ProbabilityPlotDrawing, LogScalesFloorValuesAndDrawNoThresholdOfZero) {
    handBuiltResults();
    auto& d = floodDataSet;
    resultCurves.curveY[0][0] = 0.0;
    d.nCensored = 2;
    d.censoredThreshold[0] = 0.0;
    d.censoredThreshold[1] = 1.0;
    d.yearsBelow[0] = d.yearsBelow[1] = 3;
    const Drawn drawn = draw(2);
    const auto& p = plottedCurves;
    EXPECT_EQ(p.plotY[0][0], -3.0) << "a flow of 0 at log10(0.001)";
    EXPECT_EQ(p.censoredPlotY[0], MissingValue) << "0 has no logarithm";
    EXPECT_EQ(p.censoredPlotY[1], 0.0);
    EXPECT_EQ(drawn.scaling.ymin, -3.0);

    // The threshold of 1 is drawn (its symbol, 12 pixels across, at log10 1 =
    // 0); the threshold of 0 nowhere: not at the bottom of the box either.
    const auto columnOf = [&](double x) {
        return drawn.origin.x +
               static_cast<int>(std::lround((x - drawn.scaling.xmin) * drawn.scaling.xscale));
    };
    const auto rowOf = [&](double y) {
        return drawn.origin.y -
               static_cast<int>(std::lround((y - drawn.scaling.ymin) * drawn.scaling.yscale));
    };
    const auto inkNear = [](int y, int x) {
        int n = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) n += pixel(y + dy, x + dx) != testing_support::kWhite;
        return n;
    };
    EXPECT_GT(inkNear(rowOf(0.0), columnOf(p.censoredPlotX[1])), 0);
    int bottomInk = 0;
    for (int dy = 1; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            bottomInk += pixel(drawn.origin.y - dy, columnOf(p.censoredPlotX[0]) + dx) ==
                         testing_support::kBlack;
    EXPECT_EQ(bottomInk, 0);
}

TEST_F(ProbabilityPlotDrawing, RescaledBoundsAreUsedAsGiven) {
    handBuiltResults();
    PlotScaling user;
    user.ymin = 0;
    user.ymax = 5000;
    const Drawn drawn = draw(4, true, user);
    EXPECT_EQ(drawn.scaling.ymin, 0.0);
    EXPECT_EQ(drawn.scaling.ymax, 5000.0);
    EXPECT_DOUBLE_EQ(drawn.scaling.yscale, layout().ylen / 5000.0);
    // Not rescaled: the data's range, 60 to 1100, rounded to 50 and 2000.
    const Drawn own = draw(4);
    EXPECT_EQ(own.scaling.ymin, 50.0);
    EXPECT_EQ(own.scaling.ymax, 2000.0);
}

TEST_F(ProbabilityPlotDrawing, LegendShowsWhatIsPlotted) {
    handBuiltResults();
    const Font f = font();
    const WindowLayout l = layout();
    Drawn drawn = draw(4);
    EXPECT_EQ(drawn.origin, l.origin);
    EXPECT_EQ(drawn.anchor, (ScreenPoint{l.origin.y - l.ylen + 3 * f.h, l.origin.x + 3 * f.w}))
        << "inside the top-left corner of the axes";
    EXPECT_EQ(drawn.legend, l.legend) << "limits and the expected-probability line: 29 wide";

    // With censored records a line more; the widths stay.
    floodDataSet.nCensored = 1;
    floodDataSet.censoredThreshold[0] = 900;
    floodDataSet.yearsBelow[0] = 10;
    drawn = draw(4);
    EXPECT_EQ(drawn.legend.bottom, l.legend.bottom + f.h);
    EXPECT_EQ(drawn.legend.right, l.legend.right);

    // LH moments: no threshold, no expected-probability curve: 24 wide.
    floodDataSet.inferenceMethod = 2;
    resultCurves.curvePoints[4] = 0;
    drawn = draw(4);
    EXPECT_EQ(drawn.legend.right - drawn.legend.left, 24 * f.w);
    EXPECT_EQ(drawn.legend.bottom, l.legend.bottom - f.h);

    // Without limits only the two lines that are always there; an anchor
    // that is set stays.
    resultCurves.curvePoints[2] = resultCurves.curvePoints[3] = 0;
    drawn.anchor = ScreenPoint{400, 500};
    DRAWPLOT(l.plotArea, drawn.scaling, false, 4, drawn.anchor, drawn.legend, drawn.origin);
    EXPECT_EQ(drawn.anchor, (ScreenPoint{400, 500}));
    EXPECT_EQ(drawn.legend, (ScreenRect{400 - f.h, 500 - f.w, 400 + f.s, 500 - f.w + 24 * f.w}));
}

// The columns of a band of rows holding black ink, split into runs where at
// least `gap` columns without it come between.
std::vector<std::pair<int, int>> inkRuns(int top, int bottom, int left, int right, int gap) {
    std::vector<std::pair<int, int>> runs;
    int blank = gap;
    for (int x = left; x <= right; ++x) {
        bool inked = false;
        for (int y = top; y <= bottom && !inked; ++y)
            inked = testing_support::HeadlessScreen::pixel(y, x) == testing_support::kBlack;
        if (!inked) {
            ++blank;
            continue;
        }
        if (blank >= gap || runs.empty()) runs.push_back({x, x});
        runs.back().second = x;
        blank = 0;
    }
    return runs;
}

// On the log-normal scale the "1 in Y" labels of the largest periods crowd:
// one that would run into the one before it is left out, its grid line kept.
TEST_F(ProbabilityPlotDrawing, AepLabelsThatWouldOverlapAreLeftOut) {
    handBuiltResults();
    floodDataSet.maxPlotAep = 100000;
    for (int i = 1; i < 4; ++i) resultCurves.curveX[i][3] = 100000;
    const Drawn drawn = draw(1);
    saveScreen("probability_plot_aep_labels_to_100000");
    FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
    const Font small = font();
    FNTSPC(MYGRAPHDATA::graphicsState.largeSize);
    // The labels' digits, below the ticks, split where a character's width
    // of blank columns comes between: each run is one label, at most
    // "100000" long.
    const int baseline = drawn.origin.y + small.h;
    const auto runs = inkRuns(baseline - small.a / 2, baseline, drawn.origin.x - small.w,
                              layout().plotArea.right, small.w);
    ASSERT_GE(runs.size(), 6u);
    for (const auto& [from, to] : runs)
        EXPECT_LE(to - from + 1, 6 * small.w) << "labels run together at x = " << from;
}

// The LH limits are the 2.5 % and 97.5 % points of the bootstrap: the legend
// names them 95 % limits; the Bayesian ones stay 90 % limits.
TEST_F(ProbabilityPlotDrawing, LegendNamesTheLimitsOfEachMethod) {
    EXPECT_EQ(NIVRAGUIMOD::detail::limitLegendText(1), "90% limit");
    EXPECT_EQ(NIVRAGUIMOD::detail::limitLegendText(2), "95% limit");
    handBuiltResults();
    resultCurves.curvePoints[4] = 0;
    const ScreenRect legend = draw(4).legend;
    std::vector<platform::Rgb> bayesian;
    for (int y = legend.top; y <= legend.bottom; ++y)
        for (int x = legend.left; x <= legend.right; ++x) bayesian.push_back(pixel(y, x));
    floodDataSet.inferenceMethod = 2;
    RECPLT(1, legend);
    draw(4);
    std::vector<platform::Rgb> lh;
    for (int y = legend.top; y <= legend.bottom; ++y)
        for (int x = legend.left; x <= legend.right; ++x) lh.push_back(pixel(y, x));
    EXPECT_NE(lh, bayesian) << "the LH legend says what its limits are";
    saveScreen("probability_plot_lh_legend");
}

TEST_F(ProbabilityPlotDrawing, NothingToPlotStillGivesAScale) {
    floodDataSet.inferenceMethod = 2;
    const Drawn drawn = draw(3);
    EXPECT_EQ(drawn.scaling.xmin, 0.0);
    EXPECT_EQ(drawn.scaling.xmax, 1.0);
    EXPECT_TRUE(std::isfinite(drawn.scaling.yscale));
    EXPECT_GT(drawn.scaling.ymax, drawn.scaling.ymin);
    // One point: a range of one unit each way.
    resultCurves.curvePoints[1] = 1;
    resultCurves.curveX[1][0] = 10;
    resultCurves.curveY[1][0] = 500;
    const Drawn one = draw(3);
    EXPECT_NEAR(one.scaling.xmax - one.scaling.xmin, 2.0, kExact);
    EXPECT_TRUE(std::isfinite(one.scaling.yscale));
}

}  // namespace
