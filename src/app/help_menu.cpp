// The Help menu: GETHELP, GETABOUT, GETEULA.
#include "app/help_menu.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/application_setup.h"
#include "app/report_viewers.h"
#include "app/start_up.h"
#include "front_end_state.h"
#include "platform/process.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"

namespace NIVRAGUIMOD {

std::string helpPage;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHelpPage = "Tools\\Help\\nivraHelp.htm";

const toolkit::detail::RegisteredReset helpPageReset{detail::frontEndResets(),
                                                     [] { helpPage.clear(); }};

// A program named with a folder is looked up as written (relative to the
// current folder); a bare name on the PATH, as starting it will look it up.
bool programFound(std::string_view program) {
    const std::string name(textio::trimRight(program));
    if (name.empty()) return false;
    const auto runnable = [](const std::string& path) {
        std::error_code error;
        return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) return runnable(name);
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    for (;;) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        if (runnable((folder.empty() ? std::string(".") : folder) + "/" + name)) return true;
        if (colon == std::string_view::npos) return false;
        folders.remove_prefix(colon + 1);
    }
}

}  // namespace

void GETHELP() {
    std::error_code error;
    if (!programFound(browserPath)) {
        // Without the desktop's opener (or the browser winSetup names) the
        // page can still be read: the alert says where it is.
        std::string text =
            "Cannot find the web browser!&" + std::string(textio::trimRight(browserPath));
        const fs::path page = fs::absolute(textio::hostPath(kHelpPage), error);
        if (!error && fs::is_regular_file(page, error))
            text += "&Open the help page in a web browser:&" + page.string();
        ALERTDIALOG(text);
        return;
    }
    helpPage = kHelpPage;
    if (!fs::is_regular_file(textio::hostPath(helpPage), error)) {
        ALERTDIALOG("Help not installed");
        return;
    }
    const fs::path folder = fs::current_path(error);
    if (error) {
        ALERTDIALOG("Could not get path for help working directory");
        return;
    }
    // The page's whole path as the browser's one argument: no command
    // interpreter sees it, so blanks and quotes in the folder are safe.
    const std::string page = (folder / textio::hostPath(helpPage)).string();
    if (!platform::startProgram({std::string(textio::trimRight(browserPath)), page}, "", false))
        ALERTDIALOG("Failed to launch help program");
}

void GETABOUT() {
    // The leading "&" leaves the alert's first line empty.
    ALERTDIALOG("&" + programTitle());
}

void GETEULA() {
    DISPLAYINNOTEPADWINDOW("Eula.txt", "End User License Agreement");
}

}  // namespace NIVRAGUIMOD
