// The pop-up list and the drag of a dialog by its title strip, driven by
// scripted events on the headless twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "forms/dialog_helpers.h"
#include "forms/support/forms_screen.h"
#include "support/forms_screen.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/test_interface.h"
#include "toolkit/text.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace {

using namespace IOTOOLSLIB;
using namespace testing_support;
namespace EventCode = toolkit::EventCode;

// The screen as the first and the last event of a modal loop found it (the
// loop's box drawn), taken by the event observer.
std::optional<std::vector<platform::Rgb>> firstLook, lastLook;
// Runs on each event a modal loop takes; it keeps the newest screen in lastLook and, once, the
// first in firstLook. The event's code, point and key are ignored.
void look(int, const ScreenPoint&, int) {
    lastLook = HeadlessScreen::snapshot();
    if (!firstLook) firstLook = lastLook;
}

// The rectangle of the pixels that differ from white in a picture.
ScreenRect drawnBox(const std::vector<platform::Rgb>& picture) {
    const int width = HeadlessScreen::buffer().width();
    // The box starts inverted, so a picture with no pixel other than white returns bottom -1,
    // which the opening test relies on.
    ScreenRect box{1 << 30, 1 << 30, -1, -1};
    for (std::size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] == kWhite) continue;
        // The snapshot is row-major, so the row and column come from dividing by the buffer's
        // width.
        const int y = static_cast<int>(i) / width, x = static_cast<int>(i) % width;
        box = {std::min(box.top, y), std::min(box.left, x), std::max(box.bottom, y),
               std::max(box.right, x)};
    }
    return box;
}

class PopupBox : public forms_testing::FormsScreen {
  protected:
    void SetUp() override {
        forms_testing::FormsScreen::SetUp();
        // Clearing both looks stops one test's screens from reaching the next.
        firstLook.reset();
        lastLook.reset();
        toolkit::test_interface::setEventObserver(look);
    }
    void TearDown() override { toolkit::test_interface::setEventObserver(nullptr); }

    // The middle of item k's row in a list opened at point without a title,
    // away from the window's edges.
    static ScreenPoint itemPoint(const ScreenPoint& at, int k, int t = 0) {
        const auto& m = MYGRAPHDATA::graphicsState.smallFont;
        // Rows are one and a half small character heights apart. With charh 12, s is 18, and item
        // 2 without a title sits at 200 + 18 + 1 + 6 = 225, five pixels in.
        const int s = m.charh * 3 / 2;
        return ScreenPoint{at.y + s * (k + t - 1) + 1 + m.charh / 2, at.x + 5};
    }
    static constexpr ScreenPoint kAt{200, 300};
};

TEST_F(PopupBox, ChoosingTheSecondOfTwoItems) {
    // The events are queued before the call: the pointer goes to the second row and the button
    // comes up there, so POPUPBOX returns the 1-based index 2.
    const ScreenPoint undo = itemPoint(kAt, 2);
    move(undo.y, undo.x);
    release(undo.y, undo.x);
    const auto before = snapshot();
    EXPECT_EQ(POPUPBOX(kAt, "", "Paste;Undo;", {.atPoint = true}), 2);
    EXPECT_EQ(snapshot(), before) << "the screen under the list is put back";

    ASSERT_TRUE(firstLook);
    const auto& small = MYGRAPHDATA::graphicsState.smallFont;
    const int s = small.charh * 3 / 2;
    EXPECT_EQ(drawnBox(*firstLook),
              (ScreenRect{kAt.y, kAt.x, kAt.y + small.charh + s + 2, kAt.x + 6 * small.charwb}))
        << "two rows high, as wide as the longest item and one bold character";
    EXPECT_EQ(MYGRAPHDATA::graphicsState.fontSize, 1) << "the large font is back";
}

TEST_F(PopupBox, ReleasedOverNoItemOrRedrawnChoosesNothing) {
    move(kAt.y + 2, kAt.x + 2);  // over the first item, then off the list
    move(kAt.y + 400, kAt.x);
    release(kAt.y + 400, kAt.x);
    EXPECT_EQ(POPUPBOX(kAt, "", "Copy;Paste;Cut;Undo;", {.atPoint = true}), 0);

    const ScreenPoint first = itemPoint(kAt, 1);
    move(first.y, first.x);
    // A redraw event while the pointer is over an item still ends the list with 0.
    redrawNow();
    EXPECT_EQ(POPUPBOX(kAt, "", "Copy;Paste;Cut;Undo;", {.atPoint = true}), 0);
}

TEST_F(PopupBox, StayOpenWaitsForAnItem) {
    // With stayOpen, a release over nothing does not end the list; only the later release over the
    // third item does.
    release(kAt.y + 400, kAt.x);  // over nothing: stays
    const ScreenPoint third = itemPoint(kAt, 3);
    move(third.y, third.x);
    release(third.y, third.x);
    EXPECT_EQ(POPUPBOX(kAt, "", "Copy;Paste;Cut;Undo;", {.atPoint = true, .stayOpen = true}), 3);
}

TEST_F(PopupBox, OpensOnlyWhenTheButtonComesUpAtThePoint) {
    // Without atPoint, the list opens only for a release near the point. Three pixels off returns
    // 0 before anything is drawn, which the inverted box from drawnBox (bottom -1) confirms.
    otherEvent(EventCode::RightUp, kAt.y, kAt.x + 3);
    EXPECT_EQ(POPUPBOX(kAt, "", "Paste;Undo;"), 0) << "moved 3 pixels: no list";
    EXPECT_FALSE(firstLook && drawnBox(*firstLook).bottom >= 0) << "nothing was drawn";

    // A release 2 pixels off on each axis still opens the list, and the later release over Paste
    // chooses 1.
    otherEvent(EventCode::RightUp, kAt.y + 2, kAt.x - 2);
    const ScreenPoint paste = itemPoint(kAt, 1);
    move(paste.y, paste.x);
    otherEvent(EventCode::RightUp, paste.y, paste.x);
    EXPECT_EQ(POPUPBOX(kAt, "", "Paste;Undo;"), 1);
}

TEST_F(PopupBox, SecondPressAtThePointIsADoubleClick) {
    // With holdCheck, a second right press one pixel from the point returns 1, and one ten pixels
    // off returns 0.
    otherEvent(EventCode::RightDown, kAt.y + 1, kAt.x);
    EXPECT_EQ(POPUPBOX(kAt, "", "Paste;Undo;", {.atPoint = true, .holdCheck = true}), 1);
    otherEvent(EventCode::RightDown, kAt.y + 10, kAt.x);
    EXPECT_EQ(POPUPBOX(kAt, "", "Paste;Undo;", {.atPoint = true, .holdCheck = true}), 0);
    // No second press, and the pointer has gone: no list.
    move(kAt.y + 30, kAt.x);
    move(kAt.y + 30, kAt.x + 1);
    EXPECT_EQ(POPUPBOX(kAt, "", "Paste;Undo;", {.atPoint = true, .holdCheck = true}), 0);
}

TEST_F(PopupBox, NearTheEdgesTheListStaysInside) {
    const auto& gs = MYGRAPHDATA::graphicsState;
    // Three pixels from the bottom right corner, so the list must be placed back inside the
    // window.
    const ScreenPoint corner{gs.H - 3, gs.W - 3};
    EXPECT_EQ(POPUPBOX(corner, "Field", "Copy;Paste;Cut;&Undo;", {.atPoint = true}), 0);
    ASSERT_TRUE(firstLook);
    const ScreenRect box = drawnBox(*firstLook);
    EXPECT_LT(box.bottom, gs.H);
    EXPECT_LT(box.right, gs.W);
    EXPECT_EQ(modalTexts().back(), "Copy;Paste;Cut;&Undo;") << "nobody chose: it says so";
}

TEST_F(PopupBox, TitleSeparatorAndWhiteBoxAsShown) {
    const ScreenPoint at{120, 160};
    EXPECT_EQ(POPUPBOX(at, "Field", "Copy;Paste;Cut;&Undo;", {.atPoint = true, .whiteBox = true}),
              0);
    ASSERT_TRUE(firstLook);
    // The call restores the screen, so the first look is copied back to let pixel() read the list
    // as first drawn.
    buffer().copyIn(0, 0, platform::PixelBlock{buffer().width(), buffer().height(), *firstLook});
    const auto& small = MYGRAPHDATA::graphicsState.smallFont;
    const int s = small.charh * 3 / 2;
    EXPECT_EQ(pixel(at.y, at.x), kBlack) << "outlined";
    EXPECT_EQ(pixel(at.y + s, at.x + 3), kBlack) << "a line under the title";
    // The title row and the three items above Undo take four rows of s; the extra pixel is the
    // outline.
    const int undoTop = at.y + s * 4 + 1;
    EXPECT_EQ(pixel(undoTop - 1, at.x + 3), kWhite);
}

TEST_F(PopupBox, TheItemUnderThePointerIsInverted) {
    const ScreenPoint at{120, 160};
    // t = 1 skips the title row, so this is the middle of Paste.
    const ScreenPoint paste = itemPoint(at, 2, 1);
    move(paste.y, paste.x);
    EXPECT_EQ(POPUPBOX(at, "Field", "Copy;Paste;Cut;&Undo;", {.atPoint = true}), 0);
    ASSERT_TRUE(lastLook);
    buffer().copyIn(0, 0, platform::PixelBlock{buffer().width(), buffer().height(), *lastLook});
    const auto& small = MYGRAPHDATA::graphicsState.smallFont;
    const int s = small.charh * 3 / 2;
    const platform::Rgb lightGrey = platform::rgb(225, 225, 225);
    // Paste's row is dark while the pointer is over it, and Cut's keeps the light grey of an item
    // not under the pointer.
    EXPECT_EQ(pixel(at.y + 2 * s + 2, at.x + 2), platform::rgb(30, 30, 30)) << "Paste inverted";
    EXPECT_EQ(pixel(at.y + 3 * s + 2, at.x + 2), lightGrey) << "Cut not";
    EXPECT_EQ(pixel(at.y + 4 * s, at.x + 2), kWhite) << "the separator above Undo";
    forms_testing::saveScreen("forms_popup_list");
}

TEST_F(PopupBox, ItemTextsThatCannotBeAList) {
    EXPECT_FATAL(POPUPBOX(kAt, "", "Paste;Undo", {.atPoint = true}),
                 "f-popUpBox/String must end with ;");
    EXPECT_FATAL(POPUPBOX(kAt, "", ";", {.atPoint = true}),
                 "f-popUpBox/String cannot only contain ;");
}

TEST_F(PopupBox, TooTallForTheWindowGoesToTheSelectionList) {
    std::string items;
    // Two hundred rows are taller than the window, so the selection list takes over, shows the
    // title, returns 0, and leaves no saved area behind.
    for (int k = 1; k <= 200; ++k) items += "Item " + std::to_string(k) + ";";
    EXPECT_EQ(POPUPBOX(kAt, "Many items", items, {.atPoint = true}), 0);
    EXPECT_EQ(modalTexts().back(), "Many items") << "the selection list stood in";
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);
}

// A light grey dialog with a blue title strip, its area saved first.
ScreenRect drawDialog(int top, int left) {
    const ScreenRect dialog{top, left, top + 120, left + 260};
    // The area is saved before drawing so MOVEDIALOG can put it back. The blue strip covers rows
    // 101 to 120 for a dialog at 100, the title rectangle the tests pass.
    SAVESCREENAREA(dialog);
    SETBACKCOLOUR(toolkit::kLightGrey);
    RECPLT(1, dialog);
    RECPLT(0, dialog);
    SETBACKCOLOUR(toolkit::kBlue);
    RECPLT(1, ScreenRect{top + 1, left + 1, top + 20, left + 259});
    SETFORECOLOUR(toolkit::kWhite);
    TXTPOS(top + 15, left + 8, "Moved by its title strip", 24, 1);
    SETFORECOLOUR(toolkit::kBlack);
    // Colours go back to black on white, so later drawing starts from the usual state.
    SETBACKCOLOUR(toolkit::kWhite);
    return dialog;
}

class MoveDialog : public forms_testing::FormsScreen {};

TEST_F(MoveDialog, AReleaseWhereThePressWasMovesNothing) {
    // 99 is set so the test can see MOVEDIALOG write 0.
    int top = 100, left = 100, moved = 99;
    ScreenRect dialog = drawDialog(top, left);
    const ScreenRect title{101, 101, 120, 359};
    const auto before = snapshot();
    // A release where the press was ends the drag with no move; the outline is erased and the
    // saved area stays.
    release(110, 150);
    MOVEDIALOG(title, dialog, EventRecord{EventCode::Click, 0, 110, 150}, top, left, moved);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(snapshot(), before) << "the outline is gone";
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 1) << "the dialog stays";

    // A click outside the title strip and a key event both leave moved 0 and the screen unchanged.
    MOVEDIALOG(title, dialog, EventRecord{EventCode::Click, 0, 300, 300}, top, left, moved);
    EXPECT_EQ(moved, 0) << "a press away from the title strip";
    MOVEDIALOG(title, dialog, EventRecord{EventCode::Key, 'A', 110, 150}, top, left, moved);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MoveDialog, DraggedAndDrawnAtItsNewPlace) {
    int top = 100, left = 100, moved = 0;
    ScreenRect dialog = drawDialog(top, left);
    const ScreenRect title{101, 101, 120, 359};
    move(115, 160);
    move(190, 260);
    release(190, 260);
    // The pointer goes from (110, 150) to (190, 260): 80 down and 110 across, so the dialog's top
    // is 180 and its left 210. moved is -1, and with update true the rectangle itself moves.
    MOVEDIALOG(title, dialog, EventRecord{EventCode::Click, 0, 110, 150}, top, left, moved, true);
    EXPECT_EQ(moved, -1);
    EXPECT_EQ(top, 180);
    EXPECT_EQ(left, 210);
    EXPECT_EQ(dialog, (ScreenRect{180, 210, 300, 470})) << "with update the rectangle moves";
    // The saved area is restored and popped, leaving the screen blank for the dialog to be drawn
    // again.
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0) << "the area under it was put back";
    EXPECT_TRUE(inkedPixels().empty()) << "the outline is gone with it";
    drawDialog(top, left);
    forms_testing::saveScreen("forms_dialog_moved");

    ScreenRect fixed = dialog;
    move(200, 260);
    release(200, 260);
    // Without the update flag the drag still reports -1, but the rectangle passed in stays where
    // it was.
    MOVEDIALOG(ScreenRect{181, 211, 200, 469}, fixed, EventRecord{EventCode::Click, 0, 190, 250},
               top, left, moved);
    EXPECT_EQ(moved, -1);
    EXPECT_EQ(fixed, dialog) << "without update the rectangle stays";
}

TEST_F(MoveDialog, ARedrawDuringTheDragCountsAsAMove) {
    int top = 100, left = 100, moved = 0;
    ScreenRect dialog = drawDialog(top, left);
    // A redraw queued before the drag ends it at once with moved -1, the position unchanged and
    // the saved area popped.
    redrawNow();
    MOVEDIALOG(ScreenRect{101, 101, 120, 359}, dialog, EventRecord{EventCode::Click, 0, 110, 150},
               top, left, moved);
    EXPECT_EQ(moved, -1);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);
}

}  // namespace
