// Scripted user input for the headless screen, in window pixels.
#pragma once

#include <cstdint>
#include <string>

#include "platform/headless.h"
#include "toolkit/graphics_state.h"

namespace toolkit_testing {

inline void pointerTo(int y, int x) {
    platform::headless::pushEvent({platform::EventKind::Motion, y, x});
}
inline void pressAt(int y, int x) {
    platform::headless::pushEvent({platform::EventKind::LeftDown, y, x});
}
inline void releaseAt(int y, int x) {
    platform::headless::pushEvent({platform::EventKind::LeftUp, y, x});
}
inline void clickAt(int y, int x) {
    pressAt(y, x);
    releaseAt(y, x);
}
inline void keyCode(int key) {
    platform::headless::pushEvent({platform::EventKind::Key, 0, 0, key});
}
// A redraw event at the next event call (the window was restored).
inline void redrawRequest() {
    MYGRAPHDATA::graphicsState.firstPaintDone = true;
    platform::headless::pushEvent({platform::EventKind::Restored});
}

inline std::uint32_t pixelAt(int y, int x) {
    return platform::backBuffer().pixel(y, x);
}

}  // namespace toolkit_testing

namespace toolkit_testing {

// Replaces the text of the string entry that comes next and confirms it:
// Home, Delete over the old text, the new text, Enter.
inline void answerString(const std::string& text, int oldLength = 30) {
    keyCode(143);
    for (int i = 0; i < oldLength; ++i) keyCode(127000);
    for (char c : text) keyCode(static_cast<unsigned char>(c));
    keyCode(150);
}

// Picks a dialog's label by its first letter (0: keep the first) and confirms.
inline void answerDialog(char letter = 0) {
    if (letter != 0) keyCode(letter);
    keyCode(150);
}

}  // namespace toolkit_testing
