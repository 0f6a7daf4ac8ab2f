// Output devices.
//
// The metafile and printer devices draw into an image off the screen, every
// drawing call kept beside its pixels as a vector picture; GPDUMP turns them
// into the SVG, the PNG or the printed page (platform/picture.h).
//
// Printing: PRINTMYPIC (0) starts a printed document when the print system
// offers a printer (on a display always: GTK's "Print to File"; without one
// only the PDF export), SETPRINTERATTRIBUTES opens each of its pages as a
// logical page of its own size, and PRINTMYPIC with another flag ends it. The
// print dialog comes then: GtkPrintOperation asks and prints in one run, so a
// cancelled dialog discards the drawn pages. The platform maps every logical
// page onto the printable page.
#include "toolkit/output_devices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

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
#include "toolkit_state.h"
#include "widget_metrics.h"

using namespace MYGRAPHDATA;

namespace {

constexpr int kPrinter = 1, kMetafileToClipboard = 2, kBitmap = 3, kPostScript = 4,
              kMetafileToFile = 5;
constexpr int kNameLength = 25;
constexpr int kMetafileNameLength = 30;

// A page drawn off the screen: its pixels and the same page as drawing calls.
struct Page {
    std::unique_ptr<platform::BackBuffer> pixels;
    std::unique_ptr<platform::VectorPicture> vector;
};

struct DeviceState {
    Page metafile;  // while a metafile device is open
    int openDevice = 0;
    bool printerFailed = false;
    // The printed document from PRINTMYPIC (0) to its end; the last page is
    // the one being drawn.
    bool printing = false;
    std::vector<Page> printedPages;
    int pageWidth = 0, pageHeight = 0;
    int bitmapWidthMm = 120, bitmapHeightMm = 120;
    std::string metafileName = std::string(kMetafileNameLength, ' ');
    bool bitmapQuestion = true;
};

DeviceState& state() {
    static DeviceState s;
    return s;
}

}  // namespace

void toolkit::detail::resetOutputDevices() {
    state() = {};
}
namespace {
const toolkit::detail::RegisteredReset outputDevicesReset{toolkit::detail::widgetLayerResets(),
                                                          &toolkit::detail::resetOutputDevices};
}  // namespace

namespace {

// A blank page of width x height that drawing then goes to.
void drawOn(Page& page, int width, int height) {
    page.pixels = std::make_unique<platform::BackBuffer>(
        width, height, pixelColour(colourTable.defaultBackground));
    page.vector = std::make_unique<platform::VectorPicture>(width, height);
    page.pixels->setMirror(page.vector.get());
    graphicsState.surface = page.pixels.get();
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

// True when the picture was saved.
bool saveMetafile(const platform::VectorPicture& picture) {
    DeviceState& s = state();
    for (;;) {
        GETSTRING("Enter name of enhanced metafile (use .svg extension)", s.metafileName,
                  kMetafileNameLength);
        const std::string name(textio::trimRight(s.metafileName));
        // Without anyone to give another name (no display) a refused name
        // ends the save: the question would come back unanswered for ever.
        if (name.empty()) {
            ALERTDIALOG("Filename cannot be blank");
            if (toolkit::nobodyCanAnswer()) return false;
            continue;
        }
        const std::string path = textio::hostPath(name);
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            int choice = 0;
            GETDIALOG("File already exists!&Delete it?", "No;Yes;Cancel;", 0.2f, 0.2f, choice);
            if (choice == 1 && !toolkit::nobodyCanAnswer()) continue;
            if (choice != 2) return false;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string svg = platform::pictureSvg(picture);
        out.write(svg.data(), static_cast<std::streamsize>(svg.size()));
        out.close();
        if (!out) MYPRINTERROR("Failed to save enhanced metafile");
        return static_cast<bool>(out);
    }
}

}  // namespace

void PRINTMYPIC(int& flag) {
    DeviceState& s = state();
    if (flag == 0) {
        // The print set-up counts as done (REGISTERMYWINDOW marks it not done).
        graphicsState.printDialogFirstUse = false;
        // A document left unfinished is dropped with its pages.
        if (s.printing) graphicsState.surface = graphicsState.windowSurface;
        s.printedPages.clear();
        s.printing = false;
        // The printer itself is chosen in the print dialog at the end; a
        // print system with no printer at all fails now, before any drawing.
        if (platform::printerNames().empty()) {
            ALERTDIALOG("Failed to assign printer device");
            flag = -1;
            return;
        }
        s.printing = true;
        return;
    }
    if (!s.printing) return;
    s.printing = false;
    const std::vector<Page> pages = std::move(s.printedPages);
    s.printedPages.clear();
    graphicsState.surface = graphicsState.windowSurface;
    if (pages.empty()) return;
    platform::PrintJob job;
    for (const Page& page : pages) {
        page.pixels->setMirror(nullptr);
        job.pictures.push_back(page.pixels.get());
        job.vectors.push_back(page.vector.get());
    }
    job.pictureWidth = s.pageWidth;
    job.pictureHeight = s.pageHeight;
    std::string error;
    switch (platform::print(job, error)) {
        case platform::PrintResult::Printed:
            return;
        case platform::PrintResult::Cancelled:
            ALERTDIALOG("Failed to assign printer device");
            break;
        case platform::PrintResult::Failed:
            ALERTDIALOG(("Unable to start printing of picture&" + error).substr(0, 200));
            break;
    }
    flag = -1;
}

void SETPRINTERATTRIBUTES(int width, int height) {
    DeviceState& s = state();
    if (!s.printing) return;
    s.pageWidth = width;
    s.pageHeight = height;
    drawOn(s.printedPages.emplace_back(), width, height);
}

void PRTSET() {
    for (int d = 0; d < DeviceCount; ++d) {
        deviceTable.names[d] = std::string(kNameLength, ' ');
        deviceTable.fileDevice[d] = 0;
    }
    const char* names[] = {"Send to printer$P", "Metafile to clipboard$M", "Bitmap to clipboard$B",
                           "Save Postscript file"};
    for (int d = 0; d < 4; ++d) deviceTable.names[d] = textio::padTo(names[d], kNameLength);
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
    if (device <= 0 || device > DeviceCount) return;
    DeviceState& s = state();
    if (deviceTable.fileDevice[device - 1] != 0) {
        POPEN();
        return;
    }
    switch (device) {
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
            drawOn(s.metafile, graphicsState.W, graphicsState.H);
            s.openDevice = device;
            break;
        case kPrinter: {
            colourTable.colourOption = 0;
            int flag = 0;
            PRINTMYPIC(flag);
            s.printerFailed = flag != 0;
            if (s.printerFailed) {
                device = 0;
                break;
            }
            SETPRINTERATTRIBUTES(graphicsState.W, graphicsState.H);
            break;
        }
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
                                        graphicsState.H, false)) {
                ALERTDIALOG("Unable to open clipboard");
                status = 1;
            }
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
            if (!s.metafile.pixels || s.openDevice != device) {
                status = 1;
                return;
            }
            std::unique_ptr<platform::BackBuffer> page = std::move(s.metafile.pixels);
            std::unique_ptr<platform::VectorPicture> vector = std::move(s.metafile.vector);
            page->setMirror(nullptr);
            s.openDevice = 0;
            closePage();
            if (device == kMetafileToClipboard) {
                if (!platform::offerPicture(*page, page->width(), page->height(), true,
                                            vector.get())) {
                    ALERTDIALOG("Unable to copy enhanced metafile to clipboard");
                    status = 1;
                }
            } else if (!saveMetafile(*vector)) {
                status = 1;
            }
            break;
        }
        case kPrinter: {
            if (s.printerFailed || !s.printing) {
                status = 1;
                break;
            }
            int flag = 1;
            PRINTMYPIC(flag);
            if (flag != 1) status = 1;
            closePage();
            break;
        }
        case kPostScript:
            PCLOSE();
            break;
        default:
            FATAL_ERROR("f-gpdump/Unexpected printer device");
    }
    colourTable.colourOption = 0;
}

void GETMYPLOTDIM(std::string_view prompt, int minimumWidth, int minimumHeight, int& width,
                  int& height) {
    DeviceState& s = state();
    std::string answer =
        textio::fieldI(s.bitmapWidthMm, 3) + "," + textio::fieldI(s.bitmapHeightMm, 3);
    for (;;) {
        GETSTRING(prompt, answer, 7);
        answer = textio::padTo(answer, 7);
        const std::size_t comma = answer.find(',');
        if (comma == std::string::npos) {
            ALERTDIALOG("Comma between width & height not found");
            continue;
        }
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
        s.bitmapWidthMm = value;
        const std::string rest = answer.substr(comma + 1);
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
