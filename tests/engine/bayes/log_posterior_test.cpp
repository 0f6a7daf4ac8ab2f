#include "engine/log_posterior.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/probability_models.h"
#include "engine/search_setup.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/log_posterior_data.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::kGauged;
using testing_support::kLogNormalWithZeros;
using testing_support::objective;
using testing_support::Record;
using testing_support::ScopedEngineSeam;
using testing_support::setData;

struct Case {
    const char* name;
    double expected;
};

// tools/reference/get_like.py with SciPy 1.10.1: direct evaluation of the
// densities and distribution functions.
const Case kExact[] = {
    {"gev_censored", 53.23765699922636},  // GEV, one censored record
    {"gev_prior", 53.52155730560791},     // GEV with a prior
    {"gumbel", 55.29290126609924},        // Gumbel; a record with no years adds 0
    {"gpareto", 53.207651536530705},      // generalised Pareto
    {"lp3", 58.28300436709469},           // log-Pearson III, negative skew
    {"ln_zero", 43.33900874664508},       // log-normal, three zero flows at or below 0.5
    // log-Pearson III of skew 1 (bound 0.2 of ln q): zero flows and a record
    // below the threshold take p0
    {"lp3_zero_positive_skew", 43.22281936008767},
};

double exact(const char* name) {
    for (const auto& c : kExact)
        if (std::string(c.name) == name) return c.expected;
    ADD_FAILURE() << name;
    return 0;
}

// Relative tolerance of the exact cases: the engine's normal distribution
// (AS 66) and log-gamma (Lanczos) are good to about 1e-12 relative here.
constexpr double kExactTolerance = 1e-10;

TEST(LogPosterior, EqualsDirectEvaluation) {
    ScopedEngineSeam seam;
    const double gev[] = {85.0, std::log(25.0), 0.1};
    setData(4, kGauged, {{200.0, 1, 40}});
    EXPECT_NEAR(objective({gev[0], gev[1], gev[2]}), exact("gev_censored"),
                kExactTolerance * exact("gev_censored"));
    EXPECT_FALSE(NIVRACONMOD::PenaltyFlag);

    setData(3, kGauged, {{180.0, 2, 30}, {90.0, 0, 0}});
    EXPECT_NEAR(objective({85.0, std::log(25.0)}), exact("gumbel"),
                kExactTolerance * exact("gumbel"));

    setData(5, kGauged, {{170.0, 1, 25}});
    EXPECT_NEAR(objective({40.0, -0.1, 50.0}), exact("gpareto"),
                kExactTolerance * exact("gpareto"));

    setData(2, kGauged, {{250.0, 1, 30}});
    EXPECT_NEAR(objective({4.5, std::log(0.3), -0.3}), exact("lp3"),
                kExactTolerance * exact("lp3"));

    // Zero flows: flows at or below 0.5 carry ln p0, a record below the
    // threshold has F = p0.
    setData(1, kLogNormalWithZeros, {{0.3, 1, 5}, {60.0, 1, 20}}, {0.0}, {0.0}, true, 0.5);
    EXPECT_EQ(NIVRAINCMOD::analysisData.zeroCount, 3);
    EXPECT_NEAR(objective({2.3, std::log(1.2), std::log(0.3 / 0.7)}), exact("ln_zero"),
                kExactTolerance * exact("ln_zero"));
    // A zero flow's term is a probability: the support is not tested there.
    // The log-Pearson III below has its lower bound at ln q = 0.2, above the
    // zero flows (0 is LOGE's floor) and the record below the threshold.
    setData(2, kLogNormalWithZeros, {{0.3, 1, 5}, {60.0, 1, 20}}, {0.0}, {0.0}, true, 0.5);
    EXPECT_NEAR(objective({2.4, std::log(1.1), 1.0, std::log(0.3 / 0.7)}),
                exact("lp3_zero_positive_skew"), kExactTolerance * exact("lp3_zero_positive_skew"));
    EXPECT_FALSE(NIVRACONMOD::PenaltyFlag);
}

TEST(LogPosterior, PriorTermAndItsSwitch) {
    ScopedEngineSeam seam;
    setData(4, kGauged, {{200.0, 1, 40}});
    auto& d = NIVRAINCMOD::analysisData;
    d.priorMean[3] = {80.0, std::log(20.0), 0.0};
    // tools/reference/get_like.py: the inverse of the covariance with standard
    // deviations 20, 0.5, 0.2 and correlations 0.3 (2,1), 0 (3,1), -0.2 (3,2).
    const double inverse[9] = {0.002758620689655172,  -0.034482758620689655, -0.017241379310344827,
                               -0.034482758620689655, 4.597701149425287,     2.2988505747126435,
                               -0.01724137931034483,  2.298850574712644,     26.14942528735632};
    auto& p = NIVRACONMOD::inversePriorCovariance;
    p.fill(0.0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) p[j * CONSTANTSMOD::npx + i] = inverse[j * 3 + i];
    const std::vector<double> theta = {85.0, std::log(25.0), 0.1};
    const double without = objective(theta);
    d.usePrior = true;
    EXPECT_NEAR(objective(theta), exact("gev_prior"), kExactTolerance * exact("gev_prior"));
    // With the switch off the prior tables do not matter.
    d.usePrior = false;
    p.fill(123.0);
    EXPECT_EQ(objective(theta), without);
}

TEST(LogPosterior, InfeasibleAndFailedEvaluations) {
    ScopedEngineSeam seam;
    // GEV with shape 0.2, location 100, scale 50: upper bound 350, so a flow
    // at or above 349.9 is out of the support.
    setData(4, {349.9, 200.0, 150.0}, {});
    bool ok = false;
    EXPECT_EQ(objective({100.0, std::log(50.0), 0.2}, &ok), 1e10);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(NIVRACONMOD::PenaltyFlag);
    setData(4, {349.8, 200.0, 150.0}, {});
    EXPECT_LT(objective({100.0, std::log(50.0), 0.2}, &ok), 1e10);
    EXPECT_FALSE(NIVRACONMOD::PenaltyFlag);
    // A censored threshold beyond the bound is infeasible too.
    setData(4, {200.0, 150.0}, {{360.0, 1, 10}});
    EXPECT_EQ(objective({100.0, std::log(50.0), 0.2}, &ok), 1e10);
    // Generalised Pareto: a flow exactly at the location is feasible.
    setData(5, {90.0, 70.0, 50.0}, {});
    EXPECT_LT(objective({40.0, -0.1, 50.0}), 1e10);
    EXPECT_EQ(objective({40.0, -0.1, 50.0001}), 1e10);
    // SETPAR's infeasible vector: a generalised Pareto scale of 0.
    EXPECT_EQ(objective({0.0, -0.1, 40.0}), 1e10);
    // Log-Pearson III: a flow whose log is within 0.1 of the bound.
    setData(2, {std::exp(6.45), 100.0, 80.0}, {});
    EXPECT_EQ(objective({4.5, std::log(0.3), -0.3}), 1e10);  // bound 4.5 + 2 = 6.5
    // A GEV scale that is not positive: the density cannot be evaluated.
    setData(4, {100.0, 90.0}, {});
    ok = true;
    EXPECT_EQ(objective({100.0, -800.0, 0.0}, &ok), 0.0);
    EXPECT_FALSE(ok);
    // OBJFUNC is the same function.
    setData(3, kGauged, {});
    std::vector<double> theta = {85.0, std::log(25.0)};
    double f1 = 0, f2 = 0;
    bool ok1 = false, ok2 = false;
    GET_LIKE(2, theta.data(), f1, ok1);
    OBJFUNC(2, theta.data(), f2, ok2);
    EXPECT_EQ(f1, f2);
}

// CHKPENALTY takes the density's margin of model_support.h: a flow 1e-9
// inside the bound moved in by 0.1 passes, one 1e-9 beyond it does not. The
// bounds are closed forms: the GEV's 100 + 10/0.5 = 120, the log-Pearson
// III's xi = 5 - 2 (0.5)/0.5 = 3 of ln x, the generalised Pareto's location
// 50 (held: no margin) and 50 + 10/0.5 = 70.
TEST(LogPosterior, SupportTestTakesTheDensitysMargin) {
    ScopedEngineSeam seam;
    struct Row {
        int model;
        std::vector<double> theta;
        double x;
        bool outside;
        const char* source;
    } const rows[] = {
        {4, {100.0, std::log(10.0), 0.5}, 119.9 - 1e-9, false, "GEV 120 - 0.1"},
        {4, {100.0, std::log(10.0), 0.5}, 119.9 + 1e-9, true, "GEV 120 - 0.1"},
        {2, {5.0, std::log(0.5), 0.5}, std::exp(3.1 + 1e-9), false, "log-Pearson III e^(3 + 0.1)"},
        {2, {5.0, std::log(0.5), 0.5}, std::exp(3.1 - 1e-9), true, "log-Pearson III e^(3 + 0.1)"},
        {5, {10.0, 0.5, 50.0}, 50.0, false, "generalised Pareto location 50"},
        {5, {10.0, 0.5, 50.0}, 50.0 - 1e-9, true, "generalised Pareto location 50"},
        {5, {10.0, 0.5, 50.0}, 69.9 - 1e-9, false, "generalised Pareto 70 - 0.1"},
        {5, {10.0, 0.5, 50.0}, 69.9 + 1e-9, true, "generalised Pareto 70 - 0.1"},
    };
    for (const Row& r : rows) {
        setData(r.model, kGauged, {});
        std::vector<double> theta = r.theta;
        bool infeasible = false;
        double penalty = 0.0;
        SETPAR(static_cast<int>(theta.size()), theta.data(), infeasible, penalty);
        ASSERT_FALSE(infeasible) << r.source;
        EXPECT_EQ(CHKPENALTY(r.x), r.outside) << r.source << " at " << r.x;
    }
}

// The term of one gauged flow, for a Gumbel with tau 85 and a 25: closed
// forms ln f(x) = -ln a - y - exp(-y), F(x) = exp(-exp(-y)), y = (x - tau)/a.
TEST(LogPosterior, TermOfOneGaugedFlow) {
    ScopedEngineSeam seam;
    setData(3, kGauged, {});
    const double tau = 85.0, a = 25.0, p0 = 0.2;
    std::vector<double> theta = {tau, std::log(a), std::log(p0 / (1.0 - p0))};
    bool infeasible = false;
    double penalty = 0.0;
    SETPAR(3, theta.data(), infeasible, penalty);
    const auto logDensity = [&](double x) {
        const double y = (x - tau) / a;
        return -std::log(a) - y - std::exp(-y);
    };
    const double below50 = std::exp(-std::exp(-(50.0 - tau) / a));
    struct Case {
        double x;
        bool zeroFlow;
        double expected;
        const char* source;
    } cases[] = {
        {100.0, false, logDensity(100.0), "ln f(100)"},
        {30.0, true, std::log(p0), "at or below the zero-flow threshold 50: ln p0"},
        {50.0, true, std::log(p0), "the threshold itself counts as zero"},
        {100.0, true, logDensity(100.0) + std::log((1.0 - p0) / (1.0 - below50)),
         "above it: ln f + ln((1 - p0)/(1 - F(50)))"},
    };
    for (const auto& c : cases) {
        double term = 0.0;
        bool ok = false;
        LIKESYS(3, c.x, theta.data(), 3, term, ok, c.zeroFlow, 50.0);
        EXPECT_TRUE(ok) << c.source;
        EXPECT_NEAR(term, c.expected, 1e-12 * std::fabs(c.expected)) << c.source;
    }
    // A scale of 0: the density cannot be evaluated, the term stays.
    theta[1] = -800.0;
    SETPAR(3, theta.data(), infeasible, penalty);
    for (bool zeroFlow : {false, true}) {
        double term = 7.0;
        bool ok = true;
        LIKESYS(3, 100.0, theta.data(), 3, term, ok, zeroFlow, 50.0);
        EXPECT_FALSE(ok);
        EXPECT_EQ(term, 7.0);
    }
}

// The barrier's steps in order: k counts the calls since the reset, k0 is k at
// the first activation, and each activation costs 4^(k0 - k - 1)/(x - bound)^2.
TEST(LogPosterior, BarrierOnALowerAndAnUpperBound) {
    ScopedEngineSeam seam;
    struct Step {
        bool reset;
        double bound, delta, x;
        double movedTo;        // x after the call
        double penaltyChange;  // closed form
        const char* source;
    } steps[] = {
        {true, 10.0, 1.0, 12.0, 12.0, 0.0, "lower bound 10: 12 is farther than 11, nothing"},
        {false, 10.0, 1.0, 10.5, 10.0001, -0.25 / 1e-8,
         "call 2, first activation: min(11, 1.00001 x 10), 4^-1 / 1e-4^2"},
        {false, 10.0, 1.0, 9.0, 10.0001, -0.0625 / 1e-8, "call 3, beyond the bound: 4^-2"},
        {false, 10.0, 1.0, 11.0, 11.0, 0.0, "bound + delta itself is not nearer"},
        {true, 10.0, -1.0, 9.5, 9.9999, -0.25 / 1e-8,
         "upper bound 10: max(9, 0.99999 x 10), first activation at call 1"},
        {true, 1000.0, 0.001, 999.0, 1000.001, -0.25 / 1e-6,
         "delta nearer than 1e-5 of the bound: bound + delta"},
        {true, -10.0, 1.0, -10.5, -9.9999, -0.25 / 1e-8,
         "a negative lower bound moves in by 1e-5 of itself, to -9.9999, not beyond"},
        {true, 0.0, 0.5, -1.0, 0.5, -0.25 / 0.25, "a bound of 0: delta alone"},
        {true, 1e10, -1e-10, 2e10, 0.99999e10, -0.25 / 1e10,
         "a delta that cannot move the bound: 0.99999 bound"},
    };
    for (const auto& s : steps) {
        if (s.reset) resetBarrierFunction();
        double x = s.x, penalty = 0.0;
        bool moved = false, penalised = false;
        BARRIERFUNCTION(x, s.bound, s.delta, penalty, moved, penalised);
        const bool active = s.penaltyChange != 0.0;
        EXPECT_NEAR(x, s.movedTo, 1e-12 * std::fabs(s.movedTo)) << s.source;
        // (x - bound) carries the rounding of x: up to about 1e-11 relative here.
        EXPECT_NEAR(penalty, s.penaltyChange, 1e-9 * std::fabs(s.penaltyChange)) << s.source;
        EXPECT_EQ(moved, active) << s.source;
        EXPECT_EQ(penalised, active) << s.source;
    }
    double x = 1.0, penalty = 0.0;
    bool moved = false, penalised = false;
    EXPECT_FATAL(BARRIERFUNCTION(x, 0.0, 0.0, penalty, moved, penalised),
                 "f-barrierFunction/Zero delta on constraint");
}

TEST(LogPosterior, BoxCoxAndTheReachableProbability) {
    struct BoxCase {
        double lambda, x, y;
        bool fail;
        const char* source;
    } boxCases[] = {
        {0.5, 4.0, 2.0, false, "closed form (2 - 1)/0.5"},
        {-1.0, 2.0, 0.5, false, "closed form (1/2 - 1)/(-1)"},
        {0.0, std::exp(1.0), 1.0, false, "ln e"},
        {1e-21, 10.0, std::log(10.0), false, "|lambda| below 1e-20 is the log"},
        {0.5, 1e-20, -7.0, true, "x at the floor fails, y untouched"},
        {0.0, 0.0, -7.0, true, "x = 0 fails"},
    };
    for (const auto& c : boxCases) {
        double y = -7.0;
        bool fail = !c.fail;
        BOXCOX(c.lambda, c.x, y, fail);
        EXPECT_EQ(fail, c.fail) << c.source;
        EXPECT_NEAR(y, c.y, 1e-15) << c.source;
    }
    // Phi from math.erfc in Python 3.11: 0.5 erfc(-z/sqrt 2).
    struct PlamCase {
        double m, s, lambda, p;
        const char* source;
    } plamCases[] = {
        {-2.0, 1.0, 0.5, 0.5, "-1/lambda at the mean: 1 - Phi(0)"},
        {1.0, 2.0, -0.5, 0.6914624612740131, "Phi(0.5) below -1/lambda = 2"},
        {0.5, 1.0, 0.5, 0.9937903346742238, "1 - Phi(-2.5) above -2"},
        {3.0, 1.0, 0.0, 1.0, "lambda 0: every value reachable"},
    };
    for (const auto& c : plamCases) {
        double p = -1.0, logP = 0.0;
        GET_PLAM(c.m, c.s, c.lambda, p, logP);
        // AS 66 is good to about 1e-12 here.
        EXPECT_NEAR(p, c.p, 1e-12) << c.source;
        EXPECT_NEAR(logP, std::log(c.p), 1e-12) << c.source;
    }
}

// The objective's rounding at a vector: f over 200 vectors within 1e-12
// (relative) of it, less the plane fitted through them, its standard
// deviation. What is left is the rounding of f alone.
double objectiveRounding(const std::vector<double>& at) {
    const int n = static_cast<int>(at.size());
    std::mt19937_64 random(20261215);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> steps;
    std::vector<double> values;
    for (int t = 0; t < 200; ++t) {
        std::vector<double> u(n), theta(n);
        for (int i = 0; i < n; ++i) {
            u[i] = normal(random);
            theta[i] = at[i] * (1.0 + 1e-12 * u[i]);
        }
        double f = 0;
        bool ok = false;
        GET_LIKE(n, theta.data(), f, ok);
        steps.push_back(u);
        values.push_back(f);
    }
    // Least squares of f - f(first) on (1, u): normal equations, Gauss elimination.
    const double base = values[0];
    const int p = n + 1;
    std::vector<double> a(p * p, 0.0), b(p, 0.0);
    for (std::size_t t = 0; t < values.size(); ++t) {
        std::vector<double> row = {1.0};
        row.insert(row.end(), steps[t].begin(), steps[t].end());
        for (int i = 0; i < p; ++i) {
            b[i] += row[i] * (values[t] - base);
            for (int j = 0; j < p; ++j) a[i * p + j] += row[i] * row[j];
        }
    }
    for (int i = 0; i < p; ++i)
        for (int k = i + 1; k < p; ++k) {
            const double r = a[k * p + i] / a[i * p + i];
            for (int j = i; j < p; ++j) a[k * p + j] -= r * a[i * p + j];
            b[k] -= r * b[i];
        }
    std::vector<double> c(p);
    for (int i = p - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < p; ++j) sum -= a[i * p + j] * c[j];
        c[i] = sum / a[i * p + i];
    }
    double squares = 0;
    for (std::size_t t = 0; t < values.size(); ++t) {
        double fitted = c[0];
        for (int i = 0; i < n; ++i) fitted += c[i + 1] * steps[t][i];
        squares += (values[t] - base - fitted) * (values[t] - base - fitted);
    }
    return std::sqrt(squares / static_cast<double>(values.size() - p));
}

// The Big Sandy series as log-Pearson III (f about 455) at its mode's mean and
// log standard deviation of ln q (tools/reference/big_sandy_lp3_posterior.py)
// and skews down to the floor of 1e-5. The density's terms near alpha ln alpha
// gave f a rounding of 6e-9 at a skew of -0.005, 3e-5 at 1e-4 and 3e-3 at
// 1e-5, enough to decide the Hessian; it is now that of summing the terms,
// below 1e-12 (twenty units in the last place of f) at every skew.
TEST(LogPosterior, LogPearson3ObjectiveRoundingNearZeroSkew) {
    ScopedEngineSeam seam;
    ASSERT_TRUE(testing_support::loadBayesFixture("big_sandy_one_record.nvd"));
    for (const double skew : {0.3, -0.3, 0.03, -0.03, -0.005, 1e-4, -1e-4, 1.2e-5, -1.2e-5})
        EXPECT_LT(objectiveRounding({8.556512, -0.418458, skew}), 1e-12) << "skew " << skew;
}

}  // namespace
