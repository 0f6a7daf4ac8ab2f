#include "engine/grubbs_beck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "common/scoped_value.h"
#include "engine/random_numbers.h"
#include "engine/shared_work.h"
#include "engine/support/seam_recorder.h"

namespace {

using namespace MULTIPLEGRUBBSBECKTESTMOD;
using testing_support::ScopedEngineSeam;

// Flows whose logs sit at the normal plotting positions of n values: a clean
// log-normal series without low outliers.
std::vector<double> cleanSeries(int n) {
    // Normal quantiles at (i - 0.375)/(n + 0.25), i = 1..n, from
    // scipy.stats.norm.ppf (SciPy 1.10) for n = 24.
    static const double z24[] = {-2.0112, -1.5421, -1.2883, -1.0999, -0.9447, -0.8096,
                                 -0.6876, -0.5745, -0.4677, -0.3653, -0.2660, -0.1686,
                                 -0.0723, 0.0240,  0.1209,  0.2190,  0.3195,  0.4233,
                                 0.5317,  0.6466,  0.7704,  0.9074,  1.0641,  1.2530};
    std::vector<double> flows;
    for (int i = 0; i < n; ++i) flows.push_back(std::exp(5.0 + 0.5 * z24[i]));
    return flows;
}

TEST(MultipleGrubbsBeck, FindsTheBuiltInLowOutliers) {
    // Default settings of the data editor: 10 % inward, 0.5 % outward, 50 %.
    struct Case {
        std::vector<double> replaced;  // flows put in place of the smallest ones
        int count;
        const char* why;
    };
    const Case cases[] = {
        {{}, 0, "log flows at normal plotting positions: nothing stands out"},
        {{1.0}, 1, "one flow 5 log units below the mean of the rest"},
        {{0.5, 1.0, 2.0, 3.0}, 4, "four flows far below a clean series"},
    };
    for (const auto& c : cases) {
        auto flows = cleanSeries(24);
        for (std::size_t i = 0; i < c.replaced.size(); ++i) flows[i] = c.replaced[i];
        int count = -9;
        double threshold = 0;
        MGRUBSBECKTEST(10.0, 0.5, flows, static_cast<int>(flows.size()), 0.0, 50.0, count,
                       threshold);
        EXPECT_EQ(count, c.count) << c.why;
        if (c.count == 0) {
            EXPECT_EQ(threshold, -1.0);
        } else {
            // The (count + 1)-th smallest flow, through its logarithm, less 0.001.
            EXPECT_NEAR(threshold, flows[c.count] - 0.001, 1e-9 * flows[c.count]) << c.why;
        }
    }
}

// The probabilities behind the sweeps are worked out on the engine's threads;
// the count and threshold are those of the calling thread alone.
// Series at plotting positions with their smallest flows pushed down, so that
// both sweeps weigh many k (logistic plotting positions stand in for normal
// ones: any smooth series serves).
TEST(MultipleGrubbsBeck, CountDoesNotDependOnTheThreadCount) {
    struct Case {
        int n, pushed;
        double factor;
    };
    for (const Case c : {Case{200, 6, 0.2}, Case{60, 3, 0.3}, Case{120, 8, 0.5}}) {
        std::vector<double> flows;
        for (int i = 1; i <= c.n; ++i) {
            const double p = (i - 0.375) / (c.n + 0.25);
            flows.push_back(std::exp(5.0 + 0.45 * std::log(p / (1.0 - p))));
        }
        for (int i = 0; i < c.pushed; ++i) flows[i] *= c.factor;
        auto run = [&](int threads) {
            const testing_support::ScopedValue<int> count(engine::detail::samplingThreads, threads);
            std::pair<int, double> result{-9, 0.0};
            MGRUBSBECKTEST(10.0, 0.5, flows, c.n, 0.0, 50.0, result.first, result.second);
            return result;
        };
        const auto one = run(1);
        EXPECT_GT(one.first, 1) << c.n;
        for (int threads : {2, 3, 8}) EXPECT_EQ(run(threads), one) << c.n << " " << threads;
    }
}

TEST(MultipleGrubbsBeck, FlowsAtOrBelowTheZeroThresholdTakeNoPart) {
    const std::vector<double> flows = {0.0, 0.0, 3.0, 1.0};
    int count = -9;
    double threshold = 0;
    MGRUBSBECKTEST(10.0, 0.5, flows, 4, 5.0, 50.0, count, threshold);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(threshold, -1.0);

    // Below a negative zero threshold a flow of 0 enters as ln(1e-4): far below
    // a clean series, so it is the one low outlier, and the threshold lies just
    // below the smallest positive flow.
    auto series = cleanSeries(24);
    series[0] = 0.0;
    MGRUBSBECKTEST(10.0, 0.5, series, 24, -1.0, 50.0, count, threshold);
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(threshold, series[1] - 0.001, 1e-9 * series[1]);
}

TEST(MultipleGrubbsBeck, FewFlowsAndLargePercentagesStayInTheDomain) {
    // Formerly 2 or 3 flows made k reach m - 1 and ended the program in the
    // log-gamma function; a percentage above 100 indexed past the series.
    struct Case {
        std::vector<double> flows;
        double maxPercent;
        int count;
        const char* why;
    };
    const Case cases[] = {
        {{10.0, 20.0}, 50.0, 0, "m = 2: nothing can be examined"},
        {{10.0, 20.0, 30.0}, 50.0, 0, "m = 3: only the smallest, against two larger"},
        {{0.001, 20.0, 21.0}, 50.0, 1, "m = 3 with a smallest flow far below the others"},
        {{30.0, 20.0, 40.0, 35.0, 25.0}, 250.0, 0, "a percentage above 100 examines at most m - 2"},
        {{1.0}, 50.0, 0, "a single flow"},
        {{}, 50.0, 0, "no flow"},
    };
    for (const auto& c : cases) {
        int count = -9;
        double threshold = 0;
        MGRUBSBECKTEST(10.0, 0.5, c.flows, static_cast<int>(c.flows.size()), 0.0, c.maxPercent,
                       count, threshold);
        EXPECT_EQ(count, c.count) << c.why;
        if (c.count == 0) {
            EXPECT_EQ(threshold, -1.0) << c.why;
        }
    }
}

TEST(MultipleGrubbsBeck, EqualLargerFlowsGiveNoNaN) {
    // Larger flows without spread: a smaller flow lies infinitely far below
    // them; equal flows are never outliers. The test program traps NaN.
    std::vector<double> flows(10, 100.0);
    int count = -9;
    double threshold = 0;
    MGRUBSBECKTEST(10.0, 0.5, flows, 10, 0.0, 50.0, count, threshold);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(threshold, -1.0);

    flows.push_back(1.0);
    MGRUBSBECKTEST(10.0, 0.5, flows, 11, 0.0, 50.0, count, threshold);
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(threshold, 100.0 - 0.001, 1e-9);
}

TEST(MultipleGrubbsBeck, ProbabilityAgreesWithMonteCarlo) {
    // Reference: tools/reference/grubbs_beck_mc.py (NumPy 1.24, 2e6 samples
    // per case, seed 20261214): empirical P(W <= w) with its standard error.
    // The probability is Cohn's moment-matching approximation; at these sizes
    // it differs from the simulated one by up to about 0.005, so each case
    // allows 0.006 + 4 standard errors. It is checked through the decision:
    // an outlier at a level just above the probability, none just below.
    struct Case {
        int n, k;
        double w, p, se, allowance;
    };
    const Case cases[] = {
        {10, 1, -2.6, 0.194644, 0.000280, 0.006},
        {10, 3, -2.0, 0.220447, 0.000293, 0.006},
        {20, 1, -2.9, 0.111489, 0.000223, 0.006},
        {20, 4, -2.1, 0.110183, 0.000221, 0.006},
        {30, 2, -2.5, 0.096700, 0.000209, 0.006},
        {50, 1, -3.3, 0.050022, 0.000154, 0.006},
        {50, 10, -1.6, 0.469288, 0.000353, 0.006},
        {100, 5, -2.0, 0.457381, 0.000352, 0.006},
        // Two and three larger values: where the conditional variance of the
        // mean vanishes, S alone decides; a coarse answer (measured 0.04 and
        // 0.02 off), but a number instead of a stop.
        {3, 1, -2.8, 0.393576, 0.000345, 0.05},
        {5, 2, -3.84, 0.114992, 0.000226, 0.03},
    };
    for (const auto& c : cases) {
        const double tolerance = c.allowance + 4 * c.se;
        EXPECT_TRUE(ISOUTLIER(c.w, c.k, c.n, 100 * (c.p + tolerance))) << c.n << " " << c.k;
        EXPECT_FALSE(ISOUTLIER(c.w, c.k, c.n, 100 * (c.p - tolerance))) << c.n << " " << c.k;
    }
}

TEST(MultipleGrubbsBeck, DecisionEdges) {
    EXPECT_TRUE(ISOUTLIER(-5.5, 3, 20, 0.0001)) << "w below -5 is an outlier at any level";
    EXPECT_FALSE(ISOUTLIER(-4.0, 19, 20, 50.0)) << "one larger value: no spread, no decision";
}

TEST(MultipleGrubbsBeck, NoncentralT) {
    // scipy.stats.nct.cdf (SciPy 1.10); the series stops at an error bound of 1e-6.
    struct Case {
        double t, df, delta, expected;
    };
    const Case cases[] = {
        {1, 5, 0, 0.8183912662},      {2, 10, 1, 0.8076115625},   {-2, 7.5, -1, 0.2026437890},
        {0.5, 3.3, 2, 0.0655954030},  {3, 20, 2.5, 0.6616028735}, {-3, 4, 0.5, 0.0071672106},
        {1.5, 40.7, 6, 0.0000043547},
    };
    for (const auto& c : cases) {
        int fault = -1;
        EXPECT_NEAR(TNC(c.t, c.df, c.delta, fault), c.expected, 1e-6)
            << c.t << " " << c.df << " " << c.delta;
        EXPECT_EQ(fault, 0);
    }
    int fault = -1;
    EXPECT_EQ(TNC(1.0, 0.0, 0.5, fault), 0.0);
    EXPECT_EQ(fault, 2);
    // t = 0: the series is empty and only Phi(-delta) remains (closed form).
    EXPECT_NEAR(TNC(0.0, 7.0, 1.0, fault), 0.15865525393145707, 1e-9);
    EXPECT_EQ(fault, 0);
}

TEST(MultipleGrubbsBeck, IncompleteBetaRatio) {
    // scipy.special.betainc (SciPy 1.10); AS 63 works to 1e-15 in the series.
    struct Case {
        double x, p, q, expected;
    };
    const Case cases[] = {
        {0.3, 0.5, 2.5, 0.796889336279945}, {0.7, 0.5, 5, 0.999308696614237},
        {0.1, 2, 3, 0.052300000000000},     {0.9, 3, 0.5, 0.445415555347971},
        {0.5, 20, 30, 0.923796114019261},
    };
    for (const auto& c : cases) {
        int fault = -1;
        // ln B from exact log-gamma values (std::lgamma) so that only AS 63 is measured.
        const double lnBeta = std::lgamma(c.p) + std::lgamma(c.q) - std::lgamma(c.p + c.q);
        EXPECT_NEAR(BETAIN(c.x, c.p, c.q, lnBeta, fault), c.expected, 1e-13)
            << c.x << " " << c.p << " " << c.q;
        EXPECT_EQ(fault, 0);
    }
    int fault = -1;
    EXPECT_EQ(BETAIN(0.0, 2.0, 3.0, 0.0, fault), 0.0);
    EXPECT_EQ(fault, 0);
    EXPECT_EQ(BETAIN(1.0, 2.0, 3.0, 0.0, fault), 1.0);
    EXPECT_EQ(BETAIN(0.5, 0.0, 3.0, 0.0, fault), 0.5);
    EXPECT_EQ(fault, 1);
    EXPECT_EQ(BETAIN(1.5, 2.0, 3.0, 0.0, fault), 1.5);
    EXPECT_EQ(fault, 2);
}

TEST(MultipleGrubbsBeck, LogGammaFunctions) {
    // scipy.special.gammaln (SciPy 1.10). AS 245 holds about ten significant
    // digits (its rational forms have twelve-digit coefficients): 3e-9 at 5.
    struct Case {
        double x, expected, tolerance;
    };
    const Case cases[] = {
        {1e-20, 46.0517018598809, 1e-12}, {0.1, 2.25271265173421, 1e-10},
        {0.7, 0.260867246531666, 1e-9},   {1.3, -0.10817480950786, 1e-9},
        {2.5, 0.284682870472919, 1e-9},   {3.9, 1.66758034724174, 1e-9},
        {5.0, 3.17805383034795, 5e-9},    {11.5, 16.2920004765672, 5e-8},
        {15.0, 25.1912211827387, 1e-12},  {100.0, 359.134205369575, 1e-11},
        {1e7, 151180949.369474, 1e-6},
    };
    for (const auto& c : cases) {
        int fault = -1;
        EXPECT_NEAR(ALNGAM(c.x, fault), c.expected, c.tolerance) << c.x;
        EXPECT_EQ(fault, 0);
    }
    int fault = -1;
    EXPECT_EQ(ALNGAM(1.0, fault), 0.0);
    EXPECT_EQ(ALNGAM(2.0, fault), 0.0);
    EXPECT_EQ(ALNGAM(0.0, fault), 0.0);
    EXPECT_EQ(fault, 1);
    EXPECT_EQ(ALNGAM(1e306, fault), 0.0);
    EXPECT_EQ(fault, 2);

    // Stirling's series: exact at the integers 1 to 8 by its tuned fifth term.
    EXPECT_NEAR(LOGGAMMA(1.0), 0.0, 1e-14);
    EXPECT_NEAR(LOGGAMMA(2.0), 0.0, 1e-14);
    EXPECT_NEAR(LOGGAMMA(8.0), std::log(5040.0), 1e-13);
    EXPECT_NEAR(LOGGAMMA(0.5), 0.5723649429247001, 1e-10);  // ln sqrt(pi)
    ScopedEngineSeam seam;
    EXPECT_FATAL(LOGGAMMA(0.0), "f-logGamma/x must be strictly +ve");
}

TEST(MultipleGrubbsBeck, DescendingShellSort) {
    std::vector<double> x = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5};
    RSISORT(x.data(), static_cast<int>(x.size()));
    EXPECT_EQ(x, (std::vector<double>{9, 6, 5, 5, 5, 4, 3, 3, 2, 1, 1}));
    double one = 7;
    RSISORT(&one, 1);
    EXPECT_EQ(one, 7);
    RSISORT(nullptr, 0);
}

TEST(MultipleGrubbsBeck, SimulatedCriticalValues) {
    // Lower 10 % and 0.5 % points of W_k for n = 10 from
    // tools/reference/grubbs_beck_mc.py (NumPy, 2e6 samples): the routine's
    // own 10000 samples leave about 0.03 and 0.15 of simulation error.
    struct Case {
        int k;
        double p10, p05;
    };
    const Case cases[] = {{1, -3.0537, -5.3100}, {2, -2.5648, -4.4811}, {3, -2.4040, -4.3753}};
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    const double alpha[2] = {10.0, 0.5};
    double critical[6] = {};
    MONTECARLOGRUBSBECKTEST(alpha, 10, 3, critical);
    for (const auto& c : cases) {
        EXPECT_NEAR(critical[(c.k - 1) * 2], c.p10, 0.06) << c.k;
        EXPECT_NEAR(critical[(c.k - 1) * 2 + 1], c.p05, 0.3) << c.k;
    }
}

}  // namespace
