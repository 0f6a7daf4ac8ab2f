#include "engine/rating_quadrature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/log_posterior.h"
#include "engine/probability_models.h"
#include "engine/support/log_posterior_data.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::kGauged;
using testing_support::kLogNormalWithZeros;
using testing_support::kNarrow;
using testing_support::narrowMeanLog;
using testing_support::objective;
using testing_support::Record;
using testing_support::ScopedEngineSeam;
using testing_support::setData;

// The spacing in ln e of a rule's nodes about u; infinite where u lies
// beyond them.
double spacingAbout(const NIVRACONMOD::ErrorRule& rule, double u) {
    const auto& ln = rule.logNodes;
    const auto above = std::upper_bound(ln.begin(), ln.end(), u);
    if (above == ln.begin() || above == ln.end()) return std::numeric_limits<double>::infinity();
    return *above - *(above - 1);
}

// The rating-error integral, from tools/reference/get_like.py: the same
// integrand on the same node interval, once by NumPy's Gauss-Legendre rule
// (11 points, or a finer rule's N with every node summed) nested as the
// engine nests it (which the engine must reproduce to rounding; it sums a
// finer rule only where its terms matter) and once by scipy.integrate.quad
// (the integral the rule approximates, to about 1e-4 relative where the
// interval is narrow).
TEST(RatingQuadrature, RatingErrorIntegration) {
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
TEST(RatingQuadrature, RulesChosenFromTheIntegrandsWidth) {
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
TEST(RatingQuadrature, RulesMeasuredAgainWhereTheIntegrandIsNarrower) {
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
TEST(RatingQuadrature, AFinerRulesObjectiveIsSmoothAlongASearch) {
    ScopedEngineSeam seam;
    const double meanLog = narrowMeanLog();
    setData(1, kNarrow, {}, {0.3});
    useFinerErrorRule(0, 641);
    using NIVRACONMOD::WindowedSums;
    // Evaluated as sums says, or by GET_LIKE where sums is none.
    const auto largestThirdDifference = [&](std::optional<WindowedSums> sums) {
        std::vector<double> f;
        for (int i = 0; i <= 200; ++i) {
            double theta[2] = {meanLog - 0.1, -2.1 + 1e-5 * i};
            double value = 0;
            bool ok = false;
            if (sums)
                evaluateObjective(2, theta, value, ok, *sums);
            else
                GET_LIKE(2, theta, value, ok);
            f.push_back(value);
        }
        double largest = 0.0;
        for (std::size_t i = 3; i < f.size(); ++i)
            largest =
                std::max(largest, std::fabs(f[i] - 3.0 * f[i - 1] + 3.0 * f[i - 2] - f[i - 3]));
        return largest;
    };
    EXPECT_LT(largestThirdDifference(WindowedSums::Smooth), 1e-11);
    EXPECT_GT(largestThirdDifference(WindowedSums::CoarserWhereWide), 1e-9);
    // GET_LIKE, the searches' objective, is the smooth one, whatever the
    // sampling evaluated before it.
    EXPECT_LT(largestThirdDifference(std::nullopt), 1e-11);
    NIVRACONMOD::errorRules = NIVRACONMOD::ErrorRules{};
}

// A finer rule is placed on the part of its interval that the support
// leaves, as 11 nodes are: a GEV of upper bound 350 (flows at 349.9 and above
// are out) and a flow of 247 with a log-normal error of CV 0.1, which leaves
// the support below e = 0.706; tools/reference/get_like.py places NumPy's
// rule there, every node summed (41 and 641 nodes, the 641 summed where their
// terms matter). A flow of 500 leaves it at every multiplier (the interval
// ends at 1.41): no node path is left, and the vector is infeasible.
TEST(RatingQuadrature, AFinerRuleIsPlacedWhereTheSupportLeavesIt) {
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

TEST(RatingQuadrature, NodesOfTheErrorGroups) {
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

TEST(RatingQuadrature, QuadratureRuleCountIsChecked) {
    ScopedEngineSeam seam;
    GETCONSTANTS();
    const double values[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    double r = 0;
    QGAUS(0.5, values, r, 11);
    EXPECT_NEAR(r, 1.0, 1e-13);  // the weights sum to 2
    EXPECT_FATAL(QGAUS(0.5, values, r, 7), "f-qgaus/Invalid n");
}

}  // namespace
