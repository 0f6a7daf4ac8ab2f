// The parts of a list box that drop boxes and hierarchy lists draw too:
// geometry and thumb arithmetic, the rows, the frame and the scroll bar with
// its presses.
//
//   geometry      placeListBox, rowRect, thumbRect, draggedFirstShown,
//                 tableColumn, positionUnder
//   drawing       DRAWTEXTINBOX, DRAWCHECKBOX, FLASHBOX, FILLLISTBOX,
//                 DRAWSLIDERINLISTBOX, drawRow, drawFrame
//   scroll bar    pressScrollBar, and scrollRows for the wheel and the keys
#include "forms/list_box_parts.h"

#include <algorithm>
#include <climits>
#include <string>

#include "forms/dialog_helpers.h"
#include "forms_state.h"
#include "list_drawing.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"

namespace IOTOOLSLIB {

// The colour behind inactive rows and check boxes and behind the scroll track; the registered
// reset puts it back to light grey with the other form states.
int formBackground = toolkit::kLightGrey;
const toolkit::detail::RegisteredReset formBackgroundReset{
    detail::formsResets(), [] { formBackground = toolkit::kLightGrey; }};

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

namespace {

using MYGRAPHDATA::colourTable;
namespace EventCode = toolkit::EventCode;

// An arrow of the scroll bar stays inverted this long when pressed.
constexpr int kArrowFlashTicks = 5;
// Rows one turn of the wheel moves.
constexpr int kWheelRows = 3;

// Character c (from 1) of a text, blank past its end.
char at(std::string_view s, int c) {
    // Positions count from 1, so a template shorter than a row reads as blanks and never as '|' or
    // '%'.
    return c >= 1 && c <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(c - 1)] : ' ';
}

int lastColumn(const ListRecord& list) {
    return std::min(list.boxWidth, static_cast<int>(list.tableTemplate.size()));
}

// A row as shown: a table's "|" columns blank, cut to the box's width.
std::string shownText(const ListRecord& list, std::string_view s) {
    // A negative box width counts as 0. Each position where the template has '|' is blanked, so
    // the separator line of finishRows falls on an empty cell; e.g. template "ab|cd" and row
    // "12345" show "12 45".
    std::string shown(s.substr(0, std::min<std::size_t>(s.size(), std::max(list.boxWidth, 0))));
    if (list.isTable)
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (at(list.tableTemplate, static_cast<int>(i) + 1) == '|') shown[i] = ' ';
    return shown;
}

// The first "x" or "X" of a check column from template position p, as the
// shown row holds it; the column's end or the box's edge first is a fault.
int checkMark(const ListRecord& list, std::string_view row, int p) {
    const std::string shown = shownText(list, row);
    for (int c = p; c <= list.boxWidth; ++c) {
        // The search ends at a '|' of either the template or the raw row; meeting it, or passing
        // the box width, before any x or X ends the program.
        if (at(list.tableTemplate, c) == '|' || at(row, c) == '|') break;
        const char ch = at(shown, c);
        if (ch == 'x' || ch == 'X') return c;
    }
    FATAL_ERROR("f-fillListBox/Could not find x or X for check box");
}

void drawCheckBoxes(const ListRecord& list, std::string_view row, int rowTop, bool active) {
    for (int p = 1; p <= lastColumn(list); ++p) {
        if (at(list.tableTemplate, p) != '%') continue;
        const int c = checkMark(list, row, p);
        // Each '%' of the template starts a check column. The box is drawn at the first x or X
        // found and gets a cross only when the raw character there is 'X'.
        DRAWCHECKBOX(checkBoxRect(list, rowTop, c), at(row, c), active);
    }
}

// A small box around the first expand mark of a hierarchy row.
void drawMarkBox(const ListRecord& list, std::string_view row, int rowTop) {
    const std::size_t mark = row.find_first_of("+-");
    // Only the first '+' or '-' of the row gets a box, and none when it lies past the box width.
    if (mark == std::string_view::npos || static_cast<int>(mark) >= list.boxWidth) return;
    const Font f = font();
    const int x = textColumnX(list, static_cast<int>(mark) + 1);
    SETFORECOLOUR(colourTable.defaultForeground);
    RECPLT(0, {rowTop + 2, x - 1, rowTop + f.h, x + f.w});
}

// The lines of a table's "|" columns, the sunken edge of an inactive list
// and the outline, over the rows drawn.
void finishRows(const ListRecord& list, bool active) {
    const ScreenRect& rows = list.rowsRect;
    if (!active) {
        // An inactive list gets a sunken edge: black top and left, white bottom and right.
        BOXDEPTHEFFECT(rows, TopAndLeftEdges, toolkit::kBlack, 1);
        BOXDEPTHEFFECT(rows, BottomAndRightEdges, toolkit::kWhite, -1);
    }
    if (list.isTable) {
        SETFORECOLOUR(toolkit::kGrey100);
        const int w = font().w;
        for (int c = 1; c <= lastColumn(list); ++c) {
            if (at(list.tableTemplate, c) != '|') continue;
            // Template column c's cell starts at textColumnX(c) and is w wide, so this x runs
            // about through the middle of that blanked cell.
            const int x = rows.left + c * w + 1;
            DRAWLINE(rows.top, x, rows.bottom - 1, x);
        }
    }
    // With a scroll bar the outline takes in the bar as well.
    outlineIn(colourTable.defaultForeground, list.hasScrollBar ? list.frameRect : rows);
}

}  // namespace

void outlineIn(int colour, const ScreenRect& rect) {
    SETFORECOLOUR(colour);
    RECPLT(0, rect);
}

ScreenRect checkBoxRect(const ListRecord& list, int rowTop, int c) {
    const Font f = font();
    const int x = textColumnX(list, c);
    // One character wide at column c, inset half a character width from the top and bottom of the
    // row.
    return {rowTop + f.w / 2, x, rowTop + f.h + 1 - f.w / 2, x + f.w - 1};
}

// --- geometry --------------------------------------------------------------------

void placeListBox(ListRecord& list, int top) {
    const Font f = font();
    const int r = list.visibleRows, n = list.nStrings;
    // Each row is f.h + 2 pixels tall; the header height is not counted here.
    const int bottom = top + r * (f.h + 2);
    // t is where the scroll bar starts: one and a half characters of margin plus boxWidth
    // characters. The arrows are squares two characters wide, and the track fills the space
    // between them.
    const int t = list.listLeft + (3 * f.w) / 2 + list.boxWidth * f.w;
    list.rowsRect = {top + 1, list.listLeft + 1, bottom, t - 1};
    list.frameRect = {top, list.listLeft, bottom, t + 2 * f.w};
    list.upRect = {top, t, top + 2 * f.w, t + 2 * f.w};
    list.downRect = {bottom - 2 * f.w, t, bottom, t + 2 * f.w};
    list.trackRect = {top + 2 * f.w, t, bottom - 2 * f.w, t + 2 * f.w};
    // A list exactly as long as the box still gets a bar. Example: 10 strings in 4 rows give
    // maxFirstShown 7, which shows strings 7 to 10.
    list.hasScrollBar = n >= r;
    list.maxFirstShown = std::max(1, n - r + 1);
}

ScreenRect rowRect(const ListRecord& list, int k) {
    const Font f = font();
    // k counts visible rows from 0 below the header; the bottom is cut to stay inside the rows
    // area.
    const int top = list.rowsRect.top + list.headerHeight + k * (f.h + 2);
    return {top, list.rowsRect.left, std::min(top + f.h + 1, list.rowsRect.bottom - 1),
            list.rowsRect.right};
}

int textColumnX(const ListRecord& list, int c) {
    const Font f = font();
    return list.rowsRect.left + f.w / 2 + 1 + (c - 1) * f.w;
}

int positionUnder(const ListRecord& list, int x) {
    const int dx = x - textColumnX(list, 1);
    // Any x left of the first text column gives column 1; a zero font width is treated as 1.
    return dx < 0 ? 1 : dx / std::max(font().w, 1) + 1;
}

ScreenRect thumbRect(const ListRecord& list) {
    const ScreenRect& track = list.trackRect;
    const int height = track.bottom - track.top;
    const int n = list.nStrings, r = list.visibleRows;
    ScreenRect thumb{track.top, track.left + 2, track.bottom, track.right - 2};
    // A box of about two rows has no room for a track: no thumb.
    if (height <= 0) {
        thumb.bottom = track.top - 1;
        return thumb;
    }
    // No strings: nothing is hidden, the thumb fills the track.
    if (n <= 0) return thumb;
    // With fewer strings than rows everything is shown and the thumb spans the whole track.
    const int first = n < r ? 1 : std::min(list.firstShown, list.maxFirstShown);
    const int last = n < r ? n : std::min(first + r - 1, n);
    // The thumb covers the shown share of the track. Example: height 100, 20 strings, 5 rows,
    // first 6: last is 10, so the thumb runs from top + 25 to top + 50.
    thumb.top = track.top + (first - 1) * height / n;
    thumb.bottom = track.top + last * height / n;
    // A bottom past the track is replaced by a thumb one font height tall at the track's end.
    if (thumb.bottom > track.bottom) {
        thumb.top = track.bottom - font().h - 1;
        thumb.bottom = track.bottom - 1;
    }
    return thumb;
}

int draggedFirstShown(const ListRecord& list, int y) {
    const ScreenRect& track = list.trackRect;
    const int height = track.bottom - track.top;
    const int n = list.nStrings, r = list.visibleRows;
    if (height <= 0) return list.firstShown;
    if (n <= r) return 1;
    const int clamped = std::clamp(y, track.top, track.bottom);
    // y is mapped linearly onto 1 to n - r + 1, capped at maxFirstShown. Example: height 100, 20
    // strings, 5 rows: y at top + 50 gives 50 * 15 / 100 + 1 = 8.
    return std::min(list.maxFirstShown, (clamped - track.top) * (n - r) / height + 1);
}

TableColumn tableColumn(const ListRecord& list, int c) {
    const std::string_view tpl = list.tableTemplate;
    TableColumn column;
    column.first = c;
    while (column.first > 1 && at(tpl, column.first - 1) != '|') --column.first;
    const int limit = lastColumn(list);
    column.end = c;
    while (column.end <= limit && at(tpl, column.end) != '|') ++column.end;
    column.end = std::min(column.end, limit + 1);
    column.kind = at(tpl, column.first);
    return column;
}

// --- drawing ---------------------------------------------------------------------

void drawRow(ListRecord& list, int s, bool active) {
    const int k = s - list.firstShown;
    // s is a 1-based string index; only a row currently in view is drawn.
    if (s < 1 || s > list.nStrings || k < 0 || k >= list.visibleRows) return;
    KeepColours keep;
    const ScreenRect rect = rowRect(list, k);
    const std::string shown = shownText(list, list.strings[s]);
    // Styles: 2 for inactive, 1 for a selected string, 0 otherwise, as DRAWTEXTINBOX interprets
    // them.
    const int style = !active ? 2 : list.selected[s] == 1 ? 1 : 0;
    SETFORECOLOUR(colourTable.defaultForeground);
    DRAWTEXTINBOX(shown, rect, style, NCHAR(shown));
    if (list.isTable) drawCheckBoxes(list, list.strings[s], rect.top, active);
    if (list.isHierarchy) drawMarkBox(list, list.strings[s], rect.top);
    // The separators and outline are drawn again because the repainted row covered them.
    finishRows(list, active);
}

void drawFrame(const ListRecord& list) {
    SETBACKCOLOUR(formBackground);
    SETFORECOLOUR(colourTable.defaultForeground);
    if (list.hasScrollBar) {
        RECPLT(1, list.frameRect);
        RECPLT(0, list.frameRect);
        RECPLT(0, list.trackRect);
        RECPLT(0, list.upRect);
        RECPLT(0, list.downRect);
        DRAWARROW(list.upRect, ArrowUp);
        DRAWARROW(list.downRect, ArrowDown);
    } else {
        RECPLT(1, list.rowsRect);
        RECPLT(0, list.rowsRect);
    }
}

void redrawRows(ListRecord& list) {
    // Every scroll change repaints all rows, then the slider, which also clamps firstShown and
    // recomputes sliderRect.
    FILLLISTBOX(list, true);
    DRAWSLIDERINLISTBOX(list);
}

// Returns true for a press on any part of the bar, even when nothing moves, so the caller treats
// only other presses as presses on rows.
bool pressScrollBar(ListRecord& list, const ScreenPoint& point) {
    const int n = list.nStrings, r = list.visibleRows;
    if (INSIDE(point, list.upRect)) {
        if (list.firstShown > 1) {
            FLASHBOX(kArrowFlashTicks, list.upRect);
            --list.firstShown;
            redrawRows(list);
        }
        return true;
    }
    if (INSIDE(point, list.downRect)) {
        if (list.firstShown < list.maxFirstShown) {
            FLASHBOX(kArrowFlashTicks, list.downRect);
            if (list.firstShown + r <= n) {
                ++list.firstShown;
                redrawRows(list);
            }
        }
        return true;
    }
    // sliderRect is the one DRAWSLIDERINLISTBOX stored last.
    if (INSIDE(point, list.sliderRect)) {
        // Follows the pointer until the button comes up; nobody to answer
        // lets go where it is.
        int lastY = INT_MIN;
        auto follow = [&](const toolkit::Event& e) {
            // Repeated y positions and positions that map to the same first row cause no redraw.
            if (e.point.y == lastY) return;
            lastY = e.point.y;
            const int first = draggedFirstShown(list, e.point.y);
            if (first == list.firstShown) return;
            list.firstShown = first;
            redrawRows(list);
        };
        toolkit::ModalLoop drag;
        drag.onRelease([&](toolkit::Event& e) {
                follow(e);
                return toolkit::Step::Leave;
            })
            .onOther([&](toolkit::Event& e) {
                // Idle events carry the pointer position, so the rows follow the drag while the
                // button is held; other events are ignored.
                if (e.type == EventCode::Nothing) follow(e);
                return toolkit::Step::Stay;
            });
        drag.run();
        return true;
    }
    if (INSIDE(point, list.trackRect)) {
        const int middle = (list.sliderRect.top + list.sliderRect.bottom) / 2;
        // A press on the track pages by one box of rows toward the side of the slider's middle it
        // hit.
        list.firstShown = point.y > middle ? std::min(list.maxFirstShown, list.firstShown + r)
                                           : std::max(1, list.firstShown - r);
        redrawRows(list);
        return true;
    }
    return false;
}

// The wheel moves 3 rows; Up and Down move 1; PageUp, PageDown and space move a box; Home and End
// go to the ends. Other events and keys return false so the caller can handle them. A handled key
// at the limit still returns true.
bool scrollRows(ListRecord& list, int type, int key) {
    namespace KeyCode = toolkit::KeyCode;
    const int r = list.visibleRows;
    int first = list.firstShown;
    if (type == EventCode::WheelTowards) {
        first += kWheelRows;
    } else if (type == EventCode::WheelAway) {
        first -= kWheelRows;
    } else if (type != EventCode::Key) {
        return false;
    } else if (key == KeyCode::Down) {
        ++first;
    } else if (key == KeyCode::Up) {
        --first;
    } else if (key == KeyCode::PageDown || key == ' ') {
        first += r;
    } else if (key == KeyCode::PageUp) {
        first -= r;
    } else if (key == KeyCode::Home) {
        first = 1;
    } else if (key == KeyCode::End) {
        first = list.maxFirstShown;
    } else {
        return false;
    }
    // The upper bound is at least 1, so the clamp is valid even for an empty list.
    first = std::clamp(first, 1, std::max(1, list.maxFirstShown));
    if (first != list.firstShown) {
        list.firstShown = first;
        redrawRows(list);
    }
    return true;
}

}  // namespace IOTOOLSLIB::detail

namespace IOTOOLSLIB {

using MYGRAPHDATA::colourTable;
using namespace detail;

void DRAWTEXTINBOX(std::string_view text, const ScreenRect& rect, int style, int length) {
    int background = 0;
    // Style 3 is a table header: light grey, underlined in grey 100, text one pixel higher.
    switch (style) {
        case 0:
            background = colourTable.defaultBackground;
            break;
        case 1:
            background = toolkit::kGrey190;
            break;
        case 2:
        case 3:
            background = toolkit::kLightGrey;
            break;
        default:
            FATAL_ERROR("f-drawTextInBox/Invalid hilite option");
    }
    const Font f = font();
    const int previous = colourTable.background;
    SETBACKCOLOUR(background);
    RECPLT(1, rect);
    if (style == 3) {
        const int foreground = colourTable.foreground;
        SETFORECOLOUR(toolkit::kGrey100);
        DRAWLINE(rect.bottom, rect.left, rect.bottom, rect.right);
        SETFORECOLOUR(foreground);
    }
    // The number of characters that fit after the half-character left margin, e.g. (101 - 1 - 4) /
    // 8 = 12 for a box 101 wide in an 8-pixel font; the text is cut to this, to length and to its
    // size.
    const int fits = (rect.right - rect.left - 1 - f.w / 2) / std::max(f.w, 1);
    const int n = std::clamp(std::min(length, fits), 0, static_cast<int>(text.size()));
    if (n > 0) TXTPOS(rect.top + f.a + (style == 3 ? 0 : 1), rect.left + f.w / 2 + 1, text, n, 0);
    // Only the background colour is put back; the foreground stays as set.
    SETBACKCOLOUR(previous);
}

void DRAWCHECKBOX(const ScreenRect& rect, char cell, bool active) {
    const int previous = colourTable.background;
    SETBACKCOLOUR(active ? colourTable.defaultBackground : formBackground);
    RECPLT(1, rect);
    RECPLT(0, rect);
    // Only an uppercase 'X' draws the cross; a lowercase 'x' shows an empty box.
    if (cell == 'X') {
        DRAWLINE(rect.top, rect.left, rect.bottom, rect.right);
        DRAWLINE(rect.top, rect.right, rect.bottom, rect.left);
    }
    SETBACKCOLOUR(previous);
}

void FLASHBOX(int ticks, const ScreenRect& rect) {
    MFLASH(ticks, rect);
}

void FILLLISTBOX(ListRecord& list, bool active) {
    KeepColours keep;
    SETBACKCOLOUR(active ? colourTable.defaultBackground : formBackground);
    SETFORECOLOUR(colourTable.defaultForeground);
    RECPLT(1, list.rowsRect);
    // A table header takes the top row area, which rowRect skips by headerHeight.
    if (list.isTable && NCHAR(list.header) > 0) {
        const Font f = font();
        const ScreenRect& rows = list.rowsRect;
        const std::string header = shownText(list, list.header);
        DRAWTEXTINBOX(header, {rows.top, rows.left, rows.top + f.h + 1, rows.right}, 3,
                      NCHAR(header));
    }
    for (int k = 0; k < list.visibleRows; ++k) {
        const int s = list.firstShown + k;
        // Rows below the last string are left in the background colour.
        if (s > list.nStrings) break;
        const ScreenRect rect = rowRect(list, k);
        const std::string shown = shownText(list, list.strings[s]);
        DRAWTEXTINBOX(shown, rect, !active ? 2 : list.selected[s] == 1 ? 1 : 0, NCHAR(shown));
        if (list.isTable) drawCheckBoxes(list, list.strings[s], rect.top, active);
        if (list.isHierarchy) drawMarkBox(list, list.strings[s], rect.top);
    }
    finishRows(list, active);
}

void DRAWSLIDERINLISTBOX(ListRecord& list) {
    if (!list.hasScrollBar) return;
    // firstShown is clamped here, before the thumb is computed: back to 1 when every string fits,
    // else at most maxFirstShown.
    if (list.nStrings < list.visibleRows) {
        list.firstShown = 1;
    } else {
        list.firstShown = std::min(list.firstShown, list.maxFirstShown);
    }
    list.sliderRect = thumbRect(list);
    const ScreenRect& track = list.trackRect;
    // sliderRect is stored even when the track is too short to be drawn, so pressScrollBar still
    // tests against it.
    if (track.bottom - track.top < 2) return;
    KeepColours keep;
    SETBACKCOLOUR(formBackground);
    RECPLT(1, {track.top + 1, track.left + 1, track.bottom - 1, track.right - 1});
    // Drawn inside the track's outline, which the arrow boxes share.
    const ScreenRect& slider = list.sliderRect;
    // The thumb is cut to the inside of the track's outline, and a white top and left edge make it
    // look raised.
    const ScreenRect thumb{std::max(slider.top, track.top + 1), slider.left,
                           std::min(slider.bottom, track.bottom - 1), slider.right};
    if (thumb.bottom < thumb.top) return;
    SETBACKCOLOUR(toolkit::kGrey190);
    SETFORECOLOUR(colourTable.defaultForeground);
    RECPLT(1, thumb);
    RECPLT(0, thumb);
    BOXDEPTHEFFECT(thumb, TopAndLeftEdges, toolkit::kWhite, 1);
}

}  // namespace IOTOOLSLIB
