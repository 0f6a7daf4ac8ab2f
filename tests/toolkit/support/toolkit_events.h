// Scripted user input for the headless screen, in window pixels.
#pragma once

#include <cstdint>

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

inline std::uint32_t pixelAt(int y, int x) { return platform::backBuffer().pixel(y, x); }

}  // namespace toolkit_testing
