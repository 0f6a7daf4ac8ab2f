// List boxes: geometry and thumb arithmetic, drawing, and the press handler
// with its in-place editing and navigation.
//
//   geometry      placeListBox, rowRect, thumbRect, draggedFirstShown,
//                 tableColumn, positionUnder
//   drawing       DRAWTEXTINBOX, DRAWCHECKBOX, FLASHBOX, DRAWLISTBOX,
//                 FILLLISTBOX, DRAWSLIDERINLISTBOX, drawRow
//   presses       EDITLISTBOX: the scroll bar, selections, check boxes,
//                 in-place edits and where the edit goes next
#include "forms/list_boxes.h"

#include <algorithm>
#include <climits>
#include <string>

#include "forms/dialog_helpers.h"
#include "forms/drop_boxes.h"
#include "forms/field_editor.h"
#include "forms/form_events.h"
#include "forms/hierarchy_lists.h"
#include "list_drawing.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"

namespace IOTOOLSLIB {

int formBackground = toolkit::kLightGrey;

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

namespace {

using MYGRAPHDATA::colourTable;
namespace EventCode = toolkit::EventCode;
namespace KeyCode = toolkit::KeyCode;

// An arrow of the scroll bar stays inverted this long when pressed.
constexpr int kArrowFlashTicks = 5;

// Character c (from 1) of a text, blank past its end.
char at(std::string_view s, int c) {
    return c >= 1 && c <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(c - 1)] : ' ';
}

int lastColumn(const ListRecord& list) {
    return std::min(list.boxWidth, static_cast<int>(list.tableTemplate.size()));
}

// A row as shown: a table's "|" columns blank, cut to the box's width.
std::string shownText(const ListRecord& list, std::string_view s) {
    std::string shown(s.substr(0, std::min<std::size_t>(s.size(), std::max(list.boxWidth, 0))));
    if (list.isTable)
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (at(list.tableTemplate, static_cast<int>(i) + 1) == '|') shown[i] = ' ';
    return shown;
}

void outlineIn(int colour, const ScreenRect& rect) {
    SETFORECOLOUR(colour);
    RECPLT(0, rect);
}

// The top of row s (0: the header), whether or not it is in the window.
int rowTopOf(const ListRecord& list, int s) {
    if (s == 0) return list.rowsRect.top;
    return rowRect(list, s - list.firstShown).top;
}

ScreenRect checkBoxRect(const ListRecord& list, int rowTop, int c) {
    const Font f = font();
    const int x = textColumnX(list, c);
    return {rowTop + f.w / 2, x, rowTop + f.h + 1 - f.w / 2, x + f.w - 1};
}

// The first "x" or "X" of a check column from template position p, as the
// shown row holds it; the column's end or the box's edge first is a fault.
int checkMark(const ListRecord& list, std::string_view row, int p) {
    const std::string shown = shownText(list, row);
    for (int c = p; c <= list.boxWidth; ++c) {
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
        DRAWCHECKBOX(checkBoxRect(list, rowTop, c), at(row, c), active);
    }
}

// A small box around the first expand mark of a hierarchy row.
void drawMarkBox(const ListRecord& list, std::string_view row, int rowTop) {
    const std::size_t mark = row.find_first_of("+-");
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
        BOXDEPTHEFFECT(rows, TopAndLeftEdges, toolkit::kBlack, 1);
        BOXDEPTHEFFECT(rows, BottomAndRightEdges, toolkit::kWhite, -1);
    }
    if (list.isTable) {
        SETFORECOLOUR(toolkit::kGrey100);
        const int w = font().w;
        for (int c = 1; c <= lastColumn(list); ++c) {
            if (at(list.tableTemplate, c) != '|') continue;
            const int x = rows.left + c * w + 1;
            DRAWLINE(rows.top, x, rows.bottom - 1, x);
        }
    }
    outlineIn(colourTable.defaultForeground, list.hasScrollBar ? list.frameRect : rows);
}

// --- presses --------------------------------------------------------------------

void pressAt(int y, int x) {
    currentEvent.type = EventCode::Click;
    currentEvent.y = y;
    currentEvent.x = x;
}

// Where Down takes the edit from a press at p in row s: the next row, the
// window scrolled by one, or back to the first string.
ScreenPoint pointBelow(ListRecord& list, int s, const ScreenPoint& p) {
    const Font f = font();
    if (s < list.nStrings && INSIDE({p.y + f.h + 2, p.x}, list.rowsRect))
        return {p.y + f.h + 2, p.x};
    if (list.firstShown + list.visibleRows <= list.nStrings) {
        ++list.firstShown;
        redrawRows(list);
        return p;
    }
    list.firstShown = 1;
    redrawRows(list);
    return {list.rowsRect.top + list.headerHeight + f.h / 2, p.x};
}

// Where Up takes it: the row above, the window scrolled back by one, or
// round to the last string.
ScreenPoint pointAbove(ListRecord& list, const ScreenPoint& p) {
    const Font f = font();
    const int firstRowTop = list.rowsRect.top + list.headerHeight;
    if (p.y - (f.h + 2) >= firstRowTop) return {p.y - (f.h + 2), p.x};
    if (list.firstShown > 1) {
        --list.firstShown;
        redrawRows(list);
        return p;
    }
    const int n = list.nStrings, r = list.visibleRows;
    if (n <= r) return {firstRowTop + (n - 1) * (f.h + 2) + f.h / 2, p.x};
    list.firstShown = n - r + 1;
    redrawRows(list);
    return {firstRowTop + (r - 1) * (f.h + 2) + f.h / 2, p.x};
}

// The first editable column from position c on, if any.
bool editableColumnFrom(const ListRecord& list, int c, TableColumn& found) {
    while (c <= list.boxWidth) {
        const TableColumn column = tableColumn(list, c);
        if (column.editable() && column.editWidth() > 0) {
            found = column;
            return true;
        }
        c = column.end + 1;
    }
    return false;
}

// Tab or Enter in a cell: the next editable cell of the row, else (once)
// of the next row.
void pressNextCell(ListRecord& list, int s, const TableColumn& column, const ScreenPoint& p) {
    TableColumn next;
    if (editableColumnFrom(list, column.end + 1, next)) {
        pressAt(p.y, textColumnX(list, next.first) + 1);
        return;
    }
    const ScreenPoint below = pointBelow(list, s, p);
    if (editableColumnFrom(list, 1, next)) pressAt(below.y, textColumnX(list, next.first) + 1);
}

// F5 opens an empty row at s, F8 closes row s: the part of the rows from
// shiftColumn on moves; the last row's part is lost or comes in blank.
void shiftRows(ListRecord& list, int s, bool insert) {
    const int from = list.shiftColumn;
    if (from > FieldTextWidth) return;
    const std::size_t start = static_cast<std::size_t>(from - 1);
    const std::size_t length = static_cast<std::size_t>(FieldTextWidth - from + 1);
    auto tail = [&](int k) -> std::string {
        return textio::padTo(list.strings[k], FieldTextWidth).substr(start, length);
    };
    auto setTail = [&](int k, const std::string& t) {
        std::string row = textio::padTo(list.strings[k], FieldTextWidth);
        row.replace(start, length, t);
        list.strings[k] = row;
    };
    const int n = list.nStrings;
    if (insert) {
        for (int k = n; k > s; --k) setTail(k, tail(k - 1));
        setTail(s, std::string(length, ' '));
    } else {
        for (int k = s; k < n; ++k) setTail(k, tail(k + 1));
        setTail(n, std::string(length, ' '));
    }
}

// After an in-place edit of row s (0 the header) opened by a press at p: where
// the exit key takes the edit, written into the shared event.
void afterEdit(ListRecord& list, int s, const TableColumn& column, const ScreenPoint& p, int key,
               int cancelled) {
    if (cancelled == -1) {
        currentEvent.type = EventCode::Redraw;
        return;
    }
    if (!list.isTable && (key == KeyCode::Tab || key == KeyCode::Enter)) key = KeyCode::Down;
    if (key == KeyCode::Tab || key == KeyCode::Enter) {
        currentEvent.y = EventUsedUp;
        pressNextCell(list, s, column, p);
        return;
    }
    if (key == KeyCode::Down) {
        const ScreenPoint q = pointBelow(list, s, p);
        pressAt(q.y, q.x);
        return;
    }
    if (key == KeyCode::Up) {
        const ScreenPoint q = pointAbove(list, p);
        pressAt(q.y, q.x);
        return;
    }
    if ((key == KeyCode::F5 || key == KeyCode::F8) && list.shiftColumn > 0 && s >= 1) {
        shiftRows(list, s, key == KeyCode::F5);
        redrawRows(list);
        pressAt(p.y, p.x);
        return;
    }
    if (key < 0) {
        currentEvent.type = EventCode::Key;
        currentEvent.key = key;
        return;
    }
    // 0: a press outside the cell, left in the event for the caller. Any
    // other key just ends the edit.
    if (key != 0) currentEvent.y = EventUsedUp;
}

// Edits row s (0 the header) over the column, in place, from the press at p.
void editInPlace(ListRecord& list, int s, const TableColumn& column, const ScreenPoint& p,
                 int& result) {
    const Font f = font();
    std::string& target = s == 0 ? list.header : list.strings[s];
    target = textio::padTo(target, FieldTextWidth);
    const int width = column.editWidth();
    const bool wholeText = column.kind == 'S';
    const int rowTop = rowTopOf(list, s);
    const int cellLeft = list.rowsRect.left + (column.first - 1) * f.w;
    // Just outside what the editor erases as it redraws the cell (which
    // reaches a pixel past a row); what the frame covers comes back after.
    const ScreenRect frame{rowTop - 1, cellLeft, rowTop + f.h + 3,
                           cellLeft + f.w / 2 + 4 + width * f.w};
    int exitKey = 0, cancelled = 0;
    {
        KeepColours keep;
        SAVESCREENAREA(frame);
        outlineIn(toolkit::kGrey100, frame);
        SETFORECOLOUR(colourTable.defaultForeground);
        SETBACKCOLOUR(colourTable.defaultBackground);
        // A long-text cell runs to the end of the row; any other cell, and a
        // plain row, is edited on its own characters, so that neither End nor
        // a long entry can scroll the neighbouring cells' text into it.
        const std::size_t start = static_cast<std::size_t>(column.first - 1);
        std::string text = wholeText ? target.substr(start)
                                     : target.substr(start, static_cast<std::size_t>(width));
        currentEvent.y = p.y;
        currentEvent.x = p.x;
        EDITTEXT(ScreenPoint{rowTop + f.a + 1, cellLeft + f.w / 2 + 1}, currentEvent, text, width,
                 2, exitKey, cancelled, wholeText ? 1 : 0);
        target.replace(start, text.size(), text);
        RESTORESCREENAREA();
    }
    redrawRows(list);
    result = 0;
    afterEdit(list, s, column, p, exitKey, cancelled);
}

void pressTableRow(ListRecord& list, int s, const ScreenPoint& p, int& result) {
    const int c = std::min(positionUnder(list, p.x), list.boxWidth);
    const TableColumn column = tableColumn(list, c);
    std::string& row = s == 0 ? list.header : list.strings[s];
    if (column.kind == '#') return;
    const int from = column.first, to = column.end - 1;
    const std::string_view cell =
        std::string_view(row).substr(std::min<std::size_t>(from - 1, row.size()),
                                     static_cast<std::size_t>(std::max(to - from + 1, 0)));
    if (column.kind == '%') {
        std::size_t mark = cell.find('X');
        if (mark == std::string_view::npos) mark = cell.find('x');
        if (mark == std::string_view::npos) return;
        char& flag = row[static_cast<std::size_t>(from - 1) + mark];
        flag = flag == 'x' ? 'X' : 'x';
        KeepColours keep;
        DRAWCHECKBOX(checkBoxRect(list, rowTopOf(list, s), from + static_cast<int>(mark)), flag,
                     true);
        return;
    }
    if (cell.find('\0') != std::string_view::npos || column.editWidth() <= 0) return;
    editInPlace(list, s, column, p, result);
}

void pressSelection(ListRecord& list, int s) {
    if (list.nSelect == 1) {
        if (list.selected[s] == 1) return;
        for (int k = 1; k <= list.nStrings; ++k) {
            if (list.selected[k] != 1) continue;
            list.selected[k] = 0;
            drawRow(list, k, true);
        }
        list.selected[s] = 1;
        drawRow(list, s, true);
        return;
    }
    if (list.selected[s] == 1) {
        list.selected[s] = 0;
    } else if (std::count(list.selected.begin(), list.selected.end(), 1) < list.nSelect) {
        list.selected[s] = 1;
    } else {
        ALERTDIALOG("You can only make" + textio::fieldI(list.nSelect, 2) + " selections");
        return;
    }
    drawRow(list, s, true);
}

void pressRow(ListRecord& list, const ScreenPoint& p, int& result) {
    const Font f = font();
    const int offset = p.y - list.rowsRect.top;
    int s = 0;
    if (offset < list.headerHeight) {
        if (list.listOption == 0 || !list.isTable) return;
    } else {
        s = list.firstShown + (offset - list.headerHeight) / (f.h + 2);
        if (s > list.nStrings || s - list.firstShown >= list.visibleRows) return;
    }
    if (list.nSelect < 0) FATAL_ERROR("f-editListBox/Invalid value for list%nSelect");
    if (list.isHierarchy) {
        pressHierarchyRow(list, s, p);
    } else if (list.isTable) {
        pressTableRow(list, s, p, result);
    } else if (list.nSelect >= 1) {
        pressSelection(list, s);
    } else {
        editInPlace(list, s, TableColumn{1, list.boxWidth + 1, ' '}, p, result);
    }
}

}  // namespace

// --- geometry --------------------------------------------------------------------

void placeListBox(ListRecord& list, int top) {
    const Font f = font();
    const int r = list.visibleRows, n = list.nStrings;
    const int bottom = top + r * (f.h + 2);
    const int t = list.listLeft + (3 * f.w) / 2 + list.boxWidth * f.w;
    list.rowsRect = {top + 1, list.listLeft + 1, bottom, t - 1};
    list.frameRect = {top, list.listLeft, bottom, t + 2 * f.w};
    list.upRect = {top, t, top + 2 * f.w, t + 2 * f.w};
    list.downRect = {bottom - 2 * f.w, t, bottom, t + 2 * f.w};
    list.trackRect = {top + 2 * f.w, t, bottom - 2 * f.w, t + 2 * f.w};
    list.hasScrollBar = n >= r;
    list.maxFirstShown = std::max(1, n - r + 1);
}

ScreenRect rowRect(const ListRecord& list, int k) {
    const Font f = font();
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
    const int first = n < r ? 1 : std::min(list.firstShown, list.maxFirstShown);
    const int last = n < r ? n : std::min(first + r - 1, n);
    thumb.top = track.top + (first - 1) * height / n;
    thumb.bottom = track.top + last * height / n;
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
    if (s < 1 || s > list.nStrings || k < 0 || k >= list.visibleRows) return;
    KeepColours keep;
    const ScreenRect rect = rowRect(list, k);
    const std::string shown = shownText(list, list.strings[s]);
    const int style = !active ? 2 : list.selected[s] == 1 ? 1 : 0;
    SETFORECOLOUR(colourTable.defaultForeground);
    DRAWTEXTINBOX(shown, rect, style, NCHAR(shown));
    if (list.isTable) drawCheckBoxes(list, list.strings[s], rect.top, active);
    if (list.isHierarchy) drawMarkBox(list, list.strings[s], rect.top);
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
    FILLLISTBOX(list, true);
    DRAWSLIDERINLISTBOX(list);
}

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
    if (INSIDE(point, list.sliderRect)) {
        // Follows the pointer until the button comes up; nobody to answer
        // lets go where it is.
        int lastY = INT_MIN;
        auto follow = [&](const toolkit::Event& e) {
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
                if (e.type == EventCode::Nothing) follow(e);
                return toolkit::Step::Stay;
            });
        drag.run();
        return true;
    }
    if (INSIDE(point, list.trackRect)) {
        const int middle = (list.sliderRect.top + list.sliderRect.bottom) / 2;
        list.firstShown = point.y > middle ? std::min(list.maxFirstShown, list.firstShown + r)
                                           : std::max(1, list.firstShown - r);
        redrawRows(list);
        return true;
    }
    return false;
}

}  // namespace IOTOOLSLIB::detail

namespace IOTOOLSLIB {

using MYGRAPHDATA::colourTable;
using namespace detail;

void DRAWTEXTINBOX(std::string_view text, const ScreenRect& rect, int style, int length) {
    int background = 0;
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
    const int fits = (rect.right - rect.left - 1 - f.w / 2) / std::max(f.w, 1);
    const int n = std::clamp(std::min(length, fits), 0, static_cast<int>(text.size()));
    if (n > 0) TXTPOS(rect.top + f.a + (style == 3 ? 0 : 1), rect.left + f.w / 2 + 1, text, n, 0);
    SETBACKCOLOUR(previous);
}

void DRAWCHECKBOX(const ScreenRect& rect, char cell, bool active) {
    const int previous = colourTable.background;
    SETBACKCOLOUR(active ? colourTable.defaultBackground : formBackground);
    RECPLT(1, rect);
    RECPLT(0, rect);
    if (cell == 'X') {
        DRAWLINE(rect.top, rect.left, rect.bottom, rect.right);
        DRAWLINE(rect.top, rect.right, rect.bottom, rect.left);
    }
    SETBACKCOLOUR(previous);
}

void FLASHBOX(int ticks, const ScreenRect& rect) {
    MFLASH(ticks, rect);
}

bool ACTIVELIST(const ListRecord& list, const FormArray<bool>& buttonState) {
    return list.controlButton < 1 || buttonState[list.controlButton];
}

void DRAWLISTBOX(ListRecord& list, bool active) {
    if (list.mode == 1) {
        drawClosedDropBox(list, active);
        return;
    }
    if (list.mode != 0) {
        placeListBox(list, list.listTop);
        return;
    }
    const int n = list.nStrings;
    list.maxFirstShown = std::max(1, n - list.visibleRows + 1);
    list.firstShown = std::clamp(list.firstShown, 1, list.maxFirstShown);
    const int selectedCount = static_cast<int>(std::count_if(
        list.selected.begin(), list.selected.end(), [](int flag) { return flag != 0; }));
    if (selectedCount > list.nSelect) FATAL_ERROR("f-drawListBox/Selections exceed maximum");
    const int chosen = FINDSELECTEDITEM(list);
    if (chosen > 0 && (chosen < list.firstShown || chosen >= list.firstShown + list.visibleRows))
        list.firstShown = std::min(list.maxFirstShown, chosen);

    placeListBox(list, list.listTop);
    KeepColours keep;
    drawFrame(list);

    list.isTable = list.givenTemplate.find_first_of("|#") != std::string::npos;
    list.headerHeight = 0;
    if (list.isTable) {
        list.nSelect = 0;
        if (NCHAR(list.header) > 0) {
            list.headerHeight = font().h + 2;
            --list.visibleRows;
            list.maxFirstShown = std::max(1, n - list.visibleRows + 1);
            list.firstShown = std::min(list.firstShown, list.maxFirstShown);
        }
    }
    FILLLISTBOX(list, active);
    if (list.hasScrollBar) DRAWSLIDERINLISTBOX(list);
}

void FILLLISTBOX(ListRecord& list, bool active) {
    KeepColours keep;
    SETBACKCOLOUR(active ? colourTable.defaultBackground : formBackground);
    SETFORECOLOUR(colourTable.defaultForeground);
    RECPLT(1, list.rowsRect);
    if (list.isTable && NCHAR(list.header) > 0) {
        const Font f = font();
        const ScreenRect& rows = list.rowsRect;
        const std::string header = shownText(list, list.header);
        DRAWTEXTINBOX(header, {rows.top, rows.left, rows.top + f.h + 1, rows.right}, 3,
                      NCHAR(header));
    }
    for (int k = 0; k < list.visibleRows; ++k) {
        const int s = list.firstShown + k;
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
    if (list.nStrings < list.visibleRows) {
        list.firstShown = 1;
    } else {
        list.firstShown = std::min(list.firstShown, list.maxFirstShown);
    }
    list.sliderRect = thumbRect(list);
    const ScreenRect& track = list.trackRect;
    if (track.bottom - track.top < 2) return;
    KeepColours keep;
    SETBACKCOLOUR(formBackground);
    RECPLT(1, {track.top + 1, track.left + 1, track.bottom - 1, track.right - 1});
    // Drawn inside the track's outline, which the arrow boxes share.
    const ScreenRect& slider = list.sliderRect;
    const ScreenRect thumb{std::max(slider.top, track.top + 1), slider.left,
                           std::min(slider.bottom, track.bottom - 1), slider.right};
    if (thumb.bottom < thumb.top) return;
    SETBACKCOLOUR(toolkit::kGrey190);
    SETFORECOLOUR(colourTable.defaultForeground);
    RECPLT(1, thumb);
    RECPLT(0, thumb);
    BOXDEPTHEFFECT(thumb, TopAndLeftEdges, toolkit::kWhite, 1);
}

void EDITLISTBOX(ListRecord& list, int& result) {
    result = -1;
    if (currentEvent.type != toolkit::EventCode::Click) return;
    const ScreenPoint p{currentEvent.y, currentEvent.x};
    // Used up unless the press leaves another event behind.
    currentEvent.y = EventUsedUp;
    if (INSIDE(p, list.rowsRect)) {
        pressRow(list, p, result);
    } else if (list.hasScrollBar) {
        pressScrollBar(list, p);
    }
}

}  // namespace IOTOOLSLIB
