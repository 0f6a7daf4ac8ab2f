#include "app/my_application.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/application_setup.h"
#include "app/batch_fit.h"
#include "app/command_line.h"
#include "app/data_file.h"
#include "app/logo.h"
#include "app/main_window.h"
#include "app/start_page.h"
#include "platform/session.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"

namespace {

namespace fs = std::filesystem;

// The windows are for someone to see: where there is no display, a start
// that would open them says how to fit in batch instead and fails, rather
// than ending at once with 0 as if it had done something.
void requireADisplay(bool reportNamedBlank) {
    if (platform::windowCanBeSeen()) return;
    if (reportNamedBlank) std::fprintf(stderr, "An empty report name is not a batch fit.\n");
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        std::fprintf(stderr, "VOMBRA Nivra's windows need an X display, and DISPLAY is not set.\n");
    else
        std::fprintf(stderr,
                     "VOMBRA Nivra's windows need an X display, and none could be opened on "
                     "DISPLAY=%s.\n",
                     display);
    std::fprintf(stderr,
                 "To fit a data file without a display, name it and a report file: VombraNivra "
                 "site.nvd report.txt\n");
    toolkit::detail::endProgram(1);
}

// Every window's forms come from the form file in the current folder.
// Started elsewhere, the program says where it looked and where it is before
// it shows a window it could not fill, and ends.
void requireTheFormFile() {
    std::error_code error;
    if (fs::is_regular_file(textio::hostPath(NIVRAGUIMOD::kFormFile), error)) return;
    const std::string here = fs::current_path(error).string();
    const std::string programFolder =
        fs::path(NIVRAGUIMOD::programPath(commandArgument(0))).parent_path().string();
    ALERTDIALOG("VOMBRA Nivra cannot start here: its form file " +
                std::string(NIVRAGUIMOD::kFormFile) + " is not in the current folder:&" + here +
                "&The program is in the folder:&" + programFolder +
                "&Start it from there.");
    toolkit::detail::endProgram(1);
}

}  // namespace

void MYAPPLICATION() {
    const std::string dataFile = commandArgument(1);
    const std::string reportFile = commandArgument(2);
    if (!textio::trimRight(dataFile).empty() && !textio::trimRight(reportFile).empty()) {
        const int status = NIVRAGUIMOD::BATCHFIT(NIVRAGUIMOD::programPath(commandArgument(0)),
                                                 dataFile, reportFile);
        if (status != 0) toolkit::detail::endProgram(status);
        return;
    }
    requireADisplay(!textio::trimRight(dataFile).empty() && commandArgumentCount() >= 2);
    requireTheFormFile();
    if (!textio::trimRight(dataFile).empty()) {
        NIVRAGUIMOD::GETOSINFO();
        NIVRAGUIMOD::detail::setUpLogo(NIVRAGUIMOD::detail::logoFile);
        int status = 0;
        std::string message;
        NIVRAGUIMOD::READNIVRAFILE(dataFile, status, message);
        if (status == 0) NIVRAGUIMOD::NIVRAMAIN(dataFile);
        // A file that cannot be read is not taken on: the start page follows,
        // so that no save can write the empty data set over it.
        ALERTDIALOG(message);
    }
    NIVRAGUIMOD::STARTNIVRA();
}
