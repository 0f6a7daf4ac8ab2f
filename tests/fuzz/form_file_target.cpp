// The form files on any text: as the source of a form file, compiled by
// MAKEFORMFILE, or, when it begins as a compiled file does, as the compiled
// file itself. Then each page (the first six) is read, scanned and run by the
// form manager with nobody to answer: laid out, one editing pass, written
// back. The page's record has the counts the scanner finds there (a fault
// of the page, such as a field it cannot hold, is the layout's to find), its
// fields of every status in turn, a dialog for a page with push controls and
// a window form with a menu otherwise, two tabs on every second page.
#include <algorithm>
#include <fstream>
#include <vector>

#include "forms/form_files.h"
#include "forms/form_manager.h"
#include "forms/form_records.h"
#include "forms/page_scanner.h"
#include "fuzz/fuzz_screen.h"
#include "textio/host_path.h"

namespace {

constexpr int kMostPages = 6;
namespace FieldStatus = IOTOOLSLIB::FieldStatus;
constexpr int kStatuses[] = {FieldStatus::PageText, FieldStatus::Editable,
                             FieldStatus::InLine,   FieldStatus::InLineUnderlined,
                             FieldStatus::Greyed,   FieldStatus::Caption};

IOTOOLSLIB::FormRecord pageRecord(int page, const IOTOOLSLIB::PageScan& scan) {
    using namespace IOTOOLSLIB;
    const int controls = scan.count(MarkerKind::PushControl);
    const int tabs = page % 2 == 0 ? 2 : 0;
    FormRecord form;
    INITFORM(form, "forms.frm", page,
             {.formType = controls > 0 ? 1 : 0,
              .nText = scan.count(MarkerKind::TextField),
              .nButtons = std::min(scan.count(MarkerKind::Button), MaxButtons),
              .nControls = controls,
              .nLists = scan.lists(),
              .nTabs = tabs,
              .title = "Page",
              .menuString = "|File;Open$O;Exit$X;",
              .n3DBoxes = scan.threeDBoxes()});
    for (int j = 1; j <= form.nText; ++j) {
        form.textStatus[j] = kStatuses[j % 6];
        form.text[j] = textio::padTo("12.5", FieldTextWidth);
    }
    for (int t = 1; t <= tabs; ++t)
        form.tabName[t] = textio::padTo(t == 1 ? "Flows" : "Prior", TabNameWidth);
    return form;
}

}  // namespace

NIVRA_FUZZ_TARGET(form_file) {
    return fuzzing::onHeadlessScreen([input] {
        using namespace IOTOOLSLIB;
        const bool compiled = input.starts_with(FormFileHeader.substr(0, 17));
        std::ofstream(compiled ? "forms.frm" : "forms.txt", std::ios::binary) << input;
        if (!compiled) MAKEFORMFILE("forms.txt", "forms.frm");
        const int pages = FormManagerFile("forms.frm").pageEntries() - 1;
        for (int page = 1; page <= std::min(pages, kMostPages); ++page) {
            const PageScan scan = scanPage(FormManagerFile("forms.frm").readPage(page));
            FormRecord form = pageRecord(page, scan);
            std::vector<ListRecord> lists(static_cast<std::size_t>(form.nLists));
            for (ListRecord& list : lists) {
                INITLIST(list, 2);
                list.strings[1] = textio::padTo("Gauged", FieldTextWidth);
                list.strings[2] = textio::padTo("Historical", FieldTextWidth);
            }
            FORMMANAGER(form, lists);
        }
        return fuzzing::Outcome{};
    });
}
