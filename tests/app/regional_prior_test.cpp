// The regional prior: the ARR RFFE report's reader on good and malformed
// reports (the conversion's tests are the engine's).
#include "app/regional_prior.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>


namespace {

using NIVRAGUIMOD::RegionalPrior;
using NIVRAGUIMOD::RegionalReportStatus;

// Reads the whole fixture report in binary mode, so its line ends reach the reader unchanged.
std::string fixtureText() {
    std::ifstream in(NIVRA_TEST_SOURCE_DIR "/app/data/arr_rffe_report.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Feeds the reader from an in-memory stream; the status is returned and any message is left in
// message.
RegionalReportStatus readText(const std::string& text, RegionalPrior& prior, std::string& message) {
    std::istringstream in(text);
    return NIVRAGUIMOD::readRegionalReport(in, prior, message);
}

// The fixture with the table's three rows replaced.
std::string withRows(const std::string& rows) {
    std::string text = fixtureText();
    // The first row is found by its exact text in the fixture, so this depends on the fixture's
    // spacing.
    const std::size_t table = text.find("   1              3.812");
    const std::size_t after = text.find("\n\n", table);
    // The result keeps the text before row 1, then the given rows, then the text from the second
    // newline of the blank line on; since the rows end in a newline, the blank line after the
    // table remains.
    return text.substr(0, table) + rows + text.substr(after + 1);
}

TEST(RegionalReport, ReadsTheTableAfterItsHeader) {
    RegionalPrior prior;
    std::string message;
    // Printing message on failure shows the reader's reason.
    ASSERT_EQ(readText(fixtureText(), prior, message), RegionalReportStatus::Read) << message;
    // The fixture's numbers as written.
    EXPECT_EQ(prior.mean, (std::array<double, 3>{3.812, 1.105, -0.352}));
    EXPECT_EQ(prior.sd, (std::array<double, 3>{0.512, 0.078, 0.085}));
    // Exact comparisons expect each parsed number to equal the double the same literal gives.
    EXPECT_EQ(prior.correlation21, -0.330);
    EXPECT_EQ(prior.correlation31, 0.155);
    EXPECT_EQ(prior.correlation32, -0.290);

    // Free format: a row may go on into the next line, items after a row's
    // last number are ignored, and commas separate as blanks do.
    ASSERT_EQ(
        readText(withRows("1 3.8 0.5 extra words\n2, 1.1,\n 0.07 -0.3\n3 -0.3 0.08 0.1 -0.2\n"),
                 prior, message),
        RegionalReportStatus::Read)
        << message;
    // Row 2 "2, 1.1," runs on to "0.07 -0.3", giving sd[1] 0.07 and correlation21 -0.3; row 3
    // gives mean -0.3, sd 0.08, correlation31 0.1 and correlation32 -0.2, and row 1 skips "extra
    // words".
    EXPECT_EQ(prior.sd[1], 0.07);
    EXPECT_EQ(prior.correlation21, -0.3);
    EXPECT_EQ(prior.correlation32, -0.2);
}

TEST(RegionalReport, RefusesWhatItCannotReadAndKeepsThePrior) {
    // Every NotAReport case expects this message.
    const std::string notAReport = "Import file does not have correct format for ARR RFFA file";
    struct Case {
        std::string text;
        RegionalReportStatus status;
        std::string message;
        // Printed with a failing check to name the case.
        const char* why;
    };
    const std::string fixture = fixtureText();
    // The fixture from its header line on, without the earlier line that holds the report's mark.
    const std::string table = fixture.substr(fixture.find(" Parameter   Most"));
    const Case cases[] = {
        {"", RegionalReportStatus::NotAReport, notAReport, "an empty file"},
        {table, RegionalReportStatus::NotAReport, notAReport,
         "the table without the first line, even though it follows"},
        {std::string(512, ' ') + "RESULTS FROM ARR\n" + table, RegionalReportStatus::NotAReport,
         notAReport, "the mark past the 512 characters of a line"},
        {" RESULTS FROM ARR\n no table here\n", RegionalReportStatus::NoTable, "",
         "no header line: no message"},
        {withRows("1 3.8 0.5\n2 1.1 0.07\n"), RegionalReportStatus::BadRows,
         "The ARR RFFA file's table has no numbers for parameter 2 at line 20.",
         "row 2 short: it goes on past a blank line into the words below"},
        {withRows("1 3.8 0.5\n2 1.1 0.07 -0.3\n3 -0.3 0.08 0.1 n/a\n"),
         RegionalReportStatus::BadRows,
         "The ARR RFFA file's table has no numbers for parameter 3 at line 19.", "a word"},
        {withRows("1 3.8 0.5\n2, 1.1,, -0.3\n3 -0.3 0.08 0.1 -0.2\n"),
         RegionalReportStatus::BadRows,
         "The ARR RFFA file's table has no numbers for parameter 2 at line 18.",
         "a null item leaves a number out"},
        {withRows("1 3.8 /\n2 1.1 0.07 -0.3\n3 -0.3 0.08 0.1 -0.2\n"),
         RegionalReportStatus::BadRows,
         "The ARR RFFA file's table has no numbers for parameter 1 at line 17.",
         "a slash ends a row early"},
        {withRows("1 3.8 1e999\n2 1.1 0.07 -0.3\n3 -0.3 0.08 0.1 -0.2\n"),
         RegionalReportStatus::BadRows,
         "The ARR RFFA file's table has no numbers for parameter 1 at line 17.",
         "a number beyond a double"},
    };
    for (const Case& c : cases) {
        RegionalPrior prior;
        // Means of 7 are set so that the check below shows a refused report leaves the prior as it
        // was.
        prior.mean = {7, 7, 7};
        std::string message;
        EXPECT_EQ(readText(c.text, prior, message), c.status) << c.why;
        // The NoTable case expects an empty message.
        EXPECT_EQ(message, c.message) << c.why;
        EXPECT_EQ(prior.mean, (std::array<double, 3>{7, 7, 7})) << c.why;
    }
}

// A folder opens as a stream but gives no line: no report, and no exception
// out of the reader (the dialog refuses a folder before, with the reason).
TEST(RegionalReport, AStreamTheSystemCannotReadIsNoReport) {
    // The test stops here if the system will not open the folder as a stream at all; the check is
    // about reads failing on a stream that did open.
    std::ifstream folder(std::filesystem::temp_directory_path(), std::ios::binary);
    ASSERT_TRUE(folder.is_open());
    RegionalPrior prior;
    std::string message;
    EXPECT_EQ(NIVRAGUIMOD::readRegionalReport(folder, prior, message),
              RegionalReportStatus::NotAReport);
    // The same message as for a text that is not a report.
    EXPECT_EQ(message, "Import file does not have correct format for ARR RFFA file");
}

}  // namespace
