/*
 * Checks the numeric routines of the LH-moment code in GEVLHMOMENTS against SciPy reference values
 * and against the engine's own copies. It covers the log-gamma, the incomplete gamma with its
 * series and continued-fraction branches, the normal and root-finding helpers, two in-place sorts,
 * one sift-down step, and the Pearson III L-moments. The last test runs inside an engine seam and
 * pins the exact text of each fatal stop.
 */
#include "engine/lh_numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/support/numeric_check.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;
using testing_support::Tolerance;

// The reference named by every EXPECT_WITHIN below, so that a failing row reports where its
// expected value came from.
constexpr const char* kScipy = "tools/reference/statistical_functions.py, SciPy 1.10.1";
// Stirling's series after the shift to 8: about 2e-11 from ln Gamma.
constexpr Tolerance kStirling{2e-11, 1e-14};
constexpr Tolerance kIncompleteGamma{1e-15, 1e-9};

// The rows reach from 0.001 to 1e5 and put 7.5 and 8.0 on either side of the shift to 8 that the
// Stirling comment describes.
TEST(LhNumeric, LogGamma) {
    struct Row {
        double x, lnGamma;
    };
    // scipy.special.gammaln.
    const Row rows[] = {
        {0.001, 6.907178885383853},  {0.1, 2.252712651734206},       {0.5, 0.5723649429247},
        {1.5, -0.12078223763524526}, {2.5, 0.2846828704729192},      {3.0, 0.6931471805599453},
        {4.0, 1.791759469228055},    {7.5, 7.534364236758734},       {8.0, 8.525161361065415},
        {10.0, 12.801827480081469},  {25.3, 55.746181183584596},     {100.0, 359.1342053695754},
        {1234.5, 7550.550901077894}, {100000.0, 1051287.7089736569},
    };
    for (const Row& r : rows)
        EXPECT_WITHIN(GEVLHMOMENTS::LOGGAMMA(r.x), r.lnGamma, kStirling, kScipy);
    // The tuned c5 makes the integers exact to about 1e-15.
    EXPECT_NEAR(GEVLHMOMENTS::LOGGAMMA(1.0), 0.0, 1e-14);
    // Gamma(1) = Gamma(2) = 1, so both logs are exactly 0.
    EXPECT_NEAR(GEVLHMOMENTS::LOGGAMMA(2.0), 0.0, 1e-14);
    // Gamma(0.5) = sqrt(pi) is not an integer case, so this check keeps the Stirling tolerance of
    // 2e-11. Its value, 0.5724, matches the 0.5 row above.
    EXPECT_NEAR(GEVLHMOMENTS::LOGGAMMA(0.5), 0.5 * std::log(M_PI), 2e-11);  // ln sqrt(pi)
}

// The exact inequality fails if GEVLHMOMENTS::LOGGAMMA is ever routed to GAMMLN, because the two
// agree only to within rounding.
TEST(LhNumeric, LogGammaDiffersFromTheLanczosCopy) {
    // Two copies, two results: the LH code must keep its own.
    EXPECT_NE(GEVLHMOMENTS::LOGGAMMA(25.3), GAMMLN(25.3));
}

TEST(LhNumeric, IncompleteGamma) {
    struct Row {
        double a, x, p;
    };
    // scipy.special.gammainc.
    const Row rows[] = {
        {0.5, 0.1, 0.34527915398142317},    {1.0, 1.0, 0.6321205588285577},
        {2.5, 1.0, 0.15085496391539038},    {2.5, 3.5, 0.7793596920632894},
        {2.5, 3.4999, 0.779344817384761},   {10.0, 5.0, 0.03182805730620481},
        {10.0, 15.0, 0.9301463393005901},   {50.0, 40.0, 0.07033506665939494},
        {100.0, 120.0, 0.9721362601094793}, {4.0, 0.01, 4.133471826263344e-10},
    };
    for (const Row& r : rows) {
        EXPECT_WITHIN(GEVLHMOMENTS::GAMMP(r.a, r.x), r.p, kIncompleteGamma, kScipy);
        // PGAMMA takes its arguments as (x, a), the reverse of GAMMP, and must return the same
        // bits.
        EXPECT_EQ(GEVLHMOMENTS::PGAMMA(r.x, r.a), GEVLHMOMENTS::GAMMP(r.a, r.x));
        const double par[2] = {r.a, 0.5};
        // GAMMAP returns par[1] - P(par[0], x), a residual whose zero is the par[1] quantile. It
        // is the function handed to FROOT below.
        EXPECT_EQ(GEVLHMOMENTS::GAMMAP(r.x, par), 0.5 - GEVLHMOMENTS::GAMMP(r.a, r.x));
    }
    // x = a + 1 takes the continued fraction, just below it the series.
    double value = 0, lng = 0;
    // GCF writes the upper tail into value, and GAMMP at x = a + 1 = 3.5 must equal 1 minus it bit
    // for bit. One step lower, GSER's sum is returned as it is.
    GEVLHMOMENTS::GCF(value, 2.5, 3.5, lng);
    EXPECT_EQ(GEVLHMOMENTS::GAMMP(2.5, 3.5), 1.0 - value);
    GEVLHMOMENTS::GSER(value, 2.5, std::nextafter(3.5, 0.0), lng);
    EXPECT_EQ(GEVLHMOMENTS::GAMMP(2.5, std::nextafter(3.5, 0.0)), value);
    // GSER also hands back ln Gamma(a) through lng, computed by the same LOGGAMMA.
    EXPECT_EQ(lng, GEVLHMOMENTS::LOGGAMMA(2.5));
    // Above a = 100 the same Wilson-Hilferty form as the engine's PGAMMA.
    EXPECT_EQ(GEVLHMOMENTS::PGAMMA(150.0, 150.0), PGAMMA(150.0, 150.0));
    // At a = x = 150 the approximation is held only to 1e-5 of the exact 0.51086.
    EXPECT_WITHIN(GEVLHMOMENTS::PGAMMA(150.0, 150.0), 0.5108582297493597, (Tolerance{1e-5, 0.0}),
                  "statistical_functions.py; Wilson-Hilferty is an approximation");
}

TEST(LhNumeric, SharedHelpers) {
    // fault starts at -1, so the check after PPND(1.0) shows the call itself set it to 1.
    int fault = -1;
    EXPECT_EQ(GEVLHMOMENTS::PPND(0.3, fault), PPND(0.3, fault));
    EXPECT_EQ(GEVLHMOMENTS::PPND(1.0, fault), 0.0);
    EXPECT_EQ(fault, 1);
    EXPECT_EQ(GEVLHMOMENTS::PNORM(1.5), MULTIPLEGRUBBSBECKTESTMOD::CDFNORM(1.5, false));
    EXPECT_EQ(GEVLHMOMENTS::NPROB(2.0, 2.0, 1.0), 0.5);
    // (8 - 2) / 1 = 6, and the result is the fixed cap 0.9999999 rather than the true tail.
    EXPECT_EQ(GEVLHMOMENTS::NPROB(8.0, 2.0, 1.0), 0.9999999);  // 6 standard deviations
    EXPECT_EQ(GEVLHMOMENTS::PROOT(0.4, 0.6, 0.1, -0.1, 0.5, 0.0), 0.5);
    // Inside GEVLHMOMENTS::GAMDEV: the gamma quantile by false position on GAMMAP.
    const double par[2] = {2.0, 0.9};
    // The bracket is [0, 8]. Its residuals are 0.9 - P(2, 0) = 0.9 at the left end and 0.9 - P(2,
    // 8) < 0 at the right, so the sign changes once, at the 0.9 quantile 3.8897.
    const double x = GEVLHMOMENTS::FROOT(0.0, 8.0, 0.9, GEVLHMOMENTS::GAMMAP(8.0, par), 1e-10,
                                         GEVLHMOMENTS::GAMMAP, par);
    EXPECT_WITHIN(x, 3.889720169867429, (Tolerance{1e-10, 1e-9}), kScipy);  // gamma.ppf(0.9, 2)
}

TEST(LhNumeric, Sorts) {
    const std::vector<std::vector<double>> inputs = {
        {},
        {4.0},
        {2.0, 1.0},
        {5, 3, 9, 1, 7, 3, 8, 2, 6, 0},  // n = 10: gaps 7, 3, 1
        {1, 1, 1, 0, 0, 0, -1, -1},
        {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7},
    };
    for (const auto& input : inputs) {
        std::vector<double> expected = input;
        std::sort(expected.begin(), expected.end());
        std::vector<double> shell = input, heap = input;
        // Both routines sort in place, ascending, over the first n entries. Each result must equal
        // std::sort's, including for the empty and one-element inputs.
        GEVLHMOMENTS::HEAPSORT(shell.data(), static_cast<int>(shell.size()));
        GEVLHMOMENTS::HEAPSORT1(heap.data(), static_cast<int>(heap.size()));
        EXPECT_EQ(shell, expected);
        EXPECT_EQ(heap, expected);
    }
}

TEST(LhNumeric, SiftDown) {
    // Positions from 1: the root 1 sifts below its larger child 9, then below 7.
    double x[] = {1, 9, 8, 7, 3, 2, 4};
    // The 7 is the heap size, so position 4 has no children and the sift stops there.
    GEVLHMOMENTS::EXHEAP(1, 7, x);
    const double expected[] = {9, 7, 8, 1, 3, 2, 4};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(x[i], expected[i]) << i;
}

TEST(LhNumeric, PearsonThreeLMoments) {
    struct Row {
        double mean, sd, skew, l1, l2, t3, t4;
    };
    // L-moments of scipy.stats.pearson3 by quadrature of its quantile function
    // against shifted Legendre polynomials.
    const Row rows[] = {
        {1.0, 0.5, 0.0, 1.0, 0.28209479177383345, 0.0, 0.12260171954091334},
        {1.0, 0.5, 0.8, 1.0, 0.27651479510956717, 0.13126496414592775, 0.1279430136030865},
        {2.0, 1.0, -0.4, 2.0, 0.5613758632960922, -0.06527695315240867, 0.12387306833354572},
        {0.0, 1.0, 2.5, 0.0, 0.47032404217467944, 0.41423288857064605, 0.19948269875647476},
        {3.0, 0.2, 1.5, 3.0, 0.10526638715678562, 0.2491134192114766, 0.1444257845908047},
    };
    // Hosking's rational approximations are good to about 1e-6 in tau3 and tau4;
    // lambda2 carries the 2e-11 of the log-gamma.
    constexpr Tolerance kHosking{1e-6, 0.0};
    constexpr Tolerance kScale{1e-10, 1e-10};
    const char* source = "tools/reference/statistical_functions.py (quadrature), SciPy 1.10.1";
    for (const Row& r : rows) {
        const double params[3] = {r.mean, r.sd, r.skew};
        double xmom[4] = {};
        // The params are mean, sd and skew. At skew 0, lambda2 = sd / sqrt(pi) = 0.5 × 0.5642 =
        // 0.28209 and tau3 = 0, which is the first row.
        GEVLHMOMENTS::LMRPE3(params, xmom, 4);
        // lambda1 is the mean copied through, so it is compared exactly.
        EXPECT_EQ(xmom[0], r.l1);
        EXPECT_WITHIN(xmom[1], r.l2, kScale, source);
        EXPECT_WITHIN(xmom[2], r.t3, kHosking, source);
        EXPECT_WITHIN(xmom[3], r.t4, kHosking, source);
    }
    // Only the first nmom values are written.
    const double params[3] = {1.0, 0.5, 0.8};
    double xmom[4] = {-7, -7, -7, -7};
    // With nmom 2 the sentinel -7 in xmom[2] must survive.
    GEVLHMOMENTS::LMRPE3(params, xmom, 2);
    EXPECT_EQ(xmom[2], -7.0);
    GEVLHMOMENTS::LMRPE3(params, xmom, 1);
    EXPECT_EQ(xmom[0], 1.0);
}

TEST(LhNumeric, FaultTexts) {
    ScopedEngineSeam seam;
    EXPECT_FATAL(GEVLHMOMENTS::LOGGAMMA(0.0), "f-logGamma/x must be strictly +ve");
    EXPECT_FATAL(GEVLHMOMENTS::GAMMP(-1.0, 1.0), "f-gammp/x < 0 or a < 0");
    double value = 0, lng = 0;
    EXPECT_FATAL(GEVLHMOMENTS::GSER(value, 2.0, -1.0, lng), "f-gser/x < 0");
    // a = 0.5 at x = 400 lies far past a + 1, where the series is not meant to be used, so it runs
    // out of iterations.
    EXPECT_FATAL(GEVLHMOMENTS::GSER(value, 0.5, 400.0, lng), "f-gser/a too large, itmax too small");
    EXPECT_FATAL(GEVLHMOMENTS::GCF(value, 1000.0, 900.0, lng),
                 "f-gcf/a too large, itmax too small");
    // At the ends 0 and 0.1 the residuals are 0.5 and 0.5 - P(2, 0.1) ≈ 0.495. Both are positive,
    // so no root is bracketed.
    const double par[2] = {2.0, 0.5};
    // Two ends below the root: both residuals positive.
    EXPECT_FATAL(GEVLHMOMENTS::FROOT(0.0, 0.1, 0.5, GEVLHMOMENTS::GAMMAP(0.1, par), 1e-10,
                                     GEVLHMOMENTS::GAMMAP, par),
                 "f-froot/Root must be bracketed for false position");
    EXPECT_FATAL(GEVLHMOMENTS::PROOT(0.5, 0.9, 1.0, 2.0, 1e-10, 3.0),
                 "f-proot/Root must be bracketed for false position");
    // An sd of 0 is refused.
    const double bad[3] = {0.0, 0.0, 0.5};
    double xmom[4];
    EXPECT_FATAL(GEVLHMOMENTS::LMRPE3(bad, xmom, 4), "f-LMRPE3/PARAMETERS INVALID");
    const double good[3] = {0.0, 1.0, 0.5};
    // nmom 4 is accepted above; 5 is refused.
    EXPECT_FATAL(GEVLHMOMENTS::LMRPE3(good, xmom, 5), "f-LMRPE3/PARAMETER NMOM TOO LARGE");
}

}  // namespace
