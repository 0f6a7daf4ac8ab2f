// Refined samples of whole fits: their independence of the thread count and
// where a fatal stop inside an exploration chain ends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/scoped_value.h"
#include "engine/importance_sampling.h"
#include "engine/posterior_state.h"
#include "engine/random_numbers.h"
#include "engine/refined_rounds.h"
#include "engine/run_bayes_nivra.h"
#include "engine/run_paths.h"
#include "engine/shared_work.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/scoped_temp_dir.h"
#include "engine/support/seam_recorder.h"
#include "engine/ui_seam.h"

namespace {

using testing_support::ScopedEngineSeam;
using testing_support::ScopedTempDir;

struct Fit {
    int status = -7;
    bool reportDone = false, samplingDone = false;
    std::string message;
    POSTERIORMOD::ReturnPeriodColumns columns;
    std::array<double, POSTERIORMOD::ld> mean{};
    std::vector<std::string> texts;
};

Fit fitOn(const char* fixture, int threads) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const testing_support::ScopedValue<int> count(engine::detail::samplingThreads, threads);
    Fit f;
    RUNBAYESNIVRA(testing_support::fixturePath(fixture), 100000.0, f.status, f.reportDone,
                  f.samplingDone, f.message, folder.file("r.txt"), folder.file("s.txt"));
    f.columns = POSTERIORMOD::returnPeriodColumns;
    f.mean = POSTERIORMOD::PosteriorMean;
    f.texts = testing_support::statusLineShown(seam.calls());
    return f;
}

// Fits whose refining walks its chains on by population steps (gev_walk_on,
// a GEV of 10 flows whose chains mix in ten stages), and whose proposals take
// in a traced ridge (lp3_ridge_traced): the chains' steps draw on stretches
// of the stream of
// their own, the ridge is traced on the calling thread, and every result and
// the status line are those of one thread.
TEST(Refining, WalkedOnAndTracedFitsDoNotDependOnTheThreadCount) {
    for (const char* fixture : {"gev_walk_on.nvd", "lp3_ridge_traced.nvd"}) {
        SCOPED_TRACE(fixture);
        const Fit one = fitOn(fixture, 1);
        ASSERT_TRUE(one.samplingDone) << one.message;
        EXPECT_EQ(POSTERIORMOD::samplingSummary.proposal, POSTERIORMOD::ProposalSource::Refined);
        for (int threads : {3, 8}) {
            const Fit other = fitOn(fixture, threads);
            const auto& a = one.columns;
            const auto& b = other.columns;
            EXPECT_EQ(other.status, one.status) << threads;
            EXPECT_EQ(other.message, one.message) << threads;
            EXPECT_EQ(other.mean, one.mean) << threads;
            EXPECT_EQ(a.QuantileAtPosteriorMean, b.QuantileAtPosteriorMean) << threads;
            EXPECT_EQ(a.LowerQuantileLimit, b.LowerQuantileLimit) << threads;
            EXPECT_EQ(a.UpperQuantileLimit, b.UpperQuantileLimit) << threads;
            EXPECT_EQ(a.ExpectedProbability, b.ExpectedProbability) << threads;
            EXPECT_EQ(other.texts, one.texts) << "the status line stays with the caller";
        }
    }
}

// A fatal stop met inside a chain's step, on whichever thread walks it, ends
// the fit where one thread would: the chain walks its stage, or its slice of
// population steps, again on the calling thread from the state it began it
// with, and meets the stop at the same point. gev_walk_on's chains walk four
// stages of 1000 steps, then on by population steps; the probe
// stops the program at one step of one chain, naming the point proposed
// there, and the stop must name the point the chain first proposed at that
// step (a walk again from where the chain was stopped proposes another).
TEST(Refining, AFatalStopInAChainsStepEndsTheFitWhereOneThreadWould) {
    struct Case {
        const char* what;
        int chain, step;
    };
    const Case cases[] = {{"a random-walk step", 5, 1234}, {"a population step", 6, 4321}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<int, std::string> stops;
        std::map<int, std::vector<std::string>> texts;
        for (int threads : {1, 8}) {
            SCOPED_TRACE(threads);
            std::optional<std::string> first;
            const testing_support::ScopedValue<std::function<void(int, int, const double*, int)>>
                probe(
                    engine::detail::chainStepProbe, [&](int chain, int step, const double* x, int) {
                        if (chain != c.chain || step != c.step) return;
                        char text[80];
                        std::snprintf(text, sizeof text, "f-test/step at %.17g %.17g", x[0], x[1]);
                        if (!first) first = text;
                        FATALQUIT(text);
                    });
            ScopedEngineSeam seam;
            ScopedTempDir folder;
            const testing_support::ScopedValue<int> count(engine::detail::samplingThreads, threads);
            Fit f;
            try {
                RUNBAYESNIVRA(testing_support::fixturePath("gev_walk_on.nvd"), 100000.0, f.status,
                              f.reportDone, f.samplingDone, f.message, folder.file("r.txt"),
                              folder.file("s.txt"));
                ADD_FAILURE() << "the fit did not stop";
            } catch (const testing_support::FatalStop& stop) {
                ASSERT_TRUE(first.has_value());
                EXPECT_EQ(std::string(stop.what()), *first);
                stops[threads] = stop.what();
            }
            texts[threads] = testing_support::statusLineShown(seam.calls());
        }
        EXPECT_EQ(stops[8], stops[1]);
        // The bar of the stage stopped in shows how far the chains had got,
        // which depends on how the threads shared them.
        ASSERT_FALSE(texts[1].empty());
        ASSERT_EQ(texts[8].size(), texts[1].size());
        texts[1].pop_back();
        texts[8].pop_back();
        EXPECT_EQ(texts[8], texts[1]);
    }
}

// Log-Pearson III ridges against the grid integrations of
// tools/ridge_streams.py (p0 integrated out at each point):
// - one whose far end the exploration chains do not reach (lp3_ridge_traced:
//   the stand-in ridge_a_7016, 126 flows, 22 at or below a positive zero-flow
//   threshold, two historical floods, global search): the mean of ln flow
//   runs flat from the mode, about 6.4, down to its soft range at -5, and
//   the flood at the posterior mean lies below the 1-in-100 flood's 5 %
//   limit (140^3 points; the program itself at 200000 samples gives 5796,
//   5786 and 5748 on three streams). On the stream of replicate 8 the chains
//   reach only the ridge's upper part: proposals without the traced ridge
//   put the flood at the posterior mean 7.0 % high with an error estimate of
//   1.5 %, and without a warning; with it, the soft range is said to set it;
// - one refined in two rounds that are pooled (lp3_ridge_pooled: the
//   stand-in ridge_b_6021, 158 flows, 34 at or below the threshold,
//   quasi-Newton; 200^3 points, its importance check -0.14 %): the first
//   round leaves 1921 effective draws, too few for the limits, the second
//   1881, and the first halves of both rounds' passes are pooled, weighed
//   over all their proposals.
// Each within 3 % at the mean and within three times its own error there,
// and 2 % at the limits.
TEST(Refining, RidgesAgreeWithTheirIntegrations) {
    struct Case {
        const char* fixture;
        std::uint64_t replicate;
        double q100, lower, upper;
        bool pooled;
        const char* warning;  // its start, or empty
    };
    const Case cases[] = {
        {"lp3_ridge_traced.nvd", 8, 5808.6, 6487.9, 8300.6, false,
         "Without the soft range of the mean of ln flow (below -5), the 1-in-100 flood at the "
         "posterior mean moves -"},
        {"lp3_ridge_pooled.nvd", 0, 3740.7, 4202.5, 5626.1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ScopedEngineSeam seam;
        ScopedTempDir folder;
        const testing_support::ScopedValue stream(engine_run::replicate, c.replicate);
        Fit f;
        RUNBAYESNIVRA(testing_support::fixturePath(c.fixture), 100000.0, f.status, f.reportDone,
                      f.samplingDone, f.message, folder.file("r.txt"), folder.file("s.txt"));
        ASSERT_TRUE(f.samplingDone) << f.message;
        const auto& summary = POSTERIORMOD::samplingSummary;
        EXPECT_EQ(summary.proposal, POSTERIORMOD::ProposalSource::Refined);
        if (c.pooled)
            EXPECT_GT(summary.passes, 1 + POSTERIORMOD::kMostAdaptingPasses + 1)
                << "both rounds' passes";
        const auto& col = POSTERIORMOD::returnPeriodColumns;
        const int k100 = 11;  // 1 in 100
        const double mean = col.QuantileAtPosteriorMean[k100];
        EXPECT_NEAR(mean, c.q100, 0.03 * c.q100);
        EXPECT_LE(
            std::fabs(mean / c.q100 - 1.0),
            3.0 * POSTERIORMOD::resultError(summary, POSTERIORMOD::SampledColumn::MeanQuantile))
            << "own error estimate";
        EXPECT_NEAR(col.LowerQuantileLimit[k100], c.lower, 0.02 * c.lower);
        EXPECT_NEAR(col.UpperQuantileLimit[k100], c.upper, 0.02 * c.upper);
        std::string flat = f.message;  // its lines ("&" between them) run together
        std::replace(flat.begin(), flat.end(), '&', ' ');
        if (*c.warning) EXPECT_TRUE(flat.starts_with(c.warning)) << f.message;
    }
}

}  // namespace
