/*
 * Brings the screen up once and holds the small drawing helpers built on PLOT: symbols, circle
 * rows, text lengths and timed flashes. INITSCREEN runs only while screenStartPending is set and
 * then clears it, so later calls return at once until the window layer's reset sets it again. With
 * PLOT, pen 1 moves and pen 0 draws to the point.
 */
#include "toolkit/screen_startup.h"

#include <vector>

#include "toolkit/colours.h"
#include "toolkit/device_table.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/state_reset.h"
#include "toolkit/system_services.h"
#include "toolkit/text.h"
#include "toolkit/window_hooks.h"

using namespace MYGRAPHDATA;

namespace IOTOOLSINC {
bool screenStartPending = true;
const toolkit::detail::RegisteredReset screenStartReset{toolkit::detail::windowLayerResets(),
                                                        [] { screenStartPending = true; }};
}  // namespace IOTOOLSINC

namespace {

struct Stroke {
    char pen;            // 'M' move, 'D' draw
    int dy, dx;          // percent of the symbol's size
    int oy = 0, ox = 0;  // pixels, second pass of a doubled symbol
};

// A doubled symbol runs its strokes a second time, each stroke shifted by its own oy, ox pixels.
struct SymbolStrokes {
    bool doubled;
    std::vector<Stroke> strokes;
};

const SymbolStrokes& symbolStrokes(int id) {
    static const SymbolStrokes table[13] = {
        {false, {{'M', -50, 0}, {'D', 50, 0}, {'M', 0, 50}, {'D', 0, -50}}},
        {false, {{'M', -50, 0}, {'D', 50, -50}, {'D', 50, 50}, {'D', -50, 0}}},
        {false, {{'M', -50, 0}, {'D', 0, -50}, {'D', 50, 0}, {'D', 0, 50}, {'D', -50, 0}}},
        {false, {{'M', -50, -50}, {'D', 50, -50}, {'D', 50, 50}, {'D', -50, 50}, {'D', -50, -50}}},
        {true,
         {{'M', -50, 0, 0, 1},
          {'D', 0, -50, 0, 1},
          {'D', 50, 0, 0, 1},
          {'M', 0, -50, 1, 1},
          {'D', 0, 37, 1, 0},
          {'M', 0, -50, -1, 1},
          {'D', 0, 37, -1, 0}}},
        {true,
         {{'M', -50, 0, 0, 1},
          {'D', 0, -50, 0, 1},
          {'D', 50, 0, 0, 1},
          {'M', -50, 50, 0, -1},
          {'D', 0, 0, 0, -1},
          {'D', 50, 50, 0, -1}}},
        {true,
         {{'M', -50, 0, 0, 1},
          {'D', 0, 50, 0, 1},
          {'D', 50, 0, 0, 1},
          {'M', 0, 50, 1, -1},
          {'D', 0, -37, 1, 0},
          {'M', 0, 50, -1, -1},
          {'D', 0, -37, -1, 0}}},
        {true,
         {{'M', -50, 0, 0, -1},
          {'D', 0, 50, 0, -1},
          {'D', 50, 0, 0, -1},
          {'M', -50, -50, 0, 1},
          {'D', 0, 0, 0, 1},
          {'D', 50, -50, 0, 1}}},
        {true,
         {{'M', 0, -50, 1, 0},
          {'D', -50, 0, 1, 0},
          {'D', 0, 50, 1, 0},
          {'M', -50, 0, 1, 1},
          {'D', 37, 0, 0, 1},
          {'M', -50, 0, 1, -1},
          {'D', 37, 0, 0, -1}}},
        {true,
         {{'M', 0, -50, 1, 0},
          {'D', -50, 0, 1, 0},
          {'D', 0, 50, 1, 0},
          {'M', 50, -50, -1, 0},
          {'D', 0, 0, -1, 0},
          {'D', 50, 50, -1, 0}}},
        {true,
         {{'M', 0, -50, 1, 0},
          {'D', 50, 0, 1, 0},
          {'D', 0, 50, 1, 0},
          {'M', 50, 0, -1, -1},
          {'D', -37, 0, 0, -1},
          {'M', 50, 0, -1, 1},
          {'D', -37, 0, 0, 1}}},
        {true,
         {{'M', 0, -50, -1, 0},
          {'D', 50, 0, -1, 0},
          {'D', 0, 50, -1, 0},
          {'M', -50, -50, 1, 0},
          {'D', 0, 0, 1, 0},
          {'D', -50, 50, 1, 0}}},
        {false,
         {{'M', 0, 0},
          {'D', 50, 50},
          {'M', 0, 0},
          {'D', 20, 40},
          {'M', 0, 0},
          {'D', 40, 20},
          {'D', 20, 40}}},
    };
    return table[id - 1];
}

}  // namespace

void STARTUP() {}

void INITSCREEN() {
    GraphicsState& gs = graphicsState;
    if (!IOTOOLSINC::screenStartPending) return;
    STARTUP();
    SETCOLOURVALUES();
    FNTSPC(gs.largeSize);
    // Puts the pen one and a half large-font lines down and one character in.
    PLOT(3 * gs.largeFont.charh / 2, gs.largeFont.charw, 1);
    for (int d = 0; d < DeviceCount; ++d) {
        // Every device slot starts with a 25-blank name and no file.
        deviceTable.names[d] = std::string(25, ' ');
        deviceTable.fileDevice[d] = 0;
    }
    toolkit::windowHooks().setUpOutputDevices();
    // Cleared before checkPlayback runs, so a call of INITSCREEN from within it returns at once.
    IOTOOLSINC::screenStartPending = false;
    toolkit::windowHooks().recorder.checkPlayback();
}

void INITMYWINDOW() {
    // The same start-up: its record/playback check is CHECK_PLAYBACK, run last.
    INITSCREEN();
}

void FNTSPC(int size) {
    GraphicsState& gs = graphicsState;
    if (size != gs.smallSize && size != gs.largeSize) {
        toolkit::detail::stopWithPrompt("f-text/Invalid text size");
    }
    FNTSZE(size);
    // Line spacing is one and a half character heights, rounded down: charh 13 gives 19.
    gs.current.lineSpacing = 3 * gs.current.charh / 2;
}

int NCHAR(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    // Trailing blanks do not count; an empty or all-blank text has length 0, and "ab  " has 2.
    return last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
}

bool INSIDE(const ScreenPoint& p, const ScreenRect& r) {
    return r.top <= p.y && p.y <= r.bottom && r.left <= p.x && p.x <= r.right;
}

void SYMBOL(int id, int y, int x, int size) {
    // Ids below 1 draw nothing and leave the pen where it was.
    if (id < 1) return;
    if (id > 13) {
        toolkit::detail::stopWithPrompt("f-symbol/Illegal symbol id");
    }
    const SymbolStrokes& symbol = symbolStrokes(id);
    const int passes = symbol.doubled ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (const Stroke& s : symbol.strokes) {
            const int oy = pass == 1 ? s.oy : 0, ox = pass == 1 ? s.ox : 0;
            // Offsets are percent of size, truncated towards zero: size 15 and -50 give -7 pixels.
            PLOT(y + oy + s.dy * size / 100, x + ox + s.dx * size / 100, s.pen == 'D' ? 0 : 1);
        }
    // Ends with a move back to the centre, so the pen is left where the caller put it.
    PLOT(y, x, 1);
}

void PLTCIRCLEPTS(int yc, int xc, int dx, int dy, bool fill) {
    // One row's pair: two pixels, or the span between them.
    auto pair = [fill](int y, int xPlus, int xMinus) {
        // Filled, a move to one end and a draw to the other give the row's span; outlined, each
        // end gets a move and a draw to the same point, only once when both ends coincide.
        if (fill) {
            PLOT(y, xPlus, 1);
            PLOT(y, xMinus, 0);
            return;
        }
        PLOT(y, xPlus, 1);
        PLOT(y, xPlus, 0);
        if (xMinus != xPlus) {
            PLOT(y, xMinus, 1);
            PLOT(y, xMinus, 0);
        }
    };
    pair(yc + dy, xc + dx, xc - dx);
    // Rows at plus and minus dy across plus and minus dx, then rows at plus and minus dx across
    // dy; a zero row offset is drawn once, not twice.
    if (dy != 0) pair(yc - dy, xc + dx, xc - dx);
    pair(yc + dx, xc + dy, xc - dy);
    if (dx != 0) pair(yc - dx, xc + dy, xc - dy);
}

void WAIT(int n) {
    int start = 0, now = 0;
    CLOCK(start);
    // Busy-waits, handling no events, until more than n ticks have passed: n 10 returns at 11.
    do {
        CLOCK(now);
    } while (now - start <= n);
}

void MFLASH(int n, const ScreenRect& rect) {
    // Mode 2 is applied, held for n ticks, and applied again to the same rectangle.
    RECPLT(2, rect);
    WAIT(n);
    RECPLT(2, rect);
}
