// The Rescale dialog: its fields edited by scripted clicks and keys, the range
// checks, a redraw during an edit, a refused number and the drag.
#include "toolkit/axis_rescale.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/host_path.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/text_check.h"
#include "toolkit/test_interface.h"
#include "toolkit/widget_groundwork.h"

namespace {

using namespace testing_support;
namespace KeyCode = toolkit::KeyCode;

// Where the dialog puts things in the large font, worked out by hand from its
// box (H / 4, W - 24 w - w - 1).
struct RescaleLayout {
    int top, left;
    Font f;
    RescaleLayout() : f(HeadlessScreen::font()) {
        top = f.H / 4;
        left = f.W - 24 * f.w - f.w - 1;
    }
    // Field k (0 x min, 1 x max, 2 x title, 3 y min, 4 y max, 5 y title): a
    // point inside it, at its first character.
    ScreenPoint field(int k) const {
        int y = top + 3 * f.h + (k + 1) * (3 * f.h / 2) + (k >= 3 ? 2 * f.h : 0);
        return ScreenPoint{y - 2, left + f.w + 7 * f.w + 2};
    }
    ScreenPoint ok() const {
        const int okTop = field(5).y + 2 + f.s;
        return ScreenPoint{okTop + f.s / 2, (2 * left + 24 * f.w) / 2};
    }
    ScreenPoint strip() const { return ScreenPoint{top + 4, left + 10}; }
};

class AxisRescale : public HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        at_ = RescaleLayout();
    }
    // Types a new text into field k: the editor clears it with Escape first.
    static void retype(const ScreenPoint& at, const std::string& text) {
        click(at.y, at.x);
        key(KeyCode::Escape);
        for (char c : text) key(static_cast<unsigned char>(c));
    }
    PlotScaling scaling_{1.0, 1.0, 0.0, 0.0, 10.0, 100.0};
    // Titles as wide as the number fields, so that the dialog holds them.
    std::string xlabel_ = textio::padTo("AEP 1 in Y", 14);
    std::string ylabel_ = textio::padTo("Flow (m3/s)", 14);
    RescaleLayout at_;
};

TEST_F(AxisRescale, FieldsEditedInTurnThenOkRescales) {
    toolkit::test_interface::setEventObserver([](int, const ScreenPoint&, int) {
        static bool saved = false;
        if (!saved) HeadlessScreen::saveScreen("toolkit_rescale_dialog");
        saved = true;
    });
    const auto before = snapshot();
    retype(at_.field(0), "2");
    // A click on another field ends the first edit and goes straight into it.
    retype(at_.field(4), "50");
    retype(at_.field(2), "Probability");
    key(KeyCode::Tab);
    click(at_.ok().y, at_.ok().x);
    GPEDT(scaling_, xlabel_, ylabel_, 400, 300);
    toolkit::test_interface::setEventObserver(nullptr);
    EXPECT_DOUBLE_EQ(scaling_.xmin, 2.0);
    EXPECT_DOUBLE_EQ(scaling_.ymax, 50.0);
    EXPECT_DOUBLE_EQ(scaling_.xscale, 400.0 / 8.0);
    EXPECT_DOUBLE_EQ(scaling_.yscale, 300.0 / 50.0);
    EXPECT_EQ(xlabel_, textio::padTo("Probability", 14));
    EXPECT_EQ(snapshot(), before) << "the area under the dialog is back";
}

TEST_F(AxisRescale, EqualEndsAreRefusedAndTheDialogStays) {
    retype(at_.field(1), "0");
    key(KeyCode::Enter);  // ends the edit
    key(KeyCode::Enter);  // OK: refused on the bottom line
    click(5, 5);          // acknowledges the message
    retype(at_.field(1), "20");
    key(KeyCode::Enter);
    key(KeyCode::Enter);
    GPEDT(scaling_, xlabel_, ylabel_, 400, 300);
    EXPECT_DOUBLE_EQ(scaling_.xmax, 20.0);
    EXPECT_DOUBLE_EQ(scaling_.xscale, 20.0);

    // Nobody acknowledges: the message is reported, then the dialog.
    scaling_.ymin = scaling_.ymax;
    key(KeyCode::Enter);
    GPEDT(scaling_, xlabel_, ylabel_, 400, 300);
    ASSERT_GE(modalTexts().size(), 2u);
    EXPECT_EQ(modalTexts()[modalTexts().size() - 2], "Ymax must exceed Ymin");
    EXPECT_EQ(modalTexts().back(), "Rescale");
}

TEST_F(AxisRescale, RedrawDuringAnEditKeepsTheOldValue) {
    retype(at_.field(0), "7");
    redraw();
    key(KeyCode::Enter);
    GPEDT(scaling_, xlabel_, ylabel_, 400, 300);
    EXPECT_DOUBLE_EQ(scaling_.xmin, 0.0);
    EXPECT_DOUBLE_EQ(scaling_.xscale, 40.0) << "confirmed after the redraw";
}

TEST_F(AxisRescale, AKeyWithThePointerOnOkConfirms) {
    move(at_.ok().y, at_.ok().x);
    key('a');
    GPEDT(scaling_, xlabel_, ylabel_, 400, 300);
    EXPECT_DOUBLE_EQ(scaling_.xscale, 40.0);
    EXPECT_TRUE(modalTexts().empty());
}

TEST_F(AxisRescale, ATextThatIsNoNumberIsRefusedAndTheValueKept) {
    retype(at_.field(3), "1O");
    key(KeyCode::Tab);
    answerDialog();
    retype(at_.field(4), " 1 000 ");  // blanks are ignored
    key(KeyCode::Tab);
    key(KeyCode::Enter);
    GPEDT(scaling_, xlabel_, ylabel_, 400, 300);
    EXPECT_EQ(lastDialogMessage(), "Error in field: \"Y Min\"");
    EXPECT_DOUBLE_EQ(scaling_.ymin, 0.0);
    EXPECT_DOUBLE_EQ(scaling_.ymax, 1000.0);
}

TEST_F(AxisRescale, TheTitleStripDragsTheDialog) {
    const auto before = snapshot();
    const ScreenPoint from = at_.strip();
    press(from.y, from.x);
    move(from.y + 100, from.x - 300);
    release(from.y + 100, from.x - 300);
    // The dialog now 100 lower and 300 further left: its OK box moved with it.
    click(at_.ok().y + 100, at_.ok().x - 300);
    GPEDT(scaling_, xlabel_, ylabel_, 400, 300);
    EXPECT_DOUBLE_EQ(scaling_.xscale, 40.0);
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
