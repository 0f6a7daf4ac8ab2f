/*
 * Writes text at the pen into the graphics state's surface or the window's back buffer, or hands
 * it to the PostScript file while that is open, and keeps the font size, its metrics and the text
 * direction that TEXTM reads.
 */
#include "toolkit/text.h"

#include <algorithm>
#include <cstdlib>

#include "platform/session.h"
#include "platform/text.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/window_hooks.h"

using namespace MYGRAPHDATA;

void TEXTM(std::string_view text, int n, int bold) {
    GraphicsState& gs = graphicsState;
    const toolkit::PostScriptSink& postScript = toolkit::windowHooks().postScript;
    if (postScript.active()) {
        // PostScript gets the count without its sign; the window draws nothing for n of 0 or less.
        postScript.text(text, std::abs(n), bold);
        return;
    }
    if (n <= 0) return;
    const bool isBold = bold != 0;
    const bool large = gs.fontSize == 1;
    const FontMetricsSet& set = large ? gs.largeFont : gs.smallFont;
    const int shown = std::min<int>(n, static_cast<int>(text.size()));
    platform::BackBuffer& b = gs.surface ? *gs.surface : platform::backBuffer();
    platform::drawText(
        b, gs.pen.y, gs.pen.x, text.substr(0, shown),
        platform::FontSpec{large ? gs.largePixelHeight : gs.smallPixelHeight, isBold},
        gs.turnedText, pixelColour(colourTable.foreground), pixelColour(colourTable.background));
    // The pen moves n widths even past the end of text: n 5 bold with charwb 8 moves it 40 pixels,
    // upwards when turned.
    const int advance = n * (isBold ? set.charwb : set.charw);
    if (gs.turnedText)
        gs.pen.y -= advance;
    else
        gs.pen.x += advance;
    platform::drawingDone();
}

void TXTPOS(int y, int x, std::string_view text, int n, int bold) {
    // Pen 1 moves without drawing.
    PLOT(y, x, 1);
    TEXTM(text, n, bold);
}

bool TXTROTATE(int v) {
    if (toolkit::windowHooks().postScript.active()) {
        graphicsState.turnedText = false;
        return false;
    }
    graphicsState.turnedText = v != 0;
    return true;
}

void FNTSZE(int size) {
    GraphicsState& gs = graphicsState;
    if (size != 0 && size != 1) toolkit::detail::stopWithAlert("f-fntsze/Illegal font size");
    gs.fontSize = size;
    const FontMetricsSet& set = size == 1 ? gs.largeFont : gs.smallFont;
    // lineSpacing is not set here; FNTSPC sets it after this call.
    gs.current.charh = set.charh;
    gs.current.ascent = set.ascent;
    gs.current.charw = set.charw;
    gs.current.charwb = set.charwb;
}
