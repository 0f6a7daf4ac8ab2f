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
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;

const std::vector<double> kGauged = {120.0, 95.0, 80.0,  150.0, 60.0,
                                     72.0,  88.0, 101.0, 66.0,  130.0};
const std::vector<double> kLogNormalWithZeros = {0.0,  0.2, 0.5,  3.0,  12.0,
                                                 25.0, 7.0, 40.0, 18.0, 9.0};

// 40 flows of sd 0.05 in ln q about 100: tools/reference/get_like.py NARROW.
const std::vector<double> kNarrow = {
    95.09,  108.34, 110.09, 99.919, 95.425, 97.089, 99.527, 94.699, 111.43, 101.27,
    105.21, 102.79, 105.67, 100.21, 96.619, 106.81, 97.438, 95.757, 105.5,  95.319,
    94.691, 108.14, 102.78, 97.847, 97.342, 93.312, 105.85, 101.43, 104.95, 106.48,
    97.44,  106.61, 102.13, 102.83, 92.496, 103.48, 98.553, 97.257, 100.24, 97.624};

// The mean of ln q of kNarrow.
double narrowMeanLog() {
    double meanLog = 0.0;
    for (double q : kNarrow) meanLog += std::log(q) / static_cast<double>(kNarrow.size());
    return meanLog;
}

// The spacing in ln e of a rule's nodes about u; infinite where u lies
// beyond them.
double spacingAbout(const NIVRACONMOD::ErrorRule& rule, double u) {
    const auto& ln = rule.logNodes;
    const auto above = std::upper_bound(ln.begin(), ln.end(), u);
    if (above == ln.begin() || above == ln.end()) return std::numeric_limits<double>::infinity();
    return *above - *(above - 1);
}

struct Record {
    double threshold;
    int above;
    int below;
    int group = 1;
};

// A data set as the reader leaves it: flows largest first; the rating-error
// group of each flow from the lower bounds.
void setData(int model, std::vector<double> flows, const std::vector<Record>& records,
             std::vector<double> cv = {0.0}, std::vector<double> lowerBound = {0.0},
             bool logNormalError = true, double zeroThreshold = -1e100) {
    GETCONSTANTS();
    auto& d = NIVRAINCMOD::analysisData;
    d = NIVRAINCMOD::AnalysisData{};
    d.model = model;
    d.searchMethod = 1;
    d.zeroFlowThreshold = zeroThreshold;
    d.logNormalErrorModel = logNormalError;
    d.groupCount = static_cast<int>(cv.size());
    for (std::size_t g = 0; g < cv.size(); ++g) {
        d.groupCV[g] = cv[g];
        d.ratedLowerBound[g] = lowerBound[g];
    }
    std::sort(flows.rbegin(), flows.rend());
    d.gaugedCount = static_cast<int>(flows.size());
    d.zeroCount = 0;
    for (std::size_t i = 0; i < flows.size(); ++i) {
        d.gauged[i] = flows[i];
        d.gaugedGroup[i] = 1;
        for (int g = 1; g < d.groupCount; ++g)
            if (flows[i] >= lowerBound[g]) d.gaugedGroup[i] = g + 1;
        if (flows[i] <= zeroThreshold) ++d.zeroCount;
    }
    d.censoredCount = static_cast<int>(records.size());
    for (std::size_t h = 0; h < records.size(); ++h) {
        d.censoredThreshold[h] = records[h].threshold;
        d.yearsAbove[h] = records[h].above;
        d.yearsBelow[h] = records[h].below;
        d.censoredGroup[h] = records[h].group;
    }
    d.usePrior = false;
    NIVRACONMOD::searchSetup.zeroFlow = d.zeroCount > 0;
    NIVRACONMOD::errorRules = NIVRACONMOD::ErrorRules{};
}

double objective(std::vector<double> theta, bool* okOut = nullptr) {
    double f = 0;
    bool ok = false;
    GET_LIKE(static_cast<int>(theta.size()), theta.data(), f, ok);
    if (okOut) *okOut = ok;
    return f;
}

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

// The rating-error integral, from tools/reference/get_like.py: the same
// integrand on the same node interval, once by NumPy's Gauss-Legendre rule
// (11 points, or a finer rule's N with every node summed) nested as the
// engine nests it (which the engine must reproduce to rounding; it sums a
// finer rule only where its terms matter) and once by scipy.integrate.quad
// (the integral the rule approximates, to about 1e-4 relative where the
// interval is narrow).
TEST(LogPosterior, RatingErrorIntegration) {
    ScopedEngineSeam seam;
    struct Row {
        const char* name;
        int model;
        std::vector<double> theta;
        std::vector<Record> records;
        std::vector<double> cv;
        std::vector<double> lowerBound;
        bool logNormalError;
        double rule;
        double integral;
        double integralTolerance;  // relative
        std::vector<double> flows = kGauged;
        double zeroThreshold = -1e100;
        int finerNodes = 0;  // group 1's rule; 0 keeps its 11 nodes
        // Flows of group 2 whatever the bounds say, as a data file may put them.
        std::vector<double> group2Flows = {};
    };
    const double gumbel[] = {85.0, std::log(25.0)};
    const double p0 = std::log(0.3 / 0.7);
    const std::vector<Row> rows = {
        {"log-normal, CV 0.1, log-normal error",
         1,
         {4.4, std::log(0.35)},
         {{250.0, 1, 30}},
         {0.1},
         {0.0},
         true,
         54.57070611505111,
         54.57077003351175,
         1e-4},
        {"Gumbel, CV 0.05, normal error",
         3,
         {gumbel[0], gumbel[1]},
         {{180.0, 2, 30}},
         {0.05},
         {0.0},
         false,
         55.41699101131396,
         55.41699827661113,
         1e-4},
        {"Gumbel, CV 0.1, normal error",
         3,
         {gumbel[0], gumbel[1]},
         {{180.0, 2, 30}},
         {0.1},
         {0.0},
         false,
         55.666470600302496,
         55.66691415357333,
         1e-4},
        // Eleven nodes over multipliers 0.3 to 1.7 miss the peak of the
        // integrand by 8e-4 relative.
        {"Gumbel, CV 0.2, normal error",
         3,
         {gumbel[0], gumbel[1]},
         {{180.0, 2, 30}},
         {0.2},
         {0.0},
         false,
         56.09267613128568,
         56.13739218575008,
         1e-3},
        // Above a CV of 0.2854 the normal error interval starts at the
        // multiplier 0.001 instead of zero or below; the rule is then 5e-3 off.
        {"Gumbel, CV 0.295, normal error",
         3,
         {gumbel[0], gumbel[1]},
         {{180.0, 2, 30}},
         {0.295},
         {0.0},
         false,
         56.17333727332349,
         56.47246372066442,
         6e-3},
        {"Gumbel, two groups from 0 and 100",
         3,
         {gumbel[0], gumbel[1]},
         {{180.0, 2, 30, 2}},
         {0.05, 0.15},
         {0.0, 100.0},
         true,
         55.47988181963255,
         55.47989024944802,
         1e-4},
        // Zero flows under a rating error, the threshold read like the flows:
        // a flow read at or below it is a zero flow at every node, its term
        // ln p0 without the 1/e. Flows 0, 0.2 and 0.5 read at or below 0.5;
        // 0.3 a record below it, 60 one above it.
        {"log-normal, zero flows, CV 0.1",
         1,
         {2.3, std::log(1.2), p0},
         {{0.3, 1, 5}, {60.0, 1, 20}},
         {0.1},
         {0.0},
         true,
         43.375014323723505,
         43.37501588151778,
         1e-6,
         kLogNormalWithZeros,
         0.5,
         0},
        {"log-normal, zero flows, CV 0.3",
         1,
         {2.3, std::log(1.2), p0},
         {{0.3, 1, 5}, {60.0, 1, 20}},
         {0.3},
         {0.0},
         true,
         43.590950410493825,
         43.591092024270594,
         1e-5,
         kLogNormalWithZeros,
         0.5,
         0},
        {"log-Pearson III, zero flows, normal error CV 0.2",
         2,
         {2.4, std::log(1.1), -0.3, p0},
         {{60.0, 1, 20}},
         {0.2},
         {0.0},
         false,
         36.70194464933984,
         36.70195093600733,
         1e-6,
         kLogNormalWithZeros,
         0.5,
         0},
        // Two groups with zero flows: the threshold is one reading, its true
        // flow read through the group whose range holds it, for the flows and
        // records of both groups. Group 2 from 10 (the threshold in group
        // 1's range), then from 0.4 (in group 2's).
        {"log-normal, zero flows, two groups from 0 and 10",
         1,
         {2.3, std::log(1.2), p0},
         {{0.3, 1, 5, 1}, {60.0, 1, 20, 2}},
         {0.1, 0.3},
         {0.0, 10.0},
         true,
         43.46473052454576,
         43.46461270697765,
         1e-5,
         kLogNormalWithZeros,
         0.5,
         0},
        {"log-normal, zero flows, two groups from 0 and 0.4",
         1,
         {2.3, std::log(1.2), p0},
         {{0.3, 1, 5, 1}, {60.0, 1, 20, 2}},
         {0.1, 0.3},
         {0.0, 0.4},
         true,
         43.59365682513694,
         43.59379019173725,
         1e-5,
         kLogNormalWithZeros,
         0.5,
         0},
        // Groups that do not follow the bounds: flows 3 to 18 of group 1 lie
        // above the threshold, in group 2's range; their normaliser and the
        // record above the threshold take the threshold's true flow through
        // group 2's multiplier.
        {"log-normal, zero flows, group 1 flows in group 2's range",
         1,
         {2.3, std::log(1.2), p0},
         {{0.3, 1, 5, 1}, {60.0, 1, 20, 1}},
         {0.1, 0.3},
         {0.0, 0.4},
         true,
         43.405690987416236,
         43.40569783680095,
         1e-5,
         kLogNormalWithZeros,
         0.5,
         0,
         {0.5, 12.0, 25.0, 40.0}},
        {"log-Pearson III of skew 1 with zero flows, CV 0.3: the flow 3 leaves the support",
         2,
         {2.4, std::log(1.1), 1.0, p0},
         {{0.3, 1, 5}, {60.0, 1, 20}},
         {0.3},
         {0.0},
         true,
         43.50353448430177,
         43.50352282390411,
         1e-6,
         kLogNormalWithZeros,
         0.5,
         0},
        // Multipliers that put a flow outside the support add nothing: the
        // rule is placed on the part of the interval left.
        {"GEV of upper bound 209.9, CV 0.2: the flow 150 leaves below e = 0.715",
         4,
         {85.0, std::log(25.0), 0.2},
         {},
         {0.2},
         {0.0},
         true,
         48.04461098784316,
         48.050634906985394,
         2e-4},
        {"generalised Pareto of location 55, CV 0.1: the flow 60 leaves above e = 1.09",
         5,
         {40.0, -0.1, 55.0},
         {},
         {0.1},
         {0.0},
         true,
         47.73499203328189,
         47.73499203339339,
         1e-10},
        // Group 2's flows leave the support where group 1's multiplier is
        // below 0.72, at every multiplier of group 2.
        {"GEV of upper bound 168.2, two groups from 0 and 100, CV 0.2 and 0.15",
         4,
         {85.0, std::log(25.0), 0.3},
         {},
         {0.2, 0.15},
         {0.0, 100.0},
         true,
         48.56655812188835,
         48.573642086093095,
         2e-4},
        // 41 nodes still leave a comb: the sum is the rule's, not the integral.
        {"log-normal, 40 flows of sd ln 0.05, CV 0.3, 41 nodes",
         1,
         {std::log(100.0), std::log(0.08)},
         {},
         {0.3},
         {0.0},
         true,
         130.1177572249795,
         130.72720264998077,
         5e-3,
         kNarrow,
         -1e100,
         41},
        {"the same by 641 nodes",
         1,
         {std::log(100.0), std::log(0.08)},
         {},
         {0.3},
         {0.0},
         true,
         130.72720264998074,
         130.72720264998077,
         1e-12,
         kNarrow,
         -1e100,
         641},
        // An integrand 8 times wider, which the window sums over more of the
        // 641 nodes.
        {"the same flows at an sd of ln q of 0.4, 641 nodes",
         1,
         {std::log(100.0), std::log(0.4)},
         {},
         {0.3},
         {0.0},
         true,
         186.48595146601093,
         186.48595146601093,
         1e-12,
         kNarrow,
         -1e100,
         641},
        {"Gumbel, two groups from 0 and 100, group 1 by 41 nodes",
         3,
         {85.0, std::log(25.0)},
         {{180.0, 2, 30, 2}},
         {0.05, 0.15},
         {0.0, 100.0},
         true,
         55.479876577287854,
         55.47989024944802,
         1e-6,
         kGauged,
         -1e100,
         41},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        setData(r.model, r.flows, r.records, r.cv, r.lowerBound, r.logNormalError, r.zeroThreshold);
        if (!r.group2Flows.empty()) {
            auto& d = NIVRAINCMOD::analysisData;
            for (int i = 0; i < d.gaugedCount; ++i)
                d.gaugedGroup[i] =
                    std::count(r.group2Flows.begin(), r.group2Flows.end(), d.gauged[i]) > 0 ? 2 : 1;
        }
        if (r.finerNodes > 0) useFinerErrorRule(0, r.finerNodes);
        bool ok = false;
        const double f = objective(r.theta, &ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(f, r.rule, 1e-10 * r.rule);
        EXPECT_NEAR(f, r.integral, r.integralTolerance * r.integral);
    }
    NIVRACONMOD::errorRules = NIVRACONMOD::ErrorRules{};
}

// The rules chosen from the integrand's width. For the log-normal model with
// a log-normal error the integrand in u = ln e is normal: the flows give it
// the precision n/s^2 about u = mean(ln q) - m, the error 1/sigma^2 about its
// mean (closed form); the measured standard deviation over the 11 nodes'
// spacing there is the ratio that decides.
TEST(LogPosterior, RulesChosenFromTheIntegrandsWidth) {
    ScopedEngineSeam seam;
    struct Row {
        const char* name;
        int model;
        std::vector<double> flows;
        double cv;
        std::vector<double> theta;
        bool finer;
    };
    const double meanLog = narrowMeanLog();
    const double s = 0.05;
    // The flows 0.1 above the model's mean put the integrand 0.1 up in ln e
    // where the error's interval reaches that far.
    const Row rows[] = {
        {"40 flows of sd ln 0.05, CV 0.3: a comb",
         1,
         kNarrow,
         0.3,
         {meanLog - 0.1, std::log(s)},
         true},
        {"the same with CV 0.005: resolved", 1, kNarrow, 0.005, {meanLog, std::log(s)}, false},
        {"10 Gumbel flows, CV 0.05: resolved", 3, kGauged, 0.05, {85.0, std::log(25.0)}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        setData(r.model, r.flows, {}, {r.cv});
        chooseErrorRules(static_cast<int>(r.theta.size()), r.theta.data(), r.theta.data());
        const auto& rules = NIVRACONMOD::errorRules;
        EXPECT_EQ(rules.finer, r.finer);
        EXPECT_EQ(rules.spacingRatio[0] < 0.6, r.finer);
        if (r.model != 1) continue;
        const double m = r.theta[0];
        const double n = static_cast<double>(r.flows.size());
        const double variance = std::log(1.0 + r.cv * r.cv);
        const double precision = n / (s * s) + 1.0 / variance;
        const double sd = 1.0 / std::sqrt(precision);
        const double centre = (n / (s * s) * (meanLog - m) - 0.5) / precision;
        double nodes[11];
        int count = 0;
        double mean = 0, sdError = 0, h = 0;
        GETERROR(r.cv, nodes, count, mean, sdError, h, true);
        int i = 0;
        while (i < 9 && std::log(nodes[i + 1]) <= centre) ++i;
        const double spacing = std::log(nodes[i + 1]) - std::log(nodes[i]);
        EXPECT_NEAR(rules.spacingRatio[0], sd / spacing, 0.01 * sd / spacing);
        if (!r.finer) continue;
        // The finer rule's spacing about the integrand is at most its sd.
        EXPECT_LE(spacingAbout(rules.group[0], centre), sd);
        EXPECT_LE(rules.group[0].count, 4095);
    }
    NIVRACONMOD::errorRules = NIVRACONMOD::ErrorRules{};
}

// The rules measured again where the integrand is narrower than where they
// were chosen: the 40 narrow flows under a log-normal model of sd 0.5 of
// ln q fix the multiplier to 0.5/sqrt(40) = 0.079 in ln e, which 11 nodes
// resolve for a CV of 0.1 (their spacing about 0.1 there); at an sd of 0.05
// (0.0079 in ln e) they do not, and the group takes the finer rule measured
// there, whose spacing about the integrand is at most its sd. A second
// measurement at the same vector, and one where the integrand is wider,
// leave the rules as they are.
TEST(LogPosterior, RulesMeasuredAgainWhereTheIntegrandIsNarrower) {
    ScopedEngineSeam seam;
    const double meanLog = narrowMeanLog();
    setData(1, kNarrow, {}, {0.1});
    const std::vector<double> wide = {meanLog, std::log(0.5)};
    const std::vector<double> narrow = {meanLog, std::log(0.05)};
    chooseErrorRules(2, wide.data(), wide.data());
    EXPECT_FALSE(NIVRACONMOD::errorRules.finer);
    EXPECT_FALSE(refineErrorRules(2, wide.data()));
    EXPECT_FALSE(NIVRACONMOD::errorRules.finer);
    ASSERT_TRUE(refineErrorRules(2, narrow.data()));
    const auto& rule = NIVRACONMOD::errorRules.group[0];
    EXPECT_TRUE(NIVRACONMOD::errorRules.finer);
    EXPECT_GT(rule.count, 11);
    const double variance = std::log(1.01);
    const double precision = 40.0 / (0.05 * 0.05) + 1.0 / variance;
    const double centre = -0.5 / precision;  // the flows' own mean of ln q
    EXPECT_LE(spacingAbout(rule, centre), 1.0 / std::sqrt(precision));
    const int count = rule.count;
    EXPECT_FALSE(refineErrorRules(2, narrow.data()));
    EXPECT_FALSE(refineErrorRules(2, wide.data()));
    EXPECT_EQ(NIVRACONMOD::errorRules.group[0].count, count);
    NIVRACONMOD::errorRules = NIVRACONMOD::ErrorRules{};
}

// Along a search the objective of a finer rule is smooth: the 40 narrow
// flows with 641 nodes, the log of the model's sd of ln q in steps of 1e-5
// across -2.0991, where the sampling's choice of a coarser rule for a wide
// integrand changes (its other change in 0.08 to 0.4 lies at -1.4043). The
// sampling's objective jumps there by 1.1e-8, which its third differences
// show; the search's have the rounding of the sum alone (f about 130).
TEST(LogPosterior, AFinerRulesObjectiveIsSmoothAlongASearch) {
    ScopedEngineSeam seam;
    const double meanLog = narrowMeanLog();
    setData(1, kNarrow, {}, {0.3});
    useFinerErrorRule(0, 641);
    const auto largestThirdDifference = [&]() {
        std::vector<double> f;
        for (int i = 0; i <= 200; ++i) f.push_back(objective({meanLog - 0.1, -2.1 + 1e-5 * i}));
        double largest = 0.0;
        for (std::size_t i = 3; i < f.size(); ++i)
            largest =
                std::max(largest, std::fabs(f[i] - 3.0 * f[i - 1] + 3.0 * f[i - 2] - f[i - 3]));
        return largest;
    };
    EXPECT_LT(largestThirdDifference(), 1e-11);
    NIVRACONMOD::errorRules.sampling = true;
    EXPECT_GT(largestThirdDifference(), 1e-9);
    NIVRACONMOD::errorRules = NIVRACONMOD::ErrorRules{};
}

// A finer rule is placed on the part of its interval that the support
// leaves, as 11 nodes are: a GEV of upper bound 350 (flows at 349.9 and above
// are out) and a flow of 247 with a log-normal error of CV 0.1, which leaves
// the support below e = 0.706; tools/reference/get_like.py places NumPy's
// rule there, every node summed (41 and 641 nodes, the 641 summed where their
// terms matter). A flow of 500 leaves it at every multiplier (the interval
// ends at 1.41): no node path is left, and the vector is infeasible.
TEST(LogPosterior, AFinerRuleIsPlacedWhereTheSupportLeavesIt) {
    ScopedEngineSeam seam;
    const std::vector<double> theta = {100.0, std::log(50.0), 0.2};
    struct Row {
        int nodes;
        double rule;
    } const rows[] = {{41, 18.29357024717486}, {641, 18.293570247174834}};
    for (const Row& r : rows) {
        setData(4, {247.0, 200.0, 150.0}, {}, {0.1});
        useFinerErrorRule(0, r.nodes);
        bool ok = false;
        EXPECT_NEAR(objective(theta, &ok), r.rule, 1e-10 * r.rule) << r.nodes;
        EXPECT_TRUE(ok);
        EXPECT_FALSE(NIVRACONMOD::PenaltyFlag);
    }
    for (const int nodes : {11, 41, 641}) {
        setData(4, {500.0, 200.0, 150.0}, {}, {0.1});
        if (nodes > 11) useFinerErrorRule(0, nodes);
        bool ok = false;
        EXPECT_EQ(objective(theta, &ok), 1e10) << nodes;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(NIVRACONMOD::PenaltyFlag);
    }
    NIVRACONMOD::errorRules = NIVRACONMOD::ErrorRules{};
}

TEST(LogPosterior, NodesOfTheErrorGroups) {
    GETCONSTANTS();
    double nodes[11];
    int count = 0;
    double mean = 0, sd = 0, h = 0;
    GETERROR(0.0, nodes, count, mean, sd, h, true);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(nodes[0], 1.0);
    GETERROR(5e-8, nodes, count, mean, sd, h, true);
    EXPECT_EQ(count, 5);
    // A CV whose square vanishes next to 1 changes no flow: no quadrature (the
    // log-normal sd was 0 and the nodes' distances divided rounding noise by it).
    for (const bool logNormal : {true, false}) {
        for (const double cv : {5e-77, 1e-9}) {
            GETERROR(cv, nodes, count, mean, sd, h, logNormal);
            EXPECT_EQ(count, 1) << cv;
            EXPECT_EQ(nodes[0], 1.0) << cv;
        }
    }
    GETERROR(0.1, nodes, count, mean, sd, h, true);
    EXPECT_EQ(count, 11);
    // Log-normal multiplier with mean 1 and CV 0.1: sigma^2 = ln 1.01.
    const double s = std::sqrt(std::log(1.01));
    EXPECT_NEAR(sd, s, 1e-15);
    EXPECT_NEAR(mean, -s * s / 2, 1e-15);
    EXPECT_NEAR(h, (std::exp(mean + 3.5 * s) - std::exp(mean - 3.5 * s)) / 2, 1e-15);
    GETERROR(0.2, nodes, count, mean, sd, h, false);
    EXPECT_NEAR(nodes[0], 1.0 - 0.7 * 0.978228658146057, 1e-12);  // A&S 25.4, 11-point node
    GETERROR(0.3, nodes, count, mean, sd, h, false);
    EXPECT_GT(nodes[0], 0.001);
    EXPECT_NEAR(h, (1.0 + 1.05 - 0.001) / 2, 1e-15);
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

TEST(LogPosterior, QuadratureRuleCountIsChecked) {
    ScopedEngineSeam seam;
    GETCONSTANTS();
    const double values[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    double r = 0;
    QGAUS(0.5, values, r, 11);
    EXPECT_NEAR(r, 1.0, 1e-13);  // the weights sum to 2
    EXPECT_FATAL(QGAUS(0.5, values, r, 7), "f-qgaus/Invalid n");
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
