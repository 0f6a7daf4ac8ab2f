#include "forms/dialog_helpers.h"

#include <algorithm>

#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"

namespace IOTOOLSLIB {

namespace {

int floorHalf(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

}  // namespace

void BOXDEPTHEFFECT(const ScreenRect& rect, int side, int colour, int depth) {
    const int previous = MYGRAPHDATA::colourTable.foreground;
    const bool recolour = colour > 0 && colour != previous;
    if (recolour) SETFORECOLOUR(colour);
    const int d = depth;
    if (side == 0) {
        DRAWLINE(rect.top + d, rect.left + d, rect.top + d, rect.right);
        DRAWLINE(rect.top + d, rect.left + d, rect.bottom, rect.left + d);
    } else if (side == 1) {
        DRAWLINE(rect.bottom + d, rect.right + d, rect.top, rect.right + d);
        DRAWLINE(rect.bottom + d, rect.right + d, rect.bottom + d, rect.left);
    }
    if (recolour) SETFORECOLOUR(previous);
}

int DRAWARROW(const ScreenRect& rect, int type) {
    if (type != 0 && type != 1) FATAL_ERROR("f-drawArrow/Unsupported type");
    const int f =
        std::min(floorHalf(rect.right - rect.left - 2), floorHalf(rect.bottom - rect.top - 2));
    const int c = floorHalf(rect.left + rect.right);
    const int r = floorHalf(rect.top + rect.bottom);
    // Up: the point first, then rows downwards; down: the point first, upwards.
    const int step = type == 0 ? 1 : -1;
    int row = type == 0 ? r - f / 2 - 1 : r + f / 2 + 1;
    for (int i = 0; i < f; ++i, row += step) DRAWLINE(row, c - i, row, c + i);
    return row;
}

void DRAWLINE(int y1, int x1, int y2, int x2) {
    PLOT(y1, x1, 1);
    PLOT(y2, x2, 0);
}

}  // namespace IOTOOLSLIB
