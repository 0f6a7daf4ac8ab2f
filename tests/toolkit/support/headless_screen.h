// The one fixture of the toolkit's tests (and of the forms' tests): the
// toolkit on the headless twin, started afresh for every test as the program
// starts it, with the program's stop thrown as ProgramStop; and the script
// helpers that put events in and read pixels and captured effects out.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/back_buffer.h"
#include "platform/headless.h"
#include "toolkit/screen_types.h"

namespace testing_support {

// The fixture; its helpers are static, for helper functions outside a test
// body too (HeadlessScreen::pixel).
class HeadlessScreen : public ::testing::Test {
  public:
    // Every state of the twin and of the toolkit reset (resetToolkitState),
    // the window layer started (MYWINSTART, INITSCREEN) on a screen of the
    // given size, the first paint of the run taken as seen (a scripted redraw
    // then arrives), the back buffer white. SetUp does it on 1920 x 1080.
    static void startScreen(int screenWidth = 1920, int screenHeight = 1080);

    // --- events in --------------------------------------------------------------
    static void press(int y, int x);  // left button down
    static void release(int y, int x);
    static void click(int y, int x);  // down and up
    static void move(int y, int x);   // the pointer
    static void key(int code);        // a KeyCode
    // A restore of the window: a null event, then the redraw at the next call.
    static void redraw();
    // The redraw at the very next event call, as after a resize.
    static void redrawNow();
    // A right-button (5, 6) or wheel (7, 8) event.
    static void otherEvent(int type, int y, int x);
    static std::size_t pending();
    // Lets the virtual clock run on by ticks of 1/60 s.
    static void wait(int ticks);
    // Replaces the text of the string entry that comes next and confirms it:
    // Home, Delete over the old text, the new text, Enter.
    static void answerString(const std::string& text, int oldLength = 30);
    // Picks a dialog's label by its first letter (0: keep the first) and confirms.
    static void answerDialog(char letter = 0);

    // --- effects out ------------------------------------------------------------
    static platform::BackBuffer& buffer();
    static platform::Rgb pixel(int y, int x);
    // A copy of the whole buffer, to compare before and after.
    static std::vector<platform::Rgb> snapshot();
    // Every pixel that is not white, as (y, x), row by row.
    static std::vector<ScreenPoint> inkedPixels();
    static int beeps();
    // Texts shown with nobody to answer, and the texts of alerts, fatal
    // errors and prompts before a stop.
    static const std::vector<std::string>& modalTexts();
    // The message of the last dialog shown ("" when none).
    static std::string lastDialogMessage();
    // Keeps the drawing area as build/screens/NAME.png for a person to look at.
    static void saveScreen(const std::string& name);
    // Keeps PNG bytes (a copied picture) as build/screens/NAME.png; the path.
    static std::string savePng(const std::string& name, const std::string& png);
    // Metrics of the current font, for layouts.
    struct Font {
        int h, a, w, wb, s, W, H;
    };
    static Font font();

  protected:
    void SetUp() override { startScreen(); }
};

using Font = HeadlessScreen::Font;

// The program's stop, thrown by the headless twin with the exit status.
using Stopped = platform::headless::ProgramStop;

inline constexpr platform::Rgb kWhite = platform::rgb(255, 255, 255);
inline constexpr platform::Rgb kBlack = platform::rgb(0, 0, 0);

}  // namespace testing_support

// Runs a statement that must stop the program after showing a new modal text
// (an alert, a fatal error, a bottom-line prompt), and checks that text
// exactly; a fault stop ("f-...") must also end with a failure status.
#define EXPECT_STOPS_WITH(statement, text)                                             \
    do {                                                                               \
        const std::size_t shownBefore = ::platform::headless::modalTexts().size();     \
        try {                                                                          \
            statement;                                                                 \
            ADD_FAILURE() << "expected the program to stop with \"" << (text) << "\""; \
        } catch (const ::platform::headless::ProgramStop& stop) {                      \
            ASSERT_GT(::platform::headless::modalTexts().size(), shownBefore)          \
                << "nothing was shown before the stop";                                \
            EXPECT_EQ(::platform::headless::modalTexts().back(), std::string(text));   \
            if (std::string(text).rfind("f-", 0) == 0) {                               \
                EXPECT_NE(stop.status, 0) << (text);                                   \
            }                                                                          \
        }                                                                              \
    } while (0)
