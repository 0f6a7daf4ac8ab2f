#include "engine/report_checks.h"

#include <algorithm>
#include <cstdio>

#include "textio/fixed_format.h"
#include "textio/host_path.h"

namespace engine_run {

namespace {

std::vector<std::string>& tables() {
    static std::vector<std::string> overflowed;
    return overflowed;
}

std::vector<std::string>& warnings() {
    static std::vector<std::string> added;
    return added;
}

// The rows of the last report's quantile table; -1 before one is written.
int quantileRows = -1;
// Set when closeRunWarnings turns a success into the run's warning.
bool resultsWarnedOnly = false;
// Set when the run's message sends the reader to the report for warnings it
// could not hold.
bool warningsLeftToReport = false;
// Set where the run stops short of memory.
bool shortOfMemory = false;

// The words of one line broken into lines of at most width characters, each
// taking as many words as fit.
std::vector<std::string> brokenAt(const std::vector<std::string_view>& words, std::size_t width) {
    std::vector<std::string> lines;
    for (const std::string_view word : words) {
        if (!lines.empty() && lines.back().size() + 1 + word.size() <= width)
            (lines.back() += ' ') += word;
        else
            lines.emplace_back(word);
    }
    return lines;
}

std::string evenLine(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    // The narrowest width that keeps the count of lines of the widest.
    const std::size_t count = brokenAt(words, kAlertLineLength).size();
    std::size_t width = 1;
    while (width < kAlertLineLength && brokenAt(words, width).size() > count) ++width;
    std::string even;
    for (const std::string& piece : brokenAt(words, width))
        even += (even.empty() ? "" : "&") + piece;
    return even;
}

}  // namespace

std::string evenLines(std::string_view text) {
    std::string even;
    for (std::size_t at = 0;;) {
        const std::size_t end = std::min(text.find('&', at), text.size());
        even += evenLine(text.substr(at, end - at));
        if (end == text.size()) return even;
        even += '&';
        at = end + 1;
    }
}

void startReportChecks() {
    tables().clear();
    warnings().clear();
    resultsWarnedOnly = false;
    warningsLeftToReport = false;
    shortOfMemory = false;
    quantileRows = -1;
    textio::resetOverflowedFields();
}

void checkReportTable(std::string_view table) {
    if (textio::overflowedFields() == 0) return;
    textio::resetOverflowedFields();
    const std::string name(table);
    if (std::find(tables().begin(), tables().end(), name) == tables().end())
        tables().push_back(name);
}

bool closeReportChecks(std::ostream& report) {
    checkReportTable("the report's closing lines");
    if (quantileTableEmpty()) report << "\n " << kNoFloodAboveZero << '\n';
    if (tables().empty()) return false;
    const std::string note = overflowNote();
    report << "\n " << note << '\n';
    std::fprintf(stderr, "%s\n", note.c_str());
    return true;
}

const std::vector<std::string>& overflowedTables() {
    return tables();
}

std::string overflowNote() {
    if (tables().empty()) return {};
    std::string names;
    for (const std::string& table : tables()) names += (names.empty() ? "" : "; ") + table;
    return "Values too wide for their columns were printed as asterisks in: " + names;
}

void noteQuantileRows(int rows) {
    quantileRows = rows;
}

bool quantileTableEmpty() {
    return quantileRows == 0;
}

void noteShortOfMemory() {
    shortOfMemory = true;
}

bool stoppedShortOfMemory() {
    return shortOfMemory;
}

namespace {

void writeClosingReason(std::ostream& report, std::string_view lead, std::string_view reason) {
    // An alert's "&" breaks its text into lines.
    std::string text(textio::trimRight(reason));
    for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at))
        text.replace(at, 1, "\n ");
    report << "\n " << lead << text << '\n';
}

}  // namespace

void addRunWarning(std::string text) {
    warnings().push_back(evenLines(text));
}

void closeRunWarnings(std::ostream& report, int& errorStatus, std::string& message) {
    if (warnings().empty()) return;
    for (const std::string& warning : warnings()) {
        // Its lines under the first, as the report's other warnings stand.
        std::string text = warning;
        for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at))
            text.replace(at, 1, "\n          ");
        report << "\n WARNING: " << text << '\n';
    }
    if (errorStatus > 0) return;
    resultsWarnedOnly = errorStatus == 0;
    if (errorStatus == 0) message.clear();
    // The run's message holds whole warnings only, as many as its length
    // takes; the report holds them all.
    std::string joined(textio::trimRight(message));
    const std::string_view more = "&More warnings at the end of the report.";
    for (std::size_t i = 0; i < warnings().size(); ++i) {
        const std::string& warning = warnings()[i];
        const std::size_t room = kRunMessageLength - (i + 1 < warnings().size() ? more.size() : 0);
        const std::size_t length = joined.size() + (joined.empty() ? 0 : 1) + warning.size();
        if (length > room && !joined.empty()) {
            joined += more;
            warningsLeftToReport = true;
            break;
        }
        joined += (joined.empty() ? "" : "&") + warning;
    }
    message = joined;
    errorStatus = -1;
}

bool warnedOfResultsOnly() {
    return resultsWarnedOnly;
}

bool warningsLeftToTheReport() {
    return warningsLeftToReport;
}

void writeRunStopped(std::ostream& report, std::string_view reason) {
    writeClosingReason(report, "Run stopped before its results: ", reason);
}

void writeRunStoppedBeforeSampling(std::ostream& report, std::string_view resultsAt,
                                   std::string_view reason) {
    writeClosingReason(
        report,
        "Run stopped before sampling; the results above are at " + std::string(resultsAt) + ": ",
        reason);
}

}  // namespace engine_run
