/*
 * Runs REPORT directly on the state a Bayesian run leaves, for report paths the full run sequence
 * reaches only through failures. The fixture loads the bayes_lp3_zero data, marks zero flows and
 * seeds a diagonal posterior covariance. Each test calls write with a verbose flag, an inversion
 * status, whether sampling finished and a skew. It then checks the Hessian flag REPORT may clear,
 * the status and message it leaves, and the file against a golden copy or its text.
 */
#include "engine/bayes_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/golden.h"
#include "engine/analysis_data.h"
#include "engine/importance_sampling.h"
#include "engine/posterior.h"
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

// REPORT on its own, with the state a run leaves, for the paths the run
// sequence reaches only through failures.
class ReportOnly : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadBayesFixture("bayes_lp3_zero.nvd"));
        // Two zero flows and a flow of 0.5 at or below the threshold of 1.
        NIVRAINCMOD::analysisData.zeroCount = 3;
        NIVRACONMOD::searchSetup.zeroFlow = true;
        savedVerbose_ = VerboseReportFormat;
        auto& pa = POSTERIORMOD::posteriorApproximation;
        pa.covariance.fill(0.0);
        const double var[4] = {0.01, 0.004, 0.09, 0.2};
        // Only the diagonal is set, at index i + i*ld of a matrix with leading dimension ld, so
        // the four parameters get variances 0.01, 0.004, 0.09 and 0.2 and no covariances.
        for (int i = 0; i < 4; ++i) pa.covariance[i + i * POSTERIORMOD::ld] = var[i];
        path_ = ::testing::TempDir() + "report_only.txt";
    }
    // Restores the global verbose switch that write changes, so later tests start from the value
    // they found.
    void TearDown() override { VerboseReportFormat = savedVerbose_; }

    void write(bool verbose, int inversionStatus, bool samplingDone, double skew) {
        VerboseReportFormat = verbose;
        // Opening truncates path_, so the second write in SkewWarning replaces the first report.
        // The stream closes when write returns, before a test reads the file.
        std::ofstream out(path_);
        // The third element of the mode carries the skew, which SkewWarning raises to 2.3 to
        // provoke the warning.
        const double mode[4] = {3.9, std::log(0.8), skew, -2.0};
        const double initial[4] = {3.8, std::log(0.9), 0.1, -2.1};
        // Reset before each call because REPORT takes the flag by reference and may clear it,
        // which FailedPosteriorApproximation checks.
        hessianFlag_ = true;
        REPORT(out, true, 4, mode, initial, 12, 101.25, 1, hessianFlag_, inversionStatus, mode, 2.5, 0.75, false,
               samplingDone ? 2 : 0, 300, false, samplingDone, 100000.0, status_, message_);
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

}  // namespace
