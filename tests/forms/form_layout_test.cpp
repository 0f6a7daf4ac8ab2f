// The page layout: the frame and title, cells and baselines, static fields,
// buttons and their groups, push controls, activeness, tabs, window forms,
// and every fatal text of a page that does not match its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/form_events.h"
#include "forms/form_manager.h"
#include "forms/support/forms_screen.h"
#include "support/forms_screen.h"
#include "support/test_pages.h"
#include "textio/host_path.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

using namespace IOTOOLSLIB;
using forms_testing::cells;
using forms_testing::columnX;
using forms_testing::pageForm;
using forms_testing::writePages;
using testing_support::HeadlessScreen;
using textio::padTo;
using textio::trimRight;

// These are the colours the pixel checks expect: the light grey of inactive fields and control
// faces, and the blue of the title strip.
const platform::Rgb kLightGrey = platform::rgb(225, 225, 225);
const platform::Rgb kBlue = platform::rgb(0, 0, 255);

// Each test runs in a fresh temporary current folder, so the page files written by writePages
// never outlive the test.
class FormLayout : public forms_testing::FormsScreen {
  protected:
    toolkit_testing::TemporaryCurrentFolder folder;
};

// Lays the page out and leaves it on the screen.
void show(FormRecord& form, std::span<ListRecord> lists = {}) {
    // With display set to 1, FORMMANAGER lays the page out and leaves it drawn. Every show is
    // closed with CLOSEFORM before the next one.
    form.display = 1;
    FORMMANAGER(form, lists);
}

// These are the field, button, control and tab positions that test_interface kept from the most
// recent layout.
const detail::PageTables& tables() {
    return test_interface::lastPageTables();
}

TEST_F(FormLayout, TitleLineGivesTheTitleAndIsNotDrawn) {
    writePages({{"&Rating table", " Flow {abc}", " #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nControls = 1, .top = 50, .left = 60});
    show(form);
    const auto [h, a, w, wb] = cells();
    ASSERT_EQ(tables().fields.size(), 1u);
    // With top 50 and h 16, the first drawn line's baseline is 50 + 32 + 5 = 87. The "&" line
    // takes no row of its own.
    EXPECT_EQ(tables().fields[0].y, 50 + 2 * h + 5) << "the first drawn line";
    EXPECT_EQ(tables().fields[0].line, 2) << "the title line is line 1";
    EXPECT_EQ(tables().fields[0].x, columnX(60, 8));
    // The title strip starts one pixel inside the frame, is h + 4 high and runs to the frame's
    // right edge.
    EXPECT_EQ(form.titleBarRect, (ScreenRect{51, 61, 50 + h + 4, form.dialogRect.right}));
    EXPECT_EQ(HeadlessScreen::pixel(53, 62), kBlue) << "the title strip";
    // White title text in the strip.
    int white = 0;
    // White pixels are counted over twelve wide cells, starting one cell in; more than 20 of them
    // shows that the title text was drawn.
    for (int x = 60 + wb; x < 60 + 13 * wb; ++x)
        for (int y = 51; y < 50 + h + 4; ++y)
            if (HeadlessScreen::pixel(y, x) == testing_support::kWhite) ++white;
    EXPECT_GT(white, 20);
    EXPECT_EQ(trimRight(form.text[1]), "abc") << "status 0: the text stored in the page";
    CLOSEFORM();

    // A title of the record's own is shown instead; the "&" line still is not drawn.
    form = pageForm(1, {.nText = 1, .nControls = 1, .title = "Given", .top = 50, .left = 60});
    show(form);
    EXPECT_EQ(tables().fields[0].y, 50 + 2 * h + 5);
    CLOSEFORM();
}

TEST_F(FormLayout, FrameFollowsPageSizeAndTitleWidth) {
    writePages({{" one", " two two", " #OK#"}});
    FormRecord form = pageForm(1, {.nControls = 1, .top = 40, .left = 30});
    show(form);
    const auto [h, a, w, wb] = cells();
    const int n = 3, pageWidth = 8;
    // The page has n = 3 lines, and its widest line, " two two", is 8 cells. For example, with h
    // 16, a 4 and w 8, the bottom is 40 + 2 + 72 - 4 + 8 + 5 = 123 and the right is 30 + 12 + 64 +
    // 13 = 119.
    EXPECT_EQ(form.dialogRect, (ScreenRect{40, 30, 40 + w / 3 + (h + 2) * (n + 1) - a + h / 2 + 5,
                                           30 + (3 * w) / 2 + pageWidth * w + (5 * w) / 3}));
    CLOSEFORM();
    form = pageForm(
        1, {.nControls = 1, .title = "A long title for a small page", .top = 40, .left = 30});
    show(form);
    // The 29-character title plus two wide cells is wider than the page, so the frame widens to
    // hold it.
    EXPECT_EQ(form.dialogRect.right, 30 + (29 + 2) * wb) << "wide enough for its title";
    CLOSEFORM();
}

TEST_F(FormLayout, SecondGroupDigitMovesTheTextAfterItOneCellLeft) {
    // "b12" takes the cells of "b1": the text after it is drawn as after
    // "b1"; a field after it keeps its own column.
    writePages({{" b12 Flow {ab}", " #OK#"}, {" b1 Flow {ab}", " #OK#"}});
    FormRecord two = pageForm(1, {.nText = 1, .nButtons = 1, .nControls = 1});
    show(two);
    const int twoDigitX = tables().fields[0].x;
    EXPECT_EQ(tables().buttons[0].group, 12);
    const auto withTwoDigits = HeadlessScreen::snapshot();
    CLOSEFORM();
    FormRecord one = pageForm(2, {.nText = 1, .nButtons = 1, .nControls = 1});
    show(one);
    EXPECT_EQ(tables().buttons[0].group, 1);
    // After "b12" the field sits one column further right (12 against 11), because the second
    // digit takes a cell of its own.
    EXPECT_EQ(twoDigitX, columnX(100, 12));
    EXPECT_EQ(tables().fields[0].x, columnX(100, 11));
    // Everything left of the fields is drawn alike.
    const auto withOneDigit = HeadlessScreen::snapshot();
    const auto& gs = MYGRAPHDATA::graphicsState;
    // The compared region stops one cell left of the one-digit page's field, which leaves out the
    // field and its box.
    const int fieldLeft = columnX(100, 11) - cells().w;
    for (int y = 100; y < two.dialogRect.bottom; ++y)
        for (int x = 100; x < fieldLeft; ++x)
            ASSERT_EQ(withTwoDigits[y * gs.W + x], withOneDigit[y * gs.W + x]) << y << "," << x;
    CLOSEFORM();
}

TEST_F(FormLayout, StaticFieldsAreDrawnInTheLineAndUnderlined) {
    writePages({{" {abcd} b1 end", " #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nButtons = 1, .nControls = 1});
    form.textStatus[1] = FieldStatus::InLineUnderlined;
    form.text[1] = padTo("Q", FieldTextWidth);
    show(form);
    const auto [h, a, w, wb] = cells();
    EXPECT_TRUE(tables().fields.empty()) << "a static field has no box";
    // " {abcd}" becomes " " + " Q    " + " ": "Q" at column 3, underlined.
    const int y = tables().buttons[0].y;
    const int qLeft = columnX(100, 3);
    int under = 0, elsewhere = 0;
    for (int x = columnX(100, 1); x < columnX(100, 8); ++x) {
        const bool black = HeadlessScreen::pixel(y + 1, x) == testing_support::kBlack;
        (x >= qLeft && x <= qLeft + w ? under : elsewhere) += black;
    }
    EXPECT_EQ(under, w + 1) << "both ends of the line";
    EXPECT_EQ(elsewhere, 0);
    // The button comes after the field's cells, which are measured by "{abcd}" and not by the
    // shorter text "Q".
    EXPECT_EQ(tables().buttons[0].x, columnX(100, 9) + w) << "the button after the field's cells";
    CLOSEFORM();
}

TEST_F(FormLayout, ActivenessDrawsFieldsAndControls) {
    writePages({{" b1 b2 b3", " {abc} #Go# #Off#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nButtons = 3, .nControls = 2});
    form.textStatus[1] = FieldStatus::Editable;
    form.textRule[1] = 103;
    form.controlFlag[2] = false;
    form.useButtonStates = true;
    auto inside = [&](const ScreenRect& r) {
        return HeadlessScreen::pixel(r.top + 2, r.right - 3);
    };
    // The three cases show that, with textRule 103, the field is editable (white) only when
    // buttons 1 and 3 are both on, and grey otherwise.
    for (const auto& [first, third, editable] : std::vector<std::tuple<bool, bool, bool>>{
             {true, true, true}, {true, false, false}, {false, true, false}}) {
        form.buttonState[1] = first;
        form.buttonState[3] = third;
        show(form);
        const auto& field = tables().fields[0];
        const auto [h, a, w, wb] = cells();
        // This pixel is just inside the field box, one pixel right of its three text cells and one
        // below its top.
        EXPECT_EQ(HeadlessScreen::pixel(field.y - a + 1, field.x + 3 * w + 1),
                  editable ? testing_support::kWhite : kLightGrey)
            << first << third;
        EXPECT_EQ(inside(tables().controls[0].rect), testing_support::kWhite) << "a live control";
        EXPECT_EQ(inside(tables().controls[1].rect), kLightGrey) << "controlFlag false: grey face";
        CLOSEFORM();
    }
    // The rule must stay below 10^4, so 10000 stops the program.
    form.textRule[1] = 10000;
    EXPECT_FATAL(show(form), "f-drawControl/activeCtlBut exceeds 10^4-1");
}

TEST_F(FormLayout, ButtonsTakeTheirStatesFromThePageOrTheRecord) {
    writePages({{" B1 b1 b2 B3", " #OK#"}});
    FormRecord form = pageForm(1, {.nButtons = 4, .nControls = 1});
    // With useButtonStates off, "B" starts a button on and "b" starts it off, and the states are
    // written into the record.
    show(form);
    EXPECT_TRUE(form.buttonState[1]);
    EXPECT_FALSE(form.buttonState[2]);
    EXPECT_FALSE(form.buttonState[3]);
    EXPECT_TRUE(form.buttonState[4]);
    CLOSEFORM();
    form.useButtonStates = true;
    form.buttonState[1] = false;
    form.buttonState[2] = true;
    // With useButtonStates on, the record's states win over the page letters.
    show(form);
    EXPECT_FALSE(form.buttonState[1]);
    EXPECT_TRUE(form.buttonState[2]);
    CLOSEFORM();
}

TEST_F(FormLayout, TabsOfADialog) {
    writePages({{" {ab}", " #OK#"}});
    FormRecord form = pageForm(1, {.nText = 1, .nControls = 1, .nTabs = 2, .top = 40, .left = 30});
    form.tabName[1] = padTo("Data", TabNameWidth);
    form.tabName[2] = padTo("Errors", TabNameWidth);
    form.activeTab = 2;
    show(form);
    const auto [h, a, w, wb] = cells();
    // The tab row's baseline is top + 2h + 9 and the first tab starts two cells in. Each tab is
    // two cells wider than its name, for example 2w + 4w for "Data".
    const int yt = 40 + 2 * h + 9, x1 = 30 + 2 * w;
    ASSERT_EQ(tables().tabs.size(), 2u);
    const ScreenRect first{yt - a, x1, yt - a + h + 3, x1 + 2 * w + 4 * w};
    const int x2 = first.right + 5;
    EXPECT_EQ(tables().tabs[0], first);
    // The active second tab is taller, starting at yt - h instead of yt - a. It is spaced 5 pixels
    // after the first tab and measured in wide cells for "Errors".
    EXPECT_EQ(tables().tabs[1], (ScreenRect{yt - h, x2, yt - a + h + 3, x2 + (6 + 2) * wb}));
    EXPECT_EQ(tables().fields[0].y, yt + h + 2) << "the page starts under the tabs";
    CLOSEFORM();

    form.tabWidth = 10;
    show(form);
    // A tabWidth fixes every tab at its own width of cells plus two, whatever the name.
    EXPECT_EQ(tables().tabs[0].right - tables().tabs[0].left, 2 * w + 10 * w);
    CLOSEFORM();

    form.activeTab = 3;
    // Only tabs 1 to nTabs may be active, so 3 of 2 stops the program.
    EXPECT_FATAL(show(form), "f-setupForm/Invalid active tab number");
}

TEST_F(FormLayout, WindowFormUnderItsMenuBar) {
    writePages({{"&Site data", " Flow {abc}"}});
    // formType 0 makes a window form, which takes the menu string as its bar.
    FormRecord form = pageForm(1, {.formType = 0, .nText = 1, .menuString = "|File;Open;Exit;"});
    const int depth = MYSAVESCREEN::savedScreenStack.count;
    show(form);
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, depth) << "a window form saves nothing";
    EXPECT_EQ(form.left, 0);
    EXPECT_EQ(form.top, 0);
    const auto& gs = MYGRAPHDATA::graphicsState;
    // A window form is placed at the origin and fills the whole screen.
    EXPECT_EQ(form.dialogRect, (ScreenRect{0, 0, gs.H, gs.W}));
    EXPECT_EQ(trimRight(menuBar.titleBuffer), "Site data") << "the caption from the title line";
    ASSERT_EQ(tables().fields.size(), 1u);
    EXPECT_GT(tables().fields[0].y, 0);
    EXPECT_EQ(tables().fields[0].line, 2);
    // The bottom-right corner shows the window's grey background.
    EXPECT_EQ(HeadlessScreen::pixel(gs.H - 2, gs.W - 2), platform::rgb(220, 220, 220));

    FormRecord bare = pageForm(1, {.formType = 0, .nText = 1});
    // A window form with neither a menu nor controls would have no way out, so it is fatal.
    EXPECT_FATAL(show(bare), "f-setupForm/No menu or controls to exit form");
}

// Every page that does not match its record stops with its own text.
TEST_F(FormLayout, FaultsOfAPageStopTheProgram) {
    // Each page is built to break exactly one rule for the counts given in the case table below.
    writePages({
        {" b1 B2 #OK#"},                  // 1
        {" B1 B1 #OK#"},                  // 2 two on in one group
        {" b1 b1 #OK#"},                  // 3 none on in one group
        {" {ab #OK#"},                    // 4
        {" #A# #B#"},                     // 5
        {" |Lis   |", " |End", " #OK#"},  // 6
        {"  |End", " #OK#"},              // 7
        {" |Dro   |", " |End"},           // 8
        {" @ @ @ @", " #OK#"},            // 9
        {" {a} {b} #OK#"},                // 10
        {" text"},                        // 11
    });
    struct Case {
        int page;
        FormOptions options;
        std::string text;
    };
    const std::vector<Case> cases = {
        {1, {.nButtons = 1, .nControls = 1}, "f-setupMenu/Too many buttons on form"},
        {1,
         {.nButtons = 3, .nControls = 1},
         "f-setupForm/Number of buttons found in form does not equal number specified in input"},
        {2, {.nButtons = 2, .nControls = 1}, "f-setupForm/Button group error"},
        {3, {.nButtons = 2, .nControls = 1}, "f-setupForm/No button of button group  1 is on"},
        {4, {.nText = 1, .nControls = 1}, "f-setupForm/Unclosed text field"},
        {5, {.nControls = 1}, "f-setupForm/Too many controls"},
        {5,
         {.nControls = 3},
         "f-setupForm/Number of controls found in form does not equal number specified in input"},
        {6, {.nControls = 1}, "f-setupForm/Too many list boxes"},
        {6,
         {.nControls = 1, .nLists = 2},
         "f-setupForm/Number of list boxes found in form does not equal number specified in "
         "input"},
        {7, {.nControls = 1, .nLists = 1}, "f-setupForm/Unable to complete list box"},
        {8,
         {.nControls = 1, .nLists = 1},
         "f-setupForm/Unexpected permanent list box found in form file"},
        {9, {.nControls = 1, .n3DBoxes = 1}, "f-setupForm/Too many threeD Boxes"},
        {10, {.nText = 1, .nControls = 1}, "f-setupForm/Too many text fields"},
        {10,
         {.nText = 3, .nControls = 1},
         "f-setupForm/Number of text fields found in form does not equal number specified in "
         "input"},
        {11, {}, "f-setUp/Cannot have dialog without controls"},
        {11, {.formType = 2, .nControls = 1}, "f-setupForm/Invalid form type"},
        {11,
         {.formType = 0, .nTabs = -1, .menuString = "|File;Exit;"},
         "f-setupForm/Negative number of tabs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FormRecord form = pageForm(c.page, c.options);
        // Two list records are passed to every case, so the list-box counts are checked against
        // the page and not against a short span.
        std::vector<ListRecord> lists(2);
        EXPECT_FATAL(show(form, lists), c.text);
        // The screen is reset after each fatal stop, so the next case starts from a clean screen.
        startScreen();
    }
}

}  // namespace
