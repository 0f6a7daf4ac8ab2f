// Text-file printing.
//
// Records are read whole into a string of their own length, whatever that is,
// and cut to the 114 characters a line holds; each line is written with TEXTM
// on a page of the printed document (PRINTMYPIC, SETPRINTERATTRIBUTES).
#include "toolkit/text_printing.h"

#include <algorithm>
#include <istream>
#include <map>
#include <string>

#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/output_devices.h"
#include "toolkit/text.h"
#include "toolkit_state.h"

namespace FILEUNITS {

namespace {
std::map<int, Unit>& units() {
    static std::map<int, Unit> table;
    return table;
}
}  // namespace

void CONNECT(int unit, std::istream& stream, Access access) {
    units()[unit] = Unit{&stream, access};
}

void DISCONNECT(int unit) {
    units().erase(unit);
}

const Unit* INQUIRE(int unit) {
    const auto it = units().find(unit);
    return it == units().end() ? nullptr : &it->second;
}

}  // namespace FILEUNITS

namespace {
const toolkit::detail::RegisteredReset fileUnitsReset{toolkit::detail::widgetLayerResets(),
                                                      [] { FILEUNITS::units().clear(); }};
}  // namespace

namespace {

constexpr int kLinesPerPage = 80;
constexpr int kPageColumns = 115;
constexpr int kLineColumns = 114;

}  // namespace

void MYPRINTTEXTFILE(int unit, int recordLength, int recordCount) {
    const FILEUNITS::Unit* file = FILEUNITS::INQUIRE(unit);
    if (!file) {
        ALERTDIALOG("Text file not opened for printing");
        return;
    }
    if (file->access != FILEUNITS::Access::Direct) {
        ALERTDIALOG("Text file not a direct access file");
        return;
    }
    int flag = 0;
    PRINTMYPIC(flag);
    if (flag != 0) return;
    auto& gs = MYGRAPHDATA::graphicsState;
    const int sizeBefore = gs.fontSize;
    FNTSZE(gs.smallSize);
    const int w = gs.smallFont.charw, h = gs.smallFont.charh;
    SETPRINTERATTRIBUTES(kPageColumns * w, kLinesPerPage * h);

    bool readError = false;
    std::string record(std::max(recordLength, 0), ' ');
    std::istream& in = *file->stream;
    int y = 0;
    for (int i = 1; i <= recordCount; ++i) {
        y += h;
        in.clear();
        in.seekg(static_cast<std::streamoff>(i - 1) * recordLength);
        in.read(record.data(), static_cast<std::streamsize>(record.size()));
        if (!in) {
            readError = true;
            break;
        }
        TXTPOS(y, w, record, std::min(recordLength, kLineColumns), 0);
        if (i % kLinesPerPage == 0 && i < recordCount) {
            SETPRINTERATTRIBUTES(kPageColumns * w, kLinesPerPage * h);
            y = 0;
        }
    }
    flag = 1;
    PRINTMYPIC(flag);
    gs.surface = gs.windowSurface;
    CREATEMYDCOBJECTS(1);
    FNTSZE(sizeBefore);
    if (readError) ALERTDIALOG("Error reading text file");
}

void CHECKOPENSTATUS(std::string_view text, int unit) {
    if (!FILEUNITS::INQUIRE(unit)) return;
    // The text and the number in three columns, in 50 characters.
    const std::string message = textio::padTo(std::string(text) + textio::fieldI(unit, 3), 50);
    int choice = 0;
    GETDIALOG(toolkit::detail::formatAlertText(message), ";", 0.2f, 0.2f, choice);
    // An internal fault: the program must not end as if it had succeeded.
    toolkit::detail::endProgram(1);
}
