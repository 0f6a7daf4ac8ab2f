// The input echo of the Bayesian report. The golden files were made by this
// code (tools/update-golden.sh) and checked by hand against the record
// layouts: field widths, blank records, the order of the blocks.
#include "engine/echo_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/golden.h"
#include "common/scoped_value.h"
#include "engine/analysis_data.h"
#include "engine/log_posterior.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/scoped_temp_dir.h"
#include "engine/support/seam_recorder.h"
#include "engine/verbose_report_format.h"

namespace {

using testing_support::ScopedEngineSeam;
using testing_support::ScopedTempDir;

void fixedClock(int& month, int& day, int& year, int& hour, int& minute) {
    month = 3;
    day = 5;
    year = 2026;
    hour = 9;
    minute = 5;
}

struct EchoRun {
    int status = -5;
    std::string message = "OK";
    std::string path;
};

// Writes the echo of a fixture to a file. The program version depends on
// whether the program has been built beside the tests, so that line is
// checked apart and written as "<version>" in the compared copy.
EchoRun echo(const ScopedTempDir& dir, const std::string& fixture, bool verbose) {
    EchoRun run;
    EXPECT_TRUE(testing_support::loadBayesFixture(fixture, false));
    std::ostringstream out;
    {
        const testing_support::ScopedValue<bool> format(VerboseReportFormat, verbose);
        const testing_support::ScopedEngineClock clock(fixedClock);
        ECHOINPUT("tests/engine/data/" + fixture, out, run.status, run.message);
    }
    std::istringstream in(out.str());
    std::string line;
    std::ostringstream normalised;
    int number = 0;
    while (std::getline(in, line)) {
        if (++number == 4) {
            EXPECT_EQ(line.rfind(" NIVRA program version ", 0), 0u) << line;
            line = " NIVRA program version <version>";
        }
        normalised << line << '\n';
    }
    run.path = dir.file(fixture + ".txt");
    std::ofstream(run.path) << normalised.str();
    return run;
}

TEST(EchoInput, GroupsCensoredValuesAndRecords) {
    ScopedEngineSeam seam;
    ScopedTempDir dir;
    auto run = echo(dir, "echo_gev_groups.nvd", true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.message, "OK");
    EXPECT_MATCHES_GOLDEN(run.path, "engine/golden/echo_gev_groups_verbose.txt");
    run = echo(dir, "echo_gev_groups.nvd", false);
    EXPECT_MATCHES_GOLDEN(run.path, "engine/golden/echo_gev_groups.txt");
}

TEST(EchoInput, PriorSummaryAndItsInverse) {
    ScopedEngineSeam seam;
    ScopedTempDir dir;
    const auto run = echo(dir, "echo_gumbel_prior.nvd", false);
    EXPECT_EQ(run.status, 0);
    EXPECT_MATCHES_GOLDEN(run.path, "engine/golden/echo_gumbel_prior.txt");
    // The prior matrix is now the covariance: sd 20 and 0.5, correlation 0.25.
    const auto& c = NIVRAINCMOD::analysisData.priorMatrix[2];
    EXPECT_DOUBLE_EQ(c[0][0], 400.0);
    EXPECT_DOUBLE_EQ(c[1][1], 0.25);
    EXPECT_DOUBLE_EQ(c[1][0], 2.5);
    EXPECT_DOUBLE_EQ(c[0][1], 2.5);
    // Its inverse, up to the 1e-6 ridge of the correlation form: the closed
    // form of a 2 x 2 inverse, 1/det (0.25, -2.5; -2.5, 400), det = 93.75.
    const auto& p = NIVRACONMOD::inversePriorCovariance;
    EXPECT_NEAR(p[0], 0.25 / 93.75, 1e-5 * 0.25 / 93.75);
    EXPECT_NEAR(p[1], -2.5 / 93.75, 1e-5 * 2.5 / 93.75);
    EXPECT_NEAR(p[7], -2.5 / 93.75, 1e-5 * 2.5 / 93.75);
    EXPECT_NEAR(p[8], 400.0 / 93.75, 1e-5 * 400.0 / 93.75);
}

TEST(EchoInput, SingularPrior) {
    ScopedEngineSeam seam;
    ScopedTempDir dir;
    const auto run = echo(dir, "echo_singular_prior.nvd", false);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.message, "Failed to invert prior covariance matrix");
    // The echo written so far stays.
    const std::string text = testing_support::readWholeFile(run.path);
    EXPECT_NE(text.find(" Summary of Prior Parameter Information"), std::string::npos);
}

}  // namespace
