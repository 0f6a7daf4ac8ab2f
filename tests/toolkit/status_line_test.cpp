// MESSAGE: text, progress bar arithmetic and the Cancel box.
#include "toolkit/status_line.h"

#include <gtest/gtest.h>

#include "toolkit/record_playback.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/test_interface.h"

namespace {

using namespace testing_support;
using toolkit::test_interface::statusLineState;

// Each test gets a fresh 1920 x 1080 screen from HeadlessScreen's SetUp.
class StatusLineTest : public HeadlessScreen {};

// Text without a leading slash gets no Cancel box, so the frame starts at column 4 * wb; with a wb
// of 8 the frame is at 32 and the bar's origin at 33.
TEST_F(StatusLineTest, BlankTextStartsItsBarAtFourWidths) {
    const Font f = font();
    int progress = 0;
    MESSAGE("", progress);
    // No event is read for plain text, so the progress stays as passed.
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(statusLineState().barOrigin, 4 * f.wb + 1);
    // The frame's corners and the separator under the strip.
    EXPECT_EQ(pixel(2, 4 * f.wb), kBlack);
    // The frame's right end at 24 * wb means the interior runs from 4 * wb + 1 to 24 * wb - 1, the
    // width 20 * wb - 2 used below.
    EXPECT_EQ(pixel(f.h + 2, 24 * f.wb), kBlack);
    // The separator runs under the strip across the window, checked at its middle column.
    EXPECT_EQ(pixel(f.h + 5, f.W / 2), kBlack);
    EXPECT_EQ(pixel(5, 4 * f.wb + 5), kWhite);  // an empty bar
}

// A leading slash asks for a Cancel box; it moves the frame and bar 16 widths to the right, from 4
// * wb to 20 * wb.
TEST_F(StatusLineTest, CancellableTextShowsItsBoxInvertedAndShiftsTheBar) {
    const Font f = font();
    int progress = 0;
    MESSAGE("/ABCDEFG", progress);
    EXPECT_TRUE(statusLineState().cancelActive);
    // Rows 3 to h + 5 and columns wb to 9 * wb, both bounds included.
    EXPECT_EQ(statusLineState().cancelBox, (ScreenRect{3, f.wb, f.h + 5, 9 * f.wb}));
    EXPECT_EQ(statusLineState().barOrigin, 20 * f.wb + 1);
    EXPECT_EQ(pixel(2, 40 * f.wb), kBlack);  // the frame's right end
    EXPECT_EQ(pixel(4, f.wb + 1), kBlack);   // inside the inverted box
    EXPECT_EQ(progress, 0);
}

TEST_F(StatusLineTest, BarOnlyGrows) {
    const Font f = font();
    int progress = 0;
    MESSAGE("Fitting", progress);
    const int origin = statusLineState().barOrigin;
    // Interior width: a full bar ends at origin + width, the pixel just left of the frame at 24 *
    // wb.
    const int width = 20 * f.wb - 2;
    struct Step {
        int progress;
        int edge;
    } steps[] = {
        {50, origin + (width * 50) / 100},
        {30, origin + (width * 50) / 100},  // smaller: nothing drawn
        {100, origin + width},
    };
    // Each step draws with a new progress; the edge is origin + width * progress / 100 in integer
    // arithmetic, so a width of 158 at 50 gives 79.
    for (const auto& step : steps) {
        progress = step.progress;
        MESSAGE("Fitting", progress);
        // The 30 step keeps the 50 step's edge: a smaller value never erases.
        EXPECT_EQ(statusLineState().filledEdge, step.edge) << step.progress;
        EXPECT_EQ(pixel(5, step.edge), kBlack) << step.progress;
        EXPECT_EQ(pixel(5, step.edge + 1),
                  step.progress == 100 ? kBlack : kWhite);  // frame at the end
    }
    // After 100 the last interior pixel is black too.
    EXPECT_EQ(pixel(5, origin + 20 * f.wb - 2), kBlack);
    EXPECT_EQ(progress, 100);
}

TEST_F(StatusLineTest, OneStepOfOnePixelIsNotDrawn) {
    int progress = 0;
    MESSAGE("Slow", progress);
    const int origin = statusLineState().barOrigin;
    progress = 1;  // 138 * 1 / 100 = 1 pixel: not more than the edge + 1
    MESSAGE("Slow", progress);
    // The edge starts at the origin itself when the line is first drawn.
    EXPECT_EQ(statusLineState().filledEdge, origin);
}

// The click at (5, wb + 3) lies inside the Cancel box, yet a progress of -999 makes MESSAGE leave
// both queued events (down and up) and the value untouched.
TEST_F(StatusLineTest, MessageOnlyNeverReadsAnEvent) {
    const Font f = font();
    click(5, f.wb + 3);
    int progress = -999;
    MESSAGE("/Reading", progress);
    EXPECT_EQ(progress, -999);
    EXPECT_EQ(pending(), 2u);
}

// Without the slash the queued key stays and no Cancel box is marked active.
TEST_F(StatusLineTest, TextWithoutCancelReturnsAtOnce) {
    key('a');
    int progress = -1;
    MESSAGE("Plain", progress);
    EXPECT_EQ(progress, -1);
    EXPECT_EQ(pending(), 1u);
    EXPECT_FALSE(statusLineState().cancelActive);
}

TEST_F(StatusLineTest, ClickOnCancelWritesMinus99) {
    const Font f = font();
    // The box's bottom-right corner still counts as a press on Cancel.
    press(f.h + 5, 9 * f.wb);  // bounds included
    int progress = 0;
    MESSAGE("/Compiling form file", progress);
    EXPECT_EQ(progress, -99);
}

TEST_F(StatusLineTest, OtherEventsAreConsumedAndLost) {
    const Font f = font();
    // A key, a press below the box and a pointer move are each read and dropped: the queue empties
    // and the progress is unchanged.
    for (int what = 0; what < 3; ++what) {
        // Restarting per case gives each kind an empty queue and a blank screen.
        startScreen();
        if (what == 0) key('x');
        // Row h + 20 lies below the box's bottom row h + 5.
        if (what == 1) press(f.h + 20, 4 * f.wb);  // a press outside the box
        if (what == 2) move(40, 40);
        int progress = -1;
        MESSAGE("/Working", progress);
        EXPECT_EQ(progress, -1) << what;
        EXPECT_EQ(pending(), 0u) << what;
    }
}

TEST_F(StatusLineTest, RedrawDrawsTheLineAgainWithTheBarAndReadsOn) {
    const Font f = font();
    int progress = 0;
    MESSAGE("/Working", progress);
    // The pending redraw and the queued key are both consumed by the next call, which draws the
    // line again with the bar filled to 60 percent.
    redrawNow();
    key('z');
    progress = 60;
    MESSAGE("/Working", progress);
    EXPECT_EQ(pending(), 0u);  // the redraw and the next event
    const int origin = statusLineState().barOrigin;
    // With a width of 158, 158 * 60 / 100 = 94.8, truncated to 94 pixels past the origin.
    EXPECT_EQ(statusLineState().filledEdge, origin + ((20 * f.wb - 2) * 60) / 100);
    EXPECT_EQ(progress, 60);
}

TEST_F(StatusLineTest, RedrawWithTextOnlyShowsAnEmptyBarAndReturns) {
    int progress = 40;
    redrawNow();
    key('z');
    // Here the progress comes back as -999 and the key stays queued, so only the redraw is
    // consumed.
    MESSAGEFUNC("/Working", progress, true, true);
    EXPECT_EQ(progress, -999);
    EXPECT_EQ(pending(), 1u);
}

}  // namespace

namespace {

using namespace testing_support;

using PeekNextEvent = HeadlessScreen;

// An empty queue gives type 0 and leaves code as passed; a queued key gives type 2 with its code.
TEST_F(PeekNextEvent, LiveReturnsWhatIsWaitingOrANullEvent) {
    int type = -1, code = -1;
    ScreenPoint at;
    PEEKNXTEVT(type, at, code);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(code, -1);  // left as passed
    key('w');
    PEEKNXTEVT(type, at, code);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(code, 'w');
}

}  // namespace
