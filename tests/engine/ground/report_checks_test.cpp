// The warnings that close a report whose results were printed: their lines
// in the report and the run's status and message they leave.
#include "engine/report_checks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

struct WarningCase {
    const char* name;
    int statusBefore;
    const char* messageBefore;
    int statusAfter;
    const char* messageAfter;
    // The screens show the results as a success's.
    bool resultsOnly;
};

TEST(RunWarnings, CloseTheReportAndBecomeTheRunsWarning) {
    const WarningCase cases[] = {
        // A plain success, and one whose message holds the conservative
        // covariance's note, which no caller shows: the warnings alone.
        {"success", 0, "OK", -1, "First line&second line&Another", true},
        {"bootstrap note", 0, "Shape parameter constraint ...", -1,
         "First line&second line&Another", true},
        // The report's own warning comes first, and leaves the data unfitted.
        {"skew warning", -1, "WARNING&The absolute value of skew exceeds 2", -1,
         "WARNING&The absolute value of skew exceeds 2&First line&second line&Another", false},
        // A failure keeps its status and text.
        {"failure", 1, "Error writing x", 1, "Error writing x", false},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine_run::startReportChecks();
        engine_run::addRunWarning("First line&second line");
        engine_run::addRunWarning("Another");
        std::ostringstream report;
        int status = c.statusBefore;
        std::string message = c.messageBefore;
        engine_run::closeRunWarnings(report, status, message);
        EXPECT_EQ(status, c.statusAfter);
        EXPECT_EQ(message, c.messageAfter);
        EXPECT_EQ(engine_run::warnedOfResultsOnly(), c.resultsOnly);
        EXPECT_FALSE(engine_run::warningsLeftToTheReport()) << "the message holds them all";
        EXPECT_EQ(report.str(),
                  "\n WARNING: First line\n          second line\n"
                  "\n WARNING: Another\n");
    }
}

TEST(RunWarnings, TheMessageHoldsWholeWarningsOnly) {
    const std::string first(150, 'a'), second(150, 'b');
    engine_run::startReportChecks();
    engine_run::addRunWarning(first);
    engine_run::addRunWarning(second);
    std::ostringstream report;
    int status = 0;
    std::string message = "OK";
    engine_run::closeRunWarnings(report, status, message);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(message, first + "&More warnings at the end of the report.");
    EXPECT_TRUE(engine_run::warningsLeftToTheReport());
    EXPECT_LE(message.size(), engine_run::kRunMessageLength);
    EXPECT_NE(report.str().find(second), std::string::npos);
}

TEST(RunWarnings, NoneLeaveTheRunAsItWas) {
    engine_run::addRunWarning("left from an earlier run");
    engine_run::startReportChecks();
    std::ostringstream report;
    int status = 0;
    std::string message = "OK";
    engine_run::closeRunWarnings(report, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(message, "OK");
    EXPECT_EQ(report.str(), "");
    EXPECT_FALSE(engine_run::warnedOfResultsOnly());
}

// A new run forgets that the last one's results stood with their warnings,
// and that its message left some to the report.
TEST(RunWarnings, ANewRunStartsWithoutResultsWarnedOf) {
    engine_run::startReportChecks();
    engine_run::addRunWarning(std::string(200, 'a'));
    engine_run::addRunWarning(std::string(200, 'b'));
    std::ostringstream report;
    int status = 0;
    std::string message = "OK";
    engine_run::closeRunWarnings(report, status, message);
    ASSERT_TRUE(engine_run::warnedOfResultsOnly());
    ASSERT_TRUE(engine_run::warningsLeftToTheReport());
    engine_run::startReportChecks();
    EXPECT_FALSE(engine_run::warnedOfResultsOnly());
    EXPECT_FALSE(engine_run::warningsLeftToTheReport());
}

// Each line of a warning ("&" between lines) is broken at blanks into as few
// lines of at most 45 characters as the widest break gives, as even as they
// can be: an alert breaks a line at its first blank after 45 characters, and
// shows these as they are.
TEST(RunWarnings, LinesAreBrokenEvenAtAnAlertsWidth) {
    struct Case {
        const char* name;
        const char* text;
        const char* even;
    };
    const Case cases[] = {
        {"a line that fits stays", "Short line&and another", "Short line&and another"},
        {"45 characters fit", "Exactly forty-five characters long, not more.",
         "Exactly forty-five characters long, not more."},
        // The widest break gives 42 and 26 characters; even, 32 and 36.
        {"two even lines", "The results rest on an effective sample of 3346 of the 20000 samples.",
         "The results rest on an effective&sample of 3346 of the 20000 samples."},
        // The widest break gives 37, 45 and 39; even, 37, 41 and 43.
        {"three even lines",
         "Enter the flows in a unit 10000 times smaller, so that they are larger numbers, "
         "the largest at least 10 above the smallest.",
         "Enter the flows in a unit 10000 times&smaller, so that they are larger numbers,&the "
         "largest at least 10 above the smallest."},
        {"the lines given stay lines, blank ones too", "One&&Two", "One&&Two"},
        {"a word longer than a line stands alone",
         "See /a/folder/with/a/name/longer/than/an/alert/line/x.nvd now",
         "See&/a/folder/with/a/name/longer/than/an/alert/line/x.nvd&now"},
        {"blanks run together", "two  blanks", "two blanks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string even = engine_run::evenLines(c.text);
        EXPECT_EQ(even, c.even);
        // A line of more than one word fits an alert's line.
        std::istringstream lines(even);
        for (std::string line; std::getline(lines, line, '&');) {
            if (line.find(' ') != std::string::npos) {
                EXPECT_LE(line.size(), 45u) << line;
            }
        }
    }
    // The warnings of a run take these lines, in the report and the message alike.
    engine_run::startReportChecks();
    engine_run::addRunWarning(cases[2].text);
    std::ostringstream report;
    int status = 0;
    std::string message = "OK";
    engine_run::closeRunWarnings(report, status, message);
    EXPECT_EQ(message, cases[2].even);
    std::string flat = cases[2].even;
    for (std::size_t at = flat.find('&'); at != std::string::npos; at = flat.find('&', at))
        flat.replace(at, 1, "\n          ");
    EXPECT_EQ(report.str(), "\n WARNING: " + flat + "\n");
}

}  // namespace
