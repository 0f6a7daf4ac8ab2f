// The two drags of a plot window, driven by scripted pointer events: the
// zoom band of a panel (RESIZEPLOT) and the window's corner
// (HANDLERESIZEEVENT).
#include <gtest/gtest.h>

#include <vector>

#include "forms/plot_panel.h"
#include "forms/plot_window.h"
#include "forms/support/plot_screen.h"
#include "platform/headless.h"
#include "toolkit/saved_screen.h"

namespace {

using namespace plot_testing;

class PlotDrag : public PlotScreen {
  protected:
    // Ten pixels a unit both ways, drawn as requested.
    void SetUp() override {
        PlotScreen::SetUp();
        panel_.SETPLOTPARS({.reset = true, .windowRect = ScreenRect{100, 100, 500, 700}});
        panel_.SETPLOTPARS({.range = PLOTUTILSMOD::PlotRange{0, panel_.dataWidth / 10.0, 0,
                                                             panel_.dataHeight / 10.0}});
        panel_.drawnScaling = panel_.requestedScaling;
    }
    // Converts data units to a screen point at ten pixels a unit, truncating. For example, at(2,
    // 3) is 30 rows above originRow and 20 columns right of originColumn.
    ScreenPoint at(double x, double y) const {
        return ScreenPoint{panel_.originRow - static_cast<int>(10 * y),
                           panel_.originColumn + static_cast<int>(10 * x)};
    }
    MYPLOTTYPE panel_;
};

// One zoom drag. The press is passed to RESIZEPLOT directly, while the moves and the release are
// queued beforehand. changed is -1 when a new range is set and 0 when it is not; the four bounds
// are checked only for -1.
struct ZoomRow {
    const char* why;
    double pressX{}, pressY{};
    std::vector<std::pair<double, double>> moves{};
    double releaseX{}, releaseY{};
    int changed{};
    double xmin{}, xmax{}, ymin{}, ymax{};  // when changed
};

TEST_F(PlotDrag, ZoomBandBecomesTheRequestedRange) {
    const double right = panel_.dataWidth / 10.0, top = panel_.dataHeight / 10.0;
    // Ranges by the band's corners at ten pixels a unit.
    const std::vector<ZoomRow> rows = {
        {"a band inside the data area", 2, 3, {{3, 4}, {5, 7}}, 5, 7, -1, 2, 5, 3, 7},
        {"the same band dragged from its other corner", 5, 7, {{2, 3}}, 2, 3, -1, 2, 5, 3, 7},
        {"beyond the data area: held to the drawn range",
         2,
         3,
         {{right + 3, top + 2}},
         right + 3,
         top + 2,
         -1,
         2,
         right,
         3,
         top},
        {"released in the starting column", 2, 3, {{4, 5}}, 2, 6, 0},
        {"released in the starting row", 2, 3, {{4, 5}}, 6, 3, 0},
        {"released where pressed without a move", 2, 3, {}, 2, 3, 0},
        {"along the right edge: nothing of the range", right, 3, {{right + 2, 5}}, right + 2, 6, 0},
    };
    const PlotScaling full = panel_.requestedScaling;
    for (const ZoomRow& row : rows) {
        SCOPED_TRACE(row.why);
        // Both scalings are put back to the full range for each row, so an earlier zoom does not
        // change the next one.
        panel_.requestedScaling = panel_.drawnScaling = full;
        const PlotScaling before = panel_.requestedScaling;
        const auto screen = snapshot();
        // RESIZEPLOT reads these queued events as the drag, so they must be queued before it is
        // called.
        for (const auto& [x, y] : row.moves) move(at(x, y).y, at(x, y).x);
        release(at(row.releaseX, row.releaseY).y, at(row.releaseX, row.releaseY).x);
        // Starts at 99 so the test can tell whether RESIZEPLOT wrote changed at all.
        int changed = 99;
        panel_.RESIZEPLOT(at(row.pressX, row.pressY), changed);
        EXPECT_EQ(changed, row.changed);
        EXPECT_EQ(snapshot(), screen) << "the band is taken away";
        EXPECT_EQ(platform::headless::pendingEvents(), 0u) << "the drag read up to the release";
        const PlotScaling& s = panel_.requestedScaling;
        // A drag with zero width or zero height, such as a release in the press's column, leaves
        // the requested range as it was.
        if (row.changed == 0) {
            EXPECT_EQ(s.xmin, before.xmin);
            EXPECT_EQ(s.xmax, before.xmax);
            continue;
        }
        expectRequestedRange(panel_, row.xmin, row.xmax, row.ymin, row.ymax);
    }
}

TEST_F(PlotDrag, APressOutsideTheDataAreaStartsNoZoom) {
    move(at(3, 3).y, at(3, 3).x);
    release(at(5, 5).y, at(5, 5).x);
    int changed = 99;
    // The press is three rows above the data area, so no drag starts and the two queued events
    // stay pending.
    panel_.RESIZEPLOT(ScreenPoint{panel_.dataRect.top - 3, panel_.dataRect.left + 10}, changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(platform::headless::pendingEvents(), 2u) << "its events are left to the window";
}

TEST_F(PlotDrag, ZoomTakesAShownCursorLineAway) {
    panel_.INITPLOTCURSOR();
    const auto screen = snapshot();
    const MYCURVTYPE none[] = {curveOf({}, {})};
    const std::vector<std::string> labels = {"x", " y", "g12.4"};
    panel_.PLOTCURSOR(at(4, 4), none, ScreenRect{10, 10, 20, 20}, labels,
                      ScreenRect{10, 10, 20, 20});
    ASSERT_TRUE(panel_.cursorShown);
    move(at(3, 3).y, at(3, 3).x);
    // The release has the same x as the press at (2, 2), so no range is set, but the cursor line
    // must still go.
    release(at(2, 3).y, at(2, 3).x);  // same row: no zoom
    int changed = 99;
    panel_.RESIZEPLOT(at(2, 2), changed);
    EXPECT_FALSE(panel_.cursorShown);
    // The screen should match the snapshot taken before the cursor line appeared.
    EXPECT_EQ(snapshot(), screen);
}

TEST_F(PlotDrag, CornerFollowsThePointerRightOfAndBelowTheTopLeft) {
    // The rectangle is top, left, bottom, right. The top-left corner stays fixed while the
    // bottom-right follows the pointer.
    ScreenRect window{100, 200, 400, 600};
    SAVESCREENAREA(window);
    const auto screen = snapshot();
    move(450, 700);
    move(90, 700);    // above the top: ignored
    move(300, 150);   // left of the left edge: ignored
    // The release is above and to the left of the top-left corner, so the corner from the first
    // move, (450, 700), is kept.
    release(50, 50);  // released up-left: the last corner taken stays
    PLOTUTILSMOD::HANDLERESIZEEVENT(window);
    EXPECT_EQ(window, (ScreenRect{100, 200, 450, 700}));
    EXPECT_EQ(snapshot(), screen) << "outline gone, the saved screen put back";
    // The saved area has been restored and popped, so the saved-screen stack is empty again.
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);

    SAVESCREENAREA(window);
    move(500, 800);
    release(520, 820);
    PLOTUTILSMOD::HANDLERESIZEEVENT(window);
    EXPECT_EQ(window, (ScreenRect{100, 200, 520, 820}));

    // Nobody to answer: the window keeps its size.
    SAVESCREENAREA(window);
    // With no events queued the drag ends at once. The window keeps its size, and the saved screen
    // is still released.
    PLOTUTILSMOD::HANDLERESIZEEVENT(window);
    EXPECT_EQ(window, (ScreenRect{100, 200, 520, 820}));
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);
}

}  // namespace
