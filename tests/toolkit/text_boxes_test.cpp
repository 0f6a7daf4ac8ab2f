// Text-field boxes, the caret, highlights, the bottom-line prompt and the
// outline drag.
#include "toolkit/text_boxes.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/saved_screen.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace {

using namespace testing_support;
namespace KeyCode = toolkit::KeyCode;

// Every test runs on the headless screen, whose drawing area starts all white: the blank-box test
// compares it with an all-white vector, so only what a call draws shows up in `snapshot`.
class TextBoxesTest : public HeadlessScreen {};

// Counts the positions where the two screens differ; both come from the same screen, so they are
// the same size.
int changedPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// With blank text `TXTBOX` draws only the frame, so the one-pixel rectangle's outline is the whole
// change from the white screen.
TEST_F(TextBoxesTest, BoxWithBlankTextDrawsOnlyTheFrame) {
    const Font f = font();
    const ScreenPoint at{100, 100};
    TXTBOX(at, "    ", 5);
    // The frame reaches a pixel above the ascent and starts three quarters of a cell left of the
    // field; with w = 8 that is 100 - 6 = 94, and the right edge is 94 + 12 + 5 × 8 = 146.
    const int top = at.y - f.a - 1, left = at.x - (3 * f.w) / 4;
    const int bottom = at.y - f.a + f.h + 1, right = left + (3 * f.w) / 2 + 5 * f.w;
    EXPECT_EQ(pixel(top, left), 0u);
    EXPECT_EQ(pixel(bottom, right), 0u);
    EXPECT_EQ(pixel(top + 3, left + 3), 0xFFFFFFu);
    // Two full rows of right - left + 1 pixels, plus two columns without their corners, which the
    // rows already hold.
    const int framePixels = 2 * (right - left + 1) + 2 * (bottom - top - 1);
    EXPECT_EQ(changedPixels(std::vector<std::uint32_t>(snapshot().size(), 0xFFFFFF), snapshot()),
              framePixels);
}

// `TXTHILITE` inverts the cells from the smaller caret column up to, but not including, the larger
// one. Each cell is w wide and h + 1 high, so columns 1 and 2 change 2·w·(h + 1) pixels.
TEST_F(TextBoxesTest, HighlightInvertsTheCellsBetweenTwoCaretColumns) {
    const Font f = font();
    const ScreenPoint at{100, 100};
    const auto before = snapshot();
    TXTHILITE(at, 3, 1);  // the cells of columns 1 and 2
    EXPECT_EQ(changedPixels(before, snapshot()), 2 * f.w * (f.h + 1));
    EXPECT_NE(pixel(at.y - f.a, at.x), 0xFFFFFFu);
    EXPECT_EQ(pixel(at.y - f.a, at.x + 2 * f.w), 0xFFFFFFu);
    // Inverting the same cells a second time, with the columns given in the other order, gives
    // back the first screen; equal columns make an empty range.
    TXTHILITE(at, 1, 3);
    EXPECT_EQ(snapshot(), before);
    TXTHILITE(at, 2, 2);
    EXPECT_EQ(snapshot(), before);
}

// `CURSOR` inverts the caret and flips `CaretVisible`, so a second call undoes the first.
// `ERASECURSOR` inverts only while the caret is shown.
TEST_F(TextBoxesTest, CaretTwiceRestoresTheScreen) {
    const ScreenPoint at{100, 100};
    const auto before = snapshot();
    // `CaretVisible` is shared state, so it is set first to make the first `CURSOR` call show the
    // caret.
    CaretVisible = false;
    CURSOR(at);
    EXPECT_TRUE(CaretVisible);
    EXPECT_NE(snapshot(), before);
    CURSOR(at);
    EXPECT_FALSE(CaretVisible);
    EXPECT_EQ(snapshot(), before);
    CURSOR(at);
    ERASECURSOR(at);
    EXPECT_EQ(snapshot(), before);
    ERASECURSOR(at);  // not shown: nothing
    EXPECT_EQ(snapshot(), before);
}

// `TEXTCURSOR` turns a click x into a caret column from 1 up to one past the last visible
// character; blank text counts as empty. Index is first + column - 1. In the scrolled case,
// characters 12 to 16 remain, so a far click gives column 6 and index 17.
TEST_F(TextBoxesTest, TextCursorColumns) {
    const Font f = font();
    const ScreenPoint at{100, 100};
    struct Case {
        int clickX;
        const char* text;
        int first;
        int column;
    } cases[] = {
        {50, "hello", 1, 1},              // left of the field
        {100 + 30 * f.w, "hello", 1, 6},  // far right: after the last character
        {100 + 2 * f.w, "hello", 1, 3},
        {100 + 2 * f.w, "     ", 1, 1},  // blank text
        {100 + 9 * f.w, "abcdefghijklmnop", 1, 10},
        {100 + 30 * f.w, "abcdefghijklmnop", 12, 6},  // scrolled: up to the text's end
    };
    for (const auto& c : cases) {
        ScreenPoint caret;
        int column = 0, index = 0;
        TEXTCURSOR(at, {at.y, c.clickX}, 10, caret, c.text, column, false, c.first, index);
        EXPECT_EQ(column, c.column) << c.text << " " << c.clickX;
        EXPECT_EQ(index, c.first + c.column - 1);
        // The caret stands one pixel left of its cell: for column 3 that is x = 100 + 2w - 1.
        EXPECT_EQ(caret, (ScreenPoint{at.y, at.x + f.w * (c.column - 1) - 1}));
        EXPECT_FALSE(CaretVisible);
    }
}

// The queued 'a' and the redraw each beep, and Enter ends the prompt. The prompt draws on the
// bottom line, then erases it and puts the pen back where `PLOT` left it.
TEST_F(TextBoxesTest, PromptWaitsForAPressOrEnterAndPutsThePenBack) {
    const Font f = font();
    PLOT(33, 44, 1);
    key('a');
    redraw();
    key(KeyCode::Enter);
    const int start = beeps();
    PROMPT("Something to say");
    EXPECT_EQ(beeps() - start, 2);  // once more for the redraw
    ScreenPoint pen;
    PENPOS(pen);
    EXPECT_EQ(pen, (ScreenPoint{33, 44}));
    EXPECT_EQ(pixel(f.H - 3, 5), 0xFFFFFFu);  // the bottom line erased
    EXPECT_EQ(pending(), 0u);
}

// The bottom strip is painted in background colour 3 before the prompt. An equal screen afterwards
// shows that `PROMPTS` puts back what lay under it, even with a redraw queued ahead of the
// dismissing click.
TEST_F(TextBoxesTest, PromptsPutsTheBottomLineBack) {
    const Font f = font();
    SETBACKCOLOUR(3);
    RECPLT(1, {f.H - f.h - 5, 1, f.H - 1, f.W - 1});
    SETBACKCOLOUR(1);
    const auto before = snapshot();
    redraw();
    click(10, 10);
    PROMPTS("Kept underneath");
    EXPECT_EQ(snapshot(), before);
}

// The outline follows accepted moves only, so the release at x = -500 leaves it where the move to
// (250, 260) put it. Measured from the press at (250, 250), that is a shift of 0 rows and 10
// columns.
TEST_F(TextBoxesTest, DragMovesTheAreaWithinItsBounds) {
    const Font f = font();
    const ScreenRect rect{200, 200, 300, 400};
    SAVESCREENAREA(rect);
    move(250, 260);
    move(-500, 260);  // the outline would cross the top bound: ignored
    release(-500, 260);
    int y0 = 200, x0 = 200, moved = 0;
    MOVESCROLL2(y0, x0, rect, {250, 250}, moved);
    EXPECT_EQ(moved, -1);
    EXPECT_EQ(y0, 200);
    EXPECT_EQ(x0, 210);
    (void)f;

    // A one-pixel move yields `moved` 0, and the area stays saved, so it has to be restored here.
    SAVESCREENAREA(rect);
    move(251, 251);
    release(251, 251);
    MOVESCROLL2(y0, x0, rect, {250, 250}, moved);
    EXPECT_EQ(moved, 0);
    RESTORESCREENAREA();  // still saved
}

}  // namespace
