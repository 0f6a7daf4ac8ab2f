// NXTEVT, ADJRECT, INBOX, UPPER and CHECKOPENSTATUS.
#include "toolkit/widget_groundwork.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "toolkit/dialog.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/test_interface.h"
#include "toolkit/text_printing.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace testing_support;
using toolkit::test_interface::dialogHistory;
namespace KeyCode = toolkit::KeyCode;

using WidgetGroundwork = HeadlessScreen;

// ADJRECT with 3 moves each edge 3 toward the middle, so {10, 10, 50, 80} becomes {13, 13, 47,
// 77}; passing -3 moves them back out and restores the original.
TEST_F(WidgetGroundwork, AdjustRectangle) {
    ScreenRect r{10, 10, 50, 80};
    ADJRECT(r, 3);
    EXPECT_EQ(r, (ScreenRect{13, 13, 47, 77}));
    ADJRECT(r, -3);
    EXPECT_EQ(r, (ScreenRect{10, 10, 50, 80}));
}

TEST_F(WidgetGroundwork, UpperFoldsOnlyLetters) {
    EXPECT_EQ(UPPER('a'), 'A');
    EXPECT_EQ(UPPER('z'), 'Z');
    EXPECT_EQ(UPPER('A'), 'A');
    EXPECT_EQ(UPPER('1'), '1');
    EXPECT_EQ(UPPER('{'), '{');
}

TEST_F(WidgetGroundwork, InboxFindsTheFirstBoxThatHoldsThePoint) {
    const Font f = font();
    const std::vector<ScreenPoint> at = {{100, 100}, {100, 120}};  // overlapping
    const std::vector<int> widths = {10, 10};
    int index = -1;
    // The two boxes overlap at (100, 125), so the result depends on the second argument: 2 gives
    // index 1 and 0 gives index 0.
    INBOX({100, 125}, 2, at, widths, index);
    EXPECT_EQ(index, 1);
    INBOX({100, 125}, 0, at, widths, index);
    EXPECT_EQ(index, 0);
    // This call and the next differ by one unit in x, which pins the edge where the result turns
    // from 1 to 0.
    INBOX({100 - f.a - 1, 100}, 1, at, widths, index);  // the top row is inside
    EXPECT_EQ(index, 1);
    INBOX({100 - f.a - 2, 100}, 1, at, widths, index);
    EXPECT_EQ(index, 0);
}

// Events are read back in the order they were queued: the key arrives as type 2 with its code, and
// the click as type 1 with its point.
TEST_F(WidgetGroundwork, LiveEventsPassUnchanged) {
    key('q');
    click(7, 9);
    int type = 0, key = 0;
    ScreenPoint at;
    NXTEVT(type, at, key);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(key, 'q');
    NXTEVT(type, at, key);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(at, (ScreenPoint{7, 9}));
}

class CheckOpenStatus : public HeadlessScreen {
  protected:
    // Disconnecting unit 42 after each test keeps a connection made by one test from reaching the
    // next.
    void TearDown() override { FILEUNITS::DISCONNECT(42); }
};

TEST_F(CheckOpenStatus, ANumberWithoutAFileReturnsAtOnce) {
    CHECKOPENSTATUS("Unit already in use:", 42);
    EXPECT_TRUE(dialogHistory().empty());
}

TEST_F(CheckOpenStatus, ANumberInUseShowsTheTextAndTheNumberThenStops) {
    std::istringstream file("record");
    FILEUNITS::CONNECT(42, file, FILEUNITS::Access::Sequential);
    // Enter is queued first so the dialog gets an answer; the final pending() check confirms it
    // was consumed.
    key(KeyCode::Enter);
    try {
        CHECKOPENSTATUS("Unit already in use:", 42);
        ADD_FAILURE() << "CHECKOPENSTATUS returned";
    } catch (const Stopped& stop) {
        EXPECT_EQ(stop.status, 1);
    }
    ASSERT_EQ(dialogHistory().size(), 1u);
    // The number right-aligned in three columns after the text.
    EXPECT_EQ(dialogHistory()[0].message, "Unit already in use: 42");
    EXPECT_EQ(dialogHistory()[0].buttons, ";");
    EXPECT_EQ(pending(), 0u);
}

}  // namespace
