// Screen start-up and the small drawing services: fonts, NCHAR, INSIDE,
// symbols, circle points, radio buttons, waits.
#include "toolkit/screen_startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "textio/host_path.h"
#include "toolkit/device_table.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/radio_buttons.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/system_services.h"
#include "toolkit/test_interface.h"
#include "toolkit/window_start.h"

namespace {

using namespace testing_support;
using ScreenStartup = HeadlessScreen;
using Points = std::vector<ScreenPoint>;

// Sorts by row and then by column, then drops duplicates, so that a hand-built list matches
// inkedPixels however many times a pixel was drawn; std::unique compares with ScreenPoint
// equality.
Points sorted(Points p) {
    std::sort(p.begin(), p.end(), [](const ScreenPoint& a, const ScreenPoint& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    return p;
}

// The headless screen starts with the large font current.
TEST_F(ScreenStartup, LargeFontWithItsLineSpacingAndThePenAtTheFirstLine) {
    const auto& gs = MYGRAPHDATA::graphicsState;
    // A 1920-pixel screen: 9 and 10 points; Liberation Mono metrics.
    EXPECT_EQ(gs.smallPoints, 9);
    EXPECT_EQ(gs.largePoints, 10);
    EXPECT_EQ(gs.fontSize, 1);
    EXPECT_EQ(gs.current.charh, 15);
    EXPECT_EQ(gs.current.ascent, 11);
    EXPECT_EQ(gs.current.charw, 8);
    EXPECT_EQ(gs.current.lineSpacing, 22);
    EXPECT_EQ(gs.pen, (ScreenPoint{22, 8}));
    // The window is 140 character widths by 50 character heights of the large font.
    EXPECT_EQ(gs.W, 140 * 8);
    EXPECT_EQ(gs.H, 50 * 15);
    // Switching to the small font: in both sizes the line spacing is the character height plus 7,
    // that is 15 + 7 = 22 and 14 + 7 = 21.
    FNTSPC(0);
    EXPECT_EQ(gs.current.charh, 14);
    EXPECT_EQ(gs.current.lineSpacing, 21);
}

// The 1120 by 750 window is centred on the 1920 by 1080 screen, at column 400 and row 165.
TEST_F(ScreenStartup, TheWindowIsCentredButNotPushedOffTheScreen) {
    EXPECT_EQ(platform::headless::windowPosition(),
              std::make_pair((1920 - 140 * 8) / 2, (1080 - 50 * 15) / 2));
    // On a screen smaller than the window, centring would give a negative position, so the window
    // is placed at 10, 10.
    startScreen(800, 600);  // smaller than the window
    EXPECT_EQ(platform::headless::windowPosition(), std::make_pair(10, 10));
}

// At 1300 pixels the small and large fonts drop to 8 and 9 points, with a width of 7 and a height
// of 14; one pixel wider restores 10 points.
TEST_F(ScreenStartup, ScreensUpTo1300PixelsWideGetTheSmallerFonts) {
    startScreen(1300, 1000);
    const auto& gs = MYGRAPHDATA::graphicsState;
    EXPECT_EQ(gs.smallPoints, 8);
    EXPECT_EQ(gs.largePoints, 9);
    EXPECT_EQ(gs.W, 140 * 7);
    EXPECT_EQ(gs.H, 50 * 14);
    startScreen(1301, 1000);
    EXPECT_EQ(MYGRAPHDATA::graphicsState.largePoints, 10);
}

// The pen and the font size are both changed before the second start-up, so either one being reset
// would show.
TEST_F(ScreenStartup, ASecondStartUpChangesNothing) {
    PLOT(300, 400, 1);
    FNTSPC(0);
    INITSCREEN();
    EXPECT_EQ(MYGRAPHDATA::graphicsState.pen, (ScreenPoint{300, 400}));
    EXPECT_EQ(MYGRAPHDATA::graphicsState.fontSize, 0);
}

// The start-up under its other name, from a state that has not started the
// screen yet: the same steps, the record/playback check last.
TEST_F(ScreenStartup, InitMyWindowIsTheSameStartUp) {
    // Returns the toolkit to a state in which the screen has not started, so the next INITMYWINDOW
    // goes through the full start-up.
    toolkit::test_interface::resetToolkitState();
    int status = -1;
    MYWINSTART(status);
    INITMYWINDOW();
    const auto& gs = MYGRAPHDATA::graphicsState;
    EXPECT_EQ(gs.fontSize, 1);
    EXPECT_EQ(gs.current.lineSpacing, 22);
    EXPECT_EQ(gs.pen, (ScreenPoint{22, 8}));
    EXPECT_EQ(std::string(textio::trimRight(MYGRAPHDATA::deviceTable.names[0])),
              "Send to printer$P");
    PLOT(300, 400, 1);
    // The pen moved after the first call, so a second start-up in the same run would move it back.
    INITMYWINDOW();
    EXPECT_EQ(gs.pen, (ScreenPoint{300, 400})) << "once a run";

    // With two Demo playback files in the current folder, a fresh start-up stops at its
    // record/playback check.
    toolkit_testing::TemporaryCurrentFolder folder;
    std::ofstream("Demo01.pbk") << "Record\n";
    std::ofstream("Demo02.pbk") << "Record\n";
    // A second reset is needed, because otherwise INITMYWINDOW would return without doing anything
    // and never reach the check.
    toolkit::test_interface::resetToolkitState();
    MYWINSTART(status);
    EXPECT_STOPS_WITH(INITMYWINDOW(), "You can only have one&Demo**.pbk file in directory");
}

// Font size 2 is refused, and so is symbol 14.
TEST_F(ScreenStartup, InvalidFontSizeAndSymbolStopTheProgram) {
    EXPECT_STOPS_WITH(FNTSPC(2), "f-text/Invalid text size");
    EXPECT_STOPS_WITH(SYMBOL(14, 50, 50, 10), "f-symbol/Illegal symbol id");
}

// NCHAR gives the 1-based position of the last non-blank character, so blanks inside the string
// count and an empty or all-blank string gives 0.
TEST(Nchar, PositionOfTheLastNonBlank) {
    EXPECT_EQ(NCHAR("abc   "), 3);
    EXPECT_EQ(NCHAR("      "), 0);
    EXPECT_EQ(NCHAR(""), 0);
    EXPECT_EQ(NCHAR(" a b"), 4);
}

// The rectangle runs from row 10 to 30 and from column 20 to 40, and the points are written row
// first; each failing row lies one pixel beyond one edge.
TEST(Inside, EdgesCountAsInside) {
    const ScreenRect r{10, 20, 30, 40};
    struct Row {
        ScreenPoint p;
        bool inside;
    } rows[] = {
        {{10, 20}, true}, {{30, 40}, true},  {{10, 40}, true},  {{20, 30}, true},
        {{9, 25}, false}, {{31, 25}, false}, {{20, 19}, false}, {{20, 41}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(INSIDE(row.p, r), row.inside) << row.p.y << "," << row.p.x;
}

// Size 10 gives arms of 50 x 10 / 100 = 5 pixels, so the two 11-pixel lines share their centre,
// for 21 pixels in all.
TEST_F(ScreenStartup, PlusSymbolIsTwoCrossingLines) {
    SYMBOL(1, 100, 100, 10);
    Points expected;
    for (int d = -5; d <= 5; ++d) expected.push_back({100 + d, 100});
    for (int d = -5; d <= 5; ++d) expected.push_back({100, 100 + d});
    EXPECT_EQ(inkedPixels(), sorted(expected));
    // The pen is left at the symbol's centre.
    EXPECT_EQ(MYGRAPHDATA::graphicsState.pen, (ScreenPoint{100, 100}));
    CLRSCR();
    SYMBOL(1, 100, 100, 7);  // 50 x 7 / 100 truncates to 3
    // With size 7 each arm is 3 pixels, and 7 + 7 - 1 = 13.
    EXPECT_EQ(inkedPixels().size(), 13u);
    EXPECT_EQ(pixel(97, 100), testing_support::kBlack);
    EXPECT_EQ(pixel(96, 100), testing_support::kWhite);
}

TEST_F(ScreenStartup, UpArrowIsDrawnTwiceWithItsSecondPassOffsets) {
    SYMBOL(9, 100, 100, 10);
    // First pass: the head (100,95)-(95,100)-(100,105) and the shaft from row
    // 95 down to 103 in column 100. Second pass: the head one pixel lower,
    // the shaft one column to the right and one to the left.
    for (int y = 95; y <= 103; ++y) EXPECT_EQ(pixel(y, 100), testing_support::kBlack) << y;
    for (int y = 96; y <= 103; ++y) {
        EXPECT_EQ(pixel(y, 101), testing_support::kBlack) << y;
        EXPECT_EQ(pixel(y, 99), testing_support::kBlack) << y;
    }
    EXPECT_EQ(pixel(101, 95), testing_support::kBlack);  // lowered head
    EXPECT_EQ(pixel(104, 100), testing_support::kWhite);
    SYMBOL(0, 300, 300, 10);  // nothing
    EXPECT_EQ(pixel(300, 300), testing_support::kWhite);
}

// The centre is row 50, column 60, with offsets 0 and 5; the four points are those offsets
// mirrored and swapped.
TEST_F(ScreenStartup, CirclePointsOnTheAxesSetFourPixels) {
    PLTCIRCLEPTS(50, 60, 0, 5, false);
    EXPECT_EQ(inkedPixels(), sorted({{45, 60}, {55, 60}, {50, 55}, {50, 65}}));
    CLRSCR();
    // Filled, each mirrored pair on a row is joined by a span, here row 50 from column 55 to 65,
    // while the pair on column 60 stays as two pixels.
    PLTCIRCLEPTS(50, 60, 0, 5, true);
    Points expected{{45, 60}, {55, 60}};
    for (int x = 55; x <= 65; ++x) expected.push_back({50, x});
    EXPECT_EQ(inkedPixels(), sorted(expected));
}

TEST_F(ScreenStartup, CircleOfRadiusZeroIsItsCentre) {
    DRWCIRCLE(40, 40, 0, false);
    EXPECT_EQ(inkedPixels(), (Points{{40, 40}}));
    CLRSCR();
    // A negative radius inks nothing, even when filled.
    DRWCIRCLE(40, 40, -1, true);
    EXPECT_TRUE(inkedPixels().empty());
}

// Each outline point must have its mirror images across both axes and the diagonal, and must lie
// within one pixel of the radius.
TEST_F(ScreenStartup, CirclesAreSymmetricAndNearTheirRadius) {
    for (int r : {1, 4, 7, 12}) {
        CLRSCR();
        DRWCIRCLE(100, 100, r, false);
        const Points outline = inkedPixels();
        std::set<std::pair<int, int>> set;
        for (const ScreenPoint& p : outline) set.insert({p.y - 100, p.x - 100});
        for (const auto& [dy, dx] : set) {
            EXPECT_TRUE(set.count({-dy, dx}) && set.count({dy, -dx}) && set.count({dx, dy}))
                << "r " << r << " at " << dy << "," << dx;
            EXPECT_LT(std::abs(std::hypot(dy, dx) - r), 1.0) << "r " << r;
        }
        CLRSCR();
        DRWCIRCLE(100, 100, r, true);
        // The disc holds its outline and every pixel inside it.
        const Points disc = inkedPixels();
        // The disc holds more pixels than the outline, and none of them lies more than half a
        // pixel beyond the radius.
        EXPECT_GT(disc.size(), outline.size());
        for (const ScreenPoint& p : disc) EXPECT_LE(std::hypot(p.y - 100, p.x - 100), r + 0.5);
    }
}

TEST_F(ScreenStartup, RadioButtonHitTestMatchesItsCircle) {
    const auto& m = MYGRAPHDATA::graphicsState.current;  // charh 15, ascent 11
    const ScreenPoint position{200, 300};
    BUTTON(position, true);
    // The circle's centre row is the top of the text cell (200 - 11) plus half the character
    // height, so 196, and its radius is 15 / 3 = 5.
    const int cy = 200 - m.ascent + 15 / 2, r = 15 / 3;
    EXPECT_TRUE(INBUT(position, ScreenPoint{cy, 300}));
    EXPECT_TRUE(INBUT(position, ScreenPoint{cy, 300 + r}));
    // The hit test counts a distance equal to the radius and refuses one pixel beyond it.
    EXPECT_FALSE(INBUT(position, ScreenPoint{cy, 300 + r + 1}));
    EXPECT_EQ(pixel(cy, 300), testing_support::kBlack);      // the selected dot
    EXPECT_EQ(pixel(cy, 300 + r), testing_support::kBlack);  // the outline
    EXPECT_EQ(pixel(cy, 300 + r - 1), testing_support::kWhite);
    // Drawing the button leaves the foreground colour at its default.
    EXPECT_EQ(MYGRAPHDATA::colourTable.foreground, MYGRAPHDATA::colourTable.defaultForeground);
}

TEST_F(ScreenStartup, WaitReturnsAfterMoreThanItsTicks) {
    int before = 0, after = 0;
    CLOCK(before);
    WAIT(10);
    CLOCK(after);
    // Waiting 10 ticks must use up at least one tick more.
    EXPECT_GE(after - before, 11);
}

TEST_F(ScreenStartup, ClockCountsSixtiethsOfASecond) {
    int before = 0, after = 0;
    CLOCK(before);
    // 1000 ms is 60 ticks; the second reading's own 10 ms can add one more.
    platform::headless::advanceClock(1000.0);
    CLOCK(after);
    // One second, and the virtual clock's 10 ms per reading.
    EXPECT_GE(after - before, 60);
    EXPECT_LE(after - before, 61);
}

// The flash leaves the screen exactly as it found it.
TEST_F(ScreenStartup, FlashInvertsAndRestores) {
    const auto before = snapshot();
    MFLASH(3, ScreenRect{5, 5, 20, 20});
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
