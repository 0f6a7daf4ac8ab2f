// The regional prior of the ARR RFFE tool: the report's reader and the
// conversion of its log-Pearson III prior into a GEV prior with an alert.
//
// Data sheet
//   Report: a first line holding "RESULTS FROM ARR", then, after a line naming
//   "Most probable", "Std dev" and "Correlation", three free-format rows:
//   "i mean sd", "i mean sd r21", "i mean sd r31 r32" (i not used). Lines are
//   looked at in their first 512 characters.
//   Conversion: engine/regional_prior_conversion.h, at the sizes of
//   detail::conversionSize; a failure is shown in an alert.
#include "app/regional_prior.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <variant>
#include <vector>

#include "app/window_behind.h"
#include "engine/regional_prior_conversion.h"
#include "front_end_state.h"
#include "textio/free_format.h"
#include "toolkit/alerts.h"

namespace NIVRAGUIMOD {

namespace {

constexpr std::string_view kNotAReport =
    "Import file does not have correct format for ARR RFFA file";
constexpr std::size_t kLineLength = 512;

bool holds(std::string_view line, std::string_view text) {
    return line.substr(0, kLineLength).find(text) != std::string_view::npos;
}

}  // namespace

RegionalReportStatus readRegionalReport(std::istream& in, RegionalPrior& prior,
                                        std::string& message) {
    textio::FreeFormatReader reader(in);
    std::string line;
    if (!reader.readRecord(line) || !holds(line, "RESULTS FROM ARR")) {
        message = kNotAReport;
        return RegionalReportStatus::NotAReport;
    }
    for (;;) {
        if (!reader.readRecord(line)) return RegionalReportStatus::NoTable;
        if (holds(line, "Most probable") && holds(line, "Std dev") && holds(line, "Correlation"))
            break;
    }
    // Values a row does not give (a null item, a "/") stay NaN and refuse it.
    constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    RegionalPrior read;
    read.mean.fill(unset);
    read.sd.fill(unset);
    read.correlation21 = read.correlation31 = read.correlation32 = unset;
    int row = 0;
    const auto refuseRow = [&](int parameter) {
        message = "The ARR RFFA file's table has no numbers for parameter " +
                  std::to_string(parameter) + " at line " + std::to_string(reader.recordNumber()) +
                  ".";
        return RegionalReportStatus::BadRows;
    };
    const std::array<std::vector<textio::FreeTarget>, 3> rows{{
        {&row, &read.mean[0], &read.sd[0]},
        {&row, &read.mean[1], &read.sd[1], &read.correlation21},
        {&row, &read.mean[2], &read.sd[2], &read.correlation31, &read.correlation32},
    }};
    for (int k = 0; k < 3; ++k) {
        if (reader.read(rows[k]) != textio::FreeFormatReader::Status::Ok) return refuseRow(k + 1);
        for (const textio::FreeTarget& target : rows[k]) {
            if (const auto* value = std::get_if<double*>(&target); value && !std::isfinite(**value))
                return refuseRow(k + 1);
        }
    }
    prior = read;
    return RegionalReportStatus::Read;
}

namespace detail {

ConversionSize conversionSize;

namespace {
const toolkit::detail::RegisteredReset conversionSizeReset{frontEndResets(),
                                                           [] { conversionSize = {}; }};
}  // namespace

}  // namespace detail

void GETGEVPARFROMARRRFFE(std::array<double, 3>& mean, Matrix3& matrix, bool& ok) {
    std::string message;
    ok = engine::convertRegionalPriorToGev(mean, matrix, detail::conversionSize.draws,
                                           detail::conversionSize.seriesLength, message) == 0;
    if (!ok) ALERTDIALOG(message);
    // The status line and its bar give way to the window.
    detail::drawWindowBehind();
}

}  // namespace NIVRAGUIMOD
