// Fonts and text: the metrics the window layout depends on, Latin-1 at the
// pango boundary, and text kept inside its cells.
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/latin1.h"

namespace {

using platform::rgb;

TEST(Fonts, PointSizesBecomePixelHeightsAt96Dpi) {
    // MulDiv(points, 96, 72), rounded.
    EXPECT_EQ(platform::pixelHeightOfPoints(8), 11);
    EXPECT_EQ(platform::pixelHeightOfPoints(9), 12);
    EXPECT_EQ(platform::pixelHeightOfPoints(10), 13);
}

TEST(Fonts, CourierNewMeasuresAsLiberationMono) {
    // Height, ascent, width as measured at 96 dpi with hinted metrics; the
    // window's size (140 x 50 large cells) depends on them.
    struct Row {
        int points;
        bool bold;
        int height, ascent, width;
    } rows[] = {
        {8, false, 14, 10, 7},  {9, false, 14, 10, 7}, {9, true, 14, 10, 7},
        {10, false, 15, 11, 8}, {10, true, 15, 11, 8},
    };
    for (const Row& r : rows) {
        const auto m = platform::measureFont({platform::pixelHeightOfPoints(r.points), r.bold});
        ASSERT_TRUE(m.has_value()) << r.points;
        EXPECT_EQ(m->height, r.height) << r.points << " pt";
        EXPECT_EQ(m->ascent, r.ascent) << r.points << " pt";
        EXPECT_EQ(m->averageWidth, r.width) << r.points << " pt";
    }
}

TEST(Text, StaysInsideItsCellsAndFillsTheirBackground) {
    platform::BackBuffer b(200, 60);
    const platform::Rgb grey = rgb(225, 225, 225);
    platform::drawText(b, 30, 20, "Wm\xe9", {12, false}, false, rgb(0, 0, 0), grey);
    // Cells: rows 30 - 10 .. 30 - 10 + 14 - 1, columns 20 .. 20 + 3 * 7 - 1.
    int ink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inCells = y >= 20 && y <= 33 && x >= 20 && x <= 40;
            const platform::Rgb p = b.pixel(y, x);
            if (!inCells)
                EXPECT_EQ(p, rgb(255, 255, 255)) << y << "," << x;
            else if (p != grey)
                ++ink;
        }
    EXPECT_GT(ink, 20);
}

TEST(Text, TurnedTextRunsUpwardsFromThePen) {
    platform::BackBuffer b(60, 200);
    platform::drawText(b, 150, 30, "ABCDE", {12, false}, true, rgb(0, 0, 0), rgb(0, 0, 255));
    // Cells: x 30 - 10 .. 30 + 3, y 150 - 35 .. 149.
    EXPECT_EQ(b.pixel(149, 20), rgb(0, 0, 255));
    EXPECT_EQ(b.pixel(115, 33), rgb(0, 0, 255));
    EXPECT_EQ(b.pixel(150, 25), rgb(255, 255, 255));
    EXPECT_EQ(b.pixel(114, 25), rgb(255, 255, 255));
    EXPECT_EQ(b.pixel(130, 19), rgb(255, 255, 255));
    EXPECT_EQ(b.pixel(130, 34), rgb(255, 255, 255));
}

TEST(Latin1, RoundTripsThroughUtf8) {
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    EXPECT_EQ(platform::utf8ToLatin1(platform::latin1ToUtf8(all)), all);
    EXPECT_EQ(platform::latin1ToUtf8("\xe9"), "\xc3\xa9");
    EXPECT_EQ(platform::utf8ToLatin1("\xe2\x82\xac"), "?");  // the euro sign is not Latin-1
}

}  // namespace
