// The data editor's tables: row texts, the read-back of the tables
// "Observed values" and "Censoring of observed values" with their checks, the
// rating-error groups and the sort of the gauged values.
#include "app/data_editor_tables.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/result_curves.h"
#include "engine/constants.h"
#include "engine/read_nivra_data.h"
#include "engine/shell_sorts.h"
#include "forms/input_validation.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"

namespace NIVRAGUIMOD::detail {

namespace {

using CONSTANTSMOD::nhx;
using CONSTANTSMOD::nsx;
using IOTOOLSLIB::STRINGCHECKFAILEDINTEGER4;
using IOTOOLSLIB::STRINGCHECKFAILEDREAL8;

// Columns of a row, from first (1-based) to last, blanks past the row's end.
std::string columns(std::string_view row, std::size_t first, std::size_t last) {
    // The cell starts as blanks of the full width, so a row shorter than the columns still gives a
    // cell of that width: for row "abc" with columns 2 to 5, "bc" is copied and the cell is "bc
    // ".
    std::string cell(last - first + 1, ' ');
    if (row.size() >= first) row.substr(first - 1, last - first + 1).copy(cell.data(), cell.size());
    return cell;
}

// An empty text has no non-blank character, so it counts as blank too.
bool blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Leading blanks are cut here and trailing ones by trimRight, so an all-blank text gives an empty
// view.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{}
                                           : textio::trimRight(text.substr(first));
}

}  // namespace

// The row's layout fixes the columns that storeObservedRows reads back: the mark at column 11, the
// flow in 16 to 30 and the year in 32 to 35. The row number is i plus one, and any flag other than
// uncensored shows as "X".
std::string observedRow(const FloodDataSet& d, int i) {
    return textio::format(
        "(I6,4X,A1,4X,F15.3,1X,I4)",
        {i + 1, d.censorFlag[i] == CensorFlag::Uncensored ? "x" : "X", d.flow[i], d.year[i]});
}

// The columns follow from the format and match the reads in storeCensoredRows: threshold in 8 to
// 22, years above in 24 to 38, years below in 40 to 55, start year in 57 to 66 and end year in 68
// to 77.
std::string censoredRow(const FloodDataSet& d, int j) {
    return textio::format("(I6,1X,F15.3,1X,I15,1X,I16,1X,I10,1X,I10)",
                          {j + 1, d.censoredThreshold[j], d.yearsAbove[j], d.yearsBelow[j],
                           d.startYear[j], d.endYear[j]});
}

// The result is half the physical memory divided by the bytes per sample, capped at
// kMostShownParameterSamples, and it falls back to the cap when sysconf gives no usable figure.
int largestParameterSamples() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kMostShownParameterSamples;
    // The product is formed in long long so that pages times page size does not overflow a 32-bit
    // long.
    const long long held = static_cast<long long>(pages) * pageSize / 2 / kBytesPerParameterSample;
    return static_cast<int>(std::min<long long>(kMostShownParameterSamples, held));
}

// This returns true when the text is refused, with kSmallestPlotAep as an inclusive lower limit.
bool maxPlotAepRefused(std::string_view text, double& maxPlotAep, int* counter) {
    return STRINGCHECKFAILEDREAL8(text, "Max plot AEP 1-in-Y", maxPlotAep,
                                  {.lowerInclusive = kSmallestPlotAep, .counter = counter});
}

// The upper limit is passed as text and follows the machine's memory, so the same count can pass
// on one machine and be refused on another.
bool parameterSamplesRefused(std::string_view text, int& parameterSamples) {
    const std::string most = std::to_string(largestParameterSamples());
    return STRINGCHECKFAILEDINTEGER4(
        text, "Parameter samples", parameterSamples,
        {.lowerInclusive = kFewestParameterSamples, .upperInclusive = most});
}

// For example, 12345.6 needs 10 columns with four decimals and 9 with three, so it is shown as
// "12345.60". The final width-0 call is the last resort and is not checked for asterisks.
std::string zeroThresholdText(double zeroThreshold) {
    // A threshold read from a file can pass what four decimals show in eight
    // columns (1000 and up): it gives up decimals before it shows asterisks.
    for (int decimals = 4; decimals > 0; --decimals) {
        std::string text = textio::fieldF(zeroThreshold, 8, decimals);
        if (text.find('*') == std::string::npos) return text;
    }
    return textio::fieldF(zeroThreshold, 8, 0);
}

bool zeroThresholdRefused(std::string_view text, double stored, double& zeroThreshold,
                          int* counter) {
    // When the field still shows what the page wrote, the stored value is kept in full rather than
    // the rounded text, and the counter is still advanced by one.
    if (trimmed(text) == trimmed(zeroThresholdText(stored))) {
        zeroThreshold = stored;
        if (counter != nullptr) ++*counter;
        return false;
    }
    return STRINGCHECKFAILEDREAL8(text, kZeroThresholdField.name, zeroThreshold,
                                  kZeroThresholdField.limits(counter));
}

// checkedSamples only receives the checked value and is thrown away; the count itself is not
// changed.
bool outputOptionsRefused(const FloodDataSet& d) {
    // Only the upper limit: a file may hold a smaller count that the fit
    // takes as it always has.
    int checkedSamples = 0;
    const std::string most = std::to_string(largestParameterSamples());
    return STRINGCHECKFAILEDINTEGER4(std::to_string(d.parameterSamples), "Parameter samples",
                                     checkedSamples, {.upperInclusive = most});
}

namespace {

// A stored value in full, as a check reads it.
std::string exactText(double stored) {
    // Seventeen significant digits are enough for the text to read back as the same double.
    char exact[32];
    std::snprintf(exact, sizeof exact, "%.17g", stored);
    return exact;
}

}  // namespace

// If the cell was left as written, ignoring outer blanks, the check reads the stored value in
// full. For example, a stored 12.34567 shown as "12.346" stays 12.34567; an edited cell is checked
// as typed.
std::string textToCheck(std::string_view cell, std::string_view written, double stored) {
    return trimmed(cell) != trimmed(written) ? std::string(cell) : exactText(stored);
}

// This follows the same rule as the double overload, with the stored integer given as decimal
// text.
std::string textToCheck(std::string_view cell, std::string_view written, int stored) {
    return trimmed(cell) == trimmed(written) ? std::to_string(stored) : std::string(cell);
}

namespace {

// The text a check reads for columns first to last of a row that the page
// wrote as written (empty: a row it wrote blank) from the stored value.
template <typename T>
std::string cellToCheck(std::string_view row, std::string_view written, std::size_t first,
                        std::size_t last, T stored) {
    // When nothing was written for the row, the typed cell is checked as it stands.
    const std::string typed = columns(row, first, last);
    return written.empty() ? typed : textToCheck(typed, columns(written, first, last), stored);
}

}  // namespace

bool storeObservedRows(const std::vector<std::string>& rows, const FloodDataSet& shown,
                       FloodDataSet& d) {
    // The work is done on a copy, so d changes only when every row passes; any refusal returns
    // false with d untouched.
    FloodDataSet read = d;
    int k = 0;
    for (std::size_t r = 0; r < rows.size() && r < static_cast<std::size_t>(nsx); ++r) {
        const std::string& row = rows[r];
        // Rows with blank flow columns are skipped and k counts only kept rows. For example, with
        // rows 0 and 2 filled and row 1 blank, the values go to slots 0 and 1 and nGauged becomes
        // 2.
        if (blank(columns(row, 16, 30))) continue;
        // The page wrote row r from value r; a row past them it wrote blank.
        const std::string written = static_cast<int>(r) < shown.gaugedCount()
                                        ? observedRow(shown, static_cast<int>(r))
                                        : "";
        double value = 0;
        int year = 0;
        // The shown values are looked up by table row r, while the read values are stored at slot
        // k. The short-circuit means the year is not checked once the flow is refused.
        if (STRINGCHECKFAILEDREAL8(cellToCheck(row, written, 16, 30, shown.flow[r]),
                                   kGaugedValueField.name, value, kGaugedValueField.limits()) ||
            STRINGCHECKFAILEDINTEGER4(cellToCheck(row, written, 32, 35, shown.year[r]),
                                      kGaugedYearField.name, year, kGaugedYearField.limits()))
            return false;
        read.flow[k] = value;
        read.year[k] = year;
        // A mark other than 'X' or 'x' leaves slot k with the flag it had in the copy of d.
        const char mark = columns(row, 11, 11)[0];
        if (mark == 'X') read.censorFlag[k] = CensorFlag::Censored;
        if (mark == 'x') read.censorFlag[k] = CensorFlag::Uncensored;
        ++k;
    }
    read.nGauged = k;
    d = read;
    return true;
}

bool storeCensoredRows(const std::vector<std::string>& rows, const FloodDataSet& shown,
                       FloodDataSet& d) {
    FloodDataSet read = d;
    int k = 0;
    for (std::size_t r = 0; r < rows.size() && r < static_cast<std::size_t>(nhx); ++r) {
        const std::string& row = rows[r];
        // The threshold columns decide whether a row counts; a row with only year columns filled
        // is skipped.
        if (blank(columns(row, 8, 22))) continue;
        const std::string written = static_cast<int>(r) < shown.censoredCount()
                                        ? censoredRow(shown, static_cast<int>(r))
                                        : "";
        if (STRINGCHECKFAILEDREAL8(cellToCheck(row, written, 8, 22, shown.censoredThreshold[r]),
                                   kThresholdField.name, read.censoredThreshold[k],
                                   kThresholdField.limits()) ||
            STRINGCHECKFAILEDINTEGER4(cellToCheck(row, written, 24, 38, shown.yearsAbove[r]),
                                      kYearsAboveField.name, read.yearsAbove[k],
                                      kYearsAboveField.limits()) ||
            STRINGCHECKFAILEDINTEGER4(cellToCheck(row, written, 40, 55, shown.yearsBelow[r]),
                                      kYearsBelowField.name, read.yearsBelow[k],
                                      kYearsBelowField.limits()) ||
            STRINGCHECKFAILEDINTEGER4(cellToCheck(row, written, 57, 66, shown.startYear[r]),
                                      "Start year", read.startYear[k]) ||
            STRINGCHECKFAILEDINTEGER4(cellToCheck(row, written, 68, 77, shown.endYear[r]),
                                      "End year", read.endYear[k]))
            return false;
        // The record is checked as a whole only after all five of its fields are stored at slot k.
        if (const auto refused = censoredRecordRefusal(read, k)) {
            ALERTDIALOG(refused->text);
            return false;
        }
        ++k;
    }
    read.nCensored = k;
    d = read;
    return true;
}

// Both CVs are shown five columns wide with three decimals, followed by the lower bound of the
// second group only.
std::array<std::string, 3> ratingErrorFields(const FloodDataSet& d) {
    return {textio::fieldF(d.groupCv[0], 5, 3), textio::fieldF(d.groupCv[1], 5, 3),
            textio::fieldF(d.groupLowerBound[1], 10, 3)};
}

// d is written in place, so fields stored before a refusal stay in d. The no-errors branch zeroes
// both CVs and returns before firstField is touched.
bool storeRatingErrors(bool noRatingErrors, bool logNormalModel,
                       const std::array<std::string, 3>& fields, const FloodDataSet& shown,
                       FloodDataSet& d, int& firstField) {
    d.errorModel = logNormalModel ? RatingErrorModel::LogNormal : RatingErrorModel::Normal;
    if (noRatingErrors) {
        d.ratingOption = RatingOption::NoRatingErrors;
        d.groupCv = {0, 0};
        return true;
    }
    d.ratingOption = RatingOption::CvAndBoundPerGroup;
    d.nGroups = 2;
    // firstField starts at 1 and is handed as the counter to the limits of each of the three
    // checks.
    firstField = 1;
    const std::array<std::string, 3> written = ratingErrorFields(shown);
    // The second CV's name and limits depend on the error model, which is why that model is set
    // first.
    const EditorField cvTwo = cvTwoField(d.errorModel);
    if (STRINGCHECKFAILEDREAL8(textToCheck(fields[0], written[0], shown.groupCv[0]),
                               kCvOneField.name, d.groupCv[0], kCvOneField.limits(&firstField)) ||
        STRINGCHECKFAILEDREAL8(textToCheck(fields[1], written[1], shown.groupCv[1]), cvTwo.name,
                               d.groupCv[1], cvTwo.limits(&firstField)))
        return false;
    // The order of the CVs is checked only after both are read, and before the bound.
    if (const auto refused = cvOrderRefusal(d)) {
        ALERTDIALOG(refused->text);
        return false;
    }
    return !STRINGCHECKFAILEDREAL8(textToCheck(fields[2], written[2], shown.groupLowerBound[1]),
                                   kAnchorFlowField.name, d.groupLowerBound[1],
                                   kAnchorFlowField.limits(&firstField));
}

void sortGaugedValues(FloodDataSet& d, int choice) {
    // Choices 1 and 2 sort by flow; choices 3 and 4 sort by year and pass choice minus 2. Any
    // other choice leaves d as it is.
    if (choice < 1 || choice > 4) return;
    const int n = d.gaugedCount();
    // The flags and years move as reals beside their keys.
    std::array<double, nsx> flags{}, years{};
    for (int i = 0; i < n; ++i) {
        flags[i] = d.censorFlag[i];
        years[i] = d.year[i];
    }
    if (choice <= 2)
        SISORT(d.flow.data(), flags.data(), years.data(), 2, n, n, choice);
    else
        SISORT(years.data(), d.flow.data(), flags.data(), 2, n, n, choice - 2);
    // lround turns the reals moved by the sort back into the exact integers that went in.
    for (int i = 0; i < n; ++i) {
        d.censorFlag[i] = static_cast<int>(std::lround(flags[i]));
        d.year[i] = static_cast<int>(std::lround(years[i]));
    }
}

}  // namespace NIVRAGUIMOD::detail
