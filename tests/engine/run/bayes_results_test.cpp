#include "engine/bayes_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "engine/importance_sampling.h"
#include "engine/log_posterior.h"
#include "engine/posterior_state.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::loadBayesFixture;
using testing_support::ScopedEngineSeam;

double objectiveAt(const std::array<double, CONSTANTSMOD::npx>& theta, int n) {
    auto x = theta;
    double f = 0;
    bool ok = true;
    GET_LIKE(n, x.data(), f, ok);
    return f;
}

// A search that stopped short of the mode (ln s 0.9 below it, 81 below the
// mode's log-posterior, where the curvature is sharp): the first sample about
// it is thin and finds nothing far more probable, the refined draws do (a
// weight above 1e30). The search goes on from the most probable of them and
// the sampling from the mode it finds: bayes_lognormal50.nvd, whose mode and
// 90 % limits are closed forms (tools/reference/lognormal_predictive.py:
// m = ybar, s = S sqrt(49 / 50); the 1-in-100 flood's limits 336.16 and
// 538.80, within 1 %, the Monte Carlo error of 20000 samples).
TEST(BayesResults, AFarMoreProbableRefinedDrawMovesTheMode) {
    ScopedEngineSeam seam;
    ASSERT_TRUE(loadBayesFixture("bayes_lognormal50.nvd"));
    const double ybar = 4.8314589625443976, S = 0.5093136034825707;
    const double lnS = std::log(S * std::sqrt(49.0 / 50.0));
    MostProbableSearch search;
    search.npar = 2;
    search.mostProbable = {ybar, lnS - 0.9};
    search.firstStart = search.secondStart = search.mostProbable;
    search.minObjective = objectiveAt(search.mostProbable, 2);
    search.iterations = 10;
    search.terminationCode = 1;
    search.success = true;
    engine_run::RunRequest request;
    request.sampleFileName = "";
    request.dataFileName = "bayes_lognormal50.nvd";
    std::ostringstream report;
    bool reportDone = false, samplingDone = false;
    int status = 0;
    std::string message = "OK";
    std::optional<engine_run::ResultFile> sampleFile;
    ASSERT_TRUE(finishBayesianPath(request, report, search, reportDone, samplingDone, status,
                                   message, sampleFile));
    EXPECT_EQ(status, 0) << message;
    EXPECT_EQ(message, "OK");
    EXPECT_TRUE(POSTERIORMOD::samplingSummary.modeMoved);
    EXPECT_NEAR(search.mostProbable[0], ybar, 1e-4);
    EXPECT_NEAR(search.mostProbable[1], lnS, 1e-4);
    EXPECT_NEAR(search.minObjective, objectiveAt({ybar, lnS}, 2), 1e-8);
    const auto& col = POSTERIORMOD::returnPeriodColumns;
    EXPECT_NEAR(col.LowerQuantileLimit[11], 336.15572379820225, 0.01 * 336.16);
    EXPECT_NEAR(col.UpperQuantileLimit[11], 538.7993897295445, 0.01 * 538.80);
    EXPECT_NE(report.str().find(" The most probable parameters were moved: a refined draw was "
                                "far more probable than the search's, and the search went on "
                                "from it."),
              std::string::npos);
}

}  // namespace
