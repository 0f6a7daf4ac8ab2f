// The field text editor of the forms: EDITTEXT edits one text field (or one
// table cell) in place, with the system clipboard, one step of undo and the
// mouse. The form editing loop and the list-box editor call it and act on
// what it hands back:
//
//   exitKey 9, 141, 142, 150   Tab, Up, Down, Enter; eventPoint.y is -9999
//                              (the event was used up: move the focus)
//   exitKey 0                  a press outside the field (eventPoint holds it:
//                              handle it next), or nobody left to answer
//                              (eventPoint.y -9999)
//   cancelled -1               a redraw event: draw everything again
//   any other exitKey          a key the editor does not take (a negative one
//                              is a Ctrl shortcut or function key for the
//                              caller's menus); eventPoint is left alone
//
// The key rules live in FieldText, which draws nothing, so that they can be
// read and tested apart from the widget.
#pragma once

#include <string>
#include <string_view>

#include "forms/form_events.h"
#include "toolkit/screen_types.h"

namespace IOTOOLSLIB {

// style 0: the editor boxes the field; 1: a form field without a box; 2: a
// list-box cell. wholeText non-zero hands back the whole working copy, zero
// only the width characters from the first visible one.
void EDITTEXT(const ScreenPoint& position, ScreenPoint& eventPoint, std::string& text, int width,
              int style, int& exitKey, int& cancelled, int wholeText);
// The same on the shared event record's (y, x).
inline void EDITTEXT(const ScreenPoint& position, EventRecord& event, std::string& text, int width,
                     int style, int& exitKey, int& cancelled, int wholeText) {
    ScreenPoint point{event.y, event.x};
    EDITTEXT(position, point, text, width, style, exitKey, cancelled, wholeText);
    event.y = point.y;
    event.x = point.x;
}

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

inline constexpr int FieldCopyLength = 512;
// The y of an event the field editor used up.
inline constexpr int EventUsedUp = -9999;

// What outlives one edit, so that a cut in one field pastes in another and
// Undo reaches across fields.
struct FieldEditorMemory {
    std::string transfer;  // the text last copied to or taken from the clipboard
    std::string undo;      // the text last removed; empty: nothing to undo
    std::string preEdit;   // the working copy before a key deleted a selection
    bool pasteMarker = false;
    int pasteIndex = 0;  // caret index of the paste that replaced a selection
};

// How a key ends an edit.
enum class KeyExit {
    Stays,       // the edit goes on
    MovesFocus,  // Tab, Up, Down, Enter: the event is used up
    Leaves,      // any other key: handed back to the caller
};
KeyExit keyExit(int key);

// The working copy of one edit and the key rules. Indices count from 1; the
// caret stands before character caret, which the field shows in cell column
// (caret = first + column - 1).
class FieldText {
  public:
    // wholeText false: the caller takes back only the visible characters, so
    // the text is held to the field's width.
    FieldText(std::string_view text, int width, bool wholeText = true);

    // What a key did, for the widget to show.
    struct Outcome {
        bool beep = false;
    };
    // One key (TEXTKEY): the clipboard keys use the system clipboard.
    Outcome TEXTKEY(int key);
    // Puts replacement in place of the selection; the removed text becomes
    // the undo text and the caret goes to the selection's start (UPDSTR).
    // False, with nothing changed, when the replacement does not fit.
    bool UPDSTR(std::string_view replacement);

    // The caret index under a pixel offset from the field's first cell,
    // clamped to the text and the field.
    int indexAt(int pixelOffset, int charWidth) const;
    void setCaret(int index);
    // A selection from anchor to end (end not included); off when they meet.
    void select(int anchorIndex, int endIndex);
    void deselect() { selecting = false; }
    // The text as handed back to a caller's text of the given length.
    std::string handedBack(std::size_t length, bool wholeText) const;
    // Position of the last non-blank character of the working copy, 0 when blank.
    int lastNonBlank() const;
    int selectionStart() const { return std::min(anchor, end); }
    int selectionEnd() const { return std::max(anchor, end); }

    std::string copy;  // FieldCopyLength characters
    int width = 0;
    int maxLength = 0;
    int caret = 1, first = 1, column = 1;
    bool selecting = false;
    int anchor = 1, end = 1;

  private:
    void remove(int lo, int hi);
    [[nodiscard]] bool insert(int i, std::string_view s);
    [[nodiscard]] bool overwrite(int i, std::string_view s);
    void caretLeft();
    void caretRight();
    std::string readClipboard();
};

}  // namespace IOTOOLSLIB::detail
