// Drop boxes: where the list drops, the closed field, and the dropped list's
// loop (pointer tracking, keys, scrolling, closing).
#include "forms/drop_boxes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "forms/dialog_helpers.h"
#include "forms/list_box_parts.h"
#include "list_drawing.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"

namespace IOTOOLSLIB::detail {

namespace {

using MYGRAPHDATA::colourTable;
namespace EventCode = toolkit::EventCode;
namespace KeyCode = toolkit::KeyCode;

// The only selected string becomes s (0: none); both rows redrawn.
void selectOnly(ListRecord& list, int s) {
    const int before = FINDSELECTEDITEM(list);
    // Returning early when s is already the selection avoids redrawing the same two rows; an s
    // outside 1..nStrings clears the selection, leaving no string chosen.
    if (before == s) return;
    for (int& flag : list.selected) flag = 0;
    if (s >= 1 && s <= list.nStrings) list.selected[s] = 1;
    drawRow(list, before, true);
    drawRow(list, s, true);
}

// Down or Up in the dropped list: the next or previous string, round at the
// ends, scrolled into view.
void step(ListRecord& list, int key) {
    const int n = list.nStrings;
    if (n < 1) return;
    const int current = FINDSELECTEDITEM(list);
    // With no selection (current 0), Down goes to string 1 and Up to string n. Both ends wrap
    // round: with n = 5, Down from 5 gives 6, which becomes 1.
    int s = key == KeyCode::Down ? current + 1 : current - 1;
    if (s > n) s = 1;
    if (s < 1) s = n;
    const int first = list.firstShown;
    if (s < list.firstShown) list.firstShown = s;
    // Scrolls just far enough to put s on the last visible row: with visibleRows 4 and s 7,
    // firstShown becomes 4, so rows 4 to 7 show.
    if (s >= list.firstShown + list.visibleRows) list.firstShown = s - list.visibleRows + 1;
    // After a scroll every row changes, so the flags are set directly and all rows are redrawn;
    // selectOnly would redraw only two rows.
    if (list.firstShown != first) {
        for (int& flag : list.selected) flag = 0;
        list.selected[s] = 1;
        redrawRows(list);
    } else {
        selectOnly(list, s);
    }
}

// The string under a point of the rows, 0 below the last.
int stringUnder(const ListRecord& list, const ScreenPoint& p) {
    // Each row is font height plus 2 pixels. With h = 10, a point 25 pixels below the rows' top is
    // row 2, so the string is firstShown + 2. The result is 0 past nStrings.
    const int s = list.firstShown + (p.y - list.rowsRect.top) / (font().h + 2);
    return s <= list.nStrings ? s : 0;
}

}  // namespace

void placeDropBox(ListRecord& list) {
    const Font f = font();
    const int rowHeight = f.h + 2;
    // The field holds boxWidth characters plus one and a half characters of margin. The button,
    // two characters wide, starts one pixel to its right.
    const int fieldRight = list.listLeft + (3 * f.w) / 2 + list.boxWidth * f.w;
    list.dropFieldRect = {list.listTop, list.listLeft, list.listTop + rowHeight, fieldRight};
    list.dropButtonRect = {list.listTop, fieldRight + 1, list.listTop + rowHeight,
                           fieldRight + 2 * f.w + 1};
    // Counts whole rows below the field and above it, less 3 above. With H 480, listTop 100 and
    // rowHeight 12: below = 30, above = 5.
    const int below = (MYGRAPHDATA::graphicsState.H - list.listTop - rowHeight) / rowHeight;
    const int above = list.listTop / rowHeight - 3;
    // The list may drop only where more than two rows fit on one side.
    list.canDrop = std::max(above, below) > 2;
    const int n = list.nStrings;
    int top = 0;
    // The list drops below when below has more room or all strings fit there; otherwise it sits
    // above, ending 3 pixels over the field.
    if (above < below || n < below) {
        list.visibleRows = std::min(n, below);
        top = list.listTop + rowHeight;
    } else {
        list.visibleRows = std::min(n, above);
        top = list.listTop - list.visibleRows * rowHeight - 3;
    }
    // Each placement reopens the list at its first string with no header.
    list.firstShown = 1;
    list.headerHeight = 0;
    placeListBox(list, top);
}

void drawClosedDropBox(ListRecord& list, bool active) {
    placeDropBox(list);
    KeepColours keep;
    SETBACKCOLOUR(toolkit::kLightGrey);
    SETFORECOLOUR(colourTable.defaultForeground);
    RECPLT(1, list.dropButtonRect);
    RECPLT(0, list.dropButtonRect);
    DRAWARROW(list.dropButtonRect, ArrowDown);
    FILLDROPBOX(list, active);
}

}  // namespace IOTOOLSLIB::detail

namespace IOTOOLSLIB {

using namespace detail;
using MYGRAPHDATA::colourTable;

void FILLDROPBOX(ListRecord& list, bool active) {
    KeepColours keep;
    const ScreenRect& field = list.dropFieldRect;
    SETBACKCOLOUR(active ? colourTable.defaultBackground : formBackground);
    SETFORECOLOUR(colourTable.defaultForeground);
    RECPLT(1, field);
    const int s = FINDSELECTEDITEM(list);
    const std::string_view text = s > 0 ? std::string_view(list.strings[s]) : std::string_view();
    // No selection shows an empty field. The text is cut to boxWidth characters, with a negative
    // width treated as 0.
    DRAWTEXTINBOX(text.substr(0, std::min<std::size_t>(text.size(), std::max(list.boxWidth, 0))),
                  field, active ? 0 : 2, NCHAR(text));
    BOXDEPTHEFFECT(field, TopAndLeftEdges, toolkit::kBlack, 0);
    // Only an inactive field also gets white bottom and right edges.
    if (!active) BOXDEPTHEFFECT(field, BottomAndRightEdges, toolkit::kWhite, 0);
}

void EDITDROPBOX(ListRecord& list, int& cancelled) {
    cancelled = 0;
    const int before = FINDSELECTEDITEM(list);
    const ScreenRect& frame = list.frameRect;
    // Two pixels more than the frame are saved, to cover the line drawn under it below.
    // RESTORESCREENAREA puts the area back once the list closes.
    SAVESCREENAREA({frame.top, frame.left, frame.bottom + 2, frame.right});
    {
        KeepColours keep;
        drawFrame(list);
        FILLLISTBOX(list, true);
        DRAWSLIDERINLISTBOX(list);
        SETFORECOLOUR(colourTable.defaultForeground);
        DRAWLINE(frame.bottom + 1, frame.left + 1, frame.bottom + 1, frame.right);
    }

    using toolkit::Event;
    using toolkit::Step;
    const int halfRow = font().h / 2;
    // Starting far off means the first pointer position inside the rows counts as a move.
    ScreenPoint tracked{INT_MIN / 2, INT_MIN / 2};
    toolkit::ModalLoop loop;
    loop.onClick([&](Event& e) {
            if (INSIDE(e.point, list.rowsRect)) {
                const int s = stringUnder(list, e.point);
                // A press below the last string keeps the list open.
                if (s == 0) return Step::Stay;
                selectOnly(list, s);
                return Step::Leave;
            }
            if (list.hasScrollBar && pressScrollBar(list, e.point)) return Step::Stay;
            // A press outside the rows and scroll bar closes the list on the string chosen before
            // it opened.
            selectOnly(list, before);
            return Step::Leave;
        })
        .onKey([&](Event& e) {
            if (e.key == KeyCode::Enter) return Step::Leave;
            if (e.key == KeyCode::Down || e.key == KeyCode::Up) step(list, e.key);
            return Step::Stay;
        })
        .onRedraw([&](Event&) {
            // A redraw request closes the list with cancelled -1 and leaves the selection as it
            // was.
            cancelled = -1;
            return Step::Leave;
        })
        .onOther([&](Event& e) {
            const bool inRows = INSIDE(e.point, list.rowsRect);
            if (e.type == EventCode::WheelTowards || e.type == EventCode::WheelAway) {
                // The wheel steps the selection only while the pointer is outside the rows.
                if (!inRows)
                    step(list, e.type == EventCode::WheelTowards ? KeyCode::Down : KeyCode::Up);
            } else if (e.type == EventCode::Nothing && inRows &&
                       (std::abs(e.point.y - tracked.y) > halfRow ||
                        std::abs(e.point.x - tracked.x) > halfRow)) {
                // Hovering selects a string only after the pointer moves more than half a row from
                // the last tracked point.
                tracked = e.point;
                const int s = stringUnder(list, e.point);
                if (s > 0) selectOnly(list, s);
            }
            return Step::Stay;
        });
    // Nobody to answer: the list closes on the string chosen before.
    if (loop.run() == toolkit::ModalLoop::Ending::Unanswered) selectOnly(list, before);

    RESTORESCREENAREA();
    FILLDROPBOX(list, true);
    SETBACKCOLOUR(formBackground);
}

DropBoxPress pressDropBox(ListRecord& list, bool dialog) {
    if (!list.canDrop) {
        // When no side has room, the list does not open.
        BELL();
        return DropBoxPress::NoRoom;
    }
    const int before = FINDSELECTEDITEM(list);
    int cancelled = 0;
    EDITDROPBOX(list, cancelled);
    // A cancelled edit is reported before the selection is compared, so Redraw wins over Changed
    // and Unchanged.
    if (cancelled == -1) return DropBoxPress::Redraw;
    if (FINDSELECTEDITEM(list) == before) return DropBoxPress::Unchanged;
    if (dialog) RESTORESCREENAREA();
    return DropBoxPress::Changed;
}

}  // namespace IOTOOLSLIB
