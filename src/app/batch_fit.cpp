// The batch fit of the application entry.
#include "app/batch_fit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/application_setup.h"
#include "app/data_checks.h"
#include "app/data_file.h"
#include "engine/nivra_file_names.h"
#include "engine/read_nivra_data.h"
#include "engine/report_checks.h"
#include "engine/run_bayes_nivra.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"

namespace NIVRAGUIMOD {

namespace {
constexpr double kMaxReturnPeriod = 100000.0;
constexpr std::size_t kMessageLength = 256;
}  // namespace

std::string programPath(const std::string& argument0) {
    // Argument 0 holds no folder when the program was found on the PATH; the
    // engine's default output files belong beside the program itself.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? argument0 : self.string();
}

namespace {

using detail::DataFileLayout;
using detail::DataPlace;
using detail::DataRefusal;

// Where in the data file a refusal is: its record, and the part of the data
// set that record holds ("Value" is both a gauged value and a threshold).
std::string placeOf(const DataPlace& place, const DataFileLayout& layout) {
    const auto recordAt = [](const std::vector<int>& records, int index) {
        return index >= 0 && index < static_cast<int>(records.size()) ? records[index] : 0;
    };
    const auto record = [](int number, const std::string& part) {
        return number > 0 ? "record " + std::to_string(number) + " (" + part + ")" : part;
    };
    const std::string number = std::to_string(place.index + 1);
    switch (place.part) {
        case DataPlace::Part::Whole:
            return {};
        case DataPlace::Part::Settings:
            return record(layout.settings, "the settings");
        case DataPlace::Part::RatingGroup:
            return record(layout.ratingGroups[std::clamp(place.index, 0, 1)],
                          "error group " + number);
        case DataPlace::Part::GaugedValue:
            return record(recordAt(layout.gaugedValues, place.index), "gauged value " + number);
        case DataPlace::Part::CensoredRecord:
            return record(recordAt(layout.censoredRecords, place.index),
                          "censored record " + number);
        case DataPlace::Part::Prior:
            return record(layout.priors[std::clamp(place.index, 0, 4)]
                                       [std::clamp(place.row, 0, CONSTANTSMOD::npx)],
                          "prior of the " + modelName(place.index + 1) + " model");
    }
    return {};
}

// A fit from the command line shows no editor page: its refusal names the
// data file and the record first, then says what the screens say.
std::string located(std::string_view dataFileName, const std::string& place,
                    const std::string& text) {
    std::string where = "NIVRA data file \"" + std::string(textio::trimRight(dataFileName)) + "\"";
    if (!place.empty()) where += ", " + place;
    return where + ":&" + text;
}

// What the fit cannot take, for a file that no editor has seen, read as the
// fit's own reader reads it: nothing when the fit may go on; also for a file
// the front end cannot open, or one of another version than the fit reads:
// the fit names their fault itself, the version first. The editor's pages and
// their checks are not the batch fit's: it fits what the fit reads.
std::optional<std::string> refusalOfFile(const std::string& dataFileName) {
    std::ifstream in;
    if (textio::openToRead(in, textio::hostPath(dataFileName)) != 0) return std::nullopt;
    FloodDataSet data;
    DataFileLayout layout;
    std::string message;
    const int status =
        detail::readDataFile(in, dataFileName, data, message, &layout, detail::Reading::Fit);
    if (layout.versionReadable && layout.version != DataFileVersion) return std::nullopt;
    if (status != 0) {
        // A record that cannot be read names the file and the record itself.
        if (layout.refusedAt == 0) return message;
        return located(dataFileName, "record " + std::to_string(layout.refusedAt), message);
    }
    // The fit reads every model's prior: a block cut short is no default there.
    if (!layout.priorFault.empty()) return layout.priorFault;
    const auto refusal = [&](const DataRefusal& r) {
        return located(dataFileName, placeOf(r.place, layout), r.text);
    };
    // The front end writes the groups of the values itself; the fit takes
    // those of the file.
    for (int i = 0; data.ratingOption != RatingOption::NoRatingErrors && i < data.gaugedCount();
         ++i) {
        const int group = layout.gaugedGroups[static_cast<std::size_t>(i)];
        if (data.censorFlag[i] == CensorFlag::Uncensored && (group < 1 || group > data.nGroups))
            return refusal({"Illegal gauged CV group", {DataPlace::Part::GaugedValue, i, 0}});
    }
    if (const auto refused = detail::fitRefusal(data)) return refusal(*refused);
    // Nobody answers a question here: an informative prior carries the fit.
    if (const auto refused = detail::fitCountRefusal(data))
        return located(dataFileName, {}, *refused);
    if (const auto refused = detail::lhMomentRefusal(data)) return refusal(*refused);
    return std::nullopt;
}

// The text on standard error, "&" a line break, without taking memory: a fit
// that ran short of it may have left none.
void sayOnStandardError(std::string_view text) {
    for (const char c : text) std::fputc(c == '&' ? '\n' : c, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The engine's message of a failed fit: in an alert with someone to answer
// it, else on standard error without drawing one. A fit short of memory says
// so on standard error alone: an alert's box and the screen it covers take
// memory (and the fit's own is not yet given back).
void reportFailure(std::string_view message) {
    message = textio::trimRight(message);
    if (engine_run::stoppedShortOfMemory()) {
        sayOnStandardError(message);
        return;
    }
    try {
        toolkit::alertWhole(message);
    } catch (const std::bad_alloc&) {
        sayOnStandardError(message);
    }
}

// The program's own files, which no result may replace: the program, the
// libraries beside it, and the form file, as the program finds it in the
// current folder and as it ships beside the program.
std::vector<std::string> programFiles(const std::string& programPathName) {
    const std::filesystem::path program(programPathName);
    const std::filesystem::path folder = program.parent_path();
    return {program.string(), (folder / "libpellix.so").string(),
            (folder / "libplatform_gtk.so").string(), std::string(kFormFile),
            (folder / kFormFile).string()};
}

}  // namespace

int BATCHFIT(const std::string& programPathName, const std::string& dataFileName,
             const std::string& reportFileName) {
    NIVRAFILENAMES::ADDNIVRAEXEPATH(programPathName);
    NIVRAFILENAMES::ProgramFiles = programFiles(programPathName);
    // A refusal names the data file as given, however long: it is not cut.
    if (const auto refused = refusalOfFile(dataFileName)) {
        toolkit::alertWhole(*refused);
        return 1;
    }
    int status = 0;
    bool reportDone = false, samplingDone = false;
    std::string message(kMessageLength, ' ');
    RUNBAYESNIVRA(dataFileName, kMaxReturnPeriod, status, reportDone, samplingDone, message,
                  reportFileName);
    // A report without a flood is no result, whatever else the fit said.
    const bool noFlood = engine_run::quantileTableEmpty();
    if (noFlood) sayOnStandardError(engine_run::kNoFloodAboveZero);
    // A report with a value printed as asterisks has said so on standard
    // error; the script must not take it as a clean result.
    if (status == 0) return engine_run::overflowedTables().empty() && !noFlood ? 0 : 1;
    reportFailure(message);
    // A failed fit must not look like a success to the script that ran it.
    return 1;
}

}  // namespace NIVRAGUIMOD
