// The LH-moment path end to end: RUNBAYESNIVRA on data files whose inference
// method is 2, the report and sample files it writes, and the fit's refusals
// and fatal stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "common/golden.h"
#include "engine/constants.h"
#include "engine/lh_moments.h"
#include "engine/random_numbers.h"
#include "engine/result_file.h"
#include "engine/run_bayes_nivra.h"
#include "engine/support/scoped_temp_dir.h"
#include "engine/support/seam_recorder.h"
#include "engine/ui_seam.h"
#include "textio/fixed_format.h"
#include "textio/free_format.h"
#include "textio/host_path.h"

namespace {

using testing_support::ScopedEngineSeam;
using testing_support::ScopedTempDir;

std::vector<std::string> fixtureLines() {
    std::istringstream in(testing_support::readWholeFile(
        testing_support::testSourcePath("engine/data/lh_fixture.nvd")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The committed fixture (30 gauged flows and one excluded value) with the
// model and shift of the case, and optionally other gauged flows.
void writeDataFile(const std::string& path, int model, int shift,
                   const std::vector<double>* flows = nullptr) {
    auto lines = fixtureLines();
    lines[3] = textio::format("(2I5,E15.7,3I5,E15.7)", {model, 1, 0.0, 2, shift, 0, 100.0});
    if (flows != nullptr) {
        const int oldCount = std::stoi(lines[7]);
        std::vector<std::string> values;
        for (std::size_t i = 0; i < flows->size(); ++i) {
            values.push_back(
                textio::format("(E14.7,2I5)", {(*flows)[i], 0, 1981 + static_cast<int>(i)}));
        }
        lines[7] = textio::format("(I5)", {static_cast<int>(flows->size())});
        lines.erase(lines.begin() + 8, lines.begin() + 8 + oldCount);
        lines.insert(lines.begin() + 8, values.begin(), values.end());
    }
    std::ofstream out(path);
    for (const auto& line : lines) out << line << "\n";
}

struct FitResult {
    int status = -7;
    std::string message;
};

FitResult runFile(const std::string& dataFile, const std::string& report, const std::string& sample,
                  std::optional<int> count) {
    FitResult r;
    bool reportDone = false, samplingDone = false;
    RUNBAYESNIVRA(dataFile, 100000.0, r.status, reportDone, samplingDone, r.message, report, sample,
                  count);
    return r;
}

// Whole reports and sample files. The expected files were written by this
// program (tools/update-golden.sh) and checked by hand against the layouts.
TEST(LhFit, ReportsAndSampleFilesOfEveryModelAndShift) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    struct Case {
        int model, shift;
        const char* name;
    };
    const Case cases[] = {
        {1, 0, "lognormal"},  {2, -1, "logpearson3"}, {3, 3, "gumbel"},     {5, 0, "gpareto"},
        {4, 0, "gev_shift0"}, {4, 1, "gev_shift1"},   {4, 2, "gev_shift2"}, {4, 3, "gev_shift3"},
        {4, 4, "gev_shift4"}, {4, -1, "gev_scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = folder.file(std::string(c.name) + ".nvd");
        writeDataFile(data, c.model, c.shift);
        const std::string report = folder.file(std::string(c.name) + "_report.txt");
        const std::string sample = folder.file(std::string(c.name) + "_pars.txt");
        const FitResult r = runFile(data, report, sample, 40);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.message, "OK");
        EXPECT_MATCHES_GOLDEN(report, "engine/golden/lh/" + std::string(c.name) + "_report.txt");
        EXPECT_MATCHES_GOLDEN(sample, "engine/golden/lh/" + std::string(c.name) + "_pars.txt");
    }
}

struct QuantileRow {
    double y, q, lower, upper;
};

// Reads the quantile table back as the Front end does: lines up to the exact
// header, skip the rule, then rows until a blank line or the end of the file,
// each read free-format for the return period, the quantile and both limits.
std::vector<QuantileRow> readQuantileTable(const std::string& path) {
    std::ifstream in(path);
    textio::FreeFormatReader reader(in);
    std::string record;
    while (reader.readRecord(record)) {
        if (record == "AEP 1 in Y Quantile       5%       95%  Gumbel reduced variate") break;
    }
    reader.readRecord(record);
    std::vector<QuantileRow> rows;
    while (reader.readRecord(record) && !textio::trimRight(record).empty()) {
        std::istringstream line(record);
        textio::FreeFormatReader rowReader(line);
        QuantileRow row{};
        EXPECT_EQ(rowReader.read({&row.y, &row.q, &row.lower, &row.upper}),
                  textio::FreeFormatReader::Status::Ok)
            << record;
        rows.push_back(row);
    }
    return rows;
}

TEST(LhFit, QuantileTableReadsBackAsTheFrontEndReadsIt) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    for (int model : {1, 4}) {
        SCOPED_TRACE(model);
        const std::string data = folder.file("readback.nvd");
        writeDataFile(data, model, -1);
        const std::string report = folder.file("report.txt");
        ASSERT_EQ(runFile(data, report, folder.file("pars.txt"), 200).status, 0);
        const auto rows = readQuantileTable(report);
        ASSERT_EQ(rows.size(), 19u);
        const auto& st = GEVLHMOMENTS::state;
        for (int r = 0; r < 19; ++r) {
            const auto convert = [&](double v) { return model == 1 ? std::pow(10.0, v) : v; };
            EXPECT_NEAR(rows[r].y, GEVLHMOMENTS::lhReturnPeriods[r], 0.005);
            // One decimal in the report.
            EXPECT_NEAR(rows[r].q, convert(st.quantile[r]), 0.05);
            EXPECT_NEAR(rows[r].lower, convert(st.lower[r]), 0.05);
            EXPECT_NEAR(rows[r].upper, convert(st.upper[r]), 0.05);
            EXPECT_LE(rows[r].lower, rows[r].upper);
        }
        EXPECT_EQ(rows.front().y, 1.01);
        EXPECT_EQ(rows.back().y, 50000.0);
    }
}

TEST(LhFit, TwoRunsWriteIdenticalFiles) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string data = folder.file("twice.nvd");
    writeDataFile(data, 4, -1);
    ASSERT_EQ(runFile(data, folder.file("r1.txt"), folder.file("p1.txt"), 300).status, 0);
    UNIRAN();  // the stream moves on between runs; every run reseeds it
    ASSERT_EQ(runFile(data, folder.file("r2.txt"), folder.file("p2.txt"), 300).status, 0);
    EXPECT_EQ(testing_support::readWholeFile(folder.file("r1.txt")),
              testing_support::readWholeFile(folder.file("r2.txt")));
    EXPECT_EQ(testing_support::readWholeFile(folder.file("p1.txt")),
              testing_support::readWholeFile(folder.file("p2.txt")));
}

int countLines(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(LhFit, ReplicateCountIsTheCallersOr20000) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string data = folder.file("count.nvd");
    writeDataFile(data, 3, 0);
    ASSERT_EQ(runFile(data, folder.file("r.txt"), folder.file("p.txt"), std::nullopt).status, 0);
    EXPECT_EQ(firstLine(folder.file("p.txt")), "           2       20000");
    EXPECT_EQ(countLines(folder.file("p.txt")), 20001);
    ASSERT_EQ(runFile(data, folder.file("r.txt"), folder.file("p.txt"), 7).status, 0);
    EXPECT_EQ(firstLine(folder.file("p.txt")), "           2           7");
    EXPECT_EQ(countLines(folder.file("p.txt")), 8);
    // The GEV record: the weight and three parameters in four E15.7 fields.
    writeDataFile(data, 4, 0);
    ASSERT_EQ(runFile(data, folder.file("r.txt"), folder.file("p.txt"), 2).status, 0);
    std::ifstream in(folder.file("p.txt"));
    std::string header, record;
    std::getline(in, header);
    std::getline(in, record);
    EXPECT_EQ(header, "           3           2");
    EXPECT_EQ(record.size(), 60u);
    EXPECT_EQ(record.substr(0, 15), "  0.1000000E+01");
}

TEST(LhFit, RefusesSamplesTheMethodCannotFit) {
    // Formerly a report of NaN and "OK", a fatal stop, or a division by zero
    // (the tied flows): now a status, nothing written, and what to change.
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    struct Case {
        int model, shift;
        std::vector<double> flows;
        std::string message;
    };
    const char* logModels =
        "LH moments: Log Normal and Log Pearson III need every gauged flow to be above "
        "zero.&Exclude the flows at or below zero (mark them X on the page \"Observed values\"), "
        "or choose another model or Bayesian inference, which takes zero flows (page "
        "\"General\").";
    const char* constant = "LH moments: all gauged flows are equal, so no model can be fitted";
    const char* oneLargest =
        "LH moments: all gauged flows but the largest are equal, so the L skewness is 1, which no "
        "Generalised Pareto has: choose another model";
    const std::vector<double> seven = {5, 8, 3, 9, 12, 4, 7};
    const std::vector<double> oneApart = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1e6};
    // Eight floods of 100 beside 50 and 60: LH moments of shift 2 and above
    // weigh only the largest flows, which are equal.
    const std::vector<double> eightTied = {100, 100, 100, 100, 100, 100, 100, 100, 50, 60};
    const Case cases[] = {
        {1, -1, {120, 45, 0, 300, 45, 80}, logModels},
        {2, -1, {120, 45, -5, 300, 45, 80}, logModels},
        {1, -1, std::vector<double>(8, 250.0), constant},
        {2, -1, std::vector<double>(8, 250.0), constant},
        {3, -1, std::vector<double>(8, 250.0), constant},
        {4, -1, std::vector<double>(12, 250.0), constant},
        {5, -1, std::vector<double>(8, 0.0), constant},
        {3, 0, {5, 8, 3}, "LH moments need at least 4 gauged flows, and there are 3"},
        {4, 4, seven,
         "LH moments of shift 4 need at least 8 gauged flows, and there are 7: choose a shift of "
         "at most 3"},
        {4, -1, seven,
         "LH moments: the best shift is chosen from shifts 0 to 4, which needs at least 8 gauged "
         "flows, and there are 7: choose a shift of at most 3 in place of Best"},
        {4, 2, eightTied,
         "LH moments of shift 2 cannot be estimated, as the 8 largest gauged flows are equal: "
         "choose a shift of at most 1"},
        // t3 = 0.99997 at shift 0 (sample L-moments of the ten flows) gives
        // Wang's k = -1.0058; no shift 1 to 4 fits a GEV either.
        {4, 0, oneApart,
         "LH moments: the LH skewness of shift 0, 1.000, fits no GEV: choose another model"},
        // t3 = 1 exactly (closed form: lambda2 = lambda3 = x/n for n - 1 zeros
        // and one flow x) gives k = -1, where the scale is 0 and the location
        // divided 0 by 0 (an invalid operation, before the refusal).
        {5, -1, {0, 0, 0, 0, 0, 0, 0, 179000}, oneLargest},
        {5, -1, oneApart, oneLargest},
        {4, -1, oneApart,
         "LH moments: the best shift cannot be chosen, as no shift from 0 to 4 fits a GEV (the "
         "LH skewness of shift 0 is 1.000): choose another model"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string data = folder.file("refused.nvd");
        writeDataFile(data, c.model, c.shift, &c.flows);
        const FitResult r = runFile(data, folder.file("r.txt"), folder.file("p.txt"), 50);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.message, c.message);
        EXPECT_FALSE(std::filesystem::exists(folder.file("r.txt")));
        EXPECT_FALSE(std::filesystem::exists(folder.file("p.txt")));
        // The front end asks the same before a fit.
        EXPECT_EQ(GEVLHMOMENTS::fitRefusal(c.model, c.shift, c.flows), c.message);
    }
    // Zero flows are fine where no logarithm is taken.
    const std::vector<double> withZero = {120, 45, 0, 300, 45, 80};
    writeDataFile(folder.file("zero.nvd"), 3, 0, &withZero);
    EXPECT_EQ(
        runFile(folder.file("zero.nvd"), folder.file("r.txt"), folder.file("p.txt"), 50).status, 0);
}

// Five floods of 100 above 90, 80, 70, 60 and 50: shift 4 still has spread at
// the top, and its fit (k = 10.7) gives bootstrap samples whose largest flows
// come out equal, which stopped the program on a division by zero.
TEST(LhFit, TiedLargestFlowsWithSpreadAtTheShiftFit) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::vector<double> fiveTied = {100, 100, 100, 100, 100, 90, 80, 70, 60, 50};
    for (int shift : {4, -1}) {
        writeDataFile(folder.file("tied.nvd"), 4, shift, &fiveTied);
        const FitResult r =
            runFile(folder.file("tied.nvd"), folder.file("r.txt"), folder.file("p.txt"), 20000);
        EXPECT_EQ(r.status, 0) << shift << ": " << r.message;
        EXPECT_FALSE(GEVLHMOMENTS::fitRefusal(4, shift, fiveTied).has_value());
    }
}

// Flows whose largest are tied: LH moments of the shifts that weigh only the
// tied flows have no spread, and the scan chooses among the other shifts,
// which fit, where the whole scan was refused. The scan as its own operation
// chooses the same.
TEST(LhFit, TheBestShiftOverTiedLargestFlowsIsChosenAmongTheShiftsThatFit) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    struct Case {
        const char* why;
        std::vector<double> flows;
        int firstWithoutSpread;  // this shift and those above it have no spread
        int chosen;              // -1: the one of smallest |z| among the others
    };
    std::vector<double> twentySixTied(26, 100.0);
    twentySixTied.insert(twentySixTied.end(), {50, 60, 70, 80});
    const Case cases[] = {
        // Shifts 0 and 1 give no statistic: A(t3)/n + B(t3)/n^2 of the
        // variance tables is below 0 at n = 10 for t3 = -0.781 and -1.333
        // (by hand), and shift 0, the first, stays.
        {"eight floods of 100 beside 50 and 60",
         {100, 100, 100, 100, 100, 100, 100, 100, 50, 60},
         2,
         0},
        {"26 floods of 100 above 50, 60, 70 and 80", twentySixTied, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(GEVLHMOMENTS::fitRefusal(4, -1, c.flows).has_value());
        writeDataFile(folder.file("tied.nvd"), 4, -1, &c.flows);
        const FitResult r =
            runFile(folder.file("tied.nvd"), folder.file("r.txt"), folder.file("p.txt"), 2000);
        ASSERT_EQ(r.status, 0) << r.message;
        const std::array<double, 5> z = GEVLHMOMENTS::state.scanZ;
        for (int h = c.firstWithoutSpread; h < 5; ++h) EXPECT_TRUE(std::isnan(z[h])) << h;
        int chosen = c.chosen;
        if (chosen < 0) {
            chosen = 0;
            for (int h = 0; h < c.firstWithoutSpread; ++h) {
                ASSERT_FALSE(std::isnan(z[h])) << h;
                if (std::fabs(z[h]) < std::fabs(z[chosen])) chosen = h;
            }
        }
        EXPECT_EQ(GEVLHMOMENTS::state.shift, chosen);
        std::ifstream in(folder.file("r.txt"));
        std::string line;
        for (int i = 0; i < 3; ++i) std::getline(in, line);
        EXPECT_EQ(line, "Optimized L moment shift = " + std::to_string(chosen));

        std::vector<double> x = c.flows;
        std::sort(x.begin(), x.end());
        GEVLHMOMENTS::LhParameters params{};
        std::array<double, 5> own{};
        int hbest = -1, status = -1;
        std::string message;
        GEVLHMOMENTS::BESTSHIFTFORGEV(x.data(), static_cast<int>(x.size()), params, own, hbest,
                                      status, message);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(hbest, chosen);
    }
}

TEST(LhFit, RefusesFewerThanTwoReplicates) {
    // Formerly a division by zero (one replicate) or a rank of 0 (none).
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string data = folder.file("few.nvd");
    writeDataFile(data, 4, 1);
    for (int count : {1, 0, -3}) {
        const FitResult r = runFile(data, folder.file("r.txt"), folder.file("p.txt"), count);
        EXPECT_EQ(r.status, 1) << count;
        EXPECT_EQ(r.message, "At least 2 bootstrap replicates are needed");
        EXPECT_EQ(folder.listing(), "few.nvd\n");
    }
    int status = -1;
    std::string message;
    std::optional<engine_run::ResultFile> noFile;
    GEVLHMOMENTS::BOOTSTRAP(30, 0, 1, 3, {100.0, 30.0, 0.0}, "", status, message, noFile);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "At least 2 bootstrap replicates are needed");
}

// The bootstrap of flows far smaller than any recorded at a site spreads so
// little that the product of two parameters' standard deviations underflows
// to 0, whose correlation would be 0/0 (a floating-point stop, from about
// 1e-162):
// the fit ends there with the report so far and the unit that helps, keeping
// no sample file. Times 1e-150 the products stay within the doubles, and what
// does not depend on the unit (the correlations, the shape, the chosen shift)
// is as the fit of the flows themselves gives it. The fixture's 30 gauged
// flows, 388 to 3520, times a factor.
TEST(LhFit, FlowsTooSmallForTheBootstrapSayWhichUnitHelps) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    std::vector<double> thirty;
    for (const auto& line : fixtureLines()) {
        double value = 0;
        int excluded = 0, year = 0;
        if (std::sscanf(line.c_str(), "%lf %d %d", &value, &excluded, &year) == 3 && year > 1900 &&
            excluded == 0)
            thirty.push_back(value);
    }
    ASSERT_EQ(thirty.size(), 30u);
    const auto times = [&](double factor) {
        std::vector<double> flows = thirty;
        for (double& q : flows) q *= factor;
        return flows;
    };
    const std::string tooSmall =
        "LH moments: the gauged flows, from 3.880000E-168 to 3.520000E-167, are too small to be "
        "fitted: enter them in a smaller unit, so that they are larger numbers, the largest at "
        "least 10 above the smallest.";
    // What the report's parameters owe nothing to the unit: the shift line,
    // the shape row and the correlations of location and scale.
    const auto unitFree = [](const std::string& report) {
        std::istringstream in(report);
        std::string kept;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("Optimized") || line.starts_with("Nominated") ||
                line.starts_with("        k"))
                kept += line + "\n";
            else if (line.size() > 40 &&
                     (line.starts_with("      tau") || line.starts_with("        a") ||
                      line.starts_with("     beta")))
                kept += line.substr(40) + "\n";
        }
        return kept;
    };
    for (const auto& [model, shift] : {std::pair{3, 0}, std::pair{4, -1}, std::pair{5, 0}}) {
        SCOPED_TRACE(model);
        const std::string data = folder.file("tiny.nvd"), report = folder.file("r.txt"),
                          sample = folder.file("p.txt");
        const std::vector<double> tiny = times(1e-170);
        writeDataFile(data, model, shift, &tiny);
        std::filesystem::remove(sample);
        const FitResult r = runFile(data, report, sample, 200);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.message, tooSmall);
        EXPECT_TRUE(testing_support::readWholeFile(report).ends_with(
            " Run stopped before its results: " + tooSmall + "\n"));
        EXPECT_FALSE(std::filesystem::exists(sample));

        std::string shown[2];
        for (int i = 0; i < 2; ++i) {
            const std::vector<double> flows = times(i == 0 ? 1.0 : 1e-150);
            writeDataFile(data, model, shift, &flows);
            EXPECT_EQ(runFile(data, report, sample, 200).status, 0);
            shown[i] = unitFree(testing_support::readWholeFile(report));
        }
        EXPECT_EQ(shown[1], shown[0]);
        EXPECT_NE(shown[0].find("1.000"), std::string::npos);
    }

    // The statistics on their own: the replicates of the limits test above in
    // a unit 1e170 times larger.
    auto& st = GEVLHMOMENTS::state;
    st.haveReplicates = true;
    st.replicateCount = 10;
    st.replicates.assign(30, 0.0);
    for (int j = 0; j < 10; ++j) {
        st.replicates[3 * j] = (100.0 + 7 * ((j * 3) % 10)) * 1e-170;
        st.replicates[3 * j + 1] = (30.0 + ((j * 3) % 10)) * 1e-170;
    }
    std::array<double, 3> mean{}, sd{};
    std::array<std::array<double, 3>, 3> corr{};
    int status = 0;
    std::string message;
    GEVLHMOMENTS::GETPARCOV(3, mean, sd, corr, status, message);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(message, "Bootstrapped parameters without a spread to correlate");
    st.haveReplicates = false;
}

TEST(LhFit, UnwritableOutputFilesReturnAStatus) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string data = folder.file("out.nvd");
    writeDataFile(data, 3, 0);
    FitResult r = runFile(data, folder.file("no/such/r.txt"), folder.file("p.txt"), 5);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "Cannot write report file " + folder.file("no/such/r.txt") +
                             ": No such file or directory");
    r = runFile(data, folder.file("r.txt"), folder.file("no/such/p.txt"), 5);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "Cannot write sample file " + folder.file("no/such/p.txt") +
                             ": No such file or directory");
    // The fit called on its own (no run has checked the names first) says the same.
    const std::vector<double> flows = {900, 700, 650, 500, 420, 400, 310, 250, 200, 150};
    for (const auto& [reportName, sampleName, text] :
         {std::tuple{folder.file("no/such/r.txt"), folder.file("p.txt"),
                     "Failed to open LH report file " + folder.file("no/such/r.txt")},
          std::tuple{folder.file("r.txt"), folder.file("no/such/p.txt"),
                     "Failed to open LH sample file " + folder.file("no/such/p.txt")}}) {
        int status = 0;
        std::string message;
        FITLHMOMENTS(3, flows, 10, 0, "title", "", 5, reportName, sampleName, status, message);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(message, text + ": No such file or directory");
    }
    // A sample file that opens but cannot be written (a full disk), however
    // short it is.
    if (std::filesystem::exists("/dev/full")) {
        r = runFile(data, folder.file("r.txt"), "/dev/full", 5);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.message, "Failed to write LH sample file /dev/full: No space left on device");
        r = runFile(data, "/dev/full", folder.file("r.txt"), 5);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.message, "Failed to write LH report file /dev/full: No space left on device");
    }
    // A blank sample-file name writes no sample file; the fit runs as before.
    r = runFile(data, folder.file("r.txt"), std::string(20, ' '), 5);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(folder.listing(), "out.nvd\nr.txt\n");
}

TEST(LhFit, InternalFailuresStopWithTheirTexts) {
    ScopedEngineSeam seam;
    GETCONSTANTS();
    int status = -1;
    std::string message;
    // Every refit of 3 values fails: the fourth failure exceeds 3 replicates.
    std::optional<engine_run::ResultFile> noFile;
    EXPECT_FATAL(
        GEVLHMOMENTS::BOOTSTRAP(3, 0, 3, 3, {100.0, 30.0, 0.0}, "", status, message, noFile),
        "L moments parametric bootstrap encountered irrecoverable error");
}

// In the program a fatal stop ends the process at once: what the report had
// received before it must be in the file, not in a buffer the exit drops. An
// internal stop in the bootstrap stands in for one no data can bring.
TEST(LhFitDeathTest, ReportKeepsItsTitlesWhenTheProgramStops) {
    ScopedTempDir folder;
    const std::string report = folder.file("r.txt");
    const std::vector<double> seven = {5, 8, 3, 9, 12, 4, 7};
    EXPECT_EXIT(
        {
            GETCONSTANTS();
            engine_seam::setMessageHandler([](std::string_view text, int&) {
                if (text == "Parametric bootstrap sampling")
                    FATALQUIT("f-test/Stopped in the bootstrap");
            });
            int status = -1;
            std::string message;
            FITLHMOMENTS(3, seven, 7, 0, "t1", "t2", 10, report, folder.file("p.txt"), status,
                         message);
        },
        ::testing::ExitedWithCode(1), "f-test/Stopped in the bootstrap");
    EXPECT_EQ(firstLine(report).substr(0, 9), "Title: t1");
}

TEST(LhFit, BootstrapProgressAndLimits) {
    ScopedEngineSeam seam;
    GETCONSTANTS();
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    int status = -1;
    std::string message;
    std::optional<engine_run::ResultFile> noFile;
    GEVLHMOMENTS::BOOTSTRAP(20, 0, 200, 3, {100.0, 30.0, 0.0}, "", status, message, noFile);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(message, "OK");
    const auto& calls = seam.calls();
    ASSERT_EQ(calls.size(), 101u) << "a new bar, then every whole percent";
    EXPECT_EQ(calls[0].text, "Parametric bootstrap sampling");
    EXPECT_EQ(calls[0].progress, 0);
    EXPECT_EQ(calls[1].progress, 1);  // j = 1: 0.5 rounds up
    EXPECT_EQ(calls[100].progress, 100);

    // With 10 replicates the limits are the smallest and the largest
    // replicate quantiles (ranks max(1, nint(0.25)) and nint(9.75)).
    auto& st = GEVLHMOMENTS::state;
    st.replicateCount = 10;
    st.replicates.assign(30, 0.0);
    for (int j = 0; j < 10; ++j) {
        st.replicates[3 * j] = 100.0 + 7 * ((j * 3) % 10);  // tau, scrambled
        st.replicates[3 * j + 1] = 30.0 + ((j * 3) % 10);   // a rises with tau
    }
    double q = 0, lower = 0, upper = 0;
    GEVLHMOMENTS::GETCLIMITS(0.05, 0.5, 3, {100.0, 30.0, 0.0}, q, lower, upper, status, message);
    EXPECT_EQ(status, 0);
    const double g = -std::log(-std::log(0.5));  // the Gumbel reduced variate of the median
    EXPECT_NEAR(q, 100.0 + 30.0 * g, 1e-12);
    EXPECT_NEAR(lower, 100.0 + 30.0 * g, 1e-12);
    EXPECT_NEAR(upper, 163.0 + 39.0 * g, 1e-12);

    std::array<double, 3> mean{}, sd{};
    std::array<std::array<double, 3>, 3> corr{};
    GEVLHMOMENTS::GETPARCOV(3, mean, sd, corr, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(mean[0], 131.5, 1e-12);                      // 100 + 7 x 4.5
    EXPECT_NEAR(sd[0], 7.0 * std::sqrt(55.0 / 6.0), 1e-12);  // sample sd of 0..9 is sqrt(55/6)
    EXPECT_NEAR(corr[1][0], 1.0, 1e-12) << "tau and a move together";
    EXPECT_EQ(corr[0][1], corr[1][0]);
    EXPECT_EQ(corr[0][0], 1.0);

    st.haveReplicates = false;
    GEVLHMOMENTS::GETPARCOV(3, mean, sd, corr, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "No bootstrapped parameters");
    GEVLHMOMENTS::GETCLIMITS(0.05, 0.5, 3, {100.0, 30.0, 0.0}, q, lower, upper, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "No bootstrapped parameters");
}

TEST(LhFit, ShiftScanAsItsOwnOperation) {
    ScopedEngineSeam seam;
    std::vector<double> x = {388,  455,  480,  512,  570,  634,  690,  720,  760,  815,
                             845,  865,  890,  940,  973,  1010, 1025, 1105, 1180, 1210,
                             1320, 1390, 1450, 1560, 1650, 1780, 2050, 2210, 2980, 3520};
    GEVLHMOMENTS::LhParameters params{};
    std::array<double, 5> z{};
    int hbest = -1, status = -1;
    std::string message;
    GEVLHMOMENTS::BESTSHIFTFORGEV(x.data(), 30, params, z, hbest, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(message, "OK") << "the preset text is overwritten by the moment estimates";
    for (int h = 0; h < 5; ++h) EXPECT_LE(std::fabs(z[hbest]), std::fabs(z[h]));
    GEVLHMOMENTS::BESTSHIFTFORGEV(x.data(), 7, params, z, hbest, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Number of samples must be >= h+4");

    // Ties keep the smaller shift; a statistic that is not a number never
    // displaces another; a shift that was not fitted is never chosen, and the
    // first that was starts the choice.
    using GEVLHMOMENTS::detail::chooseShift;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::array<bool, 5> all{true, true, true, true, true};
    EXPECT_EQ(chooseShift({0.5, 0.2, 0.3, 0.2, 0.9}, all), 1);
    EXPECT_EQ(chooseShift({nan, 0.2, 0.3, 0.2, 0.9}, all), 0);
    EXPECT_EQ(chooseShift({0.5, nan, -0.1, 0.2, 0.9}, all), 2);
    EXPECT_EQ(chooseShift({0.5, 0.2, nan, nan, nan}, {true, true, false, false, false}), 1);
    EXPECT_EQ(chooseShift({nan, 0.4, 0.3, nan, 0.1}, {false, true, true, false, false}), 2);
    EXPECT_EQ(chooseShift({nan, nan, nan, nan, nan}, {}), -1);
}

TEST(LhFit, ShiftLineNamesTheShiftUsed) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    GETCONSTANTS();
    const std::vector<double> flows = {388,  455,  480,  512,  570,  634,  690,  720,  760,  815,
                                       845,  865,  890,  940,  973,  1010, 1025, 1105, 1180, 1210,
                                       1320, 1390, 1450, 1560, 1650, 1780, 2050, 2210, 2980, 3520};
    struct Case {
        int model, shift;
        const char* line;
    };
    const Case cases[] = {
        {4, 2, "Nominated L momemt shift = 2"},  {4, 5, "Optimized L moment shift = 0"},
        {4, -7, "Optimized L moment shift = 0"}, {3, 3, "Nominated L momemt shift = 0"},
        {5, -1, "Nominated L momemt shift = 0"},
    };
    for (const auto& c : cases) {
        int status = -1;
        std::string message;
        FITLHMOMENTS(c.model, flows, 30, c.shift, "", "", 5, folder.file("r.txt"), "", status,
                     message);
        ASSERT_EQ(status, 0);
        std::ifstream in(folder.file("r.txt"));
        std::string line;
        for (int i = 0; i < 3; ++i) std::getline(in, line);
        EXPECT_EQ(line, c.line) << c.model << " " << c.shift;
    }
}

}  // namespace
