#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "forms/plot_panel.h"
#include "forms/support/plot_screen.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/text_check.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace plot_testing;
using testing_support::Font;
using testing_support::kBlack;
using toolkit_testing::textMismatch;

class PlotFrequency : public PlotScreen {
  protected:
    void SetUp() override {
        PlotScreen::SetUp();
        panel_.SETPLOTPARS({.reset = true, .windowRect = ScreenRect{100, 100, 500, 700}});
    }
    // The pixel in the middle of the cell (i, j) of an n x n grid over the
    // data area (i along x, j along y, from the bottom left).
    platform::Rgb cellPixel(int i, int j, int n) const {
        const double w = static_cast<double>(panel_.dataWidth) / n,
                     h = static_cast<double>(panel_.dataHeight) / n;
        return pixel(panel_.originRow - static_cast<int>((j + 0.5) * h),
                     panel_.originColumn + static_cast<int>((i + 0.5) * w));
    }
    bool saysNothingToDraw() const {
        FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
        const std::string text = "No samples of positive weight in this range";
        const Font m = font();
        const ScreenRect& a = panel_.dataRect;
        const int n = static_cast<int>(text.size());
        // No margin: the message may sit on a grid line.
        return textMismatch(text, (a.top + a.bottom) / 2 + m.a / 2,
                            (a.left + a.right) / 2 - (n * m.w) / 2, 0, false, false, 0) == 0;
    }
    static bool finite(const PlotScaling& s) {
        for (double v : {s.xscale, s.yscale, s.xmin, s.ymin, s.xmax, s.ymax})
            if (!std::isfinite(v)) return false;
        return true;
    }
    MYPLOTTYPE panel_;
};

struct HistogramRow {
    const char* why;
    std::vector<double> x, weights;
    bool weighted;
    double largestDensity;
};

TEST_F(PlotFrequency, HistogramIsADensityOfUnitArea) {
    // Samples over 0..10 in nBins + 1 = 10 bins of width 1: the tallest bar
    // is its count / (total x width).
    const std::vector<HistogramRow> rows = {
        {"a value at the drawn maximum lands in the last bin", {0, 10}, {1, 1}, true, 0.5},
        {"weights: 3 of 4 in the last bin", {0, 10, 10}, {1, 1, 2}, true, 0.75},
        {"unweighted: 2 of 3 in the last bin", {0, 10, 10}, {1, 1, 2}, false, 2.0 / 3.0},
        {"a zero weight counts nothing", {0, 5, 10}, {1, 0, 1}, true, 0.5},
    };
    for (const HistogramRow& row : rows) {
        SCOPED_TRACE(row.why);
        const MYCURVTYPE curves[] = {curveOf(row.x, row.weights)};
        panel_.SETPLOTPARS({.curves = curves});
        panel_.DRAWHISTOGRAM(curves, 9, row.weighted);
        EXPECT_EQ(panel_.drawnScaling.xmin, 0);
        EXPECT_EQ(panel_.drawnScaling.xmax, 10);
        EXPECT_EQ(panel_.requestedScaling.ymin, 0);
        EXPECT_NEAR(panel_.requestedScaling.ymax, row.largestDensity, 1e-15);
        EXPECT_TRUE(panel_.drawing);
    }
    // The last row's bars: the first and the last bin full height, blue.
    EXPECT_EQ(cellPixel(9, 0, 10), colourOf(toolkit::kBlue));
    EXPECT_EQ(cellPixel(0, 0, 10), colourOf(toolkit::kBlue));
    EXPECT_NE(cellPixel(5, 0, 10), colourOf(toolkit::kBlue));
    EXPECT_EQ(pixel(panel_.originRow - 5, panel_.dataRect.right + 2), testing_support::kWhite);
}

TEST_F(PlotFrequency, EqualWeightsDrawTheSameHistogramAsNone) {
    const MYCURVTYPE curves[] = {curveOf({1, 2, 2, 3, 3, 3, 4}, std::vector<double>(7, 0.25))};
    panel_.SETPLOTPARS({.curves = curves});
    panel_.DRAWHISTOGRAM(curves, 9, true);
    const auto weighted = snapshot();
    RECPLT(1, ScreenRect{0, 0, 1079, 1919});
    panel_.DRAWHISTOGRAM(curves, 9);
    EXPECT_EQ(snapshot(), weighted);
}

TEST_F(PlotFrequency, FourPointsAskTheAxesForTwoSteps) {
    // nTicks min(4 - 2, 5) = 2: two steps of 1.5 rounded to 2 over 0..3.
    const MYCURVTYPE curves[] = {curveOf({0, 1, 2, 3}, {1, 1, 1, 1})};
    panel_.SETPLOTPARS({.curves = curves});
    panel_.DRAWHISTOGRAM(curves, 9);
    EXPECT_EQ(panel_.drawnScaling.xmax, 4);
    EXPECT_EQ(panel_.maxPoints, 4);
    EXPECT_EQ(panel_.nCurves, 1);
}

TEST_F(PlotFrequency, AfterAZoomValuesOutsideTheDrawnRangeAreLeftOut) {
    // Zoomed to 6..8: four bins of 0.5; 7 and 8 count, 0 and 1 (far below,
    // no bin at all) and 9 and 10 (above) do not.
    const std::vector<double> values = {0, 1, 7, 8, 9, 10};
    const MYCURVTYPE curves[] = {curveOf(values, values, values)};
    panel_.SETPLOTPARS({.range = PLOTUTILSMOD::PlotRange{6, 8, 0, 1}});
    panel_.DRAWHISTOGRAM(curves, 3);
    EXPECT_EQ(panel_.drawnScaling.xmin, 6);
    EXPECT_EQ(panel_.drawnScaling.xmax, 8);
    EXPECT_DOUBLE_EQ(panel_.requestedScaling.ymax, 1.0 / (2 * 0.5));

    // The same zoom on both axes of the frequency plot: two cells of one each.
    panel_.SETPLOTPARS({.range = PLOTUTILSMOD::PlotRange{6, 8, 6, 8}});
    panel_.DRAW2DFREQUENCYPLOT(curves, 3);
    EXPECT_EQ(cellPixel(2, 2, 4), colourOf(37));
    EXPECT_EQ(cellPixel(3, 3, 4), colourOf(37));
    EXPECT_EQ(cellPixel(0, 0, 4), colourOf(29));
}

TEST_F(PlotFrequency, FrequencyCellsColouredByTheirShareOfTheFullest) {
    // Two cells per axis over 0..10: (0, 0) twice, (10, 10) once. Colour index
    // nint((9 - 1) share) + 29: the fullest 37, half of it 33, empty 29.
    const MYCURVTYPE curves[] = {curveOf({0, 0, 10}, {0, 0, 10}, {1, 1, 2})};
    panel_.SETPLOTPARS({.curves = curves});
    panel_.DRAW2DFREQUENCYPLOT(curves, 1);
    EXPECT_EQ(cellPixel(0, 0, 2), colourOf(37));
    EXPECT_EQ(cellPixel(1, 1, 2), colourOf(33));
    EXPECT_EQ(cellPixel(0, 1, 2), colourOf(29));
    EXPECT_EQ(cellPixel(1, 0, 2), colourOf(29));
    EXPECT_EQ(pixel(panel_.dataRect.top, panel_.dataRect.left + 5), kBlack) << "outlined";

    // Weighted by z the two cells are equally full.
    panel_.DRAW2DFREQUENCYPLOT(curves, 1, true);
    EXPECT_EQ(cellPixel(0, 0, 2), colourOf(37));
    EXPECT_EQ(cellPixel(1, 1, 2), colourOf(37));
}

TEST_F(PlotFrequency, APanelWithoutSamplesOfPositiveWeightSaysSo) {
    // Curves without points, and samples whose weights are all zero: a frame
    // and a message, every range finite (the program traps NaN and overflow).
    const MYCURVTYPE none[] = {curveOf({}, {}, {})};
    panel_.SETPLOTPARS({.curves = none});
    panel_.DRAWHISTOGRAM(none, 50, true);
    EXPECT_TRUE(saysNothingToDraw());
    EXPECT_TRUE(finite(panel_.requestedScaling));
    EXPECT_TRUE(finite(panel_.drawnScaling));
    EXPECT_TRUE(panel_.drawing);

    RECPLT(1, ScreenRect{0, 0, 1079, 1919});
    const MYCURVTYPE weightless[] = {curveOf({1, 2}, {0, 0}, {0, 0})};
    panel_.SETPLOTPARS({.curves = weightless});
    panel_.DRAW2DFREQUENCYPLOT(weightless, 50, true);
    EXPECT_TRUE(saysNothingToDraw());
    EXPECT_TRUE(finite(panel_.drawnScaling));
    EXPECT_EQ(pixel(panel_.dataRect.top, panel_.dataRect.left + 5), kBlack) << "outlined";
}

}  // namespace
