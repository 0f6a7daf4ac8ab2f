#include "forms/plot_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "forms/support/plot_screen.h"
#include "toolkit/colours.h"
#include "toolkit/graphics_state.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace plot_testing;
using MYGRAPHDATA::colourTable;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class PlotPanel : public PlotScreen {
  protected:
    // A panel laid out over a window of 600 x 300 pixels.
    MYPLOTTYPE panelOver() {
        MYPLOTTYPE panel;
        panel.SETPLOTPARS({.reset = true, .windowRect = ScreenRect{100, 50, 400, 650}});
        return panel;
    }
    static int userColour(int index) { return colourTable.value[index]; }
    static int packed(const PLOTUTILSMOD::PaletteColour& c) {
        return c.red + 256 * c.green + 65536 * c.blue;
    }
};

TEST_F(PlotPanel, WindowRectangleLeavesRoomForTitleTicksAndLabels) {
    const MYPLOTTYPE panel = panelOver();
    const int h = font().h, w = font().w;
    // One character height above, three below, fourteen widths left, four right.
    EXPECT_EQ(panel.dataRect, (ScreenRect{100 + h, 50 + 14 * w, 400 - 3 * h, 650 - 4 * w}));
    EXPECT_EQ(panel.dataWidth, 600 - 18 * w);
    EXPECT_EQ(panel.dataHeight, 300 - 4 * h);
    EXPECT_EQ(panel.originRow, panel.dataRect.bottom);
    EXPECT_EQ(panel.originColumn, panel.dataRect.left);
}

struct RangeRow {
    const char* why;
    std::vector<double> values;                // x and y of the one curve
    std::optional<double> minBound, maxBound;  // given for x and for y
    double min, max;                           // expected for both axes
};

TEST_F(PlotPanel, RangeTakenFromCurvesByTheWideningRules) {
    // Expected values by the rules: equal values widen the top to
    // max(1.05 max, 0.05); bounds only widen.
    const std::vector<RangeRow> rows = {
        {"spread values", {3, -1, 7}, {}, {}, -1, 7},
        {"all equal to 10: 1.05 x 10", {10, 10, 10}, {}, {}, 10, 10.5},
        {"all equal to 0: 0.05", {0, 0}, {}, {}, 0, 0.05},
        {"all equal to -2: 0.05 above", {-2, -2}, {}, {}, -2, 0.05},
        {"min bound above the data: no change", {3, -1, 7}, 0.0, {}, -1, 7},
        {"min bound below the data widens", {3, -1, 7}, -5.0, {}, -5, 7},
        {"max bound above the data widens", {3, -1, 7}, {}, 9.0, -1, 9},
        {"max bound inside the widened equal range: no change", {10, 10}, {}, 10.2, 10, 10.5},
        {"values that are not finite are left out", {1, kNaN, kInf, 3, -kInf}, {}, {}, 1, 3},
        {"no point at all: 0 to 1, never an inverted range", {}, {}, {}, 0, 1},
        {"no point, a min bound widens 0 to 1", {}, -2.0, {}, -2, 1},
    };
    for (const RangeRow& row : rows) {
        SCOPED_TRACE(row.why);
        MYPLOTTYPE panel = panelOver();
        const MYCURVTYPE curves[] = {curveOf(row.values, row.values)};
        panel.SETPLOTPARS({.curves = curves,
                           .xMinBound = row.minBound,
                           .xMaxBound = row.maxBound,
                           .yMinBound = row.minBound,
                           .yMaxBound = row.maxBound});
        expectRequestedRange(panel, row.min, row.max, row.min, row.max);
    }
}

TEST_F(PlotPanel, RangeAndCurvesWindowFirstCurvesWin) {
    MYPLOTTYPE panel = panelOver();
    // A range without curves is stored as given, even an empty one.
    panel.SETPLOTPARS({.range = PLOTUTILSMOD::PlotRange{2, 2, 0, 4}});
    EXPECT_EQ(panel.requestedScaling.xmin, 2);
    EXPECT_EQ(panel.requestedScaling.xmax, 2);
    EXPECT_TRUE(std::isinf(panel.requestedScaling.xscale));

    // Curves win over a range given in the same call; a new window in the
    // same call is laid out first, so the scales use its data area.
    const MYCURVTYPE curves[] = {curveOf({0, 5, 10}, {1, 2, 3}), curveOf({-10}, {4})};
    panel.SETPLOTPARS({.windowRect = ScreenRect{0, 0, 500, 1000},
                       .range = PLOTUTILSMOD::PlotRange{0, 1, 0, 1},
                       .curves = curves});
    EXPECT_EQ(panel.requestedScaling.xmin, -10);
    EXPECT_EQ(panel.requestedScaling.xmax, 10);
    EXPECT_EQ(panel.requestedScaling.ymin, 1);
    EXPECT_EQ(panel.requestedScaling.ymax, 4);
    EXPECT_EQ(panel.dataWidth, 1000 - 18 * font().w);
    EXPECT_DOUBLE_EQ(panel.requestedScaling.xscale, panel.dataWidth / 20.0);
}

TEST_F(PlotPanel, FirstSetUpOfTheRunResetsEvenWithoutBeingAsked) {
    MYPLOTTYPE panel;
    panel.titleColour = 7;
    panel.xLabel = "left over";
    panel.SETPLOTPARS({.windowRect = ScreenRect{0, 0, 300, 400}});
    EXPECT_EQ(panel.titleColour, 3);
    EXPECT_EQ(panel.xLabel, "");
    EXPECT_EQ(panel.paletteSize, 9);
    const auto palette = PLOTUTILSMOD::DefaultPlotPalette();
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(panel.paletteIndex[k - 1], 28 + k);
        EXPECT_EQ(userColour(28 + k), packed(palette[k - 1])) << "entry " << k;
    }
    // Later set-ups reset only when asked.
    panel.titleColour = 7;
    panel.SETPLOTPARS({.title = "Mean=4.123;stdDev=0.357"});
    EXPECT_EQ(panel.titleColour, 7);
    EXPECT_EQ(panel.title, "Mean=4.123;stdDev=0.357");
}

TEST_F(PlotPanel, PalettesReplaceEveryPanelsColours) {
    MYPLOTTYPE first = panelOver(), second = panelOver();
    // Palette 3: the straight ramp from (20, 0, 229) to (174, 191, 0) in ten
    // steps, each component truncated.
    first.SETPLOTPARS({.palette = 3});
    EXPECT_EQ(first.paletteSize, 11);
    auto ramp = [](int from, int to, int k) {
        return static_cast<int>(from + (to - from) * k / 10.0);
    };
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(userColour(29 + k),
                  ramp(20, 174, k) + 256 * ramp(0, 191, k) + 65536 * ramp(229, 0, k))
            << "entry " << k + 1;
    // The second panel draws with the same colour numbers, so it now shows
    // palette 3 as well; its own reset puts the default palette back for both.
    EXPECT_EQ(second.paletteIndex[0], 29);
    second.SETPLOTPARS({.reset = true});
    EXPECT_EQ(userColour(29), packed(PLOTUTILSMOD::DefaultPlotPalette()[0]));
    EXPECT_EQ(userColour(39), 0) << "colours beyond the nine of the default palette are freed";

    const struct {
        int palette, size;
        PLOTUTILSMOD::PaletteColour first, last;
    } rows[] = {
        {1, 9, {255, 204, 204}, {51, 0, 0}},
        {2, 9, {224, 224, 255}, {0, 0, 51}},
        {0, 11, {19, 0, 229}, {174, 191, 0}},
        {7, 11, {19, 0, 229}, {174, 191, 0}},
    };
    for (const auto& row : rows) {
        first.SETPLOTPARS({.palette = row.palette});
        EXPECT_EQ(first.paletteSize, row.size) << "palette " << row.palette;
        EXPECT_EQ(userColour(29), packed(row.first)) << "palette " << row.palette;
        EXPECT_EQ(userColour(28 + row.size), packed(row.last)) << "palette " << row.palette;
    }
}

TEST_F(PlotPanel, CurveSetUpFreeAndCopies) {
    MYCURVTYPE curve;
    const std::vector<double> x = {1, 2, 3};
    curve.SETMYCURV({.nPoints = 3, .curveStyle = -1, .curveColour = toolkit::kRed, .x = x});
    EXPECT_EQ(curve.nPoints, 3);
    EXPECT_EQ(curve.curveStyle, -1);
    EXPECT_EQ(curve.symbolId, 0);
    EXPECT_EQ(curve.symbolSize, 8);
    EXPECT_EQ(curve.curveColour, 3);
    EXPECT_EQ(curve.x, x);
    EXPECT_EQ(curve.y, std::vector<double>(3, 0.0));

    // A new count puts the style back to its defaults.
    curve.SETMYCURV({.nPoints = 0});
    EXPECT_EQ(curve.curveStyle, 0);
    EXPECT_EQ(curve.curveColour, 2);
    EXPECT_TRUE(curve.x.empty());

    // Copies never run past the given values nor the curve's arrays.
    const std::vector<double> two = {7, 8}, five = {1, 2, 3, 4, 5};
    curve.SETMYCURV({.nPoints = 3, .x = two, .y = five});
    EXPECT_EQ(curve.x, (std::vector<double>{7, 8, 0}));
    EXPECT_EQ(curve.y, (std::vector<double>{1, 2, 3}));

    // Freed, a curve has no points left to read.
    curve.SETMYCURV({.free = true});
    EXPECT_EQ(curve.nPoints, 0);
    EXPECT_TRUE(curve.x.empty() && curve.y.empty() && curve.z.empty());
}

}  // namespace
