// Output devices.
//
// The metafile and printer devices draw into an image of the drawing area
// off the screen, every drawing call kept beside its pixels as a vector
// picture; GPDUMP turns them into the SVG, the PNG or the printed page
// (platform/picture.h). The
// print dialog comes when the page is finished: GtkPrintOperation asks and
// prints in one run, so a cancelled dialog discards the drawn page.
#include "toolkit/output_devices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/back_buffer.h"
#include "platform/picture.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/device_table.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/postscript_output.h"
#include "toolkit/screen_startup.h"
#include "toolkit/system_services.h"
#include "toolkit/text_boxes.h"
#include "toolkit/widget_groundwork.h"
#include "toolkit/widget_services.h"
#include "toolkit_state.h"
#include "widget_metrics.h"

using namespace MYGRAPHDATA;

namespace {

// Device numbers start at 1, and every DeviceTable array is indexed by device - 1; PRTSET names
// only the first four, so kMetafileToFile keeps a blank name.
constexpr int kPrinter = 1, kMetafileToClipboard = 2, kBitmap = 3, kPostScript = 4,
              kMetafileToFile = 5;
constexpr int kNameLength = 25;
constexpr int kMetafileNameLength = 30;

// The page and its vector exist only between DEVOPEN of a metafile or printer device and its
// GPDUMP. openDevice records which device opened them, so a GPDUMP for any other device leaves
// them alone. The millimetre sizes and metafileName hold the last answers, which are offered again
// at the next question.
struct DeviceState {
    std::unique_ptr<platform::BackBuffer> page;       // the metafile or printer page while open
    std::unique_ptr<platform::VectorPicture> vector;  // the same page as drawing calls
    int openDevice = 0;
    bool printerFailed = false;
    int bitmapWidthMm = 120, bitmapHeightMm = 120;
    std::string metafileName = std::string(kMetafileNameLength, ' ');
    bool bitmapQuestion = true;
};

// A single state for the whole program, built on first use and emptied by resetOutputDevices.
DeviceState& state() {
    static DeviceState s;
    return s;
}

}  // namespace

// Assigning a default state destroys any open page and vector, and restores the 120 by 120 size,
// the blank metafile name and the bitmap question.
void toolkit::detail::resetOutputDevices() {
    state() = {};
}

namespace {

// Drawing goes to a fresh page of the drawing area's size.
void openPage(int device) {
    DeviceState& s = state();
    // Assigning a new page destroys any page still open. The mirror is attached before the surface
    // switches, so the first drawing call on the page is also recorded in the vector picture.
    s.page = std::make_unique<platform::BackBuffer>(graphicsState.W, graphicsState.H,
                                                    pixelColour(colourTable.defaultBackground));
    s.vector = std::make_unique<platform::VectorPicture>(graphicsState.W, graphicsState.H);
    s.page->setMirror(s.vector.get());
    s.openDevice = device;
    graphicsState.surface = s.page.get();
    CREATEMYDCOBJECTS(8);
}

// Drawing back on the window, with the large font.
void closePage() {
    graphicsState.surface = graphicsState.windowSurface;
    CREATEMYDCOBJECTS(1);
    FNTSPC(graphicsState.largeSize);
}

// An integer typed with blanks anywhere (blanks are ignored; all blanks is 0).
bool readInteger(std::string_view text, int& value) {
    // Blanks are removed before parsing, so " 1 2 0" reads as 120. A lone sign is rejected, and so
    // is any text longer than 9 characters, sign included, which keeps std::stoi within int range:
    // 999999999 is the largest accepted value.
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    if (digits.empty()) {
        value = 0;
        return true;
    }
    std::size_t start = digits[0] == '-' || digits[0] == '+' ? 1 : 0;
    if (start == digits.size() || digits.size() > 9) return false;
    for (std::size_t i = start; i < digits.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return false;
    value = std::stoi(digits);
    return true;
}

void saveMetafile(const platform::VectorPicture& picture) {
    DeviceState& s = state();
    for (;;) {
        // GETSTRING edits the remembered name in place, so the name typed last time is offered
        // again.
        GETSTRING("Enter name of enhanced metafile (use .svg extension)", s.metafileName,
                  kMetafileNameLength);
        const std::string name(textio::trimRight(s.metafileName));
        // Without anyone to give another name (no display) a refused name
        // ends the save: the question would come back unanswered for ever.
        if (name.empty()) {
            ALERTDIALOG("Filename cannot be blank");
            if (toolkit::nobodyCanAnswer()) return;
            continue;
        }
        const std::string path = textio::hostPath(name);
        std::error_code error;
        // If the existence check fails with an error, the name is treated as free and the file is
        // written.
        if (std::filesystem::exists(path, error)) {
            int choice = 0;
            GETDIALOG("File already exists!&Delete it?", "No;Yes;Cancel;", 0.2f, 0.2f, choice);
            // "No" (1) asks for another name. With nobody to answer, it falls through and ends the
            // save. "Cancel" (3) also ends it; only "Yes" (2) goes on to overwrite.
            if (choice == 1 && !toolkit::nobodyCanAnswer()) continue;
            if (choice != 2) return;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string svg = platform::pictureSvg(picture);
        out.write(svg.data(), static_cast<std::streamsize>(svg.size()));
        out.close();
        // Checked after close(), so a failure to open, write or flush the file reports the same
        // message.
        if (!out) MYPRINTERROR("Failed to save enhanced metafile");
        return;
    }
}

void printPage(const platform::BackBuffer& page, const platform::VectorPicture& picture) {
    platform::PrintJob job;
    job.pictures.push_back(&page);
    job.vectors.push_back(&picture);
    job.pictureWidth = page.width();
    job.pictureHeight = page.height();
    std::string error;
    // A cancelled print dialog also discards the page, since the page is freed when GPDUMP's local
    // pointers go out of scope.
    switch (platform::print(job, error)) {
        case platform::PrintResult::Printed:
            break;
        case platform::PrintResult::Cancelled:
            ALERTDIALOG("Failed to assign printer device");
            break;
        case platform::PrintResult::Failed:
            ALERTDIALOG(("Unable to start printing of picture&" + error).substr(0, 200));
            break;
    }
}

}  // namespace

void PRTSET() {
    // All DeviceCount names are blanked first, so devices past the fourth show blank names.
    for (int d = 0; d < DeviceCount; ++d) {
        deviceTable.names[d] = std::string(kNameLength, ' ');
        deviceTable.fileDevice[d] = 0;
    }
    const char* names[] = {"Send to printer$P", "Metafile to clipboard$M", "Bitmap to clipboard$B",
                           "Save Postscript file"};
    for (int d = 0; d < 4; ++d) deviceTable.names[d] = textio::padTo(names[d], kNameLength);
    // The window-drawn devices take the drawing area's current size. The PostScript device is the
    // only file device, and DEVOPEN hands it to POPEN.
    for (int device : {kPrinter, kMetafileToClipboard, kBitmap, kMetafileToFile}) {
        deviceTable.width[device - 1] = graphicsState.W;
        deviceTable.height[device - 1] = graphicsState.H;
    }
    deviceTable.fileDevice[kPostScript - 1] = 1;
    deviceTable.width[kPostScript - 1] = 544;
    deviceTable.height[kPostScript - 1] = 480;
    deviceTable.landscapeWidth[kPostScript - 1] = 720;
    deviceTable.landscapeHeight[kPostScript - 1] = 480;
    postScriptOutput.baseName = textio::padTo("Postfile.", 50);
    postScriptOutput.active = false;
}

void DEVOPEN(int& device) {
    // A device number outside 1..DeviceCount returns without opening anything, and device is left
    // unchanged.
    if (device <= 0 || device > DeviceCount) return;
    DeviceState& s = state();
    if (deviceTable.fileDevice[device - 1] != 0) {
        POPEN();
        return;
    }
    switch (device) {
        // The bitmap opens no page: drawing stays on the window, and only the requested size is
        // converted. For example, 120 mm with pixelSizeX 25 gives 120*100/25 = 480, capped at W. A
        // pixel size of zero or less falls back to the full area.
        case kBitmap: {
            int width = 0, height = 0;
            GETMYPLOTDIM("Enter width and height of bitmap (mm)", 25, 25, width, height);
            const int px = graphicsState.pixelSizeX, py = graphicsState.pixelSizeY;
            deviceTable.width[kBitmap - 1] =
                px > 0 ? std::min(width * 100 / px, graphicsState.W) : graphicsState.W;
            deviceTable.height[kBitmap - 1] =
                py > 0 ? std::min(height * 100 / py, graphicsState.H) : graphicsState.H;
            break;
        }
        case kMetafileToClipboard:
        case kMetafileToFile:
            colourTable.colourOption = 0;
            openPage(device);
            break;
        case kPrinter:
            colourTable.colourOption = 0;
            s.printerFailed = false;
            openPage(device);
            break;
        default:
            break;
    }
}

void GPDUMP(int device, int& status) {
    status = 0;
    DeviceState& s = state();
    switch (device) {
        case kBitmap: {
            // The whole drawing area goes to the clipboard, whatever size was asked.
            if (!platform::offerPicture(*graphicsState.windowSurface, graphicsState.W,
                                        graphicsState.H, false))
                ALERTDIALOG("Unable to open clipboard");
            // The question is asked again on each dump until "No" (2) is chosen, and stays off
            // until the state is reset.
            if (s.bitmapQuestion) {
                int choice = 0;
                GETDIALOG("Bitmap looks like this!&Display this dialog next time?", "Yes;No;", 0.9f,
                          0.9f, choice);
                if (choice == 2) s.bitmapQuestion = false;
            }
            CLRSCR();
            break;
        }
        case kMetafileToClipboard:
        case kMetafileToFile: {
            // A dump with no page open, or with a page opened by another device, returns at once,
            // which also skips the colourOption reset at the end.
            if (!s.page || s.openDevice != device) return;
            // The page and vector are moved out, and openDevice cleared, before closePage. The
            // clipboard offer or the save dialogs then draw on the window, and the page is freed
            // at the end of this case.
            std::unique_ptr<platform::BackBuffer> page = std::move(s.page);
            std::unique_ptr<platform::VectorPicture> vector = std::move(s.vector);
            page->setMirror(nullptr);
            s.openDevice = 0;
            closePage();
            if (device == kMetafileToClipboard) {
                if (!platform::offerPicture(*page, page->width(), page->height(), true,
                                            vector.get()))
                    ALERTDIALOG("Unable to copy enhanced metafile to clipboard");
            } else {
                saveMetafile(*vector);
            }
            break;
        }
        case kPrinter: {
            // Unlike the metafile case, this uses break, so colourOption is still reset when
            // nothing is printed.
            if (s.printerFailed || !s.page || s.openDevice != kPrinter) break;
            std::unique_ptr<platform::BackBuffer> page = std::move(s.page);
            std::unique_ptr<platform::VectorPicture> vector = std::move(s.vector);
            page->setMirror(nullptr);
            s.openDevice = 0;
            closePage();
            printPage(*page, *vector);
            break;
        }
        case kPostScript:
            PCLOSE();
            break;
        default:
            // Device 0, which DEVOPEN ignores without complaint, lands here.
            FATAL_ERROR("f-gpdump/Unexpected printer device");
    }
    colourTable.colourOption = 0;
}

void GETMYPLOTDIM(std::string_view prompt, int minimumWidth, int minimumHeight, int& width,
                  int& height) {
    DeviceState& s = state();
    // The prompt starts from the remembered sizes, for example "120,120", which fills the
    // 7-character field.
    std::string answer =
        textio::fieldI(s.bitmapWidthMm, 3) + "," + textio::fieldI(s.bitmapHeightMm, 3);
    for (;;) {
        // Each rejection shows an alert and asks again, starting from the text as typed. The loop
        // ends only when both parts are accepted.
        GETSTRING(prompt, answer, 7);
        answer = textio::padTo(answer, 7);
        const std::size_t comma = answer.find(',');
        if (comma == std::string::npos) {
            ALERTDIALOG("Comma between width & height not found");
            continue;
        }
        // A comma in the first place leaves no width to read.
        if (comma == 0) {
            ALERTDIALOG("Need width and height");
            continue;
        }
        int value = 0;
        if (!readInteger(answer.substr(0, comma), value)) {
            ALERTDIALOG("Error in width");
            continue;
        }
        if (value < minimumWidth) {
            ALERTDIALOG("Width too small");
            continue;
        }
        // The width is stored as soon as it is accepted, so it is kept even if the height then
        // fails.
        s.bitmapWidthMm = value;
        const std::string rest = answer.substr(comma + 1);
        // A blank height is rejected here because readInteger would read all blanks as 0.
        if (textio::trimRight(rest).empty()) {
            ALERTDIALOG("Need width and height");
            continue;
        }
        if (!readInteger(rest, value)) {
            ALERTDIALOG("Error in height");
            continue;
        }
        if (value < minimumHeight) {
            ALERTDIALOG("Height too small");
            continue;
        }
        s.bitmapHeightMm = value;
        break;
    }
    width = s.bitmapWidthMm;
    height = s.bitmapHeightMm;
}
