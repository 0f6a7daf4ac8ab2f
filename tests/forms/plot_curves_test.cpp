/*
 * Checks the drawing primitives used for curves: segment clipping, symbols, colouring points by z,
 * missing values, very distant points and added reference lines. The table test calls DRAWCLIPLINE
 * on its own, while the fixture tests draw into a panel and then read pixels back. The fixture
 * lays the panel out for x 0..1 and y 0..100 and copies the requested scaling into drawnScaling.
 * This lets its row and column helpers give the same pixels the drawing code uses.
 */
#include "forms/plot_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "forms/support/plot_screen.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace plot_testing;
using testing_support::kBlack;
using testing_support::kWhite;

// One clipping case. The area is width columns by height rows, and points are given as row then
// column. A status of -1 means nothing is visible; 0 means c1 and c2 hold the visible ends.
struct ClipRow {
    const char* why;
    int width, height;
    ScreenPoint p1, p2;
    int status;
    ScreenPoint c1, c2;  // compared when status is 0
};

// Expected ends worked by hand from the crossings of each segment with the
// edges (single-precision crossings rounded half away from zero).
TEST(PlotClipping, SegmentsClippedToTheDataArea) {
    // Worked example for "across the area falling": from (-10, -10) to (60, 110), the column moves
    // 120 for every 70 rows. At row 0 the column is -10 + 120 x 10/70 = 7.14, which rounds to 7.
    // At row 50 it is -10 + 120 x 60/70 = 92.86, which rounds to 93.
    const std::vector<ClipRow> rows = {
        {"both ends above the area", 100, 50, {-5, 10}, {-5, 90}, -1, {}, {}},
        {"first end above: cut at the top edge", 100, 50, {-5, 10}, {20, 10}, 0, {0, 10}, {20, 10}},
        {"level, leaving right", 100, 50, {10, 10}, {10, 200}, 0, {10, 10}, {10, 100}},
        {"level, leaving left", 100, 50, {10, 10}, {10, -20}, 0, {10, 10}, {10, 0}},
        {"vertical through the area", 100, 40, {-10, 50}, {60, 50}, 0, {0, 50}, {40, 50}},
        {"the same upwards", 100, 40, {60, 50}, {-10, 50}, 0, {40, 50}, {0, 50}},
        {"level through the area", 100, 50, {20, -10}, {20, 150}, 0, {20, 0}, {20, 100}},
        {"leaving through the bottom into the right edge",
         100,
         50,
         {10, 10},
         {20, 200},
         0,
         {10, 10},
         {15, 100}},
        {"first end left, found on the left edge",
         100,
         50,
         {10, -20},
         {20, 50},
         0,
         {13, 0},
         {20, 50}},
        {"first end on the top edge counts as inside",
         100,
         50,
         {0, 10},
         {-10, 10},
         0,
         {0, 10},
         {0, 10}},
        {"second end on the top edge counts as outside", 100, 50, {-10, 10}, {0, 10}, -1, {}, {}},
        {"both outside, across the area falling",
         100,
         50,
         {-10, -10},
         {60, 110},
         0,
         {0, 7},
         {50, 93}},
        {"both outside, across the area rising",
         100,
         50,
         {60, 110},
         {-10, -10},
         0,
         {50, 93},
         {0, 7}},
        {"both outside, cutting the top-right corner",
         100,
         50,
         {-10, 60},
         {60, 200},
         0,
         {0, 80},
         {10, 100}},
        {"both outside, passing the corner", 100, 50, {-10, 90}, {60, 300}, -1, {}, {}},
    };
    for (const ClipRow& row : rows) {
        SCOPED_TRACE(row.why);
        // The outputs start at values no case expects, so a call that fails to write them cannot
        // pass by chance.
        ScreenPoint c1{-99, -99}, c2{-99, -99};
        int status = 99;
        PLOTUTILSMOD::DRAWCLIPLINE(row.width, row.height, row.p1, row.p2, c1, c2, status);
        EXPECT_EQ(status, row.status);
        // Rows with status -1 give no ends to compare, so only the status is checked for them.
        if (row.status != 0) continue;
        EXPECT_EQ(c1, row.c1);
        EXPECT_EQ(c2, row.c2);
    }
}

class PlotCurves : public PlotScreen {
  protected:
    // A panel showing x 0..1 and y 0..100, drawn as requested.
    void SetUp() override {
        PlotScreen::SetUp();
        panel_.SETPLOTPARS({.reset = true,
                            .windowRect = ScreenRect{100, 100, 500, 700},
                            .range = PLOTUTILSMOD::PlotRange{0, 1, 0, 100}});
        // The row and column helpers read drawnScaling, so it must match the requested scaling
        // before anything is drawn.
        panel_.drawnScaling = panel_.requestedScaling;
    }
    int column(double x) const {
        return panel_.originColumn + static_cast<int>(std::lround(x * panel_.drawnScaling.xscale));
    }
    // Screen rows grow downward, so the y offset is subtracted from the origin row.
    int row(double y) const {
        return panel_.originRow - static_cast<int>(std::lround(y * panel_.drawnScaling.yscale));
    }
    // Pixels inked inside the data area.
    int inkInDataArea() const {
        // Both edges of the data area are included, so a line lying on an edge still counts.
        int n = 0;
        for (int y = panel_.dataRect.top; y <= panel_.dataRect.bottom; ++y)
            for (int x = panel_.dataRect.left; x <= panel_.dataRect.right; ++x)
                n += pixel(y, x) != kWhite;
        return n;
    }
    MYPLOTTYPE panel_;
};

TEST_F(PlotCurves, SymbolsSpanHalfTheirSizeAndAnUnknownOneStops) {
    MYCURVTYPE square = curveOf({0.5}, {50});
    square.symbolId = 4;
    // The square's ink reaches 4 pixels either side of (300, 400), from 296 to 304; rows and
    // columns 5 away stay white.
    PLOTUTILSMOD::DRAWSYMBOL(square, 300, 400);
    EXPECT_EQ(pixel(296, 396), kBlack);
    EXPECT_EQ(pixel(304, 404), kBlack);
    EXPECT_EQ(pixel(295, 400), kWhite);
    EXPECT_EQ(pixel(300, 405), kWhite);

    square.symbolId = 0;
    // This leaves the pen at (10, 10), so the next check can tell whether symbol 0 moved it.
    PLOT(10, 10, 1);
    PLOTUTILSMOD::DRAWSYMBOL(square, 200, 200);
    EXPECT_EQ(MYGRAPHDATA::graphicsState.pen, (ScreenPoint{10, 10})) << "no symbol, pen kept";

    square.symbolId = 14;
    // An id outside the known symbols stops the program with this message.
    EXPECT_STOPS_WITH(PLOTUTILSMOD::DRAWSYMBOL(square, 300, 400), "f-drawSymbol/Illegal symbol id");
}

TEST_F(PlotCurves, PointsColouredFromZThroughThePalette) {
    // Colour index 28 + min(s, trunc(s (z - zmin)/(zmax - zmin)) + 1), s = 9.
    MYCURVTYPE curve = curveOf({0.2, 0.5, 0.8}, {50, 50, 50}, {10, 15, 20});
    curve.symbolId = 4;
    PLOTUTILSMOD::DRAWCURVE(panel_, curve, true);
    // The pixel checked is the square's top row, 4 above the point, so a line through the point
    // cannot colour it.
    EXPECT_EQ(pixel(row(50) - 4, column(0.2)), colourOf(29)) << "lowest z: entry 1";
    EXPECT_EQ(pixel(row(50) - 4, column(0.5)), colourOf(33)) << "halfway: trunc(4.5) + 1 = 5";
    // For z = 20, 9 x (20 - 10)/10 = 9, and 9 + 1 = 10; min clamps this to 9, giving index 37.
    EXPECT_EQ(pixel(row(50) - 4, column(0.8)), colourOf(37)) << "highest z: entry 9";

    // All z equal: every point takes entry 1.
    RECPLT(1, ScreenRect{0, 0, 1079, 1919});
    // zmax equals zmin here, yet the expected colour is still entry 1 for every point.
    curve.z = {3, 3, 3};
    PLOTUTILSMOD::DRAWCURVE(panel_, curve, true);
    for (double x : {0.2, 0.5, 0.8}) EXPECT_EQ(pixel(row(50) - 4, column(x)), colourOf(29));
}

TEST_F(PlotCurves, MissingValuesAndTheXRangeDecideWhatIsDrawn) {
    // A missing middle value takes both segments that touch it away.
    MYCURVTYPE line = curveOf({0.1, 0.5, 0.9}, {10, -1e20, 90});
    line.curveStyle = 1;
    PLOTUTILSMOD::DRAWCURVE(panel_, line);
    EXPECT_EQ(inkInDataArea(), 0);

    // Just beyond xmax, within 1e-6 of its magnitude, a point is still drawn;
    // a y above ymax is drawn on the top edge. Further out it is not drawn.
    MYCURVTYPE points = curveOf({1.0 + 5e-7, 1.0 + 5e-6}, {250, 50});
    points.symbolId = 1;
    PLOTUTILSMOD::DRAWCURVE(panel_, points);
    // The point 5e-7 past xmax is inside the 1e-6 tolerance, so it is drawn. Its y of 250 is held
    // to the top edge, so the symbol's lower half shows at the right edge, 4 rows down.
    EXPECT_EQ(pixel(panel_.dataRect.top + 4, panel_.dataRect.right), kBlack);
    // At 5e-6 past xmax the point is out of range, so nothing appears beyond the right edge.
    EXPECT_EQ(pixel(row(50), panel_.dataRect.right + 4), kWhite);
}

TEST_F(PlotCurves, FarOffEndsKeepTheSegmentsDirection) {
    // A prior density with a tiny spread puts points some 1e13 pixels away:
    // the visible part of each segment must still point the right way.
    MYCURVTYPE line = curveOf({0.5, 1e5}, {50, 4e12});
    line.curveStyle = 1;
    // The second point lies about 4e12 x yscale pixels above the first. Only a steep segment
    // climbing from row(50) to the top edge should show.
    PLOTUTILSMOD::DRAWCURVE(panel_, line);
    for (int y = panel_.dataRect.top; y <= row(50); ++y)
        ASSERT_EQ(pixel(y, column(0.5)), kBlack) << "row " << y;
    // If the far end were computed wrongly, the clipped segment would lean and ink other columns;
    // the count allows exactly one column.
    EXPECT_EQ(inkInDataArea(), row(50) - panel_.dataRect.top + 1) << "a vertical line only";

    RECPLT(1, ScreenRect{0, 0, 1079, 1919});
    line = curveOf({-3e13, 4e13}, {30, 30});
    line.curveStyle = 1;
    // Both ends are far outside on either side, so the clipped line should run from the left edge
    // to the right edge and stop there.
    PLOTUTILSMOD::DRAWCURVE(panel_, line);
    EXPECT_EQ(pixel(row(30), panel_.dataRect.left), kBlack);
    EXPECT_EQ(pixel(row(30), panel_.dataRect.right), kBlack);
    EXPECT_EQ(pixel(row(30), panel_.dataRect.right + 1), kWhite);
}

TEST_F(PlotCurves, AddedLinesStretchAcrossTheDrawnRange) {
    MYCURVTYPE mean;
    const std::vector<double> at = {0.3, 0.3};
    // Only x is given, so ADDLINE has to supply y.
    mean.SETMYCURV({.nPoints = 2, .curveStyle = 1, .curveColour = toolkit::kRed, .x = at});
    panel_.ADDLINE(mean, false, true);
    // The missing y is filled with the drawn y range, 0 to 100, so the line spans the full height.
    EXPECT_EQ(mean.y, (std::vector<double>{0, 100}));
    EXPECT_EQ(pixel(panel_.dataRect.top, column(0.3)), colourOf(toolkit::kRed));
    EXPECT_EQ(pixel(panel_.originRow, column(0.3)), colourOf(toolkit::kRed));
    // After the red line is drawn, the foreground colour number is 2, not red.
    EXPECT_EQ(MYGRAPHDATA::colourTable.foreground, 2);
    EXPECT_TRUE(panel_.drawing);

    const std::vector<double> level = {60, 60};
    mean.SETMYCURV({.nPoints = 2, .curveStyle = 1, .curveColour = toolkit::kBlue, .y = level});
    panel_.ADDLINE(mean, false, false, true);
    // With y given and x missing, x is filled with the drawn x range, 0 to 1.
    EXPECT_EQ(mean.x, (std::vector<double>{0, 1}));
    EXPECT_EQ(pixel(row(60), panel_.dataRect.left), colourOf(toolkit::kBlue));
    EXPECT_EQ(pixel(row(60), panel_.dataRect.right), colourOf(toolkit::kBlue));
}

}  // namespace
