// What tests reach inside the widgets and the program itself never calls:
// the dialogs shown, the editor's clip and undo and the status line's
// layout, with the window layer's reset and event observer.
#pragma once

#include <string>
#include <vector>

#include "toolkit/screen_types.h"
#include "toolkit/window_test_interface.h"

namespace toolkit::detail {
struct StatusLineState;   // status_line.h
struct TextEditorMemory;  // text_editor.h
}  // namespace toolkit::detail

namespace toolkit::test_interface {

// What a dialog showed, for tests that drive dialogs by script.
struct DialogShown {
    std::string message;
    std::string buttons;
    ScreenRect box;
    ScreenRect okBox;
    std::vector<ScreenPoint> buttonPositions;  // text positions passed to BUTTON
    int choice = 0;                            // the answer it returned
};
// The latest dialogs shown (at most 64, the last one last); cleared by
// clearDialogHistory.
const std::vector<DialogShown>& dialogHistory();
void clearDialogHistory();

// The editor's clip and undo, which outlive one call.
detail::TextEditorMemory& textEditorMemory();

// Where the status line put its bar and Cancel box.
const detail::StatusLineState& statusLineState();

}  // namespace toolkit::test_interface
