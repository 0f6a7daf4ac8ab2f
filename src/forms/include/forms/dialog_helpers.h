// Small services of the form manager: the pop-up list, dragging a dialog by
// its title strip, the two-edge stroke of raised and sunken boxes, the arrow
// of scroll and drop buttons, and a straight line.
#pragma once

#include <string_view>

#include "forms/form_events.h"
#include "toolkit/screen_types.h"

namespace IOTOOLSLIB {

// The presence flags of POPUPBOX. atPoint: open at once (otherwise only when
// the button that opened it comes up within 2 pixels of the point); whiteBox:
// white with an outline (otherwise light grey); stayOpen: a release over no
// item and a redraw event keep the list open; holdCheck: first watch 20 ticks
// for a second press at the point (a double click chooses item 1).
struct PopupOptions {
    bool atPoint = false, whiteBox = false, stayOpen = false, holdCheck = false;
};

// A pop-up list at point of the items, each ended by ";" ("Copy;Paste;");
// an item beginning with "&" is shown without it, under a separator line.
// The title, when not blank, is a bold first line. Returns the number of the
// item chosen (1 for the first), 0 when none. A list taller than the window
// is offered in the toolkit's selection list instead.
int POPUPBOX(const ScreenPoint& point, std::string_view title, std::string_view items,
             const PopupOptions& options = {});
// When event is a left press in titleRect, drags the outline of dialogRect
// with the pointer; top and left move with it. moved is -1 when the dialog
// moved or a redraw event came (the area saved under it is then put back, for
// the caller to draw it at its new place), else 0. With update dialogRect
// moves too.
void MOVEDIALOG(const ScreenRect& titleRect, ScreenRect& dialogRect, const EventRecord& event,
                int& top, int& left, int& moved, bool update = false);

// The sides of BOXDEPTHEFFECT and the directions of DRAWARROW.
inline constexpr int TopAndLeftEdges = 0, BottomAndRightEdges = 1;
inline constexpr int ArrowUp = 0, ArrowDown = 1;

// Side 0 draws the top and left edges, side 1 the bottom and right edges,
// offset by depth pixels, in colour (0 or less: the current foreground),
// which is put back afterwards. Any other side draws nothing.
void BOXDEPTHEFFECT(const ScreenRect& rect, int side, int colour, int depth);
// A filled triangle centred in rect, pointing up (type 0) or down (type 1);
// returns the row after its last line.
int DRAWARROW(const ScreenRect& rect, int type);
// A line from (y1, x1) to (y2, x2) in the current foreground colour.
void DRAWLINE(int y1, int x1, int y2, int x2);

}  // namespace IOTOOLSLIB
