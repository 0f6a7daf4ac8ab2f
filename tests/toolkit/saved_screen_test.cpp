// Saved screen areas: the stack of at most 20 and its failures.
#include "toolkit/saved_screen.h"

#include <gtest/gtest.h>

#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/headless_screen.h"

namespace {

using namespace testing_support;
using SavedScreen = HeadlessScreen;

// Background colour 3 is set, the square from 10 to 50 is filled, and the screen is snapshotted
// before the save so the restored pixels can be compared with it.
TEST_F(SavedScreen, RestorePutsThePixelsBackWhereTheyWereTaken) {
    SETBACKCOLOUR(3);
    RECPLT(1, ScreenRect{10, 10, 50, 50});
    const auto before = snapshot();
    // Rectangles here read top, left, bottom, right, so this saves the square from row 20, column
    // 20 to row 40, column 40.
    SAVESCREENAREA(ScreenRect{20, 20, 40, 40});
    SETBACKCOLOUR(4);
    RECPLT(1, ScreenRect{0, 0, 100, 100});
    // The rectangle passed to a pop is not used.
    IMAGECOPY(2, ScreenRect{70, 70, 90, 90});
    // Both bounds are inclusive, so 21 by 21 pixels are compared, and snapshot indexes rows as y
    // times the buffer width plus x.
    const auto after = snapshot();
    const int W = buffer().width();
    for (int y = 20; y <= 40; ++y)
        for (int x = 20; x <= 40; ++x) EXPECT_EQ(after[y * W + x], before[y * W + x]);
    // Row 80, column 80 lies outside the saved square, so it keeps the colour 4 fill from after
    // the save.
    EXPECT_EQ(pixel(80, 80), platform::rgb(0, 0, 255));
    // One save and one pop leave the stack empty.
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);
}

// A rectangle whose top equals its bottom and whose left equals its right covers one pixel, here
// row 5, column 6.
TEST_F(SavedScreen, OnePixelSavesAndRestoresExactlyOnePixel) {
    SAVESCREENAREA(ScreenRect{5, 6, 5, 6});
    SETBACKCOLOUR(2);
    RECPLT(1, ScreenRect{0, 0, 20, 20});
    RESTORESCREENAREA();
    EXPECT_EQ(pixel(5, 6), testing_support::kWhite);
    // The neighbours below and to the left keep the colour 2 fill, which shows that nothing beyond
    // the single pixel was put back.
    EXPECT_EQ(pixel(5, 7), testing_support::kBlack);
    EXPECT_EQ(pixel(4, 6), testing_support::kBlack);
}

// Each of the 20 levels saves the square and then fills it with colour depth + 2, so save number n
// captures the fill of level n - 1.
TEST_F(SavedScreen, NestedSavesRestoreInReverseOrder) {
    for (int depth = 1; depth <= 20; ++depth) {
        SAVESCREENAREA(ScreenRect{0, 0, 30, 30});
        SETBACKCOLOUR(depth + 2);
        RECPLT(1, ScreenRect{0, 0, 30, 30});
    }
    // Twenty is the deepest the stack goes.
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 20);
    for (int depth = 20; depth >= 1; --depth) {
        RESTORESCREENAREA();
        // What was there before save number depth: the colour of depth - 1.
        EXPECT_EQ(pixel(15, 15),
                  depth == 1 ? testing_support::kWhite : MYGRAPHDATA::pixelColour(depth + 1))
            << depth;
    }
}

// Twenty saves fill the stack, so the next one stops the program.
TEST_F(SavedScreen, TheTwentyFirstSaveStopsTheProgram) {
    for (int depth = 1; depth <= 20; ++depth) SAVESCREENAREA(ScreenRect{0, 0, 3, 3});
    EXPECT_STOPS_WITH(SAVESCREENAREA(ScreenRect{0, 0, 3, 3}), "f-SceenCopy/Too many saved bitmaps");
}

TEST_F(SavedScreen, FailuresStopTheProgramWithTheirTexts) {
    EXPECT_STOPS_WITH(RESTORESCREENAREA(), "f-SceenCopy/Zero saved bitmaps");
    EXPECT_STOPS_WITH(IMAGECOPY(3, ScreenRect{0, 0, 3, 3}), "f-imageCopy/Invalid action");
    // The count is set to zero right before the save so that only its inverted rectangle can make
    // it fail.
    MYSAVESCREEN::savedScreenStack.count = 0;
    // This rectangle's bottom, 5, lies above its top, 10.
    EXPECT_STOPS_WITH(SAVESCREENAREA(ScreenRect{10, 10, 5, 20}), "f-screencopy/Cannot save bitmap");
}

}  // namespace
