// The start page: STARTNIVRA, STARTNIVRA1.
#include "app/start_page.h"

#include <string>
#include <string_view>

#include "app/application_setup.h"
#include "app/data_file.h"
#include "app/help_menu.h"
#include "app/logo.h"
#include "app/main_window.h"
#include "app/window_behind.h"
#include "forms/form_events.h"
#include "menu_loop.h"
#include "textio/host_path.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"

namespace NIVRAGUIMOD {

namespace {

// The callback reads these menus by position: File is menu 1 with New, Open and Exit as items 1 to
// 3, and Help is menu 2 with Help, About and License Agreement as items 1 to 3.
constexpr std::string_view kMenus = "|File;New;Open$O;Exit$x|Help;Help;About;License Agreement";
constexpr std::string_view kFirstLogo = "Tools/nivraIcon.bmp";
// Without License Agreement, so item 3 of the Help menu is never offered here.
constexpr std::string_view kFirstMenus = "|File;New;Open$O;Exit$x|Help;Help;About";
constexpr std::size_t kNameLength = 600;

[[noreturn]] void startPage(std::string_view logoFile, std::string_view menus) {
    GETOSINFO();
    // By value: the dialogs keep it as the window behind them.
    const auto draw = [logoFile, menus] {
        SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
        CLRSCR();
        detail::setUpLogo(logoFile);
        detail::drawLogo();
        int barHeight = 0;
        IOTOOLSLIB::DRAWMENUBAR(menus, "", barHeight);
    };
    // The page is registered before its first drawing, so any dialog opened from the menus can
    // redraw it.
    detail::setWindowBehind(draw);
    draw();
    detail::runMenuLoop(
        [](int menu, int item) {
            if (menu == 1 && (item == 1 || item == 2)) {
                // A blank buffer that GETNIVRAFILE fills. If it is still blank after trimming, no
                // file was chosen and nothing happens.
                std::string name(kNameLength, ' ');
                GETNIVRAFILE(item, name);
                if (!textio::trimRight(name).empty()) {
                    // The fitted flag is cleared before NIVRAMAIN, so the new or opened data set
                    // starts as not fitted.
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
            // Every choice answers false.
            return false;
        },
        draw);
}

}  // namespace

void STARTNIVRA() {
    startPage(detail::logoFile, kMenus);
}

void STARTNIVRA1() {
    startPage(kFirstLogo, kFirstMenus);
}

}  // namespace NIVRAGUIMOD
