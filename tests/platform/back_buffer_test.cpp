// The back buffer's own operations: clipping of every write, lines by
// Bresenham, blocks out and in.
#include "platform/back_buffer.h"

#include <gtest/gtest.h>

namespace {

using platform::BackBuffer;
using platform::PixelRect;
using platform::rgb;

constexpr platform::Rgb kWhite = rgb(255, 255, 255), kBlack = rgb(0, 0, 0);

// pixel takes the row first, so y runs over the height and x over the width.
int countColour(const BackBuffer& b, platform::Rgb c) {
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) n += b.pixel(y, x) == c;
    return n;
}

TEST(BackBuffer, WritesOutsideTheBufferAreClippedSilently) {
    BackBuffer b(20, 10);
    // The buffer is 20 wide and 10 high and setPixel takes the row first, so row 10 and column 20
    // lie just past the edge.
    b.setPixel(-1, 5, kBlack);
    b.setPixel(10, 5, kBlack);
    b.setPixel(5, 20, kBlack);
    b.invertPixel(5, -1);
    b.fill(PixelRect{-5, -5, 100, 2}, kBlack);  // only columns 0..2 of every row
    EXPECT_EQ(countColour(b, kBlack), 10 * 3);
    b.invert(PixelRect{8, 18, 50, 50});  // rows 8..9, columns 18..19
    EXPECT_EQ(countColour(b, kBlack), 30 + 4);
    // Reading outside the buffer gives 0, not white.
    EXPECT_EQ(b.pixel(-1, 0), 0u);
}

TEST(BackBuffer, LineCrossingTheEdgeDrawsOnlyItsInsidePart) {
    BackBuffer b(10, 10);
    b.line(5, -20, 5, 30, kBlack, false, true);
    EXPECT_EQ(countColour(b, kBlack), 10);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(b.pixel(5, x), kBlack) << x;
}

TEST(BackBuffer, LinesOmitOrKeepTheirEndPixel) {
    BackBuffer b(20, 20);
    // With the last flag false the end pixel is left out, so the diagonal from (0,0) to (5,5) sets
    // only its 5 pixels up to (4,4).
    b.line(0, 0, 5, 5, kBlack, false, false);
    EXPECT_EQ(countColour(b, kBlack), 5);
    EXPECT_EQ(b.pixel(4, 4), kBlack);
    EXPECT_EQ(b.pixel(5, 5), kWhite);
    b.line(10, 0, 10, 0, kBlack, false, true);  // a single point
    EXPECT_EQ(b.pixel(10, 0), kBlack);
    EXPECT_EQ(countColour(b, kBlack), 6);
}

TEST(BackBuffer, DottedLineSetsEveryOtherPixelFromTheFirst) {
    BackBuffer b(20, 5);
    // Columns 0 to 9 are drawn (the end at 10 is left out) and the pattern starts with a set
    // pixel, giving 0, 2, 4, 6 and 8.
    b.line(2, 0, 2, 10, kBlack, false, false, platform::LineStyle::Dotted);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(b.pixel(2, x), (x < 10 && x % 2 == 0) ? kBlack : kWhite) << x;
}

TEST(BackBuffer, BlockOutAndInRestoresAndClips) {
    BackBuffer b(10, 10);
    b.setPixel(0, 0, rgb(1, 2, 3));
    b.setPixel(9, 9, rgb(4, 5, 6));
    // Rows and columns -2..1 make a 4 by 4 block, in which buffer pixel (0,0) is at block row 2,
    // column 2, index 2*4+2.
    const platform::PixelBlock block = b.copyOut(PixelRect{-2, -2, 1, 1});
    ASSERT_EQ(block.width, 4);
    ASSERT_EQ(block.height, 4);
    EXPECT_EQ(block.pixels[2 * 4 + 2], rgb(1, 2, 3));
    EXPECT_EQ(block.pixels[0], 0u);  // outside reads as 0
    b.fill(PixelRect{0, 0, 9, 9}, kBlack);
    // Block pixel (3,3) was white and lands on (1,1), while (2,2) lies past the block and keeps
    // the black fill.
    b.copyIn(-2, -2, block);  // the outside part is dropped
    EXPECT_EQ(b.pixel(0, 0), rgb(1, 2, 3));
    EXPECT_EQ(b.pixel(1, 1), kWhite);
    EXPECT_EQ(b.pixel(2, 2), kBlack);
}

TEST(BackBuffer, ResizeKeepsTheOverlap) {
    BackBuffer b(4, 4);
    b.setPixel(3, 3, kBlack);
    // The new height of 2 drops row 3, so the black pixel is lost and all 8 * 2 = 16 pixels are
    // white; growing back does not return it.
    b.resize(8, 2);
    EXPECT_EQ(b.width(), 8);
    EXPECT_EQ(b.height(), 2);
    EXPECT_EQ(countColour(b, kWhite), 16);
    b.resize(4, 4);
    b.setPixel(1, 1, kBlack);
    EXPECT_EQ(countColour(b, kBlack), 1);
}

TEST(BackBuffer, DirtyAreaCoversEveryChangeUntilTaken) {
    BackBuffer b(100, 100);
    // Taken first so that only the two writes below count.
    b.takeDirty();
    b.setPixel(10, 20, kBlack);
    b.fill(PixelRect{50, 5, 60, 8}, kBlack);
    const PixelRect d = b.takeDirty();
    EXPECT_EQ(d.top, 10);
    EXPECT_EQ(d.left, 5);
    EXPECT_EQ(d.bottom, 60);
    EXPECT_EQ(d.right, 20);
    EXPECT_TRUE(b.takeDirty().empty());
}

}  // namespace
