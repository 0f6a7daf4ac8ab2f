// What the Front end's tests on the headless twin set up and read back: the
// shipped form file and an example data file in the current folder; the
// dialogs shown, the ink in a part of the window, and the status a routine
// that ends the program ended it with.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/data_file.h"
#include "app/test_interface.h"
#include "forms/test_interface.h"
#include "toolkit/dialog.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/test_interface.h"

namespace front_end_testing {

// The fixture of the front end's tests on the headless twin: every state of
// the forms and of the front end as at the program's start, then (SetUp) the
// headless screen as the toolkit's tests have it. The resets come first so
// that a test's own members (a ScopedValue) set their values over them.
class FrontEndScreen : public testing_support::HeadlessScreen {
  protected:
    FrontEndScreen() {
        IOTOOLSLIB::test_interface::resetFormsState();
        NIVRAGUIMOD::test_interface::resetFrontEndState();
    }
};

// The form file the build made, copied into Tools/ of the current folder.
inline void copyShippedFormFile() {
    std::filesystem::create_directories("Tools");
    std::filesystem::copy_file(NIVRA_RUNTIME_DIR "/Tools/nivraForms.frm", "Tools/nivraForms.frm");
}

// The example data/Examples/NAME copied to site.nvd in the current folder and
// read into the data set, with 2000 parameter samples so that a fit is quick.
// Returns the reader's status (message says why it failed).
inline int readExampleAsSite(const std::string& example, std::string& message) {
    std::filesystem::copy_file(NIVRA_SOURCE_DIR "/data/Examples/" + example, "site.nvd");
    int status = -1;
    NIVRAGUIMOD::READNIVRAFILE("site.nvd", status, message);
    NIVRAGUIMOD::floodDataSet.parameterSamples = 2000;
    return status;
}

// The messages of the dialogs shown, oldest first (an alert's long lines broken
// as it shows them).
inline std::vector<std::string> dialogMessages() {
    std::vector<std::string> messages;
    for (const auto& d : toolkit::test_interface::dialogHistory()) messages.push_back(d.message);
    return messages;
}

// The pixels inside rect (bottom and right edges outside) that are not white.
inline int inkedPixelsIn(const ScreenRect& rect) {
    int n = 0;
    for (const ScreenPoint& p : testing_support::HeadlessScreen::inkedPixels())
        n += p.y >= rect.top && p.y < rect.bottom && p.x >= rect.left && p.x < rect.right;
    return n;
}

// The exit status the routine ended the program with; -1 when it returned.
inline int statusOf(const std::function<void()>& routine) {
    try {
        routine();
    } catch (const testing_support::Stopped& stop) {
        return stop.status;
    }
    return -1;
}

}  // namespace front_end_testing
