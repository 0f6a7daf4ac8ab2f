// The form manager: the one call through which a caller shows a page of the
// compiled form file and lets the user fill it in. One call is one run: the
// page is laid out and drawn from its lines (fields, buttons, push controls,
// list and drop boxes, 3-D boxes, tabs, title and frame), edited until a push
// control, a menu choice, a tab, a chosen hierarchy item or a redraw event ends
// it, and written back into the compiled file after every editing pass, so the
// file keeps the values entered last. The outcome comes back in the records.
//
// How a caller reads the outcome:
//   redraw true      redraw the window behind the dialog and call again (the
//                    texts and states stay in the record)
//   menuChosen > 0   a menu item was chosen (itemChosen)
//   exitCode k > 0   push control k (in page order) was clicked
//   otherwise        a tab (activeTab), or a hierarchy item (in its list)
// When nobody can answer (the headless twin with its script used up) the run
// ends as if nothing had been chosen: exitCode 0, menuChosen 0, redraw false.
#pragma once

#include <span>

#include "forms/form_records.h"

namespace IOTOOLSLIB {

// Runs the page form.page of form.formFile (compiled first from
// form.textFormFile when it does not exist). lists: one record per list or
// drop box of the page, in page order; needed when form.nLists >= 1.
void FORMMANAGER(FormRecord& form, std::span<ListRecord> lists = {});

}  // namespace IOTOOLSLIB
