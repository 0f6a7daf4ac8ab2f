// TXTEDT: the one-line text editor, a modal loop over one field of a fixed
// number of characters. It keeps a clip and an undo text of its own (not the
// system clipboard), shared by every field that uses it.
//
// Keys: printable characters insert (never "{" or "}"), Backspace, Delete,
// Left, Right, Home, End, Escape clears (undoable), F1 undo, F2 cut, F3 copy,
// F4 paste. A drag selects; a second press within 30 ticks selects all.
// The editing ends on Tab (point.y = -9999), Enter (0), a key below 1 (its
// code), a press outside the field (point = the press) or a redraw event
// (redraw = -1); the text is handed back each time.
#pragma once

#include <string>

#include "toolkit/screen_types.h"

// style: 0 the editor draws the frame itself, 1 the caller has drawn one, any
// other value a field without frame.
void TXTEDT(const ScreenPoint& position, ScreenPoint& point, std::string& text, int width,
            int style, int& redraw);

namespace toolkit::detail {

// The editor's state that outlives a call: the clip and undo texts and the
// paste marker, shared by every field.
struct TextEditorMemory {
    std::string clip;
    std::string undo;
    bool pasteMarker = false;
    int pasteIndex = 0;
};

}  // namespace toolkit::detail
