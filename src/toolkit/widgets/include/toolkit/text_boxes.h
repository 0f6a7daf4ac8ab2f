// Text-field boxes, the caret, character highlights, the bottom-line prompt
// and dragging a window-like area by its outline (CLRSCR is in drawing.h).
#pragma once

#include <functional>
#include <string_view>

#include "toolkit/modal_loop.h"
#include "toolkit/screen_types.h"

// True while the caret is shown (inverted on the screen); one caret at a time.
extern bool CaretVisible;

void TXTBOX(const ScreenPoint& position, std::string_view text, int n);
void BOXLESSTEXT(const ScreenPoint& position, std::string_view text, int n, int geometry);
void CLRBOX(const ScreenPoint& position, int n);
void CLRLIN(const ScreenPoint& position, int n);
void CURSOR(const ScreenPoint& position);
void ERASECURSOR(const ScreenPoint& position);
void TEXTCURSOR(const ScreenPoint& position, const ScreenPoint& point, int width,
                ScreenPoint& caret, std::string_view text, int& column, bool show, int first,
                int& index);
void TXTHILITE(const ScreenPoint& position, int i, int j);
// A message on the bottom line that waits for a left press or Enter.
void PROMPT(std::string_view text);
// The same, putting back what the bottom line showed before.
void PROMPTS(std::string_view text);
// Drags the outline of rect from point until the button comes up; moved is -1
// when the area moved (y0, x0 then grow by the displacement), else 0.
void MOVESCROLL2(int& y0, int& x0, const ScreenRect& rect, const ScreenPoint& point, int& moved);

namespace toolkit {

// How an outline drag follows the pointer.
struct OutlineDrag {
    // Which events move the outline: pointer moves (null events) alone, or
    // every event but the release.
    bool everyEvent = false;
    // A pointer within this many pixels of its last place, across and down,
    // moves nothing.
    int slack = 0;
    // Whether the outline may go to `to` with the pointer at `pointer`; unset,
    // it goes anywhere.
    std::function<bool(const ScreenRect& to, const ScreenPoint& pointer)> allowed;
    // What a redraw event does; Step::Leave lets go. Unset, a redraw event is
    // one of the others.
    std::function<Step()> onRedraw;
};

// Where an outline drag let go.
struct OutlineDragEnd {
    ScreenRect outline;    // the outline's last place
    ScreenPoint pointer;   // the pointer there
    bool redrawn = false;  // a redraw event let go
};

// The outline of rect, drawn inverted, follows the pointer from the press at
// press until the button comes up (or nobody can answer, or a redraw event
// lets go): each move takes it to rect shifted by the pointer's way from the
// press. The outline is taken off at the end; the caller moves what it
// stands for.
OutlineDragEnd dragOutline(const ScreenRect& rect, const ScreenPoint& press,
                           const OutlineDrag& how);

}  // namespace toolkit
