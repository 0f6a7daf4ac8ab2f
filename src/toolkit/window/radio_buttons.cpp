/*
 * Draws round radio buttons beside text and tests clicks against them from one shared geometry, so
 * a click counts inside exactly the circle that was drawn; DRWCIRCLE, their circle, goes to the
 * PostScript file instead while it is open.
 */
#include "toolkit/radio_buttons.h"

#include <algorithm>

#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/window_hooks.h"

using namespace MYGRAPHDATA;

namespace {

struct ButtonGeometry {
    int cy, r;
};

// Shared by BUTTON and INBUT: the circle of a text position's radio button.
ButtonGeometry buttonGeometry(const ScreenPoint& position) {
    const CurrentFontMetrics& m = graphicsState.current;
    // The circle is at least 12 pixels across; with charh 15, ascent 12 and y 100 the centre row
    // is 95 and the radius 5.
    const int a = std::max(12, m.charh);
    return ButtonGeometry{position.y - m.ascent + a / 2, a / 3};
}

}  // namespace

void BUTTON(const ScreenPoint& position, bool selected) {
    const ButtonGeometry g = buttonGeometry(position);
    RECPLT(1, ScreenRect{g.cy - g.r, position.x - g.r, g.cy + g.r + 1, position.x + g.r + 1});
    SETFORECOLOUR(colourTable.defaultBackground);
    DRWCIRCLE(g.cy, position.x, g.r, true);
    SETFORECOLOUR(colourTable.defaultForeground);
    DRWCIRCLE(g.cy, position.x, g.r, false);
    if (selected) DRWCIRCLE(g.cy, position.x, g.r / 2, true);
}

bool INBUT(const ScreenPoint& position, const ScreenPoint& point) {
    const ButtonGeometry g = buttonGeometry(position);
    // Doubles keep the squares from overflowing for far points; a point on the edge counts as
    // inside.
    const double dy = static_cast<double>(point.y) - g.cy;
    const double dx = static_cast<double>(point.x) - position.x;
    return dy * dy + dx * dx <= static_cast<double>(g.r) * g.r;
}

void DRWCIRCLE(int cy, int cx, int r, bool fill) {
    const toolkit::PostScriptSink& postScript = toolkit::windowHooks().postScript;
    if (postScript.active()) {
        postScript.circle(cy, cx, r, fill);
        return;
    }
    if (r < 0) return;
    // Steps one eighth of the circle with an integer error term, and PLTCIRCLEPTS mirrors each
    // point into all eight; radius 0 skips the loop and plots the centre alone.
    int u = 0, v = r, d = 3 - 2 * r;
    while (u < v) {
        PLTCIRCLEPTS(cy, cx, u, v, fill);
        if (d < 0) {
            d += 4 * u + 6;
        } else {
            d += 4 * (u - v) + 10;
            v -= 1;
        }
        u += 1;
    }
    if (u == v) PLTCIRCLEPTS(cy, cx, u, v, fill);
}
