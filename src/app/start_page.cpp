// The start page and the Help menu: STARTNIVRA, STARTNIVRA1, GETHELP,
// GETABOUT, GETEULA.
#include "app/start_page.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/application_setup.h"
#include "app/data_file.h"
#include "app/main_window.h"
#include "app/report_viewers.h"
#include "app/start_up.h"
#include "forms/form_events.h"
#include "forms/icon_manager.h"
#include "menu_loop.h"
#include "platform/process.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/system_services.h"

namespace NIVRAGUIMOD {

std::string helpPage;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMenus = "|File;New;Open$O;Exit$x|Help;Help;About;License Agreement";
constexpr std::string_view kFirstLogo = "Tools/nivraIcon.bmp";
constexpr std::string_view kFirstMenus = "|File;New;Open$O;Exit$x|Help;Help;About";
constexpr std::size_t kNameLength = 600;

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

[[noreturn]] void startPage(std::string_view logoFile, std::string_view menus) {
    GETOSINFO();
    // By value: the viewer keeps it as the window behind it.
    const auto draw = [logoFile, menus] {
        SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
        CLRSCR();
        detail::setUpLogo(logoFile);
        detail::drawLogo();
        int barHeight = 0;
        IOTOOLSLIB::DRAWMENUBAR(menus, "", barHeight);
    };
    detail::setWindowBehind(draw);
    draw();
    detail::runMenuLoop(
        [](int menu, int item) {
            if (menu == 1 && (item == 1 || item == 2)) {
                std::string name(kNameLength, ' ');
                GETNIVRAFILE(item, name);
                if (!textio::trimRight(name).empty()) {
                    floodDataSet.fitted = 0;
                    NIVRAMAIN(textio::trimRight(name));
                }
            } else if (menu == 1 && item == 3) {
                FINISH();
            } else if (menu == 2 && item == 1) {
                GETHELP();
            } else if (menu == 2 && item == 2) {
                GETABOUT();
            } else if (menu == 2 && item == 3) {
                GETEULA();
            }
            return false;
        },
        draw);
}

}  // namespace

namespace detail {

void setUpLogo(std::string_view bitmapFile) {
    ICONMANAGER::REGISTERMYICONS(1, MYGRAPHDATA::graphicsState.windowSurface);
    int status = 0;
    std::string message;
    ICONMANAGER::LOADMYICON(1, bitmapFile, status, message);
}

void drawLogo() {
    int status = 0;
    std::string message;
    ICONMANAGER::DRAWMYICON(1, 0, 0, status, message, std::nullopt, 1);
}

}  // namespace detail

void STARTNIVRA() {
    startPage(detail::logoFile, kMenus);
}

void STARTNIVRA1() {
    startPage(kFirstLogo, kFirstMenus);
}

void GETHELP() {
    if (!programFound(browserPath)) {
        ALERTDIALOG("Cannot find the web browser!&" + std::string(textio::trimRight(browserPath)));
        return;
    }
    helpPage = "Tools\\Help\\nivraHelp.htm";
    std::error_code error;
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
