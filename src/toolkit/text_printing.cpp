// Text-file printing.
//
// Records are read whole into a string of their own length, whatever that is,
// and cut to the 114 characters a line holds.
#include "toolkit/text_printing.h"

#include <istream>
#include <map>
#include <string>

#include "platform/picture.h"
#include "toolkit/graphics_state.h"
#include "toolkit/widget_services.h"
#include "toolkit_state.h"

namespace FILEUNITS {

namespace {
// The unit table is a function-local static, so it exists before the first CONNECT whatever the
// order of static initialisation. Its keys are unit numbers.
std::map<int, Unit>& units() {
    static std::map<int, Unit> table;
    return table;
}
}  // namespace

void CONNECT(int unit, std::istream& stream, Access access) {
    // Connecting a unit number that is already connected replaces its stream and access mode. The
    // stream is held by pointer, so it must outlive the connection.
    units()[unit] = Unit{&stream, access};
}

void DISCONNECT(int unit) {
    units().erase(unit);
}

const Unit* INQUIRE(int unit) {
    const auto it = units().find(unit);
    // Returns null for an unconnected unit. The pointer stays usable until that unit is
    // disconnected or the table is reset.
    return it == units().end() ? nullptr : &it->second;
}

}  // namespace FILEUNITS

void toolkit::detail::resetFileUnits() {
    FILEUNITS::units().clear();
}

namespace {

// A page holds 80 lines, and a page row is one column wider than the 114 characters kept from each
// record.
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
    const auto& gs = MYGRAPHDATA::graphicsState;
    platform::PrintJob job;
    job.text.fontPixelHeight = gs.smallPixelHeight;
    job.text.cellWidth = gs.smallFont.charw;
    job.text.cellHeight = gs.smallFont.charh;
    job.text.ascent = gs.smallFont.ascent;
    job.text.columns = kPageColumns;
    job.text.rows = kLinesPerPage;
    job.text.pages.emplace_back();

    bool readError = false;
    // A record length of zero or less gives an empty record buffer.
    std::string record(recordLength > 0 ? recordLength : 0, ' ');
    std::istream& in = *file->stream;
    for (int i = 1; i <= recordCount; ++i) {
        // clear() drops any end-of-file or error state left by the previous read so the seek can
        // work. Record i (counted from 1) starts at byte (i-1)*recordLength; for example, record 3
        // with length 120 starts at byte 240.
        in.clear();
        in.seekg(static_cast<std::streamoff>(i - 1) * recordLength);
        in.read(record.data(), static_cast<std::streamsize>(record.size()));
        // A short or failed read stops the loop, but the lines read so far are still printed. The
        // read error is reported only after printing.
        if (!in) {
            readError = true;
            break;
        }
        job.text.pages.back().push_back(
            record.substr(0, std::min<std::size_t>(record.size(), kLineColumns)));
        // A new page starts after every 80th record unless it is the last one, so 160 records make
        // exactly two pages and 161 make three.
        if (i % kLinesPerPage == 0 && i < recordCount) job.text.pages.emplace_back();
    }

    std::string error;
    switch (platform::print(job, error)) {
        case platform::PrintResult::Printed:
            break;
        case platform::PrintResult::Cancelled:
            ALERTDIALOG("Failed to assign printer device");
            return;
        case platform::PrintResult::Failed:
            ALERTDIALOG(("Error starting print page&" + error).substr(0, 200));
            return;
    }
    if (readError) ALERTDIALOG("Error reading text file");
}
