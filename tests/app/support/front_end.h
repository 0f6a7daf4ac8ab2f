// What the Front end's tests on the headless twin read back: the dialogs
// shown, the ink in a part of the window, and the status a routine that ends
// the program ended it with.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/dialog.h"
#include "toolkit/support/headless_screen.h"

namespace front_end_testing {

// The messages of the dialogs shown, oldest first (an alert's long lines broken
// as it shows them).
inline std::vector<std::string> dialogMessages() {
    std::vector<std::string> messages;
    for (const auto& d : toolkit::detail::dialogHistory()) messages.push_back(d.message);
    return messages;
}

// The pixels inside rect (bottom and right edges outside) that are not white.
inline int inkedPixelsIn(const ScreenRect& rect) {
    int n = 0;
    for (const ScreenPoint& p : testing_support::HeadlessScreen::inkedPixels())
        n += p.y >= rect.top && p.y < rect.bottom && p.x >= rect.left && p.x < rect.right;
    return n;
}

// The exit status the routine ended the program with; -1 when it returned.
inline int statusOf(const std::function<void()>& routine) {
    try {
        routine();
    } catch (const testing_support::Stopped& stop) {
        return stop.status;
    }
    return -1;
}

}  // namespace front_end_testing
