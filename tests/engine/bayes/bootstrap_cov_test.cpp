#include "engine/bootstrap_cov.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "common/answer_within.h"
#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/lh_moments.h"
#include "engine/lh_numeric.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/safe_arithmetic.h"
#include "engine/support/numeric_check.h"
#include "engine/support/seam_recorder.h"

namespace {

using namespace BOOTSTRAPCOVMOD;
using testing_support::kClosedForm;
using testing_support::ScopedEngineSeam;
using testing_support::Tolerance;

// Hosking's rational approximation of the Pearson III shape and Wang's cubic
// for the GEV shape are accurate to a few parts in 1e4.
constexpr Tolerance kEstimatorApproximation{2e-4, 5e-4};

const char* const kReference = "tools/reference/bootstrap_lmoments.py with SciPy 1.10";

TEST(BootstrapLMoments, SampleLMoments) {
    std::string message;
    int status = -7;
    double l[4];
    const double ramp[] = {1, 2, 3, 4};
    ESTLHMOM(ramp, 4, 0, l, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(message, "OK");
    EXPECT_WITHIN(l[0], 2.5, kClosedForm, "mean");
    EXPECT_WITHIN(l[1], 5.0 / 6.0, kClosedForm, "Hosking 1990 eq. 2.3");
    EXPECT_WITHIN(l[2], 0.0, kClosedForm, "symmetric sample");
    EXPECT_WITHIN(l[3], 0.0, kClosedForm, "uniform spacing");

    std::vector<double> x{12.5, 3.1, 7.7, 21.0, 9.9, 15.2, 4.4, 30.8, 11.1, 6.0};
    HEAPSORT(x.data(), static_cast<int>(x.size()));
    ESTLHMOM(x.data(), 10, 0, l, status, message);
    const double expected[] = {12.17, 4.745555555555553, 1.4733333333333416, 1.0614285714285518};
    for (int r = 0; r < 4; ++r) EXPECT_WITHIN(l[r], expected[r], kClosedForm, kReference);
}

TEST(BootstrapLMoments, StatusesAndTexts) {
    const double x[] = {1, 2, 3, 4, 5};
    double l[4];
    int status = 0;
    std::string message;
    struct Case {
        int n, h, status;
        const char* text;
    } cases[] = {
        {3, 0, 1, "Number of samples must be >= h+4"},
        {5, 2, 1, "Number of samples must be >= h+4"},
        {2, -1, 1, "Number of samples must be >= h+4"},  // the count is tested first
        {5, -1, 2, "Shift h must be >= 0"},
        {5, 1, 0, "OK"},
    };
    for (const auto& c : cases) {
        ESTLHMOM(x, c.n, c.h, l, status, message);
        EXPECT_EQ(status, c.status) << c.n << " " << c.h;
        EXPECT_EQ(message, c.text);
    }
}

TEST(BootstrapLMoments, SortsAscending) {
    const std::vector<double> input{5, -1, 3, 3, 9, 0, 2.5, 7, -4, 1, 8};
    std::vector<double> sorted = input;
    std::sort(sorted.begin(), sorted.end());
    for (auto sortFn : {&HEAPSORT, &HEAPSORT1}) {
        for (int n : {0, 1, 2, 11}) {
            std::vector<double> x = input;
            sortFn(x.data(), n);
            std::vector<double> want(input.begin(), input.begin() + n);
            std::sort(want.begin(), want.end());
            EXPECT_TRUE(std::equal(want.begin(), want.end(), x.begin())) << n;
        }
    }
}

TEST(BootstrapLMoments, LogGamma) {
    EXPECT_NEAR(BOOTSTRAPCOVMOD::LOGGAMMA(1.0), 0.0, 1e-14);
    EXPECT_NEAR(BOOTSTRAPCOVMOD::LOGGAMMA(2.0), 0.0, 1e-14);
    EXPECT_NEAR(BOOTSTRAPCOVMOD::LOGGAMMA(0.5), 0.5723649429247004, 2e-11);  // ln sqrt(pi)
    EXPECT_NEAR(BOOTSTRAPCOVMOD::LOGGAMMA(3.7), 1.4280723266653883, 2e-11);  // math.lgamma
    ScopedEngineSeam seam;
    EXPECT_FATAL(BOOTSTRAPCOVMOD::LOGGAMMA(0.0), "f-logGamma/x must be strictly +ve");
}

TEST(BootstrapLMoments, QuantilesOfTheThreeShapeModels) {
    GETCONSTANTS();
    struct Case {
        int model;
        double par[3];
        double expected;
        const char* source;
    } cases[] = {
        {2, {5.0, std::log(0.7), 0.8}, 7.023704868035304, "pearson3(0.8, 5, 0.7)"},
        {2, {5.0, std::log(0.7), -0.5}, 6.368306139579242, "pearson3(-0.5, 5, 0.7)"},
        {4, {100.0, std::log(30.0), 0.1}, 210.61773245954134, "genextreme(c = 0.1)"},
        {4, {100.0, std::log(30.0), 0.0}, 238.00447680329736, "gumbel_r: k = 0"},
        {5, {40.0, 0.2, 50.0}, 170.37856588930055, "genpareto(c = -0.2)"},
        {5, {40.0, 0.0, 50.0}, 234.20680743952363, "expon: k = 0"},
    };
    for (const auto& c : cases) {
        double q = 0;
        GENQUANTILE(c.par, c.model, 0.99, q);
        // The gamma quantile is found by a root search to about 1e-10.
        EXPECT_WITHIN(q, c.expected, (Tolerance{1e-9, 1e-9}), c.source);
    }
    // Any stride: parameters taken from a row of a column-major matrix.
    const double matrix[9] = {40.0, 0, 0, 0.2, 0, 0, 50.0, 0, 0};
    double q = 0;
    GENQUANTILE(matrix, 5, 0.99, q, 3);
    EXPECT_WITHIN(q, 170.37856588930055, (Tolerance{1e-9, 1e-9}), "stride 3");

    ScopedEngineSeam seam;
    EXPECT_FATAL(GENQUANTILE(matrix, 1, 0.5, q), "f-genQuantile/Unexpected model");
}

// The bootstrap's quantile is the flood quantile of GET_QUANTILE in two
// coordinates: log-Pearson III in ln q, and the generalised Pareto limit taken
// at |k| = 1e-10 itself, where GET_QUANTILE already takes the power form.
TEST(BootstrapLMoments, QuantileIsTheFloodQuantileInItsOwnCoordinates) {
    GETCONSTANTS();
    auto& data = NIVRAINCMOD::analysisData;
    data.zeroCount = 0;
    struct Case {
        int model;
        double par[3];
        bool sameFlood;  // false: the two forms meet only to rounding
    } cases[] = {
        {2, {5.0, std::log(0.7), 0.8}, true},
        {2, {5.0, std::log(0.7), -0.5}, true},
        {4, {100.0, std::log(30.0), 0.1}, true},
        {4, {100.0, std::log(30.0), 1e-10}, true},
        {5, {40.0, 0.2, 50.0}, true},
        {5, {40.0, 2e-10, 50.0}, true},
        {5, {40.0, 1e-10, 50.0}, false},
        {5, {40.0, -1e-10, 50.0}, false},
    };
    for (const auto& c : cases) {
        data.model = c.model;
        for (double p : {0.1, 0.5, 0.99}) {
            double bootstrap = 0, flood = 0;
            GENQUANTILE(c.par, c.model, p, bootstrap);
            double theta[3] = {c.par[0], c.par[1], c.par[2]};
            GET_QUANTILE(3, theta, p, flood);
            if (c.model == 2) bootstrap = EXPO(bootstrap);
            if (c.sameFlood) {
                EXPECT_EQ(bootstrap, flood) << c.model << " " << c.par[2] << " " << p;
                continue;
            }
            // Closed form of the exponential limit; the power form loses about
            // 1e-16/k of its digits this close to it.
            EXPECT_EQ(bootstrap, 50.0 - 40.0 * std::log(1.0 - p)) << p;
            EXPECT_NE(flood, bootstrap) << p;
            EXPECT_NEAR(flood, bootstrap, 1e-5 * bootstrap) << p;
        }
    }
}

TEST(BootstrapLMoments, RefitsFromPopulationLMoments) {
    GETCONSTANTS();
    double par[3];
    bool ok = false;
    // Pearson III (m, s, g) of ln q: the refit returns ln s.
    const double lp3[][4] = {{5.000000000000161, 0.38712071315343044, 0.13126496414591507, 0.8},
                             {4.999999999999941, 0.3918598154559747, -0.08168448665020155, -0.5}};
    for (const auto& l : lp3) {
        const double lmom[4] = {l[0], l[1], l[2] * l[1], 0};
        GETMODELPAR(2, lmom, par, ok);
        EXPECT_TRUE(ok);
        EXPECT_WITHIN(par[0], 5.0, kEstimatorApproximation, kReference);
        EXPECT_WITHIN(par[1], std::log(0.7), kEstimatorApproximation, kReference);
        EXPECT_WITHIN(par[2], l[3], kEstimatorApproximation, kReference);
    }
    // GEV: Wang's cubic approximates Hosking's k(t3) to a few parts in 1e3.
    const double gev[][5] = {
        {114.59476903994002, 19.11273451714188, 2.0497960457504716, 2.464141017571637, 0.1},
        {124.63445705878928, 25.96785649044344, 7.922608973277197, 5.6616993386968915, -0.2}};
    for (const auto& l : gev) {
        GETMODELPAR(4, l, par, ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(par[2], l[4], 4e-3) << kReference;
        EXPECT_NEAR(par[1], std::log(30.0), 1e-2) << kReference;
        EXPECT_NEAR(par[0], 100.0, 0.3) << kReference;
    }
    // Generalised Pareto: Hosking's closed form inverts the L-moments exactly:
    // lambda1 = tau + a/(1+k), lambda2 = a/((1+k)(2+k)), t3 = (1-k)/(3+k).
    const double a = 40, k = 0.2, tau = 50;
    const double l2 = a / ((1 + k) * (2 + k));
    const double gp[4] = {tau + a / (1 + k), l2, l2 * (1 - k) / (3 + k), 0};
    GETMODELPAR(5, gp, par, ok);
    EXPECT_TRUE(ok);
    EXPECT_WITHIN(par[0], a, kClosedForm, "closed form");
    EXPECT_WITHIN(par[1], k, kClosedForm, "closed form");
    EXPECT_WITHIN(par[2], tau, kClosedForm, "closed form");
}

TEST(BootstrapLMoments, GevEdgeCases) {
    GETCONSTANTS();
    // t3 = 0.1687 gives |k| <= 0.001 (the cubic's root is 0.168351): the
    // Gumbel form, the small k kept.
    double tau = 0, a = 0, k = 0;
    bool ok = false;
    const double gumbelLike[3] = {10.0, 2.0, 2.0 * 0.1687};
    GETGEVPAR(gumbelLike, tau, a, k, ok);
    EXPECT_TRUE(ok);
    EXPECT_LE(std::fabs(k), 0.001);
    EXPECT_NE(k, 0.0);
    EXPECT_WITHIN(a, 2.0 / 0.6931471805599453, kClosedForm, "a = lambda2 / ln 2");
    EXPECT_WITHIN(tau, 10.0 - 0.5772 * a, kClosedForm, "tau = lambda1 - 0.5772 a");

    // t3 = 1 gives k = -1.006: not ok, location and scale untouched.
    double par[3] = {-7, -8, -9};
    const double heavy[4] = {10.0, 2.0, 2.0, 0};
    GETMODELPAR(4, heavy, par, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(par[0], -7);
    EXPECT_EQ(par[1], -8);
    EXPECT_LE(par[2], -1.0);

    ScopedEngineSeam seam;
    EXPECT_FATAL(GETMODELPAR(3, heavy, par, ok), "f-getModelPar/Unsupported model");
    const double invalid[3] = {10.0, 0.0, 0.1};
    EXPECT_FATAL(GETLP3PAR(invalid, par), "f-getLP3Par/L-MOMENTS INVALID");
    const double tooSkewed[3] = {10.0, 1.0, 1.0};
    EXPECT_FATAL(GETLP3PAR(tooSkewed, par), "f-getLP3Par/L-MOMENTS INVALID");
}

// The module keeps its own copies of the LH-moment module's routines; they
// must compute the same numbers.
TEST(BootstrapLMoments, CopiesAgreeWithTheLhMomentModule) {
    ScopedEngineSeam seam;
    std::vector<double> x;
    unsigned state = 5;
    for (int i = 0; i < 37; ++i) {
        state = state * 1103515245u + 12345u;
        x.push_back(100.0 * std::exp((state >> 8) / 16777216.0 * 2.0));
    }
    std::vector<double> a = x, b = x;
    HEAPSORT(a.data(), 37);
    GEVLHMOMENTS::HEAPSORT(b.data(), 37);
    EXPECT_EQ(a, b);
    for (int h : {0, 2}) {
        double mine[4];
        GEVLHMOMENTS::LhMoments theirs{};
        int s1 = 0, s2 = 0;
        std::string m1, m2;
        ESTLHMOM(a.data(), 37, h, mine, s1, m1);
        GEVLHMOMENTS::ESTLHMOM(a.data(), 37, h, theirs, s2, m2);
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(mine[r], theirs[r], 1e-13 * std::fabs(theirs[r])) << h << " " << r;
    }
    for (double v : {0.3, 1.0, 2.5, 7.9, 40.0})
        EXPECT_EQ(BOOTSTRAPCOVMOD::LOGGAMMA(v), GEVLHMOMENTS::LOGGAMMA(v)) << v;
    for (double t3 : {0.0, 0.2, -0.45, 0.6}) {
        const double lmom3[3] = {5.0, 0.4, t3};
        double mine[3];
        GEVLHMOMENTS::LhParameters theirs{};
        int status = -1;
        GETLP3PAR(lmom3, mine);
        GEVLHMOMENTS::GETP3PAR({5.0, 0.4, t3}, theirs, status);
        EXPECT_EQ(status, 0);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(mine[r], theirs[r], 1e-14 * (1 + std::fabs(theirs[r]))) << t3;
    }
}

TEST(BootstrapLMoments, ProductMoments) {
    const double x[] = {1, 2, 3, 10};
    double m[3];
    ESTPRODMOM(x, 4, m);
    // mean 4; deviations -3 -2 -1 6: variance 50/4, third moment 180/4.
    EXPECT_WITHIN(m[0], 4.0, kClosedForm, "closed form");
    EXPECT_WITHIN(m[1], std::sqrt(12.5), kClosedForm, "closed form");
    EXPECT_WITHIN(m[2], 45.0 / std::pow(12.5, 1.5), kClosedForm, "closed form");
}

// A GEV bootstrap at the Port Pirie maximum-likelihood fit (location 3.87475,
// scale 0.198049, k 0.0501; Coles 2001, section 3.4.1). Refits by L-moments are
// a little less efficient than maximum likelihood, so their spread should be
// close to the ML standard errors (0.02793, 0.02025 / 0.198 in ln a, 0.09826)
// and far from the same figures in other coordinates.
TEST(BootstrapCovariance, GevSpreadNearTheStandardErrors) {
    GETCONSTANTS();
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    ScopedEngineSeam seam;
    const double theta[3] = {3.87475, std::log(0.198049), 0.0501166};
    double cov[49];
    int status = -5;
    std::string message;
    GETAPPROXCOV(theta, 3, 3, 4, 65, 1000, cov, 7, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(message, "OK");
    const double se[3] = {0.02793260, 0.02024787 / 0.19804888, 0.09825585};
    for (int i = 0; i < 3; ++i) {
        const double sd = std::sqrt(cov[i + 7 * i]);
        EXPECT_GT(sd, 0.8 * se[i]) << i;
        EXPECT_LT(sd, 1.4 * se[i]) << i;
    }
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            EXPECT_EQ(cov[i + 7 * j], cov[j + 7 * i]);
            if (i >= 3 || j >= 3) {
                EXPECT_EQ(cov[i + 7 * j], 0.0);
            }
        }
    // A new bar, then whole percents up to 100.
    const auto& calls = seam.calls();
    ASSERT_EQ(calls.size(), 101u);
    EXPECT_EQ(calls.front().text, "Bootstrapping approximate covariance");
    EXPECT_EQ(calls.front().progress, 0);
    EXPECT_EQ(calls.back().progress, 100);
}

TEST(BootstrapCovariance, ZeroFlowParameterIsALogitOfAProbability) {
    GETCONSTANTS();
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    ScopedEngineSeam seam;
    // Log-Pearson III with zero flows: four parameters, the last one the logit
    // of p0 = 0.1; its bootstrap variance is about p0 (1 - p0) / m on the
    // probability scale, 1 / (m p0 (1 - p0)) on the logit scale.
    const double theta[4] = {4.0, std::log(0.8), 0.3, std::log(0.1 / 0.9)};
    double cov[49];
    int status = -5;
    std::string message;
    GETAPPROXCOV(theta, 4, 3, 2, 40, 400, cov, 7, status, message);
    EXPECT_EQ(status, 0);
    const double expected = 1.0 / (40 * 0.1 * 0.9);
    // The draw is normal on the probability scale, so the logit's spread at
    // p0 = 0.1 and m = 40 is well above the delta-method figure.
    EXPECT_GT(cov[3 + 7 * 3], 0.8 * expected);
    EXPECT_LT(cov[3 + 7 * 3], 2.0 * expected);
}

// A mode whose zero-flow probability is 1 or 0 to double precision (a logit
// of 40, or of -800) gives a replicate's probability no spread: every draw is
// that value again, never inside (0, 1). The bootstrap gives up with status 1
// instead of drawing for ever. Logits of -40 (p0 = 4e-18) and 36 (1 - p0 =
// 2e-16) still leave half the draws inside, and the logit varies.
TEST(BootstrapCovariance, GivesUpWhenTheZeroFlowProbabilityIsZeroOrOne) {
    const std::string noSpread =
        "1 Bootstrap zero-flow draws failed: probability 0 or 1 at the mode";
    const struct Case {
        double logit;
        std::string answer;
    } cases[] = {
        {40.0, noSpread},
        {-800.0, noSpread},
        {-40.0, "0 OK with spread"},
        {36.0, "0 OK with spread"},
    };
    for (const Case& c : cases) {
        // In a child with a deadline: the bootstrap that never ends fails the test.
        const auto answer = testing_support::answerWithin(std::chrono::seconds(60), [&] {
            GETCONSTANTS();
            engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
            ScopedEngineSeam seam;
            const double theta[4] = {4.0, std::log(0.8), 0.3, c.logit};
            double cov[49];
            int status = -5;
            std::string message;
            GETAPPROXCOV(theta, 4, 3, 2, 20, 50, cov, 7, status, message);
            std::string answer = std::to_string(status) + " " + message;
            const double variance = cov[3 + 7 * 3];
            if (status == 0 && variance > 0 && std::isfinite(variance)) answer += " with spread";
            return answer;
        });
        ASSERT_TRUE(answer.has_value()) << "logit " << c.logit << ": no end within 60 s";
        EXPECT_EQ(*answer, c.answer) << "logit " << c.logit;
    }
}

TEST(BootstrapCovariance, TooFewValues) {
    GETCONSTANTS();
    ScopedEngineSeam seam;
    const double theta[3] = {40.0, 0.1, 50.0};
    double cov[49];
    int status = 0;
    std::string message;
    GETAPPROXCOV(theta, 3, 3, 5, 3, 1000, cov, 7, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Number of samples must be >= h+4");
}

TEST(BootstrapCovariance, GivesUpWhenEveryGevRefitIsDiscarded) {
    // A shape of -8 makes nearly every sample's t3 so large that the refit's k
    // is below -1; the discards are counted and end the bootstrap instead of
    // redrawing for ever.
    GETCONSTANTS();
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    ScopedEngineSeam seam;
    const double theta[3] = {10.0, 0.0, -8.0};
    double cov[49];
    int status = 0;
    std::string message;
    GETAPPROXCOV(theta, 3, 3, 4, 30, 50, cov, 7, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Bootstrap refits failed: GEV shape k <= -1");
}

}  // namespace
