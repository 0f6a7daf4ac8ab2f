/*
 * Tests the axis, curve, tick-label, arrow and frame routines by drawing on a headless screen and
 * reading back pixels, rendered text and plot state. Pixel positions are (row, column): the 500 x
 * 300 plot with origin_ at row 400, column 100 spans columns 100..600 and rows 100..400, so a y
 * value v lands on row 400 - v * yscale. Each test starts from the fixture's cleared screen,
 * default colours and the font set by graphicsState.largeSize. Tests that draw several cases call
 * RECPLT between them so earlier ink cannot satisfy later checks. One test writes PostScript into
 * a temporary folder and searches the file text.
 */
#include "toolkit/axes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/support/text_check.h"

namespace {

using MYGRAPHDATA::graphicsState;
using namespace testing_support;
using namespace toolkit_testing;

// Colour 9 as the screen shows it.
constexpr platform::Rgb kLightGreyPixel = platform::rgb(225, 225, 225);

// Fixture that resets font, colours and screen before each test and offers helpers that sample
// pixels along a straight segment.
class Axes : public HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        // Labels are drawn in the small font, so the font must start in a known state for the
        // final font checks to mean anything.
        FNTSPC(graphicsState.largeSize);
        MYGRAPHDATA::colourTable.foreground = MYGRAPHDATA::colourTable.defaultForeground;
        MYGRAPHDATA::colourTable.background = MYGRAPHDATA::colourTable.defaultBackground;
        // Paints the full H x W area, so every test starts on a blank white background.
        RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    }
    // A plot of 500 x 300 pixels at (400, 100) showing x 0..10 and y 0..ymax.
    static PlotScaling scaling(double ymax) {
        // Fields run xscale, yscale, then the range ends; with ymax 2000 the y scale is 0.15
        // pixels per unit, so y = 500 falls on row 400 - 75 = 325.
        return PlotScaling{500.0 / 10.0, 300.0 / ymax, 0.0, 0.0, 10.0, ymax};
    }
    // Samples 29 points at fractions 11/50 to 39/50 of the segment and accepts black on that row
    // or the row above or below, allowing for how slanted lines are rasterised; a single sample
    // with no black returns false.
    static bool blackBetween(int y0, int x0, int y1, int x1) {
        // Some pixel of the straight segment's middle third is black.
        for (int k = 1; k < 30; ++k) {
            // Integer division truncates: for (250, 200) to (250, 500), k = 1 gives column 200 +
            // 300 * 11 / 50 = 266.
            const int y = y0 + (y1 - y0) * (10 + k) / 50, x = x0 + (x1 - x0) * (10 + k) / 50;
            if (pixel(y, x) != kBlack && pixel(y + 1, x) != kBlack && pixel(y - 1, x) != kBlack)
                return false;
        }
        return true;
    }
    // Same samples as blackBetween but checks only the exact pixel, so any stray ink on the line
    // fails it.
    static bool whiteBetween(int y0, int x0, int y1, int x1) {
        for (int k = 1; k < 30; ++k) {
            const int y = y0 + (y1 - y0) * (10 + k) / 50, x = x0 + (x1 - x0) * (10 + k) / 50;
            if (pixel(y, x) != kWhite) return false;
        }
        return true;
    }
    // Bottom-left corner of the plot, given as row then column.
    const ScreenPoint origin_{400, 100};
};

TEST_F(Axes, FramedAxesWithTicksValuesGridAndTitles) {
    // Five x intervals give values 0, 2, ..., 10 every 100 pixels; four y intervals give 0, 500,
    // ..., 2000 every 75 pixels; the final true turns the grid on.
    AXPLIN(500, 300, scaling(2000.0), 5, 4, origin_, "AEP 1 in Y", "Flow (m3/s)", true);
    const auto small = graphicsState.smallFont;
    // The frame, all four sides.
    for (int x = 100; x <= 600; x += 50) {
        EXPECT_EQ(pixel(400, x), kBlack) << x;
        EXPECT_EQ(pixel(100, x), kBlack) << x;
    }
    // (The right edge keeps grey dots where the y grid lines end on it.)
    for (int y = 110; y <= 400; y += 30) {
        EXPECT_EQ(pixel(y, 100), kBlack) << y;
        EXPECT_EQ(pixel(y, 600), kBlack) << y;
    }
    // Ticks a quarter of the small character height long, grid lines light grey.
    const int t = small.charh / 4;
    // The tick at x = 2 (column 200) rises t rows above the bottom edge, while the grid line at
    // the same column is grey higher up at row 250.
    EXPECT_EQ(pixel(400 - t, 200), kBlack);
    EXPECT_EQ(pixel(250, 200), kLightGreyPixel);
    // y = 500 maps to row 325; its tick reaches t columns in from the left edge.
    EXPECT_EQ(pixel(325, 100 + t), kBlack);
    EXPECT_EQ(pixel(325, 300), kLightGreyPixel);
    EXPECT_EQ(pixel(400 - t - 2, 600), kBlack);  // the last interval has no tick, only the edge

    // x values are whole numbers centred under their ticks: 0, 2, ..., 10.
    EXPECT_EQ(textMismatch("0", 400 + small.charh, 100, 0), 0);
    EXPECT_EQ(textMismatch("2", 400 + small.charh, 200, 0), 0);
    // "10" has two characters, so centring it on column 600 starts it one character width to the
    // left.
    EXPECT_EQ(textMismatch("10", 400 + small.charh, 600 - small.charw, 0), 0);
    // y: w = nint(log10 2000) = 3 gives exponent 0, whole numbers, right-aligned.
    EXPECT_EQ(textMismatch("500", 325 + small.charh / 4, 100 - 4 * small.charw, 0), 0);
    EXPECT_EQ(textMismatch("2000", 100 + small.charh / 4, 100 - 5 * small.charw, 0), 0);
    // Titles: x below the values, y turned left of the widest value (L = 5), no power.
    EXPECT_EQ(textMismatch("AEP 1 in Y", 400 + small.charh + small.ascent + 2,
                           100 - 5 * small.charw + 250, 0),
              0);
    // The turned title is checked two character widths left of the widest value, at the plot's
    // mid-height row 250 shifted by the label length.
    EXPECT_EQ(textMismatch("Flow (m3/s)", 400 - 150 + 5 * small.charw, 100 - 7 * small.charw, 0,
                           false, true),
              0);
    // The large font is current afterwards.
    EXPECT_EQ(graphicsState.fontSize, 1);
    EXPECT_EQ(graphicsState.current.charh, graphicsState.largeFont.charh);
}

TEST_F(Axes, LargeRangeShowsThePowerInTheYTitle) {
    // One x interval and five y intervals of 10^7; with yscale 300 / 5e7 the value 10^7 lands on
    // row 400 - 60 = 340.
    AXPLIN(500, 300, scaling(5e7), 1, 5, origin_, "AEP 1 in Y", "Flow", false);
    const auto small = graphicsState.smallFont;
    // w = 8, moved to 9: values divided by 10^6 in G11.5, title "(x10^ 6)".
    EXPECT_EQ(textMismatch("50.000", 100 + small.charh / 4, 100 - 7 * small.charw, 0), 0);
    EXPECT_EQ(textMismatch("10.000", 340 + small.charh / 4, 100 - 7 * small.charw, 0), 0);
    const std::string title = "Flow (x10^ 6)";
    EXPECT_EQ(
        textMismatch(title, 400 - 150 + 6 * small.charw, 100 - 9 * small.charw, 0, false, true), 0);
    // No grid.
    EXPECT_EQ(pixel(340, 300), kWhite);
}

TEST_F(Axes, TickLabelLayoutsByExponent) {
    FNTSPC(graphicsState.smallSize);
    const auto small = graphicsState.smallFont;
    struct Case {
        double value;
        int exponentIn, exponentOut;
        const char* text;
        const char* why;
    } cases[] = {
        {2.5, -1, -1, "2.5", "F11.1"},
        {0.12345, -4, -4, "0.1235", "F11.4, rounded"},
        {1234.5, 0, 0, "1235", "I11 of the value rounded half away from zero"},
        {-2.5, 0, 0, "-3", "I11, half away from zero"},
        {5e7, 8, 9, "50.000", "8 moves away from zero to 9: value / 10^6 in G11.5"},
        {3e4, 4, 3, "30000.", "4 moves towards zero to 3: value / 10^0 in G11.5"},
        {2e5, 5, 6, "200.00", "5 moves to 6: value / 10^3"},
        {4e-7, -5, -6, "400.00", "-5 moves to -6: value / 10^-9"},
        {4e-7, -7, -6, "400.00", "-7 moves to -6"},
        {123.456, 1, 1, "123.46", "G11.5"},
        {-0.000012345, 1, 1, "-.12345E-04",
         "G11.5 without its leading zero, as gfortran writes it"},
    };
    // Every case is drawn at the same place after clearing, so only the current label is on
    // screen.
    int row = 40;
    for (const auto& c : cases) {
        int exponent = c.exponentIn, width = 0;
        RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
        // exponent is read and rewritten in place, and width receives the character count of the
        // text drawn.
        TICLABEL(row, 300, c.value, "x", exponent, width);
        EXPECT_EQ(exponent, c.exponentOut) << c.why;
        EXPECT_EQ(width, static_cast<int>(std::string(c.text).size())) << c.why;
        const int n = static_cast<int>(std::string(c.text).size());
        // x labels are centred on the tick with integer halving: "0.1235" (n = 6) starts 3 widths
        // left of column 300, "2.5" (n = 3) only one.
        EXPECT_EQ(textMismatch(c.text, row + small.charh, 300 - (n / 2) * small.charw, 0), 0)
            << c.why;
    }
    // "2.5" along x starts one character width left of the tick.
    RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    int exponent = -1, width = 0;
    TICLABEL(100, 300, 2.5, "x", exponent, width);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(textMismatch("2.5", 100 + small.charh, 300 - small.charw, 0), 0);
    // Any orientation string TICLABEL does not accept stops the program with this message.
    EXPECT_STOPS_WITH(TICLABEL(100, 300, 1.0, "z", exponent, width),
                      "f-ticlabel/Wrong orientation argument");
}

TEST_F(Axes, CurveLinesBreakAtMissingValuesAndTheThreshold) {
    // With ymax 10 the y scale is 30, so (2, 5) sits at row 250, column 200 and (8, 6) at row 220,
    // column 500.
    const PlotScaling s = scaling(10.0);
    // y = (5, missing, 6), pen 1: two separate points.
    std::vector<double> x{2.0, 5.0, 8.0}, y{5.0, MissingValue, 6.0};
    CURVPLT(x, y, 3, origin_, 0, 0, s, 1, 0.0);
    // No line bridges the missing middle value from point 1 to point 3.
    EXPECT_TRUE(whiteBetween(250, 200, 220, 500));
    // Nor does a line start from point 1 towards the gap.
    EXPECT_TRUE(whiteBetween(250, 200, 250, 350));

    // ythresh 0 and y = (1, 0, 2): a line from point 1 to 2, none from 2 to 3.
    RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    std::vector<double> y2{1.0, 0.0, 2.0};
    // Rows are 370, 400 and 340 for y = 1, 0, 2; the zero value equals the threshold.
    CURVPLT(x, y2, 3, origin_, 0, 0, s, 1, 0.0);
    EXPECT_TRUE(blackBetween(370, 200, 400, 350));
    EXPECT_TRUE(whiteBetween(400, 350, 340, 500));

    // A point just beyond xmax is drawn but starts no line.
    RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    // The middle point lies 5e-6 past xmax 10, inside the tolerance, at row 160 and column 600.
    std::vector<double> x3{8.0, 10.0 + 5e-6, 6.0}, y3{2.0, 8.0, 5.0};
    CURVPLT(x3, y3, 3, origin_, 0, 0, s, 1, -1.0);
    // A line still reaches the point just beyond xmax from point 1.
    EXPECT_TRUE(blackBetween(340, 500, 160, 600));
    EXPECT_TRUE(whiteBetween(160, 600, 250, 400));
    // Beyond the tolerance it is not drawn at all.
    RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    x3[1] = 10.001;
    // At 10.001 the point falls outside the tolerance, so no line leads to it either.
    CURVPLT(x3, y3, 3, origin_, 0, 0, s, 1, -1.0);
    EXPECT_TRUE(whiteBetween(340, 500, 160, 600));
}

TEST_F(Axes, DottedCurveClampsMissingValuesToYmin) {
    const PlotScaling s = scaling(10.0);
    std::vector<double> x{2.0, 6.0}, y{5.0, MissingValue};
    // Pen -1 draws dotted; the missing second value is drawn at ymin, row 400, column 400.
    CURVPLT(x, y, 2, origin_, 0, 0, s, -1, 0.0);
    // A dotted segment from (250, 200) down to ymin at (400, 400).
    int black = 0, white = 0;
    // Samples 39 points along the segment, counting a point as inked when any of three adjacent
    // rows is black; a dotted line leaves gaps, so only a share must be black.
    for (int k = 1; k < 40; ++k) {
        const int yy = 250 + 150 * k / 40, xx = 200 + 200 * k / 40;
        bool any = false;
        for (int d = -1; d <= 1; ++d) any = any || pixel(yy + d, xx) == kBlack;
        black += any;
        white += !any;
    }
    EXPECT_GT(black, 15);
}

TEST_F(Axes, AnXYPlotOfAFloodSeries) {
    // Axes and a line curve with symbols, as the probability plot draws them.
    const PlotScaling s = scaling(2000.0);
    AXPLIN(500, 300, s, 5, 4, origin_, "AEP 1 in Y", "Flow (m3/s)", false);
    std::vector<double> x{1.0, 3.0, 5.0, 7.0, 9.0}, y{200.0, 600.0, 900.0, 1300.0, 1900.0};
    // Each point maps to row 400 - 0.15 y and column 100 + 50 x, e.g. (1, 200) to (370, 150).
    CURVPLT(x, y, 5, origin_, 1, 8, s, 1, 0.0);
    for (int i = 0; i + 1 < 5; ++i) {
        const int ya = 400 - static_cast<int>(y[i] * 0.15), xa = 100 + static_cast<int>(x[i] * 50);
        const int yb = 400 - static_cast<int>(y[i + 1] * 0.15),
                  xb = 100 + static_cast<int>(x[i + 1] * 50);
        EXPECT_TRUE(blackBetween(ya, xa, yb, xb)) << i;
    }
    // Each point carries its symbol: ink around the point beyond the line.
    int ink = 0;
    // Counts black pixels in the 11 x 11 square around point 1 at (370, 150).
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) ink += pixel(370 + dy, 150 + dx) == kBlack;
    EXPECT_GT(ink, 6);
}

TEST_F(Axes, PointsDashesLimitsAndArrows) {
    const PlotScaling s = scaling(10.0);
    GPLOT(2.0, 5.0, 1, origin_, s, 0, 0);
    GPLOT(8.0, 5.0, 0, origin_, s, 0, 0);
    // The two calls leave a line from (250, 200) to (250, 500).
    EXPECT_TRUE(blackBetween(250, 200, 250, 500));
    // x = 20 lies past xmax 10: no ink, and the pen stays where the previous call left it.
    GPLOT(20.0, 5.0, 0, origin_, s, 0, 0);  // outside: nothing
    ScreenPoint pen;
    PENPOS(pen);
    EXPECT_EQ(pen, (ScreenPoint{250, 500}));

    std::vector<double> values{3.0, MissingValue, -2.0, 7.5};
    double vmin = 0, vmax = 0;
    // Missing values are skipped, so only 3, -2 and 7.5 count.
    LIMITS(values, 4, vmin, vmax);
    EXPECT_EQ(vmin, -2.0);
    EXPECT_EQ(vmax, 7.5);
    std::vector<double> none{MissingValue};
    LIMITS(none, 1, vmin, vmax);
    // With nothing to measure the result is the reversed pair 1e20 and -1e20, min above max.
    EXPECT_EQ(vmin, 1e20);
    EXPECT_EQ(vmax, -1e20);

    RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    // The arrow points along +x with its tip at (100, 300) and a stroke 9 pixels long back to
    // column 291.
    ARROWS(100, 300, 9, 3, "x");
    EXPECT_EQ(pixel(100, 300), kBlack);
    EXPECT_EQ(pixel(100, 291), kBlack);  // the middle stroke, both ends drawn
    EXPECT_EQ(pixel(100, 290), kWhite);
    EXPECT_EQ(pixel(100, 301), kWhite);
    int ink = 0;
    // The box is 7 rows by 10 columns, 70 pixels, of which at least 30 must be black.
    for (int y = 97; y <= 103; ++y)
        for (int x = 291; x <= 300; ++x) ink += pixel(y, x) == kBlack;
    EXPECT_GE(ink, 30);  // a filled head, 7 rows tapering to the tip
    EXPECT_STOPS_WITH(ARROWS(100, 300, 9, 3, "q"), "f-arrow/Wrong orientation argument");
}

TEST_F(Axes, FrameGeometryFollowsTheDrawingArea) {
    int xlen = 0, ylen = 0;
    ScreenPoint origin;
    const int W = graphicsState.W, H = graphicsState.H;
    // Layout 2: with W = 1000 and H = 800, xlen = 800 and ylen = min(500, 800) = 500; integer
    // division truncates each size.
    FRAMEPLT("Title", xlen, ylen, origin, 2);
    EXPECT_EQ(xlen, 8 * W / 10);
    EXPECT_EQ(ylen, std::min(5 * H / 8, xlen));
    EXPECT_EQ(origin, (ScreenPoint{ylen + 5 * graphicsState.current.charh,
                                   W / 8 + graphicsState.current.charw}));
    // Layout 5 takes half the width and does not cap the height by xlen.
    FRAMEPLT("Title", xlen, ylen, origin, 5);
    EXPECT_EQ(xlen, 4 * W / 8);
    EXPECT_EQ(ylen, 5 * H / 8);
}

TEST_F(Axes, OpenAxesEndInArrowheads) {
    // Open axes: no top or right edge, each axis ending in an arrowhead at its far end.
    AXPLT(500, 300, scaling(2000.0), 5, 4, origin_, "X", "Y", true, false);
    const auto small = graphicsState.smallFont;
    EXPECT_EQ(pixel(250, 600), kWhite) << "no right edge";
    EXPECT_EQ(pixel(100, 350), kWhite) << "no top edge";
    // The x axis ends at column 600 and the y axis at row 100, both on arrow tips.
    EXPECT_EQ(pixel(400, 600), kBlack) << "the x arrow's tip";
    EXPECT_EQ(pixel(100, 100), kBlack) << "the y arrow's tip";
    int ink = 0;
    for (int y = 395; y <= 405; ++y)
        for (int x = 585; x <= 600; ++x) ink += pixel(y, x) == kBlack;
    EXPECT_GT(ink, 20) << "a filled head";
    // x values by the range's exponent (w = 1 gives -2: F11.2); the last
    // tick values are left out.
    EXPECT_EQ(textMismatch("8.00", 400 + small.charh, 500 - 2 * small.charw, 0), 0);
    // Where "10.00" would sit under column 600, the label band stays white.
    for (int y = 400 + small.charh - small.ascent; y <= 400 + small.charh; ++y)
        for (int x = 590; x <= 610; ++x) EXPECT_EQ(pixel(y, x), kWhite) << y << "," << x;
}

TEST_F(Axes, GradedCurveAndItsLegendUseTheUserColours) {
    // After clearing the user colours, new ones are numbered from 29 in the order added.
    DELETEALLUSERCOLOURS();
    ASSERT_EQ(ADDCOLOUR(255, 0, 0), 29);
    ASSERT_EQ(ADDCOLOUR(0, 0, 255), 30);
    const PlotScaling s = scaling(10.0);
    std::vector<double> x{2.0, 8.0}, y{2.0, 2.0}, z{0.0, 1.0};
    // z = 0 and 1 with 2 bands give point 2 the top band; both points are on row 400 - 2 * 30 =
    // 340, and column 350 is midway.
    CURVPLTGRADED(x, y, 2, origin_, 0, 0, s, 1, z, 2, 0.0);
    // The line to point 2 takes point 2's colour: the top band, blue.
    EXPECT_EQ(pixel(340, 350), 0x0000FFu);
    DRAWGRADEDLEGEND(500, 300, origin_, 2, "");
    const auto& m = graphicsState.current;
    // The legend's top-left swatch sits one line spacing in from the plot's right edge (600) and
    // one character width below its top (100).
    const int left = 100 + 500 - m.lineSpacing, top = 400 - 300 + m.charw;
    EXPECT_EQ(pixel(top + m.charh / 2, left + m.charh / 2), 0x0000FFu) << "colour 30 on top";
    // The second band sits one character height lower and holds colour 29, red.
    EXPECT_EQ(pixel(top + m.charh + m.charh / 2, left + m.charh / 2), 0xFF0000u);
    // Drawing the legend leaves the background colour at its default.
    EXPECT_EQ(MYGRAPHDATA::colourTable.background, MYGRAPHDATA::colourTable.defaultBackground);
}

TEST_F(Axes, YTitleGoesDownwardsInPostScript) {
    // Keeps the PostScript file out of the working folder; it is removed with the folder.
    TemporaryCurrentFolder folder;
    MYGRAPHDATA::postScriptOutput.baseName = "Postfile.";
    POPEN();
    AXPLIN(500, 300, scaling(2000.0), 1, 1, origin_, "X", "Q", false);
    PCLOSE();
    // The first file opened with base name "Postfile." gets the suffix 000.
    std::ifstream in("Postfile.000");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The y title and values are written in the small plain PostScript font.
    EXPECT_NE(text.find("SmallPlain (Q) show"), std::string::npos);
    EXPECT_NE(text.find("SmallPlain (2000) show"), std::string::npos);
    EXPECT_EQ(graphicsState.fontSize, 1);
}

}  // namespace
