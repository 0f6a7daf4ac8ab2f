// TXTEDT: the key table, mouse selection, the editor's own clip and undo.
#include "toolkit/text_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace testing_support;
namespace KeyCode = toolkit::KeyCode;

// Caret origin of every edited field and its width in columns; typing at column 11 scrolls because
// only 10 columns show.
constexpr ScreenPoint kField{100, 100};
constexpr int kWidth = 10;

class TextEditorTest : public HeadlessScreen {
  protected:
    // The x of caret column c (the middle of the cell before which it stands).
    static int columnX(int c) { return kField.x + (c - 1) * font().w; }

    // Edits text (blank-padded to length) starting at column start; returns
    // the text without trailing blanks.
    std::string edit(std::string text, int length, int start, const std::vector<int>& keys,
                     int style = 1) {
        // The string's size is the most the editor holds, so the padding sets the maximum length.
        text.resize(length, ' ');
        for (int k : keys) key(k);
        // Key 9 is Tab, which ends the edit by itself and leaves point.y at -9999; any other
        // script gets Enter, which leaves 0.
        const bool endsWithTab = !keys.empty() && keys.back() == 9;
        if (!endsWithTab) key(KeyCode::Enter);
        // Queued keys are read only after this caret point is placed, so it decides where the
        // first key acts.
        ScreenPoint point{kField.y, columnX(start)};
        int redraw = 0;
        TXTEDT(kField, point, text, kWidth, style, redraw);
        EXPECT_EQ(point.y, endsWithTab ? -9999 : 0);
        EXPECT_EQ(pending(), 0u);
        EXPECT_EQ(redraw, 0);
        // Trailing blanks are padding; an all-blank result comes back empty.
        const auto end = text.find_last_not_of(' ');
        return end == std::string::npos ? "" : text.substr(0, end + 1);
    }
};

// Each case queues its keys, edits, then checks the trimmed text. For "   0" with length 4, '1'
// pushes out the '0' to give "1   ". After that the trailing blanks make room: "19  ", "195 ",
// then "1950".
TEST_F(TextEditorTest, KeyTable) {
    using namespace KeyCode;
    const int Undo = F1;
    struct Case {
        const char* text;
        int length;
        int start;  // caret column of the first click
        std::vector<int> keys;
        const char* expected;
        const char* why;
    } cases[] = {
        {"abc", 20, 9, {'d'}, "abcd", "a click right of the text puts the caret after it"},
        {"abc", 20, 1, {'X'}, "Xabc", "insert at the first column"},
        {"abc", 20, 4, {'{', '}', 'e'}, "abce", "braces are never inserted"},
        {"abc", 20, 4, {'~', '|'}, "abc~|", "126 and 124 are inserted"},
        {"abcdefghij", 10, 1, {'Z'}, "Zabcdefghi", "a full text loses its last character"},
        {"abcdefgh",
         10,
         1,
         {'Y', 'Z', 'X'},
         "YZXabcdefg",
         "blanks at the end make room, then the last character goes"},
        {"   0", 4, 1, {'1', '9', '5', '0'}, "1950", "a filled text typed over from its start"},
        {"abcdefghij", 10, 1, {End, 'Z'}, "abcdefghij", "past the maximum length typing beeps"},
        {"abc", 20, 1, {Backspace}, "abc", "Backspace at the start beeps"},
        {"abc", 20, 4, {Backspace, Backspace}, "a", "Backspace"},
        {"abc", 20, 4, {Delete}, "abc", "Delete after the text beeps"},
        {"abc", 20, 1, {Delete}, "bc", "Delete"},
        {"abc", 20, 4, {Left, Left, 'X'}, "aXbc", "Left"},
        {"abc", 20, 1, {Right, Right, Right, Right, 'X'}, "abcX", "Right stops after the text"},
        {"abc", 20, 4, {Home, 'X'}, "Xabc", "Home"},
        {"abc", 20, 1, {End, 'X'}, "abcX", "End"},
        {"abc", 20, 2, {Escape}, "", "Escape clears"},
        {"abc", 20, 2, {Escape, Undo}, "abc", "Escape then F1 brings the text back"},
        {"abc", 20, 2, {Escape, Undo, 'Z'}, "Z", "and selected: a key replaces it"},
        {"abc", 20, 3, {Backspace, Undo}, "abc", "undo of one character"},
        {"abc", 20, 3, {Up, F2, F3, 999, 'Q'}, "abQc", "other keys change nothing"},
        {"abc", 20, 1, {Escape, Undo, Tab}, "abc", "Tab keeps the selection it ends with"},
        {"abcdefghijklmno",
         20,
         11,
         {'X'},
         "abcdefghijXklmno",
         "typing past the last column scrolls"},
        {"abcdefghijklmno", 20, 1, {End, 'X'}, "abcdefghijklmnoX", "End scrolls to the text's end"},
        {"abcdefghijklmno", 20, 1, {End, Home, 'X'}, "Xabcdefghijklmno", "Home scrolls back"},
        {"abcdefghijklmno",
         20,
         1,
         {End, Left, Left, Left, Left, Left, Left, Left, Left, Left, Left, 'X'},
         "abcdeXfghijklmno",
         "Left in the first column scrolls back by one"},
        {"abcdefghijklmno",
         20,
         1,
         {End, Backspace, Backspace},
         "abcdefghijklm",
         "Backspace at the end"},
    };
    for (const auto& c : cases) {
        // The clip and undo text outlive a `TXTEDT` call, so each case starts from an empty
        // memory; otherwise one case's undo would reach the next.
        toolkit::test_interface::textEditorMemory() = {};
        EXPECT_EQ(edit(c.text, c.length, c.start, c.keys), c.expected) << c.why;
    }
}

// A full text takes a paste or an undo as it takes a key: the clip
// overwrites from the caret to the maximum length, the undo text pushes the
// last character out.
TEST_F(TextEditorTest, PasteAndUndoIntoAFullText) {
    // With clip "XYZ" and the caret at column 9 of a full 10, only "XY" fits. With undo text "Q"
    // at column 1, the text's last character 'j' is pushed out.
    auto& memory = toolkit::test_interface::textEditorMemory();
    memory = {};
    memory.clip = "XYZ";
    EXPECT_EQ(edit("abcdefghij", 10, 9, {22}), "abcdefghXY");
    memory = {};
    memory.undo = "Q";
    EXPECT_EQ(edit("abcdefghij", 10, 1, {26}), "Qabcdefghi");
}

// The press at column 6 anchors the selection and the release at column 2 ends it, so it covers
// "bcde". 'Z' replaces it and 'Y' is inserted after, giving "aZYfgh".
TEST_F(TextEditorTest, DragSelectsAndATypedLetterReplacesTheSelection) {
    std::string text = "abcdefgh";
    text.resize(20, ' ');
    press(kField.y, columnX(6));
    move(kField.y, columnX(4));
    release(kField.y, columnX(2));
    key('Z');
    key('Y');
    key(KeyCode::Enter);
    ScreenPoint point{kField.y, columnX(1)};
    int redraw = 0;
    TXTEDT(kField, point, text, kWidth, 1, redraw);
    EXPECT_EQ(text.substr(0, 8), "aZYfgh  ");
}

// The selection from column 2 to column 5 holds "bcd". Up deletes it, keeps it as the undo text
// and moves nowhere.
TEST_F(TextEditorTest, UpWithASelectionOnlyDeletesIt) {
    std::string text = "abcdefgh";
    text.resize(20, ' ');
    press(kField.y, columnX(2));
    release(kField.y, columnX(5));
    key(KeyCode::Up);
    key(KeyCode::Enter);
    ScreenPoint point{kField.y, columnX(1)};
    int redraw = 0;
    TXTEDT(kField, point, text, kWidth, 1, redraw);
    EXPECT_EQ(text.substr(0, 8), "aefgh   ");
    EXPECT_EQ(toolkit::test_interface::textEditorMemory().undo, "bcd");
}

// Two quick presses select the whole text, so 'X' replaces "hello".
TEST_F(TextEditorTest, TwoQuickPressesSelectAllAndAThirdClearsIt) {
    std::string text = "hello";
    text.resize(20, ' ');
    click(kField.y, columnX(2));
    click(kField.y, columnX(2));
    key('X');
    key(KeyCode::Enter);
    ScreenPoint point{kField.y, columnX(1)};
    int redraw = 0;
    TXTEDT(kField, point, text, kWidth, 1, redraw);
    EXPECT_EQ(text.substr(0, 6), "X     ");

    text = "hello";
    text.resize(20, ' ');
    // The wait keeps these presses from counting as quick presses after the two before.
    wait(100);
    click(kField.y, columnX(2));
    click(kField.y, columnX(2));
    click(kField.y, columnX(2));  // clears the selection; the caret at column 2
    key('X');
    key(KeyCode::Enter);
    TXTEDT(kField, point, text, kWidth, 1, redraw);
    EXPECT_EQ(text.substr(0, 6), "hXello");
}

// F2 cuts "bc" into the clip, which stays for the next field. F4 then replaces "345" in a copy,
// giving "12bc6".
TEST_F(TextEditorTest, CutInOneFieldPasteInAnotherAndUndoThePaste) {
    std::string first = "abcdef", second = "123456";
    first.resize(20, ' ');
    second.resize(20, ' ');
    ScreenPoint point{kField.y, columnX(1)};
    int redraw = 0;

    press(kField.y, columnX(2));
    release(kField.y, columnX(4));  // "bc"
    key(KeyCode::F2);               // cut
    key(KeyCode::Enter);
    TXTEDT(kField, point, first, kWidth, 1, redraw);
    EXPECT_EQ(first.substr(0, 6), "adef  ");
    EXPECT_EQ(toolkit::test_interface::textEditorMemory().clip, "bc");

    wait(100);
    press(kField.y, columnX(3));
    release(kField.y, columnX(6));  // "345"
    key(KeyCode::F4);               // paste over the selection
    key(KeyCode::Tab);
    point = {kField.y, columnX(1)};
    // `pasted` is a copy so that `second` keeps "123456" for the undo check below.
    std::string pasted = second;
    TXTEDT(kField, point, pasted, kWidth, 1, redraw);
    EXPECT_EQ(pasted.substr(0, 6), "12bc6 ");

    wait(100);
    press(kField.y, columnX(3));
    release(kField.y, columnX(6));
    key(KeyCode::F4);
    // F1 right after the paste takes the pasted text out and puts back the replaced "345".
    key(KeyCode::F1);  // undo right after the paste, at its caret: the replaced text comes back
    key(KeyCode::Enter);
    point = {kField.y, columnX(1)};
    TXTEDT(kField, point, second, kWidth, 1, redraw);
    EXPECT_EQ(second.substr(0, 6), "123456");
}

// F3 copies "ab" and keeps the selection. End deletes the selection, leaving "c" with the caret
// after it, and F4 then inserts "ab" there.
TEST_F(TextEditorTest, CopyAndPasteWithoutSelection) {
    std::string text = "abc";
    text.resize(20, ' ');
    press(kField.y, columnX(1));
    release(kField.y, columnX(3));  // "ab"
    key(KeyCode::F3);               // copy: the selection stays
    key(KeyCode::End);              // deletes the selection first, then moves
    key(KeyCode::F4);               // paste at the caret
    key(KeyCode::Enter);
    ScreenPoint point{kField.y, columnX(1)};
    int redraw = 0;
    TXTEDT(kField, point, text, kWidth, 1, redraw);
    EXPECT_EQ(text.substr(0, 4), "cab ");
}

// The key that ends the edit decides point.y: Tab gives -9999, Enter and F10 give 0, and PageUp
// and F11 hand back their own key codes. None of them sets `redraw`.
TEST_F(TextEditorTest, WaysOut) {
    struct Case {
        std::vector<int> keys;
        int y;
    } cases[] = {{{KeyCode::Tab}, -9999},
                 {{KeyCode::Enter}, 0},
                 {{KeyCode::PageUp}, KeyCode::PageUp},
                 {{KeyCode::F10}, 0},
                 {{KeyCode::F11}, KeyCode::F11}};
    for (const auto& c : cases) {
        std::string text = "abc";
        for (int k : c.keys) key(k);
        ScreenPoint point{kField.y, columnX(1)};
        int redraw = 0;
        TXTEDT(kField, point, text, kWidth, 1, redraw);
        EXPECT_EQ(point.y, c.y);
        EXPECT_EQ(redraw, 0);
    }
}

// A press outside the field ends the edit with point set to the press. With style 0, the frame
// drawn for the edit is erased again: its corner is white.
TEST_F(TextEditorTest, PressOutsideEndsWithThePressAndErasesAFrameOfItsOwn) {
    const Font f = font();
    std::string text = "abc";
    key('d');
    click(300, 400);
    ScreenPoint point{kField.y, columnX(4)};
    int redraw = 0;
    TXTEDT(kField, point, text, kWidth, 0, redraw);
    EXPECT_EQ(point, (ScreenPoint{300, 400}));
    EXPECT_EQ(text, "abc");  // its length is the most it holds: "d" had no room
    EXPECT_EQ(redraw, 0);
    const int frameTop = kField.y - f.a - 1, frameLeft = kField.x - 3 * f.w / 4;
    EXPECT_EQ(pixel(frameTop, frameLeft), 0xFFFFFFu);
}

// A redraw event ends the edit with `redraw` at -1, keeping what was typed before it.
TEST_F(TextEditorTest, RedrawEndsTheEditingWithTheTextHandedBack) {
    std::string text = "abc   ";
    key('d');
    redraw();
    ScreenPoint point{kField.y, columnX(4)};
    int redraw = 0;
    TXTEDT(kField, point, text, kWidth, 1, redraw);
    EXPECT_EQ(redraw, -1);
    EXPECT_EQ(text, "abcd  ");
}

}  // namespace

namespace {

using namespace testing_support;

// The caret and the selection are drawn by inverting: moving about, selecting
// and clearing the selection must leave no trace once the caret is removed.
using TextEditorScreen = HeadlessScreen;

// Each script runs on a fresh screen and ends with PageUp. Because the caret and the selection are
// drawn by inverting, any step left half undone shows as a screen unequal to the plain one.
TEST_F(TextEditorScreen, CaretAndSelectionLeaveNoTrace) {
    const auto finalScreen = [](const std::vector<std::function<void()>>& script) {
        startScreen();
        for (const auto& step : script) step();
        // Queued after the script, so it is the last event handled.
        key(KeyCode::PageUp);  // ends the editing and removes the caret
        std::string text = "abcdefgh  ";
        ScreenPoint point{kField.y, kField.x};
        int redraw = 0;
        TXTEDT(kField, point, text, kWidth, 0, redraw);
        EXPECT_EQ(text, "abcdefgh  ");
        return snapshot();
    };
    const auto plain = finalScreen({});
    const int w = font().w;
    EXPECT_EQ(finalScreen({[] { key(KeyCode::Right); }, [] { key(KeyCode::Right); },
                           [] { key(KeyCode::Left); }}),
              plain);
    const auto selected = finalScreen(
        {[&] { press(kField.y, kField.x + 5 * w); }, [&] { move(kField.y, kField.x + 3 * w); },
         [&] { release(kField.y, kField.x + 1 * w); }, [&] { click(kField.y, kField.x + 2 * w); }});
    const auto allThenCleared = finalScreen({[&] { click(kField.y, kField.x + 2 * w); },
                                             [&] { click(kField.y, kField.x + 2 * w); },
                                             [&] { click(kField.y, kField.x + 2 * w); }});
    EXPECT_EQ(allThenCleared, plain);
    const int W = font().W;
    // Compared pixel by pixel so that a failure names its row (i / W) and column (i % W).
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (plain[i] != selected[i])
            ADD_FAILURE() << "differs at (" << i / W << ", " << i % W << ")";
}

}  // namespace
