#include "engine/lh_moments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/constants.h"
#include "engine/lh_numeric.h"
#include "engine/support/numeric_check.h"
#include "engine/support/seam_recorder.h"

namespace {

using namespace GEVLHMOMENTS;
using testing_support::ScopedEngineSeam;

const std::vector<double> kFlows = {388,  455,  480,  512,  570,  634,  690,  720,  760,  815,
                                    845,  865,  890,  940,  973,  1010, 1025, 1105, 1180, 1210,
                                    1320, 1390, 1450, 1560, 1650, 1780, 2050, 2210, 2980, 3520};

double binomial(int m, int j) {
    if (j < 0 || j > m) return 0.0;
    return std::tgamma(m + 1.0) / (std::tgamma(j + 1.0) * std::tgamma(m - j + 1.0));
}

TEST(LhMoments, ShiftZeroEqualsHoskingsProbabilityWeightedMoments) {
    // Hosking (1990), eq. 2.8 and 2.11: b_r = n^-1 sum C(i-1, r)/C(n-1, r) x(i);
    // l1 = b0, l2 = 2b1 - b0, l3 = 6b2 - 6b1 + b0, l4 = 20b3 - 30b2 + 12b1 - b0.
    for (int n : {4, 7, 30}) {
        const std::vector<double> x(kFlows.begin(), kFlows.begin() + n);
        double b[4] = {0, 0, 0, 0};
        for (int r = 0; r < 4; ++r) {
            for (int i = 1; i <= n; ++i) b[r] += binomial(i - 1, r) / binomial(n - 1, r) * x[i - 1];
            b[r] /= n;
        }
        const double expected[4] = {b[0], 2 * b[1] - b[0], 6 * b[2] - 6 * b[1] + b[0],
                                    20 * b[3] - 30 * b[2] + 12 * b[1] - b[0]};
        LhMoments lh{};
        int status = -1;
        std::string message;
        ESTLHMOM(x.data(), n, 0, lh, status, message);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(message, "OK");
        for (int r = 0; r < 4; ++r)
            EXPECT_WITHIN(lh[r], expected[r], (testing_support::Tolerance{1e-12, 1e-12}),
                          "PWM form");
    }
}

// The r-th LH-moment combination of the largest r of h + r values, averaged
// over every subset of that size (Wang, 1997, eq. 9: the unbiased estimator).
double subsetAverage(const std::vector<double>& x, int h, int r) {
    const int n = static_cast<int>(x.size());
    const int m = h + r;
    std::vector<int> pick(m);
    for (int i = 0; i < m; ++i) pick[i] = i;
    double total = 0.0;
    long count = 0;
    for (;;) {
        std::vector<double> s;
        for (int i : pick) s.push_back(x[i]);
        std::sort(s.begin(), s.end());
        double value = 0.0;
        for (int k = 0; k < r; ++k)
            value += ((k % 2) ? -1.0 : 1.0) * binomial(r - 1, k) * s[m - 1 - k];
        total += value / r;
        ++count;
        int i = m - 1;
        while (i >= 0 && pick[i] == n - m + i) --i;
        if (i < 0) break;
        ++pick[i];
        for (int j = i + 1; j < m; ++j) pick[j] = pick[j - 1] + 1;
    }
    return total / count;
}

TEST(LhMoments, EqualSubsetAveragesForEveryShift) {
    const std::vector<double> x = {2.5, 3.1, 4.0, 4.4, 5.9, 7.2, 9.8, 13.5, 21.0};
    for (int h = 0; h <= 5; ++h) {
        LhMoments lh{};
        int status = -1;
        std::string message;
        ESTLHMOM(x.data(), static_cast<int>(x.size()), h, lh, status, message);
        ASSERT_EQ(status, 0);
        for (int r = 1; r <= 4; ++r) {
            EXPECT_WITHIN(lh[r - 1], subsetAverage(x, h, r),
                          (testing_support::Tolerance{1e-12, 1e-12}),
                          "brute force, h = " + std::to_string(h) + ", r = " + std::to_string(r));
        }
    }
}

TEST(LhMoments, RefusesTooFewValuesAndNegativeShifts) {
    const double x[] = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        int n, h, status;
        const char* message;
    };
    const Case cases[] = {
        {7, 4, 1, "Number of samples must be >= h+4"},
        {3, 0, 1, "Number of samples must be >= h+4"},
        {2, -1, 1, "Number of samples must be >= h+4"},  // tested first
        {3, -1, 2, "Shift h must be >= 0"},
    };
    for (const auto& c : cases) {
        LhMoments lh{};
        int status = -1;
        std::string message;
        ESTLHMOM(x, c.n, c.h, lh, status, message);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(message, c.message);
    }
}

// tools/reference/lh_moments_population.py (SciPy 1.10): numerical
// integration of the expected order statistics, quad to 1e-13 relative.
struct PopulationRow {
    double tau, a, k;
    int h;
    double l[4];
};
const PopulationRow kGevPopulation[] = {
    {100, 30, -0.1, 0, {120.588610635795, 23.0097546350302, 5.42627014720423, 4.1358527103406}},
    {100, 30, -0.1, 1, {143.598365270826, 21.3270185866758, 6.37474857169656, 3.82385749182095}},
    {100, 30, -0.1, 2, {157.816377661943, 20.8864640123586, 6.73845326082381, 3.79486954929941}},
    {100, 30, -0.1, 3, {168.259609668122, 20.7746133073774, 6.95127472026758, 3.8155601641518}},
    {100, 30, -0.1, 4, {176.569454991073, 20.785929143581, 7.10235152205334, 3.84807702114409}},
    {100, 30, 0.2, 0, {112.274688640021, 17.8284639754275, 0.849567723649983, 2.04120226253875}},
    {100, 30, 0.2, 1, {130.103152615448, 14.0085237743081, 1.92717999079247, 1.39483238509066}},
    {100, 30, 0.2, 2, {139.442168464987, 12.3631270139219, 2.17360421347503, 1.22247446198721}},
    {100, 30, 0.2, 3, {145.623731971948, 11.3894079516725, 2.24144039109986, 1.14408095590564}},
    {100, 30, 0.2, 4, {150.179495152617, 10.7229669833335, 2.25182295125874, 1.09680905595274}},
    {50, 10, -0.3, 0, {59.9351777547675, 10.0012746116518, 3.77929245353864, 2.66350629713401}},
    {50, 10, -0.3, 1, {69.9364523664203, 10.3354252988929, 4.29519929357793, 2.72865053368336}},
    {50, 10, -0.3, 2, {76.8267358990155, 10.8454600428941, 4.62722819114211, 2.84586217138281}},
    {50, 10, -0.3, 3, {82.2494664895453, 11.3514971484924, 4.89335222904798, 2.96285807107517}},
    {50, 10, -0.3, 4, {86.7900645901653, 11.8270056540141, 5.12276672702523, 3.07301501337754}},
};
// Gumbel (tau 100, a 30), the same script.
const PopulationRow kGumbelPopulation[] = {
    {100, 30, 0, 0, {117.316469947041, 20.7944154176965, 3.53349107035824, 3.12696006891004}},
    {100, 30, 0, 1, {138.110885365632, 18.2459298658744, 4.44030075944101, 2.68044359318531}},
    {100, 30, 0, 2, {150.274838609103, 17.260924348236, 4.70332545278963, 2.57700028195866}},
    {100, 30, 0, 3, {158.905300782901, 16.7357663498201, 4.81599423051996, 2.54000280498572}},
    {100, 30, 0, 4, {165.599607322578, 16.4089401128374, 4.87466342590824, 2.52345063400492}},
};

TEST(LhMoments, PopulationMomentsOfTheGevAgreeWithIntegration) {
    // Gamma(1 + k) by the module's Stirling series (2e-11) and the
    // integration (about 1e-10): 1e-9 relative. With k = -0.3 the integrand
    // grows like (1 - F)^-0.3 at the top and quad holds only about 1e-7.
    for (const auto& row : kGevPopulation) {
        LhMoments lh{};
        GETGEVLH(row.h, row.tau, row.a, row.k, lh);
        const testing_support::Tolerance tolerance = row.k < -0.2
                                                         ? testing_support::Tolerance{1e-9, 2e-7}
                                                         : testing_support::Tolerance{1e-9, 1e-9};
        for (int r = 0; r < 4; ++r) {
            EXPECT_WITHIN(lh[r], row.l[r], tolerance,
                          "k " + std::to_string(row.k) + " h " + std::to_string(row.h));
        }
    }
    // The Gumbel form (|k| <= 0.001) carries Euler's constant as 0.5772, so
    // lambda1 is short by a (0.5772156649 - 0.5772) = 30 x 1.5665e-5.
    for (const auto& row : kGumbelPopulation) {
        LhMoments lh{};
        GETGEVLH(row.h, row.tau, row.a, 0.0005, lh);
        EXPECT_WITHIN(lh[0], row.l[0] - 30 * 1.5664901532860606e-5,
                      (testing_support::Tolerance{1e-9, 1e-9}), "Gumbel lambda1");
        for (int r = 1; r < 4; ++r) {
            EXPECT_WITHIN(lh[r], row.l[r], (testing_support::Tolerance{1e-9, 1e-9}), "Gumbel form");
        }
    }
}

TEST(LhMoments, GevEstimatorFromExactMoments) {
    // Wang's cubic in t3 approximates the shape only: the difference from the
    // true k, measured here and frozen (it stays within 0.01 as published).
    struct Measured {
        double k;
        int h;
        double dk;
    };
    const Measured measured[] = {
        {-0.1, 0, -0.0030565}, {-0.1, 1, -0.0008379}, {-0.1, 2, -0.0003315}, {-0.1, 3, -0.0001688},
        {-0.1, 4, -0.0000756}, {0.2, 0, -0.0000715},  {0.2, 1, -0.0001874},  {0.2, 2, -0.0001077},
        {0.2, 3, -0.0000718},  {0.2, 4, -0.0000179},  {-0.3, 0, -0.0023978}, {-0.3, 1, -0.0005016},
        {-0.3, 2, -0.0001590}, {-0.3, 3, -0.0000673}, {-0.3, 4, -0.0000188},
    };
    for (std::size_t i = 0; i < std::size(kGevPopulation); ++i) {
        const auto& row = kGevPopulation[i];
        const LhMoments lh = {row.l[0], row.l[1], row.l[2], row.l[3]};
        double tau = 0, a = 0, k = 0;
        int status = -1;
        GETGEVPAR(row.h, lh, tau, a, k, status);
        EXPECT_EQ(status, 0);
        // Frozen to 1e-7; the integration behind the moments holds about 1e-7.
        EXPECT_NEAR(k - row.k, measured[i].dk, 3e-7) << "k " << row.k << " h " << row.h;
        EXPECT_LE(std::fabs(k - row.k), 0.01);
    }
}

// tools/reference/lh_quantiles.py (SciPy 1.10): norm, pearson3, gumbel_r,
// genextreme and genpareto ppf; log10 units for models 1 and 2.
struct QuantileRow {
    int model;
    LhParameters params;
    double p, expected;
};
const QuantileRow kQuantiles[] = {
    {1, {3.0, 0.25, 0.0}, 0.01, 2.41841303148979},
    {1, {3.0, 0.25, 0.0}, 0.5, 3},
    {1, {3.0, 0.25, 0.0}, 0.9, 3.32038789138615},
    {1, {3.0, 0.25, 0.0}, 0.99, 3.58158696851021},
    {1, {3.0, 0.25, 0.0}, 0.99998, 4.0268699136465},
    {2, {3.0, 0.25, 0.4}, 0.01, 2.49266706747103},
    {2, {3.0, 0.25, 0.4}, 0.5, 2.98337341834942},
    {2, {3.0, 0.25, 0.4}, 0.9, 3.32917802514316},
    {2, {3.0, 0.25, 0.4}, 0.99, 3.65384728122532},
    {2, {3.0, 0.25, 0.4}, 0.99998, 4.3005534358361},
    {2, {3.0, 0.25, -0.8}, 0.01, 2.27724826141596},
    {2, {3.0, 0.25, -0.8}, 0.5, 3.03299864003804},
    {2, {3.0, 0.25, -0.8}, 0.9, 3.29143595476814},
    {2, {3.0, 0.25, -0.8}, 0.99, 3.43317625410411},
    {2, {3.0, 0.25, -0.8}, 0.99998, 3.56562763345281},
    {2, {3.0, 0.25, 0.1}, 0.01, 2.43685571408607},
    {2, {3.0, 0.25, 0.1}, 0.5, 2.9958339511808},
    {2, {3.0, 0.25, 0.1}, 0.9, 3.32294511070937},
    {2, {3.0, 0.25, 0.1}, 0.99, 3.59990159785948},
    {2, {3.0, 0.25, 0.1}, 0.99998, 4.0936688036489},
    {3, {100.0, 30.0, 0.0}, 0.01, 54.184611225763},
    {3, {100.0, 30.0, 0.0}, 0.5, 110.99538761745},
    {3, {100.0, 30.0, 0.0}, 0.9, 167.511019819373},
    {3, {100.0, 30.0, 0.0}, 0.99, 238.004476803297},
    {3, {100.0, 30.0, 0.0}, 0.99998, 424.593048529778},
    {4, {100.0, 30.0, -0.1}, 0.01, 57.5115341910098},
    {4, {100.0, 30.0, -0.1}, 0.5, 111.199369637071},
    {4, {100.0, 30.0, -0.1}, 0.9, 175.710615481155},
    {4, {100.0, 30.0, -0.1}, 0.99, 275.229287138897},
    {4, {100.0, 30.0, -0.1}, 0.99998, 685.151930441238},
    {4, {100.0, 30.0, 0.2}, 0.01, 46.417522165176},
    {4, {100.0, 30.0, 0.2}, 0.5, 110.602061480259},
    {4, {100.0, 30.0, 0.2}, 0.9, 154.362803545694},
    {4, {100.0, 30.0, 0.2}, 0.99, 190.223927902057},
    {4, {100.0, 30.0, 0.2}, 0.99998, 232.769490213769},
    {5, {10.0, 5.0, 0.15}, 0.01, 10.0502138198259},
    {5, {10.0, 5.0, 0.15}, 0.5, 13.2916512463057},
    {5, {10.0, 5.0, 0.15}, 0.9, 19.7351405205287},
    {5, {10.0, 5.0, 0.15}, 0.99, 26.6270922124243},
    {5, {10.0, 5.0, 0.15}, 0.99998, 36.7562515127123},
    {5, {10.0, 5.0, -0.2}, 0.01, 10.0503022177491},
    {5, {10.0, 5.0, -0.2}, 0.5, 13.7174588749259},
    {5, {10.0, 5.0, -0.2}, 0.9, 24.6223298115278},
    {5, {10.0, 5.0, -0.2}, 0.99, 47.7971607877395},
    {5, {10.0, 5.0, -0.2}, 0.99998, 202.637640823988},
    {5, {10.0, 5.0, 0.0}, 0.01, 10.0502516792675},
    {5, {10.0, 5.0, 0.0}, 0.5, 13.4657359027997},
    {5, {10.0, 5.0, 0.0}, 0.9, 21.5129254649702},
    {5, {10.0, 5.0, 0.0}, 0.99, 33.0258509299405},
    {5, {10.0, 5.0, 0.0}, 0.99998, 64.0988914220464},
};

TEST(LhMoments, QuantilesOfTheFiveModels) {
    for (const auto& row : kQuantiles) {
        // AS 111 holds about 1e-7 in z centrally and 4e-6 at p = 0.99998; the
        // gamma quantile's root 1e-10; the Wilson-Hilferty form (shape above
        // 100: |skew| < 0.2) about 1.5e-3 in z at p = 0.99998 (5e-4 here).
        testing_support::Tolerance tolerance{1e-9, 1e-9};
        if (row.model == 1) tolerance = {1e-6, 0};
        if (row.model == 2)
            tolerance = std::fabs(row.params[2]) < 0.2 ? testing_support::Tolerance{5e-4, 0}
                                                       : testing_support::Tolerance{1e-6, 0};
        EXPECT_WITHIN(GETQUANTILE(row.model, row.params, row.p), row.expected, tolerance,
                      "model " + std::to_string(row.model) + " p " + std::to_string(row.p));
    }
}

TEST(LhMoments, DistributionFunctionUndoesTheQuantile) {
    for (const auto& row : kQuantiles) {
        if (row.model < 3) continue;
        double F = -1;
        int status = -1;
        std::string message;
        GETPROB(row.model, row.params, GETQUANTILE(row.model, row.params, row.p), F, status,
                message);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(message, "OK");
        EXPECT_NEAR(F, row.p, 1e-12) << "model " << row.model;
    }
    double F = -1;
    int status = -1;
    std::string message;
    // Upper bound tau + a/k = 5 (closed form).
    GETPROB(4, {0.0, 1.0, 0.2}, 6.0, F, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Quantile exceeds GEV upper bound");
    GETPROB(4, {0.0, 1.0, -0.2}, -6.0, F, status, message);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(message, "Quantile below GEV lower bound");
    GETPROB(5, {0.0, 1.0, 0.2}, 6.0, F, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(F, 1.0) << "beyond the upper end of a bounded generalised Pareto";
}

TEST(LhMoments, GammaQuantile) {
    // tools/reference/lh_quantiles.py (scipy.stats.gamma.ppf, SciPy 1.10).
    struct Case {
        double shape, p, expected;
    };
    const Case cases[] = {
        {0.3, 0.001, 6.97269909678334e-11}, {0.3, 0.5, 0.073131135866952},
        {0.3, 0.95, 1.37234994410089},      {1.0, 0.001, 0.00100050033358353},
        {1.0, 0.5, 0.693147180559946},      {1.0, 0.95, 2.99573227355399},
        {2.5, 0.001, 0.10510630131461},     {2.5, 0.5, 2.17573009554776},
        {2.5, 0.95, 5.53524884675818},      {16.0, 0.001, 6.40532729140182},
        {16.0, 0.5, 15.6679295443172},      {16.0, 0.95, 23.0971297601392},
        {99.0, 0.001, 71.0761430191533},    {99.0, 0.5, 98.6668669292384},
        {99.0, 0.95, 115.914583355264},     {150.0, 0.001, 114.981717589022},
        {150.0, 0.5, 149.666798674609},     {150.0, 0.95, 170.697556054384},
    };
    for (const auto& c : cases) {
        // The root is found to 1e-10 in x; above shape 100 Wilson-Hilferty
        // is off by up to 0.015 at p = 0.001 (1e-4 relative).
        const testing_support::Tolerance tolerance = c.shape > 100
                                                         ? testing_support::Tolerance{0, 2e-4}
                                                         : testing_support::Tolerance{1e-10, 1e-9};
        EXPECT_WITHIN(GEVLHMOMENTS::GAMDEV(c.p, c.shape), c.expected, tolerance,
                      "shape " + std::to_string(c.shape));
    }
    EXPECT_NEAR(GEVLHMOMENTS::GAMDEV(0.5, 1.0), std::log(2.0), 1e-10);
    // Above shape 100 p = 0 gives the Wilson-Hilferty value with z = 0:
    // shape (1 - g^2/36)^3, g = 2/sqrt(shape) (closed form).
    const double g = 2.0 / std::sqrt(150.0);
    EXPECT_NEAR(GEVLHMOMENTS::GAMDEV(0.0, 150.0), 150.0 * std::pow(1.0 - g * g / 36.0, 3), 1e-10);
    ScopedEngineSeam seam;
    EXPECT_FATAL(GEVLHMOMENTS::GAMDEV(0.0, 2.0),
                 "f-froot/Root must be bracketed for false position");
}

TEST(LhMoments, OtherEstimatorsFromExactMoments) {
    // Moments from tools/reference/lh_moments_population.py (SciPy 1.10).
    int status = -1;
    LhParameters params{};
    // Generalised Pareto: Hosking's estimator is exact (integration 1e-12).
    struct GpRow {
        double tau, a, k, l[4];
    };
    const GpRow gp[] = {
        {10.0,
         5.0,
         0.15,
         {14.3478260869565, 2.02224469160722, 0.545685075512724, 0.243257202336743}},
        {10.0,
         5.0,
         -0.2,
         {16.2499999999981, 3.47222222222036, 1.48809523809337, 0.861528822053266}},
    };
    for (const auto& row : gp) {
        GETMODELPAR(5, 0, {row.l[0], row.l[1], row.l[2], row.l[3]}, params, status);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(params[0], row.tau, 1e-9);
        EXPECT_NEAR(params[1], row.a, 1e-9);
        EXPECT_NEAR(params[2], row.k, 1e-9);
    }
    // Gumbel at every shift: the scale is exact; the location is high by
    // a (0.5772156649 - 0.5772), the shortened Euler constant.
    for (const auto& row : kGumbelPopulation) {
        GETMODELPAR(3, row.h, {row.l[0], row.l[1], row.l[2], row.l[3]}, params, status);
        EXPECT_EQ(status, 0);
        // The integration holds about 1e-10 relative here.
        EXPECT_NEAR(params[1], 30.0, 5e-9);
        EXPECT_NEAR(params[0], 100.0 + 30.0 * 1.5664901532860606e-5, 5e-9);
    }
    // Pearson III: Hosking's rational approximation of the shape from t3
    // (stated accuracy about 1e-5); measured 1.1e-5 in the skew at -0.8, so 2e-5.
    struct P3Row {
        double mean, sigma, skew, l[4];
    };
    const P3Row p3[] = {
        {3.0,
         0.25,
         0.4,
         {3.0000000000005, 0.140343965824599, 0.00916122648281921, 0.017384837669295}},
        {3.0,
         0.25,
         -0.8,
         {2.99999999999934, 0.138257397555469, -0.0181483523335929, 0.0176890680967501}},
        {2.0,
         0.3,
         1.6,
         {2.00000000000173, 0.156436501328167, 0.0416221021538649, 0.0231640330021756}},
        {2.0,
         0.3,
         0.05,
         {2.00000000000017, 0.169243652388187, 0.00137825841421331, 0.0207528703652752}},
    };
    for (const auto& row : p3) {
        GETMODELPAR(2, 0, {row.l[0], row.l[1], row.l[2], row.l[3]}, params, status);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(params[0], row.mean, 1e-11);
        EXPECT_NEAR(params[1], row.sigma, 2e-5 * row.sigma) << row.skew;
        EXPECT_NEAR(params[2], row.skew, 2e-5) << row.skew;
    }
    // Log Normal: Pearson III with skew 0, sigma = sqrt(pi) lambda2 (closed form).
    GETMODELPAR(1, 0, {3.0, 0.1, 0.02, 0.01}, params, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(params[0], 3.0);
    EXPECT_NEAR(params[1], 0.17724539, 1e-15);
    EXPECT_EQ(params[2], 0.0);
}

TEST(LhMoments, EstimatorsRefuseWhatTheyCannotFit) {
    LhParameters params{};
    int status = -1;
    GETP3PAR({3.0, 0.0, 0.1}, params, status);
    EXPECT_EQ(status, 1) << "lambda2 <= 0";
    GETP3PAR({3.0, 0.1, 1.0}, params, status);
    EXPECT_EQ(status, 1) << "|t3| >= 1";
    GETP3PAR({3.0, 0.1, -1.0}, params, status);
    EXPECT_EQ(status, 1);
    // GEV at h = 0: t3 = 0.9999 gives k = -1.0058 (Wang's cubic).
    double tau = 0, a = 0, k = 0;
    GETGEVPAR(0, {1.0, 1.0, 0.9999, 0.9}, tau, a, k, status);
    EXPECT_EQ(status, 1);
    EXPECT_LT(k, -1.0) << "k is stored even when the estimator fails";
    // |k| <= 0.001: the Gumbel scale and location, the small k kept. The
    // cubic's root at h = 0 is t3 = 0.168351 (solved with SciPy's brentq).
    GETGEVPAR(0, {100.0, 20.0, 20.0 * 0.1684, 1.0}, tau, a, k, status);
    EXPECT_EQ(status, 0);
    EXPECT_LE(std::fabs(k), 0.001);
    EXPECT_NE(k, 0.0);
    EXPECT_NEAR(a, 20.0 / std::log(2.0), 1e-12);
    EXPECT_NEAR(tau, 100.0 - 0.5772 * a, 1e-12);

    // Moments without spread (lambda2 = 0: the h + 2 largest of the values
    // equal), and an LH skewness whose shape takes Gamma(1 + k) past the range
    // of a double (t3 = -15 at h = 0: k = 1168 by Wang's cubic), fit nothing;
    // formerly divisions by zero and an overflow.
    struct Refused {
        int model, h;
        LhMoments lh;
        const char* why;
    };
    const Refused refused[] = {
        {4, 2, {100.0, 0.0, 0.0, 0.0}, "GEV, lambda2 = 0, lambda3 = 0"},
        {4, 4, {100.0, 0.0, -1e-15, 0.0}, "GEV, lambda2 = 0, lambda3 rounded off 0"},
        {4, 0, {100.0, 1.0, -15.0, 0.0}, "GEV, k = 1168"},
        {2, 0, {2.0, 0.0, 0.0, 0.0}, "Log Pearson III, lambda2 = 0"},
        {5, 0, {100.0, 0.0, 0.0, 0.0}, "generalised Pareto, lambda2 = 0"},
        {5, 0, {100.0, 1.0, -1.0, 0.0}, "generalised Pareto, t3 = -1"},
    };
    for (const auto& r : refused) {
        status = 0;
        GETMODELPAR(r.model, r.h, r.lh, params, status);
        EXPECT_EQ(status, 1) << r.why;
    }

    ScopedEngineSeam seam;
    EXPECT_FATAL(GETMODELPAR(6, 0, {1, 1, 0, 0}, params, status), "f-getModelPar/Unexpected model");
    EXPECT_FATAL(GETQUANTILE(0, params, 0.5), "f-getQuantile/Unexpected model");
    LhMoments lh{};
    EXPECT_FATAL(GETMODELLMOM(7, params, 0, lh), "f-getModelLMom/Unexpected model");
    double F = 0;
    std::string message;
    EXPECT_FATAL(GETPROB(1, params, 1.0, F, status, message), "f-getprob/Unexpected model");
    EXPECT_FATAL(GETGEVLH(0, 0.0, 1.0, -1.5, lh), "f-logGamma/x must be strictly +ve");
}

TEST(LhMoments, ModelMomentsOfEveryModel) {
    LhMoments lh{};
    // Generalised Pareto closed forms against the integration.
    GETMODELLMOM(5, {10.0, 5.0, 0.15}, 0, lh);
    EXPECT_NEAR(lh[0], 14.3478260869565, 1e-9);
    EXPECT_NEAR(lh[1], 2.02224469160722, 1e-9);
    EXPECT_NEAR(lh[2], 0.545685075512724, 1e-9);
    EXPECT_NEAR(lh[3], 0.243257202336743, 1e-9);
    // Gumbel at shift 2 through the Gumbel form (Euler's constant as 0.5772).
    GETMODELLMOM(3, {100.0, 30.0, 0.0}, 2, lh);
    EXPECT_NEAR(lh[1], 17.260924348236, 5e-9);
    // Pearson III by Hosking's ratios: tau3 of skew 0.4 within 1e-6.
    GETMODELLMOM(2, {3.0, 0.25, 0.4}, 0, lh);
    EXPECT_NEAR(lh[1], 0.140343965824599, 1e-8);
    EXPECT_NEAR(lh[2], 0.00916122648281921, 1e-6);
    GETMODELLMOM(1, {3.0, 0.25, 0.0}, 0, lh);
    EXPECT_NEAR(lh[1], 0.25 / std::sqrt(std::acos(-1.0)), 1e-15);
    EXPECT_EQ(lh[2], 0.0);
}

TEST(LhMoments, QuantileEdges) {
    // Log Pearson III with |skew| <= 1e-6 takes shape 4e12 (Wilson-Hilferty),
    // which is the normal quantile of the log Normal row (SciPy norm.ppf).
    EXPECT_NEAR(GETQUANTILE(2, {3.0, 0.25, 0.0}, 0.99), 3.58158696851021, 1e-6);
    EXPECT_NEAR(GETQUANTILE(2, {3.0, 0.25, -1e-7}, 0.99), 3.58158696851021, 1e-6);
    // GEV with |k| <= 0.001 uses the Gumbel formula (closed form).
    EXPECT_EQ(GETQUANTILE(4, {100.0, 30.0, 0.0005}, 0.99),
              100.0 - 30.0 * std::log(-std::log(0.99)));
    EXPECT_NE(GETQUANTILE(4, {100.0, 30.0, 0.0011}, 0.99),
              100.0 - 30.0 * std::log(-std::log(0.99)));
}

}  // namespace
