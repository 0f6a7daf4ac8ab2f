// The record/playback file on any text: written as "Demo00.pbk" in the
// current folder and taken up by CHECK_PLAYBACK as at start-up; a playback
// then drives the toolkit's and the forms' controls in turn (a choice dialog,
// a string prompt, the line editor, a dialog page with every kind of control
// and a window form with a menu) until the file ends, as a recorded user path
// would. A file that waits to be recorded into sees one turn with nobody to
// answer.
#include <fstream>
#include <vector>

#include "forms/form_manager.h"
#include "forms/form_records.h"
#include "fuzz/fuzz_screen.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/record_playback.h"
#include "toolkit/text_editor.h"
#include "toolkit/vocabulary.h"

namespace {

// A turn reads at least one event; a file ends long before this many.
constexpr int kMostTurns = 100000;

void writePages() {
    std::ofstream out("pages.txt", std::ios::binary);
    out << "&Site\n"
           " Name {Back Creek    }  Area {12.5    }\n"
           " B1 Bayesian   b1 LH moments\n"
           " @ |Lis          |  |Dro       |  @\n"
           "\n"
           "   |End\n"
           " #OK#  #Cancel#\n"
           "Eop\n"
           " Data file {site.nvd          }\n"
           "Eop\n"
           "Eom\n";
}

void dialogPage() {
    using namespace IOTOOLSLIB;
    FormRecord form;
    INITFORM(form, "pages.frm", 1,
             {.nText = 2,
              .nButtons = 2,
              .nControls = 2,
              .nLists = 2,
              .textFormFile = "pages.txt",
              .n3DBoxes = 1});
    std::vector<ListRecord> lists(2);
    INITLIST(lists[0], 3, {.tableTemplate = "%|"});
    INITLIST(lists[1], 3);
    for (ListRecord& list : lists) {
        list.strings[1] = textio::padTo("x Gumbel", FieldTextWidth);
        list.strings[2] = textio::padTo("x GEV", FieldTextWidth);
        list.strings[3] = textio::padTo("x Pareto", FieldTextWidth);
    }
    lists[1].selected[1] = 1;
    FORMMANAGER(form, lists);
}

void windowForm() {
    using namespace IOTOOLSLIB;
    FormRecord form;
    INITFORM(form, "pages.frm", 2,
             {.formType = 0,
              .nText = 1,
              .menuString = "|File;Open$O;Exit$X;|Help;About;",
              .textFormFile = "pages.txt"});
    FORMMANAGER(form);
}

}  // namespace

NIVRA_FUZZ_TARGET(playback) {
    return fuzzing::onHeadlessScreen([input] {
        writePages();
        std::ofstream("Demo00.pbk", std::ios::binary) << input;
        CHECK_PLAYBACK();
        for (int turn = 0; turn < kMostTurns; ++turn) {
            int choice = 0;
            GETDIALOG("Fit the data&with which method?", "Bayesian;LH moments;Cancel;", 0.2f, 0.2f,
                      choice);
            std::string text = "Back Creek";
            GETSTRING("Site name", text, 20);
            ScreenPoint point{200, 300};
            int redraw = 0;
            text.resize(20, ' ');
            TXTEDT(ScreenPoint{200, 300}, point, text, 20, 0, redraw);
            dialogPage();
            windowForm();
            if (RecordPlaybackMode != toolkit::RecordingMode::PlayingBack) break;
        }
        return fuzzing::Outcome{};
    });
}
