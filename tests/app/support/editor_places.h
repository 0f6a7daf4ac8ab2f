// Where the data editor's pages and the import dialog put what the user
// presses: each form page laid out once on the headless twin with the records
// its caller's own set-up makes (app/support/shipped_pages.h), the form file
// compiled into Tools/ of the current folder. The twin's fonts measure as a
// display's do, so the places serve the scripted tests and the display tests
// alike. Needs the twin started.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>

#include "app/form_pages.h"
#include "app/support/shipped_pages.h"
#include "forms/form_manager.h"
#include "forms/list_boxes.h"
#include "forms/test_interface.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"

namespace editor_testing {

// The editor's tabs, the import dialog and a prior page, by short names.
namespace pages {
namespace general = form_pages::GeneralPage;
namespace observed = form_pages::ObservedValuesPage;
namespace censoring = form_pages::CensoringPage;
namespace importing = form_pages::ImportGaugedValuesPage;
namespace errors = form_pages::ErrorsPage;
namespace logPearson = form_pages::PriorInformationLogPearsonIiiModelPage;
inline constexpr int kGeneral = general::number, kObserved = observed::number,
                     kCensoring = censoring::number, kImport = importing::number,
                     kErrors = errors::number;
}  // namespace pages

struct PagePlaces {
    IOTOOLSLIB::detail::PageTables tables;
    pages_testing::Lists lists;
};

// The layout of a form page (the editor's, the import dialog's or a prior
// page: form_pages::...::number); kept after the first.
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
    placed.tables = IOTOOLSLIB::test_interface::lastPageTables();
    return laidOut.emplace(page, placed).first->second;
}

inline ScreenPoint centre(const ScreenRect& r) {
    return {(r.top + r.bottom) / 2, (r.left + r.right) / 2};
}

// A push control.
inline ScreenPoint control(form_pages::ControlId k) {
    return centre(places(k.page).tables.controls.at(static_cast<std::size_t>(k - 1)).rect);
}
// Tab t of the data editor's pages.
inline ScreenPoint tab(int page, int t) {
    return centre(places(page).tables.tabs.at(static_cast<std::size_t>(t - 1)));
}
// The circle of a button.
inline ScreenPoint button(form_pages::ButtonId k) {
    const auto& b = places(k.page).tables.buttons.at(static_cast<std::size_t>(k - 1));
    return {b.y - 4, b.x};
}
// Inside a boxed field, at its first character.
inline ScreenPoint field(form_pages::FieldId j) {
    const auto& fields = places(j.page).tables.fields;
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [j](const auto& f) { return f.index == j.number; });
    if (found == fields.end()) throw std::out_of_range("the field is not boxed on its page");
    const auto& f = *found;
    return {f.y - 2, f.x + 2};
}
// Character position c (from 1) of row s (from 1) of a list, the list
// scrolled to its top, counted in the small font the form manager lays its
// pages out in, whatever font is current.
inline ScreenPoint cell(form_pages::ListId n, int s, int c) {
    const IOTOOLSLIB::ListRecord& list = places(n.page).lists.at(static_cast<std::size_t>(n - 1));
    auto& gs = MYGRAPHDATA::graphicsState;
    const int size = gs.fontSize;
    FNTSPC(gs.smallSize);
    const ScreenRect row = IOTOOLSLIB::detail::rowRect(list, s - 1);
    const ScreenPoint at{(row.top + row.bottom) / 2, IOTOOLSLIB::detail::textColumnX(list, c) + 2};
    FNTSPC(size);
    return at;
}

}  // namespace editor_testing
