/*
 * Tests the frame that DRAWPLOTENVIRONS lays out for a plot window: the blue title strip, the grey
 * button strip with its buttons, the outlined size box, a title cut to the strip's width, the
 * panel rectangles it derives from a PanelGrid, and the fatal errors for bad arguments. Every test
 * draws into the fixed area_, 1200 pixels wide and rows 100 to 700. The fixture's draw refills the
 * panel rectangles with a sentinel before each call, so a rectangle the call left alone stays
 * visible. rowHeight, rowTop and across recompute the expected geometry in real arithmetic, for
 * comparison with what the call returned.
 */
#include "forms/plot_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "forms/support/forms_screen.h"
#include "forms/support/plot_screen.h"
#include "toolkit/graphics_state.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace plot_testing;
using PLOTUTILSMOD::PanelGrid;
using PLOTUTILSMOD::PlotControl;
using testing_support::Font;

class PlotWindow : public PlotScreen {
  protected:
    // Draws the window over area_ with two buttons; the panels' rectangles
    // start as a sentinel so that one left unset shows.
    void draw(const PanelGrid& grid, std::string_view title = "Posterior parameter plots: GEV") {
        // Four entries are one more than any grid here lays out, so at least the last must come
        // back as kUnset.
        rects_.assign(4, kUnset);
        PLOTUTILSMOD::DRAWPLOTENVIRONS(area_, controls_, 2, title, grid, rects_, titleRect_,
                                       sizeeRect_);
    }
    // The row band of the panels below the title strip and above the
    // button strip, by rows of equal height (real).
    double rowHeight(int rows) const {
        // The band runs from the title strip's last row to two font heights above the bottom,
        // counting both ends. With a title bottom of 120 and h of 15, it is (700 - 30) - 120 + 1 =
        // 551 pixels, or 275.5 per row for two rows.
        return static_cast<double>((area_.bottom - 2 * font().h) - titleRect_.bottom + 1) / rows;
    }
    int rowTop(int r, int rows) const {
        // Rounding r times the real height, rather than adding rounded heights, keeps errors from
        // piling up. With 275.5 per row, row 1 starts 276 below the strip, since lround rounds
        // halves away from zero.
        return titleRect_.bottom + static_cast<int>(std::lround(r * rowHeight(rows)));
    }
    int across(double share) const {
        // The width counts both edges: 1249 - 50 + 1 = 1200. A share of 0.25 gives 350, 1/3 gives
        // 450, and 1 gives 1250.
        return area_.left + static_cast<int>(std::lround(share * (area_.right - area_.left + 1)));
    }

    static constexpr ScreenRect kUnset{-1, -1, -1, -1};
    const ScreenRect area_{100, 50, 700, 1249};  // 1200 pixels wide
    // Three controls, but draw passes 2, so the third keeps its empty rectangle, as the frame test
    // checks.
    PlotControl controls_[3] = {{"Close", {}}, {"Copy", {}}, {"Edit", {}}};
    std::vector<ScreenRect> rects_;
    ScreenRect titleRect_, sizeeRect_;
};

TEST_F(PlotWindow, FrameStripsButtonsAndSizeBox) {
    draw({.nPlot = 1});
    const Font m = font();
    EXPECT_EQ(titleRect_, (ScreenRect{100, 50, 100 + m.h + 3, 1249}));
    EXPECT_EQ(pixel(102, 1000), colourOf(toolkit::kBlue)) << "blue title strip";
    EXPECT_EQ(pixel(700 - m.h, 1000), colourOf(toolkit::kLightGrey)) << "grey button strip";
    // The buttons start half a font height into the two-height strip at the bottom.
    const int top = 700 - 2 * m.h + m.h / 2;
    // Buttons from two widths in, each its label and one width either side,
    // two widths apart.
    EXPECT_EQ(controls_[0].rect,
              (ScreenRect{top, 50 + 2 * m.w, top + m.h, 50 + 2 * m.w + 7 * m.w}));
    EXPECT_EQ(controls_[1].rect.left, controls_[0].rect.right + 2 * m.w);
    EXPECT_EQ(controls_[1].rect.right, controls_[1].rect.left + 6 * m.w);
    EXPECT_EQ(controls_[2].rect, ScreenRect{}) << "only the first nPlotCtrl are laid out";
    // With a character width of 7, the box is 10 and its rectangle starts 8 pixels in from the
    // bottom and the right.
    const int box = (3 * m.w) / 2;
    EXPECT_EQ(sizeeRect_, (ScreenRect{700 - box + 2, 1249 - box + 2, 700, 1249}));
    EXPECT_EQ(pixel(700 - box + 2, 1249 - 1), testing_support::kBlack) << "outlined size box";
    EXPECT_EQ(MYGRAPHDATA::graphicsState.fontSize, MYGRAPHDATA::graphicsState.smallSize);
}

TEST_F(PlotWindow, TitleCutToTheStrip) {
    const std::string title(400, 'T');
    draw({.nPlot = 1}, title);
    const Font m = font();
    // The index of the last character the strip is expected to hold. The blue check starts one
    // width past that character, and the ink check looks at its middle on the row just above 100 +
    // m.a.
    const int shown = 1200 / m.wb - 1;
    // Beyond the last character shown the strip is plain blue.
    for (int x = 50 + (shown + 1) * m.wb + 1; x < 1249 - 1; ++x)
        ASSERT_EQ(pixel(100 + m.a, x), colourOf(toolkit::kBlue)) << "column " << x;
    EXPECT_NE(pixel(100 + m.a - 1, 50 + m.wb * shown + m.wb / 2), colourOf(toolkit::kBlue))
        << "the last character shown";
}

// One case of the grid test: its label, the grid passed, the count of equal rows expected, and the
// expected cells.
struct GridRow {
    const char* why;
    PanelGrid grid;
    int rows;
    // Each panel's row and its left and right share of the width.
    struct Cell {
        int row;
        double from, to;
    };
    // Cell k is compared with rects_[k].
    std::vector<Cell> cells;  // panels beyond these stay unset
};

TEST_F(PlotWindow, PanelGridByRowsColumnsAndWidths) {
    const int twoOne[] = {2, 1};
    // Relative widths: 1 and 3 of 4 give a quarter and three quarters.
    const double quarterThreeQuarters[] = {1, 3};
    const std::vector<GridRow> rows = {
        {"two rows of 2 and 1",
         {.nRows = 2, .nColPerRow = twoOne},
         2,
         {{0, 0, 0.5}, {0, 0.5, 1}, {1, 0, 1}}},
        {"nPlot 3 alone: one row of thirds",
         {.nPlot = 3},
         1,
         {{0, 0, 1 / 3.0}, {0, 1 / 3.0, 2 / 3.0}, {0, 2 / 3.0, 1}}},
        {"nRows 2 and nPlot 3: one panel a row, the third unset",
         {.nPlot = 3, .nRows = 2},
         2,
         {{0, 0, 1}, {1, 0, 1}}},
        {"widths 1 and 3: a quarter and three quarters",
         {.nPlot = 2, .widths = quarterThreeQuarters},
         1,
         {{0, 0, 0.25}, {0, 0.25, 1}}},
    };
    // Each panel starts font().s below its row's top and ends at the row's top plus the rounded
    // row height.
    const int heading = font().s;
    for (const GridRow& row : rows) {
        SCOPED_TRACE(row.why);
        draw(row.grid);
        for (std::size_t k = 0; k < row.cells.size(); ++k) {
            const auto& cell = row.cells[k];
            const ScreenRect expected{
                rowTop(cell.row, row.rows) + heading, across(cell.from),
                rowTop(cell.row, row.rows) + static_cast<int>(std::lround(rowHeight(row.rows))),
                across(cell.to)};
            EXPECT_EQ(rects_[k], expected) << "panel " << k + 1;
        }
        // With nRows 2 and nPlot 3, only two rectangles are set, so rects_[2] and rects_[3] must
        // keep the sentinel.
        for (std::size_t k = row.cells.size(); k < rects_.size(); ++k)
            EXPECT_EQ(rects_[k], kUnset) << "panel " << k + 1;
    }
}

TEST_F(PlotWindow, AGridNeedsAPanelCountOrRows) {
    // An empty grid gives neither a panel count nor rows.
    EXPECT_FATAL(
        draw({}),
        "f-drawPlotEnvirons/Need an optional argument from set {nPlot, nRows, nColPerRow}");
    // A control array of one while two are asked for.
    PlotControl one[1] = {{"Close", {}}};
    ScreenRect rect[1], title, size;
    EXPECT_FATAL(PLOTUTILSMOD::DRAWPLOTENVIRONS(area_, one, 2, "", {.nPlot = 1}, rect, title, size),
                 "f-drawPlotEnvirons/plotCtrl dim < nPlotCtrl");
}

}  // namespace
