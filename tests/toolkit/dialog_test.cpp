// GETDIALOG, BUTTON, INBUT, DRWCIRCLE driven by scripted events.
#include "toolkit/dialog.h"

#include <gtest/gtest.h>

#include "toolkit/radio_buttons.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/test_interface.h"
#include "toolkit/text_boxes.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace {

using namespace testing_support;
using toolkit::test_interface::dialogHistory;
namespace KeyCode = toolkit::KeyCode;

// shown() returns the layout of the most recent dialog: its box, OK box and button positions,
// taken from the recorded history.
class DialogTest : public HeadlessScreen {
  protected:
    const toolkit::test_interface::DialogShown& shown() { return dialogHistory().back(); }
};

TEST_F(DialogTest, ListsWithoutButtonsGiveChoiceZero) {
    // None of these lists draws a button, and each is expected to give choice 0. Starting choice
    // at -5 proves the value is written rather than left as it was.
    for (const char* list : {";", "x", ";  "}) {
        key(KeyCode::Enter);
        int choice = -5;
        GETDIALOG("A message", list, 0.2f, 0.2f, choice);
        EXPECT_EQ(choice, 0) << list;
        EXPECT_TRUE(shown().buttonPositions.empty()) << list;
    }
}

TEST_F(DialogTest, FirstLetterSelectsAndEnterConfirms) {
    struct Case {
        const char* list;
        int key;
        int expected;
    } cases[] = {
        {"Yes;No;", 'n', 2},    {"Yes;No;", 'N', 2},       {"Yes;No;", 'y', 1},
        {"Save;Skip;", 's', 2},  // two labels of one letter: the later one ends selected
        {"Yes;No;", 'x', 1},    {"Yes;No;", 'n' + 256, 2},  // only the low 8 bits count
    };
    // The key is queued before Enter. A letter selects the label with that first letter, in either
    // case, and Enter confirms. With "Save;Skip;" both labels match 's' and the second wins. 'x'
    // matches nothing, so the first label stays selected. 'n' + 256 = 366, whose low 8 bits are
    // 110, the code of 'n'.
    for (const auto& c : cases) {
        key(c.key);
        key(KeyCode::Enter);
        int choice = 0;
        GETDIALOG("Question", c.list, 0.2f, 0.2f, choice);
        EXPECT_EQ(choice, c.expected) << c.list << " key " << c.key;
    }
}

TEST_F(DialogTest, ClickOnButtonThenOk) {
    // First a drawing to learn the layout, answered by the empty script.
    int choice = 0;
    GETDIALOG("Pick one", "One;Two;Three;", 0.2f, 0.2f, choice);
    const auto layout = shown();
    const Font f = font();
    const ScreenPoint third = layout.buttonPositions[2];
    // This gives the radio button's centre row: baseline minus ascent plus half of max(12, h). For
    // example, y = 200, a = 10 and h = 16 give 200 - 10 + 8 = 198.
    const int cy = third.y - f.a + std::max(12, f.h) / 2;
    click(cy, third.x);
    // The second click lands in the middle of the OK box, which confirms the third button selected
    // just before.
    click((layout.okBox.top + layout.okBox.bottom) / 2,
          (layout.okBox.left + layout.okBox.right) / 2);
    GETDIALOG("Pick one", "One;Two;Three;", 0.2f, 0.2f, choice);
    EXPECT_EQ(choice, 3);
    EXPECT_EQ(pending(), 1u);  // the release of the OK press is left for the next loop
}

TEST_F(DialogTest, ScreenUnderTheDialogIsPutBack) {
    const auto before = snapshot();
    key('n');
    key(KeyCode::Enter);
    int choice = 0;
    GETDIALOG("Line one&Line two", "Yes;No;", 0.3f, 0.1f, choice);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DialogTest, ClickOnFrameOrOutsideBeepsAndChangesNothing) {
    int choice = 0;
    GETDIALOG("Pick", "Yes;No;", 0.2f, 0.2f, choice);
    const auto box = shown().box;
    // Counting starts after the first dialog. The expected beeps are one from drawing the second
    // dialog plus one for each of the two clicks that miss.
    const int beepsAtDraw = 1;
    const int start = beeps();
    // This point is inside the box's outer edge but within its 3-pixel frame.
    click(box.top + 1, box.left + 10);  // the 3-pixel frame counts as outside
    click(box.bottom + 20, box.right + 20);
    key(KeyCode::Enter);
    GETDIALOG("Pick", "Yes;No;", 0.2f, 0.2f, choice);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(beeps() - start, beepsAtDraw + 2);
}

TEST_F(DialogTest, RedrawStartsTheSelectionAgainAtTheFirstLabel) {
    key('n');
    // A redraw between the key and Enter drops the selection made by 'n', so Enter confirms the
    // first label.
    redraw();
    key(KeyCode::Enter);
    int choice = 0;
    GETDIALOG("Pick", "Yes;No;", 0.2f, 0.2f, choice);
    EXPECT_EQ(choice, 1);
}

TEST_F(DialogTest, SizeFollowsTheLongestLineAndLabel) {
    const Font f = font();
    struct Case {
        const char* message;
        const char* list;
        int g;
        int lines, labels;
    } cases[] = {
        {"", ";", 4, 0, 0},                       // blank message: width measure 4, no lines
        {"Short", ";", 4, 1, 0},                  // 5 - 3 = 2, at least 4
        {"A line of twenty chr", ";", 17, 1, 0},  // 20 - 3
        {"A&", ";", 4, 2, 0},                     // a second, empty line
        {"Hi", "Averyveryverylonglabel;B;", 22, 1, 2},
    };
    for (const auto& c : cases) {
        int choice = 0;
        GETDIALOG(c.message, c.list, 0.2f, 0.2f, choice);
        const auto box = shown().box;
        // Y and X round the placement fractions to the nearest pixel. The box spans X - 3 to X +
        // (g + 5)*wb + h/2 across, and Y - 3 to Y + 3h + (lines + labels)*s down. For example, "A
        // line of twenty chr" has 20 characters, so g is 17 and the right edge is X + 22*wb + h/2.
        const int Y = static_cast<int>(f.H * 0.2f + 0.5f), X = static_cast<int>(f.W * 0.2f + 0.5f);
        EXPECT_EQ(box.top, Y - 3) << c.message;
        EXPECT_EQ(box.left, X - 3) << c.message;
        EXPECT_EQ(box.right, X + (c.g + 5) * f.wb + f.h / 2) << c.message;
        EXPECT_EQ(box.bottom, Y + 3 * f.h + (c.lines + c.labels) * f.s) << c.message;
    }
}

TEST_F(DialogTest, LowPlacementIsPushedBackOntoTheScreen) {
    const Font f = font();
    int choice = 0;
    GETDIALOG("Near the bottom", ";", 0.99f, 0.99f, choice);
    const auto box = shown().box;
    EXPECT_EQ(box.bottom, f.H - 3);
    EXPECT_EQ(box.right, f.W - 3);
    // "Near the bottom" has 15 characters, so g = 12, with one line and no labels. The shift keeps
    // the box's size: its edges stay w + 3 and h + 3 apart, as when it is placed freely.
    const int h = 3 * f.h + 1 * f.s;
    const int w = (12 + 5) * f.wb + f.h / 2;
    EXPECT_EQ(box.bottom - box.top, h + 3);
    EXPECT_EQ(box.right - box.left, w + 3);
}

TEST_F(DialogTest, FifteenLinesAreAccepted) {
    int choice = 0;
    // Fifteen lines at the origin draw without a stop, so the history holds only this one dialog.
    GETDIALOG("1&2&3&4&5&6&7&8&9&10&11&12&13&14&15", ";", 0.0f, 0.0f, choice);
    EXPECT_EQ(dialogHistory().size(), 1u);
}

TEST_F(DialogTest, FaultyListsAndMessagesEndTheProgramWithTheirText) {
    struct Case {
        const char* message;
        const char* list;
        const char* text;
    } cases[] = {
        {"1&2&3&4&5&6&7&8&9&10&11&12&13&14&15&16", ";", "f-dialog/More than maxtop title lines"},
        {"Q", ";Yes;", "f-dialog/Dialog string empty"},
        {"Q", "Yes;;No;", "f-dialog/Dialog string empty"},
        {"Q", "Yes;No", "f-dialog/Dialog string must end with ;"},
        {"Q", "   ", "f-dialog/Dialog string must end with ;"},
        {"Q", "A;B;C;D;E;F;G;", "f-dialog/Too many buttons"},
    };
    // Each case starts a fresh screen. The stop's text is itself shown as a dialog, so it is the
    // last entry in the history.
    for (const auto& c : cases) {
        startScreen();
        int choice = 0;
        try {
            GETDIALOG(c.message, c.list, 0.2f, 0.2f, choice);
            ADD_FAILURE() << "no stop for " << c.list;
        } catch (const Stopped& stop) {
            EXPECT_NE(stop.status, 0);
            ASSERT_FALSE(dialogHistory().empty());
            EXPECT_EQ(dialogHistory().back().message, c.text);
        }
    }
}

TEST_F(DialogTest, SixLabelsAreAccepted) {
    key('F');
    key(KeyCode::Enter);
    int choice = 0;
    // Six labels are accepted, and 'F' selects the sixth.
    GETDIALOG("Six", "A;B;C;D;E;F;", 0.2f, 0.2f, choice);
    EXPECT_EQ(choice, 6);
}

TEST_F(DialogTest, RadioButtonHitTest) {
    const Font f = font();
    const ScreenPoint at{100, 200};
    const int a = std::max(12, f.h);
    // The hit area is a circle of radius a/3 around the centre, and its edge counts as inside.
    // With h = 16, a is 16 and r is 5: x + 5 hits and x + 6 misses.
    const int cy = at.y - f.a + a / 2, r = a / 3;
    EXPECT_TRUE(INBUT(at, {cy, at.x}));
    EXPECT_TRUE(INBUT(at, {cy, at.x + r}));
    EXPECT_FALSE(INBUT(at, {cy, at.x + r + 1}));
    EXPECT_FALSE(INBUT(at, {cy - r - 1, at.x}));
}

TEST_F(DialogTest, SelectedButtonHasAFilledCentre) {
    const Font f = font();
    const ScreenPoint at{100, 200};
    const int cy = at.y - f.a + std::max(12, f.h) / 2;
    // Both calls draw at the same point, so only the selection flag can change the centre pixel.
    BUTTON(at, false);
    const auto centreOff = pixel(cy, at.x);
    BUTTON(at, true);
    EXPECT_NE(pixel(cy, at.x), centreOff);
}

TEST_F(DialogTest, CircleOfRadiusZeroIsOnePixel) {
    const auto before = snapshot();
    // Radius 0 changes exactly one pixel. The snapshot is row-major with width font().W, so (50,
    // 60) is at index 50*W + 60. A negative radius draws nothing.
    DRWCIRCLE(50, 60, 0, false);
    const auto after = snapshot();
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    EXPECT_EQ(changed, 1);
    EXPECT_NE(pixel(50, 60), before[50 * font().W + 60]);
    DRWCIRCLE(50, 60, -1, true);
    EXPECT_EQ(snapshot(), after);
}

}  // namespace

namespace {

using namespace testing_support;

// The observer fills this list with one centre pixel per radio button, read while the dialog is
// still on screen.
std::vector<std::uint32_t> centresAtEnter;

// At the Enter that confirms, the centres of the two radio buttons.
void watchButtons(int type, const ScreenPoint&, int key) {
    // The observer records only one event type and key, which its comment ties to the confirming
    // Enter. Every other event returns at once, so the list gets one pixel per button.
    if (type != 2 || key != 150) return;
    const auto& shown = toolkit::test_interface::dialogHistory().back();
    const Font f = HeadlessScreen::font();
    for (const ScreenPoint& at : shown.buttonPositions) {
        const int cy = at.y - f.a + std::max(12, f.h) / 2;
        centresAtEnter.push_back(HeadlessScreen::pixel(cy, at.x));
    }
}

using DialogScreen = HeadlessScreen;

TEST_F(DialogScreen, TheSelectedButtonIsFilledWhileTheDialogIsShown) {
    centresAtEnter.clear();
    // The observer is installed only for this dialog and removed afterwards, so later tests run
    // without it.
    toolkit::test_interface::setEventObserver(&watchButtons);
    key('n');
    key(KeyCode::Enter);
    int choice = 0;
    GETDIALOG("Question", "Yes;No;", 0.2f, 0.2f, choice);
    toolkit::test_interface::setEventObserver(nullptr);
    EXPECT_EQ(choice, 2);
    // The unselected Yes centre is expected white and the selected No centre black.
    EXPECT_EQ(centresAtEnter, (std::vector<std::uint32_t>{0xFFFFFFu, 0x000000u}));
}

}  // namespace
