// List boxes and tables of the forms as controls; the parts they draw, which
// drop boxes and hierarchy lists draw too, are in list_box_parts.h.
//
//   DRAWLISTBOX          geometry, frame, rows and thumb (a drop box: its
//                        closed field and arrow button, drop_boxes.h)
//   EDITLISTBOX          one left press: select, toggle, scroll, edit in place
//   ACTIVELIST
//
// The form editing loop hands EDITLISTBOX a press in the shared event record
// (currentEvent). EDITLISTBOX leaves there what comes next: a press to go on
// editing at another cell or row (after Tab, Enter, Up, Down, F5, F8, or a
// press outside the edited cell), a key event (a Ctrl shortcut or function
// key for the menus) or a redraw event; when nothing is left to handle, y is
// -9999 and the loop fetches the next event.
#pragma once

#include "forms/form_records.h"
#include "forms/list_box_parts.h"

namespace IOTOOLSLIB {

void DRAWLISTBOX(ListRecord& list, bool active);
// result: -1 when no text was edited, 0 after an in-place edit.
void EDITLISTBOX(ListRecord& list, int& result);
bool ACTIVELIST(const ListRecord& list, const FormArray<bool>& buttonState);

}  // namespace IOTOOLSLIB
