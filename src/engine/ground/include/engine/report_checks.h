// What a run's report must say about itself at its end: the tables holding a
// value too wide for its columns (textio fills such a field with asterisks),
// the warnings about the results it printed, and why a run stopped. Every line of a report belongs
// to one named check: its table, or the block of lines it stands in.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace engine_run {

// At the start of a run: no table has overflowed yet.
void startReportChecks();

// After a table is written: the table is noted when a field since the last
// check (or the start) was filled with asterisks.
void checkReportTable(std::string_view table);

// At the end of the report: a closing record of kNoFloodAboveZero where
// the quantile table holds no row, and one naming every overflowed table
// (overflowNote), said also on standard error. Whether any table overflowed.
bool closeReportChecks(std::ostream& report);

// The tables of the last run's report that overflowed, in report order.
const std::vector<std::string>& overflowedTables();

// "Values too wide for their columns were printed as asterisks in: " and the
// overflowed tables, "; " between them; empty when none overflowed.
std::string overflowNote();

// After the Bayesian report's quantile table is written: the rows it holds.
void noteQuantileRows(int rows);

// Whether the last run's report holds a quantile table without a row: no
// flood of the fit is above zero (a row is written only for a positive flood
// within the largest return period asked), so the report gives no result.
bool quantileTableEmpty();

// Why, in the report, on a batch fit's standard error and in the screens' alert.
inline constexpr std::string_view kNoFloodAboveZero =
    "Every flood quantile of the fit is zero or negative: the report's quantile table, which "
    "lists positive floods only, holds no row.";

// Where a run stops because it could not have the memory it needed (the
// storage of the sample, of its limits or of the bootstrap's replicates),
// the stop is noted, so that a caller tells it by its kind, not its message.
void noteShortOfMemory();

// Whether the last run stopped short of memory.
bool stoppedShortOfMemory();

// An alert breaks a line at its first blank after this many characters.
inline constexpr std::size_t kAlertLineLength = 45;

// The text with each of its lines ("&" between them) broken at blanks into
// lines of at most kAlertLineLength characters, as few as the greedy break
// gives and as even in length as it can make them: an alert then shows
// them as they are. A word longer than a line stands alone.
std::string evenLines(std::string_view text);

// A warning about results the run prints (a sample too thin for its limits,
// a mode pulled by a soft range): written at the report's end and returned
// as the run's warning, status -1 with the warnings' texts. "&" breaks a
// text into lines, as in an alert; its lines are made even (evenLines), in
// the alert and the report alike.
void addRunWarning(std::string text);

// The length of a run's message, which callers hold.
inline constexpr std::size_t kRunMessageLength = 256;

// At the end of a report whose results were written: each warning as a
// closing record. When there is any, a status of 0 or -1 becomes -1 and the
// message takes the warnings after any warning it held, one after the other
// ("&" between them), whole: those that would pass kRunMessageLength give
// way to "More warnings at the end of the report."; a failure's status and
// message stay.
void closeRunWarnings(std::ostream& report, int& errorStatus, std::string& message);

// For a run that ended with status -1: whether the status came from its run
// warnings alone, so that its results are whole and no warning of the search
// or of the report itself (the skew beyond 2) stands with them; the screens
// then show them as a success's. False when the search or the report warned.
bool warnedOfResultsOnly();

// For the last run: whether its message ends with "More warnings at the end
// of the report.", the report holding warnings the message could not.
bool warningsLeftToTheReport();

// The closing record of a report whose run stopped before its results.
void writeRunStopped(std::ostream& report, std::string_view reason);

// The closing record of a report whose results were written without
// sampling, at a point (resultsAt, "the starting values") other than the
// most probable parameters, because the run stopped there.
void writeRunStoppedBeforeSampling(std::ostream& report, std::string_view resultsAt,
                                   std::string_view reason);

}  // namespace engine_run
