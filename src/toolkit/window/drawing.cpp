/*
 * Drawing primitives. Each one goes to the hooks' PostScript sink while that sink is active, or
 * otherwise to the current back buffer: the graphics state's surface, else the platform's back
 * buffer. The pen position lives in graphicsState.pen. PLOT moves it on both paths, DSHLIN only on
 * the raster path, and RECPLT never moves it. Each raster draw ends with platform::drawingDone(),
 * and PLTMDE's invert flag affects lines and outlines.
 */
#include "toolkit/drawing.h"

#include <algorithm>

#include "platform/session.h"
#include "toolkit/graphics_state.h"
#include "toolkit/window_hooks.h"

using namespace MYGRAPHDATA;

namespace {

platform::BackBuffer& surface() {
    GraphicsState& gs = graphicsState;
    return gs.surface ? *gs.surface : platform::backBuffer();
}

platform::Rgb foregroundPixel() {
    return pixelColour(colourTable.foreground);
}
platform::Rgb backgroundPixel() {
    return pixelColour(colourTable.background);
}

const toolkit::PostScriptSink& postScript() {
    return toolkit::windowHooks().postScript;
}

}  // namespace

void PLOT(int y, int x, int pen) {
    GraphicsState& gs = graphicsState;
    if (postScript().active()) {
        postScript().plot(y, x, pen);
        // The pen still moves in PostScript mode, so the next PLOT starts from this point.
        gs.pen = ScreenPoint{y, x};
        return;
    }
    if (pen == 0) {
        // A GDI line leaves out its end pixel; horizontal and vertical lines
        // (and a single point) are drawn with both ends.
        const bool straight = y == gs.pen.y || x == gs.pen.x;
        surface().line(gs.pen.y, gs.pen.x, y, x, foregroundPixel(), gs.invertMode, straight);
        platform::drawingDone();
    }
    // Any pen other than 0 only moves the pen. For example, PLOT(10, 20, 1) then PLOT(10, 80, 0)
    // draws a horizontal line from (10, 20) to (10, 80) that includes both ends.
    gs.pen = ScreenPoint{y, x};
}

void PENPOS(ScreenPoint& position) {
    position = graphicsState.pen;
}

// Unlike PLOT, the PostScript path here leaves the pen where it was; only the raster path moves it
// to (y2, x2).
void DSHLIN(int y1, int x1, int y2, int x2) {
    GraphicsState& gs = graphicsState;
    if (postScript().active()) {
        postScript().dashedLine(y1, x1, y2, x2);
        return;
    }
    surface().line(y1, x1, y2, x2, foregroundPixel(), gs.invertMode, false,
                   platform::LineStyle::Dotted);
    gs.pen = ScreenPoint{y2, x2};
    platform::drawingDone();
}

// Only 0 and 2 are accepted; any other mode reaches stopWithAlert.
void PLTMDE(int mode) {
    if (mode == 0)
        graphicsState.invertMode = false;
    else if (mode == 2)
        graphicsState.invertMode = true;
    else
        toolkit::detail::stopWithAlert("f-pltmde/Illegal pen mode");
}

void RECPLT(int mode, const ScreenRect& rect) {
    GraphicsState& gs = graphicsState;
    // Mode 3 is never sent to PostScript: a hatch is drawn on the raster surface even while
    // PostScript output is active. Other modes are handed to the sink before the range check
    // below.
    if (postScript().active() && mode != 3) {
        postScript().rectangle(mode, rect);
        return;
    }
    if (mode < 0 || mode > 3) toolkit::detail::stopWithAlert("f-recplt/Illegal recplt mode");
    ScreenRect r = rect;
    // Widens a rectangle narrower than two pixels; e.g. left 10 and right 10 becomes right 12.
    r.right = std::max(r.right, r.left + 2);
    platform::BackBuffer& b = surface();
    // Modes 1 to 3 clip the bottom to H - 1, while the outline in mode 0 uses the unclipped
    // r.bottom.
    const int bottom = std::min(r.bottom, gs.H - 1);
    switch (mode) {
        case 0: {
            // The four sides as four GDI lines, each leaving out its end, so
            // every corner is drawn once and an inverted outline undoes itself.
            const platform::Rgb c = foregroundPixel();
            b.line(r.top, r.left, r.top, r.right, c, gs.invertMode, false);
            b.line(r.top, r.right, r.bottom, r.right, c, gs.invertMode, false);
            b.line(r.bottom, r.right, r.bottom, r.left, c, gs.invertMode, false);
            b.line(r.bottom, r.left, r.top, r.left, c, gs.invertMode, false);
            break;
        }
        case 1:
            b.fill(platform::PixelRect{r.top, r.left, bottom, std::min(r.right, gs.W - 1)},
                   backgroundPixel());
            break;
        case 2:
            // One column narrower on the right than modes 1 and 3, not clipped to W.
            b.invert(platform::PixelRect{r.top, r.left, bottom, r.right - 1});
            break;
        case 3: {
            const platform::PixelRect area{r.top, r.left, bottom, std::min(r.right, gs.W - 1)};
            b.hatch(area, platform::rgb(0, 0, 0), backgroundPixel());
            // The background pen outlines the area.
            const platform::Rgb c = backgroundPixel();
            b.span(area.top, area.left, area.right, c, false);
            b.span(area.bottom, area.left, area.right, c, false);
            for (int y = area.top; y <= area.bottom; ++y) {
                b.setPixel(y, area.left, c);
                b.setPixel(y, area.right, c);
            }
            break;
        }
    }
    platform::drawingDone();
}

// The rectangle runs to H and W, one past the last pixel; mode 1 clips it to H - 1 and W - 1.
void CLRSCR() {
    RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
}
