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
};

TEST(RunWarnings, CloseTheReportAndBecomeTheRunsWarning) {
    const WarningCase cases[] = {
        // A plain success, and one whose message holds the conservative
        // covariance's note, which no caller shows: the warnings alone.
        {"success", 0, "OK", -1, "First line&second line&Another"},
        {"bootstrap note", 0, "Shape parameter constraint ...", -1,
         "First line&second line&Another"},
        // The report's own warning comes first.
        {"skew warning", -1, "WARNING&The absolute value of skew exceeds 2", -1,
         "WARNING&The absolute value of skew exceeds 2&First line&second line&Another"},
        // A failure keeps its status and text.
        {"failure", 1, "Error writing x", 1, "Error writing x"},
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
}

}  // namespace
