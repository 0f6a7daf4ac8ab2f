// The batch fit of the application entry, in process on the headless twin.
#include "app/batch_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/help_words.h"
#include "engine/nivra_file_names.h"
#include "engine/report_checks.h"
#include "engine/ui_seam.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/session.h"
#include "textio/fixed_format.h"
#include "toolkit/alerts.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/status_line.h"
#include "toolkit/test_interface.h"
#include "toolkit/window_start.h"

namespace {

namespace fs = std::filesystem;

class BatchFitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::startHeadless(1920, 1080);
        platform::headless::reset();
        platform::headless::setStopHandler(
            [](int status) { throw platform::headless::ProgramStop{status}; });
        MYGRAPHDATA::graphicsState = {};
        MYSAVESCREEN::savedScreenStack = {};
        IOTOOLSINC::screenStartPending = true;
        int status = -1;
        MYWINSTART(status);
        INITSCREEN();
        engine_seam::setMessageHandler(&MESSAGE);
        saved_ = NIVRAFILENAMES::EngineOutputFiles;
        savedProgramFiles_ = NIVRAFILENAMES::ProgramFiles;

        std::random_device random;
        folder_ = fs::temp_directory_path() / ("batch_fit_" + std::to_string(random()));
        fs::create_directories(folder_ / "bin" / "Tools");
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        engine_seam::setMessageHandler(nullptr);
        NIVRAFILENAMES::EngineOutputFiles = saved_;
        NIVRAFILENAMES::ProgramFiles = savedProgramFiles_;
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string program() const { return (folder_ / "bin" / "VombraNivra").string(); }
    // The fixture with the edits as data.nvd, fitted in batch into
    // report.txt: the exit status.
    int fitEdited(const std::string& fixture,
                  const std::vector<std::pair<int, std::string>>& edits);
    // The LH fixture with these settings and gauged flows as data.nvd, fitted
    // in the same way.
    int fitFlows(int model, int search, int inference, const std::vector<double>& flows);
    // This text as data.nvd, fitted in the same way.
    int fitText(const std::string& text);

    NIVRAFILENAMES::EngineOutputFileNames saved_;
    std::vector<std::string> savedProgramFiles_;
    fs::path folder_, previous_;
};

TEST_F(BatchFitTest, FitsWritesTheReportAndTheSampleFileBesideTheProgram) {
    fs::copy_file(NIVRA_TEST_SOURCE_DIR "/engine/data/lh_fixture.nvd", "data.nvd");
    const int status = NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(platform::headless::modalTexts().empty());
    EXPECT_TRUE(fs::exists("report.txt"));
    EXPECT_TRUE(fs::exists(folder_ / "bin" / "Tools" / "nivra_LHMoments_Pars.txt"));
    EXPECT_FALSE(fs::exists(folder_ / "bin" / "Tools" / "nivra_LHMoments_Out.txt"));
    // The status line showed the bootstrap's progress.
    const auto& line = toolkit::test_interface::statusLineState();
    EXPECT_GT(line.filledEdge, line.barOrigin + 1);
}

// A data file that cannot be opened, or a folder in its place (which opens as
// a stream but cannot be read), fails with the system's reason; nothing is
// thrown and nothing written.
TEST_F(BatchFitTest, FailedFitReportsTheEngineMessageAndFails) {
    fs::create_directory("folder.nvd");
    const std::pair<const char*, const char*> cases[] = {
        {"no_such_file.nvd",
         "Failed to open NIVRA file: no_such_file.nvd: No such file or directory"},
        {"folder.nvd", "Failed to open NIVRA file: folder.nvd: Is a directory"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        platform::headless::reset();
        const int status = NIVRAGUIMOD::BATCHFIT(program(), name, "report.txt");
        EXPECT_EQ(status, 1);
        ASSERT_EQ(platform::headless::modalTexts().size(), 1u);
        EXPECT_EQ(platform::headless::modalTexts()[0], toolkit::detail::formatAlertText(text));
        EXPECT_FALSE(fs::exists("report.txt"));
    }
}

// A batch fit takes the program's own 20000 samples: a thin sample's warning
// (gev_thin_limits: 1-in-100 limits with a Monte Carlo error of about 11 %)
// sends the user to the program's windows for the count it advises.
TEST_F(BatchFitTest, AThinSampleIsToldTheWindowsTakeMoreSamples) {
    fs::copy_file(NIVRA_TEST_SOURCE_DIR "/engine/data/gev_thin_limits.nvd", "data.nvd");
    EXPECT_EQ(NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt"), 1);
    ASSERT_EQ(platform::headless::modalTexts().size(), 1u);
    EXPECT_EQ(platform::headless::modalTexts()[0],
              toolkit::detail::formatAlertText(engine_run::evenLines(
                  "The results rest on an effective sample of 9018 of the 20000 importance "
                  "samples: the 1-in-100 flood's 90% limits carry a Monte Carlo standard error of "
                  "about 11%.&Fit again with 300000 parameter samples in the program's windows "
                  "(Edit data).")));
    // The help says so, and lists no skew warning among a batch fit's: that
    // needs the long report, which a batch fit does not write.
    const std::string help = testing_support::helpWords();
    EXPECT_NE(help.find("A batch fit takes 20000 samples: it says \"Fit again with M parameter "
                        "samples in the program's windows (Edit data).\""),
              std::string::npos);
    EXPECT_EQ(help.find("a skew beyond 2"), std::string::npos);
}

// The help's batch paragraph lists the warnings a batch fit ends with as the
// README does, word for word: among them the ridge the sample did not
// settle on.
TEST(BatchFitTexts, TheHelpListsTheWarningsTheReadmeLists) {
    // The list in the paragraph of the exit statuses.
    const auto listIn = [](const std::string& words) {
        const std::string from = "a fit that ends with a warning (";
        const std::string to = "; the results stay in the report";
        const std::size_t start = words.find(from, words.find("xit status is 0"));
        const std::size_t end = words.find(to, start);
        if (start == std::string::npos || end == std::string::npos) return std::string();
        return words.substr(start + from.size(), end - start - from.size());
    };
    const std::string readme = listIn(testing_support::readmeWords());
    ASSERT_NE(readme.find("a sample that did not settle on the posterior's ridge"),
              std::string::npos)
        << readme;
    EXPECT_EQ(listIn(testing_support::helpWords()), readme);
}

std::string lastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// A fit whose values do not fit the report's columns (an LH Gumbel fit of
// flows of a few 1E+08: moments, parameters and quantiles in 10 columns)
// says so at the end of the report and on standard error, and the batch fit
// does not end as a success.
TEST_F(BatchFitTest, AsterisksInTheReportFailTheBatchFit) {
    fs::copy_file(NIVRA_TEST_SOURCE_DIR "/app/data/lh_gumbel_wide_flows.nvd", "data.nvd");
    ::testing::internal::CaptureStderr();
    const int status = NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt");
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string note =
        "Values too wide for their columns were printed as asterisks in: "
        "L moments; parameters; quantiles";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(lastLine("report.txt"), " " + note);
    EXPECT_NE(said.find(note + "\n"), std::string::npos) << said;
}

// The "1 in Y" and the flood of each row of the report's quantile table.
std::vector<std::pair<double, double>> quantileRows(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && !line.starts_with("  AEP 1 in Y    Exp parameter")) {
    }
    std::getline(in, line);  // the sub-header
    std::getline(in, line);  // the rule
    std::vector<std::pair<double, double>> rows;
    while (std::getline(in, line) && line.find_first_not_of(' ') != std::string::npos) {
        std::istringstream fields(line);
        double period = 0, flood = 0;
        fields >> period >> flood;
        rows.emplace_back(period, flood);
    }
    return rows;
}

// A report whose quantile table holds no row is no result: Port Pirie's sea
// levels negated, as a GEV, have no flood above zero, and a row is written
// only for a positive flood. The batch fit says so on standard error and ends
// with 1. Rows left out where only the frequent floods are not above zero
// leave a result: the levels less 4 m have a median of -0.04 m and two
// thirds of them below +0.06 m (sample quantiles of the series), so the rows
// run from 1 in 3 to 1 in 100000.
TEST_F(BatchFitTest, AQuantileTableWithoutARowFailsTheBatchFit) {
    struct Case {
        const char* fixture;
        int status;
        double firstPeriod;
    };
    const Case cases[] = {
        {"gev_all_negative.nvd", 1, 0.0},
        {"gev_partly_negative.nvd", 0, 3.0},
    };
    const std::string note =
        "Every flood quantile of the fit is zero or negative: the report's quantile table, which "
        "lists positive floods only, holds no row.\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        platform::headless::reset();
        NIVRAFILENAMES::EngineOutputFiles = saved_;  // each run adds the program's folder
        fs::remove("data.nvd");
        fs::remove("report.txt");
        fs::copy_file(std::string(NIVRA_TEST_SOURCE_DIR "/engine/data/") + c.fixture, "data.nvd");
        ::testing::internal::CaptureStderr();
        const int status = NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(said, c.status == 0 ? "" : note);
        EXPECT_TRUE(platform::headless::modalTexts().empty());
        const auto rows = quantileRows("report.txt");
        if (c.firstPeriod == 0.0) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().first, c.firstPeriod);
        EXPECT_EQ(rows.back().first, 100000.0);
        for (const auto& [period, flood] : rows) EXPECT_GT(flood, 0.0) << "1 in " << period;
    }
    // The help gives the text among a batch fit's ends, and the README's list
    // names this end and not the skew warning, which a batch fit never gives.
    EXPECT_NE(testing_support::helpWords().find(note.substr(0, note.size() - 1)),
              std::string::npos);
    const std::string readme = testing_support::readmeWords();
    EXPECT_NE(readme.find("a report whose quantile table holds no row"), std::string::npos);
    EXPECT_EQ(readme.find("a skew beyond 2"), std::string::npos);
}

// A file no editor has seen is refused for a value that the fit's reader
// refuses or the report cannot print, with the text after the file and the
// record, before the fit; nothing is written. The data editor's own ranges
// are not the fit's: a zero threshold beyond the page "General"'s 10, or
// below 0, is fitted (the log-normal model, global search).
TEST_F(BatchFitTest, OnlyValuesTheFitOrItsReportCannotTakeAreRefused) {
    struct Case {
        int record;
        const char* text;
        const char* alert;
    };
    const Case cases[] = {
        {4, "    1    2  0.1000000E+04    1    0    0  0.1000000E+03", ""},
        {4, "    1    2 -0.1000000E+01    1    0    0  0.1000000E+03", ""},
        {9, " 0.1320000E+04    0 -1",
         "NIVRA data file \"data.nvd\", record 9 (gauged value 1):&The year of Gauged value 1 is "
         "-1: years run from 0 to 9999.&Correct it in the data editor."},
        {9, " 0.1320000E+04    0 9999", ""},  // the largest year the report prints
        {9, " 0.1320000E+04    0 10000",
         "NIVRA data file \"data.nvd\", record 9 (gauged value 1):&The year of Gauged value 1 is "
         "10000: years run from 0 to 9999.&Correct it in the data editor."},
    };
    std::ifstream fixture(NIVRA_TEST_SOURCE_DIR "/engine/data/lh_fixture.nvd");
    std::vector<std::string> lines;
    for (std::string line; std::getline(fixture, line);) lines.push_back(line);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::headless::reset();
        NIVRAFILENAMES::EngineOutputFiles = saved_;  // each run adds the program's folder
        std::vector<std::string> edited = lines;
        edited[c.record - 1] = c.text;
        std::ofstream data("data.nvd", std::ios::trunc);
        for (const std::string& line : edited) data << line << '\n';
        data.close();
        fs::remove("report.txt");
        const int status = NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt");
        if (*c.alert == '\0') {
            EXPECT_EQ(status, 0) << (platform::headless::modalTexts().empty()
                                         ? std::string()
                                         : platform::headless::modalTexts()[0]);
            EXPECT_TRUE(fs::exists("report.txt"));
            continue;
        }
        EXPECT_EQ(status, 1);
        ASSERT_EQ(platform::headless::modalTexts().size(), 1u);
        EXPECT_EQ(platform::headless::modalTexts()[0], toolkit::detail::formatAlertText(c.alert));
        EXPECT_FALSE(fs::exists("report.txt"));
    }
}

// The lines of a fixture, with records replaced (a text holding line ends
// puts more records in the place of one).
std::string edited(const std::string& fixture,
                   const std::vector<std::pair<int, std::string>>& edits) {
    std::ifstream in(fixture);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const auto& [record, text] : edits) lines.at(static_cast<std::size_t>(record - 1)) = text;
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

int BatchFitTest::fitEdited(const std::string& fixture,
                            const std::vector<std::pair<int, std::string>>& edits) {
    platform::headless::reset();
    NIVRAFILENAMES::EngineOutputFiles = saved_;  // each run adds the program's folder
    std::ofstream("data.nvd", std::ios::trunc) << edited(fixture, edits);
    fs::remove("report.txt");
    return NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt");
}

// Rating option 2, by default with one group of CV 0.1 (the records of
// option, group count and each group's CV and bound replace record 7): every
// value (records 9 to 16) and the censored record carry a group, the values'
// groups as given.
// The fixture's gauged flows (records 9 to 16, 1981 to 1988).
const char* const kFlows[] = {"0.1320000E+04", "0.8450000E+03", "0.2210000E+04", "0.5120000E+03",
                              "0.9730000E+03", "0.1650000E+04", "0.3880000E+03", "0.1105000E+04"};

std::vector<std::pair<int, std::string>> withErrorGroups(
    const std::vector<int>& groups,
    const std::string& ratingRecords = "    2\n    1\n 0.1000000E+00 0.0000000E+00") {
    std::vector<std::pair<int, std::string>> edits{{7, ratingRecords}};
    for (int i = 0; i < 8; ++i)
        edits.emplace_back(9 + i, " " + std::string(kFlows[i]) + "    " +
                                      std::to_string(groups[i]) + "    0 " +
                                      std::to_string(1981 + i));
    edits.emplace_back(18, " 0.3000000E+04           1           9        1970        1979    1");
    return edits;
}

// Two error groups of the given CVs, group 2 from 1000.
std::vector<std::pair<int, std::string>> twoGroups(const std::string& cv1, const std::string& cv2) {
    return withErrorGroups({2, 1, 2, 1, 1, 2, 1, 2},
                           "    2\n    2\n " + cv1 + " 0.0000000E+00\n " + cv2 + " 0.1000000E+04");
}

std::vector<std::pair<int, std::string>> withSettings(
    std::vector<std::pair<int, std::string>> edits, const std::string& settings) {
    edits.emplace_back(4, settings);
    return edits;
}

// The first `excluded` of the fixture's flows left out of the fit.
std::vector<std::pair<int, std::string>> excludingTheFirst(int excluded) {
    std::vector<std::pair<int, std::string>> edits;
    for (int i = 0; i < excluded; ++i)
        edits.emplace_back(9 + i,
                           " " + std::string(kFlows[i]) + "    1 " + std::to_string(1981 + i));
    return edits;
}

// The log-normal model with a zero threshold of 10 and every flow at or below
// it (10 down to 3), the censored threshold 30, under the inference method.
std::vector<std::pair<int, std::string>> allAtOrBelowTheZeroThreshold(int inferenceMethod) {
    std::vector<std::pair<int, std::string>> edits{
        {4, "    1    1  0.1000000E+02    " + std::to_string(inferenceMethod) +
                "    0    0  0.1000000E+03"},
        {18, " 0.3000000E+02           1           9        1970        1979"}};
    for (int i = 0; i < 8; ++i)
        edits.emplace_back(9 + i, textio::format("(E14.7,2I5)", {10.0 - i, 0, 1981 + i}));
    return edits;
}

// A batch fit refuses what the fit cannot take (what its reader cannot read
// or would stop on, what would stop the fit or print asterisks), with the
// screens' texts after the data file and its record: a file refused is not
// fitted, and nothing is written. The fixture: a Gumbel fit of 8 flows
// (records 9 to 16, 1981 to 1988) and one censored record (record 18:
// 1970-1979 above 3000 once).
TEST_F(BatchFitTest, WhatTheFitCannotTakeIsRefusedWithFileAndRecord) {
    const std::string fixture = NIVRA_TEST_SOURCE_DIR "/app/data/batch_checks.nvd";
    const std::string file = "NIVRA data file \"data.nvd\"";
    struct Case {
        const char* why;
        std::vector<std::pair<int, std::string>> edits;
        std::string alert;  // empty: fitted
    };
    const std::vector<Case> cases = {
        {"the fixture as it stands", {}, ""},
        {"a version field that is no number",
         {{1, "NIVRA data file  3l0"}},
         file + ", record 1:&NIVRA file does not have a version number on the first line of the "
                "data file"},
        {"a gauged value the report cannot print",
         {{10, " 0.1320000E+10    0 1982"}},
         file + ", record 10 (gauged value 2):&Gauged value 2 (year 1982) is 1.32E+09: the report "
                "prints values from -99999999.99 to 999999999.99.&Correct it in the data editor."},
        {"a threshold the report cannot print",
         {{18, " 0.3000000E+10           1           9        1970        1979"}},
         file + ", record 18 (censored record 1):&The threshold of censored record 1 is 3E+09: "
                "the report prints values from -99999999.99 to 999999999.99.&Correct it in the "
                "data editor."},
        {"a threshold below every flow with no year below it",
         {{18, " 0.1000000E+03           1           0        1970        1970"}},
         file + ", record 18 (censored record 1):&Censored record 1 has no plotting position: "
                "its threshold is below every uncensored gauged flow and no record at or below "
                "it has years below.&Raise the threshold or enter years below it (page "
                "\"Censoring of observed values\")."},
        // The fit takes a file whatever its label, so the checks do too.
        {"a misspelt label: fitted", {{1, "NIVRA dtaa file  310"}}, ""},
        {"a misspelt label and a threshold below every flow with no year below it (the checks "
         "were passed by, and the fit stopped: \"Rank < 1\")",
         {{1, "NIVRA dtaa file  310"},
          {18, " 0.1000000E+03           1           0        1970        1970"}},
         file + ", record 18 (censored record 1):&Censored record 1 has no plotting position: "
                "its threshold is below every uncensored gauged flow and no record at or below "
                "it has years below.&Raise the threshold or enter years below it (page "
                "\"Censoring of observed values\")."},
        {"a threshold above every flow with none above it, and a lower record with a year "
         "above (the fit stopped: \"Rank > n\")",
         {{17, "    2  10.00   0.50  50.00    0 -0.100000E+01"},
          {18,
           " 0.3000000E+04           0          10        1970        1979\n"
           " 0.1000000E+04           1           0        1969        1969"}},
         ""},
        {"every flow at or below the log-normal zero threshold", allAtOrBelowTheZeroThreshold(1),
         file + ", record 4 (the settings):&Every uncensored gauged flow is at or below the zero "
                "threshold of 10: the fit needs one above it.&Lower the zero threshold on the "
                "page \"General\" of the data editor."},
        {"the same under inference method 3, which the fit takes as Bayesian",
         allAtOrBelowTheZeroThreshold(3),
         file + ", record 4 (the settings):&Every uncensored gauged flow is at or below the zero "
                "threshold of 10: the fit needs one above it.&Lower the zero threshold on the "
                "page \"General\" of the data editor."},
        {"rating option 3", {{7, "    3"}}, file + ", record 7:&Illegal rating error option 3"},
        // The fit's reader stops on a coefficient above 10 under either option.
        {"a CV of 11 under rating option 2",
         withErrorGroups({1, 1, 1, 1, 1, 1, 1, 1}, "    2\n    1\n 0.1100000E+02 0.0000000E+00"),
         file + ", record 9:&CV cannot exceed 10"},
        // Group 1's bound has no field in the editor, but is written back and
        // printed in the verbose report.
        {"the rated lower bound of group 1 beyond what the report prints",
         withErrorGroups({1, 1, 1, 1, 1, 1, 1, 1}, "    2\n    1\n 0.1000000E+00 0.2000000E+10"),
         file + ", record 9 (error group 1):&The rated lower bound of error group 1 is 2E+09: "
                "the report prints values from -99999999.99 to 999999999.99.&The data editor "
                "has no field for it: correct it in the data file, after the coefficient of "
                "variation of error group 1."},
        {"search method 3",
         {{4, "    3    3  0.0000000E+00    1    0    0  0.1000000E+03"}},
         file + ", record 4 (the settings):&The search method is 3: it must be 1 (quasi-Newton "
                "gradient search) or 2 (global probabilistic search).&The data editor has no "
                "field for it: correct it in the data file, after the probability model."},
        {"search method 3 under inference method 0, which the fit takes as Bayesian",
         {{4, "    3    3  0.0000000E+00    0    0    0  0.1000000E+03"}},
         file + ", record 4 (the settings):&The search method is 3: it must be 1 (quasi-Newton "
                "gradient search) or 2 (global probabilistic search).&The data editor has no "
                "field for it: correct it in the data file, after the probability model."},
        {"search method 3 under LH moments, which make no search",
         {{4, "    3    3  0.0000000E+00    2    0    0  0.1000000E+03"}},
         ""},
        {"a used value in error group 2 of 1", withErrorGroups({1, 2, 1, 1, 1, 1, 1, 1}),
         file + ", record 12 (gauged value 2):&Illegal gauged CV group"},
        // The Gumbel fit of one flow gives no result, and of none.
        {"7 of 8 values excluded, no prior", excludingTheFirst(7),
         file + ":&There are fewer than 2 uncensored gauged flows above the threshold.&"
                "Calibration is not allowed"},
        // The GEV fit of 3 flows gives no result.
        {"5 of 8 values excluded, GEV, no prior",
         withSettings(excludingTheFirst(5),
                      "    4    1  0.0000000E+00    1    0    0  0.1000000E+03"),
         file + ":&There are fewer than 4 uncensored gauged flows above the threshold.&"
                "Calibration is not allowed"},
        {"LH moments of 8 equal flows",
         {{4, "    3    1  0.0000000E+00    2    0    0  0.1000000E+03"},
          {9, " 0.1000000E+04    0 1981"},
          {10, " 0.1000000E+04    0 1982"},
          {11, " 0.1000000E+04    0 1983"},
          {12, " 0.1000000E+04    0 1984"},
          {13, " 0.1000000E+04    0 1985"},
          {14, " 0.1000000E+04    0 1986"},
          {15, " 0.1000000E+04    0 1987"},
          {16, " 0.1000000E+04    0 1988"}},
         file + ":&LH moments: all gauged flows are equal, so no model can be fitted"},
        {"a prior block that cannot be read, which the editor would take as no prior",
         {{26, "  abc"}},
         "Cannot read record 26 of NIVRA data file \"data.nvd\""},
        {"a prior value of 1E+16",
         {{25, "  0.1000000E+01  0.1000000E+17"}},
         file + ", record 25 (prior of the Log Pearson III model):&A prior value of the Log "
                "Pearson III model is 1E+16: the fit takes values up to 1E+15 in size.&Correct "
                "it in the data editor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const int status = fitEdited(fixture, c.edits);
        const auto& shown = platform::headless::modalTexts();
        if (c.alert.empty()) {
            EXPECT_EQ(status, 0) << (shown.empty() ? std::string() : shown[0]);
            EXPECT_TRUE(fs::exists("report.txt"));
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(shown.size(), 1u);
        if (shown.empty()) continue;
        EXPECT_LE(c.alert.size(), 350u) << "the alert would cut the text";
        EXPECT_EQ(shown[0], toolkit::detail::formatAlertText(c.alert));
        EXPECT_FALSE(fs::exists("report.txt"));
    }
}

// The LH fixture with these settings and gauged flows (no censored record).
std::string flowsFile(int model, int search, int inference, const std::vector<double>& flows) {
    std::ifstream in(NIVRA_TEST_SOURCE_DIR "/engine/data/lh_fixture.nvd");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const int count = std::stoi(lines.at(7));
    lines[3] =
        textio::format("(2I5,E15.7,3I5,E15.7)", {model, search, 0.0, inference, -1, 0, 100.0});
    lines[7] = textio::format("(I5)", {static_cast<int>(flows.size())});
    std::vector<std::string> values;
    for (std::size_t i = 0; i < flows.size(); ++i)
        values.push_back(textio::format("(E14.7,2I5)", {flows[i], 0, 1981 + static_cast<int>(i)}));
    lines.erase(lines.begin() + 8, lines.begin() + 8 + count);
    lines.insert(lines.begin() + 8, values.begin(), values.end());
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

int BatchFitTest::fitFlows(int model, int search, int inference, const std::vector<double>& flows) {
    return fitText(flowsFile(model, search, inference, flows));
}

int BatchFitTest::fitText(const std::string& text) {
    platform::headless::reset();
    NIVRAFILENAMES::EngineOutputFiles = saved_;  // each run adds the program's folder
    std::ofstream("data.nvd", std::ios::trunc) << text;
    fs::remove("report.txt");
    return NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt");
}

// A row of a table of fits of gauged flows (fitFlows's codes and flows) and
// the alert its fit ends with: empty when it fits.
struct FlowsFit {
    const char* why;
    int model, search, inference;
    std::vector<double> flows;
    std::string alert;
};

// How a fit of a table's row ended, against the row: a result (status 0)
// when it expects no alert, else status 1 and exactly one alert, returned.
std::optional<std::string> alertOfFit(int status, bool alertExpected) {
    const auto& shown = platform::headless::modalTexts();
    if (!alertExpected) {
        EXPECT_EQ(status, 0) << (shown.empty() ? std::string() : shown[0]);
        return std::nullopt;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(shown.size(), 1u);
    if (shown.size() != 1u) return std::nullopt;
    return shown[0];
}

// A fixture of the engine's tests (without error groups) with its model and
// search set and every gauged flow and censored threshold times a factor.
std::string scaledFixture(const std::string& name, int model, int search, double factor) {
    std::ifstream in(NIVRA_TEST_SOURCE_DIR "/engine/data/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.at(3) = textio::format("(2I5)", {model, search}) + lines[3].substr(10);
    const auto scale = [&](std::string& line) {
        line =
            textio::format("(E14.7)", {std::stod(line.substr(0, 14)) * factor}) + line.substr(14);
    };
    const int count = std::stoi(lines.at(7));
    for (int i = 8; i < 8 + count; ++i) scale(lines.at(i));
    const int censored = std::stoi(lines.at(8 + count).substr(0, 5));
    for (int i = 9 + count; i < 9 + count + censored; ++i) scale(lines.at(i));
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

// The smallest data files of each floating-point stop found (exit 70 before):
// each now ends with exit 1 and a message saying what in the data cannot be
// fitted and what to try, or with a result.
TEST_F(BatchFitTest, TheSmallestFloatingPointStopsEndInAMessageOrAResult) {
    const std::string file = "NIVRA data file \"data.nvd\"";
    const std::vector<double> five = {1.000000e-3, 1.000003e-3, 1.000001e-3, 1.000002e-3,
                                      1.000000e-3};
    std::vector<double> sevenZeros(7, 0.0), thirtyFourZeros(34, 0.0);
    sevenZeros.push_back(179000.0);
    thirtyFourZeros.push_back(179000.0);
    std::vector<double> tinySevenZeros(7, 0.0);
    tinySevenZeros.push_back(1e-9);
    const std::string allButEqual =
        "Modified Newton search failed: the gauged flows, from 1.000000E-03 to 1.000003E-03, "
        "differ only in their last digits.&This search cannot fit flows that are all but equal: "
        "check the data.";
    const std::string tooSmall =
        "Modified Newton search failed: the gauged flows, from 0.000000E+00 to 1.000000E-09, are "
        "too small for its steps.&Enter them in a smaller unit, so that they are larger numbers, "
        "the largest at least 10 above the smallest.";
    const std::string lastIsOne =
        file +
        ":&LH moments: all gauged flows but the largest are equal, so the L skewness is "
        "1, which no Generalised Pareto has: choose another model";
    const FlowsFit cases[] = {
        // Overflow in the minimiser's step (its gradient past 1e159).
        {"Gumbel, quasi-Newton, five flows in the seventh digit", 3, 1, 1, five, allButEqual},
        {"Gumbel, quasi-Newton, seven zeros and a flow of 1E-09", 3, 1, 1, tinySevenZeros,
         tooSmall},
        {"Gumbel, LH moments, the same five flows", 3, 1, 2, five, ""},
        // Invalid operation in the check before the fit (0/0 at k = -1).
        {"generalised Pareto, LH moments, seven zeros and one flow", 5, 1, 2, sevenZeros,
         lastIsOne},
        {"generalised Pareto, LH moments, 34 zeros and one flow", 5, 1, 2, thirtyFourZeros,
         lastIsOne},
        {"Gumbel, LH moments, seven zeros and one flow", 3, 1, 2, sevenZeros, ""},
    };
    for (const FlowsFit& c : cases) {
        SCOPED_TRACE(c.why);
        const auto alert =
            alertOfFit(fitFlows(c.model, c.search, c.inference, c.flows), !c.alert.empty());
        if (alert) {
            EXPECT_EQ(*alert, toolkit::detail::formatAlertText(c.alert));
        }
    }
}

// The LH fixture's 30 gauged flows, 1320 first.
std::vector<double> lhFixtureFlows() {
    std::ifstream in(NIVRA_TEST_SOURCE_DIR "/engine/data/lh_fixture.nvd");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<double> thirty;
    for (int i = 8; i < 38; ++i) thirty.push_back(std::stod(lines.at(i).substr(0, 14)));
    return thirty;
}

// The flows, each times factor.
std::vector<double> times(std::vector<double> flows, double factor) {
    for (double& q : flows) q *= factor;
    return flows;
}

// The 1-in-100 row of report.txt: the expected flood, its limits, the mean
// and standard deviation of its log10; empty when there is none.
std::vector<double> hundredYearRow() {
    std::ifstream report("report.txt");
    for (std::string line; std::getline(report, line);) {
        std::istringstream fields(line);
        std::string period;
        std::vector<double> row(5);
        if (fields >> period && period == "100.000" &&
            fields >> row[0] >> row[1] >> row[2] >> row[3] >> row[4])
            return row;
    }
    return {};
}

double hundredYearFlood() {
    const std::vector<double> row = hundredYearRow();
    return row.empty() ? -1.0 : row[0];
}

// Each stop of the quasi-Newton search says only what helps with such flows,
// and what it says helps: flows that are tiny numbers, or (after a result
// worse than the start) less than 10 apart, fit once entered in a smaller
// unit in which the largest is at least 10 above the smallest, and give the
// series' own result there; flows that differ only in their last digits fit
// in no unit and by neither search, so only the data can be checked; on other
// flows "Cannot find lower point" is followed by the global search, which
// fits them. The series is the LH fixture's 30 gauged flows, 388 to 3520,
// times a factor.
TEST_F(BatchFitTest, TheQuasiNewtonStopsSayWhatHelpsAndItDoes) {
    const std::vector<double> thirty = lhFixtureFlows();
    ASSERT_EQ(thirty.front(), 1320.0);
    ASSERT_EQ(thirty.back(), 865.0);
    const std::vector<double> five = {1.0, 1.000003, 1.000001, 1.000002, 1.0};
    std::vector<double> sevenZeros(7, 0.0);
    sevenZeros.push_back(1e-9);
    const std::string lowerPoint = "uncmnd warning -- info = 3: Cannot find lower point&";
    const std::string worse = "Modified Newton search failed. Try global probabilistic search.&";
    const std::string smallerUnit =
        "enter them in a smaller unit, so that they are larger numbers, the largest at least 10 "
        "above the smallest.";
    const std::string enterSmaller = " are tiny numbers: " + smallerUnit;
    const std::string notFitted = "not fitted";  // any message
    struct Case {
        const char* why;
        int model, search;
        std::vector<double> flows;
        std::string alert;  // empty: fitted
        double factor = 0;  // fitted: the factor, to compare with the flows' own fit
    };
    const Case cases[] = {
        // Tiny numbers.
        {"Gumbel, quasi-Newton, times 1e-12: numbers past a double's range", 3, 1,
         times(thirty, 1e-12),
         "Modified Newton search failed: the gauged flows, from 3.880000E-10 to 3.520000E-09, "
         "are too small for its steps.&Enter them in a smaller unit, so that they are larger "
         "numbers, the largest at least 10 above the smallest."},
        {"Gumbel, quasi-Newton, times 1e-9: no lower point", 3, 1, times(thirty, 1e-9),
         lowerPoint + "The gauged flows, from 3.880000E-07 to 3.520000E-06," + enterSmaller},
        {"log-Pearson III, quasi-Newton, times 1e-8: no lower point", 2, 1, times(thirty, 1e-8),
         lowerPoint + "The gauged flows, from 3.880000E-06 to 3.520000E-05," + enterSmaller},
        {"GEV, quasi-Newton, times 1e-8: a result worse than the start", 4, 1, times(thirty, 1e-8),
         worse + "The gauged flows, from 3.880000E-06 to 3.520000E-05," + enterSmaller},
        {"GEV, quasi-Newton, times 1e-5: the same, flows less than 10 apart", 4, 1,
         times(thirty, 1e-5),
         worse + "The gauged flows, from 3.880000E-03 to 3.520000E-02, are less than 10 apart: " +
             smallerUnit},
        {"the advice taken: Gumbel, times 1e-2, the largest 31.3 above the smallest", 3, 1,
         times(thirty, 1e-2), "", 1e-2},
        {"the advice taken: log-Pearson III, times 1e-2", 2, 1, times(thirty, 1e-2), "", 1e-2},
        {"the advice taken: GEV, times 1e-2", 4, 1, times(thirty, 1e-2), "", 1e-2},
        {"the advice taken: seven zeros and a flow of 1E-09 times 1e10", 3, 1,
         times(sevenZeros, 1e10), ""},
        // Flows that differ only in their last digits.
        {"Gumbel, quasi-Newton, five flows in the seventh digit times 100", 3, 1,
         times(five, 100.0),
         lowerPoint + "The gauged flows, from 1.000000E+02 to 1.000003E+02, differ only in "
                      "their last digits: check the data."},
        {"the same by the global search", 3, 2, times(five, 100.0), notFitted},
        {"the same in a unit 1000 times smaller", 3, 1, times(five, 1e5), notFitted},
        {"the same in a unit 1000 times larger", 3, 1, times(five, 0.1), notFitted},
        // Other flows.
        {"Gumbel, quasi-Newton, times 1e-6: no lower point", 3, 1, times(thirty, 1e-6),
         lowerPoint + "Try global probabilistic search."},
        {"the advice taken: the global search", 3, 2, times(thirty, 1e-6), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const int status = fitFlows(c.model, c.search, 1, c.flows);
        const auto& shown = platform::headless::modalTexts();
        if (c.alert.empty()) {
            EXPECT_EQ(status, 0) << (shown.empty() ? std::string() : shown[0]);
            if (c.factor == 0) continue;
            // The series' own result, in the unit entered: the 1-in-100 flood
            // within the rounding of its printed digits and the search's
            // tolerance (0.5 %; the three fits at 1 and 1e-2 agree to 0.01 %).
            const double scaled = hundredYearFlood() / c.factor;
            ASSERT_EQ(fitFlows(c.model, c.search, 1, thirty), 0);
            EXPECT_NEAR(scaled, hundredYearFlood(), 0.005 * hundredYearFlood());
            continue;
        }
        EXPECT_EQ(status, 1);
        ASSERT_EQ(shown.size(), 1u);
        if (c.alert == notFitted) continue;
        EXPECT_LE(c.alert.size(), 256u) << "the run would cut the text";
        EXPECT_EQ(shown[0], toolkit::detail::formatAlertText(c.alert));
        // The report ends with the same words, a line for each line of the alert.
        std::ifstream reportFile("report.txt");
        const std::string report((std::istreambuf_iterator<char>(reportFile)),
                                 std::istreambuf_iterator<char>());
        std::string ending = c.alert;
        for (std::size_t at = ending.find('&'); at != std::string::npos; at = ending.find('&', at))
            ending.replace(at, 1, "\n ");
        EXPECT_TRUE(report.ends_with(" Run stopped before its results: " + ending + "\n"))
            << report;
    }
}

// A fit whose most probable parameters (or, where the pull drove the mode
// away, the starting values) lie outside a soft range of the model's
// parameters by more than a negligible penalty ends with a warning naming the
// parameter, the range and the unit that helps: its results are printed, the
// report ends with the warning, the batch fit fails. In the unit it names the
// flows give their own result. The series: the LH fixture's 30 flows (mean of
// ln flow 6.84), and Back Creek with its censored records (8.64), times a
// factor.
TEST_F(BatchFitTest, ASoftRangeThatPullsTheFitIsWarnedOf) {
    const std::vector<double> thirty = lhFixtureFlows();
    const auto thirtyTimes = [&](int model, int search, double factor) {
        return flowsFile(model, search, 1, times(thirty, factor));
    };
    const auto backCreekTimes = [](int model, int search, double factor) {
        return scaledFixture("backcreek_gev.nvd", model, search, factor);
    };
    const auto ending = [](std::string text) {
        for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at))
            text.replace(at, 1, "\n          ");
        return "\n WARNING: " + text + "\n";
    };
    // The unit named is also one in which the largest flow is at least 10
    // above the smallest, as the help asks, for every value in flow units.
    const std::string everyValue =
        "&Enter the flows and every other value in flow units (censored and zero thresholds, "
        "anchor flow, prior) in a unit ";
    struct Case {
        const char* why;
        std::function<std::string(int, int, double)> file;
        int model, search;
        double factor;
        std::string warning;  // empty: none, and the flows' own result
    };
    const Case cases[] = {
        {"log-Pearson III, quasi-Newton, 30 flows times 1e-6: the mode's mean below -5",
         thirtyTimes, 2, 1, 1e-6,
         "The most probable mean of ln flow, -5.165, is below -5, where a soft range pulls the "
         "fit: the results are biased." +
             everyValue + "10000 times smaller."},
        // 100 times smaller brings the mean inside its range, the flows 0.31
        // apart; 10000 times, 31.
        {"the unit it names", thirtyTimes, 2, 1, 1e-2, ""},
        {"log-normal, global search, times 1e-25: the mode's mean below -50", thirtyTimes, 1, 2,
         1e-25,
         "The most probable mean of ln flow, -50.52, is below -50, where a soft range pulls the "
         "fit: the results are biased." +
             everyValue + "10^23 times smaller."},
        {"the unit it names", thirtyTimes, 1, 2, 1e-2, ""},
        {"Gumbel, quasi-Newton, times 1e-5: a scale below 0.01, whose pull is negligible",
         thirtyTimes, 3, 1, 1e-5, ""},
        // The search ends at a mean of -1.6 with a skew of 3.8, where no range
        // pulls: the flows' own moments do. The report holds asterisks too,
        // which standard error names.
        {"log-Pearson III, quasi-Newton, Back Creek times 1e-12: the starting values' mean",
         backCreekTimes, 2, 1, 1e-12,
         "The starting mean of ln flow, -18.98, is below -5, where a soft range pulls the "
         "fit: the results are biased." +
             everyValue + "10^9 times smaller."},
        {"the unit it names", backCreekTimes, 2, 1, 1e-3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const int status = fitText(c.file(c.model, c.search, c.factor));
        const auto& shown = platform::headless::modalTexts();
        std::ifstream reportFile("report.txt");
        const std::string report((std::istreambuf_iterator<char>(reportFile)),
                                 std::istreambuf_iterator<char>());
        EXPECT_NE(report.find("  AEP 1 in Y    Exp parameter"), std::string::npos);
        if (c.warning.empty()) {
            EXPECT_EQ(status, 0) << (shown.empty() ? std::string() : shown[0]);
            EXPECT_EQ(report.find("WARNING"), std::string::npos);
            // The flows' own result: the mean log10 of the 1-in-100 flood,
            // printed to 4 decimals, as in the unit of the file (the global
            // search's moves by 2e-4 between units).
            const std::vector<double> scaled = hundredYearRow();
            ASSERT_EQ(fitText(c.file(c.model, c.search, 1.0)), 0);
            const std::vector<double> own = hundredYearRow();
            ASSERT_EQ(scaled.size(), 5u);
            ASSERT_EQ(own.size(), 5u);
            EXPECT_NEAR(scaled[3] - std::log10(c.factor), own[3], 5e-4);
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(shown.size(), 1u);
        if (shown.size() != 1u) continue;
        EXPECT_LE(c.warning.size(), 256u) << "the run would cut the text";
        // First, before any warning of the sample's size, in even lines in
        // the alert and the report alike.
        const std::string even = engine_run::evenLines(c.warning);
        EXPECT_TRUE(shown[0].starts_with(toolkit::detail::formatAlertText(even))) << shown[0];
        EXPECT_NE(report.find(ending(even)), std::string::npos) << report;
    }
}

// Flows far smaller than any recorded at a site pass the range of a double: a
// Bayesian fit of the Gumbel, GEV and generalised Pareto in the cube of their
// spread in its starting skew, an LH-moment fit of them in the correlations
// of its bootstrap, each a floating-point fault (exit 70) unguarded. Each fit
// of such flows ends with exit 1 and the unit that helps, which its report
// ends with too; the log models fitted by LH moments, in logs, still fit them. The
// series is the LH fixture's 30 gauged flows, 388 to 3520, times a factor.
TEST_F(BatchFitTest, FlowsTooSmallToBeFittedSayWhichUnitHelps) {
    const std::vector<double> thirty = lhFixtureFlows();
    ASSERT_EQ(thirty.front(), 1320.0);
    const std::string tooSmall =
        " are too small to be fitted: enter them in a smaller unit, so that they are larger "
        "numbers, the largest at least 10 above the smallest.";
    const std::string notThisText = "any other";  // not fitted, and not for their size
    const FlowsFit cases[] = {
        {"Gumbel, quasi-Newton, times 1e-120", 3, 1, 1, times(thirty, 1e-120),
         "The gauged flows, from 3.880000E-118 to 3.520000E-117," + tooSmall},
        {"GEV, global search, times 1e-120", 4, 2, 1, times(thirty, 1e-120),
         "The gauged flows, from 3.880000E-118 to 3.520000E-117," + tooSmall},
        {"generalised Pareto, quasi-Newton, times 1e-300", 5, 1, 1, times(thirty, 1e-300),
         "The gauged flows, from 3.880000E-298 to 3.520000E-297," + tooSmall},
        // Below 1.5e-154 their logarithms are all one number, which the check
        // of equal flows would take for flows without spread.
        {"log-normal, global search, times 1e-200", 1, 2, 1, times(thirty, 1e-200),
         "The gauged flows, from 3.880000E-198 to 3.520000E-197," + tooSmall},
        {"GEV, LH moments, the best shift, times 1e-170", 4, 1, 2, times(thirty, 1e-170),
         "LH moments: the gauged flows, from 3.880000E-168 to 3.520000E-167," + tooSmall},
        {"generalised Pareto, LH moments, times 1e-300", 5, 1, 2, times(thirty, 1e-300),
         "LH moments: the gauged flows, from 3.880000E-298 to 3.520000E-297," + tooSmall},
        {"log-Pearson III, LH moments, times 1e-300", 2, 1, 2, times(thirty, 1e-300), ""},
        {"Gumbel, quasi-Newton, times 1e-50: the largest above the bound", 3, 1, 1,
         times(thirty, 1e-50), notThisText},
        {"the advice taken: GEV, LH moments, times 1e-170 in a unit 1e170 times smaller", 4, 1, 2,
         times(times(thirty, 1e-170), 1e170), ""},
    };
    for (const FlowsFit& c : cases) {
        SCOPED_TRACE(c.why);
        const auto alert =
            alertOfFit(fitFlows(c.model, c.search, c.inference, c.flows), !c.alert.empty());
        if (!alert) continue;
        if (c.alert == notThisText) {
            EXPECT_EQ(alert->find("too small to be fitted"), std::string::npos) << *alert;
            continue;
        }
        EXPECT_LE(c.alert.size(), 256u) << "the run would cut the text";
        EXPECT_EQ(*alert, toolkit::detail::formatAlertText(c.alert));
        std::ifstream reportFile("report.txt");
        const std::string report((std::istreambuf_iterator<char>(reportFile)),
                                 std::istreambuf_iterator<char>());
        EXPECT_TRUE(report.ends_with(" Run stopped before its results: " + c.alert + "\n"))
            << report;
    }
}

// A batch fit fits what the fit reads, whatever the data editor's pages would
// say of it (each of these was refused before, or could not be read): the fit
// reads no period of a censored record, no order of the error groups, no
// count of the screens, and takes inference codes other than 2 as Bayesian.
// Each ends with status 0, no alert and a report that holds its quantile
// table. The fixture: a Gumbel fit of 8 flows (records 9 to 16, 1981 to 1988)
// and one censored record (record 18: 1970-1979 above 3000 once).
TEST_F(BatchFitTest, FitsEveryKindOfFileTheFitReads) {
    const std::string fixture = NIVRA_TEST_SOURCE_DIR "/app/data/batch_checks.nvd";
    const std::string twoRecords = "    2  10.00   0.50  50.00    0 -0.100000E+01";
    struct Case {
        const char* why;
        std::vector<std::pair<int, std::string>> edits;
        // Fitted, with the warning that its limits rest on too thin a sample.
        bool thinSample = false;
    };
    const std::vector<Case> cases = {
        {"years above and below one short of the period",
         {{18, " 0.3000000E+04           1           8        1970        1979"}}},
        {"an end year before the start year",
         {{18, " 0.3000000E+04           1           9        1979        1970"}}},
        {"censored records that share years",
         {{17, twoRecords},
          {18,
           " 0.3000000E+04           1           9        1970        1979\n"
           " 0.3500000E+04           1           4        1975        1979"}}},
        {"a misspelt label and censored records that share years",
         {{1, "NIVRA dtaa file  310"},
          {17, twoRecords},
          {18,
           " 0.3000000E+04           1           9        1970        1979\n"
           " 0.3500000E+04           1           4        1975        1979"}}},
        // An older file saved: its periods derived from the year 1000 on.
        {"a record of 0 and 0 years, and one of 10 and 990 over the gauged years",
         {{17, twoRecords},
          {18,
           " 0.5000000E+04           0           0        1000         999\n"
           " 0.3000000E+04          10         990        1000        1999"}}},
        {"a gauged year inside a censored period",
         {{18, " 0.3000000E+04           1           9        1980        1989"}}},
        {"an excluded year inside it",
         {{9, " 0.1320000E+04    1 1981"},
          {18, " 0.3000000E+04           1           0        1981        1981"}}},
        // As other programs give a historical period: its floods as gauged
        // values inside it, and the years below its threshold.
        {"the floods of 1897, 1919 and 1927 as gauged values, 37 years below 3000 in 1890-1929",
         {{8, "   11"},
          {16,
           " 0.1105000E+04    0 1988\n 0.4100000E+04    0 1897\n 0.3600000E+04    0 1919\n"
           " 0.3300000E+04    0 1927"},
          {18, " 0.3000000E+04           0          37        1890        1929"}}},
        {"inference method 0", {{4, "    3    1  0.0000000E+00    0    0    0  0.1000000E+03"}}},
        {"inference method 3", {{4, "    3    1  0.0000000E+00    3    0    0  0.1000000E+03"}}},
        {"CV(2) below CV(1)", twoGroups("0.3000000E+00", "0.2000000E+00")},
        {"CV(2) of 0.25 under the normal error model, more than the editor takes",
         withSettings(twoGroups("0.1000000E+00", "0.2500000E+00"),
                      "    3    1  0.0000000E+00    1    0    1  0.1000000E+03")},
        // A CV of 2 leaves the multiplier free over a factor of 6600, which the
        // eight flows fix far more tightly than 11 nodes lie apart: a finer
        // rule takes the group, and the posterior's far reach leaves a thin
        // sample, as with two flows (11 nodes made one tooth of a comb of it).
        {"CV(1) of 2, more than the editor takes",
         withErrorGroups({1, 1, 1, 1, 1, 1, 1, 1}, "    2\n    1\n 0.2000000E+01 0.0000000E+00"),
         true},
        {"three flows as Gumbel, no prior", excludingTheFirst(5)},
        // Two flows say little of the 1-in-100 flood's upper limit, whose
        // posterior runs far out: its Monte Carlo error is about 23 %.
        {"two flows as log-normal, no prior",
         withSettings(excludingTheFirst(6),
                      "    1    1  0.0000000E+00    1    0    0  0.1000000E+03"),
         true},
        // The fit reads a record without rating errors as its threshold and
        // year counts, and the records after it as the next records.
        {"censored records of three items without rating errors",
         {{17, twoRecords},
          {18,
           " 0.3000000E+04           1           9\n"
           " 0.2500000E+04           2           8"}}},
        {"the settings without the plot's largest period",
         {{4, "    3    1  0.0000000E+00    1    0    0"}}},
        {"the censored count alone on its record", {{17, "    1"}}},
        // Shifts 2 to 4 have no spread at the top: the best of 0 and 1.
        {"the best LH shift of the GEV over eight tied largest floods",
         {{4, "    4    1  0.0000000E+00    2   -1    0  0.1000000E+03"},
          {8, "   10"},
          {9, " 0.1000000E+03    0 1981"},
          {10, " 0.1000000E+03    0 1982"},
          {11, " 0.1000000E+03    0 1983"},
          {12, " 0.1000000E+03    0 1984"},
          {13, " 0.1000000E+03    0 1985"},
          {14, " 0.1000000E+03    0 1986"},
          {15, " 0.1000000E+03    0 1987"},
          {16, " 0.1000000E+03    0 1988\n 0.5000000E+02    0 1989\n 0.6000000E+02    0 1990"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const int status = fitEdited(fixture, c.edits);
        const auto& shown = platform::headless::modalTexts();
        if (c.thinSample) {
            EXPECT_EQ(status, 1);
            ASSERT_EQ(shown.size(), 1u);
            std::string flat = shown[0];  // the alert's lines run together
            std::replace(flat.begin(), flat.end(), '&', ' ');
            EXPECT_TRUE(flat.starts_with("The results rest on an effective sample of")) << shown[0];
        } else {
            EXPECT_EQ(status, 0) << (shown.empty() ? std::string() : shown[0]);
            EXPECT_TRUE(shown.empty());
        }
        std::ifstream report("report.txt");
        const std::string text((std::istreambuf_iterator<char>(report)),
                               std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("AEP 1 in Y"), std::string::npos) << "no quantile table";
    }
}

// A refusal names the data file as given: with a long path it runs past the
// 350 characters an alert holds, and is said whole on standard error all the
// same, in the alert's lines (it ended in "(page \"Censori").
TEST_F(BatchFitTest, ARefusalNamingALongPathIsSaidWhole) {
    const std::string folder =
        "projects/2024/back_creek/frequency_analysis/annual_maxima_with_historical_floods";
    fs::create_directories(folder);
    const std::string data = folder + "/back_creek_annual_maxima_1940_2020_checked.nvd";
    std::ofstream(data) << edited(
        NIVRA_TEST_SOURCE_DIR "/app/data/batch_checks.nvd",
        {{18, " 0.1000000E+03           1           0        1970        1970"}});
    ::testing::internal::CaptureStderr();
    const int status = NIVRAGUIMOD::BATCHFIT(program(), data, "report.txt");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // Broken at "&" and at the first blank after 45 characters of a line.
    EXPECT_EQ(said, "NIVRA data file \"" + data +
                        "\",\n"
                        "record 18 (censored record 1):\n"
                        "Censored record 1 has no plotting position: its\n"
                        "threshold is below every uncensored gauged flow\n"
                        "and no record at or below it has years below.\n"
                        "Raise the threshold or enter years below it (page\n"
                        "\"Censoring of observed values\").\n");
    EXPECT_FALSE(fs::exists("report.txt"));
}

// A file of an older version is refused for its version, as the fit reads
// only its own, before anything else of the file is read.
TEST_F(BatchFitTest, AnOlderVersionIsRefusedForItsVersionFirst) {
    fs::copy_file(NIVRA_TEST_SOURCE_DIR "/app/data/version210.nvd", "data.nvd");
    EXPECT_EQ(NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt"), 1);
    EXPECT_EQ(platform::headless::modalTexts(),
              std::vector<std::string>{toolkit::detail::formatAlertText(
                  "NIVRA file must have a version number equal to   310")});
}

TEST_F(BatchFitTest, OutputFilesAreAnchoredToTheProgramFolder) {
    NIVRAGUIMOD::BATCHFIT("/opt/nivra/VombraNivra", "no_such_file.nvd", "report.txt");
    EXPECT_EQ(NIVRAFILENAMES::EngineOutputFiles.bayesSampleFile,
              "/opt/nivra/Tools\\nivra_Bayes_Pars.txt");
    EXPECT_EQ(NIVRAFILENAMES::EngineOutputFiles.lhReportFile,
              "/opt/nivra/Tools\\nivra_LHMoments_Out.txt");
}

TEST_F(BatchFitTest, TheAlertWaitsForOkWhenSomeoneCanAnswer) {
    platform::RawEvent enter;
    enter.kind = platform::EventKind::Key;
    enter.key = platform::KeyCode::Enter;
    platform::headless::pushEvent(enter);
    const int status = NIVRAGUIMOD::BATCHFIT(
        program(), NIVRA_TEST_SOURCE_DIR "/engine/data/version309.nvd", "report.txt");
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(platform::headless::modalTexts().empty());  // answered, not reported
    EXPECT_EQ(platform::headless::pendingEvents(), 0u);
}

TEST(ProgramPath, IsTheRunningProgram) {
    EXPECT_EQ(fs::path(NIVRAGUIMOD::programPath("x")).filename(), "app_tests");
}

}  // namespace
