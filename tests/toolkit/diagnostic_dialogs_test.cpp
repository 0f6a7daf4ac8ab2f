// The diagnostic with its severity and the two boxes that wait for nothing.
#include "toolkit/diagnostic_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/support/headless_screen.h"

namespace {

using namespace testing_support;
using MYSAVESCREEN::savedScreenStack;
using NoWaitDialogs = HeadlessScreen;

// This is the same value as fixed colour 18 in the colour table.
constexpr platform::Rgb kLightYellow = platform::rgb(255, 255, 100);

// The area the last no-wait box saved: the box itself.
ScreenRect lastSavedBox() {
    // The stack's top entry is the most recently saved area. Height and width become inclusive
    // edges; for example, top 147 with height 10 gives bottom 156.
    const auto& e = savedScreenStack.entries[savedScreenStack.count - 1];
    return ScreenRect{e.top, e.left, e.top + e.height - 1, e.left + e.width - 1};
}

TEST_F(NoWaitDialogs, DiagnosticSeverities) {
    struct Case {
        const char* status;
        int result;
    } cases[] = {{"Warning", 1}, {"w", 1}, {"error", 0}, {"E", 0}};
    // DIAGNOS waits for an event, so an Enter is queued before every call. The cases show that
    // only the status's first letter counts, in either case: W returns 1 and E returns 0.
    for (const auto& c : cases) {
        key(toolkit::KeyCode::Enter);
        EXPECT_EQ(DIAGNOS("Check the rating curve", c.status), c.result) << c.status;
    }
    EXPECT_EQ(lastDialogMessage(), "Check the rating curve");
    EXPECT_EQ(pixel(2, 10), kBlack) << "the status strip is shown inverted";

    key(toolkit::KeyCode::Enter);
    // A status that starts with another letter stops the program, and so does an empty status;
    // each call still needs its own queued Enter.
    EXPECT_STOPS_WITH(DIAGNOS("Check", "x"), "f-diagnos/Invalid return status passed");
    key(toolkit::KeyCode::Enter);
    EXPECT_STOPS_WITH(DIAGNOS("Check", ""), "f-diagnos/Invalid return status passed");
    // A fatal diagnostic shows its message and then stops with a nonzero status. If the
    // ADD_FAILURE line is reached, the call returned instead of stopping.
    try {
        key(toolkit::KeyCode::Enter);
        DIAGNOS("No gauged flows", "Fatal");
        ADD_FAILURE() << "a fatal diagnostic returned";
    } catch (const Stopped& stop) {
        EXPECT_NE(stop.status, 0);
        EXPECT_EQ(lastDialogMessage(), "No gauged flows");
    }
}

TEST_F(NoWaitDialogs, DiagnosticBreaksAfter25CharactersAndAmpersandsDoNotRestart) {
    struct Case {
        std::string message, shown;
        const char* why;
    } cases[] = {
        {std::string(20, 'x') + " " + std::string(10, 'y') + " " + std::string(30, 'z') + " wwwww",
         std::string(20, 'x') + " " + std::string(10, 'y') + "&" + std::string(30, 'z') + "&wwwww",
         "the blanks at 32 and 31 characters into their lines break them, the one at 21 not"},
        {std::string(10, 'a') + "&" + std::string(14, 'b') + " ccc",
         std::string(10, 'a') + "&" + std::string(14, 'b') + "&ccc",
         "an & of the message does not restart the count: the blank is the 26th"},
    };
    // Breaks turn the chosen blanks into &, so the shown text differs from the message only at
    // those blanks.
    for (const auto& c : cases) {
        key(toolkit::KeyCode::Enter);
        DIAGNOS(c.message, "W");
        EXPECT_EQ(lastDialogMessage(), c.shown) << c.why;
    }
}

TEST_F(NoWaitDialogs, ChoiceBoxReturnsAtOnceAndLeavesItsAreaSaved) {
    const auto before = snapshot();
    // The box never reads the queue, so this key is still pending afterwards, as the check on
    // pending() confirms.
    key('N');  // not read: the box takes no event
    int choice = 0;
    GETNODIALOG("Fitting the GEV model&Please wait", "Yes;No;", 0.2f, 0.2f, choice);
    // With no event read, the box returns its first label, which is selected from the start.
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(pending(), 1u);
    ASSERT_EQ(savedScreenStack.count, 1);
    const ScreenRect box = lastSavedBox();
    const Font f = font();
    // Box (Y - 3, X - 3) for Y = nint(750 x 0.2), X = nint(1120 x 0.2).
    EXPECT_EQ(box.top, 147);
    EXPECT_EQ(box.left, 221);
    EXPECT_EQ(pixel(box.top + 5, box.left + 5), kLightYellow);
    // Yes's circle is filled, No's is not: the radio buttons one line apart.
    const int yes = box.top + 3 + f.a + f.h / 2 + 2 * f.s, x = box.left + 3 + 2 * f.wb;
    const int centre = yes - f.a + std::max(12, f.h) / 2;
    EXPECT_EQ(pixel(centre, x), kBlack);
    EXPECT_NE(pixel(centre + f.s, x), kBlack);
    saveScreen("toolkit_no_wait_choice_box");
    // Drawing the box must hand the background back at its default.
    EXPECT_EQ(MYGRAPHDATA::colourTable.background, MYGRAPHDATA::colourTable.defaultBackground);
    // The saved area is popped and put back, so the whole screen must match the snapshot taken
    // before the box.
    RESTORESCREENAREA();
    EXPECT_EQ(snapshot(), before);

    // The list ";" has no labels, so the choice returned is 0.
    GETNODIALOG("Reading the data file", ";", 0.2f, 0.2f, choice);
    EXPECT_EQ(choice, 0);
    RESTORESCREENAREA();
}

TEST_F(NoWaitDialogs, BoxesStayInsideTheWindowAndKeepToFifteenLines) {
    int choice = 0;
    GETNODIALOG("Near the corner", "OK;", 0.9f, 0.9f, choice);
    const ScreenRect box = lastSavedBox();
    // At 0.9 the box would run off the window, so it is pushed back until its bottom and right
    // edges sit three pixels inside.
    EXPECT_EQ(box.bottom, font().H - 3);
    EXPECT_EQ(box.right, font().W - 3);
    RESTORESCREENAREA();

    SIMULATIONDIALOG("Sampling the posterior");
    const ScreenRect simulation = lastSavedBox();
    EXPECT_EQ(simulation.top, 75 - 3);   // nint(0.1 x 750)
    EXPECT_EQ(simulation.left, 56 - 3);  // nint(0.05 x 1120)
    RESTORESCREENAREA();

    // This builds "1&2&...&16", sixteen lines, one more than the fifteen that
    // FifteenLinesAreAccepted shows are allowed.
    std::string sixteen = "1";
    for (int k = 2; k <= 16; ++k) sixteen += "&" + std::to_string(k);
    EXPECT_STOPS_WITH(GETNODIALOG(sixteen, ";", 0.2f, 0.2f, choice),
                      "f-dialog/More than maxtop title lines");
    EXPECT_STOPS_WITH(SIMULATIONDIALOG(sixteen), "f-dialog/More than maxtop title lines");
}

}  // namespace
