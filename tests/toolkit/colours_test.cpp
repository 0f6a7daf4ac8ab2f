// The 28 fixed colours and the 100 user colours.
#include "toolkit/colours.h"

#include <gtest/gtest.h>

#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/headless_screen.h"

namespace {

using namespace testing_support;
using Colours = HeadlessScreen;
using platform::rgb;

TEST_F(Colours, FixedColoursDrawTheirValues) {
    // The fixed colour table, index 1 to 28.
    const platform::Rgb expected[28] = {
        rgb(255, 255, 255), rgb(0, 0, 0),       rgb(255, 0, 0),     rgb(0, 0, 255),
        rgb(40, 200, 60),   rgb(0, 255, 255),   rgb(255, 0, 255),   rgb(255, 255, 0),
        rgb(225, 225, 225), rgb(241, 239, 255), rgb(204, 197, 255), rgb(169, 157, 255),
        rgb(125, 108, 254), rgb(44, 16, 254),   rgb(25, 1, 201),    rgb(168, 0, 0),
        rgb(245, 138, 9),   rgb(255, 255, 100), rgb(242, 246, 14),  rgb(188, 255, 1),
        rgb(128, 238, 18),  rgb(50, 154, 50),   rgb(172, 20, 184),  rgb(255, 0, 100),
        rgb(190, 190, 190), rgb(100, 100, 100), rgb(0, 0, 110),     rgb(220, 220, 220),
    };
    // Each index gets a one-pixel line at row 5, column index, in the foreground colour. It also
    // gets a 3x3 fill in the background colour covering rows 10..12 and columns
    // index*4..index*4+2. The second check reads the fill's centre. For index 3 the fill spans
    // columns 12..14, so the check reads (11, 13). The fills never reach row 5, so the two checks
    // cannot disturb each other.
    for (int index = 1; index <= 28; ++index) {
        SETFORECOLOUR(index);
        PLOT(5, index, 1);
        PLOT(5, index, 0);
        SETBACKCOLOUR(index);
        RECPLT(1, ScreenRect{10, index * 4, 12, index * 4 + 2});
        EXPECT_EQ(pixel(5, index), expected[index - 1]) << "foreground " << index;
        EXPECT_EQ(pixel(11, index * 4 + 1), expected[index - 1]) << "background " << index;
    }
}

// Both colours are first moved away from their defaults. This shows that SETCOLOURVALUES resets
// them: foreground to index 2 (black in the fixed table) and background to index 1 (white).
TEST_F(Colours, DefaultsAreBlackOnWhite) {
    SETFORECOLOUR(5);
    SETBACKCOLOUR(9);
    SETCOLOURVALUES();
    const auto& t = MYGRAPHDATA::colourTable;
    EXPECT_EQ(t.foreground, 2);
    EXPECT_EQ(t.background, 1);
    EXPECT_EQ(t.defaultForeground, 2);
    EXPECT_EQ(t.defaultBackground, 1);
}

TEST_F(Colours, UserColoursFillTheSlotsInOrderAndDrawTheirValue) {
    // User slots follow the 28 fixed colours, so the first added colour gets index 29.
    EXPECT_EQ(ADDCOLOUR(10, 20, 30), 29);
    EXPECT_EQ(ADDCOLOUR(200, 100, 50), 30);
    SETFORECOLOUR(30);
    PLOT(3, 3, 1);
    PLOT(3, 3, 0);
    EXPECT_EQ(pixel(3, 3), rgb(200, 100, 50));
    DELETECOLOUR(29);
    // After 29 is freed, the search takes the lowest free slot. The next add skips 30, which is
    // still in use, and gets 31. Adding the same value twice gives two separate slots.
    EXPECT_EQ(ADDCOLOUR(1, 2, 3), 29);  // the first free slot again
    EXPECT_EQ(ADDCOLOUR(1, 2, 3), 31);
}

TEST_F(Colours, AllHundredSlotsThenTheTableIsFull) {
    // User slot k has colour index 28 + k, so 100 adds fill 29..128 and the 101st stops the
    // program.
    for (int k = 1; k <= 100; ++k) ASSERT_EQ(ADDCOLOUR(k, k, k), 28 + k);
    EXPECT_STOPS_WITH(ADDCOLOUR(0, 0, 0), "f-addColour/Exceeded max number of colours");
    DELETEALLUSERCOLOURS();
    // DELETEALLUSERCOLOURS must clear the in-use mark of every user slot, which is why index 29
    // comes free again.
    for (int k = 1; k <= 100; ++k) EXPECT_EQ(MYGRAPHDATA::colourTable.slots[k].inUse, 0) << k;
    EXPECT_EQ(ADDCOLOUR(7, 7, 7), 29);
}

TEST_F(Colours, UserColoursInUseSurviveTheRecreationOfTheObjects) {
    const int index = ADDCOLOUR(12, 34, 56);
    // The stored value is cleared by hand so that only CREATEMYDCOBJECTS can set it back. Red sits
    // in the low byte: 12 + 256*34 + 65536*56 = 3678732.
    MYGRAPHDATA::colourTable.value[index] = 0;
    CREATEMYDCOBJECTS(8);
    EXPECT_EQ(MYGRAPHDATA::colourTable.value[index], 12 + 256 * 34 + 65536 * 56);
}

}  // namespace
