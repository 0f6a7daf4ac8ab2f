// TXTBOX, BOXLESSTEXT, CLRBOX, CLRLIN, CURSOR, ERASECURSOR, TEXTCURSOR,
// TXTHILITE, PROMPT, PROMPTS, CLRSCR, MOVESCROLL2.
#include "toolkit/text_boxes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/modal_loop.h"
#include "toolkit/widget_groundwork.h"
#include "toolkit_state.h"
#include "widget_metrics.h"

// Whether the caret bar is inverted on screen now. CURSOR, ERASECURSOR, TEXTCURSOR and the editor
// all share it, and the widget-layer reset clears it.
bool CaretVisible = false;
namespace {
const toolkit::detail::RegisteredReset caretReset{toolkit::detail::widgetLayerResets(),
                                                  [] { CaretVisible = false; }};
}  // namespace

using namespace toolkit;
using namespace toolkit::detail;

namespace {

// A one-pixel-wide bar at x, one line high, with its top one ascent above the baseline y.
ScreenRect caretRect(const ScreenPoint& position) {
    const Metrics m = metrics();
    return {position.y - m.a, position.x, position.y - m.a + m.h, position.x + 1};
}

// Clears the bottom line, sounds the bell and writes the text, then inverts the line.
void drawPrompt(std::string_view text) {
    const Metrics m = metrics();
    const ScreenRect line = bottomLine();
    RECPLT(1, line);
    BELL();
    const int n = NCHAR(text);
    // Bold only if the text fits with one character to spare; with n 79, wb 8 and W 640, 80·8 =
    // 640 fits.
    const int bold = (n + 1) * m.wb <= m.W ? 1 : 0;
    TXTPOS(line.top + m.a + 2, m.wb, text, n, bold);
    RECPLT(2, line);
}

// Waits for a left press or Enter; a redraw event runs repaint first.
template <class Repaint>
void waitForAcknowledgement(std::string_view text, Repaint repaint) {
    ModalLoop loop(ModalLoop::Report::Text, text);
    loop.onClick([](Event&) { return Step::Leave; })
        .onKey([](Event& e) { return e.key == KeyCode::Enter ? Step::Leave : Step::Stay; })
        .onRedraw([&](Event&) {
            repaint();
            return Step::Stay;
        });
    loop.run();
}

}  // namespace

void TXTBOX(const ScreenPoint& position, std::string_view text, int n) {
    RECPLT(0, textFieldBox(position, n));
    if (NCHAR(text) > 0) {
        PLOT(position.y, position.x, 1);
        TEXTM(text, n, 0);
    }
}

// Geometry 0 clears the same area as the editor's style 1; any other value clears its style 2
// area.
void BOXLESSTEXT(const ScreenPoint& position, std::string_view text, int n, int geometry) {
    const Metrics m = metrics();
    ScreenRect area;
    if (geometry == 0) {
        const int L = position.x - (3 * m.w) / 4;
        area = {position.y - m.a, L + 2, position.y - m.a + m.h, L + (3 * m.w) / 2 + n * m.w + 1};
    } else {
        area = {position.y - m.a - 1, position.x - m.w / 2, position.y - m.a + m.h + 1,
                position.x + n * m.w + 2};
    }
    RECPLT(1, area);
    if (NCHAR(text) > 0) TXTPOS(position.y, position.x, text, n, 0);
}

// Clears one pixel above the text box and two below it, so the frame goes as well.
void CLRBOX(const ScreenPoint& position, int n) {
    const Metrics m = metrics();
    const int L = position.x - (3 * m.w) / 4;
    RECPLT(1,
           {position.y - m.a - 1, L, position.y - m.a + m.h + 2, L + (3 * m.w) / 2 + n * m.w + 1});
}

void CLRLIN(const ScreenPoint& position, int n) {
    const Metrics m = metrics();
    RECPLT(1, {position.y - m.a, position.x, position.y - m.a + m.h, position.x + n * m.w});
}

// Inverts, so each call shows or hides the caret; the flag follows it.
void CURSOR(const ScreenPoint& position) {
    RECPLT(2, caretRect(position));
    CaretVisible = !CaretVisible;
}

void ERASECURSOR(const ScreenPoint& position) {
    if (CaretVisible) RECPLT(2, caretRect(position));
    CaretVisible = false;
}

// The column is the character boundary nearest the press, and never more than one past the text or
// the width. With w 8 and a press 21 pixels right of position, 2.625 rounds to 3, giving column 4.
// index is that column counted from first.
void TEXTCURSOR(const ScreenPoint& position, const ScreenPoint& point, int width,
                ScreenPoint& caret, std::string_view text, int& column, bool show, int first,
                int& index) {
    const Metrics m = metrics();
    caret.y = position.y;
    const int length = NCHAR(text);
    if (length == 0) {
        column = 1;
    } else {
        const int c =
            nearestInt(static_cast<float>(point.x - position.x) / static_cast<float>(m.w));
        const int limit = std::min(length - first + 1, width);
        column = std::min(limit, std::max(c, 0)) + 1;
    }
    caret.x = position.x + m.w * (column - 1) - 1;
    CaretVisible = false;
    if (show) {
        PLOT(caret.y, caret.x, 1);
        RECPLT(2, caretRect(caret));
        CaretVisible = true;
    }
    index = first + column - 1;
}

// Inverts the columns from lo to hi-1; doing the same call again restores them.
void TXTHILITE(const ScreenPoint& position, int i, int j) {
    if (i == j) return;
    const Metrics m = metrics();
    const int lo = std::min(i, j), hi = std::max(i, j);
    RECPLT(2, {position.y - m.a, position.x + (lo - 1) * m.w, position.y - m.a + m.h,
               position.x + (hi - 1) * m.w});
}

// Puts the pen back where it was and leaves the bottom line cleared, while PROMPTS restores what
// was under the prompt.
void PROMPT(std::string_view text) {
    ScreenPoint pen;
    PENPOS(pen);
    drawPrompt(text);
    waitForAcknowledgement(text, [&] { drawPrompt(text); });
    RECPLT(1, bottomLine());
    PLOT(pen.y, pen.x, 1);
}

void PROMPTS(std::string_view text) {
    ScreenPoint pen;
    PENPOS(pen);
    SAVESCREENAREA(bottomLine());
    drawPrompt(text);
    waitForAcknowledgement(text, [&] {
        // On a redraw, the old contents are restored and saved again before the prompt is redrawn,
        // so that one save is still waiting for the closing restore.
        RESTORESCREENAREA();
        SAVESCREENAREA(bottomLine());
        drawPrompt(text);
    });
    RECPLT(1, bottomLine());
    PLOT(pen.y, pen.x, 1);
    RESTORESCREENAREA();
}

// Plots in inverting mode, so drawing the outline a second time erases it. Moves inside slack are
// ignored, as are candidates that allowed rejects. Without everyEvent, only Nothing events move
// the outline.
toolkit::OutlineDragEnd toolkit::dragOutline(const ScreenRect& rect, const ScreenPoint& press,
                                             const OutlineDrag& how) {
    OutlineDragEnd end{rect, press};
    auto shifted = [&](const ScreenPoint& to) {
        const int dy = to.y - press.y, dx = to.x - press.x;
        return ScreenRect{rect.top + dy, rect.left + dx, rect.bottom + dy, rect.right + dx};
    };
    PLTMDE(2);
    RECPLT(0, end.outline);
    ModalLoop drag;
    drag.onRelease([](Event&) { return Step::Leave; }).onOther([&](Event& e) {
        if (!how.everyEvent && e.type != EventCode::Nothing) return Step::Stay;
        if (std::abs(e.point.y - end.pointer.y) <= how.slack &&
            std::abs(e.point.x - end.pointer.x) <= how.slack)
            return Step::Stay;
        const ScreenRect candidate = shifted(e.point);
        if (how.allowed && !how.allowed(candidate, e.point)) return Step::Stay;
        RECPLT(0, end.outline);
        end.outline = candidate;
        RECPLT(0, end.outline);
        end.pointer = e.point;
        return Step::Stay;
    });
    if (how.onRedraw) {
        drag.onRedraw([&](Event&) {
            const Step step = how.onRedraw();
            end.redrawn = step == Step::Leave;
            return step;
        });
    }
    // Nobody to answer lets go where the outline is.
    drag.run();
    // Erases the last outline and sets the plot mode back to 0.
    RECPLT(0, end.outline);
    PLTMDE(0);
    return end;
}

// A move of more than one pixel sets moved to -1, restores the area the caller saved and shifts y0
// and x0 by the drag. The caller must lay out and save again.
void MOVESCROLL2(int& y0, int& x0, const ScreenRect& rect, const ScreenPoint& point, int& moved) {
    const Metrics m = metrics();
    // Bounds come from the large font, whatever size is current.
    const int Lh = MYGRAPHDATA::graphicsState.largeFont.charh;
    const int Lw = MYGRAPHDATA::graphicsState.largeFont.charw;
    const int yMin = 3 * Lh, yMax = m.H - 2 * Lh, xMin = Lw, xMax = m.W - Lw;
    OutlineDrag how;
    // Every event but the release moves the outline, by more than a pixel.
    how.everyEvent = true;
    how.slack = 1;
    how.allowed = [&](const ScreenRect& r, const ScreenPoint&) {
        // All four edges stay at least three large lines below the top, two above the bottom and
        // one large character from each side.
        return r.top >= yMin && r.top <= yMax && r.bottom >= yMin && r.bottom <= yMax &&
               r.left >= xMin && r.left <= xMax && r.right >= xMin && r.right <= xMax;
    };
    const ScreenPoint last = dragOutline(rect, point, how).pointer;
    if (std::abs(last.y - point.y) > 1 || std::abs(last.x - point.x) > 1) {
        moved = -1;
        RESTORESCREENAREA();
        y0 += last.y - point.y;
        x0 += last.x - point.x;
    } else {
        moved = 0;
    }
}
