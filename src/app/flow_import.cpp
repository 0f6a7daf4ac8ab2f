// The flow import: the dialog IMPORTFLOW and the reading behind it.
//
// The reading works on a scratch list of values: the data set changes only
// once the whole import has been read, so a failure part of the way through
// (an unreadable record, a value the fit cannot take, more than the data set
// holds) loses nothing.
#include "app/flow_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "app/application_setup.h"
#include "app/form_pages.h"
#include "app/report_viewers.h"
#include "app/window_behind.h"
#include "engine/constants.h"
#include "engine/read_nivra_data.h"
#include "forms/form_manager.h"
#include "forms/form_records.h"
#include "forms/input_validation.h"
#include "front_end_state.h"
#include "textio/fixed_format.h"
#include "textio/free_format.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"
#include "toolkit/alerts.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/system_services.h"

namespace NIVRAGUIMOD {

namespace detail {

namespace {

using textio::FreeFormatReader;

// Longest stretch of a failing record quoted in an error message; recordText cuts the record it
// finds to this many characters.
constexpr std::size_t kShownRecordLength = 200;

// The text of record `failed` of the file, reading on from the record
// `before` at position start; empty when the file cannot go back there.
std::string recordText(std::istream& file, std::streampos start, int before, int failed) {
    // The stream is cleared first because the failed read may have left it in a failed or
    // end-of-file state, and seekg does nothing on such a stream. A start of -1 means tellg could
    // not give a position, so the record cannot be found again.
    file.clear();
    if (start == std::streampos(-1) || !file.seekg(start)) return {};
    FreeFormatReader again(file);
    std::string record;
    // One read may run over several records. A fresh reader started at `start` reads failed -
    // before records, which leaves the last of them, the failed one, in `record`. For example,
    // before 3 and failed 5 gives two reads, and the second is record 5.
    for (int k = before; k < failed; ++k) {
        if (!again.readRecord(record)) return {};
    }
    return record.substr(0, kShownRecordLength);
}

// Builds the message that quotes a record: its number in a field four wide, then its text with
// trailing blanks trimmed, inside quotes.
std::string unreadable(int record, std::string_view text) {
    return "Error reading record number:" + textio::fieldI(record, 4) + " with text: \"" +
           std::string(textio::trimRight(text)) + "\"";
}

// %.7G keeps seven significant digits and switches to exponent form for very large or very small
// values, so a value of 1e30 shows as 1E+30.
std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7G", value);
    return text;
}

// One accepted record. It waits in the scratch list until every record has been read and checked.
struct Imported {
    double value = 0;
    int year = 0;
};

}  // namespace

// Returns 0 when the values are in `data`. Returns 1 with `message` set and `data` untouched on
// any refusal.
int importFlows(std::istream& file, const FlowImportRequest& request, FloodDataSet& data,
                std::string& message) {
    // A year column of 0 means the records carry no years. The value column must be at least 1.
    if (request.valueColumn < 1 || request.valueColumn > MaxImportColumn ||
        request.yearColumn < 0 || request.yearColumn > MaxImportColumn) {
        message = "Import columns must be 1 to " + std::to_string(MaxImportColumn);
        return 1;
    }
    FreeFormatReader reader(file);
    std::string record;
    // Running out of records while skipping is an error, not an empty import.
    for (int k = 0; k < request.skip; ++k) {
        if (!reader.readRecord(record)) {
            message = "Error reading file whilst skipping records";
            return 1;
        }
    }

    // Replace writes from the first slot; otherwise the new values follow the gauged values
    // already held.
    const int base = request.replace ? 0 : data.gaugedCount();
    // Each read fills one number per column up to the higher of the two columns. For example,
    // value column 2 and year column 5 read five numbers from each record.
    const int columns = std::max(request.valueColumn, request.yearColumn);
    // A null item or a "/" leaves its number unread: NaN marks it.
    std::vector<double> numbers(static_cast<std::size_t>(columns));
    std::vector<textio::FreeTarget> targets;
    for (double& number : numbers) targets.emplace_back(&number);
    const std::size_t valueAt = static_cast<std::size_t>(request.valueColumn - 1);

    std::vector<Imported> imported;
    for (;;) {
        // The position and record number are taken before the read, so that refuse can go back and
        // quote the text of the failing record.
        const std::streampos start = file.tellg();
        const int before = reader.recordNumber();
        // Every read starts from NaN. An item left unread then shows as NaN, not as the previous
        // record's number.
        std::fill(numbers.begin(), numbers.end(), std::nan(""));
        const FreeFormatReader::Status status = reader.read(targets);
        // End of file ends the import normally; whether anything was read is checked after the
        // loop.
        if (status == FreeFormatReader::Status::EndOfFile) break;
        const int at = reader.recordNumber();
        const auto refuse = [&] {
            message = unreadable(at, recordText(file, start, before, at));
            return 1;
        };
        if (status == FreeFormatReader::Status::BadItem) {
            // A record the system would not give has no text to show.
            if (reader.readError() != 0) {
                message = "Error reading import file: " + textio::systemReason(reader.readError());
                return 1;
            }
            return refuse();
        }

        Imported next;
        const double value = numbers[valueAt];
        if (std::isnan(value)) return refuse();
        // Values that the report cannot print are refused, and the message states the printable
        // range. NaN never gets here because it has already been refused.
        if (!(value >= SmallestReportedValue && value <= LargestReportedValue)) {
            message = "The value " + shown(value) + " in record number" + textio::fieldI(at, 5) +
                      " is out of range: the report prints values from " +
                      textio::fieldF(SmallestReportedValue, 12, 2) + " to " +
                      textio::fieldF(LargestReportedValue, 12, 2);
            return 1;
        }
        next.value = value;
        if (request.yearColumn > 0) {
            const double year =
                std::trunc(numbers[static_cast<std::size_t>(request.yearColumn - 1)]);
            // NaN first: an ordered comparison with it traps.
            if (std::isnan(year) || std::fabs(year) > 2147483647.0) return refuse();
            next.year = static_cast<int>(year);
        } else {
            // Without a year column the values are numbered 1, 2, 3 in order of reading, starting
            // from 1 even when appending.
            next.year = static_cast<int>(imported.size()) + 1;
        }
        // Checked before the push: base + size is the slot this value would take, and slot nsx is
        // past the end. For example, with base nsx-1 and one value already read, the message names
        // value nsx+1.
        if (base + static_cast<int>(imported.size()) >= CONSTANTSMOD::nsx) {
            message = "Cannot import more than " + std::to_string(CONSTANTSMOD::nsx) +
                      " gauged values: record number" + textio::fieldI(at, 5) + " would be value " +
                      std::to_string(CONSTANTSMOD::nsx + 1);
            return 1;
        }
        imported.push_back(next);
        // Reading stops once readCount values have been kept.
        if (static_cast<int>(imported.size()) >= request.readCount) break;
    }
    // When no value was read, the data set is left exactly as it was.
    if (imported.empty()) {
        message = "No values were read from the import file";
        return 1;
    }

    // Values are copied only here, after every record has passed its checks.
    for (std::size_t e = 0; e < imported.size(); ++e) {
        data.flow[base + e] = imported[e].value;
        data.year[base + e] = imported[e].year;
    }
    // The count becomes base plus the values read. When replacing, values held beyond that count
    // no longer count as gauged.
    data.nGauged = base + static_cast<int>(imported.size());
    // Every censor flag is cleared and the censored count set to zero, whether the import appends
    // or replaces.
    data.censorFlag.fill(CensorFlag::Uncensored);
    data.nCensored = 0;
    return 0;
}

}  // namespace detail

namespace {

using IOTOOLSLIB::fieldText;
using IOTOOLSLIB::FormRecord;
using IOTOOLSLIB::STRINGCHECKFAILEDINTEGER4;

// Length of the blank-filled buffers that the file dialog fills with the name and folder.
constexpr std::size_t kNameLength = 512;
// The upper bound as text, in the form the column checks take it.
const std::string kMostColumns = std::to_string(detail::MaxImportColumn);

// The import file of the last call, kept for the next.
std::string importFileName;
// Clears the remembered import file whenever the front end's state is reset.
const toolkit::detail::RegisteredReset importFileReset{detail::frontEndResets(),
                                                       [] { importFileName.clear(); }};

// Any error while checking counts as not found.
bool fileExists(std::string_view name) {
    std::error_code ignored;
    return std::filesystem::exists(textio::hostPath(name), ignored);
}

// A cancelled dialog leaves the file name empty, and the previously remembered name stays.
void chooseFile() {
    std::string file(kNameLength, ' '), folder(kNameLength, ' ');
    MYOPENFILEDIALOG("All files (*.*)", "*.*", file, folder, "Old");
    if (!textio::trimRight(file).empty())
        importFileName =
            std::string(textio::trimRight(folder)) + std::string(textio::trimRight(file));
}

namespace page = form_pages::ImportGaugedValuesPage;

// Uses the field's current text and remembers it for the next call. A blank field only rings the
// bell.
void viewFile(const FormRecord& form) {
    importFileName = textio::trimRight(fieldText(form, page::field::file));
    if (importFileName.empty()) {
        BELL();
        return;
    }
    if (!fileExists(importFileName)) {
        ALERTDIALOG("Import data file cannot be found");
        return;
    }
    DISPLAYINNOTEPADWINDOW(importFileName, "Import file \"" + importFileName + "\"");
}

// The import with the page's entries; true when it read to its end.
bool importFromPage(FormRecord& form) {
    using namespace page::field;
    // The field's text, not the last chosen file, names the file that is imported.
    importFileName = textio::trimRight(fieldText(form, file));
    if (importFileName.empty()) {
        ALERTDIALOG("Import filename cannot be blank");
        return false;
    }
    if (!fileExists(importFileName)) {
        ALERTDIALOG("Import data file cannot be found");
        return false;
    }
    detail::FlowImportRequest request;
    if (STRINGCHECKFAILEDINTEGER4(fieldText(form, skip), "Skip", request.skip,
                                  {.lowerInclusive = "0"}))
        return false;
    // Read next is checked only when reading to the end is off; otherwise readCount keeps the
    // request's own value.
    if (!form.buttonState[page::button::readToTheEndOfTheFile] &&
        STRINGCHECKFAILEDINTEGER4(fieldText(form, readTheNext), "Read next", request.readCount,
                                  {.lowerInclusive = "0"}))
        return false;
    // Column 0 names no number.
    if (STRINGCHECKFAILEDINTEGER4(fieldText(form, valuesInColumn), "Value column number",
                                  request.valueColumn,
                                  {.lowerInclusive = "1", .upperInclusive = kMostColumns}))
        return false;
    // Without the years button the year column stays 0, and so the years are numbered in order.
    request.yearColumn = 0;
    if (form.buttonState[page::button::yearsInColumn] &&
        STRINGCHECKFAILEDINTEGER4(fieldText(form, yearsInColumn), "Year column number",
                                  request.yearColumn,
                                  {.lowerInclusive = "0", .upperInclusive = kMostColumns}))
        return false;
    request.replace = form.buttonState[page::button::replaceThePresentValues];

    std::ifstream file;
    // The file is opened here, after every entry has passed its checks, so that a bad entry is
    // reported before any file is touched.
    if (textio::openToRead(file, textio::hostPath(importFileName)) != 0) {
        ALERTDIALOG("Error opening import file");
        return false;
    }
    std::string message;
    // On failure the alert shows importFlows's message and the page stays open; the data set is
    // unchanged.
    if (detail::importFlows(file, request, floodDataSet, message) != 0) {
        ALERTDIALOG(message);
        return false;
    }
    return true;
}

}  // namespace

namespace detail {

FormRecord flowImportForm() {
    // Placed as the data editor's form, in cells of the window's own font.
    const auto& font = MYGRAPHDATA::graphicsState.largeFont;
    FormRecord form;
    using namespace page::field;
    // The form's corner sits five rows and twenty columns into the large font's cells.
    IOTOOLSLIB::INITFORM(form, kFormFile, page::number,
                         {.formType = 1,
                          .nText = page::textFields,
                          .nButtons = page::buttons,
                          .nControls = page::controls,
                          .nLists = page::lists,
                          .nTabs = 0,
                          .title = "Import gauged values",
                          .top = 5 * font.charh,
                          .left = 20 * font.charw,
                          .n3DBoxes = page::boxes3D});
    // Every field editable but the box headings, which show the captions.
    for (int& status : form.textStatus) status = IOTOOLSLIB::FieldStatus::PageText;
    // Each box heading shows its caption, padded to the width of a text field.
    for (const auto& [heading, caption] : {std::pair{recordsToReadHeading, "Records to read"},
                                           std::pair{dataColumnsHeading, "Data columns"},
                                           std::pair{writeOptionsHeading, "Write options"}}) {
        form.textStatus[heading] = IOTOOLSLIB::FieldStatus::Caption;
        form.text[heading] = textio::padTo(caption, IOTOOLSLIB::FieldTextWidth);
    }
    // Links each of these two fields to the button of the same name.
    form.textRule[readTheNext] = page::button::readTheNext;
    form.textRule[yearsInColumn] = page::button::yearsInColumn;
    form.useButtonStates = false;  // as the form file keeps them
    return form;
}

}  // namespace detail

// Shows the page until an import succeeds or the page is closed.
void IMPORTFLOW() {
    FormRecord form = detail::flowImportForm();
    for (;;) {
        IOTOOLSLIB::FORMMANAGER(form);
        // A redraw repaints the window behind and shows the form again without acting on its exit
        // code.
        if (form.redraw) {
            detail::drawWindowBehind();
            continue;
        }
        switch (form.exitCode) {
            // Exit code 0 ends the dialog only when nobody can answer; otherwise the form is shown
            // again.
            case 0:
                // Nobody to answer (a run without a display).
                if (toolkit::nobodyCanAnswer()) return;
                break;
            case page::control::chooseFile:
                chooseFile();
                // The field shows the chosen file from now on, not the one the
                // form file keeps.
                form.textStatus[page::field::file] = IOTOOLSLIB::FieldStatus::Editable;
                form.text[page::field::file] =
                    textio::padTo(importFileName, IOTOOLSLIB::FieldTextWidth);
                break;
            case page::control::viewFile:
                viewFile(form);
                break;
            case page::control::import:
                // A failed import keeps the page open, with its entries, so that they can be
                // corrected.
                if (importFromPage(form)) return;
                break;
            case page::control::close:
                return;
            default:
                break;
        }
    }
}

}  // namespace NIVRAGUIMOD
