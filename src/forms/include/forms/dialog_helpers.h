// Small services of the form manager: the pop-up list, dragging a dialog by
// its title strip, the two-edge stroke of raised and sunken boxes, the arrow
// of scroll and drop buttons, and a straight line.
#pragma once

#include <string_view>

#include "toolkit/screen_types.h"

namespace IOTOOLSLIB {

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
