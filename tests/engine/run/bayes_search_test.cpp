// The Bayesian path through the search: both search methods to a published
// maximum-likelihood point, the statuses of the search, and RUNBAYESNIVRA up
// to the most probable parameters.
#include "engine/bayes_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/answer_within.h"
#include "common/golden.h"
#include "engine/analysis_data.h"
#include "engine/log_posterior.h"
#include "engine/mle_search.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/run_bayes_nivra.h"
#include "engine/sce_search.h"
#include "engine/search_setup.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/scoped_temp_dir.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;

struct SearchRun {
    MostProbableSearch search;
    int status = -5;
    std::string message = "OK";
    bool goesOn = false;
};

SearchRun searchFixture(const std::string& fixture, int model, int method) {
    SearchRun run;
    EXPECT_TRUE(testing_support::loadBayesFixture(fixture));
    NIVRAINCMOD::analysisData.model = model;
    NIVRAINCMOD::analysisData.searchMethod = method;
    engine::reseedUniformStream(15315353, 15315353);
    std::ostringstream report;
    run.goesOn = searchMostProbableParameters(fixture, report, run.search, run.status, run.message);
    return run;
}

// Port Pirie annual maximum sea levels (tests/engine/data/portpirie.nvd, the
// 65 values of R evd's portpirie, written by tools/reference/portpirie.R).
// Maximum-likelihood points by evd 2.3.6.1 fgev with BFGS to a relative
// tolerance of 1e-14: GEV loc 3.8747513326, scale 0.1980488784, shape
// -0.0501165768 (the engine's k is minus evd's shape), log-likelihood
// 4.3390584434; Gumbel loc 3.8694457902, scale 0.1948908079, log-likelihood
// 4.2176818913. Coles (2001), section 3.4.1, gives the same point.
struct PortPirieCase {
    const char* name;
    int model;
    int method;
    std::vector<double> mode;  // search vector
    double objective;          // minus the log-likelihood
};

const PortPirieCase kPortPirie[] = {
    {"GEV, quasi-Newton",
     4,
     1,
     {3.8747513326, std::log(0.1980488784), 0.0501165768},
     -4.3390584434},
    {"GEV, shuffled complex evolution",
     4,
     2,
     {3.8747513326, std::log(0.1980488784), 0.0501165768},
     -4.3390584434},
    {"Gumbel, quasi-Newton", 3, 1, {3.8694457902, std::log(0.1948908079)}, -4.2176818913},
    {"Gumbel, shuffled complex evolution",
     3,
     2,
     {3.8694457902, std::log(0.1948908079)},
     -4.2176818913},
};

TEST(BayesSearch, PortPirieMaximumLikelihood) {
    for (const auto& c : kPortPirie) {
        SCOPED_TRACE(c.name);
        ScopedEngineSeam seam;
        const auto run = searchFixture("portpirie.nvd", c.model, c.method);
        EXPECT_TRUE(run.goesOn);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.message, "OK");
        EXPECT_TRUE(run.search.success);
        ASSERT_EQ(run.search.npar, static_cast<int>(c.mode.size()));
        for (std::size_t i = 0; i < c.mode.size(); ++i)
            EXPECT_NEAR(run.search.mostProbable[i], c.mode[i], 1e-4) << i;
        EXPECT_NEAR(run.search.minObjective, c.objective, 1e-7);
        if (c.method == 1) {
            EXPECT_TRUE(run.search.terminationCode == 1 || run.search.terminationCode == 2);
            EXPECT_GT(run.search.iterations, 0);
            EXPECT_EQ(seam.calls().size(), static_cast<std::size_t>(run.search.iterations))
                << "one progress line per iteration";
        } else {
            EXPECT_EQ(run.search.terminationCode, 1);
            const int population = 3 * run.search.npar * (2 * run.search.npar + 1);
            EXPECT_GE(run.search.iterations, population);
            EXPECT_TRUE(seam.calls().empty());
        }
    }
}

TEST(BayesSearch, GlobalSearchRepeatsItself) {
    ScopedEngineSeam seam;
    const auto a = searchFixture("portpirie.nvd", 4, 2);
    const auto b = searchFixture("portpirie.nvd", 4, 2);
    EXPECT_EQ(a.search.iterations, b.search.iterations);
    EXPECT_EQ(a.search.minObjective, b.search.minObjective);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.search.mostProbable[i], b.search.mostProbable[i]);
}

TEST(BayesSearch, Statuses) {
    ScopedEngineSeam seam;
    // A search method that is neither 1 nor 2 is an unsuccessful search.
    auto run = searchFixture("portpirie.nvd", 4, 3);
    EXPECT_FALSE(run.goesOn);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.message, "Failed to find most probable parameters");

    // Log-Pearson III on Port Pirie: the minimiser's last line search finds
    // no lower point; its warning, with what helps on such flows, stops the
    // run, and the global search it names finds the most probable parameters.
    run = searchFixture("portpirie.nvd", 2, 1);
    EXPECT_FALSE(run.goesOn);
    EXPECT_EQ(run.status, -1);
    EXPECT_TRUE(run.search.success);
    EXPECT_EQ(run.search.terminationCode, 3);
    EXPECT_EQ(run.message,
              "uncmnd warning -- info = 3: Cannot find lower point&Try global probabilistic "
              "search.");
    run = searchFixture("portpirie.nvd", 2, 2);
    EXPECT_TRUE(run.goesOn);
    EXPECT_EQ(run.status, 0);

    // Generalised Pareto: the moment start lies outside the support (its upper
    // bound is below the largest flows), where the objective is flat at 1e10
    // and the minimiser stops at once. That is a failed search, not an optimum.
    // The line after it sends the sea levels, less than 10 apart, to a smaller
    // unit: as generalised Pareto they fit as in mm only once they are.
    run = searchFixture("portpirie.nvd", 5, 1);
    EXPECT_EQ(run.search.iterations, 0);
    EXPECT_EQ(run.search.minObjective, 1e10);
    EXPECT_FALSE(run.search.success);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.message,
              "Modified Newton search failed. Try global probabilistic search.&The gauged flows, "
              "from 3.570000E+00 to 4.690000E+00, are less than 10 apart: enter them in a smaller "
              "unit, so that they are larger numbers, the largest at least 10 above the smallest.");
    // The global search finds a feasible optimum.
    run = searchFixture("portpirie.nvd", 5, 2);
    EXPECT_EQ(run.status, 0);
    EXPECT_LT(run.search.minObjective, 0.0);

    // The normal error model with a CV above 0.3.
    ASSERT_TRUE(testing_support::loadBayesFixture("portpirie.nvd"));
    auto& d = NIVRAINCMOD::analysisData;
    d.groupCV[0] = 0.35;
    d.logNormalErrorModel = false;
    MostProbableSearch search;
    int status = 0;
    std::string message = "OK";
    std::ostringstream report;
    EXPECT_FALSE(searchMostProbableParameters("portpirie.nvd", report, search, status, message));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Due to high error CV incremental error model must be log-normal");
}

// The callable pair on the engine's objective and box for the GEV on Port
// Pirie. The population arrays are the caller's, npx values a point.
struct CallableRun {
    std::vector<double> points = std::vector<double>(7 * 420);
    std::vector<double> values = std::vector<double>(420);
    int best = -2;
    bool abort = true;
    int evaluations = -1;
    const double* bestPoint() const { return &points[static_cast<std::size_t>(best) * 7]; }
};

CallableRun callableSearch(int kstop, int selectionType, int maxn) {
    CallableRun run;
    const auto& settings = NIVRACONMOD::searchSetup.settings;
    engine::reseedUniformStream(15315353, 15315353);
    SCESEARCH(kstop, settings.complexCount, 3, run.points.data(), run.values.data(), run.best,
              run.abort, run.evaluations, maxn, settings.relativeTolerance, selectionType, 7);
    return run;
}

TEST(BayesSearch, CallablePairReachesTheGlobalSearchOptimum) {
    ScopedEngineSeam seam;
    // The engine's own search leaves the box and settings (kstop 2, maxn 15000).
    const auto engine = searchFixture("portpirie.nvd", 4, 2);
    ASSERT_TRUE(engine.goesOn);
    const auto& gev = kPortPirie[1];
    const auto& settings = NIVRACONMOD::searchSetup.settings;
    ASSERT_EQ(settings.stoppingLoops, 2);
    const int population = 9 * 7;
    struct Case {
        const char* name;
        int kstop, selectionType, maxn;
    } cases[] = {
        {"kstop 3: the engine's search, draw for draw", 3, 2, 15000},
        {"kstop 2: one quiet loop fewer than the engine's", 2, 2, 15000},
        {"equal selection probabilities", 2, 1, 15000},
        {"kstop 0: the population and one loop", 0, 2, 15000},
        {"a budget of 200 evaluations ends the search", 50, 2, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = callableSearch(c.kstop, c.selectionType, c.maxn);
        EXPECT_FALSE(run.abort);
        ASSERT_GE(run.best, 0);
        ASSERT_LT(run.best, population);
        // The number of the best point: the largest value of the population.
        EXPECT_EQ(run.values[run.best],
                  *std::max_element(run.values.begin(), run.values.begin() + population));
        EXPECT_GE(run.evaluations, population);
        const double objective = -run.values[run.best];
        if (c.kstop == 3) {
            EXPECT_EQ(run.evaluations, engine.search.iterations);
            EXPECT_EQ(objective, engine.search.minObjective);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(run.bestPoint()[i], engine.search.mostProbable[i]);
        } else if (c.kstop == 2) {
            // Published maximum-likelihood point, as the engine's search reaches it.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(run.bestPoint()[i], gev.mode[i], 1e-4) << i;
            EXPECT_NEAR(objective, gev.objective, 1e-7);
            if (c.selectionType == 2) {
                EXPECT_LT(run.evaluations, engine.search.iterations);
                // The loop it leaves out changes the best value by at most pcento.
                EXPECT_LE(objective - engine.search.minObjective,
                          1e-8 * std::fabs(engine.search.minObjective));
            }
        } else if (c.kstop == 0) {
            // Each of the loop's 63 evolution steps evaluates at least once.
            EXPECT_GE(run.evaluations, 2 * population);
            EXPECT_LT(run.evaluations, engine.search.iterations);
        } else {
            // At the end of the loop that passes it, or at a redraw that finds it spent.
            EXPECT_GE(run.evaluations, 200);
            EXPECT_LT(run.evaluations, engine.search.iterations);
        }
    }
}

// CCEEVOLVE is the evolution step of the search: a population and one loop of
// it by hand give what SCESEARCH gives with kstop 0.
TEST(BayesSearch, CallableEvolutionStepIsTheSearchStep) {
    ScopedEngineSeam seam;
    ASSERT_TRUE(searchFixture("portpirie.nvd", 4, 2).goesOn);
    const int npar = 3, ngs = 9, npg = 7, npt = ngs * npg;
    const auto reference = callableSearch(0, 1, 15000);

    CallableRun run;
    engine::reseedUniformStream(15315353, 15315353);
    // On the GEV box every point drawn can be evaluated: no redraws.
    for (int k = 0; k < npt; ++k) {
        double* x = &run.points[static_cast<std::size_t>(k) * 7];
        GETNEWPT(x, npar);
        double f = 0;
        bool ok = false;
        GET_LIKE(npar, x, f, ok);
        ASSERT_TRUE(ok);
        run.values[k] = -f;
    }
    run.evaluations = npt;
    std::vector<double> sorted(run.values.begin(), run.values.begin() + npt);
    std::vector<int> ranking(npt);
    for (int k = 0; k < npt; ++k) ranking[k] = k;
    GASISORT(sorted.data(), ranking.data(), npt, npt);
    double p[7];
    for (int j = 1; j <= npg; ++j) p[j - 1] = static_cast<double>(j) / npg;  // equal probabilities
    for (int k = 0; k < ngs; ++k) {
        int row[15], chosen[8], order[15], ordered[8];
        double subValues[8], centroid[7] = {}, trial[7] = {};
        for (int j = 0; j < npg; ++j) row[j] = ranking[k + j * ngs];
        bool abort = true;
        CCEEVOLVE(1, npar, npg, row, p, chosen, order, ordered, subValues, run.values.data(),
                  run.points.data(), centroid, run.evaluations, -1, -1, 7, trial, 15000, abort);
        EXPECT_FALSE(abort);
        // The complex order lists the members best first.
        for (int j = 1; j < npg; ++j)
            EXPECT_GE(run.values[row[order[j - 1]]], run.values[row[order[j]]]);
    }
    EXPECT_EQ(run.evaluations, reference.evaluations);
    for (int k = 0; k < npt; ++k) {
        EXPECT_EQ(run.values[k], reference.values[k]) << k;
        for (int i = 0; i < npar; ++i)
            EXPECT_EQ(run.points[k * 7 + i], reference.points[k * 7 + i]);
    }
}

// Selection probabilities that give every draw the first member leave the
// sub-complex no second member: the step gives up after its draws, with no
// evaluation and the complex as it was, instead of drawing for ever.
TEST(BayesSearch, CallableEvolutionStepEndsWhenNoMemberCanBeDrawn) {
    // In a child with a deadline: the step that never ends fails the test.
    const auto answer = testing_support::answerWithin(std::chrono::seconds(60), [] {
        ScopedEngineSeam seam;
        if (!searchFixture("portpirie.nvd", 4, 2).goesOn) return std::string("no search");
        CallableRun run = callableSearch(0, 2, 15000);
        const int npar = 3, npg = 7;
        const std::vector<double> before = run.values;
        const int evaluations = run.evaluations;
        const double p[7] = {1, 1, 1, 1, 1, 1, 1};
        const int row[7] = {0, 1, 2, 3, 4, 5, 6};
        int chosen[8], order[15], ordered[8];
        double subValues[8], centroid[7] = {}, trial[7] = {};
        bool abort = true;
        CCEEVOLVE(1, npar, npg, row, p, chosen, order, ordered, subValues, run.values.data(),
                  run.points.data(), centroid, run.evaluations, -1, -1, 7, trial, 15000, abort);
        return std::string(abort ? "abort" : "no abort") +
               (run.evaluations == evaluations ? ", no evaluation" : ", evaluations") +
               (run.values == before ? ", values as they were" : ", values changed");
    });
    ASSERT_TRUE(answer.has_value()) << "no end within 60 s";
    EXPECT_EQ(*answer, "no abort, no evaluation, values as they were");
}

struct MleRun {
    double result[7] = {};
    int iterations = 0;
    double objective = 0;
    int code = 0;
    bool success = false;
    int status = -5;
    std::string message = "OK";
};

MleRun mle(std::vector<double> first, std::vector<double> second) {
    MleRun r;
    double work[mleWorkSize];
    GETMLE(static_cast<int>(first.size()), first.data(), r.result, second.data(), r.iterations,
           r.objective, r.code, r.success, work, mleWorkSize, r.status, r.message);
    return r;
}

TEST(BayesSearch, QuasiNewtonAgainstTheBetterStart) {
    ScopedEngineSeam seam;
    ASSERT_TRUE(testing_support::loadBayesFixture("portpirie.nvd"));
    auto& d = NIVRAINCMOD::analysisData;
    d.model = 3;
    d.searchMethod = 1;
    NIVRACONMOD::searchSetup.zeroFlow = false;
    // A first start whose scale is 0 cannot be evaluated: the minimiser stops
    // at once with the failed value 0, worse than the second start's -4.2.
    auto r = mle({3.8, -800.0}, {3.87, std::log(0.195)});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, "Modified Newton search failed. Try global probabilistic search.");

    // A second start that cannot be evaluated does not count as the value 0:
    // with flows in the hundreds the optimum is far above 0 and still a success.
    ASSERT_TRUE(testing_support::loadBayesFixture("echo_gumbel_prior.nvd"));
    d.usePrior = false;
    d.searchMethod = 1;
    r = mle({80.0, std::log(15.0)}, {80.0, -800.0});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, "OK");
    EXPECT_GT(r.objective, 0.0);
}

TEST(BayesSearch, RunThroughTheSearch) {
    ScopedEngineSeam seam;
    testing_support::ScopedTempDir dir;
    int status = -5;
    bool reportDone = false;
    bool samplingDone = false;
    std::string message;
    const std::string report = dir.file("report.txt");
    RUNBAYESNIVRA(testing_support::fixturePath("portpirie.nvd"), 100000.0, status, reportDone,
                  samplingDone, message, report, dir.file("samples.txt"));
    EXPECT_EQ(status, 0) << message;
    const std::string text = testing_support::readWholeFile(report);
    EXPECT_NE(text.find(" Input Data for Flood Frequency Analysis for Model: GEV"),
              std::string::npos);
    // The quasi-Newton search of the data file's settings showed its lines.
    ASSERT_FALSE(seam.calls().empty());
    EXPECT_EQ(seam.calls()[0].text.substr(0, 9), "Iter=   1");
}

}  // namespace
