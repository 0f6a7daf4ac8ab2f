// List boxes and tables: geometry and the thumb, drawing, the faults the
// drawing and the editor stop on, selections, check boxes, in-place edits and
// where Tab, Enter, Up, Down, F5 and F8 take the edit.
#include "forms/list_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/forms_screen.h"
#include "support/list_screen.h"
#include "textio/fixed_format.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/text_check.h"

namespace {

using namespace IOTOOLSLIB;
using namespace list_testing;
using detail::EventUsedUp;
using testing_support::kBlack;
using testing_support::kWhite;
namespace KeyCode = toolkit::KeyCode;
namespace EventCode = toolkit::EventCode;

// These are the backgrounds the highlight styles draw: grey 190 behind a selected row, and grey
// 225 behind an inactive list and for styles 2 and 3.
const platform::Rgb kGrey190 = platform::rgb(190, 190, 190);
const platform::Rgb kLightGrey = platform::rgb(225, 225, 225);

// The observed-values table of the data editor: number, mark, value, year.
const char* const kObservedTemplate = "#     |%      |               |";
const char* const kObservedHeader = "Number Exclude           Value Year";

// Lays out a row to match the template. The number fills columns 1 to 6 and the mark sits at
// column 11, inside the check-box column. The value takes columns 16 to 30 with 3 decimals and the
// year 32 to 35, and the row is padded to FieldTextWidth.
std::string observedRow(int k, char mark, double value, int year) {
    return textio::padTo(textio::fieldI(k, 6) + "    " + mark + "    " +
                             textio::fieldF(value, 15, 3) + " " + textio::fieldI(year, 4),
                         FieldTextWidth);
}

class ListBoxes : public ListScreen {
  protected:
    // An observed-values table of n rows in a box of rows page lines.
    static ListRecord observedTable(int n, int rows) {
        ListRecord list =
            makeList(n, rows, 40, {.tableTemplate = kObservedTemplate, .header = kObservedHeader});
        // Strings count from 1. Row k holds mark x, value 100 k and year 1950 + k.
        for (int k = 1; k <= n; ++k) list.strings[k] = observedRow(k, 'x', 100.0 * k, 1950 + k);
        return list;
    }
};

// --- geometry --------------------------------------------------------------------

TEST_F(ListBoxes, AListThatExactlyFitsStillShowsItsScrollBar) {
    // Six strings in six lines fit exactly yet still get a scroll bar, while the five-string list
    // below gets none.
    ListRecord fits = makeList(6, 6, 20);
    DRAWLISTBOX(fits, true);
    EXPECT_TRUE(fits.hasScrollBar);
    EXPECT_EQ(fits.sliderRect.top, fits.trackRect.top) << "the thumb fills the track";
    EXPECT_EQ(fits.sliderRect.bottom, fits.trackRect.bottom);

    ListRecord room = makeList(5, 6, 20);
    DRAWLISTBOX(room, true);
    EXPECT_FALSE(room.hasScrollBar);

    // A table's header takes one of the page lines: 6 strings in 6 lines
    // still have a scroll bar and the thumb shows 5 of 6.
    ListRecord table = makeList(6, 6, 20, {.tableTemplate = "#  |    |", .header = "No Text"});
    // The header costs a line, so 5 rows show, maxFirstShown is 6 - 5 + 1 = 2, and the thumb ends
    // 5 / 6 of the way down the track.
    DRAWLISTBOX(table, true);
    const Font f = font();
    EXPECT_TRUE(table.isTable);
    EXPECT_EQ(table.headerHeight, f.h + 2);
    EXPECT_EQ(table.visibleRows, 5);
    EXPECT_EQ(table.maxFirstShown, 2);
    const int track = table.trackRect.bottom - table.trackRect.top;
    EXPECT_EQ(table.sliderRect.bottom, table.trackRect.top + 5 * track / 6);
}

TEST_F(ListBoxes, TheGeometryOfABox) {
    // The arguments are strings, rows and width in characters, then the frame's top and left. With
    // a font 8 pixels wide, t would be 60 + 12 + 200 = 272.
    ListRecord list = makeList(30, 8, 25, {}, 120, 60);
    DRAWLISTBOX(list, true);
    const Font f = font();
    const int bottom = 120 + 8 * (f.h + 2);
    const int t = 60 + (3 * f.w) / 2 + 25 * f.w;  // the rows' text ends here
    // The rows sit 1 pixel inside the frame, and the frame runs 2 character widths past t for the
    // bar. Its arrows are 2 widths square at each end, with the track between them, and
    // maxFirstShown is 30 - 8 + 1.
    EXPECT_EQ(list.rowsRect, (ScreenRect{121, 61, bottom, t - 1}));
    EXPECT_EQ(list.frameRect, (ScreenRect{120, 60, bottom, t + 2 * f.w}));
    EXPECT_EQ(list.upRect, (ScreenRect{120, t, 120 + 2 * f.w, t + 2 * f.w}));
    EXPECT_EQ(list.downRect, (ScreenRect{bottom - 2 * f.w, t, bottom, t + 2 * f.w}));
    EXPECT_EQ(list.trackRect, (ScreenRect{120 + 2 * f.w, t, bottom - 2 * f.w, t + 2 * f.w}));
    EXPECT_EQ(list.maxFirstShown, 23);
}

TEST_F(ListBoxes, ASelectedStringBelowTheWindowScrollsIntoView) {
    const struct {
        int selected, firstShown;
        const char* why;
    } cases[] = {
        {12, 12, "the selected string becomes the first row"},
        {20, 16, "no further than the last window"},
        {3, 1, "already in the window: no scrolling"},
    };
    // Each case draws 20 strings in 5 rows with one string selected. The window can start no later
    // than string 20 - 5 + 1 = 16.
    for (const auto& c : cases) {
        ListRecord list = makeList(20, 5, 20);
        list.selected[c.selected] = 1;
        DRAWLISTBOX(list, true);
        EXPECT_EQ(list.firstShown, c.firstShown) << c.why;
    }
}

// The thumb spans the strings shown: top track top + (first - 1) x height / n,
// bottom track top + last x height / n, integer division.
TEST_F(ListBoxes, ThumbArithmetic) {
    ListRecord list = makeList(0, 0, 20);
    // With a 100-pixel track, the first case gives a top of 200 + 0 x 100 / 10 = 200 and a bottom
    // of 200 + 5 x 100 / 10 = 250. The 1100-string case gives a top of 200 + 108000 / 1100 = 298
    // after integer division.
    list.trackRect = {200, 300, 300, 316};  // 100 pixels high
    const struct {
        int n, r, firstShown;
        int top, bottom;
        const char* why;
    } cases[] = {
        {10, 5, 1, 200, 250, "the first half"},
        {10, 5, 6, 250, 300, "the second half"},
        {10, 5, 9, 250, 300, "firstShown cut to maxFirstShown 6"},
        {3, 3, 1, 200, 300, "exactly fits: the whole track"},
        {1100, 20, 1081, 298, 300, "the last window of 1100 strings: 1080 x 100 / 1100"},
        {0, 0, 1, 200, 300, "no strings: the whole track, without dividing by zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        list.nStrings = c.n;
        list.visibleRows = c.r;
        list.firstShown = c.firstShown;
        // This is the value the drawing would set, never below 1, so an empty list keeps a valid
        // window.
        list.maxFirstShown = std::max(1, c.n - c.r + 1);
        const ScreenRect thumb = detail::thumbRect(list);
        EXPECT_EQ(thumb.top, c.top);
        EXPECT_EQ(thumb.bottom, c.bottom);
        // The thumb is inset 2 pixels from each side of the track, which runs from 300 to 316.
        EXPECT_EQ(thumb.left, 302);
        EXPECT_EQ(thumb.right, 314);
    }

    // Dragging: firstShown = (y - top) x (n - r) / height + 1, at most
    // maxFirstShown, y clamped to the track.
    list.nStrings = 1100;
    list.visibleRows = 20;
    list.maxFirstShown = 1081;
    // (250 - 200) x 1080 / 100 + 1 = 541. A y of 100 clamps to the top and gives 1, and 400 clamps
    // to the bottom, giving 100 x 1080 / 100 + 1 = 1081.
    EXPECT_EQ(detail::draggedFirstShown(list, 250), 541);
    EXPECT_EQ(detail::draggedFirstShown(list, 100), 1);
    EXPECT_EQ(detail::draggedFirstShown(list, 400), 1081);
    list.visibleRows = 1100;
    EXPECT_EQ(detail::draggedFirstShown(list, 250), 1) << "all strings fit";
}

// Boxes of about two rows have a track of no height or less: they draw and
// take presses without dividing by it.
TEST_F(ListBoxes, BoxesTooShortForATrack) {
    const Font f = font();
    for (int rows = 1; rows <= 3; ++rows) {
        SCOPED_TRACE(rows);
        ListRecord list = makeList(rows + 4, rows, 20);
        DRAWLISTBOX(list, true);
        const int height = list.trackRect.bottom - list.trackRect.top;
        // The height is the rows of f.h + 2 pixels, less the two arrows of 2 font widths each.
        EXPECT_EQ(height, rows * (f.h + 2) - 4 * f.w);
        if (height <= 0) {
            EXPECT_LT(list.sliderRect.bottom, list.sliderRect.top) << "no thumb";
            EXPECT_EQ(detail::draggedFirstShown(list, list.trackRect.top), list.firstShown);
        }
        // This is a press near the bottom of the down arrow. The check is skipped when the point
        // also lies inside the up arrow, since the arrows can overlap in boxes this short.
        const ScreenPoint down{list.downRect.bottom - 1, list.downRect.left + 2};
        pressList(list, down);
        if (!INSIDE(down, list.upRect)) {
            EXPECT_EQ(list.firstShown, 2) << "the arrows still scroll";
        }
    }
    ListRecord flat = makeList(10, 5, 20);
    // With a track of zero height, dragging keeps the window where it is.
    flat.trackRect = {200, 300, 200, 316};
    EXPECT_EQ(detail::draggedFirstShown(flat, 200), flat.firstShown);
}

TEST_F(ListBoxes, ActiveWhileItsButtonIsOn) {
    FormArray<bool> buttons;
    // There are three buttons, all off, and the list tied to button 2 becomes active only once
    // that button is on.
    buttons.create(3, false);
    ListRecord always = makeList(2, 2, 10);
    EXPECT_TRUE(ACTIVELIST(always, buttons)) << "no control button";
    ListRecord second = makeList(2, 2, 10, {.controlButton = 2});
    EXPECT_FALSE(ACTIVELIST(second, buttons));
    buttons[2] = true;
    EXPECT_TRUE(ACTIVELIST(second, buttons));
}

// --- drawing ---------------------------------------------------------------------

TEST_F(ListBoxes, HighlightStyles) {
    // The box is one row high. The pixel near its top-right shows the background each style draws,
    // and style 4 has no background and stops the program.
    const ScreenRect rect{50, 50, 50 + font().h + 1, 250};
    const struct {
        int style;
        platform::Rgb background;
    } cases[] = {{0, kWhite}, {1, kGrey190}, {2, kLightGrey}, {3, kLightGrey}};
    for (const auto& c : cases) {
        DRAWTEXTINBOX("Gauged", rect, c.style, 6);
        EXPECT_EQ(pixel(rect.top + 1, rect.right - 2), c.background) << c.style;
    }
    EXPECT_EQ(pixel(rect.bottom, rect.right - 2), platform::rgb(100, 100, 100))
        << "the header's dark grey line along the bottom";
    EXPECT_FATAL(DRAWTEXTINBOX("x", rect, 4, 1), "f-drawTextInBox/Invalid hilite option");
}

TEST_F(ListBoxes, RowsAsDrawn) {
    ListRecord list = makeList(4, 4, 20, {.nSelect = 2});
    list.strings[1] = "Log-normal";
    list.strings[2] = "Log-Pearson III";
    list.selected[2] = 1;
    DRAWLISTBOX(list, true);
    const Font f = font();
    // rowRect counts rows from 0, so index 1 is the second row, string 2, while textColumnX counts
    // text columns from 1.
    const ScreenRect second = detail::rowRect(list, 1);
    EXPECT_EQ(pixel(second.top + 1, second.right - 2), kGrey190) << "a selected row";
    EXPECT_EQ(toolkit_testing::textMismatch("Log-normal", detail::rowRect(list, 0).top + f.a + 1,
                                            detail::textColumnX(list, 1), 0, false, false, 0),
              0);
    DRAWLISTBOX(list, false);
    EXPECT_EQ(pixel(second.top + 1, second.right - 2), kLightGrey)
        << "an inactive list shows no selection";
}

TEST_F(ListBoxes, FaultsTheDrawingAndTheEditorStopOn) {
    // The default list allows one selection, as the single list below shows, so two selected
    // strings stop the drawing.
    ListRecord twoSelected = makeList(4, 4, 20);
    twoSelected.selected[1] = twoSelected.selected[3] = 1;
    EXPECT_FATAL(DRAWLISTBOX(twoSelected, true), "f-drawListBox/Selections exceed maximum");

    // Every row of a table with a '%' column needs an x or X in it, and row 2 has none.
    ListRecord noMark = makeList(3, 4, 20, {.tableTemplate = "#  |%  |"});
    noMark.strings[1] = "  1  x";
    noMark.strings[2] = "  2";
    EXPECT_FATAL(DRAWLISTBOX(noMark, true), "f-fillListBox/Could not find x or X for check box");

    ListRecord negative = makeList(3, 4, 20);
    DRAWLISTBOX(negative, true);
    // A bad nSelect set after drawing is only caught once a press starts the editor.
    negative.nSelect = -1;
    EXPECT_FATAL(pressList(negative, cell(negative, 1, 1)),
                 "f-editListBox/Invalid value for list%nSelect");
}

// --- selections ------------------------------------------------------------------

TEST_F(ListBoxes, SingleAndMultipleSelection) {
    // In a single-selection list each press moves the selection. The new row is drawn in grey 190
    // and the old one in white again.
    ListRecord single = makeList(5, 5, 20);
    DRAWLISTBOX(single, true);
    EXPECT_EQ(pressList(single, cell(single, 3, 2)), -1);
    EXPECT_EQ(FINDSELECTEDITEM(single), 3);
    pressList(single, cell(single, 5, 2));
    EXPECT_EQ(single.selected[3], 0);
    EXPECT_EQ(single.selected[5], 1);
    EXPECT_EQ(pixel(detail::rowRect(single, 4).top + 1, single.rowsRect.right - 2), kGrey190);
    EXPECT_EQ(pixel(detail::rowRect(single, 2).top + 1, single.rowsRect.right - 2), kWhite);
    EXPECT_EQ(left().y, EventUsedUp) << "nothing is left for the loop";

    ListRecord two = makeList(5, 5, 20, {.nSelect = 2});
    DRAWLISTBOX(two, true);
    // With nSelect 2, the third press is refused with an alert and the selections stay as they
    // were.
    pressList(two, cell(two, 1, 1));
    pressList(two, cell(two, 2, 1));
    pressList(two, cell(two, 4, 1));
    EXPECT_EQ(modalTexts().back(), "You can only make 2 selections");
    EXPECT_EQ(std::vector<int>(two.selected.begin(), two.selected.end()),
              (std::vector<int>{1, 1, 0, 0, 0}));
    pressList(two, cell(two, 1, 1));
    EXPECT_EQ(two.selected[1], 0) << "pressing a selected row clears it";

    const int before = two.selected[5];
    // 30 pixels below the fifth row lies outside the rows.
    pressList(two, {detail::rowRect(two, 4).bottom + 30, two.rowsRect.left + 5});
    EXPECT_EQ(two.selected[5], before) << "a press outside the box does nothing";
}

// --- tables ----------------------------------------------------------------------

TEST_F(ListBoxes, RowNumbersAndCheckBoxes) {
    ListRecord table = observedTable(10, 8);
    DRAWLISTBOX(table, true);
    const std::string before = table.strings[2];
    pressList(table, cell(table, 2, 3));
    EXPECT_EQ(table.strings[2], before) << "the row number column takes no press";

    // The box of the mark, in column 11, is crossed when it is toggled on.
    const ScreenPoint mark = cell(table, 2, 11);
    // Counts the black pixels in a 7 x 5 patch around the mark's box. A crossed box has more than
    // 3 more of them than an empty one.
    auto inkInBox = [&] {
        int ink = 0;
        for (int y = mark.y - 3; y <= mark.y + 3; ++y)
            for (int x = mark.x - 2; x <= mark.x + 2; ++x) ink += pixel(y, x) == kBlack;
        return ink;
    };
    const int empty = inkInBox();
    // Column 9 is inside the check-box column but not on the mark itself. A press there still
    // toggles the mark at string index 10, column 11, from x to X.
    pressList(table, cell(table, 2, 9));
    EXPECT_EQ(table.strings[2][10], 'X') << "the mark in column 11 is toggled";
    EXPECT_EQ(left().y, EventUsedUp);
    EXPECT_GT(inkInBox(), empty + 3);
    pressList(table, cell(table, 2, 14));
    EXPECT_EQ(table.strings[2][10], 'x') << "and back";
}

TEST_F(ListBoxes, ACellIsEditedInPlaceAndTabGoesOnToTheNextCell) {
    ListRecord table = observedTable(10, 8);
    DRAWLISTBOX(table, true);
    // Replace the value of row 4 (double click selects it), then Tab.
    const ScreenPoint value = cell(table, 4, 20);
    click(value.y, value.x);
    for (char c : std::string("1234.5")) key(c);
    key(KeyCode::Tab);
    // pressList runs the whole queued edit and returns 0 for it, where a plain selection gives -1.
    EXPECT_EQ(pressList(table, value), 0);
    // The typed text replaces the cell, left-aligned in columns 16 to 30, while the number, the
    // mark and the year stay as they were.
    EXPECT_EQ(table.strings[4].substr(0, 35),
              textio::fieldI(4, 6) + "    x    1234.5          1954")
        << "the value cell alone changed";
    const EventRecord next = left();
    EXPECT_EQ(next.type, EventCode::Click);
    // Tab leaves a click 1 pixel right of where column 32 starts, in the same row.
    EXPECT_EQ(next.x, detail::textColumnX(table, 32) + 1) << "the year cell comes next";
    EXPECT_EQ(next.y, value.y);

    // From the year cell, Tab goes to the value cell of the next row.
    key(KeyCode::Tab);
    pressList(table, {next.y, next.x});
    EXPECT_EQ(left().x, detail::textColumnX(table, 16) + 1);
    EXPECT_EQ(left().y, value.y + font().h + 2);
}

TEST_F(ListBoxes, TabInTheLastCellOfATableThatFitsGoesBackToTheFirst) {
    // Five strings in six lines, one of them taken by the header, so all five rows show and
    // nothing scrolls.
    ListRecord table = observedTable(5, 6);
    DRAWLISTBOX(table, true);
    ASSERT_EQ(table.visibleRows, 5);
    key(KeyCode::Tab);
    pressList(table, cell(table, 5, 33));
    EXPECT_EQ(left().type, EventCode::Click);
    EXPECT_EQ(left().x, detail::textColumnX(table, 16) + 1) << "the first editable column";
    EXPECT_EQ(left().y, cell(table, 1, 16).y) << "of the first row";
    EXPECT_EQ(table.firstShown, 1);
}

TEST_F(ListBoxes, UpAndDownMoveTheEditByRowsAndScrollTheWindow) {
    // 1100 strings in 21 lines, one of them for the header, so 20 rows show and maxFirstShown is
    // 1081.
    ListRecord table = observedTable(1100, 21);
    DRAWLISTBOX(table, true);
    ASSERT_EQ(table.visibleRows, 20);
    const struct {
        int firstShown, key, from;  // the edit in string from
        int firstShownAfter, to;    // the press written at string to
        const char* why;
    } cases[] = {
        {1, KeyCode::Up, 1, 1081, 1100, "Up in the first row at the top wraps to the last string"},
        {1081, KeyCode::Down, 1100, 1, 1, "Down after the last string goes back to the first"},
        {40, KeyCode::Down, 59, 41, 60, "Down in the last row of the window scrolls by one"},
        {41, KeyCode::Up, 41, 40, 40, "Up in the first row of the window scrolls back by one"},
        {40, KeyCode::Down, 45, 40, 46, "inside the window the point moves down a row"},
        {40, KeyCode::Up, 45, 40, 44, "and up a row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        table.firstShown = c.firstShown;
        // Redraws at the case's window before the key, so cell resolves string numbers against
        // that window.
        FILLLISTBOX(table, true);
        key(c.key);
        pressList(table, cell(table, c.from, 20));
        EXPECT_EQ(table.firstShown, c.firstShownAfter);
        EXPECT_EQ(left().type, EventCode::Click);
        EXPECT_EQ(left().y, cell(table, c.to, 20).y);
    }
}

TEST_F(ListBoxes, F5AndF8OpenAndCloseRows) {
    // shiftColumn 7 marks where F5 and F8 move text. Columns before it stay with their row, and
    // the rest shifts a row down or up.
    ListRecord table = makeList(5, 6, 30, {.tableTemplate = "#  |   |", .shiftColumn = 7});
    for (int k = 1; k <= 5; ++k)
        table.strings[k] = textio::padTo(
            textio::fieldI(k, 3) + " " + "ab" + char('0' + k) + " tail" + char('0' + k),
            FieldTextWidth);
    DRAWLISTBOX(table, true);
    auto tails = [&] {
        std::vector<std::string> out;
        for (int k = 1; k <= 5; ++k) out.push_back(trimmed(table.strings[k]));
        return out;
    };
    key(KeyCode::F5);
    const ScreenPoint third = cell(table, 3, 9);
    pressList(table, third);
    EXPECT_EQ(tails(), (std::vector<std::string>{"  1 ab1 tail1", "  2 ab2 tail2", "  3 ab",
                                                 "  4 ab3 tail3", "  5 ab4 tail4"}))
        << "rows 3 and 4 from column 7 move down; row 5's old part is gone";
    EXPECT_EQ(left().type, EventCode::Click);
    EXPECT_EQ(left().y, third.y) << "editing resumes in the row";

    // F8 reverses it. The text from column 7 of rows 4 and 5 moves up into rows 3 and 4, and row 5
    // keeps only its first six columns.
    key(KeyCode::F8);
    pressList(table, third);
    EXPECT_EQ(tails(), (std::vector<std::string>{"  1 ab1 tail1", "  2 ab2 tail2", "  3 ab3 tail3",
                                                 "  4 ab4 tail4", "  5 ab"}));
}

TEST_F(ListBoxes, WhatAnEditLeavesForTheLoop) {
    ListRecord table = observedTable(10, 8);
    DRAWLISTBOX(table, true);
    const ScreenPoint value = cell(table, 2, 20);

    // Each part queues one event, runs an edit of the value cell and reads what the edit left for
    // the event loop.
    key(KeyCode::ctrl('S'));
    pressList(table, value);
    EXPECT_EQ(left().type, EventCode::Key) << "a Ctrl shortcut for the menus";
    EXPECT_EQ(left().key, KeyCode::ctrl('S'));

    redrawNow();
    pressList(table, value);
    EXPECT_EQ(left().type, EventCode::Redraw);

    const ScreenPoint elsewhere = cell(table, 6, 33);
    // A press queued in the year cell of row 6 ends the edit and stays queued at the same point.
    press(elsewhere.y, elsewhere.x);
    pressList(table, value);
    EXPECT_EQ(left().type, EventCode::Click) << "a press in another cell is handled next";
    EXPECT_EQ(left().y, elsewhere.y);
    EXPECT_EQ(left().x, elsewhere.x);

    key(KeyCode::F3);
    pressList(table, value);
    EXPECT_EQ(left().y, EventUsedUp) << "any other key only ends the edit";
}

TEST_F(ListBoxes, TheHeaderTakesPressesWithListOption) {
    // listOption 1 lets the header be edited like a row, so End, s and Enter append s to Name.
    ListRecord table =
        makeList(3, 5, 20, {.tableTemplate = "#  |      |", .header = "No Name", .listOption = 1});
    for (int k = 1; k <= 3; ++k) table.strings[k] = textio::fieldI(k, 3) + " site" + char('0' + k);
    DRAWLISTBOX(table, true);
    const ScreenPoint name = cell(table, 0, 6);
    key(KeyCode::End);
    key('s');
    key(KeyCode::Enter);
    EXPECT_EQ(pressList(table, name), 0);
    EXPECT_EQ(trimmed(table.header), "No Names");

    ListRecord labels = makeList(3, 5, 20, {.tableTemplate = "#  |      |", .header = "No Name"});
    DRAWLISTBOX(labels, true);
    EXPECT_EQ(pressList(labels, cell(labels, 0, 6)), -1) << "without it the header only labels";
}

TEST_F(ListBoxes, PlainRowsAreEditedWholeAndEnterMovesDown) {
    // nSelect 0 makes each row editable as a whole. End goes past the text, so the typed words are
    // appended.
    ListRecord rows = makeList(4, 4, 15, {.nSelect = 0});
    rows.strings[1] = textio::padTo("Wagga", FieldTextWidth);
    DRAWLISTBOX(rows, true);
    key(KeyCode::End);
    for (char c : std::string(" Wagga")) key(c);
    key(KeyCode::Enter);
    EXPECT_EQ(pressList(rows, cell(rows, 1, 3)), 0);
    EXPECT_EQ(trimmed(rows.strings[1]), "Wagga Wagga");
    EXPECT_EQ(left().y, cell(rows, 2, 3).y) << "Enter counts as Down for plain rows";
}

// --- the scroll bar --------------------------------------------------------------

TEST_F(ListBoxes, ArrowsTrackAndThumb) {
    // 20 rows show, so a page is 20 strings.
    ListRecord list = observedTable(1100, 21);
    DRAWLISTBOX(list, true);
    const ScreenRect& up = list.upRect;
    const ScreenRect& down = list.downRect;
    pressList(list, {up.top + 3, up.left + 3});
    EXPECT_EQ(list.firstShown, 1) << "nothing above";
    // Each arrow moves the window by one string.
    pressList(list, {down.bottom - 3, down.left + 3});
    EXPECT_EQ(list.firstShown, 2);
    pressList(list, {up.top + 3, up.left + 3});
    EXPECT_EQ(list.firstShown, 1);

    const ScreenRect& track = list.trackRect;
    // A page down moves the window by 20 rows, from 1 to 21.
    pressList(list, {track.bottom - 2, track.left + 4});
    EXPECT_EQ(list.firstShown, 21) << "below the thumb: a page down";
    pressList(list, {track.top + 1, track.left + 4});
    EXPECT_EQ(list.firstShown, 1) << "above it: a page up";

    // Drag the thumb down the track and past its end.
    const ScreenRect thumb = list.sliderRect;
    // The moves and a release past the track's end are queued, and then a press on the thumb runs
    // the drag. A y beyond the track clamps to its bottom, which gives maxFirstShown.
    move((track.top + track.bottom) / 2, thumb.left + 2);
    move(track.bottom + 40, thumb.left + 2);
    release(track.bottom + 40, thumb.left + 2);
    pressList(list, {thumb.top + 1, thumb.left + 2});
    EXPECT_EQ(list.firstShown, list.maxFirstShown);
    EXPECT_EQ(list.sliderRect.bottom, track.bottom);
    forms_testing::saveScreen("forms_table_scrolled_to_the_end");
}

}  // namespace
