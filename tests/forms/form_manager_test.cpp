// The form manager's run and its editing loop, by scripted events: push
// controls and their activeness, button groups and toggles, the focus and
// its moves past greyed fields, redraw events, menu shortcuts from a field,
// tabs, the title drag, the saved-area stack after every way a run ends, and
// the values written back into the compiled file.
#include "forms/form_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forms/form_events.h"
#include "forms/form_files.h"
#include "forms/list_boxes.h"
#include "forms/support/forms_screen.h"
#include "platform/headless.h"
#include "support/forms_screen.h"
#include "support/test_pages.h"
#include "textio/host_path.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

using namespace IOTOOLSLIB;
using forms_testing::cells;
using forms_testing::pageForm;
using forms_testing::writePages;
using testing_support::HeadlessScreen;
using textio::padTo;
using textio::trimRight;
namespace KeyCode = toolkit::KeyCode;

// Each test gets the forms screen of its base and a TemporaryCurrentFolder held for its whole run.
// The page files are written and read by bare name, such as pages.frm, so they land in whatever
// folder is current.
class FormManager : public forms_testing::FormsScreen {
  protected:
    toolkit_testing::TemporaryCurrentFolder folder;
};

// Reads the tables of the last page laid out, so control, button and field below only hold after a
// layout of the same page, as layOutOnce gives. An event scripted from them before a run uses
// positions from that earlier layout.
const detail::PageTables& tables() {
    return test_interface::lastPageTables();
}

// Counts the saved screen areas. A test takes it after layOutOnce and checks that the run leaves
// the stack at that count again.
int depth() {
    return MYSAVESCREEN::savedScreenStack.count;
}

// Integer midpoint, so a rect with top 10 and bottom 21 gives row 15.
ScreenPoint centre(const ScreenRect& r) {
    return {(r.top + r.bottom) / 2, (r.left + r.right) / 2};
}

// Where the user clicks: control k, button k, boxed field j of the page as
// the last layout drew it.
ScreenPoint control(int k) {
    // k is 1-based like the form's own numbering, hence k - 1 into the table.
    return centre(tables().controls[static_cast<std::size_t>(k - 1)].rect);
}
ScreenPoint button(int k) {
    const auto& b = tables().buttons[static_cast<std::size_t>(k - 1)];
    // Rises from the button's y by cells().a and drops by half the larger of 12 and the cell
    // height. With y 100, a 10 and h 16 the click lands on row 98.
    return {b.y - cells().a + std::max(12, cells().h) / 2, b.x};
}
ScreenPoint field(int j) {
    const auto& f = tables().fields[static_cast<std::size_t>(j - 1)];
    // Two rows above the field's y and one cell width into it.
    return {f.y - 2, f.x + cells().w};
}

// Scripts the events of one editing pass: the null event that lets the pass
// begin, then the steps.
void pass() {
    HeadlessScreen::move(1, 1);
}
void clickAt(ScreenPoint p) {
    HeadlessScreen::click(p.y, p.x);
}
void type(const std::string& text) {
    // The cast keeps characters above 127 from turning into negative key codes.
    for (char c : text) HeadlessScreen::key(static_cast<unsigned char>(c));
}

// Lays a page out once without a user, so that tests know where things are.
void layOutOnce(FormRecord form, std::span<ListRecord> lists = {}) {
    // A display run shows the page and returns without waiting for events, leaving the dialog for
    // CLOSEFORM to take off. Because form is a copy, the caller's record keeps its own display
    // setting.
    form.display = 1;
    FORMMANAGER(form, lists);
    CLOSEFORM();
}

std::string readFile(const std::string& name) {
    // Binary mode keeps the bytes exactly as written, so two reads of an unchanged file compare
    // equal.
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(FormManager, ControlEndsTheRunOnlyWhenReleasedInside) {
    writePages({{" #Apply# #OK#"}});
    FormRecord form = pageForm(1, {.nControls = 2});
    layOutOnce(form);
    // Taken after layOutOnce's CLOSEFORM, so the run must put back everything it saved.
    const int start = depth();
    pass();
    const ScreenPoint apply = control(1);
    HeadlessScreen::press(apply.y, apply.x);
    HeadlessScreen::release(apply.y + 40, apply.x);  // off the control: nothing
    clickAt(control(2));
    FORMMANAGER(form);
    // The exit code is the number of the control released on, here OK, the second. The press and
    // drag off Apply before it gave nothing.
    EXPECT_EQ(form.exitCode, 2);
    EXPECT_EQ(form.menuChosen, 0);
    EXPECT_FALSE(form.redraw);
    EXPECT_EQ(depth(), start);
}

TEST_F(FormManager, ControlWaitsForItsButton) {
    writePages({{" b1 b2 b3 #OK#"}});
    FormRecord form = pageForm(1, {.nButtons = 3, .nControls = 1});
    // Ties control 1 to button 3, which the page draws off.
    form.activeCtlBut[1] = 3;
    layOutOnce(form);
    pass();
    clickAt(control(1));  // button 3 off: no reaction
    clickAt(button(3));   // on: the page is drawn again for the control
    // The button's redraw begins a new editing pass, which needs its own leading null event.
    pass();
    clickAt(control(1));
    FORMMANAGER(form);
    EXPECT_EQ(form.exitCode, 1);
    EXPECT_TRUE(form.buttonState[3]);
}

TEST_F(FormManager, GroupsSwitchAndLoneButtonsToggle) {
    writePages({{" b1 B1 b1 b2 #OK#"}});
    FormRecord form = pageForm(1, {.nButtons = 4, .nControls = 1});
    layOutOnce(form);
    struct Case {
        std::vector<int> clicks;
        std::vector<bool> states;
    };
    // Buttons 1 to 3 share group 1, with button 2 drawn on (B1), and button 4 is alone. In the
    // last case, 1 takes the group from 2, 3 takes it from 1, and 4 toggles on, giving off, off,
    // on, on.
    const std::vector<Case> cases = {
        {{2}, {false, true, false, false}},     // the one on: nothing
        {{3}, {false, false, true, false}},     // another: the two switch
        {{4}, {false, true, false, true}},      // alone in its group: a toggle
        {{4, 4}, {false, true, false, false}},  // and back
        {{1, 3, 4}, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        // Cleared so that each case starts from the states on the stored page, not from those the
        // last run left in the record.
        form.useButtonStates = false;
        pass();
        for (int k : c.clicks) clickAt(button(k));
        clickAt(control(1));
        FORMMANAGER(form);
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(form.buttonState[k], c.states[k - 1]) << k;
        // The stored page starts the next case afresh.
        writePages({{" b1 B1 b1 b2 #OK#"}});
    }
}

TEST_F(FormManager, FirstFieldCountsEditableFields) {
    writePages({{" {     } {     } {     } #OK#"}});
    FormRecord form = pageForm(1, {.nText = 3, .nControls = 1});
    form.textStatus[2] = FieldStatus::Greyed;
    // firstField counts editable fields only, so 2 skips the greyed field 2 and starts on field 3.
    form.firstField = 2;
    layOutOnce(form);
    pass();
    type("X");
    HeadlessScreen::key(KeyCode::Enter);
    type("Y");
    clickAt(control(1));
    FORMMANAGER(form);
    EXPECT_EQ(trimRight(form.text[3]), "X") << "the second editable field is the third";
    EXPECT_EQ(trimRight(form.text[1]), "Y") << "Enter in the last goes round to the first";
    EXPECT_EQ(trimRight(form.text[2]), "") << "greyed: never edited";
    // After the run the record holds 0 here, and nShown counts all three fields, the greyed one
    // included.
    EXPECT_EQ(form.firstField, 0);
    EXPECT_EQ(form.nShown, 3);
    // GETTEXT counts the same way, so index 2 returns field 3.
    EXPECT_EQ(trimRight(GETTEXT(2, form)), "X");
}

TEST_F(FormManager, TabAndUpWrapPastGreyedFields) {
    writePages({{" {  } {  } {  } {  } {  } {  } b1 #OK#"}});
    FormRecord form = pageForm(1, {.nText = 6, .nButtons = 1, .nControls = 1});
    form.textRule[3] = 1;  // greyed while button 1 is off
    form.textStatus[4] = FieldStatus::Greyed;
    layOutOnce(form);
    pass();
    type("a");
    HeadlessScreen::key(KeyCode::Up);  // from the first round to the last
    type("f");
    HeadlessScreen::key(KeyCode::Tab);  // from the last round to the first
    HeadlessScreen::key(KeyCode::Tab);
    type("b");
    HeadlessScreen::key(KeyCode::Tab);  // past 3 (its rule) and 4 (greyed)
    type("e");
    clickAt(control(1));
    FORMMANAGER(form);
    // Trace: a goes in field 1, Up wraps to 6 for f, Tab wraps to 1, Tab moves to 2 for b, and Tab
    // passes 3 and 4 to reach 5 for e. Fields 3 and 4 stay empty.
    const char* expected[] = {"a", "b", "", "", "e", "f"};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(trimRight(form.text[k]), expected[k - 1]) << k;
}

TEST_F(FormManager, RedrawEndsADialogRunWithItsTextsKept) {
    writePages({{" {      } b1 #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nButtons = 1, .nControls = 1});
    form.textStatus[1] = FieldStatus::Editable;
    // Padded to FieldTextWidth so the field starts blank at full width and trimRight compares just
    // what was typed.
    form.text[1] = padTo("", FieldTextWidth);
    layOutOnce(form);
    const int start = depth();
    // While a field is being edited.
    pass();
    type("12");
    HeadlessScreen::redraw();
    FORMMANAGER(form);
    EXPECT_TRUE(form.redraw);
    EXPECT_EQ(form.exitCode, 0);
    EXPECT_EQ(depth(), start) << "the dialog is off the screen for the window to be redrawn";
    EXPECT_EQ(trimRight(form.text[1]), "12");
    EXPECT_EQ(form.firstField, 1) << "the field edited gets the focus again";
    // The caller redraws and calls again: the page comes back as it was.
    pass();
    // Button 1 starts off, so this click turns it on before the second redraw ends that run too.
    clickAt(button(1));
    HeadlessScreen::redraw();
    FORMMANAGER(form);
    EXPECT_TRUE(form.redraw);
    EXPECT_TRUE(form.buttonState[1]);
    EXPECT_EQ(trimRight(form.text[1]), "12");
    pass();
    clickAt(control(1));
    // Set so this run takes the button states from the record, where the last run left button 1
    // on, rather than from the page.
    form.useButtonStates = true;
    FORMMANAGER(form);
    EXPECT_FALSE(form.redraw);
    EXPECT_EQ(form.exitCode, 1);
    EXPECT_TRUE(form.buttonState[1]);
    EXPECT_EQ(trimRight(form.text[1]), "12");
    EXPECT_EQ(depth(), start);
}

TEST_F(FormManager, CtrlShortcutInAFieldChoosesTheMenuItem) {
    int barHeight = 0;
    // File is menu 1, with Open and Save as items 1 and 2. Ctrl-S below reaches Save even while
    // the focus is in the field, and the run ends with no control chosen.
    DRAWMENUBAR("|File;Open$O;Save$S;", "", barHeight);
    writePages({{" {      } #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nControls = 1});
    layOutOnce(form);
    const int start = depth();
    pass();
    type("7");
    HeadlessScreen::key(KeyCode::ctrl('S'));
    FORMMANAGER(form);
    EXPECT_EQ(form.menuChosen, 1);
    EXPECT_EQ(form.itemChosen, 2);
    EXPECT_EQ(form.exitCode, 0);
    EXPECT_EQ(trimRight(form.text[1]), "7");
    EXPECT_EQ(depth(), start);
}

TEST_F(FormManager, TabClickEndsTheRunWithTheNewTab) {
    writePages({{" {ab} #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nControls = 1, .nTabs = 3});
    form.firstField = 0;
    layOutOnce(form);
    const int start = depth();
    pass();
    // tabs is 0-based, unlike control(), so index 2 is the third tab.
    const ScreenPoint third = centre(tables().tabs[2]);
    HeadlessScreen::press(third.y, third.x);
    HeadlessScreen::release(third.y + 200, third.x);  // off the tab: nothing
    clickAt(third);
    FORMMANAGER(form);
    // Both the active tab and the last tab take the tab clicked.
    EXPECT_EQ(form.activeTab, 3);
    EXPECT_EQ(form.lastTab, 3);
    EXPECT_EQ(form.exitCode, 0);
    EXPECT_EQ(depth(), start);
}

TEST_F(FormManager, TitleDragMovesTheDialogAndAStillOneDoesNot) {
    writePages({{"&Moving", " {ab} #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nControls = 1, .top = 100, .left = 100});
    form.firstField = 0;
    layOutOnce(form);
    const int start = depth();
    // Four rows below the form's top of 100 and fifty columns right of its left, taken as a point
    // on the title bar.
    const ScreenPoint grip{104, 150};
    pass();
    HeadlessScreen::press(grip.y, grip.x);  // and released where it was: nothing
    HeadlessScreen::release(grip.y, grip.x);
    HeadlessScreen::press(grip.y, grip.x);
    HeadlessScreen::move(grip.y + 30, grip.x + 50);
    HeadlessScreen::release(grip.y + 30, grip.x + 50);
    // The dialog is drawn again at its new place, so another pass with its null event follows.
    pass();
    // control(1) still reads the tables from layOutOnce at the old place, so the click is shifted
    // by the drag's 30 rows and 50 columns.
    clickAt(ScreenPoint{control(1).y + 30, control(1).x + 50});
    FORMMANAGER(form);
    EXPECT_EQ(form.exitCode, 1);
    // Moved by exactly the drag: 100 + 30 and 100 + 50.
    EXPECT_EQ(form.top, 130);
    EXPECT_EQ(form.left, 150);
    EXPECT_EQ(form.dialogRect.top, 130) << "drawn again at its new place";
    EXPECT_EQ(depth(), start);
}

TEST_F(FormManager, PressOutsideTheDialogBeeps) {
    writePages({{" #OK#"}});
    FormRecord form = pageForm(1, {.nControls = 1, .top = 100, .left = 100});
    layOutOnce(form);
    const int beeps = HeadlessScreen::beeps();
    pass();
    // The point 20, 20 lies above and left of a dialog at 100, 100. It causes one beep, and the
    // run goes on to the OK click.
    HeadlessScreen::click(20, 20);
    clickAt(control(1));
    FORMMANAGER(form);
    EXPECT_EQ(HeadlessScreen::beeps(), beeps + 1);
    EXPECT_EQ(form.exitCode, 1);
}

TEST_F(FormManager, NobodyToAnswerEndsTheRunWithNothingChosen) {
    writePages({{" {ab} #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nControls = 1, .title = "Site"});
    const int start = depth();
    // Nothing is scripted, not even pass(), and no layout ran first, so the run finds no user. It
    // still leaves the stack as found.
    FORMMANAGER(form);
    EXPECT_EQ(form.exitCode, 0);
    EXPECT_EQ(form.menuChosen, 0);
    EXPECT_FALSE(form.redraw);
    EXPECT_EQ(HeadlessScreen::modalTexts().back(), "Form page 1: Site");
    EXPECT_EQ(depth(), start);
}

TEST_F(FormManager, RestoreScreenFalseAndDisplayRunsLeaveTheDialogForCloseForm) {
    writePages({{" #OK#"}});
    FormRecord form = pageForm(1, {.nControls = 1, .restoreScreen = false});
    layOutOnce(form);
    const int start = depth();
    pass();
    clickAt(control(1));
    FORMMANAGER(form);
    // With restoreScreen false, the dialog's saved area stays on the stack after OK, one above the
    // start, until CLOSEFORM.
    EXPECT_EQ(depth(), start + 1);
    CLOSEFORM();
    EXPECT_EQ(depth(), start);
    // A redraw always takes it off.
    HeadlessScreen::redraw();
    // Only the redraw event is queued. Even with restoreScreen false, the run ends with the area
    // taken off.
    FORMMANAGER(form);
    EXPECT_TRUE(form.redraw);
    EXPECT_EQ(depth(), start);
}

TEST_F(FormManager, EnteredValuesStayInTheFormFileAndDisplayWritesNothing) {
    writePages({{" Skip {    } B1 #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nButtons = 1, .nControls = 1});
    layOutOnce(form);
    const std::string before = readFile("pages.frm");
    // A copy, so the display run leaves form as laid out for the editing run after it.
    FormRecord shown = form;
    shown.display = 1;
    FORMMANAGER(shown);
    // The run resets display to 0.
    EXPECT_EQ(shown.display, 0);
    CLOSEFORM();
    EXPECT_EQ(readFile("pages.frm"), before) << "a display run writes nothing";

    pass();
    clickAt(field(1));
    type("25");
    // Button 1 is alone and drawn on (B1), so this click toggles it off.
    clickAt(button(1));
    clickAt(control(1));
    FORMMANAGER(form);
    ASSERT_EQ(form.exitCode, 1);
    // The next run of the program finds them in the file.
    FormManagerFile file("pages.frm");
    // The braces keep their four-character width, 25 and two spaces, and the off button is written
    // back as b1.
    EXPECT_EQ(trimRight(file.readPage(1)[0]), " Skip {25  } b1 #OK#");
    FormRecord again = pageForm(1, {.nText = 1, .nButtons = 1, .nControls = 1});
    layOutOnce(again);
    again.display = 1;
    FORMMANAGER(again);
    CLOSEFORM();
    EXPECT_EQ(trimRight(again.text[1]), "25");
    // Read back as off, from the lowercase b1 in the file.
    EXPECT_FALSE(again.buttonState[1]);
}

TEST_F(FormManager, ListAndDropBoxesTakeTheirPresses) {
    writePages({{" |Lis         |", "", " |End", " |Dro     |", "", " #OK#"}});
    FormRecord form = pageForm(1, {.nControls = 1, .nLists = 2});
    std::vector<ListRecord> lists(2);
    INITLIST(lists[0], 2, {.tableTemplate = "%|"});
    lists[0].strings[1] = padTo("x Verbose", FieldTextWidth);
    lists[0].strings[2] = padTo("x Brief", FieldTextWidth);
    INITLIST(lists[1], 3);
    lists[1].strings[1] = padTo("Gumbel", FieldTextWidth);
    lists[1].strings[2] = padTo("GEV", FieldTextWidth);
    lists[1].strings[3] = padTo("Pareto", FieldTextWidth);
    // Gumbel starts chosen in the drop box.
    lists[1].selected[1] = 1;
    layOutOnce(form, lists);
    const int start = depth();
    pass();
    const ScreenRect tick = detail::rowRect(lists[0], 0);
    // Column 1 of the first row. The click flips the x before Verbose to X, while row 2 keeps its
    // x.
    clickAt(ScreenPoint{(tick.top + tick.bottom) / 2, detail::textColumnX(lists[0], 1) + 2});
    clickAt(centre(lists[1].dropButtonRect));  // the list drops
    // Rows count from 0, so row 1 is GEV, the second string, which FINDSELECTEDITEM reports as 2
    // below.
    clickAt(centre(detail::rowRect(lists[1], 1)));
    pass();  // a changed choice lays the page out again
    clickAt(control(1));
    FORMMANAGER(form, lists);
    EXPECT_EQ(form.exitCode, 1);
    EXPECT_EQ(lists[0].strings[1][0], 'X');
    EXPECT_EQ(lists[0].strings[2][0], 'x');
    EXPECT_EQ(FINDSELECTEDITEM(lists[1]), 2);
    EXPECT_EQ(depth(), start);
}

// The wheel over a list box scrolls it three rows a turn; on a page to read
// (one list box, no field to edit) the keys scroll it too: Down and Up a
// row, Page Down and the space bar a window on, Page Up one back, Home and
// End to either end, never past them. A page with a field to edit leaves the
// keys to the field, and the wheel away from the list moves nothing. Each
// step is a run of its own, ended by OK.
TEST_F(FormManager, TheWheelAndTheKeysScrollAListBox) {
    namespace EventCode = toolkit::EventCode;
    // Five lines from |Lis to |End, which the layout turns into five visible rows, as checked
    // after it.
    const std::vector<std::string> box = {" |Lis          |", "", "", "", " |End"};
    struct Step {
        const char* what;
        int type, key;
        bool overTheList;
        int first;  // the first row shown after it
    };
    // 40 rows in a window of 5: the last window starts at row 36.
    const std::vector<Step> reading = {
        {"Down", EventCode::Key, KeyCode::Down, false, 2},
        {"Up", EventCode::Key, KeyCode::Up, false, 1},
        {"Up at the top", EventCode::Key, KeyCode::Up, false, 1},
        {"Page Down", EventCode::Key, KeyCode::PageDown, false, 6},
        {"space", EventCode::Key, ' ', false, 11},
        {"Page Up", EventCode::Key, KeyCode::PageUp, false, 6},
        {"End", EventCode::Key, KeyCode::End, false, 36},
        {"Down at the end", EventCode::Key, KeyCode::Down, false, 36},
        {"space at the end", EventCode::Key, ' ', false, 36},
        {"Home", EventCode::Key, KeyCode::Home, false, 1},
        {"the wheel towards the user", EventCode::WheelTowards, 0, true, 4},
        {"the wheel away", EventCode::WheelAway, 0, true, 1},
        {"the wheel beside the list", EventCode::WheelTowards, 0, false, 1},
        {"a letter", EventCode::Key, 'j', false, 1},
    };
    const std::vector<Step> editing = {
        {"Down", EventCode::Key, KeyCode::Down, false, 1},
        {"End", EventCode::Key, KeyCode::End, false, 1},
        {"the wheel towards the user", EventCode::WheelTowards, 0, true, 4},
    };
    for (const bool withField : {false, true}) {
        SCOPED_TRACE(withField ? "a page with a field" : "a page to read");
        std::vector<std::string> page = box;
        page.push_back(withField ? " {ab} #OK#" : " #OK#");
        writePages({page});
        FormRecord form = pageForm(1, {.nText = withField ? 1 : 0, .nControls = 1, .nLists = 1});
        std::vector<ListRecord> lists(1);
        // 40 numbered rows, well past one window of five.
        INITLIST(lists[0], 40, {.tableTemplate = "#"});
        for (int k = 1; k <= 40; ++k)
            lists[0].strings[k] = padTo("row " + std::to_string(k), FieldTextWidth);
        layOutOnce(form, lists);
        ASSERT_EQ(lists[0].visibleRows, 5);
        // The form and list carry over from step to step, so each expected first row follows from
        // the last. Reading goes 2, 1, 1, 6, 11, 6, 36, 36, 36, 1, then 4 and 1 by the wheel, then
        // 1 and 1. With a field, Down and End leave it at 1, and only the wheel moves it, by three
        // rows to 4.
        for (const Step& step : withField ? editing : reading) {
            SCOPED_TRACE(step.what);
            pass();
            // Over the list means the centre of its rows. Otherwise the point is four rows below
            // the frame at its left edge, outside the list, and the key steps are sent from there
            // too.
            const ScreenPoint at = step.overTheList ? centre(lists[0].rowsRect)
                                                    : ScreenPoint{lists[0].frameRect.bottom + 4,
                                                                  lists[0].frameRect.left};
            // The pointer is moved there first so the key or wheel event that follows happens at
            // that place.
            HeadlessScreen::move(at.y, at.x);
            if (step.type == EventCode::Key)
                HeadlessScreen::key(step.key);
            else
                HeadlessScreen::otherEvent(step.type, at.y, at.x);
            clickAt(control(1));
            FORMMANAGER(form, lists);
            EXPECT_EQ(form.exitCode, 1);
            EXPECT_EQ(lists[0].firstShown, step.first);
        }
    }
}

TEST_F(FormManager, ChosenHierarchyItemEndsTheRun) {
    writePages({{" |Lis          |", "", " |End", " #OK#"}});
    FormRecord form = pageForm(1, {.nControls = 1, .nLists = 1});
    std::vector<ListRecord> lists(1);
    // h makes a hierarchy list.
    INITLIST(lists[0], 2, {.h = true});
    lists[0].strings[1] = padTo("   Gauged", FieldTextWidth);
    lists[0].strings[2] = padTo("   Historical", FieldTextWidth);
    layOutOnce(form, lists);
    const int start = depth();
    pass();
    const ScreenRect row = detail::rowRect(lists[0], 1);
    // Row index 1 is the second string, Historical, reported below as hierarchyRow 2. The run ends
    // with exit code 0 and no control.
    clickAt(ScreenPoint{(row.top + row.bottom) / 2, detail::textColumnX(lists[0], 6) + 2});
    FORMMANAGER(form, lists);
    EXPECT_EQ(form.exitCode, 0);
    EXPECT_EQ(lists[0].hierarchyRow, 2);
    EXPECT_EQ(depth(), start);
}

TEST_F(FormManager, RedrawOnAWindowFormDrawsItAgain) {
    writePages({{" {ab}"}});
    FormRecord form =
        pageForm(1, {.formType = 0, .nText = 1, .menuString = "|File;Open$O;Exit$X;"});
    form.firstField = 0;
    const int start = depth();
    pass();
    HeadlessScreen::redraw();
    // The form draws itself again and keeps running, so the next step needs a new pass.
    pass();
    // Ctrl-X reaches Exit, item 2 of menu 1 in the form's own menuString.
    HeadlessScreen::key(KeyCode::ctrl('X'));
    FORMMANAGER(form);
    EXPECT_FALSE(form.redraw) << "a window form draws itself again";
    EXPECT_EQ(form.menuChosen, 1);
    EXPECT_EQ(form.itemChosen, 2);
    EXPECT_EQ(depth(), start);
}

TEST_F(FormManager, FaultsOfTheRecordStopTheProgram) {
    writePages({{" {ab} #OK#"}, {" |Lis  |", " |End", " #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nControls = 1});
    // One past Editable, taken as outside the valid statuses.
    form.textStatus[1] = FieldStatus::Editable + 1;
    EXPECT_FATAL(FORMMANAGER(form), "f-formManager/Invalid text status");
    // The screen is started again after each fatal, so the next case begins on a fresh one.
    startScreen();
    form.textStatus[1] = FieldStatus::PageText;
    // Only 0 and 1 are accepted as display values here.
    form.display = 2;
    EXPECT_FATAL(FORMMANAGER(form), "f-formManager/Invalid option for for form%display");
    startScreen();
    form.display = 0;
    // The file holds two pages.
    form.page = 3;
    EXPECT_FATAL(FORMMANAGER(form),
                 "f-formManager/Invalid page number accessed from form file: pages.frm");
    startScreen();
    // Page 2 has a list box, but no lists are passed.
    FormRecord listed = pageForm(2, {.nControls = 1, .nLists = 1});
    EXPECT_FATAL(FORMMANAGER(listed), "f-formManager/Forgot list optional argument");
    startScreen();
    FormRecord missing = pageForm(1, {.nText = 1, .nControls = 1});
    // A form file that does not exist in the current folder. The message names that folder and the
    // system's error text.
    missing.formFile = padTo("none.frm", FileNameWidth);
    missing.textFormFile = padTo("Null", FileNameWidth);
    EXPECT_FATAL(FORMMANAGER(missing),
                 "f-makeFormFile/Unable to open form file: none.frm: No such file or directory&It "
                 "is looked for in the current folder " +
                     std::filesystem::current_path().string() +
                     ": start the program from its own folder.");
}

}  // namespace
