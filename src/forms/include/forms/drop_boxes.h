// Drop boxes: a one-line field showing the selected string, with an arrow
// button; a press drops the strings below the field (or above it, where there
// is more room) for the user to pick one. The dropped list is drawn and
// scrolled by the list-box routines (list_boxes.h); DRAWLISTBOX draws the
// closed box and computes where the list drops.
#pragma once

#include "forms/form_records.h"

namespace IOTOOLSLIB {

// Drops the list and lets the user choose; cancelled -1 when a redraw event
// closed it, else 0. A press outside the list keeps the choice made before.
void EDITDROPBOX(ListRecord& list, int& cancelled);
// The closed field again with its selected string (the button untouched).
void FILLDROPBOX(ListRecord& list, bool active);

// What a press on a page's drop box came to.
enum class DropBoxPress {
    NoRoom,     // no room to drop: the bell sounded
    Unchanged,  // closed on the string chosen before
    Changed,    // another string: lay the page out again
    Redraw,     // a redraw event closed it
};
// The form editing loop's press on a drop box. A changed choice on a dialog
// first puts back the area saved under the dialog, as a button change does,
// since the page is then laid out (and its area saved) again.
DropBoxPress pressDropBox(ListRecord& list, bool dialog);

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

// Where the list drops (canDrop, the field, the button and the dropped
// list's rows, arrows and track) and the closed box drawn: DRAWLISTBOX of a
// drop box.
void drawClosedDropBox(ListRecord& list, bool active);
void placeDropBox(ListRecord& list);

}  // namespace IOTOOLSLIB::detail
