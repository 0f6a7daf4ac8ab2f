#include "engine/statistical_functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/constants.h"
#include "engine/lh_numeric.h"
#include "engine/support/numeric_check.h"
#include "engine/support/seam_recorder.h"

namespace {

using MULTIPLEGRUBBSBECKTESTMOD::CDFNORM;
using testing_support::ScopedEngineSeam;
using testing_support::Tolerance;

constexpr const char* kScipy = "tools/reference/statistical_functions.py, SciPy 1.10.1";

// AS 66 is good to about 4e-12 absolute; deep in the tails its relative error
// stays near 3e-11.
constexpr Tolerance kAs66{5e-12, 5e-11};
// Lanczos log-gamma: about 1e-10 absolute, growing slowly with the value.
constexpr Tolerance kLanczos{2e-10, 1e-13};
// The incomplete gamma is good to about 1e-9 relative.
constexpr Tolerance kIncompleteGamma{1e-15, 1e-9};
// Wilson-Hilferty above a = 100 is an approximation: about 2e-6 absolute at a = 150.
constexpr Tolerance kWilsonHilferty{1e-5, 0.0};

// AS 111's error grows in the tail: about 3e-9 in the body, 6e-8 at p = 1e-3,
// 8e-7 at 1e-4 and 5e-6 at 1e-5.
Tolerance as111Tolerance(double p) {
    const double tail = std::fmin(p, 1.0 - p);
    if (tail >= 0.005) return {5e-9, 0.0};
    if (tail >= 1e-3) return {1e-7, 0.0};
    if (tail >= 1e-4) return {1e-6, 0.0};
    return {1e-5, 0.0};
}

TEST(SpecialFunctions, NormalDistributionFunction) {
    struct Row {
        double x, lower, upper;
    };
    // x, Phi(x), 1 - Phi(x): scipy.stats.norm.cdf and .sf.
    const Row rows[] = {
        {-7.5, 3.1908916729108844e-14, 0.9999999999999681},
        {-5.0, 2.866515718791933e-07, 0.9999997133484281},
        {-3.0, 0.0013498980316300933, 0.9986501019683699},
        {-1.96, 0.024997895148220435, 0.9750021048517795},
        {-1.28, 0.10027256795444206, 0.8997274320455579},
        {-1.2799, 0.10029015382291412, 0.8997098461770858},
        {-0.5, 0.3085375387259869, 0.6914624612740131},
        {0.0, 0.5, 0.5},
        {0.3, 0.6179114221889526, 0.3820885778110474},
        {1.0, 0.8413447460685429, 0.15865525393145707},
        {1.28, 0.8997274320455579, 0.10027256795444206},
        {1.2801, 0.8997450156631828, 0.10025498433681723},
        {2.0, 0.9772498680518208, 0.022750131948179195},
        {4.0, 0.9999683287581669, 3.167124183311986e-05},
        {6.9, 0.9999999999973999, 2.600126965638173e-12},
        {7.0, 0.9999999999987201, 1.279812543885835e-12},
    };
    for (const Row& r : rows) {
        EXPECT_WITHIN(CDFNORM(r.x, false), r.lower, kAs66, kScipy);
        EXPECT_WITHIN(CDFNORM(r.x, true), r.upper, kAs66, kScipy);
        EXPECT_EQ(PNORM(r.x), CDFNORM(r.x, false));
    }
}

// Hill's published bound, checked everywhere on [-10, 10] and not only at the
// table's points: against the closed form Phi(x) = erfc(-x/sqrt 2)/2 of the C
// library (good to a few units in the last place), both tails.
TEST(SpecialFunctions, NormalDistributionFunctionErrorBoundOnTheWholeRange) {
    double worst = 0.0, worstAt = 0.0;
    for (int i = -10000; i <= 10000; ++i) {
        const double x = i / 1000.0;
        const double lower = 0.5 * std::erfc(-x / std::sqrt(2.0));
        const double upper = 0.5 * std::erfc(x / std::sqrt(2.0));
        for (double e :
             {std::fabs(CDFNORM(x, false) - lower), std::fabs(CDFNORM(x, true) - upper)}) {
            if (e > worst) {
                worst = e;
                worstAt = x;
            }
        }
    }
    EXPECT_LE(worst, 5e-12) << "worst at x = " << worstAt << " (AS 66: about 4e-12)";
}

TEST(SpecialFunctions, NormalDistributionFunctionTails) {
    EXPECT_EQ(CDFNORM(0.0, false), 0.5);
    EXPECT_EQ(CDFNORM(0.0, true), 0.5);
    // Beyond 7 the complementary tail counts as 0 for the near side.
    EXPECT_EQ(CDFNORM(8.0, false), 1.0);
    EXPECT_EQ(CDFNORM(-8.0, true), 1.0);
    // Up to 18.66 the far tail is still computed (SciPy values).
    EXPECT_WITHIN(CDFNORM(-8.0, false), 6.22096057427174e-16, kAs66, kScipy);
    EXPECT_WITHIN(CDFNORM(8.0, true), 6.22096057427174e-16, kAs66, kScipy);
    EXPECT_WITHIN(CDFNORM(-10.0, false), 7.61985302416047e-24, kAs66, kScipy);
    EXPECT_WITHIN(CDFNORM(12.0, true), 1.776482112077653e-33, kAs66, kScipy);
    EXPECT_WITHIN(CDFNORM(18.6, true), 1.6065389343256158e-77, kAs66, kScipy);
    EXPECT_EQ(CDFNORM(18.7, true), 0.0);
    EXPECT_EQ(CDFNORM(-20.0, false), 0.0);
    EXPECT_EQ(CDFNORM(20.0, false), 1.0);
}

TEST(SpecialFunctions, NormalQuantile) {
    struct Row {
        double p, z;
    };
    // scipy.stats.norm.ppf.
    const Row rows[] = {
        {1e-05, -4.264890793922825},  {0.0001, -3.7190164854556804}, {0.001, -3.090232306167813},
        {0.01, -2.3263478740408408},  {0.025, -1.9599639845400545},  {0.08, -1.4050715603096329},
        {0.0801, -1.404399230192122}, {0.1, -1.2815515655446004},    {0.3, -0.5244005127080409},
        {0.7, 0.5244005127080407},    {0.9, 1.2815515655446004},     {0.92, 1.4050715603096329},
        {0.975, 1.959963984540054},   {0.99, 2.3263478740408408},    {0.999, 3.090232306167813},
        {0.9999, 3.719016485455709},  {0.99999, 4.264890793923841},
    };
    for (const Row& r : rows) {
        int fault = -1;
        EXPECT_WITHIN(PPND(r.p, fault), r.z, as111Tolerance(r.p), kScipy);
        EXPECT_EQ(fault, 0);
        EXPECT_EQ(engine::detail::as111Quantile(r.p), PPND(r.p, fault));
    }
}

TEST(SpecialFunctions, NormalQuantileEdges) {
    int fault = -1;
    EXPECT_EQ(PPND(0.5, fault), 0.0);
    EXPECT_EQ(fault, 0);
    for (double p : {0.0, 1.0, -0.5, 1.5}) {
        EXPECT_EQ(PPND(p, fault), 0.0) << p;
        EXPECT_EQ(fault, 1) << p;
        EXPECT_EQ(engine::detail::as111Quantile(p), 0.0) << p;
    }
    // |p - 0.5| = 0.42 still takes the central form: continuous across the switch
    // within the accuracy of the two forms.
    EXPECT_NEAR(PPND(0.08, fault), PPND(std::nextafter(0.08, 0.0), fault), 1e-8);
    // Symmetry of both forms.
    for (double p : {0.001, 0.2, 0.4})
        EXPECT_NEAR(PPND(p, fault), -PPND(1.0 - p, fault), 1e-12) << p;
}

TEST(SpecialFunctions, LogGamma) {
    struct Row {
        double x, lnGamma;
    };
    // scipy.special.gammaln.
    const Row rows[] = {
        {0.001, 6.907178885383853},      {0.1, 2.252712651734206},
        {0.5, 0.5723649429247},          {1.5, -0.12078223763524526},
        {2.5, 0.2846828704729192},       {3.0, 0.6931471805599453},
        {3.0000001, 0.6931472728383806}, {4.0, 1.791759469228055},
        {7.5, 7.534364236758734},        {8.0, 8.525161361065415},
        {10.0, 12.801827480081469},      {25.3, 55.746181183584596},
        {100.0, 359.1342053695754},      {1234.5, 7550.550901077894},
        {100000.0, 1051287.7089736569},
    };
    GETCONSTANTS();
    for (const Row& r : rows) {
        EXPECT_WITHIN(GAMMLN(r.x), r.lnGamma, kLanczos, kScipy);
        EXPECT_WITHIN(LOGGAMMA(r.x), r.lnGamma, kLanczos, kScipy);
    }
    EXPECT_NEAR(GAMMLN(1.0), 0.0, 1e-12);
    EXPECT_NEAR(GAMMLN(2.0), 0.0, 1e-12);
    // Above 3 the two are one computation; at and below 3 GAMMLN is shifted.
    EXPECT_EQ(GAMMLN(3.0000001), LOGGAMMA(3.0000001));
    EXPECT_NE(GAMMLN(3.0), LOGGAMMA(3.0));
}

// The forms the log-Pearson III density and the LH Pearson III scale take at
// small skews, against their definitions in 60-digit arithmetic.
constexpr const char* kMpmath = "tools/reference/small_shapes.py, mpmath 1.2.1";

TEST(SpecialFunctions, SmallShapeForms) {
    struct Row {
        double x, value;
    };
    // ln(1 + t) - t: a few units in the last place, on both sides of the
    // switch from the series to log1p at |t| = 0.5.
    const Row log1pmxRows[] = {
        {-0.9, -1.4025850929940458},
        {-0.5, -0.19314718055994531},
        {-0.4999, -0.19304720055727903},
        {-0.1, -0.005360515657826301},
        {-0.001, -5.003335835335002e-07},
        {-1e-08, -5.0000000333333335e-17},
        {1e-12, -4.999999999996667e-25},
        {1e-05, -4.999966666916665e-11},
        {0.01, -4.966914683191715e-05},
        {0.3, -0.03763573553250895},
        {0.5, -0.09453489189183562},
        {0.5001, -0.09456822744729242},
        {2.0, -0.9013877113318903},
        {1000000.0, -999986.184488442},
    };
    for (const Row& r : log1pmxRows)
        EXPECT_WITHIN(engine::detail::log1pmx(r.x), r.value, (Tolerance{0.0, 4e-16}), kMpmath);
    // Stirling's remainder, from the recurrence below a = 10 (a few 1e-16
    // gathered on the way) and the series above.
    const Row remainderRows[] = {
        {1.0, 0.08106146679532726},
        {2.5, 0.03316287351993629},
        {5.0, 0.016644691189821193},
        {9.75, 0.008544020505848588},
        {10.0, 0.00833056343336287},
        {44.4, 0.0018768451457376349},
        {1000.0, 8.333333055555635e-05},
        {4000000.0, 2.083333333333329e-08},
        {40000000000.0, 2.0833333333333334e-12},
    };
    for (const Row& r : remainderRows)
        EXPECT_WITHIN(engine::detail::stirlingRemainder(r.x), r.value, (Tolerance{5e-16, 1e-15}),
                      kMpmath);
    // ln Gamma(a + 1/2) - ln Gamma(a): the engine's form to rounding; the LH
    // module's is its Stirling log-gamma's difference up to a = 1e4 (that
    // log-gamma is good to about 2e-11) and the engine's form above.
    const Row halfStepRows[] = {
        {1.0, -0.12078223763524522},  // a = 1
        {3.5, 0.5907858668809808},  // a = 3.5
        {10000.0, 4.605157685988097},  // a = 1e4
        {10001.0, 4.605207684738138},  // a = 1e4 + 1
        {10000000.0, 8.05904781297916},  // a = 1e7
        {100000000000.0, 12.664218011466001},  // a = 1e11
    };
    for (const Row& r : halfStepRows) {
        EXPECT_WITHIN(engine::detail::logGammaHalfStep(r.x), r.value, (Tolerance{5e-16, 1e-15}),
                      kMpmath);
        EXPECT_WITHIN(GEVLHMOMENTS::logGammaHalfStep(r.x), r.value,
                      (r.x > 1e4 ? Tolerance{5e-16, 1e-15} : Tolerance{3e-11, 0.0}), kMpmath);
    }
    EXPECT_EQ(GEVLHMOMENTS::logGammaHalfStep(1e4), GEVLHMOMENTS::LOGGAMMA(1e4 + 0.5) -
                                                       GEVLHMOMENTS::LOGGAMMA(1e4));
    EXPECT_EQ(GEVLHMOMENTS::logGammaHalfStep(10001.0), engine::detail::logGammaHalfStep(10001.0));
}

// Wilson-Hilferty from the offset t is PGAMMA's Wilson-Hilferty at x = a (1 + t)
// wherever forming x - a loses nothing: an identity, to rounding.
TEST(SpecialFunctions, WilsonHilfertyAtOffsetIsPgamma) {
    for (double a : {150.0, 1e3, 4e4}) {
        for (double t : {-0.25, -0.0625, 0.0, 0.125, 0.5}) {
            EXPECT_NEAR(engine::detail::wilsonHilfertyAtOffset(t, a), PGAMMA(a * (1.0 + t), a), 1e-14)
                << a << " " << t;
        }
    }
}

TEST(SpecialFunctions, LogBinomialCoefficient) {
    // gammaln(n + 1) - gammaln(k + 1) - gammaln(n - k + 1) in SciPy.
    EXPECT_WITHIN(BICO(10, 3), 4.787491742782047, kLanczos, kScipy);
    EXPECT_WITHIN(BICO(50, 25), 32.47055650581198, kLanczos, kScipy);
    EXPECT_WITHIN(BICO(200, 7), 28.456903966497066, kLanczos, kScipy);
    EXPECT_NEAR(BICO(10, 3), std::log(120.0), 1e-9);  // closed form
}

TEST(SpecialFunctions, IncompleteGamma) {
    struct Row {
        double a, x, p;
    };
    // scipy.special.gammainc.
    const Row rows[] = {
        {0.5, 0.1, 0.34527915398142317},    {0.5, 1.5, 0.9167354833364496},
        {1.0, 1.0, 0.6321205588285577},     {1.0, 2.0, 0.8646647167633873},
        {2.5, 1.0, 0.15085496391539038},    {2.5, 3.5, 0.7793596920632894},
        {2.5, 3.4999, 0.779344817384761},   {3.0, 10.0, 0.9972306042844884},
        {10.0, 5.0, 0.03182805730620481},   {10.0, 11.0, 0.6594893575343392},
        {10.0, 15.0, 0.9301463393005901},   {25.0, 30.0, 0.8427579727616085},
        {50.0, 40.0, 0.07033506665939494},  {100.0, 90.0, 0.15822098918643007},
        {100.0, 120.0, 0.9721362601094793}, {0.05, 0.001, 0.7271792290529225},
        {4.0, 0.01, 4.133471826263344e-10},
    };
    GETCONSTANTS();
    for (const Row& r : rows) {
        EXPECT_WITHIN(GAMMP(r.a, r.x), r.p, kIncompleteGamma, kScipy);
        EXPECT_EQ(PGAMMA(r.x, r.a), GAMMP(r.a, r.x));
        const double par[2] = {r.a, 0.25};
        EXPECT_EQ(GAMMAP(r.x, par), 0.25 - GAMMP(r.a, r.x));
    }
    // Closed form for a = 1: P = 1 - e^-x.
    EXPECT_WITHIN(GAMMP(1.0, 0.3), -std::expm1(-0.3), kIncompleteGamma, "closed form");
    EXPECT_EQ(GAMMP(2.0, 0.0), 0.0);
}

TEST(SpecialFunctions, IncompleteGammaSwitchesAtAPlusOne) {
    GETCONSTANTS();
    double series = 0, fraction = 0, gln = 0;
    // x = a + 1 takes the continued fraction, just below it the series; both agree.
    GSER(series, 2.5, 3.5, gln);
    GCF(fraction, 2.5, 3.5, gln);
    EXPECT_EQ(GAMMP(2.5, 3.5), 1.0 - fraction);
    GSER(series, 2.5, std::nextafter(3.5, 0.0), gln);
    EXPECT_EQ(GAMMP(2.5, std::nextafter(3.5, 0.0)), series);
    EXPECT_NEAR(series, 1.0 - fraction, 1e-14);
    EXPECT_WITHIN(gln, 0.2846828704729192, kLanczos, kScipy);  // ln Gamma(2.5)
}

TEST(SpecialFunctions, IncompleteGammaAboveShape100) {
    struct Row {
        double a, x, p;
    };
    // scipy.special.gammainc; the engine uses Wilson-Hilferty here.
    const Row rows[] = {
        {150.0, 130.0, 0.04606554401489606},  {150.0, 150.0, 0.5108582297493597},
        {150.0, 175.0, 0.9752692027356127},   {1000.0, 950.0, 0.055054686230738045},
        {1000.0, 1060.0, 0.9693401998257131}, {40000.0, 40200.0, 0.8413457507083961},
    };
    for (const Row& r : rows) EXPECT_WITHIN(PGAMMA(r.x, r.a), r.p, kWilsonHilferty, kScipy);
}

TEST(SpecialFunctions, GammaQuantile) {
    struct Row {
        double p, a, x;
    };
    // scipy.stats.gamma.ppf.
    const Row rows[] = {
        {0.5, 1.0, 0.6931471805599455},     {0.01, 0.3, 1.5022226552360407e-07},
        {0.5, 0.3, 0.07313113586695198},    {0.99, 0.3, 2.6394091570705323},
        {1e-05, 2.0, 0.004478816318457777}, {0.1, 2.0, 0.531811608389612},
        {0.9, 2.0, 3.889720169867429},      {0.99999, 2.0, 14.236627712007888},
        {0.5, 10.0, 9.668714614714128},     {0.001, 50.0, 30.95896960346831},
        {0.999, 100.0, 133.7702639113786},
    };
    GETCONSTANTS();
    // The root is found to 1e-10 in x on top of the incomplete gamma's 1e-9.
    constexpr Tolerance kGammaQuantile{1e-10, 1e-9};
    for (const Row& r : rows) EXPECT_WITHIN(GAMDEV(r.p, r.a), r.x, kGammaQuantile, kScipy);
    EXPECT_NEAR(GAMDEV(0.5, 1.0), std::log(2.0), 1e-10);  // closed form: ln 2
    // A doubling from 2a that lands on the root, P(a, 256 a) rounding to p:
    // the skew of ln flow of 5.9 that a far sample of a log-Pearson III fit
    // with zero flows drew, which stopped the program. The upper end is the
    // root (scipy.stats.gamma.ppf; p itself is rounded by 1e-16 in a tail of
    // 1.1e-15, hence 1e-3).
    const double p = 0.99999999999999889, a = 0.11444942782063412;
    EXPECT_EQ(GAMDEV(p, a), 256.0 * a);
    EXPECT_WITHIN(GAMDEV(p, a), 29.30248200589715, (Tolerance{0.0, 1e-3}), kScipy);
    {
    // p a few units of the last place below 1, where the incomplete gamma
    // rounds to p exactly at a doubling of the bracket (2^4 x 2a): that end
    // is the root; a sampled log-Pearson III flood of 1 in 10^6 years with
    // zero flows took it (it was the fatal "no bracket"). scipy.stats.gamma.ppf
    // gives 33.56974888692335; a change of p by its last place moves x by
    // about 0.04.
    const double nearOne = 0.99999999999999678, shape = 1.0490748508546424;
    const double x = GAMDEV(nearOne, shape);
    EXPECT_NEAR(x, 33.56974888692335, 0.05);
    EXPECT_EQ(PGAMMA(x, shape), nearOne);
    }
}

TEST(SpecialFunctions, GammaQuantileAboveShape100) {
    struct Row {
        double p, a, x;
    };
    // scipy.stats.gamma.ppf; Wilson-Hilferty in the engine, an approximation:
    // about 4e-5 relative at a = 150, p = 0.01.
    const Row rows[] = {
        {0.5, 150.0, 149.66679867460903},
        {0.01, 150.0, 122.98623960631836},
        {0.99, 400.0, 447.99212782875816},
        {0.999, 40000.0, 40620.89739074181},
    };
    constexpr Tolerance kWilsonHilfertyQuantile{0.0, 1e-4};
    for (const Row& r : rows) EXPECT_WITHIN(GAMDEV(r.p, r.a), r.x, kWilsonHilfertyQuantile, kScipy);
}

// The gamma quantile where double precision runs out. Within 1e-15 of p = 1
// P(a, x) = 1 - Q takes values 2^-53 apart, and the search's end doubled from
// 2a can land on a point where P equals p exactly (each p below is such a
// value): that end is the quantile, one of the x whose P rounds to p. Far
// below p = 1e-15 the false-position steps are of the order of p, and a point
// can fall below 0; bisection and P = 0 there give the root to the search's
// 1e-10. Each p gives a quantile, and P of it is p where P is not flat.
constexpr const char* kFlatAndFar = "tools/reference/flat_and_far_tails.py, SciPy 1.10.1";

TEST(SpecialFunctions, GammaQuantileWhereDoublePrecisionRunsOut) {
    GETCONSTANTS();
    struct FlatRow {
        double p, a, lowest, highest;
    };
    // p, a, the x whose Q(a, x) lies within 2^-54 of 1 - p (and 1e-9 of it).
    const FlatRow flatRows[] = {
        {0.9999999999999998, 0.25, 31.9126697619747, 32.41218154280743},
        {0.9999999999999873, 1.0, 31.996225745682807, 32.004997733755644},
        {0.9999999999999981, 100.0, 199.8973756238522, 200.01283649124466},
    };
    for (const FlatRow& r : flatRows) {
        const double x = GAMDEV(r.p, r.a);
        EXPECT_GE(x, r.lowest) << r.a << " (" << kFlatAndFar << ")";
        EXPECT_LE(x, r.highest) << r.a << " (" << kFlatAndFar << ")";
        EXPECT_EQ(PGAMMA(x, r.a), r.p) << r.a;
    }
    struct Row {
        double p, a, x;
    };
    // p, a, the quantile (scipy.special.gammaincinv).
    const Row tinyRows[] = {
        {1e-60, 99.0, 10.3334935138231},  // steps of about 1e-61 from the lower end
        {1e-100, 0.5, 7.853981633974644e-201},
        {1e-300, 1.0, 1e-300},
        {1.4225344740673609e-21, 0.1691741149365028, 3.7806748848704073e-124},  // a point below 0
        {3.591740524255288e-25, 0.3065861296193499, 1.2981352272264241e-80},    // a point below 0
    };
    // The search's 1e-10 in x and the incomplete gamma's 1e-9.
    for (const Row& r : tinyRows)
        EXPECT_WITHIN(GAMDEV(r.p, r.a), r.x, (Tolerance{1e-10, 1e-9}), kFlatAndFar);
    EXPECT_WITHIN(PGAMMA(GAMDEV(1e-60, 99.0), 99.0), 1e-60, (Tolerance{0.0, 1e-8}), "identity");
}

// Q(a, x) below the smallest double: P = 1, without the continued fraction's
// recurrence, which overflows from about x = 1e154 (the traps of the test
// program would stop it).
TEST(SpecialFunctions, IncompleteGammaFarAboveTheShape) {
    GETCONSTANTS();
    for (double a : {1e-5, 0.19, 50.0, 100.0}) {
        for (double x : {1e3, 1.3e154, 6.3e159, 1e300})
            EXPECT_EQ(PGAMMA(x, a), 1.0) << a << " " << x;
    }
    double q = -1, gln = 0;
    GCF(q, 2.5, 1e200, gln);
    EXPECT_EQ(q, 0.0);
    EXPECT_WITHIN(gln, 0.2846828704729192, kLanczos, kScipy);  // ln Gamma(2.5)
}

double linearResidual(double x, const double* data) {
    return data[0] - x;
}
double slowResidual(double x, const double*) {
    return std::atan(x - 0.7) + 1e-3 * x;
}
double alwaysPositive(double x, const double*) {
    return 1.0 + x * x;
}

TEST(SpecialFunctions, FalsePositionFamily) {
    const double target = 0.3;
    // A straight line: one false-position step lands on the root exactly.
    EXPECT_EQ(FROOT(0.0, 1.0, 0.3, -0.7, 1e-10, linearResidual, &target), 0.3);
    EXPECT_EQ(GETROOT(1.0, 0.0, -0.7, 0.3, 1e-10, linearResidual, &target), 0.3);
    // A bracket already narrower than the tolerance gives its midpoint.
    EXPECT_EQ(FROOT(0.29, 0.31, 0.01, -0.01, 0.05, linearResidual, &target), 0.3);
    EXPECT_EQ(GETROOT(0.2, 0.4, 0.1, -0.1, 0.5, linearResidual, &target), 0.30000000000000004);
    EXPECT_EQ(PROOT(0.4, 0.6, 0.1, -0.1, 0.5, 0.0), 0.5);
    // A curved residual; the Illinois halving still converges well inside 200 steps.
    const double root = FROOT(-5.0, 5.0, slowResidual(-5.0, nullptr), slowResidual(5.0, nullptr),
                              1e-12, slowResidual, nullptr);
    EXPECT_NEAR(slowResidual(root, nullptr), 0.0, 1e-11);
    // An end whose residual is exactly 0 is the root, whichever end it is.
    EXPECT_EQ(FROOT(0.3, 1.0, 0.0, -0.7, 1e-10, linearResidual, &target), 0.3);
    EXPECT_EQ(FROOT(0.0, 0.3, 0.3, 0.0, 1e-10, linearResidual, &target), 0.3);
    EXPECT_EQ(GETROOT(0.3, 1.0, 0.0, -0.7, 1e-10, linearResidual, &target), 0.3);
    EXPECT_EQ(PROOT(0.5, 0.9, 0.0, -1.28, 1e-10, 0.0), 0.5);
    // Residuals of 1e-200 and -1e-200 bracket the root, though their product is 0.
    const double atRoot = 1e-200;
    EXPECT_NEAR(FROOT(0.0, 2e-200, 1e-200, -1e-200, 1e-10, linearResidual, &atRoot), 1e-200,
                1e-210);
    // PROOT inverts the AS 111 quantile.
    int fault = 0;
    const double p =
        PROOT(0.5, 0.9999999, 1.0 - PPND(0.5, fault), 1.0 - PPND(0.9999999, fault), 1e-12, 1.0);
    EXPECT_NEAR(PPND(p, fault), 1.0, 1e-9);
}

TEST(SpecialFunctions, FalsePositionFailures) {
    ScopedEngineSeam seam;
    const double target = 0.3;
    EXPECT_FATAL(FROOT(0.0, 1.0, 1.0, 2.0, 1e-10, alwaysPositive, nullptr),
                 "f-froot/Root must be bracketed for false position");
    // Ends of one sign are no bracket, either sign.
    EXPECT_FATAL(FROOT(0.5, 1.0, -0.2, -0.7, 1e-10, linearResidual, &target),
                 "f-froot/Root must be bracketed for false position");
    EXPECT_FATAL(GETROOT(0.0, 1.0, 1.0, 2.0, 1e-10, alwaysPositive, nullptr),
                 "f-getRoot/Root must be bracketed for false position");
    EXPECT_FATAL(PROOT(0.5, 0.9, 1.0, 2.0, 1e-10, 3.0),
                 "f-proot/Root must be bracketed for false position");
    // A tolerance of 0 on a curved residual cannot be met within 200 steps: FROOT
    // stops, GETROOT and PROOT hand back the last point.
    EXPECT_FATAL(FROOT(-5.0, 5.0, slowResidual(-5.0, nullptr), slowResidual(5.0, nullptr), -1.0,
                       slowResidual, nullptr),
                 "f-froot/Max iterations exceeded");
    const double last = GETROOT(-5.0, 5.0, slowResidual(-5.0, nullptr), slowResidual(5.0, nullptr),
                                -1.0, slowResidual, nullptr);
    EXPECT_NEAR(slowResidual(last, nullptr), 0.0, 1e-12);
}

TEST(SpecialFunctions, FaultTexts) {
    ScopedEngineSeam seam;
    GETCONSTANTS();
    double value = 0, gln = 0;
    EXPECT_FATAL(GAMMP(0.0, 1.0), "f-gammp/x < 0 or a < 0");
    EXPECT_FATAL(GAMMP(2.0, -1.0), "f-gammp/x < 0 or a < 0");
    EXPECT_FATAL(GSER(value, 2.0, -1.0, gln), "f-gser/x < 0");
    // A shape far above the point: the series needs more than 200 terms.
    EXPECT_FATAL(GSER(value, 0.5, 400.0, gln), "f-gser/a too large, itmax too small");
    // The continued fraction far below its region of use (x < a) needs more than 200 steps.
    EXPECT_FATAL(GCF(value, 1000.0, 900.0, gln), "f-gcf/a too large, itmax too small");
    EXPECT_EQ(value, 0.0);
    // A p outside (0, 1) is a caller's fault: p = 0 and p = 1 too, whose
    // searches would end on P(a, 0) = 0 and on the first point where P rounds to 1.
    for (double p : {0.0, 1.0, -0.5, 1.5})
        EXPECT_FATAL(GAMDEV(p, 2.0), "f-froot/Root must be bracketed for false position");
}

TEST(SpecialFunctions, NormalProbabilityByInversion) {
    // NPROB inverts AS 111, so it agrees with Phi to the accuracy of AS 111's slope.
    EXPECT_EQ(NPROB(3.0, 3.0, 2.0), 0.5);
    EXPECT_EQ(NPROB(15.0, 3.0, 2.0), 0.9999999);  // 6 standard deviations
    EXPECT_EQ(NPROB(-9.0, 3.0, 2.0), 1e-7);
    // scipy.stats.norm.cdf(1) and cdf(-2).
    EXPECT_WITHIN(NPROB(1.0, 0.0, 1.0), 0.8413447460685429, (Tolerance{1e-8, 0.0}), kScipy);
    EXPECT_WITHIN(NPROB(-2.0, 0.0, 1.0), 0.022750131948179195, (Tolerance{1e-8, 0.0}), kScipy);
}

}  // namespace
