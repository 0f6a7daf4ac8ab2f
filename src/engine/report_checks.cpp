/*
 * Collects the names of report tables in which a fixed-width field overflowed, and writes the
 * report's closing notes. startReportChecks clears the list and the overflow count;
 * checkReportTable, called after each table, charges overflows since the previous check to that
 * table; closeReportChecks charges the closing lines, then names every such table in one note to
 * the report and stderr.
 */
#include "engine/report_checks.h"

#include <algorithm>
#include <cstdio>

#include "textio/fixed_format.h"
#include "textio/host_path.h"

namespace engine_run {

namespace {

// One list for the whole process, kept across runs until startReportChecks clears it.
std::vector<std::string>& tables() {
    static std::vector<std::string> overflowed;
    return overflowed;
}

}  // namespace

void startReportChecks() {
    tables().clear();
    textio::resetOverflowedFields();
}

void checkReportTable(std::string_view table) {
    if (textio::overflowedFields() == 0) return;
    textio::resetOverflowedFields();
    // Each name is listed once, in the order of its first overflow.
    const std::string name(table);
    if (std::find(tables().begin(), tables().end(), name) == tables().end())
        tables().push_back(name);
}

bool closeReportChecks(std::ostream& report) {
    checkReportTable("the report's closing lines");
    if (tables().empty()) return false;
    std::string names;
    for (const std::string& table : tables()) names += (names.empty() ? "" : "; ") + table;
    const std::string note =
        " Values too wide for their columns were printed as asterisks in: " + names;
    report << '\n' << note << '\n';
    // The +1 drops the note's leading space for the stderr copy.
    std::fprintf(stderr, "%s\n", note.c_str() + 1);
    return true;
}

const std::vector<std::string>& overflowedTables() {
    return tables();
}

namespace {

void writeClosingReason(std::ostream& report, std::string_view lead, std::string_view reason) {
    // An alert's "&" breaks its text into lines.
    std::string text(textio::trimRight(reason));
    // The search resumes at the replacement, which holds no '&': "a&b" becomes "a", a newline,
    // then " b".
    for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at))
        text.replace(at, 1, "\n ");
    report << "\n " << lead << text << '\n';
}

}  // namespace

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
