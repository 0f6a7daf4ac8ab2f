// Where the data editor's pages and the import dialog put what the user
// presses: each form page laid out once on the headless twin with the records
// its caller's own set-up makes (app/support/shipped_pages.h), the form file
// compiled into Tools/ of the current folder. The twin's fonts measure as a
// display's do, so the places serve the scripted tests and the display tests
// alike. Needs the twin started.
#pragma once

#include <array>
#include <map>
#include <string>

#include "app/support/shipped_pages.h"
#include "forms/form_manager.h"
#include "forms/list_boxes.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"

namespace editor_testing {

struct PagePlaces {
    IOTOOLSLIB::detail::PageTables tables;
    pages_testing::Lists lists;
};

// The layout of a form page (1, 2, 3, 5, 7, or 8 to 12); kept after the first.
inline const PagePlaces& places(int page) {
    static std::map<int, PagePlaces> laidOut;
    if (const auto found = laidOut.find(page); found != laidOut.end()) return found->second;
    pages_testing::compileShippedPages();
    // The editor and the import dialog count their place in the large font;
    // the prior editor (pages 8 to 12) in the current one, the small font the
    // editor's form leaves.
    auto& gs = MYGRAPHDATA::graphicsState;
    const int size = gs.fontSize;
    FNTSPC(page >= 8 ? gs.smallSize : gs.largeSize);
    IOTOOLSLIB::FormRecord form;
    PagePlaces placed;
    pages_testing::setUpShippedPage(page, form, placed.lists);
    form.display = 1;
    IOTOOLSLIB::FORMMANAGER(form, placed.lists);
    IOTOOLSLIB::CLOSEFORM();
    FNTSPC(size);
    placed.tables = IOTOOLSLIB::detail::lastPageTables();
    return laidOut.emplace(page, placed).first->second;
}

inline ScreenPoint centre(const ScreenRect& r) {
    return {(r.top + r.bottom) / 2, (r.left + r.right) / 2};
}

// Push control k of the page.
inline ScreenPoint control(int page, int k) {
    return centre(places(page).tables.controls.at(static_cast<std::size_t>(k - 1)).rect);
}
// Tab t of the data editor's pages.
inline ScreenPoint tab(int page, int t) {
    return centre(places(page).tables.tabs.at(static_cast<std::size_t>(t - 1)));
}
// The circle of button k.
inline ScreenPoint button(int page, int k) {
    const auto& b = places(page).tables.buttons.at(static_cast<std::size_t>(k - 1));
    return {b.y - 4, b.x};
}
// Inside boxed field j (in page order, shown-only fields counted), at its
// first character.
inline ScreenPoint field(int page, int j) {
    const auto& f = places(page).tables.fields.at(static_cast<std::size_t>(j - 1));
    return {f.y - 2, f.x + 2};
}
// Character position c (from 1) of row s (from 1) of the page's first list,
// the list scrolled to its top.
inline ScreenPoint cell(int page, int s, int c) {
    const IOTOOLSLIB::ListRecord& list = places(page).lists[0];
    const ScreenRect row = IOTOOLSLIB::detail::rowRect(list, s - 1);
    return {(row.top + row.bottom) / 2, IOTOOLSLIB::detail::textColumnX(list, c) + 2};
}

}  // namespace editor_testing
