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
#include <string>
#include <vector>

#include "forms/form_records.h"
#include "toolkit/screen_types.h"

namespace IOTOOLSLIB {

// Runs the page form.page of form.formFile (compiled first from
// form.textFormFile when it does not exist). lists: one record per list or
// drop box of the page, in page order; needed when form.nLists >= 1.
void FORMMANAGER(FormRecord& form, std::span<ListRecord> lists = {});

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

// The page tables of the last layout pass: where everything the user acts on
// was drawn (for tests, and for demos that click on a page).
struct PageTables {
    struct TextField {
        int index = 0;  // the field's index in the FormRecord
        int line = 0;   // page line (record of the page, from 1)
        int first = 0;  // first column inside the braces
        int last = 0;   // last column inside the braces
        int rule = 0;   // textRule; -1 greyed (status -3), -2 shown only (status -4)
        int y = 0;      // baseline
        int x = 0;      // x of the first column
        int width = 0;  // characters
    };
    struct Button {
        int group = 0;
        int y = 0, x = 0;  // baseline and the circle's centre
        int column = 0, line = 0;
    };
    struct Box {
        int line = 0, column = 0;  // the opening marker
    };
    struct Control {
        int line = 0;  // 0 once closed
        int column = 0;
        ScreenRect rect{};
        int activeCtlBut = 0;
        bool controlFlag = true;
        std::string label{};
    };
    std::vector<TextField> fields{};  // the boxed fields (status 0, 1, -3, -4) in page order
    std::vector<Button> buttons{};
    std::vector<Box> boxes{};
    std::vector<Control> controls{};
    std::vector<ScreenRect> threeDBoxes{};
    std::vector<ScreenRect> tabs{};
};

}  // namespace IOTOOLSLIB::detail
