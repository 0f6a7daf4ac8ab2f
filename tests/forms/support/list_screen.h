// List boxes on the headless screen: a fresh screen with the small font
// current (as the page layout selects it) and a dialog's background, short
// makers of lists, and presses handed to EDITLISTBOX as the form editing
// loop hands them.
#pragma once

#include <string>

#include "forms/field_editor.h"
#include "forms/form_events.h"
#include "forms/form_records.h"
#include "forms/list_boxes.h"
#include "forms/support/forms_screen.h"
#include "textio/host_path.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/vocabulary.h"

namespace list_testing {

using IOTOOLSLIB::ListRecord;

class ListScreen : public forms_testing::FormsScreen {
  protected:
    void SetUp() override {
        forms_testing::FormsScreen::SetUp();
        FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
    }

    // A list of n strings laid out as the page layout places a box of rows
    // page lines and width characters at (top, left).
    static ListRecord makeList(int n, int rows, int width,
                               const IOTOOLSLIB::ListOptions& options = {}, int top = 100,
                               int left = 100) {
        ListRecord list;
        IOTOOLSLIB::INITLIST(list, n, options);
        list.listTop = top;
        list.listLeft = left;
        list.visibleRows = rows;
        list.boxWidth = width;
        list.mode = 0;
        return list;
    }

    // The middle of character position c of string s (0: the header), which
    // must be in the window.
    static ScreenPoint cell(const ListRecord& list, int s, int c) {
        const auto& m = MYGRAPHDATA::graphicsState.current;
        const int top =
            s == 0 ? list.rowsRect.top : IOTOOLSLIB::detail::rowRect(list, s - list.firstShown).top;
        return {top + m.charh / 2, IOTOOLSLIB::detail::textColumnX(list, c) + m.charw / 2};
    }

    // Hands a press at p to EDITLISTBOX in the shared event record, as the
    // form editing loop does; returns result.
    static int pressList(ListRecord& list, const ScreenPoint& p) {
        IOTOOLSLIB::currentEvent = {toolkit::EventCode::Click, 0, p.y, p.x};
        int result = 99;
        IOTOOLSLIB::EDITLISTBOX(list, result);
        return result;
    }

    // The event EDITLISTBOX left for the loop, as (type, y, x); y -9999 when
    // it used the press up.
    static IOTOOLSLIB::EventRecord left() { return IOTOOLSLIB::currentEvent; }

    static std::string trimmed(const std::string& s) { return std::string(textio::trimRight(s)); }
};

}  // namespace list_testing
