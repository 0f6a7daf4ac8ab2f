// The read-back of results: reports the engine writes for both methods,
// small reports with the rows that need care (limits not computed, values
// too wide for their fields), and reports that cannot be read.
#include "app/result_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/data_file.h"
#include "engine/bayes_report.h"
#include "engine/importance_sampling.h"
#include "engine/lh_moments.h"
#include "engine/nivra_file_names.h"
#include "engine/posterior_state.h"
#include "engine/run_bayes_nivra.h"
#include "textio/fixed_format.h"
#include "toolkit/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using NIVRAGUIMOD::floodDataSet;
using NIVRAGUIMOD::resultCurves;
using textio::fieldF;

// Holds what GETRESULTS reports through its two output arguments. status starts at -1, so a call
// that never set it matches neither the 0 expected on success nor the 1 expected when a report
// cannot be read.
struct Results {
    int status = -1;
    std::string message;
};

// Calls GETRESULTS once with a fresh Results. The tests then check the global resultCurves, which
// the call fills from floodDataSet and from whichever report files exist at that moment.
Results getResults() {
    Results r;
    NIVRAGUIMOD::GETRESULTS(r.status, r.message);
    return r;
}

// Rows in the engine's layouts. A value too wide for its field comes out as
// asterisks, as in a report.
std::string bayesRow(double period, double quantile, double lower, double upper) {
    // Bayes quantile row: period F11.3, quantile F15.2, lower limit F15.2, upper limit F15.1, then
    // two fixed F15.4 columns, 86 characters in all. For example, an upper limit of 2e14 needs 17
    // characters in F15.1, so its field comes out as 15 asterisks.
    return fieldF(period, 11, 3) + fieldF(quantile, 15, 2) + fieldF(lower, 15, 2) +
           fieldF(upper, 15, 1) + fieldF(3.1, 15, 4) + fieldF(0.05, 15, 4);
}
// The period field matches bayesRow. The quantile is in F15.0, followed by six blanks and the
// 15-character "   Not computed" where the limits would stand.
std::string notComputedRow(double period, double quantile) {
    return fieldF(period, 11, 3) + fieldF(quantile, 15, 0) + "      " + "   Not computed";
}
std::string expectedRow(double flood, double period) {
    return fieldF(flood, 15, 2) + fieldF(1 - 1 / period, 15, 5) + " " + fieldF(period, 9, 2) + " " +
           fieldF(1.5, 9, 2) + " " + textio::fieldG(2000.0, 10, 2);
}
// LH row: period F8.2, then quantile and both limits in F10.1, then a last F24.2 column, with no
// blank between fields. 50000 prints as exactly eight characters, so a full period field runs
// straight into the quantile.
std::string lhRow(double period, double quantile, double lower, double upper) {
    return textio::format("(F8.2,3F10.1,F24.2)", {period, quantile, lower, upper, 1.5});
}

// Builds a Bayes report from the engine's two header constants, quantile table first. Each table
// has a dash rule and its rows. An empty list of expected rows still writes the second header,
// giving a table with no rows.
std::string bayesReport(const std::vector<std::string>& quantileRows,
                        const std::vector<std::string>& expectedRows) {
    std::string text = " Posterior expected parameters\n\n";
    text += std::string(BAYESREPORTMOD::kPosteriorQuantileHeader) + "\n";
    text += "                quantile             probability limits\n";
    text += " " + std::string(87, '-') + "\n";
    for (const auto& row : quantileRows) text += row + "\n";
    text += "\n\n   Expected Probability Flood based on\n\n";
    text += std::string(BAYESREPORTMOD::kExpectedProbabilityHeader) + "\n";
    text += "      magnitude    probability    1 in Y       90% limits\n";
    text += " " + std::string(59, '-') + "\n";
    for (const auto& row : expectedRows) text += row + "\n";
    return text + "\n\n\n\n";
}

// LH report: a title, the LH quantile header, a 62-dash rule and the rows. It has no
// expected-probability table.
std::string lhReport(const std::vector<std::string>& rows) {
    std::string text = "LH moments\n\n\n" + std::string(GEVLHMOMENTS::kLhQuantileHeader) + "\n" +
                       std::string(62, '-') + "\n";
    for (const auto& row : rows) text += row + "\n";
    return text;
}

class ResultCurvesTest : public ::testing::Test {
  protected:
    // Both data set and curves are globals that getResults reads and writes, so each test resets
    // them first. The output-file names are saved here and put back in TearDown. Tools is made
    // relative to the current folder after folder_ exists, since members are constructed before
    // SetUp runs.
    void SetUp() override {
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
        resultCurves = NIVRAGUIMOD::ResultCurveSet{};
        saved_ = NIVRAFILENAMES::EngineOutputFiles;
        NIVRAFILENAMES::EngineOutputFiles = {};
        fs::create_directories("Tools");
    }
    void TearDown() override {
        NIVRAFILENAMES::EngineOutputFiles = saved_;
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
    }
    static void writeReport(const std::string& name, const std::string& text) {
        // Binary mode writes the text byte for byte, with no newline translation. The temporary
        // stream is flushed and closed at the end of the statement, before any read.
        std::ofstream(name, std::ios::binary) << text;
    }
    static void writeBayes(const std::string& text) {
        // The error messages expected below name this path as "Tools/nivra_Bayes_Out.txt".
        writeReport("Tools/nivra_Bayes_Out.txt", text);
    }
    static void writeLh(const std::string& text) {
        writeReport("Tools/nivra_LHMoments_Out.txt", text);
    }

    toolkit_testing::TemporaryCurrentFolder folder_;
    NIVRAFILENAMES::EngineOutputFileNames saved_;
};

TEST_F(ResultCurvesTest, GaugedFlowsAscendAtTheirPlottingPositions) {
    // 10, 50, 20, 40, 30 with none excluded: (n + 0.2) / (n - k + 0.6).
    floodDataSet.nGauged = 6;
    floodDataSet.flow = {10, 50, 20, 999, 40, 30};
    floodDataSet.censorFlag = {0, 0, 0, 1, 0, 0};
    floodDataSet.inferenceMethod = 3;  // no report is read
    // Method 3 reads no report, so the status depends on the gauged flows alone.
    ASSERT_EQ(getResults().status, 0);
    const auto& c = resultCurves;
    // curveCount is 5 even though only curve 0 receives points here.
    EXPECT_EQ(c.curveCount, 5);
    ASSERT_EQ(c.curvePoints[0], 5);
    const double x[5] = {5.2 / 4.6, 5.2 / 3.6, 5.2 / 2.6, 5.2 / 1.6, 5.2 / 0.6};  // closed form
    for (int k = 0; k < 5; ++k) {
        // The flow of 999 is flagged and dropped before ranking. The five left rank from 10 up to
        // 50, so the k-th smallest has n = 5 and 10 sits at 5.2 / 4.6.
        EXPECT_EQ(c.curveY[0][k], 10.0 * (k + 1));
        EXPECT_NEAR(c.curveX[0][k], x[k], 1e-15 * x[k]);
    }
    for (int i = 1; i < 5; ++i) EXPECT_EQ(c.curvePoints[i], 0);

    // Every value excluded: no curve 1.
    floodDataSet.censorFlag.fill(1);
    // Status stays 0 with nothing left to plot: an empty gauged curve is not an error.
    ASSERT_EQ(getResults().status, 0);
    EXPECT_EQ(resultCurves.curvePoints[0], 0);
}

TEST_F(ResultCurvesTest, EveryGaugedFlowKeepsItsPositionInTheWholeSeries) {
    // 300 flows: the largest lie beyond a plot of 1 in 100, and are kept with
    // the positions they have among all 300, for the plot to leave out.
    floodDataSet.nGauged = 300;
    // Flows run from 1000 down to 701. The largest, ranked 300th, lands at 1 in 300.2 / 0.6, about
    // 500. The smallest lands at 1 in 300.2 / 299.6, about 1.002.
    for (int i = 0; i < 300; ++i) floodDataSet.flow[i] = 1000.0 - i;
    floodDataSet.inferenceMethod = 3;
    ASSERT_EQ(getResults().status, 0);
    ASSERT_EQ(resultCurves.curvePoints[0], 300);
    EXPECT_EQ(resultCurves.curveY[0][299], 1000.0);
    EXPECT_NEAR(resultCurves.curveX[0][299], 300.2 / 0.6, 1e-12);  // closed form
    EXPECT_NEAR(resultCurves.curveX[0][0], 300.2 / 299.6, 1e-12);
}

TEST_F(ResultCurvesTest, BayesianCurvesEndAtTheLargestPlottedReturnPeriod) {
    // Six quantile rows up to 1 in 100000, and expected rows at 1 in 1.5, 10, 120 and 5000.
    // maxPlotAep decides how many of each are kept.
    writeBayes(bayesReport({bayesRow(1.01, 12.5, 10.25, 14.5), bayesRow(2, 50.25, 45.5, 55.5),
                            bayesRow(10, 80.75, 70, 95.5), bayesRow(100, 120, 100.5, 150.5),
                            bayesRow(1000, 160, 120, 220), bayesRow(100000, 250, 150, 500)},
                           {expectedRow(13, 1.5), expectedRow(82, 10), expectedRow(125, 120),
                            expectedRow(300, 5000)}));
    floodDataSet.inferenceMethod = 1;
    floodDataSet.maxPlotAep = 100;
    ASSERT_EQ(getResults().status, 0);
    const auto& c = resultCurves;
    // With a range of 100, the quantile and both limits keep rows 1.01, 2, 10 and 100. The row at
    // 100 is included and the one at 1000 is dropped.
    EXPECT_EQ(c.curvePoints[1], 4);
    EXPECT_EQ(c.curvePoints[2], 4);
    EXPECT_EQ(c.curvePoints[3], 4);
    EXPECT_EQ(c.curveX[1][0], 1.01);
    EXPECT_EQ(c.curveX[1][3], 100.0);
    EXPECT_EQ(c.curveY[1][1], 50.25);
    EXPECT_EQ(c.curveY[2][1], 45.5);
    EXPECT_EQ(c.curveY[3][1], 55.5);
    EXPECT_EQ(c.curveX[2][3], 100.0) << "the limits take the quantile's abscissae";
    EXPECT_EQ(c.curveX[3][3], 100.0);
    // Only the expected rows at 1.5 and 10 lie within 100. x is exactly 10.0, the value of the
    // parsed "    10.00" field, whereas 1 / (1 - 0.9) in doubles is 10.000000000000002.
    ASSERT_EQ(c.curvePoints[4], 2);
    EXPECT_EQ(c.curveX[4][1], 10.0);
    EXPECT_EQ(c.curveY[4][1], 82.0);

    // A range of 1 in 100000 keeps all six quantile rows and all four expected rows, 5000
    // included.
    floodDataSet.maxPlotAep = 100000;
    ASSERT_EQ(getResults().status, 0);
    EXPECT_EQ(resultCurves.curvePoints[1], 6);
    EXPECT_EQ(resultCurves.curvePoints[4], 4);
}

TEST_F(ResultCurvesTest, ARowWithoutLimitsLeavesBothLimitCurvesEmpty) {
    writeBayes(bayesReport({bayesRow(1.01, 12.5, 10.25, 14.5), bayesRow(2, 50.25, 45.5, 55.5),
                            notComputedRow(10, 80), bayesRow(100, 120, 100.5, 150.5)},
                           {expectedRow(13, 1.5)}));
    floodDataSet.inferenceMethod = 1;
    ASSERT_EQ(getResults().status, 0);
    // The F15.0 quantile field parses as 80 like any other. The limit curves are not cut at the
    // gap but are left without points.
    EXPECT_EQ(resultCurves.curvePoints[1], 4) << "every row of the quantile";
    EXPECT_EQ(resultCurves.curveY[1][2], 80.0);
    EXPECT_EQ(resultCurves.curveY[1][3], 120.0);
    EXPECT_EQ(resultCurves.curvePoints[2], 0) << "not even the rows before";
    EXPECT_EQ(resultCurves.curvePoints[3], 0);
    EXPECT_EQ(resultCurves.curvePoints[4], 1);
}

TEST_F(ResultCurvesTest, AValueTooWideForItsFieldIsMissingNeverANumber) {
    // A five-value fit: the upper limit of 1 in 1000 and beyond, and the
    // quantile of 1 in 100000, outgrew their fields. Each curve ends before
    // its first missing value.
    writeBayes(bayesReport({bayesRow(1.01, 12.5, 10.25, 14.5), bayesRow(100, 120, 100.5, 150.5),
                            bayesRow(1000, 160, 120, 2e14), bayesRow(10000, 5e11, 130, 5e14),
                            bayesRow(100000, 2e13, 140, 9e14)},
                           {expectedRow(13, 1.5), expectedRow(5e14, 10), expectedRow(600, 2e6)}));
    floodDataSet.inferenceMethod = 1;
    floodDataSet.maxPlotAep = 1e6;
    // Characters 11 to 25 are the quantile field. 2e13 in F15.2 needs 17 characters, so the row
    // really carries asterisks there.
    ASSERT_EQ(bayesRow(100000, 2e13, 140, 9e14).substr(11, 15), std::string(15, '*'));
    ASSERT_EQ(getResults().status, 0);
    const auto& c = resultCurves;
    // 5e11 in F15.2 is exactly 15 characters and parses, so the quantile keeps four rows and stops
    // before 1 in 100000.
    EXPECT_EQ(c.curvePoints[1], 4);
    EXPECT_EQ(c.curveY[1][3], 5e11) << "a value that fills its field is a number";
    // All lower limits fit, yet the lower curve stops at two rows like the upper one, whose 2e14
    // at 1 in 1000 is asterisks. The two limit curves end together.
    EXPECT_EQ(c.curvePoints[2], 2);
    EXPECT_EQ(c.curvePoints[3], 2);
    // The flood of 5e14 at 1 in 10 is asterisks, so only the 1 in 1.5 point stays. The row after
    // it is left out too.
    EXPECT_EQ(c.curvePoints[4], 1);

    // LH: 1 in 50000.00 fills its field, and the quantile after it too.
    writeLh(lhReport({lhRow(1.01, 10, 8, 12), lhRow(100, 200, 150, 260.5),
                      lhRow(20000, 9.5e6, 5e6, 2e8), lhRow(50000, 12345678.9, 6e6, 3e8)}));
    // Period and quantile touch with no blank between them, so the row can only be split by field
    // widths, not by spaces.
    ASSERT_EQ(lhRow(50000, 12345678.9, 6e6, 3e8).substr(0, 18), "50000.0012345678.9");
    floodDataSet.inferenceMethod = 2;
    ASSERT_EQ(getResults().status, 0);
    // The range is still 1e6, so the quantile keeps 1 in 50000. The limits stop at two rows
    // because the upper 2e8 needs 11 characters for F10.1. LH gives no expected curve.
    EXPECT_EQ(c.curvePoints[1], 4);
    EXPECT_EQ(c.curveX[1][3], 50000.0);
    EXPECT_EQ(c.curveY[1][3], 12345678.9);
    EXPECT_EQ(c.curvePoints[2], 2);
    EXPECT_EQ(c.curvePoints[3], 2);
    EXPECT_EQ(c.curveY[3][1], 260.5);
    EXPECT_EQ(c.curvePoints[4], 0);
}

// Whether a curve the plot shows ends at asterisks: the first row with a
// value too wide for its field counts where its "1 in Y" lies within the
// plot's range, each curve apart; a "1 in Y" too wide itself lies beyond any.
TEST_F(ResultCurvesTest, ACurveEndsAtAsterisksOnlyWithinThePlotsRange) {
    // The limits outgrow their fields at 1 in 1000, the quantile at 1 in
    // 100000; the expected-probability curve at 1 in 10 in the first report,
    // at a "1 in Y" too wide for its field in the second.
    const std::vector<std::string> quantiles = {
        bayesRow(1.01, 12.5, 10.25, 14.5), bayesRow(100, 120, 100.5, 150.5),
        bayesRow(1000, 160, 120, 2e14), bayesRow(100000, 2e13, 140, 9e14)};
    // Both reports share the quantile rows. Only the second expected row differs: a flood too wide
    // at 1 in 10 in the first, a "1 in Y" too wide in the second.
    const std::string expectedCut =
        bayesReport(quantiles, {expectedRow(13, 1.5), expectedRow(5e14, 10)});
    const std::string expectedWhole =
        bayesReport(quantiles, {expectedRow(13, 1.5), expectedRow(600, 2e6)});
    // Characters 31 to 39 are the F9.2 "1 in Y" field, and 2e6 prints as 2000000.00, ten
    // characters.
    ASSERT_EQ(expectedRow(600, 2e6).substr(31, 9), std::string(9, '*'));
    struct Case {
        const std::string* report;
        double maxPlotAep;
        bool ends;
    };
    // The cut report, limits at 1000 and expected at 10: at 9.99 both asterisk rows lie beyond the
    // range (false), at 10 the expected one falls within (true). In the whole report the expected
    // asterisks count at no range, so it turns true only at 1000, where the limits end.
    const Case cases[] = {
        {&expectedCut, 9.99, false},  {&expectedCut, 10, true},     {&expectedWhole, 10, false},
        {&expectedWhole, 999, false}, {&expectedWhole, 1000, true}, {&expectedWhole, 1e9, true},
    };
    floodDataSet.inferenceMethod = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report == &expectedCut ? "expected cut" : "expected whole") +
                     " to 1 in " + std::to_string(c.maxPlotAep));
        // Each case rewrites the report and reads it again. The same maxPlotAep goes to the data
        // set and to endsAtAsterisks.
        writeBayes(*c.report);
        floodDataSet.maxPlotAep = c.maxPlotAep;
        ASSERT_EQ(getResults().status, 0);
        EXPECT_EQ(resultCurves.endsAtAsterisks(c.maxPlotAep), c.ends);
    }
    // LH: the upper limit outgrows its field at 1 in 20000.
    writeLh(lhReport(
        {lhRow(1.01, 10, 8, 12), lhRow(100, 200, 150, 260.5), lhRow(20000, 9.5e6, 5e6, 2e8)}));
    floodDataSet.inferenceMethod = 2;
    ASSERT_EQ(getResults().status, 0);
    // The bound is inclusive: the asterisks at 1 in 20000 count once the range reaches 20000.
    EXPECT_FALSE(resultCurves.endsAtAsterisks(19999));
    EXPECT_TRUE(resultCurves.endsAtAsterisks(20000));
    // A report without asterisks.
    writeLh(lhReport({lhRow(1.01, 10, 8, 12), lhRow(100, 200, 150, 260.5)}));
    ASSERT_EQ(getResults().status, 0);
    // Without asterisks the answer stays false however wide the range.
    EXPECT_FALSE(resultCurves.endsAtAsterisks(1e9));
}

TEST_F(ResultCurvesTest, ReportsThatCannotBeReadSaySoWithoutStopping) {
    // One gauged flow gives curve 0 a single point, which is checked after every failing read.
    floodDataSet.nGauged = 1;
    floodDataSet.flow[0] = 5;
    struct Row {
        int method;
        std::string bayes, lh, message;
    };
    // Shared start of both no-quantile-table messages; each row adds the file name and a closing
    // quote.
    const std::string quantiles = "No quantile table in results file: \"Tools/";
    std::string withoutExpectedTable = bayesReport({bayesRow(2, 5, 4, 6)}, {});
    // Cut just before the expected-probability header: the quantile table is complete but the
    // second table is gone.
    withoutExpectedTable.resize(
        withoutExpectedTable.find(BAYESREPORTMOD::kExpectedProbabilityHeader));
    // An empty report string leaves that file absent. The message for a missing file carries the
    // system's reason text after the name.
    const Row rows[] = {
        {1, "", "",
         "Unable to open results file: \"Tools/nivra_Bayes_Out.txt\": No such file or directory"},
        {2, "", "",
         "Unable to open results file: \"Tools/nivra_LHMoments_Out.txt\": No such file or "
         "directory"},
        {1, "A report of something else\n", "", quantiles + "nivra_Bayes_Out.txt\""},
        {2, "", "A report of something else\n", quantiles + "nivra_LHMoments_Out.txt\""},
        {1, withoutExpectedTable, "",
         "No expected probability table in results file: \"Tools/nivra_Bayes_Out.txt\""},
        {1, bayesReport({bayesRow(2, 5, 4, 6), "      2.000  what is this"}, {}), "",
         "f-getResults/Unexpected quantile format"},
        {1, bayesReport({bayesRow(2, 5, 4, 6)}, {expectedRow(5, 2), "     5.00  and no more"}), "",
         "f-getResults/Unexpected exp prob quantile format"},
        {2, "", lhReport({lhRow(2, 5, 4, 6), "    2.00  1,2"}),
         "f-getResults/Unexpected quantile format"},
    };
    for (const Row& row : rows) {
        // Both reports are removed first, so a file written for an earlier row is never read for
        // this one.
        fs::remove("Tools/nivra_Bayes_Out.txt");
        fs::remove("Tools/nivra_LHMoments_Out.txt");
        if (!row.bayes.empty()) writeBayes(row.bayes);
        if (!row.lh.empty()) writeLh(row.lh);
        floodDataSet.inferenceMethod = row.method;
        const Results r = getResults();
        EXPECT_EQ(r.status, 1) << row.message;
        EXPECT_EQ(r.message, row.message);
        // A failing report leaves the gauged curve that was read before it in place, with status
        // 1.
        EXPECT_EQ(resultCurves.curvePoints[0], 1) << "the gauged flows are still there";
    }

    // A folder in the report's place opens as a stream but cannot be read:
    // said as a file that cannot be opened, with the reason, not thrown.
    fs::remove("Tools/nivra_Bayes_Out.txt");
    fs::create_directory("Tools/nivra_Bayes_Out.txt");
    floodDataSet.inferenceMethod = 1;
    const Results r = getResults();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message,
              "Unable to open results file: \"Tools/nivra_Bayes_Out.txt\": Is a directory");
    fs::remove("Tools/nivra_Bayes_Out.txt");
}

// The whole road after a fit: the data set saved, fitted by the engine and
// its report read back. Each point is compared with the engine's own result
// columns, to the precision of the report's fields.
class FittedResults : public ResultCurvesTest {
  protected:
    // Runs the whole chain. The example data set is read from the source tree, given the method
    // and a range of 1 in 100, and saved in the current folder. It is then fitted by RUNBAYESNIVRA
    // and read back by getResults. Each step must return status 0 before the next.
    void fit(int method) {
        int status = -1;
        std::string message;
        NIVRAGUIMOD::READNIVRAFILE(NIVRA_SOURCE_DIR "/data/Examples/santacruz.nvd", status,
                                   message);
        ASSERT_EQ(status, 0) << message;
        floodDataSet.inferenceMethod = method;
        floodDataSet.maxPlotAep = 100;
        NIVRAGUIMOD::WRITENIVRAFILE("santacruz.nvd", status, message);
        ASSERT_EQ(status, 0) << message;
        bool reportDone = false, samplingDone = false;
        RUNBAYESNIVRA("santacruz.nvd", 100000.0, status, reportDone, samplingDone, message,
                      std::nullopt, std::nullopt, 2000);
        ASSERT_EQ(status, 0) << message;
        const Results r = getResults();
        ASSERT_EQ(r.status, 0) << r.message;
    }
};

TEST_F(FittedResults, BayesianReport) {
    fit(1);
    const auto& c = resultCurves;
    // The engine's result columns, held in its globals after the fit, are what the curves are
    // checked against.
    const auto& col = POSTERIORMOD::returnPeriodColumns;
    const auto& periods = CONSTANTSMOD::returnPeriods;
    ASSERT_EQ(c.curvePoints[1], 12) << "1 in 1.01 to 1 in 100";
    EXPECT_EQ(c.curvePoints[2], 12);
    EXPECT_EQ(c.curvePoints[3], 12);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(periods[k]);
        EXPECT_EQ(c.curveX[1][k], periods[k]);
        EXPECT_EQ(c.curveX[2][k], periods[k]);
        // Each tolerance is half a unit of the field's last decimal: 0.005 for two decimals, 0.05
        // for one.
        EXPECT_NEAR(c.curveY[1][k], col.quantile[k], 0.005);            // F15.2
        EXPECT_NEAR(c.curveY[2][k], col.LowerQuantileLimit[k], 0.005);  // F15.2
        EXPECT_NEAR(c.curveY[3][k], col.UpperQuantileLimit[k], 0.05);   // F15.1
        // The order lower < quantile < upper holds strictly at every return period.
        EXPECT_LT(c.curveY[2][k], c.curveY[1][k]);
        EXPECT_LT(c.curveY[1][k], c.curveY[3][k]);
    }
    ASSERT_GT(c.curvePoints[4], 5);
    for (int k = 0; k < c.curvePoints[4]; ++k) {
        EXPECT_NEAR(c.curveY[4][k], col.designFlood[k], 0.005);                    // F15.2
        // x comes from the F9.2 "1 in Y" column, so it matches 1 / (1 - expected probability) only
        // to 0.005, and none passes the range of 100.
        EXPECT_NEAR(c.curveX[4][k], 1 / (1 - col.ExpectedProbability[k]), 0.005);  // F9.2
        EXPECT_LE(c.curveX[4][k], 100.0);
    }
}

TEST_F(FittedResults, LhReport) {
    fit(2);
    const auto& c = resultCurves;
    const auto& state = GEVLHMOMENTS::state;
    // LH uses its own list of return periods, eleven within 1 in 100, and writes no
    // expected-probability table.
    ASSERT_EQ(c.curvePoints[1], 11) << "1 in 1.01 to 1 in 100";
    EXPECT_EQ(c.curvePoints[2], 11);
    EXPECT_EQ(c.curvePoints[3], 11);
    EXPECT_EQ(c.curvePoints[4], 0);
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(GEVLHMOMENTS::lhReturnPeriods[k]);
        EXPECT_EQ(c.curveX[1][k], GEVLHMOMENTS::lhReturnPeriods[k]);
        EXPECT_EQ(c.curveX[3][k], GEVLHMOMENTS::lhReturnPeriods[k]);
        // Log-Pearson III: the tables hold log10 values, the report flows.
        EXPECT_NEAR(c.curveY[1][k], std::pow(10.0, state.quantile[k]), 0.05);  // F10.1
        EXPECT_NEAR(c.curveY[2][k], std::pow(10.0, state.lower[k]), 0.05);
        EXPECT_NEAR(c.curveY[3][k], std::pow(10.0, state.upper[k]), 0.05);
    }
}

}  // namespace
