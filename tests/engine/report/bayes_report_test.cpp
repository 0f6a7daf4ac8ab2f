#include "engine/bayes_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/golden.h"
#include "common/scoped_value.h"
#include "engine/analysis_data.h"
#include "engine/bayes_results.h"
#include "engine/importance_sampling.h"
#include "engine/posterior.h"
#include "engine/posterior_state.h"
#include "engine/random_numbers.h"
#include "engine/report_checks.h"
#include "engine/result_file.h"
#include "engine/run_bayes_nivra.h"
#include "engine/search_setup.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/seam_recorder.h"
#include "engine/verbose_report_format.h"
#include "textio/free_format.h"
#include "textio/host_path.h"

namespace {

using testing_support::compareWithGolden;
using testing_support::loadBayesFixture;
using testing_support::readWholeFile;
using testing_support::ScopedEngineSeam;

void fixedClock(int& month, int& day, int& year, int& hour, int& minute) {
    month = 6;
    day = 11;
    year = 2024;
    hour = 9;
    minute = 5;
}

// Runs in a scratch folder with relative names, so that the names printed in
// the report are the same on every machine; the clock is fixed; the verbose
// switch is set for the run and restored.
class ScratchRun {
  public:
    explicit ScratchRun(bool verbose)
        : saved_(std::filesystem::current_path()),
          clock_(fixedClock),
          verbose_(VerboseReportFormat, verbose) {
        // One folder per test: ctest runs the tests side by side.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string folder =
            std::string("bayes_run_") + info->test_suite_name() + "_" + info->name();
        for (char& ch : folder)
            if (ch == '/') ch = '_';
        const auto dir = std::filesystem::path(::testing::TempDir()) / folder;
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~ScratchRun() { std::filesystem::current_path(saved_); }
    // Copies the fixture here and fits it; the report and sample files take
    // the fixture's name with "_out.txt" and "_pars.txt".
    void fit(const std::string& fixture, int samples) {
        std::filesystem::copy_file(testing_support::fixturePath(fixture), fixture,
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string stem = fixture.substr(0, fixture.size() - 4);
        report = stem + "_out.txt";
        sampleFile = stem + "_pars.txt";
        RUNBAYESNIVRA(fixture, 100000.0, status, reportDone, samplingDone, message, report,
                      sampleFile, samples);
        reportPath = (std::filesystem::current_path() / report).string();
        samplePath = (std::filesystem::current_path() / sampleFile).string();
        dropProgramVersion();
    }
    int status = -9;
    bool reportDone = false, samplingDone = false;
    std::string message, report, sampleFile, reportPath, samplePath;

  private:
    // The report names the version of the program built beside the tests, if
    // any; the golden files hold none.
    void dropProgramVersion() {
        std::ifstream in(reportPath);
        if (!in) return;
        std::string text, line;
        const std::string label = " NIVRA program version ";
        while (std::getline(in, line)) text += (line.rfind(label, 0) == 0 ? label : line) + "\n";
        in.close();
        std::ofstream(reportPath, std::ios::trunc) << text;
    }

    std::filesystem::path saved_;
    testing_support::ScopedEngineClock clock_;
    testing_support::ScopedValue<bool> verbose_;
};

// Golden files of whole Bayesian runs: the report (input echo and results)
// and the posterior sample file. The expected texts are copies of a run of our
// own code, checked by eye when made; 300 samples keep them small.
struct GoldenCase {
    const char* fixture;
    bool verbose;
    const char* what;
    // The 300 draws end with the warning that their 1-in-100 limits carry a
    // Monte Carlo error too large even for so few draws.
    bool thinSample = false;
};

const std::string kThinSample = "The results rest on an effective sample of ";

class WholeRun : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(WholeRun, MatchesGoldenFiles) {
    const auto& c = GetParam();
    ScopedEngineSeam seam;
    ScratchRun run(c.verbose);
    run.fit(c.fixture, 300);
    EXPECT_EQ(run.status, c.thinSample ? -1 : 0) << run.message;
    if (c.thinSample) {
        // Its lines run together ("&" between them), as in an alert.
        std::string flat = run.message;
        std::replace(flat.begin(), flat.end(), '&', ' ');
        EXPECT_TRUE(flat.starts_with(kThinSample)) << run.message;
    }
    EXPECT_TRUE(run.reportDone);
    EXPECT_TRUE(run.samplingDone);
    const std::string stem = std::string(c.fixture).substr(0, std::string(c.fixture).size() - 4);
    const std::string suffix = c.verbose ? "_verbose" : "";
    EXPECT_MATCHES_GOLDEN(run.reportPath, "engine/golden/" + stem + suffix + "_out.txt");
    EXPECT_MATCHES_GOLDEN(run.samplePath, "engine/golden/" + stem + suffix + "_pars.txt");
}

// The work after the sampling loop is shared among threads; with the calling
// thread alone the files are the same.
TEST_P(WholeRun, MatchesGoldenFilesOnOneThread) {
    const auto& c = GetParam();
    ScopedEngineSeam seam;
    ScratchRun run(c.verbose);
    {
        const testing_support::ScopedValue<int> threads(engine::detail::samplingThreads, 1);
        run.fit(c.fixture, 300);
    }
    EXPECT_EQ(run.status, c.thinSample ? -1 : 0) << run.message;
    const std::string stem = std::string(c.fixture).substr(0, std::string(c.fixture).size() - 4);
    const std::string suffix = c.verbose ? "_verbose" : "";
    EXPECT_MATCHES_GOLDEN(run.reportPath, "engine/golden/" + stem + suffix + "_out.txt");
    EXPECT_MATCHES_GOLDEN(run.samplePath, "engine/golden/" + stem + suffix + "_pars.txt");
}

INSTANTIATE_TEST_SUITE_P(
    FiveModels, WholeRun,
    ::testing::Values(
        GoldenCase{"bayes_lognormal.nvd", false, "log-normal, gauged flows only"},
        GoldenCase{"bayes_lognormal_zero_prior.nvd", true, "log-normal, zero flows and a prior"},
        GoldenCase{"bayes_lp3_zero.nvd", true, "log-Pearson III with zero flows", true},
        GoldenCase{"bayes_gumbel_censored.nvd", true,
                   "Gumbel, censored records and a censored flow"},
        GoldenCase{"bayes_gev_rating_prior.nvd", true, "GEV, one rating-error group and a prior"},
        GoldenCase{"bayes_gev_two_groups.nvd", false, "GEV, two groups, censored, global search"},
        GoldenCase{"bayes_gp.nvd", false, "generalised Pareto", true}),
    [](const auto& info) {
        std::string name = info.param.fixture;
        name = name.substr(6, name.size() - 10);
        return name + (info.param.verbose ? "_verbose" : "");
    });

// Log-Pearson III's gamma routines run on the helper threads as the other
// models' do: the files and the status line are those of one thread.
TEST(WholeRun, LogPearsonIIIDoesNotDependOnTheThreadCount) {
    struct Outcome {
        int status;
        std::string report, samples;
        std::vector<std::string> statusLine;
    };
    for (const char* fixture : {"bayes_lp3_zero.nvd", "bayes_lp3_skewed.nvd"}) {
        auto runOn = [&](int threads) {
            ScopedEngineSeam seam;
            ScratchRun run(true);
            {
                const testing_support::ScopedValue<int> count(engine::detail::samplingThreads,
                                                              threads);
                run.fit(fixture, 3000);
            }
            Outcome o{run.status, readWholeFile(run.reportPath), readWholeFile(run.samplePath), {}};
            o.statusLine = testing_support::statusLineShown(seam.calls());
            return o;
        };
        const Outcome one = runOn(1);
        EXPECT_NE(one.status, 1) << fixture;
        for (int threads : {2, 3, 8}) {
            const Outcome other = runOn(threads);
            EXPECT_EQ(other.status, one.status) << fixture << threads;
            EXPECT_EQ(other.report, one.report) << fixture << threads;
            EXPECT_EQ(other.samples, one.samples) << fixture << threads;
            EXPECT_EQ(other.statusLine, one.statusLine) << fixture << threads;
        }
    }
}

TEST(WholeRun, TwoRunsGiveIdenticalFiles) {
    ScopedEngineSeam seam;
    ScratchRun run(true);
    run.fit("bayes_gev_rating_prior.nvd", 200);
    ASSERT_EQ(run.status, 0);
    const std::string report1 = readWholeFile(run.reportPath),
                      samples1 = readWholeFile(run.samplePath);
    const testing_support::ScopedEngineClock localTime(nullptr);  // a different creation time
    run.fit("bayes_gev_rating_prior.nvd", 200);
    const std::string report2 = readWholeFile(run.reportPath),
                      samples2 = readWholeFile(run.samplePath);
    EXPECT_EQ(samples1, samples2);
    EXPECT_NE(report1.substr(0, report1.find('\n')), report2.substr(0, report2.find('\n')));
    EXPECT_EQ(report1.substr(report1.find('\n')), report2.substr(report2.find('\n')));
}

// The front end's read-back: the tables are found by their header lines, two
// records skipped, rows read free-format up to the first blank record.
struct ReadBack {
    std::vector<double> period, quantile, lower, upper;
    std::vector<double> flood, probability, expectedPeriod;
    bool limits = true;
};

ReadBack readBack(const std::string& path) {
    ReadBack r;
    std::ifstream in(path);
    textio::FreeFormatReader file(in);
    std::string record;
    const std::string quantileHeader = "  AEP 1 in Y    Exp parameter     Monte Carlo 90% quantile";
    while (file.readRecord(record) && record.substr(0, 58) != quantileHeader) {
    }
    file.readRecord(record);
    file.readRecord(record);
    while (file.readRecord(record) && !textio::trimRight(record).empty()) {
        std::istringstream row(record);
        textio::FreeFormatReader rowReader(row);
        double y = 0, q = 0, lo = 0, hi = 0;
        if (r.limits &&
            rowReader.read({&y, &q, &lo, &hi}) == textio::FreeFormatReader::Status::Ok) {
            r.lower.push_back(lo);
            r.upper.push_back(hi);
        } else {
            std::istringstream again(record);
            textio::FreeFormatReader twoItems(again);
            EXPECT_EQ(twoItems.read({&y, &q}), textio::FreeFormatReader::Status::Ok) << record;
            r.limits = false;
        }
        r.period.push_back(y);
        r.quantile.push_back(q);
    }
    while (file.readRecord(record) &&
           std::string(textio::trimRight(record)) != BAYESREPORTMOD::kExpectedProbabilityHeader) {
    }
    file.readRecord(record);
    file.readRecord(record);
    while (file.readRecord(record) && !textio::trimRight(record).empty()) {
        std::istringstream row(record);
        textio::FreeFormatReader rowReader(row);
        double flood = 0, p = 0, y = 0;
        EXPECT_EQ(rowReader.read({&flood, &p, &y}), textio::FreeFormatReader::Status::Ok) << record;
        r.flood.push_back(flood);
        r.probability.push_back(p);
        r.expectedPeriod.push_back(y);
    }
    return r;
}

// A log-Pearson III fit with a skew of ln q above 2, in the verbose format:
// the warning, status -1, and the report complete all the same.
TEST(WholeRun, SkewWarningWithACompleteReport) {
    ScopedEngineSeam seam;
    ScratchRun run(true);
    run.fit("bayes_lp3_skewed.nvd", 300);
    EXPECT_EQ(run.status, -1);
    // The 300 draws' Monte Carlo warning follows at the end of the report.
    EXPECT_EQ(run.message,
              "WARNING&The absolute value of skew exceeds 2&It is suggested not using the LP III&"
              "Try GEV or generalised Pareto instead&More warnings at the end of the report.");
    EXPECT_TRUE(run.samplingDone);
    EXPECT_MATCHES_GOLDEN(run.reportPath, "engine/golden/bayes_lp3_skewed_verbose_out.txt");
    const ReadBack r = readBack(run.reportPath);
    EXPECT_EQ(r.period.size(), 21u);
    EXPECT_EQ(r.flood.size(), 21u);
}

TEST(WholeRun, TablesReadBackAsTheFrontEndReadsThem) {
    for (const char* fixture :
         {"bayes_lognormal.nvd", "bayes_lp3_zero.nvd", "bayes_gev_two_groups.nvd"}) {
        ScopedEngineSeam seam;
        ScratchRun run(false);
        run.fit(fixture, 300);
        ASSERT_LE(run.status, 0) << fixture << ": " << run.message;
        const ReadBack r = readBack(run.reportPath);
        const auto& col = POSTERIORMOD::returnPeriodColumns;
        const auto& periods = CONSTANTSMOD::returnPeriods;
        ASSERT_EQ(r.period.size(), 21u) << fixture << ": 1 in 1.01 to 1 in 100000";
        EXPECT_TRUE(r.limits) << fixture;
        ASSERT_EQ(r.lower.size(), 21u);
        for (int i = 0; i < 21; ++i) {
            EXPECT_NEAR(r.period[i], periods[i], 5e-4);
            EXPECT_NEAR(r.quantile[i], col.quantile[i], 5e-3 + 1e-9 * col.quantile[i]) << fixture;
            EXPECT_NEAR(r.lower[i], col.LowerQuantileLimit[i], 5e-3);
            EXPECT_NEAR(r.upper[i], col.UpperQuantileLimit[i], 5e-2);
            EXPECT_LE(r.lower[i], r.upper[i]);
        }
        ASSERT_EQ(r.flood.size(), 21u) << fixture;
        for (int i = 0; i < 21; ++i) {
            EXPECT_NEAR(r.flood[i], col.QuantileAtPosteriorMean[i], 5e-3) << fixture;
            EXPECT_NEAR(r.probability[i], col.ExpectedProbability[i], 5e-6);
            EXPECT_NEAR(r.expectedPeriod[i], 1.0 / (1.0 - col.ExpectedProbability[i]),
                        5e-3 + 1e-6 / std::pow(1.0 - col.ExpectedProbability[i], 2));
        }
    }
}

// After a failed posterior approximation the report is still written: the
// block for a failed Hessian and rows that say the limits are not available,
// at the first starting vector; no sampling, no sample file.
TEST(WholeRun, FailedApproximationReportsNoLimits) {
    ASSERT_TRUE(loadBayesFixture("bayes_lognormal50.nvd"));
    ScopedEngineSeam seam;
    MostProbableSearch search;
    search.npar = 2;
    // Two standard deviations away in m the Hessian is indefinite.
    search.mostProbable = {4.8314589625443976 + 2 * 0.5093, std::log(0.5093)};
    search.firstStart = {4.83, std::log(0.5)};
    search.secondStart = search.firstStart;
    search.iterations = 5;
    search.minObjective = 300.0;
    search.terminationCode = 1;
    search.success = true;
    engine_run::RunRequest request;
    request.sampleFileName = ::testing::TempDir() + "failed_approximation_pars.txt";
    std::remove(request.sampleFileName.c_str());
    std::ostringstream report;
    bool reportDone = false, samplingDone = true;
    int status = 0;
    std::string message = "OK";
    std::optional<engine_run::ResultFile> sampleFile;
    finishBayesianPath(request, report, search, reportDone, samplingDone, status, message,
                       sampleFile);
    if (sampleFile) (void)sampleFile->commit();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, POSTERIORMOD::kApproximationFailure);
    EXPECT_TRUE(reportDone);
    EXPECT_FALSE(samplingDone);
    EXPECT_EQ(search.mostProbable, search.firstStart);
    const std::string text = report.str();
    EXPECT_NE(text.find(" >>> Failed to invert Hessian of parameters\n"
                        "     Cannot compute 90% quantile probability limits\n"),
              std::string::npos);
    EXPECT_NE(text.find("      1.010            39.        not available\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Note: Probability limits"), std::string::npos);
    EXPECT_EQ(text.find(BAYESREPORTMOD::kExpectedProbabilityHeader), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(request.sampleFileName));
}

// REPORT on its own, with the state a run leaves, for the paths the run
// sequence reaches only through failures.
class ReportOnly : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(loadBayesFixture("bayes_lp3_zero.nvd"));
        BAYESREPORTMOD::reportDataFileName = "bayes_lp3_zero.nvd";
        savedVerbose_ = VerboseReportFormat;
        auto& pa = POSTERIORMOD::posteriorApproximation;
        pa.covariance.fill(0.0);
        const double var[4] = {0.01, 0.004, 0.09, 0.2};
        for (int i = 0; i < 4; ++i) pa.covariance[i + i * POSTERIORMOD::ld] = var[i];
        // One file per test: ctest runs the tests side by side.
        path_ = ::testing::TempDir() + "report_only_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    }
    void TearDown() override { VerboseReportFormat = savedVerbose_; }

    void write(bool verbose, int inversionStatus, bool samplingDone, double skew,
               int samplingLevel = -1, int sampleCount = 300) {
        VerboseReportFormat = verbose;
        std::ofstream out(path_);
        const double mode[4] = {3.9, std::log(0.8), skew, -2.0};
        const double initial[4] = {3.8, std::log(0.9), 0.1, -2.1};
        hessianFlag_ = true;
        if (samplingLevel < 0) samplingLevel = samplingDone ? 2 : 0;
        REPORT(out, true, 4, mode, initial, 12, 101.25, 1, hessianFlag_, inversionStatus, mode, 2.5,
               0.75, false, samplingLevel, sampleCount, false, samplingDone, 100000.0, status_,
               message_, false, POSTERIORMOD::SamplingSummary{});
    }
    std::string path_;
    bool savedVerbose_ = false, hessianFlag_ = true;
    int status_ = 0;
    std::string message_ = "OK";
};

TEST_F(ReportOnly, FailedPosteriorApproximation) {
    ScopedEngineSeam seam;
    write(true, 1, false, 0.4);
    EXPECT_FALSE(hessianFlag_);
    EXPECT_EQ(status_, 0);
    EXPECT_MATCHES_GOLDEN(path_, "engine/golden/report_failed_hessian.txt");
    ASSERT_FALSE(seam.calls().empty());
    EXPECT_EQ(seam.calls().front().text, "Writing to output file");
    EXPECT_EQ(seam.calls().front().progress, -1);
}

TEST_F(ReportOnly, FirstOrderLimitsWithoutSampling) {
    ScopedEngineSeam seam;
    write(false, 0, false, 0.4);
    EXPECT_TRUE(hessianFlag_);
    EXPECT_MATCHES_GOLDEN(path_, "engine/golden/report_first_order.txt");
}

TEST_F(ReportOnly, ProbabilityOfOneHasNoFiniteReturnPeriod) {
    // A lower probability limit, or the expected probability itself, of 1
    // prints the 1e10 that the upper limit has always had there, in place of
    // a division by zero.
    ScopedEngineSeam seam;
    auto& col = POSTERIORMOD::returnPeriodColumns;
    for (int i = 0; i < 24; ++i) {
        col.QuantileAtPosteriorMean[i] = 100.0 + i;
        col.ExpectedProbability[i] = 0.5;
        col.ProbabilityLimits[0][i] = 0.25;
        col.ProbabilityLimits[1][i] = 0.75;
        col.LowerQuantileLimit[i] = 1.0;
        col.UpperQuantileLimit[i] = 1000.0;
    }
    col.ProbabilityLimits[0][3] = 1.0;
    col.ProbabilityLimits[1][3] = 1.0;
    col.ExpectedProbability[4] = 1.0;
    col.ProbabilityLimits[1][4] = 1.0;
    write(false, 0, true, 0.4);
    const std::string text = readWholeFile(path_);
    EXPECT_NE(text.find("         103.00        0.50000      2.00 *********   0.10E+11\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("         104.00        1.00000 *********      1.33   0.10E+11\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("         105.00        0.50000      2.00      1.33    4.0    \n"),
              std::string::npos)
        << text;
}

// A period none of whose samples had a positive quantile has no limits: the
// markers -1e10 and 1e10 it carries are not printed as limits, the row says
// "Not computed" as a row without limits does.
TEST_F(ReportOnly, MarkersOfNoPositiveQuantileAreNotPrinted) {
    ScopedEngineSeam seam;
    auto& col = POSTERIORMOD::returnPeriodColumns;
    for (int i = 0; i < 24; ++i) {
        col.LowerQuantileLimit[i] = 1.0;
        col.UpperQuantileLimit[i] = 1000.0;
    }
    col.LowerQuantileLimit[2] = -POSTERIORMOD::limitOfNoPositiveQuantile;
    col.UpperQuantileLimit[2] = POSTERIORMOD::limitOfNoPositiveQuantile;
    write(false, 0, true, 0.4);
    const std::string text = readWholeFile(path_);
    EXPECT_EQ(text.find("10000000000"), std::string::npos) << text;
    std::size_t rows = 0;
    for (std::size_t at = text.find("   Not computed"); at != std::string::npos;
         at = text.find("   Not computed", at + 1))
        ++rows;
    EXPECT_EQ(rows, 1u) << text;
}

// Sampling level 4, which the run sequence never asks for: design floods by
// plain Monte Carlo from the approximation (standard deviations on the
// diagonal of the curvature matrix, correlations off it).
TEST_F(ReportOnly, MonteCarloDesignFloods) {
    auto& curvature = POSTERIORMOD::posteriorApproximation.curvature;
    const double sd[4] = {0.1, 0.063, 0.3, 0.45};
    auto setCurvature = [&]() {
        curvature.fill(0.0);
        for (int i = 0; i < 4; ++i) curvature[i + i * POSTERIORMOD::ld] = sd[i];
        curvature[1] = curvature[POSTERIORMOD::ld] = -0.4;
    };
    {
        ScopedEngineSeam seam;
        setCurvature();
        engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
        write(false, 0, false, 0.4, 4, 400);
        EXPECT_MATCHES_GOLDEN(path_, "engine/golden/report_monte_carlo.txt");
        // A new bar, then every tenth of 400 floods.
        int shown = 0;
        for (const auto& c : seam.calls())
            if (c.text == "/Computing expected prob distribution") ++shown;
        EXPECT_EQ(shown, 41);
        EXPECT_EQ(POSTERIORMOD::returnPeriodColumns.ExpectedProbability[9], 1.0 - 1.0 / 20.0);
        EXPECT_EQ(POSTERIORMOD::returnPeriodColumns.designFlood[0], -1.0) << "1 in 1.01 is below 4";
        EXPECT_EQ(POSTERIORMOD::returnPeriodColumns.designFlood[12], -1.0)
            << "1 in 200 is above 800 / 5";
        EXPECT_GT(POSTERIORMOD::returnPeriodColumns.designFlood[11], 0.0) << "1 in 100";
    }
    {
        // A cancel on the status line ends the sampling: no table, no note.
        ScopedEngineSeam seam;
        setCurvature();
        seam.cancelNextCancellable();
        write(false, 0, false, 0.4, 4, 400);
        const std::string text = readWholeFile(path_);
        EXPECT_EQ(text.find("Expected prob flood"), std::string::npos);
        EXPECT_EQ(text.substr(text.size() - 5), "\n\n\n\n\n");
        EXPECT_EQ(POSTERIORMOD::returnPeriodColumns.ExpectedProbability[9], 1.0 - 1.0 / 20.0);
    }
}

// All the importance weight on one sample leaves a parameter without spread:
// its correlations are shown as 0, not as the 0/0 that stopped the program.
TEST_F(ReportOnly, ParameterWithoutSpreadHasNoCorrelation) {
    ScopedEngineSeam seam;
    auto& cov = POSTERIORMOD::posteriorApproximation.covariance;
    cov[1 + 1 * POSTERIORMOD::ld] = 0.0;
    cov[1 + 0 * POSTERIORMOD::ld] = cov[0 + 1 * POSTERIORMOD::ld] = 0.0;
    cov[2 + 0 * POSTERIORMOD::ld] = cov[0 + 2 * POSTERIORMOD::ld] = 0.015;
    write(false, 0, true, 0.4);
    const std::string text = readWholeFile(path_);
    // Row 3: 0.015/sqrt(0.01 x 0.09) = 0.5 with parameter 1, 0 with parameter 2.
    EXPECT_NE(text.find("      -0.22314       0.00000  0.000  1.000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("       0.40000       0.30000  0.500  0.000  1.000\n"), std::string::npos)
        << text;
}

TEST_F(ReportOnly, SkewWarning) {
    ScopedEngineSeam seam;
    write(false, 1, false, 2.3);
    EXPECT_EQ(status_, 0) << "the warning belongs to the verbose format";
    EXPECT_EQ(message_, "OK");
    write(true, 1, false, 2.3);
    EXPECT_EQ(status_, -1);
    EXPECT_EQ(message_,
              "WARNING&The absolute value of skew exceeds 2&It is suggested not using the LP III&"
              "Try GEV or generalised Pareto instead");
    const std::string text = readWholeFile(path_);
    EXPECT_NE(text.find(" WARNING: The absolute value of skew exceeds 2\n"
                        "           It is suggested not using the LP III\n"
                        "           Try GEV or generalised Pareto instead\n"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), "\n\n\n\n\n") << "the report goes on to its end";
}

// A value too wide for its columns is named by the block of lines it stands
// in, not by the next checked table (where the search box and the zero-flow
// lines used to be counted).
TEST_F(ReportOnly, AsterisksAreNamedByTheirOwnLines) {
    ScopedEngineSeam seam;
    struct Case {
        const char* what;
        bool verbose;
        void (*set)();
        std::vector<std::string> tables;
    };
    const Case cases[] = {
        // A global search over flows of some 1e8: a bound of 9 digits and 5
        // decimals passes the F14.5 columns.
        {"search bounds",
         true,
         [] {
             NIVRAINCMOD::analysisData.searchMethod = 2;
             auto& box = NIVRACONMOD::searchSetup;
             for (int k = 0; k < 4; ++k) {
                 box.lowerBound[k] = -1.0;
                 box.upperBound[k] = 1.0;
             }
             box.upperBound[0] = 2.5e8;
         },
         {"search bounds"}},
        // A count beyond any data file (at most 1100 flows), for the lines
        // themselves.
        {"zero flows", false, [] { NIVRAINCMOD::analysisData.zeroCount = 100000; }, {"zero flows"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadBayesFixture("bayes_lp3_zero.nvd"));
        c.set();
        engine_run::startReportChecks();
        write(c.verbose, 0, false, 0.4);
        std::ofstream out(path_, std::ios::app);
        engine_run::closeReportChecks(out);
        EXPECT_EQ(engine_run::overflowedTables(), c.tables);
    }
}

}  // namespace

namespace {

// A sample file that opens but cannot be written (a full disk) is a failed
// fit, not a success with a truncated file.
TEST(WholeRunFailures, SampleFileThatCannotBeWrittenFails) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ScopedEngineSeam seam;
    int status = -9;
    bool reportDone = false, samplingDone = false;
    std::string message;
    const std::string report =
        (std::filesystem::path(::testing::TempDir()) / "full_disk_out.txt").string();
    RUNBAYESNIVRA(testing_support::fixturePath("bayes_lognormal.nvd"), 100000.0, status, reportDone,
                  samplingDone, message, report, std::string("/dev/full"), 200);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Error writing /dev/full: No space left on device");
}

}  // namespace
