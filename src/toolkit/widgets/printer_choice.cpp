// MYSELECTPRINTER, SCRPR1.
//
// The bar holds "Cancel$C", a title without items, and "Select printer",
// whose drop list names the devices in slot order. The printer device opens
// the print operation; where its printers come from, and that a print system
// with none fails at once, is PRINTMYPIC's.
#include "toolkit/printer_choice.h"

#include <array>
#include <string>
#include <vector>

#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/device_table.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/drop_menus.h"
#include "toolkit/modal_loop.h"
#include "toolkit/output_devices.h"
#include "toolkit/postscript_output.h"
#include "toolkit/status_line.h"

using namespace toolkit;
using MYGRAPHDATA::deviceTable;
using MYGRAPHDATA::postScriptOutput;

namespace {

// The widths the titles and drop strings are padded to, and the length of the plot file name
// shown.
constexpr std::size_t kTitleLength = 30;
constexpr std::size_t kDropLength = 200;
constexpr std::size_t kPlotFileNameLength = 80;

// The PostScript file's orientation, asked with the name it will get; false
// when the user cancels (or no name is free).
bool askOrientation(int device, int& width, int& height) {
    // The name is worked out here only for the question. POPEN picks the name again when it opens
    // the file.
    std::string name =
        textio::padTo(textio::trimRight(postScriptOutput.baseName), kPlotFileNameLength);
    if (!GETUNIQUEFILEEXTENSION(name)) return false;
    int choice = 0;
    GETDIALOG(
        "Select orientation for Postscript file&" + std::string(textio::trimRight(name)) + ":",
        "Portrait;Landscape;Cancel;", 0.2f, 0.2f, choice);
    // 3 is Cancel and 1 is Portrait, so any other choice takes landscape.
    if (choice == 3) return false;
    postScriptOutput.portrait = choice == 1;
    // The table arrays count from 0 and devices count from 1.
    width = postScriptOutput.portrait ? deviceTable.width[device - 1]
                                      : deviceTable.landscapeWidth[device - 1];
    height = postScriptOutput.portrait ? deviceTable.height[device - 1]
                                       : deviceTable.landscapeHeight[device - 1];
    return true;
}

}  // namespace

// On return, device 0 means nothing was opened, by cancel, no named devices, or a refused
// orientation. width and height are set only when a device is opened.
void MYSELECTPRINTER(int& device, int& width, int& height) {
    device = 0;
    std::array<std::string, 2> titles{textio::padTo("Cancel$C", kTitleLength),
                                      textio::padTo("Select printer", kTitleLength)};
    // The Cancel title's drop string is only ";" padded, so it lists no items.
    std::array<std::string, 2> drops{textio::padTo(";", kDropLength), ""};
    // Maps each 1-based drop item to its device slot, skipping blank names. With slots 1 and 3
    // named, item 2 is slot 3.
    std::vector<int> slotOfItem;
    for (int d = 1; d <= MYGRAPHDATA::DeviceCount; ++d) {
        const std::string_view name = textio::trimRight(deviceTable.names[d - 1]);
        if (name.empty()) continue;
        drops[1] += std::string(name) + ";";
        slotOfItem.push_back(d);
    }
    if (slotOfItem.empty()) {
        ALERTDIALOG("No printers have been enabled");
        return;
    }
    // The check runs before padding. A list longer than 200 characters cannot be padded down, so
    // it is fatal.
    if (drops[1].size() > kDropLength) FATAL_ERROR("f-mySelectPrinter/dropItem too small");
    drops[1] = textio::padTo(drops[1], kDropLength);

    std::array<ScreenRect, 2> rects{};
    auto drawBar = [&] {
        int barHeight = 0;
        DRWTOP(2, titles, rects, "", barHeight);
        GETMENUKEYS(2, titles, drops);
    };
    drawBar();
    int chosen = 0;
    auto choose = [&](Event& e) {
        int menu = 0, item = 0;
        GETDROPMENU(e.type, e.key, e.point, 2, rects, drops, menu, item);
        // Menu 1 is the Cancel title.
        if (menu == 1) return Step::Leave;
        if (menu == 2 && item > 0) {
            chosen = slotOfItem[item - 1];
            return Step::Leave;
        }
        return Step::Stay;
    };
    // Nobody to choose: as Cancel.
    ModalLoop loop(ModalLoop::Report::Text, "Select printer");
    // Only negative key codes reach the menu handler. Any other key is ignored.
    loop.onClick(choose)
        .onKey([&](Event& e) { return e.key < 0 ? choose(e) : Step::Stay; })
        .onRedraw([&](Event&) {
            drawBar();
            return Step::Stay;
        });
    loop.run();
    if (chosen == 0) return;

    device = chosen;
    int progress = -1;
    MESSAGE("Sending plot to " + deviceTable.names[device - 1], progress);
    // For a file device, the orientation and page size are settled before DEVOPEN runs. A refusal
    // there leaves device 0 and nothing opened.
    if (deviceTable.fileDevice[device - 1] != 0) {
        if (!askOrientation(device, width, height)) {
            device = 0;
            return;
        }
        DEVOPEN(device);
        return;
    }
    CLRSCR();
    DEVOPEN(device);
    // The size is read only while device is still a slot number of 1 or more after DEVOPEN.
    if (device >= 1) {
        width = deviceTable.width[device - 1];
        height = deviceTable.height[device - 1];
    }
}

// Has exactly the effect of MYSELECTPRINTER.
void SCRPR1(int& device, int& width, int& height) {
    MYSELECTPRINTER(device, width, height);
}
