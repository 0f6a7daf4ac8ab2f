/*
 * Checks the NIVRA data-file reader: fixture files are read as lines, edited record by record,
 * joined again and passed either to READNIVRADATA directly or through RUNBAYESNIVRA. The tests
 * then inspect the global analysisData it fills. Each test opens a ScopedEngineSeam so that fatal
 * stops can be caught with EXPECT_FATAL. analysisData is shared, so each read overwrites what the
 * last one left, and one test relies on that. Record numbers in faults are 1-based while the line
 * vectors are 0-based, so lines[k] is record k+1.
 */
#include "engine/read_nivra_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/golden.h"
#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/run_bayes_nivra.h"
#include "engine/support/scoped_temp_dir.h"
#include "engine/support/seam_recorder.h"
#include "textio/free_format.h"

namespace {

using NIVRAINCMOD::analysisData;
using testing_support::ScopedEngineSeam;
using testing_support::ScopedTempDir;

// Loads a fixture from the engine/data folder of the test sources and splits it at newlines.
// getline drops each newline, so joined must add them back.
std::vector<std::string> fixtureLines(const std::string& name) {
    std::istringstream in(
        testing_support::readWholeFile(testing_support::testSourcePath("engine/data/" + name)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every line, the last included, gets a newline, so the text holds exactly as many records as the
// vector.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The reader alone, as RUNBAYESNIVRA calls it, so that these checks hold
// whatever the inference paths do afterwards.
void readText(const std::string& text, int& status, std::string& message) {
    // Constants are set up first; the dimension checks compare against CONSTANTSMOD's nsx and nhx.
    // Status and message are preset to 0 and "OK", so a read that finds no fault leaves them as
    // they are.
    GETCONSTANTS();
    status = 0;
    message = "OK";
    std::istringstream in(text);
    READNIVRADATA(in, status, message);
}

// The form for well-formed files: it asserts that the reader left 0 and "OK", so no later check
// runs on a half-read file.
void readText(const std::string& text) {
    int status = 0;
    std::string message;
    readText(text, status, message);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(message, "OK");
}

TEST(ReadNivraData, OptionZeroFileSortedLargestFirstWithItsGaugedList) {
    ScopedEngineSeam seam;
    readText(joined(fixtureLines("option0.nvd")));
    const auto& d = analysisData;
    // Text items come back padded with spaces to a fixed width: the 33-character title plus 37
    // spaces makes 70, the width title2 also has. Units take 30 (5 plus 25) and the quantity name
    // 200.
    EXPECT_EQ(d.title1, std::string("Option 0 fixture: log-Pearson III").append(37, ' '));
    EXPECT_EQ(d.title2.size(), 70u);
    EXPECT_EQ(d.quantityName.size(), 200u);
    EXPECT_EQ(d.units, std::string("m^3/s").append(25, ' '));
    EXPECT_EQ(d.model, 2);
    EXPECT_EQ(d.searchMethod, 2);
    EXPECT_EQ(d.zeroFlowThreshold, 0.5) << "kept for log-Pearson III";
    EXPECT_EQ(d.inferenceMethod, 1);
    EXPECT_EQ(d.lhShift, 0);
    EXPECT_TRUE(d.logNormalErrorModel);
    EXPECT_EQ(d.groupCount, 1);
    EXPECT_EQ(d.groupCV[0], 0.0);
    EXPECT_EQ(d.ratedLowerBound[0], 0.0);

    // File order 120 45 120(flagged) 0 300 45; the Shell sort's exchanges,
    // traced by hand, leave the equal flows in these year orders.
    ASSERT_EQ(d.valueCount, 6);
    // Sorted largest first. Year and flag move with their value, so the flagged 120 keeps 1992 and
    // its flag in the same slot.
    const double values[] = {300, 120, 120, 45, 45, 0};
    const int years[] = {1994, 1990, 1992, 1991, 1995, 1993};
    const int flags[] = {0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(d.value[i], values[i]) << i;
        EXPECT_EQ(d.year[i], years[i]) << i;
        EXPECT_EQ(d.censorFlag[i], flags[i]) << i;
    }
    // Slots past valueCount hold -1e10. This is checked at the first unused slot and at the last
    // one, nsx - 1.
    EXPECT_EQ(d.value[6], -1e10);
    EXPECT_EQ(d.value[CONSTANTSMOD::nsx - 1], -1e10);

    // The gauged list copies the sorted values without the flagged one: six values less the
    // flagged 120 leave five, in the same order. All are in group 1, the only group.
    ASSERT_EQ(d.gaugedCount, 5);
    const double gauged[] = {300, 120, 45, 45, 0};
    const int gaugedYears[] = {1994, 1990, 1991, 1995, 1993};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(d.gauged[i], gauged[i]) << i;
        EXPECT_EQ(d.gaugedYear[i], gaugedYears[i]) << i;
        EXPECT_EQ(d.gaugedGroup[i], 1) << i;
    }

    // Censored records keep file order: the first has threshold 500 with 1 year above and 99
    // below.
    ASSERT_EQ(d.censoredCount, 2);
    EXPECT_EQ(d.censoredThreshold[0], 500.0);
    EXPECT_EQ(d.yearsAbove[0], 1);
    EXPECT_EQ(d.yearsBelow[0], 99);
    EXPECT_EQ(d.censoredGroup[0], 1);
    EXPECT_EQ(d.yearsAbove[1], 0) << "zero years are accepted";
    EXPECT_EQ(d.yearsBelow[1], 0);

    EXPECT_EQ(d.priorModel, 2);
    EXPECT_TRUE(d.usePrior);
    // Every model's block lands in its own slots: means m.1, m.2 (m.3);
    // row k holds 0.k + 0.0j for the correlations and 10 m + k on the diagonal.
    const int counts[] = {2, 3, 2, 3, 3};
    // For 0-based model m and parameter k, the mean is m+1 + 0.1(k+1) and the diagonal is 10(m+1)
    // + k+1; m = 1, k = 2 gives 2.3 and 23. An entry (k, j) below the diagonal is 0.1(k+1) +
    // 0.01(j+1), so (2, 0) is 0.31. Only the lower triangle is checked.
    for (int m = 0; m < 5; ++m) {
        for (int k = 0; k < counts[m]; ++k) {
            EXPECT_DOUBLE_EQ(d.priorMean[m][k], m + 1 + 0.1 * (k + 1)) << m << " " << k;
            EXPECT_DOUBLE_EQ(d.priorMatrix[m][k][k], 10.0 * (m + 1) + k + 1) << m << " " << k;
            for (int j = 0; j < k; ++j) {
                EXPECT_DOUBLE_EQ(d.priorMatrix[m][k][j], 0.1 * (k + 1) + 0.01 * (j + 1))
                    << m << k << j;
            }
        }
    }
}

TEST(ReadNivraData, OptionTwoGroupsAndTheSettingsOfModelsThreeToFive) {
    ScopedEngineSeam seam;
    readText(joined(fixtureLines("option2.nvd")));
    const auto& d = analysisData;
    EXPECT_EQ(d.model, 4);
    EXPECT_EQ(d.zeroFlowThreshold, -1e100) << "a GEV fit counts no flow as zero";
    EXPECT_EQ(d.inferenceMethod, 2);
    EXPECT_EQ(d.lhShift, -1);
    EXPECT_FALSE(d.logNormalErrorModel) << "error-model code 1";
    ASSERT_EQ(d.groupCount, 2);
    // With two groups, each group has its own CV and rated lower bound: group 1 has 0.1 and 0,
    // group 2 has 0.25 and 100.
    EXPECT_EQ(d.groupCV[0], 0.1);
    EXPECT_EQ(d.ratedLowerBound[0], 0.0);
    EXPECT_EQ(d.groupCV[1], 0.25);
    EXPECT_EQ(d.ratedLowerBound[1], 100.0);
    // The flagged value of group 9 is never tested and stays out of the list.
    ASSERT_EQ(d.gaugedCount, 4);
    // The gauged list is still largest first, with each value's group carried beside it, so the
    // group-2 values lead here.
    const double gauged[] = {210, 150, 80, 3};
    const int groups[] = {2, 2, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.gauged[i], gauged[i]) << i;
        EXPECT_EQ(d.gaugedGroup[i], groups[i]) << i;
    }
    ASSERT_EQ(d.censoredCount, 1);
    EXPECT_EQ(d.censoredThreshold[0], 400.0);
    EXPECT_EQ(d.yearsAbove[0], 2);
    EXPECT_EQ(d.yearsBelow[0], 48);
    EXPECT_EQ(d.censoredGroup[0], 2);
    EXPECT_EQ(d.priorModel, 1);
    EXPECT_FALSE(d.usePrior);
}

TEST(ReadNivraData, SettingsRecordForms) {
    ScopedEngineSeam seam;
    struct Case {
        const char* settings;
        double threshold;
        bool logNormal;
        const char* note;
    };
    const Case cases[] = {
        {"    2    2  0.5000000E+00    1    0    0  0.1000000E+03", 0.5, true, "seven items"},
        {"    2    2  0.5000000E+00    1    0    0", 0.5, true, "six items"},
        {"    2,2,0.5,1,0,2", 0.5, true, "commas; code 2"},
        {"    2    2  0.5000000E+00    1    0    7", 0.5, true, "code 7"},
        {"    2    2  0.5000000E+00    1    0    1", 0.5, false, "code 1: the normal error model"},
        {"    1    2  0.5000000E+00    1    0    0", 0.5, true, "log-normal keeps the threshold"},
        {"    3    2  0.5000000E+00    1    0    0", -1e100, true, "Gumbel"},
        {"    5    2  0.5000000E+00    1    0    0", -1e100, true, "generalised Pareto"},
        {"    2    2", 0.5, true, "the read goes on into the next record"},
    };
    // Each case replaces record 4, the settings record. Models 1 and 2 keep the threshold read
    // (0.5), models 3 and 5 replace it with -1e100, and only error-model code 1 turns the
    // log-normal model off; codes 0, 2 and 7 leave it on.
    for (const auto& c : cases) {
        auto lines = fixtureLines("option0.nvd");
        lines[3] = c.settings;
        // The two-item case gets its other four items from a new record inserted right after it.
        if (std::string(c.note) == "the read goes on into the next record") {
            lines.insert(lines.begin() + 4, "  0.5000000E+00    1    0    0");
        }
        readText(joined(lines));
        EXPECT_EQ(analysisData.zeroFlowThreshold, c.threshold) << c.note;
        EXPECT_EQ(analysisData.logNormalErrorModel, c.logNormal) << c.note;
        // A gauged count of 5 in every case shows that each form of the settings record leaves the
        // rest of the file read in its place.
        EXPECT_EQ(analysisData.gaugedCount, 5) << c.note;
    }
}

// Items a file leaves out (a null item, a "/" ending a read) take their
// defaults, never what an earlier data file left in the working copy: a fit
// depends on its own file alone.
TEST(ReadNivraData, ItemsLeftOutNeverKeepAnEarlierFilesValues) {
    ScopedEngineSeam seam;
    // The first read fills the second model's block with the fixture values (mean 2.1, diagonal
    // 23). A zero after the second read can then only be a default, not a leftover that happens to
    // match.
    readText(joined(fixtureLines("option0.nvd")));
    // A reference into analysisData, so after the second read it shows the new values.
    const auto& lp3 = analysisData.priorMatrix[1];
    ASSERT_EQ(analysisData.priorMean[1][0], 2.1);
    ASSERT_EQ(lp3[2][2], 23.0);
    auto lines = fixtureLines("option0.nvd");
    // Record 22 now opens with a comma, a null first item. Record 25 has a slash after its first
    // item, so the read of that record's items stops there.
    lines[21] = ",  0.2200000E+01  0.2300000E+01";
    lines[24] = "  0.3100000E+00 /  0.3200000E+00  0.2300000E+02";
    readText(joined(lines));
    EXPECT_EQ(analysisData.priorMean[1][0], 0.0) << "null item";
    EXPECT_EQ(analysisData.priorMean[1][1], 2.2);
    EXPECT_EQ(lp3[2][0], 0.31);
    EXPECT_EQ(lp3[2][1], 0.0) << "after the slash";
    EXPECT_EQ(lp3[2][2], 0.0) << "after the slash";
}

TEST(ReadNivraData, MisspelledLabelWithVersion310IsRead) {
    ScopedEngineSeam seam;
    // A differently spelled label with version 310 is accepted, and the rest of the file is read:
    // the title and five gauged values.
    readText(joined(fixtureLines("misspelled_label.nvd")));
    EXPECT_EQ(analysisData.title1.substr(0, 16), "Misspelled label");
    EXPECT_EQ(analysisData.gaugedCount, 5);
}

// The option-0 fixture with count values and censored records generated in
// place of its own.
std::string withCounts(int valueCount, int censoredCount) {
    // Keeps the first seven records, then writes the count record, the value records, a censored
    // count record and its records. Reading resumes at record 18, the first record after option0's
    // six values and two censored records.
    const auto base = fixtureLines("option0.nvd");
    std::vector<std::string> lines(base.begin(), base.begin() + 7);
    lines.push_back(std::to_string(valueCount));
    for (int i = 0; i < valueCount; ++i) {
        // Values 1000 + (37·i mod 1009) stay within 1000 to 2008 and arrive unsorted; for example
        // i = 28 gives 1000 + 27 = 1027. Years 1000 + i reach 2099, inside 0 to 9999, and flag 0
        // makes every value gauged.
        lines.push_back(std::to_string(1000 + (i * 37) % 1009) + " 0 " + std::to_string(1000 + i));
    }
    // Only the count differs from the fixture's own censored count record; the trailing items are
    // the same.
    lines.push_back(std::to_string(censoredCount) + "  10.00   0.50  50.00    0 -0.100000E+01");
    for (int j = 0; j < censoredCount; ++j) lines.push_back("5000 0 10 1 10");
    lines.insert(lines.end(), base.begin() + 17, base.end());
    return joined(lines);
}

TEST(ReadNivraData, FullDimensionsAreAccepted) {
    ScopedEngineSeam seam;
    // Exactly nsx (1100) values and nhx (140) censored records are accepted. One more of either
    // gives the dimension faults in the table below.
    readText(withCounts(CONSTANTSMOD::nsx, CONSTANTSMOD::nhx));
    EXPECT_EQ(analysisData.valueCount, 1100);
    EXPECT_EQ(analysisData.gaugedCount, 1100);
    EXPECT_EQ(analysisData.censoredCount, 140);
    // Each neighbouring pair is non-increasing, so all 1100 generated values came out sorted.
    for (int i = 1; i < 1100; ++i)
        ASSERT_GE(analysisData.gauged[i - 1], analysisData.gauged[i]) << i;
    // priorModel 2, the fixture's value, shows that the records after both full-size lists were
    // read in their places.
    EXPECT_EQ(analysisData.priorModel, 2) << "the records after the lists still line up";
}

// The same two files through the engine's entry: read, then fitted by the
// quick LH-moment path (Gumbel, two replicates).
TEST(ReadNivraData, RunBayesNivraReadsFullDimensionsAndAMisspelledLabel) {
    ScopedTempDir folder;
    // Replaces record 4 in both files: model 3 with inference method 2, the LH-moment path, so
    // each run stays quick.
    const std::string lhGumbel = "    3    1  0.0000000E+00    2    0    0  0.1000000E+03";
    std::vector<std::string> full;
    std::istringstream fullText(withCounts(CONSTANTSMOD::nsx, CONSTANTSMOD::nhx));
    for (std::string line; std::getline(fullText, line);) full.push_back(line);
    auto misspelled = fixtureLines("misspelled_label.nvd");
    struct Case {
        std::vector<std::string>* lines;
        int valueCount, gaugedCount, censoredCount;
    };
    // The misspelled-label file holds six values, five of them gauged, and two censored records.
    const Case cases[] = {{&full, 1100, 1100, 140}, {&misspelled, 6, 5, 2}};
    for (const auto& c : cases) {
        ScopedEngineSeam seam;
        (*c.lines)[3] = lhGumbel;
        const std::string data = folder.file("data.nvd");
        testing_support::writeTextFile(data, joined(*c.lines));
        // Starts at -7, so the expected 0 shows that the run set it.
        int status = -7;
        bool reportDone = false, samplingDone = false;
        std::string message;
        RUNBAYESNIVRA(data, 100000.0, status, reportDone, samplingDone, message,
                      folder.file("r.txt"), folder.file("p.txt"), 2);
        EXPECT_EQ(status, 0) << message;
        EXPECT_EQ(message, "OK");
        EXPECT_EQ(analysisData.valueCount, c.valueCount);
        EXPECT_EQ(analysisData.gaugedCount, c.gaugedCount);
        EXPECT_EQ(analysisData.censoredCount, c.censoredCount);
    }
}

// A fault that names a record, as a run names it: with the data file.
std::string namingTheFile(std::string fault, const std::string& path) {
    // For example, "f-readNivraData/Cannot read record 10" becomes "... record 10 of NIVRA data
    // file \"path\"". When ": 1e+300 ..." follows the number, the phrase goes before the colon. A
    // fault with no "record " comes back unchanged.
    const std::size_t at = fault.find("record ");
    if (at == std::string::npos) return fault;
    const std::size_t end = fault.find_first_not_of("0123456789", at + 7);
    return fault.insert(end == std::string::npos ? fault.size() : end,
                        " of NIVRA data file \"" + path + "\"");
}

// Each row: the fixture, its records replaced (1-based; a replacement may
// hold several records), the file cut after a record, and the fault shown.
struct Replacement {
    // 1-based, as in the faults. A record past the end of the cut file is appended instead.
    int record;
    const char* text;
};
struct FaultCase {
    const char* fixture;
    std::vector<Replacement> replacements;
    int keepRecords;  // 0: the whole file
    const char* fault;
};

TEST(ReadNivraData, EveryDataFaultStopsRunBayesNivraWithItsText) {
    // Each row is read on its own. Rows with several replacements build files with more than one
    // fault, where only the first in file order may be named.
    const FaultCase cases[] = {
        {"option0.nvd",
         {{4, "    6    2  0.5    1    0    0"}},
         0,
         "f-readNivraData/Unexpected flood model"},
        {"option0.nvd",
         {{4, "    0    2  0.5    1    0    0"}},
         0,
         "f-readNivraData/Unexpected flood model"},
        {"option0.nvd", {{7, "    3"}}, 0, "f-readNivraData/Unexpected flag"},
        {"option0.nvd", {{7, "   -1"}}, 0, "f-readNivraData/Unexpected flag"},
        {"option2.nvd", {{8, "    3"}}, 0, "Illegal number of CV groups"},
        {"option2.nvd", {{8, "    0"}}, 0, "Illegal number of CV groups"},
        {"option2.nvd", {{7, "    1"}, {8, "    3"}}, 0, "Illegal number of CV groups"},
        {"option2.nvd", {{10, " 0.1050000E+02 0.1000000E+03"}}, 0, "CV cannot exceed 10"},
        {"option2.nvd", {{7, "    1"}, {9, " 11.0"}}, 0, "CV cannot exceed 10"},
        {"option2.nvd",
         {{10, " 0.2500000E+00 -0.1000000E+01"}},
         0,
         "Rated lower bounds not in increasing order"},
        {"option2.nvd",
         {{9, " 0.1000000E+00 0.5000000E+03"}},
         0,
         "Rated lower bounds not in increasing order"},
        {"option0.nvd", {{8, " 1101"}}, 0, "Increase dimension nsx"},
        {"option0.nvd", {{8, "   -1"}}, 0, "f-readNivraData/Negative number of values"},
        {"option2.nvd", {{13, " 0.1500000E+03    3    0 2002"}}, 0, "Illegal gauged CV group"},
        {"option2.nvd", {{13, " 0.1500000E+03    0    0 2002"}}, 0, "Illegal gauged CV group"},
        {"option0.nvd",
         {{15, "  141  10.00   0.50  50.00    0 -0.100000E+01"}},
         0,
         "Increase dimension nhx"},
        {"option0.nvd", {{15, "   -2"}}, 0, "f-readNivraData/Negative number of censored records"},
        {"option0.nvd",
         {{16, " 0.5000000E+03          -1          99"}},
         0,
         "Above thresholds must be > 0"},
        {"option0.nvd",
         {{17, " 0.2000000E+03           0          -1"}},
         0,
         "Below thresholds must be > 0"},
        {"option2.nvd", {{18, " 0.4000000E+03 2 48 1900 1949 3"}}, 0, "Illegal historic CV group"},
        {"option2.nvd", {{18, " 0.4000000E+03 2 48 1900 1949 0"}}, 0, "Illegal historic CV group"},
        // Values no real site has, beyond what the fit can square and sum.
        {"option0.nvd",
         {{10, " 0.1000000E+301    0 1991"}},
         0,
         "f-readNivraData/Value out of range in record 10: 1e+300 (largest size 1e+15)"},
        {"option0.nvd",
         {{12, " -0.1000000E+309    0 1993"}},
         0,
         "f-readNivraData/Value out of range in record 12: -1e+308 (largest size 1e+15)"},
        {"option0.nvd",
         {{4, "    2    2  0.2000000E+16    1    0    0"}},
         0,
         "f-readNivraData/Value out of range in record 4: 2e+15 (largest size 1e+15)"},
        {"option2.nvd",
         {{10, " 0.2500000E+00 0.1000000E+21"}},
         0,
         "f-readNivraData/Value out of range in record 10: 1e+20 (largest size 1e+15)"},
        {"option0.nvd",
         {{16, " 0.1000000E+301           1          99"}},
         0,
         "f-readNivraData/Value out of range in record 16: 1e+300 (largest size 1e+15)"},
        {"option0.nvd",
         {{19, "  0.1100000E+01 -0.2000000E+16"}},
         0,
         "f-readNivraData/Value out of range in record 19: -2e+15 (largest size 1e+15)"},
        {"option0.nvd",
         {{20, "  0.1000000E+301"}},
         0,
         "f-readNivraData/Value out of range in record 20: 1e+300 (largest size 1e+15)"},
        // Year counts no record can hold (their sum overflowed the record length).
        {"option0.nvd",
         {{16, " 0.5000000E+03  2147483647          99"}},
         0,
         "f-readNivraData/Year count out of range in record 16: 2147483647 (largest 100000)"},
        {"option2.nvd",
         {{18, " 0.4000000E+03 2 100001 1900 1949 2"}},
         0,
         "f-readNivraData/Year count out of range in record 18: 100001 (largest 100000)"},
        // Values and years the report cannot print: a flow of 1.5e9 would print
        // as asterisks in the 12 columns of the echo, a year of -2147483648
        // likewise in its five; the editor's four columns take 0 to 9999.
        {"option0.nvd",
         {{10, " 0.1500000E+10    0 1991"}},
         0,
         "f-readNivraData/Value out of range in record 10: 1.5e+09 (the report prints from "
         "-99999999.99 to 999999999.99)"},
        {"option0.nvd",
         {{12, " -0.1000000E+09    0 1993"}},
         0,
         "f-readNivraData/Value out of range in record 12: -1e+08 (the report prints from "
         "-99999999.99 to 999999999.99)"},
        {"option0.nvd",
         {{16, " -0.1000000E+11           1          99"}},
         0,
         "f-readNivraData/Value out of range in record 16: -1e+10 (the report prints from "
         "-99999999.99 to 999999999.99)"},
        {"option2.nvd",
         {{10, " 0.2500000E+00 0.1000000E+11"}},
         0,
         "f-readNivraData/Value out of range in record 10: 1e+10 (the report prints from "
         "-99999999.99 to 999999999.99)"},
        {"option0.nvd",
         {{10, " 0.4500000E+02    0 -2147483648"}},
         0,
         "f-readNivraData/Year out of range in record 10: -2147483648 (years run from 0 to 9999)"},
        {"option0.nvd",
         {{10, " 0.4500000E+02    0 10000"}},
         0,
         "f-readNivraData/Year out of range in record 10: 10000 (years run from 0 to 9999)"},
        // Records that cannot be read, and files that end early.
        {"option0.nvd", {{1, "NIVRA data file  3l0"}}, 0, "f-readNivraData/Cannot read record 1"},
        {"option0.nvd",
         {{10, " 0.4500000E+02    x 1991"}},
         0,
         "f-readNivraData/Cannot read record 10"},
        {"option0.nvd", {{8, "  6.0"}}, 0, "f-readNivraData/Cannot read record 8"},
        {"option0.nvd",
         {{11, " 0.1200000+401    1 1992"}},
         0,
         "f-readNivraData/Cannot read record 11"},
        // A censored record without its years: the read goes on into the
        // next records and fails there; the record named is the one short
        // of items.
        {"option2.nvd",
         {{18, " 0.4000000E+03           2          48"}},
         0,
         "f-readNivraData/Cannot read record 18: it holds too few items (the read went on to "
         "record 20)"},
        {"option0.nvd", {}, 3, "f-readNivraData/File ends before record 4"},
        {"option0.nvd", {}, 12, "f-readNivraData/File ends before record 13"},
        // A prior block of a model that is not fitted is still read.
        {"option0.nvd", {}, 35, "f-readNivraData/File ends before record 36"},
        {"option0.nvd",
         {{36, "  0.3100000E+00  0.3200000E+00"}},
         35,
         "f-readNivraData/File ends before record 37"},
        // The first fault in file order wins.
        {"option0.nvd",
         {{4, "    9    2  0.5    1    0    0"}, {7, "    3"}},
         0,
         "f-readNivraData/Unexpected flood model"},
        {"option2.nvd", {{9, " 0.1100000E+02 0.5000000E+03"}}, 0, "CV cannot exceed 10"},
        {"option0.nvd",
         {{16, " 0.5000000E+03          -1          -1"}},
         0,
         "Above thresholds must be > 0"},
        {"option2.nvd",
         {{13, " 0.1500000E+03    3    0 2002"}, {17, "  141"}},
         0,
         "Illegal gauged CV group"},
        {"option2.nvd",
         {{13, " 0.1500000E+03    3    0 2002"}, {16, "x"}},
         0,
         "f-readNivraData/Cannot read record 16"},
    };
    ScopedTempDir folder(true);
    for (const auto& c : cases) {
        auto lines = fixtureLines(c.fixture);
        // The cut comes before the replacements, so a replacement past the cut is appended. {36,
        // ...} with 35 records kept writes record 36, and the file then ends before record 37.
        if (c.keepRecords > 0) lines.resize(c.keepRecords);
        // Replace from the last record back, so that earlier numbers stay valid.
        std::vector<Replacement> replacements = c.replacements;
        std::sort(replacements.begin(), replacements.end(),
                  [](const Replacement& a, const Replacement& b) { return a.record > b.record; });
        for (const auto& r : replacements) {
            if (r.record <= static_cast<int>(lines.size())) {
                lines[r.record - 1] = r.text;
            } else {
                lines.push_back(r.text);
            }
        }
        const std::string path = folder.file("fault.nvd");
        testing_support::writeTextFile(path, joined(lines));
        // A fresh seam for each case, opened after the file is written.
        ScopedEngineSeam seam;
        int status = 0;
        bool reportDone = false;
        bool samplingDone = false;
        std::string message;
        SCOPED_TRACE(c.fault);
        // The expected text names the data file after the record number, as a run reports it.
        // Faults with no record number must match as written.
        EXPECT_FATAL(RUNBAYESNIVRA(path, 100000.0, status, reportDone, samplingDone, message),
                     namingTheFile(c.fault, path));
        // Only the data file is left in the folder, so a faulted run created neither the report
        // file nor the sample file.
        EXPECT_EQ(folder.listing(), "fault.nvd\n") << "no output file";
    }
}

// The largest values, years and year counts that can be real are read as they are.
TEST(ReadNivraData, ValuesAtTheirLimitsAreRead) {
    ScopedEngineSeam seam;
    auto lines = fixtureLines("option0.nvd");
    // Record 10 (45 in 1991) becomes the largest printable value with year 9999. Record 12 (0 in
    // 1993) becomes the most negative, with year 0.
    lines[9] = " 999999999.99    0 9999";
    lines[11] = " -99999999.99    0 0";
    // Record 16, the first censored record, gets the largest year counts, 100000 each.
    lines[15] = " 0.5000000E+03      100000      100000";
    readText(joined(lines));
    // After sorting, the two edited values sit at value[0] and value[5]. Each equals the limit
    // that the fault table's rows just exceed.
    EXPECT_EQ(analysisData.value[0], 999999999.99);
    EXPECT_EQ(analysisData.value[5], -99999999.99);
    EXPECT_EQ(analysisData.year[0], 9999);
    EXPECT_EQ(analysisData.year[5], 0);
    EXPECT_EQ(analysisData.yearsAbove[0], 100000);
    EXPECT_EQ(analysisData.yearsBelow[0], 100000);
}

// A file that is one endless record (a device read as a data file) is refused
// as unreadable once the record passes its length limit, instead of filling
// the memory; so is an overlong record further on.
TEST(ReadNivraData, EndlessRecordIsUnreadable) {
    ScopedEngineSeam seam;
    ScopedTempDir folder(true);
    int status = 0;
    bool reportDone = false, samplingDone = false;
    std::string message;
    // /dev/zero is tried only where it exists.
    if (std::filesystem::exists("/dev/zero")) {
        EXPECT_FATAL(
            RUNBAYESNIVRA("/dev/zero", 100000.0, status, reportDone, samplingDone, message),
            "f-readNivraData/Cannot read record 1 of NIVRA data file \"/dev/zero\"");
    }
    auto lines = fixtureLines("option0.nvd");
    // Record 9, one character past MaxRecordLength, is refused.
    lines[8] = std::string(textio::FreeFormatReader::MaxRecordLength + 1, '1');
    EXPECT_FATAL(readText(joined(lines)), "f-readNivraData/Cannot read record 9");
    lines = fixtureLines("option0.nvd");
    // So is record 3, even though it is all blanks: the length limit counts blank characters too.
    lines[2] = std::string(textio::FreeFormatReader::MaxRecordLength + 1, ' ');
    EXPECT_FATAL(readText(joined(lines)), "f-readNivraData/Cannot read record 3");
    // Neither the device nor the overlong records left any file in the folder.
    EXPECT_EQ(folder.listing(), "") << "no output file";
}

// A stream the system refuses to read (here a folder, which opens as one)
// ends the reading with the reason, not with an exception out of the reader.
TEST(ReadNivraData, AReadTheSystemRefusesNamesItsReason) {
    ScopedEngineSeam seam;
    ScopedTempDir folder(true);
    GETCONSTANTS();
    int status = 0;
    std::string message = "OK";
    // A folder opens as an ifstream but fails on the first read. The fourth argument names the
    // file in the message, and the system's reason follows after a colon.
    std::ifstream in(folder.path(), std::ios::binary);
    ASSERT_TRUE(in.is_open());
    EXPECT_FATAL(READNIVRADATA(in, status, message, "site.nvd"),
                 "f-readNivraData/Cannot read record 1 of NIVRA data file \"site.nvd\": Is a "
                 "directory");
}

}  // namespace
