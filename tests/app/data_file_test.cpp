// The data file: every version read with its defaults, version 310 written
// and read back, and the files that are refused without losing the data set.
#include "app/data_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/read_nivra_data.h"
#include "engine/ui_seam.h"
#include "textio/free_format.h"

namespace {

namespace fs = std::filesystem;
using NIVRAGUIMOD::FloodDataSet;
using NIVRAGUIMOD::floodDataSet;

std::string fixture(const std::string& name) {
    return NIVRA_TEST_SOURCE_DIR "/app/data/" + name;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct ReadResult {
    int status = -1;
    std::string message;
};

ReadResult readFile(const std::string& path) {
    ReadResult r;
    NIVRAGUIMOD::READNIVRAFILE(path, r.status, r.message);
    return r;
}

ReadResult writeFile(const std::string& path) {
    ReadResult r;
    NIVRAGUIMOD::WRITENIVRAFILE(path, r.status, r.message);
    return r;
}

// Whether the engine's own reader takes the file: every file the Front end
// saves is fitted by the engine next.
struct EngineFault {
    std::string text;
};
// The fault the engine's reader stops on, or nothing when it reads the file
// (status: its own, 1 for another version).
std::optional<std::string> engineFault(const std::string& path, int& status) {
    engine_seam::setFatalHandler(
        [](std::string_view text) { throw EngineFault{std::string(text)}; });
    std::ifstream in(path, std::ios::binary);
    status = 0;
    std::string message;
    std::optional<std::string> fault;
    try {
        READNIVRADATA(in, status, message);
    } catch (const EngineFault& stop) {
        fault = stop.text;
    }
    engine_seam::setFatalHandler(nullptr);
    return fault;
}
bool engineReads(const std::string& path) {
    int status = 0;
    const std::optional<std::string> fault = engineFault(path, status);
    if (fault) ADD_FAILURE() << path << ": " << *fault;
    return !fault && status == 0;
}

void expectDefaultPrior(const FloodDataSet& d) {
    const int parameters[5] = {2, 3, 2, 3, 3};
    for (int m = 0; m < 5; ++m) {
        for (int k = 0; k < parameters[m]; ++k) {
            EXPECT_EQ(d.priorMean[m][k], 1.0) << "model " << m + 1;
            EXPECT_EQ(d.priorMatrix[m][k][k], 1e8) << "model " << m + 1;
            for (int j = 0; j < k; ++j) EXPECT_EQ(d.priorMatrix[m][k][j], 0.0);
        }
    }
}

void expectDefaultLowOutlierTest(const FloodDataSet& d) {
    EXPECT_EQ(d.alphaIn, 10.0);
    EXPECT_EQ(d.alphaOut, 0.5);
    EXPECT_EQ(d.maxPercent, 50.0);
    EXPECT_EQ(d.nLowOutliers, 0);
    EXPECT_EQ(d.lowOutlierThreshold, -1.0);
}

void expectCensored(const FloodDataSet& d, int j, double threshold, int above, int below, int start,
                    int end) {
    EXPECT_EQ(d.censoredThreshold[j], threshold) << "record " << j + 1;
    EXPECT_EQ(d.yearsAbove[j], above) << "record " << j + 1;
    EXPECT_EQ(d.yearsBelow[j], below) << "record " << j + 1;
    EXPECT_EQ(d.startYear[j], start) << "record " << j + 1;
    EXPECT_EQ(d.endYear[j], end) << "record " << j + 1;
}

class DataFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        floodDataSet = FloodDataSet{};
        folder_ = fs::path(::testing::TempDir()) /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        floodDataSet = FloodDataSet{};
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // Nothing but the named files may be left in the folder (no temporary file).
    int entries() const {
        return static_cast<int>(std::distance(fs::directory_iterator(folder_), {}));
    }

    fs::path folder_;
};

// A version-310 data file with two rating-error groups, the base of the
// refused files below (record numbers are line numbers).
const std::vector<std::string> kBaseFile = {
    "NIVRA data file  310",
    "Base fixture: GEV, two rating-error groups",
    "",
    "    4    1  0.0000000E+00    1    0    0  0.1000000E+03",
    "Peak flow",
    "m^3/s",
    "    2",
    "    2",
    " 0.1000000E+00 0.0000000E+00",
    " 0.2500000E+00 0.1000000E+03",
    "    2",
    " 0.8000000E+02    1    0 2001",
    " 0.1500000E+03    2    0 2002",
    "    1  10.00   0.50  50.00    0 -0.100000E+01",
    " 0.4000000E+03           2          48        1900        1949           2",
    "    4",
    "  0.1100000E+01  0.1200000E+01",
    "  0.1100000E+02",
    "  0.2100000E+00  0.1200000E+02",
    "  0.2100000E+01  0.2200000E+01  0.2300000E+01",
    "  0.2100000E+02",
    "  0.2100000E+00  0.2200000E+02",
    "  0.3100000E+00  0.3200000E+00  0.2300000E+02",
    "  0.3100000E+01  0.3200000E+01",
    "  0.3100000E+02",
    "  0.2100000E+00  0.3200000E+02",
    "  0.4100000E+01  0.4200000E+01  0.4300000E+01",
    "  0.4100000E+02",
    "  0.2100000E+00  0.4200000E+02",
    "  0.3100000E+00  0.3200000E+00  0.4300000E+02",
    "  0.5100000E+01  0.5200000E+01  0.5300000E+01",
    "  0.5100000E+02",
    "  0.2100000E+00  0.5200000E+02",
    "  0.3100000E+00  0.3200000E+00  0.5300000E+02",
};

TEST_F(DataFileTest, ExamplesReadAndWriteBackByteForByte) {
    for (const char* name : {"backcreek.nvd", "orestimba.nvd", "santacruz.nvd"}) {
        const std::string example = NIVRA_SOURCE_DIR "/data/Examples/" + std::string(name);
        const ReadResult read = readFile(example);
        ASSERT_EQ(read.status, 0) << name << ": " << read.message;
        ASSERT_EQ(writeFile(path(name)).status, 0) << name;
        EXPECT_EQ(slurp(path(name)), slurp(example)) << name;
    }
    // The last one read, as its README describes it.
    const FloodDataSet& d = floodDataSet;
    EXPECT_EQ(d.fileVersion, 310);
    EXPECT_EQ(d.title1.substr(0, 18), "Santa Cruz River n");
    EXPECT_EQ(d.model, 2);
    EXPECT_EQ(d.searchMethod, 2);
    EXPECT_EQ(d.nGauged, 65);
    EXPECT_EQ(d.nCensored, 1);
    expectCensored(d, 0, 12000.0, 0, 22, 1927, 1948);
    EXPECT_EQ(d.priorModel, 0);
    expectDefaultPrior(d);
    EXPECT_EQ(d.parameterSamples, 20000);
}

// What a row of the table below expects of the data set read from its file;
// what it leaves empty is not looked at.
struct Period {
    int record;  // from 0
    double threshold;
    int above, below, start, end;
};
template <typename T>
struct Entry {
    int index;  // from 0
    T value;
};
// The settings a file holds from version 300 on.
struct Settings {
    int inferenceMethod;
    int lhShift;
    std::string quantityName, quantityUnits;
    int errorModel;
    double maxPlotAep;
};
// Files of versions below 300 have no settings of their own beyond model,
// search method and zero threshold: they take these.
const Settings kOlderSettings{1, 0, std::string(20, ' '), std::string(10, ' '), 0, 500.0};

struct VersionRow {
    const char* file;
    const char* why;
    std::optional<int> fileVersion{};
    std::optional<std::string> title1{};
    std::optional<int> model{}, searchMethod{};
    std::optional<double> zeroThreshold{};
    std::optional<Settings> settings{};
    std::optional<int> ratingOption{}, nGroups{};
    std::vector<Entry<double>> groupCv{}, groupLowerBound{};
    std::optional<int> nGauged{};
    std::vector<Entry<double>> flow{};
    std::vector<Entry<int>> censorFlag{}, year{};
    std::optional<int> nCensored{};
    std::vector<Period> censored{};
    bool defaultLowOutlierTest = false;
    bool defaultPrior = false;
    std::optional<int> parameterSamples{};
};

// The expected value, where the row gives one.
template <typename T, typename U>
void expectGiven(const std::optional<T>& expected, const U& actual, const char* name) {
    if (expected) {
        EXPECT_EQ(actual, *expected) << name;
    }
}

template <typename T, typename U>
void expectEntries(const std::vector<Entry<T>>& expected, const U& actual, const char* name) {
    for (const Entry<T>& e : expected)
        EXPECT_EQ(actual[e.index], e.value) << name << " " << e.index;
}

void expectRead(const VersionRow& row) {
    ASSERT_EQ(readFile(fixture(row.file)).status, 0);
    const FloodDataSet& d = floodDataSet;
    expectGiven(row.fileVersion, d.fileVersion, "fileVersion");
    expectGiven(row.title1, d.title1, "title1");
    expectGiven(row.model, d.model, "model");
    expectGiven(row.searchMethod, d.searchMethod, "searchMethod");
    expectGiven(row.zeroThreshold, d.zeroThreshold, "zeroThreshold");
    if (row.settings) {
        const Settings& s = *row.settings;
        EXPECT_EQ(d.inferenceMethod, s.inferenceMethod);
        EXPECT_EQ(d.lhShift, s.lhShift);
        EXPECT_EQ(d.quantityName, s.quantityName);
        EXPECT_EQ(d.quantityUnits, s.quantityUnits);
        EXPECT_EQ(d.errorModel, s.errorModel);
        EXPECT_EQ(d.maxPlotAep, s.maxPlotAep);
    }
    expectGiven(row.ratingOption, d.ratingOption, "ratingOption");
    expectGiven(row.nGroups, d.nGroups, "nGroups");
    expectEntries(row.groupCv, d.groupCv, "groupCv");
    expectEntries(row.groupLowerBound, d.groupLowerBound, "groupLowerBound");
    if (row.nGauged) {
        ASSERT_EQ(d.nGauged, *row.nGauged);
    }
    expectEntries(row.flow, d.flow, "flow");
    expectEntries(row.censorFlag, d.censorFlag, "censorFlag");
    expectEntries(row.year, d.year, "year");
    if (row.nCensored) {
        ASSERT_EQ(d.nCensored, *row.nCensored);
    }
    for (const Period& c : row.censored)
        expectCensored(d, c.record, c.threshold, c.above, c.below, c.start, c.end);
    if (row.defaultLowOutlierTest) expectDefaultLowOutlierTest(d);
    if (row.defaultPrior) expectDefaultPrior(d);
    expectGiven(row.parameterSamples, d.parameterSamples, "parameterSamples");
}

// The files of every older version, read one after the other into the same
// data set, so that each read also replaces what the one before it left.
TEST_F(DataFileTest, EveryOlderVersionIsReadWithItsDefaults) {
    const VersionRow rows[] = {
        {.file = "version200.nvd",
         .why = "version 200 takes every default: years numbered from 1, periods from "
                "year 1000 on, one after the other",
         .fileVersion = 200,
         .title1 = textio::padTo("Version 200: values only, no settings", 70),
         .model = 4,
         .searchMethod = 2,
         .zeroThreshold = 0.0,
         .settings = kOlderSettings,
         .ratingOption = 0,
         .nGroups = 1,
         .nGauged = 3,
         .flow = {{0, 120.5}, {2, 200.0}},
         .censorFlag = {{0, 0}, {1, 0}, {2, 0}},
         .year = {{0, 1}, {1, 2}, {2, 3}},
         .nCensored = 2,
         .censored = {{0, 300.0, 1, 9, 1000, 1009}, {1, 400.0, 0, 20, 1010, 1029}},
         .defaultLowOutlierTest = true,
         .defaultPrior = true,
         .parameterSamples = 20000},
        {.file = "version210.nvd",
         .why = "210 reads censor flags and option-one groups",
         .model = 4,
         .settings = kOlderSettings,
         .ratingOption = 1,
         .nGroups = 2,
         .groupCv = {{0, 0.25}, {1, 0.40}},
         .groupLowerBound = {{0, 0.0}, {1, 0.0}},
         .nGauged = 3,
         .flow = {{1, 80.0}},
         .censorFlag = {{0, 0}, {1, 1}},
         .year = {{2, 3}},
         .nCensored = 1,
         .censored = {{0, 300.0, 1, 9, 1000, 1009}}},
        {.file = "version215.nvd",
         .why = "215 reads years",
         .model = 4,
         .settings = kOlderSettings,
         .nGauged = 2,
         .censorFlag = {{1, 1}},
         .year = {{0, 1971}, {1, 1972}},
         .censored = {{0, 300.0, 2, 8, 1000, 1009}},
         .defaultLowOutlierTest = true},
        {.file = "version230.nvd",
         .why = "221 to 299 read model, search method and zero threshold",
         .model = 1,
         .searchMethod = 1,
         .zeroThreshold = 5.0,
         .settings = kOlderSettings,
         .ratingOption = 2,
         .groupLowerBound = {{1, 150.0}},
         .year = {{1, 1982}},
         .censored = {{0, 300.0, 1, 9, 1000, 1009}}},
        {.file = "version250.nvd",
         .why = "241 to 299: the settings lie between two records that are not read",
         .model = 3,
         .searchMethod = 2,
         .zeroThreshold = 0.0,
         .settings = kOlderSettings,
         .nGauged = 1,
         .year = {{0, 1990}},
         .nCensored = 0},
        {.file = "version300.nvd",
         .why = "300 derives the periods; record 10 holds more, but only its count is "
                "read before version 310",
         .model = 5,
         .settings =
             Settings{2, 3, textio::padTo("Peak level", 20), textio::padTo("m", 10), 1, 200.0},
         .censored = {{0, 300.0, 1, 9, 1000, 1009}, {1, 400.0, 0, 20, 1010, 1029}},
         .defaultLowOutlierTest = true},
        {.file = "version305.nvd",
         .why = "305 reads the periods",
         .fileVersion = 305,
         .censored = {{0, 300.0, 1, 9, 1890, 1899}},
         .defaultLowOutlierTest = true},
    };
    for (const VersionRow& row : rows) {
        SCOPED_TRACE(std::string(row.file) + ": " + row.why);
        expectRead(row);
    }
}

TEST_F(DataFileTest, TheThreeRejectionsLeaveTheDataSet) {
    ASSERT_EQ(readFile(fixture("version305.nvd")).status, 0);
    std::ofstream(path("foreign.nvd")) << "Some other program's file\n1 2 3\n";
    std::ofstream(path("noversion.nvd")) << "NIVRA data file     \ntitle\n";
    std::ofstream(path("empty.nvd"));
    struct Row {
        std::string file;
        int status;
        std::string message;
    };
    const Row rows[] = {
        {path("missing.nvd"), 2, "Unable to open NIVRA data file: \"" + path("missing.nvd") + "\""},
        {folder_.string(), 2, "Unable to open NIVRA data file: \"" + folder_.string() + "\""},
        {path("foreign.nvd"), 1,
         "\"" + path("foreign.nvd") + "\" is not recognised to be a NIVRA data file"},
        {path("empty.nvd"), 1,
         "\"" + path("empty.nvd") + "\" is not recognised to be a NIVRA data file"},
        {path("noversion.nvd"), 1,
         "NIVRA file does not have a version number on the first line of the data file"},
    };
    for (const Row& row : rows) {
        const ReadResult r = readFile(row.file);
        EXPECT_EQ(r.status, row.status) << row.file;
        EXPECT_EQ(r.message, row.message);
        EXPECT_EQ(floodDataSet.fileVersion, 305) << "the data set is kept";
        EXPECT_EQ(floodDataSet.nCensored, 1);
    }
}

TEST_F(DataFileTest, MalformedFilesAreRefusedAndTheDataSetKept) {
    struct Row {
        int line;  // 0-based line of kBaseFile replaced (-1: none), or cut after (cut)
        std::string text;
        bool cut;
        std::string message;  // "NAME" stands for the quoted file name
    };
    const Row rows[] = {
        {11, "", true, "NIVRA data file NAME ends before record 13"},  // a truncated file
        {11, "abc    1    0 2001", false, "Cannot read record 12 of NIVRA data file NAME"},
        {1, std::string(textio::FreeFormatReader::MaxRecordLength + 1, 'x'), false,
         "Cannot read record 2 of NIVRA data file NAME"},  // a title with no end
        {3, "    9    1  0.0000000E+00    1    0    0  0.1000000E+03", false,
         "The probability model must be 1 to 5, but was 9"},
        {6, "    7", false, "Illegal rating error option 7"},  // was read as an empty data set
        {7, "    3", false, "Illegal number of CV groups"},
        {8, " 0.1000000E+00 0.2000000E+03", false, "Rated lower bounds not in increasing order"},
        {10, " 1101", false, "Increase dimension nsx"},
        {10, "   -1", false, "The number of gauged values cannot be negative"},
        {13, "  141  10.00   0.50  50.00    0 -0.100000E+01", false, "Increase dimension nhx"},
        {13, "   -2  10.00   0.50  50.00    0 -0.100000E+01", false,
         "The number of censored records cannot be negative"},
        {14, " 0.4000000E+03           2          48        1900        1949           3", false,
         "Illegal historic CV group"},
        {14, " 0.4000000E+03          -1          48        1900        1949           2", false,
         "Above thresholds must be > 0"},
        {14, " 0.4000000E+03           2          -1        1900        1949           2", false,
         "Below thresholds must be > 0"},
        // A censored record without its years and group: the read goes on
        // into the next records and fails there; the record named is its own.
        {14, " 0.4000000E+03           2          48", false,
         "Cannot read record 15 of NIVRA data file NAME: it holds too few items (the read went "
         "on to record 17)"},
    };
    ASSERT_EQ(readFile(fixture("version305.nvd")).status, 0);
    const std::string file = path("bad.nvd");
    for (const Row& row : rows) {
        std::vector<std::string> lines = kBaseFile;
        if (row.cut)
            lines.resize(static_cast<std::size_t>(row.line) + 1);
        else
            lines[static_cast<std::size_t>(row.line)] = row.text;
        std::ofstream(file) << joined(lines);
        std::string expected = row.message;
        if (const auto at = expected.find("NAME"); at != std::string::npos)
            expected.replace(at, 4, "\"" + file + "\"");
        const ReadResult r = readFile(file);
        EXPECT_EQ(r.status, 1) << row.message;
        EXPECT_EQ(r.message, expected);
        EXPECT_EQ(floodDataSet.fileVersion, 305) << row.message;
    }

    // Option 1 checks its coefficients of variation.
    std::vector<std::string> lines = kBaseFile;
    lines[6] = "    1";
    lines[8] = " 11.0";
    std::ofstream(file) << joined(lines);
    EXPECT_EQ(readFile(file).message, "CV cannot exceed 10");

    // The base itself is good.
    std::ofstream(file) << joined(kBaseFile);
    EXPECT_EQ(readFile(file).status, 0);
    EXPECT_EQ(floodDataSet.priorMatrix[4][2][1], 0.32);
}

// The reader says where it found each part of the file, for a message that
// names the record: a value read across records is placed at its last.
TEST_F(DataFileTest, TheLayoutSaysWhereEachPartWasRead) {
    std::vector<std::string> lines = kBaseFile;
    lines[11] = " 0.8000000E+02    1";  // the value's flag and year on the next record
    lines.insert(lines.begin() + 12, "    0 2001");
    std::istringstream in(joined(lines));
    FloodDataSet d;
    std::string message;
    NIVRAGUIMOD::detail::DataFileLayout layout;
    ASSERT_EQ(NIVRAGUIMOD::detail::readDataFile(in, "site.nvd", d, message, &layout), 0) << message;
    EXPECT_EQ(layout.version, 310);
    EXPECT_EQ(layout.settings, 4);
    EXPECT_EQ(layout.ratingGroups, (std::array<int, 2>{9, 10}));
    EXPECT_EQ(layout.gaugedValues, (std::vector<int>{13, 14}));
    EXPECT_EQ(layout.gaugedGroups, (std::vector<int>{1, 2}));
    EXPECT_EQ(layout.censoredRecords, std::vector<int>{16});
    EXPECT_EQ(layout.priors[0][0], 18);  // the log-normal means, then its two rows
    EXPECT_EQ(layout.priors[0][2], 20);
    EXPECT_EQ(layout.priors[4][3], 35);  // the last row of the generalised Pareto prior
    EXPECT_EQ(layout.refusedAt, 0);

    // A refusal of the data says the record it stopped at; one of a record
    // that cannot be read names it in its text.
    lines = kBaseFile;
    lines[14] = " 0.4000000E+03          -1          48        1900        1949           2";
    std::istringstream refused(joined(lines));
    EXPECT_EQ(NIVRAGUIMOD::detail::readDataFile(refused, "site.nvd", d, message, &layout), 1);
    EXPECT_EQ(message, "Above thresholds must be > 0");
    EXPECT_EQ(layout.refusedAt, 15);
    lines[14] = "abc";
    std::istringstream unreadable(joined(lines));
    EXPECT_EQ(NIVRAGUIMOD::detail::readDataFile(unreadable, "site.nvd", d, message, &layout), 1);
    EXPECT_EQ(message, "Cannot read record 15 of NIVRA data file \"site.nvd\"");
    EXPECT_EQ(layout.refusedAt, 0);
}

// The screens take no file without the label; the reading as the fit reads
// (the batch fit's) takes one whose version field it can read, and is told
// whether it could.
TEST_F(DataFileTest, AWrongLabelIsReadOnlyWhenTheCallerTakesAnyLabelAndTheVersionReads) {
    using NIVRAGUIMOD::detail::Reading;
    const std::string notLabelled = "\"site.nvd\" is not recognised to be a NIVRA data file";
    const std::string noVersion =
        "NIVRA file does not have a version number on the first line of the data file";
    struct Case {
        const char* first;  // the first record
        Reading reading;
        int status;
        const char* message;  // when refused
        int version;
        bool versionReadable;
    };
    const Case cases[] = {
        {"NIVRA data fiel  310", Reading::Program, 1, notLabelled.c_str(), 0, true},
        {"NIVRA data fiel  310", Reading::Fit, 0, "", 310, true},
        {"NIVRA data fiel  abc", Reading::Fit, 1, notLabelled.c_str(), 0, false},
        {"NIVRA data fiel", Reading::Fit, 1, noVersion.c_str(), 0, true},  // blank is 0
        {"NIVRA data file  abc", Reading::Program, 1, noVersion.c_str(), 0, false},
        {"NIVRA data file  310", Reading::Program, 0, "", 310, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        std::vector<std::string> lines = kBaseFile;
        lines[0] = c.first;
        std::istringstream in(joined(lines));
        FloodDataSet d;
        std::string message;
        NIVRAGUIMOD::detail::DataFileLayout layout;
        EXPECT_EQ(NIVRAGUIMOD::detail::readDataFile(in, "site.nvd", d, message, &layout, c.reading),
                  c.status);
        if (c.status != 0) {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(layout.version, c.version);
        EXPECT_EQ(layout.versionReadable, c.versionReadable);
    }
    // An empty file has no version to read.
    std::istringstream empty("");
    FloodDataSet d;
    std::string message;
    NIVRAGUIMOD::detail::DataFileLayout layout;
    EXPECT_EQ(NIVRAGUIMOD::detail::readDataFile(empty, "site.nvd", d, message, &layout,
                                                Reading::Fit),
              1);
    EXPECT_EQ(message, notLabelled);
    EXPECT_FALSE(layout.versionReadable);
}

// Read as the fit reads (the batch fit's reading), a file of the current
// version takes the records as the fit's own reader does: the settings'
// first six items, the censored count alone, a record without rating errors
// as its threshold and year counts; and a CV above 10 is refused under rating
// option 2 too. What the engine's reader takes, this reading takes, and the
// reverse; the screens' reading takes the records as the writer lays them out.
TEST_F(DataFileTest, TheFitsReadingTakesTheRecordsAsTheFitsReaderDoes) {
    using NIVRAGUIMOD::detail::Reading;
    // Rating option 0, one censored record of three items (record 13), the
    // next one of five.
    std::vector<std::string> optionZero = {
        "NIVRA data file  310",
        "Option 0, censored records as the fit reads them",
        "",
        "    3    1  0.0000000E+00    1    0    0  0.1000000E+03",
        "Peak flow",
        "m^3/s",
        "    0",
        "    2",
        " 0.8000000E+02    0 2001",
        " 0.1500000E+03    0 2002",
        "    2  10.00   0.50  50.00    0 -0.100000E+01",
        " 0.4000000E+03           2          48",
        " 0.5000000E+03           1           9        1990        1999",
    };
    optionZero.insert(optionZero.end(), kBaseFile.begin() + 15, kBaseFile.end());
    struct Case {
        const char* why;
        std::vector<std::string> lines;
        int program, fit;  // the status of each reading
    };
    const auto with = [](std::vector<std::string> lines, int record, const std::string& text) {
        lines.at(static_cast<std::size_t>(record - 1)) = text;
        return lines;
    };
    const Case cases[] = {
        {"a censored record of three items", optionZero, 1, 0},
        {"the settings without the plot's largest period",
         with(kBaseFile, 4, "    4    1  0.0000000E+00    1    0    0"), 1, 0},
        {"the censored count alone on its record", with(kBaseFile, 14, "    1"), 1, 0},
        {"a CV of 11 under rating option 2",
         with(kBaseFile, 10, " 0.1100000E+02 0.1000000E+03"), 0, 1},
        {"the base file", kBaseFile, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const auto& [reading, status] :
             {std::pair{Reading::Program, c.program}, std::pair{Reading::Fit, c.fit}}) {
            std::istringstream in(joined(c.lines));
            FloodDataSet d;
            std::string message;
            EXPECT_EQ(NIVRAGUIMOD::detail::readDataFile(in, "site.nvd", d, message, nullptr,
                                                        reading),
                      status)
                << message;
        }
        const std::string file = path("fit.nvd");
        std::ofstream(file) << joined(c.lines);
        int status = -1;
        EXPECT_EQ(!engineFault(file, status).has_value(), c.fit == 0) << "the engine's reader";
    }
    // The screens refuse the record of three items by its own number, not by
    // the record after it, where the read for its years failed.
    {
        std::istringstream in(joined(optionZero));
        FloodDataSet d;
        std::string message;
        ASSERT_EQ(NIVRAGUIMOD::detail::readDataFile(in, "site.nvd", d, message), 1);
        EXPECT_EQ(message,
                  "Cannot read record 12 of NIVRA data file \"site.nvd\": it holds too few items "
                  "(the read went on to record 13)");
    }
    // Each censored record's three items, its years left out, and the prior
    // block from its own records on.
    std::istringstream in(joined(optionZero));
    FloodDataSet d;
    std::string message;
    ASSERT_EQ(NIVRAGUIMOD::detail::readDataFile(in, "site.nvd", d, message, nullptr, Reading::Fit),
              0);
    expectCensored(d, 0, 400, 2, 48, 0, 0);
    expectCensored(d, 1, 500, 1, 9, 0, 0);
    EXPECT_EQ(d.priorModel, 4);
    EXPECT_EQ(d.priorMean[0][0], 1.1);
    EXPECT_EQ(d.priorMatrix[4][2][2], 53.0);
}

// A folder opens as a stream but cannot be read: the reader says so with the
// system's reason, and no exception leaves it.
TEST_F(DataFileTest, AStreamTheSystemCannotReadIsRefusedWithItsReason) {
    std::ifstream folder(folder_, std::ios::binary);
    ASSERT_TRUE(folder.is_open());
    FloodDataSet d;
    std::string message;
    EXPECT_EQ(NIVRAGUIMOD::detail::readDataFile(folder, "site.nvd", d, message), 1);
    EXPECT_EQ(message, "Cannot read record 1 of NIVRA data file \"site.nvd\": Is a directory");
}

TEST_F(DataFileTest, APriorBlockCutShortGivesEveryModelTheDefaultPrior) {
    // Cut after model 3: the priors of models 1 to 3 that were read go too.
    std::vector<std::string> lines = kBaseFile;
    lines.resize(16 + 3 + 4 + 3);
    std::ofstream(path("short.nvd")) << joined(lines);
    ASSERT_EQ(readFile(path("short.nvd")).status, 0);
    EXPECT_EQ(floodDataSet.priorModel, 4);
    expectDefaultPrior(floodDataSet);
    EXPECT_EQ(floodDataSet.nCensored, 1);

    // So does an unreadable item in it; and the defaults are what is written.
    lines = kBaseFile;
    lines[17] = "  0.1100000E+02 x";
    lines[18] = "  abc";
    std::ofstream(path("unreadable.nvd")) << joined(lines);
    ASSERT_EQ(readFile(path("unreadable.nvd")).status, 0);
    expectDefaultPrior(floodDataSet);
    ASSERT_EQ(writeFile(path("written.nvd")).status, 0);
    const std::vector<std::string> written = linesOf(slurp(path("written.nvd")));
    ASSERT_EQ(written.size(), 16u + 18u);
    EXPECT_EQ(written[16], "  0.1000000E+01  0.1000000E+01");
    EXPECT_EQ(written[17], "  0.1000000E+09");
    EXPECT_EQ(written[18], "  0.0000000E+00  0.1000000E+09");
    EXPECT_EQ(written[33], "  0.0000000E+00  0.0000000E+00  0.1000000E+09");
}

TEST_F(DataFileTest, WrittenDataReadBackToThePrecisionOfTheFields) {
    FloodDataSet& d = floodDataSet;
    d.title1 = textio::padTo("Round trip", 70);
    d.title2 = textio::padTo("second title", 70);
    d.quantityName = textio::padTo("Peak level", 20);
    d.quantityUnits = textio::padTo("m", 10);
    d.model = 5;
    d.searchMethod = 1;
    d.zeroThreshold = 3.14159265358979;  // 7 significant digits in E15.7
    d.inferenceMethod = 2;
    d.lhShift = -1;
    d.errorModel = 1;
    d.maxPlotAep = 1000;
    d.ratingOption = 2;
    d.nGroups = 2;
    d.groupCv = {0.1, 0.25};
    d.groupLowerBound = {0, 100};
    d.nGauged = 3;
    d.flow[0] = 100;    // at the bound: group 2
    d.flow[1] = 99.99;  // below it: group 1
    d.flow[2] = 1234.567;
    d.censorFlag = {0, 1, 0};
    d.year = {1990, 1991, 1992};
    d.nCensored = 2;
    d.censoredThreshold[0] = 400;
    d.yearsAbove[0] = 2;
    d.yearsBelow[0] = 48;
    d.startYear[0] = 1900;
    d.endYear[0] = 1949;
    d.censoredThreshold[1] = 50;
    d.yearsAbove[1] = 0;
    d.yearsBelow[1] = 10;
    d.startYear[1] = 1950;
    d.endYear[1] = 1959;
    d.alphaIn = 12.3456;  // two decimals in F7.2
    d.alphaOut = 1;
    d.maxPercent = 40;
    d.nLowOutliers = 2;
    d.lowOutlierThreshold = 55.5;
    d.priorModel = 4;
    NIVRAGUIMOD::detail::setDefaultPrior(d);
    // A GEV prior in its stored form: the second parameter as the log of its
    // mean, its spread and correlations divided by that mean.
    d.priorMean[3] = {150.0, 3.401197, -0.1};
    d.priorMatrix[3][0][0] = 30;
    d.priorMatrix[3][1][0] = 0.5;
    d.priorMatrix[3][1][1] = 0.2;
    d.priorMatrix[3][2][0] = -0.3;
    d.priorMatrix[3][2][1] = 0.1;
    d.priorMatrix[3][2][2] = 0.15;
    d.parameterSamples = 5000;
    d.fileVersion = 200;
    d.currentFileName = "current.nvd";
    d.fitted = 1;
    const FloodDataSet written = d;

    ASSERT_EQ(writeFile(path("round.nvd")).status, 0);
    const std::vector<std::string> lines = linesOf(slurp(path("round.nvd")));
    EXPECT_EQ(lines[3], "    5    1  0.3141593E+01    2   -1    1  0.1000000E+04");
    EXPECT_EQ(lines[7], "    2");
    EXPECT_EQ(lines[9], " 0.2500000E+00 0.1000000E+03");
    EXPECT_EQ(lines[11], " 0.1000000E+03    2    0 1990");
    EXPECT_EQ(lines[12], " 0.9999000E+02    1    1 1991");
    EXPECT_EQ(lines[14], "    2  12.35   1.00  40.00    2  0.555000E+02");
    EXPECT_EQ(lines[15],
              " 0.4000000E+03           2          48        1900        1949           2");
    EXPECT_EQ(lines[16],
              " 0.5000000E+02           0          10        1950        1959           1");
    EXPECT_TRUE(engineReads(path("round.nvd")));

    d = FloodDataSet{};
    d.currentFileName = "kept.nvd";
    ASSERT_EQ(readFile(path("round.nvd")).status, 0);
    EXPECT_EQ(d.title1, written.title1);
    EXPECT_EQ(d.title2, written.title2);
    EXPECT_EQ(d.quantityName, written.quantityName);
    EXPECT_EQ(d.quantityUnits, written.quantityUnits);
    EXPECT_EQ(d.model, 5);
    EXPECT_EQ(d.searchMethod, 1);
    EXPECT_EQ(d.zeroThreshold, 3.141593);
    EXPECT_EQ(d.inferenceMethod, 2);
    EXPECT_EQ(d.lhShift, -1);
    EXPECT_EQ(d.errorModel, 1);
    EXPECT_EQ(d.maxPlotAep, 1000.0);
    EXPECT_EQ(d.ratingOption, 2);
    EXPECT_EQ(d.nGroups, 2);
    EXPECT_EQ(d.groupCv, written.groupCv);
    EXPECT_EQ(d.groupLowerBound, written.groupLowerBound);
    EXPECT_EQ(d.nGauged, 3);
    EXPECT_EQ(d.flow, written.flow);
    EXPECT_EQ(d.censorFlag, written.censorFlag);
    EXPECT_EQ(d.year, written.year);
    EXPECT_EQ(d.nCensored, 2);
    EXPECT_EQ(d.censoredThreshold, written.censoredThreshold);
    EXPECT_EQ(d.yearsAbove, written.yearsAbove);
    EXPECT_EQ(d.yearsBelow, written.yearsBelow);
    EXPECT_EQ(d.startYear, written.startYear);
    EXPECT_EQ(d.endYear, written.endYear);
    EXPECT_EQ(d.alphaIn, 12.35);
    EXPECT_EQ(d.alphaOut, 1.0);
    EXPECT_EQ(d.maxPercent, 40.0);
    EXPECT_EQ(d.nLowOutliers, 2);
    EXPECT_EQ(d.lowOutlierThreshold, 55.5);
    EXPECT_EQ(d.priorModel, 4);
    EXPECT_EQ(d.priorMean, written.priorMean);
    for (int m = 0; m < 5; ++m)
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j <= k; ++j)
                EXPECT_EQ(d.priorMatrix[m][k][j], written.priorMatrix[m][k][j]);
    // Not in the file.
    EXPECT_EQ(d.parameterSamples, 20000);
    EXPECT_EQ(d.fileVersion, 310);
    EXPECT_EQ(d.currentFileName, "kept.nvd");
    EXPECT_EQ(d.fitted, 0);
}

TEST_F(DataFileTest, TheWidestRangeOfValuesGoesThroughWithoutATrap) {
    // The largest double, a denormal and a tiny negative value: three-digit
    // exponents, written without the "E" and read back to 7 digits.
    FloodDataSet& d = floodDataSet;
    NIVRAGUIMOD::detail::setDefaultPrior(d);
    d.nGauged = 3;
    d.flow[0] = 1.7976931348623157e308;
    d.flow[1] = 4.9406564584124654e-324;
    d.flow[2] = -1e-310;
    ASSERT_EQ(writeFile(path("extreme.nvd")).status, 0);
    const std::vector<std::string> lines = linesOf(slurp(path("extreme.nvd")));
    EXPECT_EQ(lines[8], " 0.1797693+309    0    0");
    EXPECT_EQ(lines[9], " 0.4940656-323    0    0");
    d = FloodDataSet{};
    ASSERT_EQ(readFile(path("extreme.nvd")).status, 0);
    EXPECT_EQ(d.flow[0], 1.797693e308);
    EXPECT_EQ(d.flow[1], 4.940656e-324);
    EXPECT_EQ(d.flow[2], -1e-310);
}

TEST_F(DataFileTest, OptionOneIsWrittenAsOptionTwoWithLowerBoundsZero) {
    ASSERT_EQ(readFile(fixture("version210.nvd")).status, 0);
    ASSERT_EQ(writeFile(path("option1.nvd")).status, 0);
    const std::vector<std::string> lines = linesOf(slurp(path("option1.nvd")));
    EXPECT_EQ(lines[6], "    2");
    EXPECT_EQ(lines[7], "    2");
    EXPECT_EQ(lines[8], " 0.2500000E+00 0.0000000E+00");
    EXPECT_EQ(lines[9], " 0.4000000E+00 0.0000000E+00");
    EXPECT_EQ(lines[11], " 0.1205000E+03    2    0    1")
        << "every flow reaches bound 0 of group 2";
    EXPECT_TRUE(engineReads(path("option1.nvd")));

    ASSERT_EQ(readFile(path("option1.nvd")).status, 0);
    EXPECT_EQ(floodDataSet.ratingOption, 2);
    EXPECT_EQ(floodDataSet.nGroups, 2);
    EXPECT_EQ(floodDataSet.groupCv[1], 0.40);
    EXPECT_EQ(floodDataSet.groupLowerBound[1], 0.0);
}

TEST_F(DataFileTest, NothingIsWrittenThatTheReaderWouldRefuse) {
    // A flow and a threshold below every rated bound, with no record before
    // them, go to group 1.
    FloodDataSet& d = floodDataSet;
    d.ratingOption = 2;
    d.nGroups = 2;
    d.groupLowerBound = {50, 100};
    d.nGauged = 1;
    d.flow[0] = 10;
    d.year[0] = 2000;
    d.nCensored = 1;
    d.censoredThreshold[0] = 20;
    d.yearsBelow[0] = 5;
    NIVRAGUIMOD::detail::setDefaultPrior(d);
    ASSERT_EQ(writeFile(path("low.nvd")).status, 0);
    const std::vector<std::string> lines = linesOf(slurp(path("low.nvd")));
    EXPECT_EQ(lines[11], " 0.1000000E+02    1    0 2000");
    EXPECT_EQ(lines[13],
              " 0.2000000E+02           0           5           0           0           1");
    EXPECT_TRUE(engineReads(path("low.nvd")));
    ASSERT_EQ(readFile(path("low.nvd")).status, 0);

    // Data the reader refuses: the file on disk and the data set stay.
    const std::string before = slurp(path("low.nvd"));
    struct Row {
        void (*spoil)(FloodDataSet&);
        std::string refusal;
    };
    const Row rows[] = {
        {[](FloodDataSet& s) {
             s.groupLowerBound = {200, 100};
         },
         "Rated lower bounds not in increasing order"},
        {[](FloodDataSet& s) { s.nGauged = 1101; }, "Increase dimension nsx"},
        {[](FloodDataSet& s) { s.nCensored = -1; },
         "The number of censored records cannot be negative"},
        {[](FloodDataSet& s) { s.nGroups = 3; }, "Illegal number of CV groups"},
        {[](FloodDataSet& s) { s.yearsAbove[0] = -1; }, "Above thresholds must be > 0"},
        {[](FloodDataSet& s) { s.model = 0; }, "The probability model must be 1 to 5, but was 0"},
        {[](FloodDataSet& s) { s.ratingOption = 3; }, "Illegal rating error option 3"},
    };
    const FloodDataSet good = d;
    for (const Row& row : rows) {
        d = good;
        row.spoil(d);
        const FloodDataSet spoilt = d;
        const ReadResult r = writeFile(path("low.nvd"));
        EXPECT_EQ(r.status, 1) << row.refusal;
        EXPECT_EQ(r.message,
                  "NIVRA data file \"" + path("low.nvd") + "\" not saved: " + row.refusal);
        EXPECT_EQ(slurp(path("low.nvd")), before);
        EXPECT_EQ(d.nGauged, spoilt.nGauged);
        EXPECT_EQ(d.groupLowerBound, spoilt.groupLowerBound);
    }
    EXPECT_EQ(entries(), 1);
}

TEST_F(DataFileTest, AFileThatCannotBeWrittenSaysWhyAndStaysWhole) {
    ASSERT_EQ(readFile(fixture("version305.nvd")).status, 0);
    const std::string missing = path("no/such/folder.nvd");
    ReadResult r = writeFile(missing);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message,
              "Unable to save NIVRA data file: \"" + missing + "\": No such file or directory");

    // A full disk, as a limit on the size of files: the old file stays whole.
    const std::string site = path("site.nvd");
    std::ofstream(site) << "the previous contents\n";
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    limit.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &limit);
    r = writeFile(site);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "Unable to save NIVRA data file: \"" + site + "\": File too large");
    EXPECT_EQ(slurp(site), "the previous contents\n");
    EXPECT_EQ(entries(), 1) << "no temporary file is left";
    EXPECT_EQ(floodDataSet.fileVersion, 305);
}

TEST_F(DataFileTest, AReadOnlyDataFileIsNotReplaced) {
    ASSERT_EQ(readFile(fixture("version305.nvd")).status, 0);
    // The folder is open to everyone and the file is read-only; the write
    // runs as an ordinary user (root writes any file).
    char pattern[] = "/tmp/nivra_read_only_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    fs::permissions(folder, fs::perms::all);
    const std::string site = (folder / "site.nvd").string();
    std::ofstream(site) << "protected\n";
    fs::permissions(site, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        int status = 0;
        std::string message;
        NIVRAGUIMOD::WRITENIVRAFILE(site, status, message);
        const bool said =
            message == "Unable to save NIVRA data file: \"" + site + "\": Permission denied";
        _exit(status == 2 && said ? 0 : 91);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(site), "protected\n");
    fs::remove_all(folder);
}

}  // namespace
