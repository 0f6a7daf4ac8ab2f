// The field text editor: its key rules as a table, then whole edits driven by
// scripted events (mouse selection, the clipboard, the right button's menu,
// every way an edit ends).
#include "forms/field_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/support/forms_screen.h"
#include "support/forms_screen.h"
#include "textio/host_path.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/text_check.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace IOTOOLSLIB;
using namespace testing_support;
using detail::FieldText;
using detail::KeyExit;
using test_interface::fieldEditorMemory;
namespace KeyCode = toolkit::KeyCode;
namespace EventCode = toolkit::EventCode;
using KeyCode::ctrl;

// Returns a copy with the trailing blanks removed, so expectations compare only the typed text and
// not the padding to the field's length.
std::string trimmed(const std::string& s) {
    return std::string(textio::trimRight(s));
}

// Each test starts from the forms screen's set-up and then calls FNTSPC with the graphics state's
// small size, before any test reads character metrics from graphicsState.current.
class FieldEditor : public forms_testing::FormsScreen {
  protected:
    void SetUp() override {
        forms_testing::FormsScreen::SetUp();
        FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
    }
};

// --- the key rules ------------------------------------------------------------------

TEST_F(FieldEditor, KeyRules) {
    // Local copies of the key codes keep each row of the case table short.
    const int Backspace = KeyCode::Backspace, Delete = KeyCode::Delete, Left = KeyCode::Left,
              Right = KeyCode::Right, End = KeyCode::End, Escape = KeyCode::Escape,
              Tab = KeyCode::Tab;
    // Each row builds a FieldText from text padded to length, places the caret and an optional
    // selection, sets the clipboard, feeds the keys, and checks the trimmed text, the caret and
    // whether any key beeped.
    struct Case {
        const char* text;
        int length;  // the caller's text, so the maximum length
        // The caret is 1-based: 1 is before the first character, and with "abc" a caret of 4 sits
        // after the last one.
        int caret;
        // Two equal values mean no selection. Otherwise the selection covers anchor up to but not
        // including end, so 2 and 4 over "abcd" select "bc".
        int anchor, end;  // a selection when they differ
        const char* clipboard;
        std::vector<int> keys;
        const char* expected;
        int expectedCaret;
        // Whether any key in keys reported a beep, not just the last one.
        bool beep;
        const char* why;
    } cases[] = {
        {"abc", 20, 4, 0, 0, "", {'d'}, "abcd", 5, false, "a character goes in at the caret"},
        {"abcdefghij",
         10,
         11,
         0,
         0,
         "",
         {'Z'},
         "abcdefghij",
         11,
         true,
         "past the maximum length typing beeps and changes nothing"},
        {"abcdefghij",
         10,
         10,
         0,
         0,
         "",
         {'Z'},
         "abcdefghij",
         10,
         true,
         "a full field refuses a character that would push its last one out"},
        {"abcdefghij",
         10,
         1,
         0,
         0,
         "",
         {'Z'},
         "abcdefghij",
         1,
         true,
         "so at its start: nothing typed or held is lost"},
        {"abcdefgh",
         10,
         1,
         0,
         0,
         "",
         {'Y', 'Z', '!'},
         "YZabcdefgh",
         3,
         true,
         "characters go in while blanks at the end make room, then beep"},
        {"abcdefgh",
         10,
         9,
         0,
         0,
         "XYZ",
         {KeyCode::F4},
         "abcdefgh",
         9,
         true,
         "a paste that would not fit before the maximum length is refused whole"},
        {"abcdefgh",
         10,
         2,
         2,
         4,
         "WXYZUV",
         {ctrl('V')},
         "abcdefgh",
         2,
         true,
         "so is a paste over a selection that would push characters out; the selection stays"},
        {"abc", 20, 4, 0, 0, "", {'{', '}'}, "abc", 4, false, "braces are ignored, without a beep"},
        {"abcd", 20, 2, 2, 4, "", {Tab}, "ad", 2, false, "Tab first deletes the selection"},
        {"abc", 20, 1, 0, 0, "", {Backspace}, "abc", 1, true, "Backspace at index 1 beeps"},
        {"abc", 20, 4, 0, 0, "", {Backspace}, "ab", 3, false, "Backspace"},
        {"abc", 20, 4, 0, 0, "", {Delete}, "abc", 4, true, "Delete after the text beeps"},
        {"abc", 20, 2, 0, 0, "", {Delete}, "ac", 2, false, "Delete leaves the caret"},
        {"abc", 20, 1, 0, 0, "", {Left}, "abc", 1, true, "Left at the start beeps"},
        {"abc", 20, 4, 0, 0, "", {Right}, "abc", 4, true, "Right after the text beeps"},
        {"abc",
         20,
         2,
         0,
         0,
         "",
         {Escape, ctrl('Z')},
         "abc",
         1,
         false,
         "Escape then Ctrl+Z gives the whole text back"},
        {"abcdef",
         20,
         3,
         3,
         5,
         "",
         {Escape, ctrl('Z')},
         "abcdef",
         1,
         false,
         "Escape over a selection keeps the text from before the deletion"},
        {"abc", 20, 3, 0, 0, "", {Backspace, ctrl('Z')}, "abc", 2, false, "undo of one character"},
        {"abc",
         20,
         4,
         0,
         0,
         "x\ny",
         {ctrl('V')},
         "abcx\\ny",
         4,
         false,
         "a line break is pasted as \\ and n; the caret stays"},
        {"abc",
         20,
         1,
         0,
         0,
         "{a}",
         {ctrl('V')},
         "(a)abc",
         1,
         false,
         "pasted braces become parentheses"},
        {"abcdefgh",
         10,
         8,
         0,
         0,
         "XYZ",
         {KeyCode::F4},
         "abcdefgXYZ",
         8,
         false,
         "a paste that does not fit overwrites to the maximum length"},
        {"abcd",
         20,
         2,
         2,
         4,
         "XY",
         {ctrl('V'), ctrl('Z')},
         "abcXYd",
         2,
         false,
         "with nothing copied here before, a paste over a selection deletes it and pastes at "
         "the caret; undo puts the deleted text back before the paste"},
        {"abcd", 20, 2, 2, 4, "", {ctrl('X')}, "ad", 2, false, "Ctrl+X cuts"},
        {"abcd",
         20,
         2,
         2,
         4,
         "",
         {ctrl('X'), End, ctrl('Z')},
         "adbc",
         3,
         false,
         "and Undo inserts the cut text at the caret"},
        {"abc",
         20,
         2,
         0,
         0,
         "",
         {ctrl('S'), 'Z'},
         "aZbc",
         3,
         false,
         "a negative key leaves the state alone"},
        {"abcd", 20, 2, 2, 4, "", {133}, "ad", 2, false, "any other key deletes a selection too"},
    };
    // Every case resets the forms state first, so undo history and copied text from the case
    // before cannot change this one's result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        test_interface::resetFormsState();
        // The clipboard is set even when the row's value is empty, so an earlier paste source
        // never carries over.
        platform::headless::setClipboard(std::string(c.clipboard));
        const int beepsBefore = beeps();
        // The second argument is the visible width in cells. Five cells is narrower than most
        // texts here, so carets such as 11 also exercise scrolling.
        FieldText field(textio::padTo(c.text, static_cast<std::size_t>(c.length)), 5);
        field.setCaret(c.caret);
        if (c.anchor != c.end) field.select(c.anchor, c.end);
        bool beeped = false;
        // The key is called before the `||`, so every key still runs after an earlier one has
        // beeped.
        for (int k : c.keys) beeped = field.TEXTKEY(k).beep || beeped;
        EXPECT_EQ(trimmed(field.copy), c.expected);
        EXPECT_EQ(field.caret, c.expectedCaret);
        // The caret is always the first shown character plus the caret's cell minus one. For
        // example, first 6 and column 6 give caret 11.
        EXPECT_EQ(field.caret, field.first + field.column - 1);
        EXPECT_EQ(beeped, c.beep);
        // TEXTKEY only returns the beep flag. The screen's beep count must stay the same, and
        // sounding it is left to the caller.
        EXPECT_EQ(beeps(), beepsBefore) << "the rules only report a beep";
    }
}

// select(2, 4) on "abcd" covers "bc". Ctrl+C copies it and keeps the selection, so the paste that
// follows replaces those two characters.
TEST_F(FieldEditor, SelectionKeysCopyCutAndPaste) {
    FieldText field(textio::padTo("abcd", 20), 10);
    field.select(2, 4);
    EXPECT_FALSE(field.TEXTKEY(ctrl('C')).beep);
    EXPECT_EQ(platform::headless::clipboard(), "bc");
    EXPECT_TRUE(field.selecting) << "Ctrl+C keeps the selection";
    // keyExit sorts keys by how they end an edit. Ctrl+C stays in the field, while F3 copies in
    // the same way but leaves it.
    EXPECT_EQ(detail::keyExit(ctrl('C')), KeyExit::Stays);
    EXPECT_EQ(detail::keyExit(KeyCode::F3), KeyExit::Leaves) << "F3 copies but ends the edit";

    // A paste over the selection after a copy here replaces it; Undo at the
    // same caret takes the pasted text out again.
    platform::headless::setClipboard("WXYZ");
    // "bc" is replaced by "WXYZ", which gives "aWXYZd", and the selection is gone.
    field.TEXTKEY(ctrl('V'));
    EXPECT_EQ(trimmed(field.copy), "aWXYZd");
    EXPECT_FALSE(field.selecting);
    // With the caret unchanged, Ctrl+Z removes the paste, puts "bc" back and selects it again as 2
    // to 4.
    field.TEXTKEY(ctrl('Z'));
    EXPECT_EQ(trimmed(field.copy), "abcd");
    EXPECT_TRUE(field.selecting) << "the restored text is selected";
    EXPECT_EQ(field.selectionStart(), 2);
    EXPECT_EQ(field.selectionEnd(), 4);
}

// Tab, Enter, Up and Down move to another field. Editing keys, Escape, 132 and the Ctrl editing
// keys stay in the field. Everything else, including 133, 139, 145, 233 and F-keys other than F1,
// leaves the edit for the caller.
TEST_F(FieldEditor, ExitKeys) {
    const struct {
        int key;
        KeyExit exit;
    } cases[] = {
        {KeyCode::Tab, KeyExit::MovesFocus},
        {KeyCode::Enter, KeyExit::MovesFocus},
        {KeyCode::Up, KeyExit::MovesFocus},
        {KeyCode::Down, KeyExit::MovesFocus},
        {'a', KeyExit::Stays},
        {KeyCode::F1, KeyExit::Stays},
        {KeyCode::Escape, KeyExit::Stays},
        {132, KeyExit::Stays},
        {KeyCode::Delete, KeyExit::Stays},
        {KeyCode::Left, KeyExit::Stays},
        {KeyCode::Home, KeyExit::Stays},
        {ctrl('Z'), KeyExit::Stays},
        {ctrl('X'), KeyExit::Stays},
        {ctrl('V'), KeyExit::Stays},
        {KeyCode::F2, KeyExit::Leaves},
        {KeyCode::F4, KeyExit::Leaves},
        {133, KeyExit::Leaves},
        {139, KeyExit::Leaves},
        {145, KeyExit::Leaves},
        {ctrl('S'), KeyExit::Leaves},
        {KeyCode::PageDown, KeyExit::Leaves},
        {KeyCode::F5, KeyExit::Leaves},
        {233, KeyExit::Leaves},
    };
    // The key code is streamed with each failure, so the failing row can be found without a trace.
    for (const auto& c : cases) EXPECT_EQ(detail::keyExit(c.key), c.exit) << c.key;
}

// The field holds ten characters in a length of 20 and shows five cells. End puts the caret at 11,
// after 'j'. To keep it visible, first becomes 6 and the caret sits in column 6 (6 + 6 − 1 = 11).
TEST_F(FieldEditor, ScrollingAndWhatIsHandedBack) {
    FieldText field(textio::padTo("abcdefghij", 20), 5);
    field.TEXTKEY(KeyCode::End);
    EXPECT_EQ(field.caret, 11);
    EXPECT_EQ(field.first, 6);
    EXPECT_EQ(field.column, 6);
    // Without wholeText, only the text from the first shown character on comes back, so the
    // scrolled-out "abcde" is lost.
    EXPECT_EQ(field.handedBack(20, false), textio::padTo("fghij", 20))
        << "without wholeText the characters scrolled out to the left are not handed back";
    EXPECT_EQ(field.handedBack(20, true), textio::padTo("abcdefghij", 20));
    field.TEXTKEY(KeyCode::Home);
    EXPECT_EQ(field.first, 1);
    // From caret 1 in column 1, five Right presses reach column 6 without scrolling. The sixth
    // press moves first from 1 to 2.
    for (int i = 0; i < 5; ++i) field.TEXTKEY(KeyCode::Right);
    EXPECT_EQ(field.column, 6);
    field.TEXTKEY(KeyCode::Right);
    EXPECT_EQ(field.first, 2) << "Right past the last cell scrolls one character";
    // Six Left presses take the caret from 7 back to 1. Only the last one, made in the first cell,
    // moves first back to 1.
    for (int i = 0; i < 6; ++i) field.TEXTKEY(KeyCode::Left);
    EXPECT_EQ(field.first, 1) << "Left in the first cell scrolls back";
    EXPECT_EQ(field.caret, 1);
}

// A caller that takes back only the visible characters (every form field):
// typing past the width would scroll the start out of what it gets back.
TEST_F(FieldEditor, TextHandedBackByItsVisibleCharactersIsHeldToTheWidth) {
    // With wholeText false, the maximum length is held to the width of 5, so '6' and '7' beep and
    // the text never scrolls.
    const int width = 5;
    FieldText field(textio::padTo("", 20), width, false);
    EXPECT_EQ(field.maxLength, width);
    bool beeped = false;
    for (char c : std::string("1234567")) beeped = field.TEXTKEY(c).beep || beeped;
    EXPECT_TRUE(beeped) << "the keys past the width are refused";
    EXPECT_EQ(field.first, 1) << "nothing scrolled";
    EXPECT_EQ(field.handedBack(20, false), textio::padTo("12345", 20));
    // The same text with the whole text handed back may run on.
    FieldText whole(textio::padTo("", 20), width, true);
    // With wholeText true, the maximum length is not cut to the width, and all seven keys go in
    // without a beep.
    for (char c : std::string("1234567")) EXPECT_FALSE(whole.TEXTKEY(c).beep);
    EXPECT_EQ(whole.handedBack(20, true), textio::padTo("1234567", 20));
}

// --- whole edits -------------------------------------------------------------------

constexpr ScreenPoint kField{200, 160};
// The visible width passed to EDITTEXT. The text itself is padded to 30.
constexpr int kWidth = 12;

// The results of one EDITTEXT call. eventPoint is the press that opens the edit. Afterwards it
// holds the event left for the caller, with y equal to detail::EventUsedUp when the edit consumed
// it.
struct Edit {
    std::string text;
    int exitKey = -1;
    int cancelled = 0;
    ScreenPoint eventPoint;
};

// Edits text (padded to 30) opened by a press at column c, with the events
// scripted before; returns the text without trailing blanks and the results.
Edit edit(const std::string& text, int c, int style = 1, int wholeText = 1) {
    Edit e;
    e.text = textio::padTo(text, 30);
    const int w = MYGRAPHDATA::graphicsState.current.charw;
    // ScreenPoint is {y, x}. Column c lies c − 1 character widths right of kField.x, so with charw
    // 8 column 3 is kField.x + 16.
    e.eventPoint = {kField.y, kField.x + (c - 1) * w};
    // EDITTEXT consumes the events the test queued beforehand, then writes back the text, the exit
    // key, the cancel flag and the event point.
    EDITTEXT(kField, e.eventPoint, e.text, kWidth, style, e.exitKey, e.cancelled, wholeText);
    e.text = trimmed(e.text);
    return e;
}

// Uses the same column-to-x mapping as edit, for presses and releases scripted at a character
// column.
int columnX(int c) {
    return kField.x + (c - 1) * MYGRAPHDATA::graphicsState.current.charw;
}

TEST_F(FieldEditor, APressPlacesTheCaret) {
    // The keys must be queued before edit opens the field. Enter ends each edit, so the next one
    // starts with an empty queue.
    key('d');
    key(KeyCode::Enter);
    // The press at column 9 lies beyond "abc", so the caret goes after 'c' and 'd' is appended.
    EXPECT_EQ(edit("abc", 9).text, "abcd") << "beyond the text: after the last character";
    key('x');
    key(KeyCode::Enter);
    EXPECT_EQ(edit("", 7).text, "x") << "a blank field: column 1";
    key('x');
    key(KeyCode::Enter);
    EXPECT_EQ(edit("abc", 2).text, "axbc");
}

// Each script queues what ends the edit. Then "abc" is edited from column 3, and the test checks
// the exit key, the cancel flag, whether the ending event was used up, and that nothing is left
// queued.
TEST_F(FieldEditor, HowAnEditEnds) {
    const int y = kField.y, x = columnX(3);
    const struct {
        std::function<void()> script;
        int exitKey, cancelled;
        bool usedUp;
        const char* why;
    } cases[] = {
        {[] { key(KeyCode::Tab); }, KeyCode::Tab, 0, true, "Tab"},
        {[] { key(KeyCode::Enter); }, KeyCode::Enter, 0, true, "Enter"},
        {[] { key(KeyCode::Up); }, KeyCode::Up, 0, true, "Up"},
        {[] { key(KeyCode::Down); }, KeyCode::Down, 0, true, "Down"},
        {[=] { otherEvent(EventCode::WheelTowards, y, x); }, KeyCode::Down, 0, true,
         "the wheel towards the user is Down"},
        {[=] { otherEvent(EventCode::WheelAway, y, x); }, KeyCode::Up, 0, true,
         "the wheel away is Up"},
        {[] { key(ctrl('S')); }, ctrl('S'), 0, false, "a Ctrl shortcut goes back to the caller"},
        {[] { key(KeyCode::F3); }, KeyCode::F3, 0, false, "F3"},
        {[] { redrawNow(); }, 0, -1, false, "a redraw event"},
        {[] {}, 0, 0, true, "nobody left to answer"},
    };
    // The same "abc" edit at column 3 runs once per case, so the only difference between cases is
    // the ending event.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        c.script();
        const Edit e = edit("abc", 3);
        EXPECT_EQ(e.exitKey, c.exitKey);
        EXPECT_EQ(e.cancelled, c.cancelled);
        // Keys that move focus, the wheel, and a queue that runs out are consumed. A Ctrl
        // shortcut, F3 and a redraw are left in the event for the caller.
        EXPECT_EQ(e.eventPoint.y == detail::EventUsedUp, c.usedUp);
        EXPECT_EQ(pending(), 0u);
    }

    // This press lands 60 pixels below the field at x 40. The edit ends with exit key 0 and hands
    // back the press point unchanged, so the caller can act on it.
    click(kField.y + 60, 40);
    const Edit outside = edit("abc", 3);
    EXPECT_EQ(outside.exitKey, 0);
    EXPECT_EQ(outside.eventPoint, (ScreenPoint{kField.y + 60, 40}))
        << "a press outside is left for the caller";
    // The click queued both a press and a release, and the edit took only the press.
    EXPECT_EQ(pending(), 1u) << "its release is still to come";
}

TEST_F(FieldEditor, TheFieldIsDrawnPlainAfterwards) {
    key('d');
    key(KeyCode::Tab);
    // Style 0 at column 4 appends 'd', and Tab ends the edit so that the field is drawn again.
    edit("abc", 4, 0);
    EXPECT_EQ(toolkit_testing::textMismatch("abcd", kField.y, kField.x, 0, false, false, 0), 0)
        << "the text, without caret or selection";
    const auto& m = MYGRAPHDATA::graphicsState.current;
    // A black pixel one row above the ascent at kField.x is the top edge of the box that style 0
    // draws.
    EXPECT_EQ(pixel(kField.y - m.ascent - 1, kField.x), kBlack) << "style 0 boxes the field";
}

TEST_F(FieldEditor, MouseSelection) {
    // A drag from column 6 to 2 selects "bcde"; a typed letter replaces it.
    press(kField.y, columnX(6));
    // The drag runs from column 6 back to column 2, selecting columns 2 to 5, "bcde". 'Z' replaces
    // it, giving "aZfgh".
    move(kField.y, columnX(4));
    release(kField.y, columnX(2));
    key('Z');
    key(KeyCode::Enter);
    wait(60);
    EXPECT_EQ(edit("abcdefgh", 1).text, "aZfgh");

    // Released outside the field: no selection, the caret at the press.
    wait(60);
    // The wait before this press stops it counting as a second press soon after the opening one,
    // so it starts a drag instead of selecting everything.
    press(kField.y, columnX(6));
    move(kField.y, columnX(2));
    // The release lands 80 pixels below the field, so nothing is selected. 'Z' goes in at the
    // press, column 6: "abcde" + "Z" + "fgh".
    release(kField.y + 80, columnX(2));
    key('Z');
    key(KeyCode::Enter);
    EXPECT_EQ(edit("abcdefgh", 1).text, "abcdeZfgh");

    // A second press soon after the one that opened the field selects the
    // whole text; later, it only moves the caret.
    click(kField.y, columnX(2));
    key('Z');
    key(KeyCode::Enter);
    EXPECT_EQ(edit("abcdefgh", 4).text, "Z");
    // Sixty moves let the clock run on, so this click only puts the caret at column 3 and 'Z' goes
    // in before 'c'.
    for (int i = 0; i < 60; ++i) move(kField.y, columnX(3));  // the clock runs on
    click(kField.y, columnX(3));
    key('Z');
    key(KeyCode::Enter);
    EXPECT_EQ(edit("abcdefgh", 4).text, "abZcdefgh");

    // A redraw event during a drag ends the edit.
    press(kField.y, columnX(6));
    move(kField.y, columnX(2));
    // A redraw while the button is still down ends the edit with cancelled −1.
    redraw();
    EXPECT_EQ(edit("abcdefgh", 1).cancelled, -1);
}

TEST_F(FieldEditor, TheClipboardReachesAcrossFields) {
    // Cut from one field (double click, Ctrl+X), paste into another.
    click(kField.y, columnX(2));
    key(ctrl('X'));
    key(KeyCode::Tab);
    EXPECT_EQ(edit("Murrumbidgee", 1).text, "");
    EXPECT_EQ(platform::headless::clipboard(), "Murrumbidgee");

    // In the second field, End, a space and Ctrl+V append the clipboard after "at Wagga".
    key(KeyCode::End);
    key(' ');
    key(ctrl('V'));
    key(KeyCode::Tab);
    EXPECT_EQ(edit("at Wagga", 1).text, "at Wagga Murrumbidgee");

    // Undo in a third field brings back the text the cut removed, selected:
    // a press outside keeps it, where Tab would first delete it.
    key(ctrl('Z'));
    click(kField.y + 60, 40);
    EXPECT_EQ(edit("", 1).text, "Murrumbidgee");
    // Here Tab deletes the restored selection before it moves focus, so the field ends empty.
    key(ctrl('Z'));
    key(KeyCode::Tab);
    EXPECT_EQ(edit("", 1).text, "");
}

TEST_F(FieldEditor, TheRightButtonsMenu) {
    const auto& small = MYGRAPHDATA::graphicsState.smallFont;
    // Menu items are one and a half small character heights apart. Item k's point lies s·(k − 1) +
    // 1 + charh/2 below `at`, so with charh 12 item 2 lies 25 pixels down.
    const int s = small.charh * 3 / 2;
    auto item = [&](const ScreenPoint& at, int k) {
        return ScreenPoint{at.y + s * (k - 1) + 1 + small.charh / 2, at.x + 5};
    };
    // A right press and release open the menu at `at`. Moving to item k and releasing there
    // chooses it.
    auto choose = [&](const ScreenPoint& at, int k) {
        otherEvent(EventCode::RightDown, at.y, at.x);
        otherEvent(EventCode::RightUp, at.y, at.x);
        const ScreenPoint p = item(at, k);
        move(p.y, p.x);
        release(p.y, p.x);
    };
    const ScreenPoint at{kField.y + 2, columnX(3)};

    // Without a selection: Paste;Undo;
    platform::headless::setClipboard("Wagga");
    // With no selection the menu is Paste;Undo;, so item 1 pastes "Wagga" into the empty field.
    choose(at, 1);
    key(KeyCode::Enter);
    EXPECT_EQ(edit("", 1).text, "Wagga");

    // With one: Copy;Paste;Cut;Undo; -- Cut, then Undo.
    click(kField.y, columnX(2));
    choose(at, 3);
    key(KeyCode::Enter);
    EXPECT_EQ(edit("Murrumbidgee", 1).text, "");
    EXPECT_EQ(platform::headless::clipboard(), "Murrumbidgee");
    // After the cut nothing is selected, so item 2 is Undo. It restores "Murrumbidgee" selected,
    // and the press outside keeps it.
    choose(at, 2);
    click(kField.y + 60, 40);
    EXPECT_EQ(edit("", 1).text, "Murrumbidgee");

    // A menu closed without a choice changes nothing.
    otherEvent(EventCode::RightDown, at.y, at.x);
    // The release lands 5 pixels below the right press. The menu closes with no item chosen, and
    // Enter ends the edit with "abc" intact.
    otherEvent(EventCode::RightUp, at.y + 5, at.x);
    key(KeyCode::Enter);
    EXPECT_EQ(edit("abc", 1).text, "abc");
}

}  // namespace
