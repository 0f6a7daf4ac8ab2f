// List boxes as controls: DRAWLISTBOX draws a box of its kind (a drop box
// closed, drop_boxes.cpp), and EDITLISTBOX handles a press with its in-place
// editing and navigation; the parts they draw are in list_box_parts.cpp.
//
//   presses       EDITLISTBOX: the scroll bar, selections, check boxes,
//                 hierarchy rows, in-place edits and where the edit goes next
#include "forms/list_boxes.h"

#include <algorithm>
#include <string>

#include "forms/drop_boxes.h"
#include "forms/field_editor.h"
#include "forms/form_events.h"
#include "forms/hierarchy_lists.h"
#include "list_drawing.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"

namespace IOTOOLSLIB::detail {

namespace {

using MYGRAPHDATA::colourTable;
namespace EventCode = toolkit::EventCode;
namespace KeyCode = toolkit::KeyCode;

// The top of row s (0: the header), whether or not it is in the window.
int rowTopOf(const ListRecord& list, int s) {
    if (s == 0) return list.rowsRect.top;
    return rowRect(list, s - list.firstShown).top;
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

}  // namespace IOTOOLSLIB::detail

namespace IOTOOLSLIB {

using namespace detail;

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
