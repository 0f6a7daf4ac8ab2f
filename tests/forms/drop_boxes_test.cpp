// Drop boxes: where the list drops, choosing by pointer, keys and wheel, what a
// press outside keeps, and the saved screen areas a page's drop box uses.
#include "forms/drop_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/forms_screen.h"
#include "support/list_screen.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/support/text_check.h"

namespace {

using namespace IOTOOLSLIB;
using namespace list_testing;
namespace KeyCode = toolkit::KeyCode;
namespace EventCode = toolkit::EventCode;

const char* const kModels[] = {"Log-normal", "Log-Pearson III", "GEV", "Generalised Pareto",
                               "Gumbel"};

class DropBoxes : public ListScreen {
  protected:
    // A drop box of the five models (or the first n strings of a longer
    // list) with string chosen selected, at (top, 100), drawn closed.
    static ListRecord dropBox(int top, int chosen = 2, int n = 5) {
        ListRecord list = makeList(n, 0, 20, {}, top);
        list.mode = 1;
        for (int k = 1; k <= n; ++k)
            list.strings[k] = k <= 5 ? kModels[k - 1] : "Model " + std::to_string(k);
        if (chosen > 0) list.selected[chosen] = 1;
        DRAWLISTBOX(list, true);
        return list;
    }
    static int savedAreas() { return MYSAVESCREEN::savedScreenStack.count; }
};

TEST_F(DropBoxes, TheListDropsWhereThereIsRoom) {
    const int row = font().h + 2;
    const int H = MYGRAPHDATA::graphicsState.H;

    const ListRecord high = dropBox(100);
    EXPECT_TRUE(high.canDrop);
    EXPECT_EQ(high.frameRect.top, 100 + row) << "below the field";
    EXPECT_EQ(high.visibleRows, 5);
    EXPECT_TRUE(high.hasScrollBar) << "a dropped list shows at most its strings: always a bar";

    const ListRecord low = dropBox(H - 2 * row);
    EXPECT_EQ(low.frameRect.top, H - 2 * row - 5 * row - 3) << "above the field, near the bottom";
    EXPECT_EQ(low.frameRect.bottom, H - 2 * row - 3);

    // Too many strings for the room below: the list goes where there is more.
    const ListRecord up = dropBox(H - 12 * row, 2, 60);
    const int above = (H - 12 * row) / row - 3;
    EXPECT_EQ(up.visibleRows, std::min(60, above));
    EXPECT_EQ(up.frameRect.bottom, H - 12 * row - 3);
    const ListRecord down = dropBox(4 * row, 2, 60);
    EXPECT_EQ(down.visibleRows, std::min(60, (H - 5 * row) / row));
    EXPECT_EQ(down.frameRect.top, 5 * row);

    // Neither above nor below room for three rows: the box cannot drop, and
    // a press on it only sounds the bell.
    MYGRAPHDATA::graphicsState.H = 8 * row;
    ListRecord cramped = dropBox(5 * row);
    MYGRAPHDATA::graphicsState.H = H;
    EXPECT_FALSE(cramped.canDrop);
    const int beepsBefore = beeps();
    EXPECT_EQ(pressDropBox(cramped, false), DropBoxPress::NoRoom);
    EXPECT_EQ(beeps(), beepsBefore + 1);
}

TEST_F(DropBoxes, ChoosingWithThePointer) {
    ListRecord list = dropBox(100);
    const auto before = snapshot();
    // The pointer passes over Gumbel; the press chooses GEV.
    const ScreenPoint gumbel = cell(list, 5, 3), gev = cell(list, 3, 3);
    move(gumbel.y, gumbel.x);
    press(gev.y, gev.x);
    int cancelled = 1;
    EDITDROPBOX(list, cancelled);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(FINDSELECTEDITEM(list), 3);
    EXPECT_EQ(list.selected[5], 0) << "one string stays selected";
    EXPECT_EQ(savedAreas(), 0) << "the area under the list is put back";
    const auto after = snapshot();
    int changedOutsideTheField = 0;
    const int width = buffer().width();
    for (std::size_t i = 0; i < after.size(); ++i) {
        const ScreenPoint p{static_cast<int>(i) / width, static_cast<int>(i) % width};
        if (after[i] != before[i] && !INSIDE(p, list.dropFieldRect)) ++changedOutsideTheField;
    }
    EXPECT_EQ(changedOutsideTheField, 0);
}

TEST_F(DropBoxes, APressOutsideKeepsTheChoiceFromBefore) {
    ListRecord list = dropBox(100);
    const ScreenPoint gumbel = cell(list, 5, 3);
    move(gumbel.y, gumbel.x);
    press(list.frameRect.bottom + 50, list.frameRect.right + 50);
    int cancelled = 1;
    EDITDROPBOX(list, cancelled);
    EXPECT_EQ(FINDSELECTEDITEM(list), 2);
    EXPECT_EQ(cancelled, 0);

    redrawNow();
    EDITDROPBOX(list, cancelled);
    EXPECT_EQ(cancelled, -1) << "a redraw event closes it";

    EDITDROPBOX(list, cancelled);
    EXPECT_EQ(FINDSELECTEDITEM(list), 2) << "nobody to answer: the choice from before";
    EXPECT_EQ(savedAreas(), 0);
}

TEST_F(DropBoxes, KeysAndTheWheel) {
    const struct {
        int chosen;
        std::vector<int> keys;
        int result;
        const char* why;
    } cases[] = {
        {5, {KeyCode::Down}, 1, "Down on the last string selects the first"},
        {1, {KeyCode::Up}, 5, "Up on the first selects the last"},
        {2, {KeyCode::Down, KeyCode::Down}, 4, "Enter takes the string highlighted"},
    };
    for (const auto& c : cases) {
        ListRecord list = dropBox(100, c.chosen);
        for (int k : c.keys) key(k);
        key(KeyCode::Enter);
        int cancelled = 0;
        EDITDROPBOX(list, cancelled);
        EXPECT_EQ(FINDSELECTEDITEM(list), c.result) << c.why;
    }

    // The wheel (at the pointer) outside the rows counts as Down and Up;
    // inside, it does nothing.
    ListRecord list = dropBox(100, 1);
    move(20, 20);
    otherEvent(EventCode::WheelTowards, 20, 20);
    otherEvent(EventCode::WheelTowards, 20, 20);
    otherEvent(EventCode::WheelAway, 20, 20);
    const ScreenPoint inside = cell(list, 2, 3);
    move(inside.y, inside.x);
    otherEvent(EventCode::WheelTowards, inside.y, inside.x);
    key(KeyCode::Enter);
    int cancelled = 0;
    EDITDROPBOX(list, cancelled);
    EXPECT_EQ(FINDSELECTEDITEM(list), 2);
}

TEST_F(DropBoxes, ALongListScrollsTheChoiceIntoView) {
    ListRecord list = dropBox(100, 1, 60);
    ASSERT_TRUE(list.hasScrollBar);
    key(KeyCode::Up);  // round to the last string
    key(KeyCode::Enter);
    int cancelled = 0;
    EDITDROPBOX(list, cancelled);
    EXPECT_EQ(FINDSELECTEDITEM(list), 60);
    EXPECT_EQ(list.firstShown, 60 - list.visibleRows + 1);

    // The scroll bar scrolls without choosing.
    ListRecord again = dropBox(100, 1, 60);
    press(again.downRect.bottom - 2, again.downRect.left + 3);
    press(again.downRect.bottom - 2, again.downRect.left + 3);
    key(KeyCode::Enter);
    EDITDROPBOX(again, cancelled);
    EXPECT_EQ(again.firstShown, 3);
    EXPECT_EQ(FINDSELECTEDITEM(again), 1);
}

TEST_F(DropBoxes, TinyAndEmptyListsOpenAndClose) {
    for (int n = 0; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ListRecord list = dropBox(100, n > 0 ? 1 : 0, n);
        EXPECT_TRUE(list.hasScrollBar) << "the strings exactly fit";
        key(KeyCode::Down);
        key(KeyCode::Enter);
        int cancelled = 0;
        EDITDROPBOX(list, cancelled);
        EXPECT_EQ(FINDSELECTEDITEM(list), n == 0 ? 0 : n == 1 ? 1 : 2);
    }
}

// On a dialog every pass of the form manager saves the area under the
// dialog; a changed drop box starts a new pass. The press puts the area of
// the pass that ends back, so any number of changes keeps one entry.
TEST_F(DropBoxes, ChangesOnADialogKeepTheSavedAreasInStep) {
    ListRecord list = dropBox(200, 1);
    const ScreenRect dialog{150, 50, 400, 500};
    SAVESCREENAREA(dialog);
    for (int change = 1; change <= 25; ++change) {
        key(KeyCode::Down);
        key(KeyCode::Enter);
        ASSERT_EQ(pressDropBox(list, true), DropBoxPress::Changed) << change;
        SAVESCREENAREA(dialog);  // the page laid out again
        ASSERT_EQ(savedAreas(), 1) << change;
    }
    key(KeyCode::Enter);
    EXPECT_EQ(pressDropBox(list, true), DropBoxPress::Unchanged);
    EXPECT_EQ(savedAreas(), 1);
    redrawNow();
    EXPECT_EQ(pressDropBox(list, true), DropBoxPress::Redraw);
    EXPECT_EQ(savedAreas(), 1) << "a redraw leaves the dialog's area to the form manager";
    key(KeyCode::Down);
    key(KeyCode::Enter);
    EXPECT_EQ(pressDropBox(list, false), DropBoxPress::Changed);
    EXPECT_EQ(savedAreas(), 1) << "a window form saves no area under itself";
}

TEST_F(DropBoxes, TheClosedFieldActiveAndNot) {
    ListRecord list = dropBox(100, 3);
    const ScreenRect& field = list.dropFieldRect;
    EXPECT_EQ(pixel(field.top + 2, field.right - 2), testing_support::kWhite);
    EXPECT_EQ(pixel(field.top, field.left + 3), testing_support::kBlack) << "a sunken top edge";
    EXPECT_EQ(toolkit_testing::textMismatch("GEV", field.top + font().a + 1,
                                            field.left + font().w / 2 + 1, 0, false, false, 0),
              0);
    FILLDROPBOX(list, false);
    EXPECT_EQ(pixel(field.top + 2, field.right - 2), platform::rgb(225, 225, 225));
    forms_testing::saveScreen("forms_drop_box_closed");
}

}  // namespace
