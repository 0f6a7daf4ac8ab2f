// Drawing primitives on the back buffer, pixel by pixel.
#include "toolkit/drawing.h"

#include <gtest/gtest.h>

#include "common/scoped_value.h"
#include "toolkit/colours.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/text.h"

namespace {

using namespace testing_support;
using Drawing = HeadlessScreen;

// row and column list inclusive ranges in the order that inkedPixels returns pixels.
std::vector<ScreenPoint> row(int y, int x0, int x1) {
    std::vector<ScreenPoint> points;
    for (int x = x0; x <= x1; ++x) points.push_back({y, x});
    return points;
}

std::vector<ScreenPoint> column(int x, int y0, int y1) {
    std::vector<ScreenPoint> points;
    for (int y = y0; y <= y1; ++y) points.push_back({y, x});
    return points;
}

// PLOT with 1 moves the pen to the first point, and with 0 draws from the pen to the second.
void line(int y0, int x0, int y1, int x1) {
    PLOT(y0, x0, 1);
    PLOT(y1, x1, 0);
}

TEST_F(Drawing, PlotToThePenItselfDrawsOnePixel) {
    line(10, 10, 10, 10);
    EXPECT_EQ(inkedPixels(), (std::vector<ScreenPoint>{{10, 10}}));
}

TEST_F(Drawing, HorizontalAndVerticalLinesIncludeBothEnds) {
    // A line drawn right to left inks the same pixels as one drawn left to right, so both compare
    // with row(10, 5, 20).
    line(10, 20, 10, 5);
    EXPECT_EQ(inkedPixels(), row(10, 5, 20));
    CLRSCR();
    line(5, 3, 9, 3);
    EXPECT_EQ(inkedPixels(), column(3, 5, 9));
    CLRSCR();
    line(9, 3, 5, 3);  // upwards
    EXPECT_EQ(inkedPixels(), column(3, 5, 9));
}

TEST_F(Drawing, SlantedLineLeavesOutItsEndPixel) {
    // The pixels run (0,0)..(3,3), leaving out (4,4), while the pen still ends on the endpoint.
    line(0, 0, 4, 4);
    EXPECT_EQ(inkedPixels(), (std::vector<ScreenPoint>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    ScreenPoint pen;
    PENPOS(pen);
    EXPECT_EQ(pen, (ScreenPoint{4, 4}));
}

TEST_F(Drawing, LinesPartlyOutsideTheWindowAreClipped) {
    // The part above row 0 is dropped, leaving rows 0..3. The second line is cut at column W - 1.
    line(-50, 5, 3, 5);
    EXPECT_EQ(inkedPixels(), column(5, 0, 3));
    const int W = MYGRAPHDATA::graphicsState.W;
    CLRSCR();
    line(2, W - 2, 2, W + 100);
    EXPECT_EQ(inkedPixels(), row(2, W - 2, W - 1));
}

TEST_F(Drawing, DottedLineSkipsEveryOtherPixelAndItsEnd) {
    // Dots fall at columns 10, 12, 14, 16 and 18; column 20 is left out even though the pen ends
    // there.
    DSHLIN(4, 10, 4, 20);
    std::vector<ScreenPoint> dots;
    for (int x = 10; x < 20; x += 2) dots.push_back({4, x});
    EXPECT_EQ(inkedPixels(), dots);
    ScreenPoint pen;
    PENPOS(pen);
    EXPECT_EQ(pen, (ScreenPoint{4, 20}));
}

TEST_F(Drawing, OutlineDrawsEachCornerOnce) {
    // Mode 2 inverts pixels. A corner drawn twice would flip back to white, so an all-black frame
    // proves each corner is drawn once.
    PLTMDE(2);
    RECPLT(0, ScreenRect{10, 10, 20, 30});
    PLTMDE(0);
    // Inverted once: every pixel of the frame is black, corners included.
    std::vector<ScreenPoint> frame;
    for (int y = 10; y <= 20; ++y)
        for (int x = 10; x <= 30; ++x)
            if (y == 10 || y == 20 || x == 10 || x == 30) frame.push_back({y, x});
    EXPECT_EQ(inkedPixels(), frame);
}

TEST_F(Drawing, InvertingTwiceRestoresTheBufferBitForBit) {
    // A busy picture: colours, text, lines.
    for (int c = 1; c <= 28; ++c) {
        SETBACKCOLOUR(c);
        RECPLT(1, ScreenRect{c * 3, c * 5, c * 3 + 40, c * 5 + 60});
    }
    SETBACKCOLOUR(1);
    TXTPOS(100, 100, "Flood frequency", 15, 1);
    const std::vector<platform::Rgb> before = snapshot();

    PLTMDE(2);
    // Two passes in invert mode must return every pixel, including those under text and coloured
    // fills.
    for (int pass = 0; pass < 2; ++pass) RECPLT(0, ScreenRect{5, 7, 90, 200});
    EXPECT_EQ(snapshot(), before) << "outline";
    for (int pass = 0; pass < 2; ++pass) RECPLT(2, ScreenRect{50, 60, 120, 180});
    EXPECT_EQ(snapshot(), before) << "inverted rectangle";
    for (int pass = 0; pass < 2; ++pass) {
        line(0, 0, 77, 133);
        line(40, 10, 40, 300);
        DSHLIN(3, 3, 90, 50);
    }
    EXPECT_EQ(snapshot(), before) << "lines";
    PLTMDE(0);
}

TEST_F(Drawing, NarrowRectanglesAreWidenedToThreeColumns) {
    // A rectangle whose left and right edges are equal is widened to columns 40..42. The outline
    // is 3 columns wide, the fill covers 3x3 = 9 pixels, but inverting covers only columns 40 and
    // 41.
    const ScreenRect narrow{10, 40, 12, 40};
    RECPLT(0, narrow);
    for (int x = 40; x <= 42; ++x) EXPECT_EQ(pixel(10, x), kBlack) << x;
    EXPECT_EQ(pixel(10, 43), kWhite);
    CLRSCR();
    SETBACKCOLOUR(3);
    RECPLT(1, narrow);
    EXPECT_EQ(inkedPixels().size(), 9u);
    EXPECT_EQ(pixel(12, 42), platform::rgb(255, 0, 0));
    SETBACKCOLOUR(1);
    CLRSCR();
    RECPLT(2, narrow);  // inverts two columns
    EXPECT_EQ(inkedPixels(), (std::vector<ScreenPoint>{
                                 {10, 40}, {10, 41}, {11, 40}, {11, 41}, {12, 40}, {12, 41}}));
}

TEST_F(Drawing, EraseBelowTheWindowFillsOnlyToItsLastRow) {
    const int H = MYGRAPHDATA::graphicsState.H;
    SETBACKCOLOUR(2);
    // Rows H-3..H+50 are clipped to H-3..H-1, and columns 0..4 are kept, giving 3 x 5 = 15 pixels.
    RECPLT(1, ScreenRect{H - 3, 0, H + 50, 4});
    EXPECT_EQ(inkedPixels().size(), 3u * 5u);
    EXPECT_EQ(pixel(H - 1, 4), kBlack);
}

TEST_F(Drawing, HatchIsADiagonalCrossInsideABackgroundBorder) {
    // In mode 3 the edge pixels stay in the background (white here), and the 23x23 inside carries
    // the hatch. Every black pixel found must lie inside the border.
    RECPLT(3, ScreenRect{16, 16, 40, 40});
    int ink = 0;
    for (int y = 16; y <= 40; ++y)
        for (int x = 16; x <= 40; ++x) {
            const bool border = y == 16 || y == 40 || x == 16 || x == 40;
            if (border)
                EXPECT_EQ(pixel(y, x), kWhite);
            else
                ink += pixel(y, x) == kBlack;
        }
    EXPECT_EQ(pixel(24, 24), kBlack);  // on both diagonals of the pattern
    EXPECT_GT(ink, 100);               // two diagonals every 8 pixels over 23 x 23
    EXPECT_EQ(inkedPixels().size(), static_cast<std::size_t>(ink));
}

TEST_F(Drawing, ClearScreenErasesTheWholeAreaInTheBackground) {
    SETBACKCOLOUR(27);
    CLRSCR();
    const platform::BackBuffer& b = buffer();
    // Colour 27 is rgb(0, 0, 110) in the fixed table, and both corners of the buffer must carry
    // it.
    EXPECT_EQ(pixel(0, 0), platform::rgb(0, 0, 110));
    EXPECT_EQ(pixel(b.height() - 1, b.width() - 1), platform::rgb(0, 0, 110));
}

TEST_F(Drawing, TextMovesThePenByItsWidths) {
    const auto& gs = MYGRAPHDATA::graphicsState;
    TXTPOS(200, 100, "abcde", 5, 0);
    ScreenPoint pen;
    PENPOS(pen);
    // Text mode 0 moves the pen by charw per character and mode 1 by charwb. Turned text moves the
    // pen up the screen instead of to the right.
    EXPECT_EQ(pen, (ScreenPoint{200, 100 + 5 * gs.largeFont.charw}));
    TXTPOS(200, 100, "abcde", 5, 1);
    PENPOS(pen);
    EXPECT_EQ(pen, (ScreenPoint{200, 100 + 5 * gs.largeFont.charwb}));
    ASSERT_TRUE(TXTROTATE(1));
    TXTPOS(300, 100, "abcde", 5, 0);
    PENPOS(pen);
    EXPECT_EQ(pen, (ScreenPoint{300 - 5 * gs.largeFont.charw, 100}));
    TXTROTATE(0);
}

TEST_F(Drawing, TextIsWrittenOnTheBackgroundColourInItsCells) {
    const auto& m = MYGRAPHDATA::graphicsState.current;
    SETBACKCOLOUR(9);
    SETFORECOLOUR(3);
    TXTPOS(100, 50, "AB", 2, 0);
    const platform::Rgb red = platform::rgb(255, 0, 0);
    int redPixels = 0;
    // The scan covers the two character cells: charh rows from baseline minus ascent, and 2*charw
    // columns. No cell pixel may be white, because each is either red ink or the light grey of
    // colour 9.
    for (int y = 100 - m.ascent; y < 100 - m.ascent + m.charh; ++y)
        for (int x = 50; x < 50 + 2 * m.charw; ++x) {
            const platform::Rgb p = pixel(y, x);
            redPixels += p == red;
            EXPECT_NE(p, kWhite) << y << "," << x;
        }
    EXPECT_GT(redPixels, 5);
    EXPECT_EQ(pixel(100 - m.ascent - 1, 50), kWhite);
    EXPECT_EQ(pixel(100, 50 + 2 * m.charw), kWhite);
    EXPECT_EQ(pixel(120, 40), kWhite);
}

TEST_F(Drawing, TurnedTextIsRefusedWhilePostScriptOutputIsActive) {
    // Turning text is refused while PostScript output is active, and the turned flag must stay
    // unset.
    MYGRAPHDATA::postScriptOutput.active = true;
    EXPECT_FALSE(TXTROTATE(1));
    EXPECT_FALSE(MYGRAPHDATA::graphicsState.turnedText);
    MYGRAPHDATA::postScriptOutput.active = false;
}

TEST_F(Drawing, PostScriptRectangleWritesItsPath) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // ScopedValue puts the active flag and file back when the block ends.
        const ScopedValue<bool> active(MYGRAPHDATA::postScriptOutput.active, true);
        const ScopedValue<std::FILE*> to(MYGRAPHDATA::postScriptOutput.file, file);
        RECPLT(1, ScreenRect{10, 20, 30, 40});
        EXPECT_EQ(MYGRAPHDATA::postScriptOutput.pathElements, 1);
    }
    std::rewind(file);
    std::string written;
    for (int c; (c = std::fgetc(file)) != EOF;) written.push_back(static_cast<char>(c));
    std::fclose(file);
    // In the written path the x values 20 and 40 are kept and the y values are negated, so 10
    // becomes -10 and 30 becomes -30. The fill uses 1 setgray and the pen then returns to the
    // top-left corner.
    EXPECT_EQ(written,
              " stroke\n newpath\n   20  -10 moveto\n   40  -10 lineto\n   40  -30 lineto\n"
              "   20  -30 lineto\n closepath\n 1 setgray\n fill\n 0 setgray\n   20  -10 moveto\n");
    // While PostScript output is active the rectangle goes only to the file, so the back buffer
    // stays blank.
    EXPECT_TRUE(inkedPixels().empty());
}

TEST_F(Drawing, IllegalModesAndSizesStopTheProgram) {
    // FNTSZE with 2, PLTMDE with 1 and RECPLT with 4 are refused. With PostScript active, mode 5
    // is refused by the PostScript rectangle routine, which gives its own text.
    EXPECT_STOPS_WITH(FNTSZE(2), "f-fntsze/Illegal font size");
    EXPECT_STOPS_WITH(PLTMDE(1), "f-pltmde/Illegal pen mode");
    EXPECT_STOPS_WITH(RECPLT(4, ScreenRect{}), "f-recplt/Illegal recplt mode");
    MYGRAPHDATA::postScriptOutput.active = true;
    EXPECT_STOPS_WITH(RECPLT(5, ScreenRect{}), "f-precplt/Wrong mode");
    MYGRAPHDATA::postScriptOutput.active = false;
}

}  // namespace
