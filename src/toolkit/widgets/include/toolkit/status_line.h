// The status line: a bold message in the window's top strip, an optional
// progress bar that only grows and an optional Cancel box (a text starting
// with "/"). progress is the caller's variable: 0 starts an empty bar, 1 to
// 100 fill it, -999 shows the text alone without looking at any event, any
// other value below 1 shows the text without a bar; a click on Cancel writes
// -99 into it.
#pragma once

#include <string_view>

#include "toolkit/screen_types.h"

void MESSAGE(std::string_view text, int& progress);
void MESSAGEFUNC(std::string_view text, int& progress, bool redrawTextOnly, bool forceRedraw);
// The next event without waiting, honouring recording and playback.
void PEEKNXTEVT(int& type, ScreenPoint& position, int& key);

namespace toolkit::detail {

// The status line's state: where its bar starts and how far it is filled,
// and its Cancel box.
struct StatusLineState {
    int barOrigin = 0;
    int filledEdge = 0;
    ScreenRect cancelBox{};
    bool cancelActive = false;
};

}  // namespace toolkit::detail
