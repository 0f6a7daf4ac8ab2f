#include "engine/plot_positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/constants.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;

struct Positions {
    std::vector<double> flows;
    std::vector<double> thresholds;
};

Positions run(std::vector<double> flows, std::vector<double> thresholds, std::vector<int> above,
              std::vector<int> below, int plotType = 0) {
    Positions out{std::vector<double>(flows.size()), std::vector<double>(thresholds.size())};
    GETPLOTPOS(static_cast<int>(flows.size()), static_cast<int>(thresholds.size()), above.data(),
               below.data(), flows.data(), thresholds.data(), out.flows.data(),
               out.thresholds.data(), plotType);
    return out;
}

// Every expected value is Cunnane's (N + 0.6 - R)/(N + 0.2) with the
// exceedance rank R worked out by hand from the rank formulas.
TEST(PlotPositions, GaugedFlowsAloneAreCunnanePositions) {
    ScopedEngineSeam seam;
    // Passed smallest first: entry 1 still belongs to the largest flow.
    const auto p = run({1.0, 2.0, 3.0}, {}, {}, {});
    EXPECT_NEAR(p.flows[0], 1.0 - 0.6 / 3.2, 1e-15);
    EXPECT_NEAR(p.flows[1], 1.0 - 1.6 / 3.2, 1e-15);
    EXPECT_NEAR(p.flows[2], 1.0 - 2.6 / 3.2, 1e-15);
    // A record with no years above or below changes nothing.
    const auto q = run({1.0, 2.0, 3.0}, {2.5}, {0}, {0});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(q.flows[i], p.flows[i]);
}

TEST(PlotPositions, RecordAboveEveryGaugedFlow) {
    ScopedEngineSeam seam;
    // n = 4, a = 2 years above, b = 6 below: N = 12, R_i = i + a + b (i - 1)/n,
    // threshold R = 1 + a.
    const auto p = run({5.0, 4.0, 3.0, 2.0}, {10.0}, {2}, {6});
    const double N = 12.0;
    for (int i = 1; i <= 4; ++i) {
        const double R = i + 2.0 + 6.0 * (i - 1) / 4.0;
        EXPECT_NEAR(p.flows[i - 1], (N + 0.6 - R) / (N + 0.2), 1e-15) << i;
    }
    EXPECT_NEAR(p.thresholds[0], (N + 0.6 - 3.0) / (N + 0.2), 1e-15);
}

TEST(PlotPositions, RecordAmongTheGaugedFlows) {
    ScopedEngineSeam seam;
    // Flows 10, 8, 6, 4 and a threshold of 7 with 1 year above, 3 below: N = 8;
    // R = 1, 2.5, 4, 6.5 for the flows and 4 for the threshold.
    const auto p = run({6.0, 10.0, 4.0, 8.0}, {7.0}, {1}, {3});
    const double expected[] = {7.6, 6.1, 4.6, 2.1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.flows[i], expected[i] / 8.2, 1e-15) << i;
    EXPECT_NEAR(p.thresholds[0], 4.6 / 8.2, 1e-15);
}

TEST(PlotPositions, EmptyRecordAboveAnotherAboveAllGaugedFlows) {
    ScopedEngineSeam seam;
    // Flows 10, 8, 6; record 1 at 20 (2 above, 5 below), record 2 at 30 with
    // no years above. Record 1 has no gauged flow at or above it and nothing
    // lies above record 2, so there are no ranks to spread it over: its term
    // is skipped instead of dividing by zero. N = 13; R = 3 and 1 for the
    // records, 3, 4 + 5/3 + 1 and 5 + 10/3 + 2 for the flows.
    const auto p = run({10.0, 8.0, 6.0}, {20.0, 30.0}, {2, 0}, {5, 3});
    EXPECT_NEAR(p.thresholds[0], 10.6 / 13.2, 1e-15);
    EXPECT_NEAR(p.thresholds[1], 12.6 / 13.2, 1e-15);
    EXPECT_NEAR(p.flows[0], 10.6 / 13.2, 1e-15);
    EXPECT_NEAR(p.flows[1], (13.6 - (5.0 + 5.0 / 3.0)) / 13.2, 1e-14);
    EXPECT_NEAR(p.flows[2], (13.6 - (7.0 + 10.0 / 3.0)) / 13.2, 1e-14);
}

TEST(PlotPositions, DeviatesOfThePlotScales) {
    ScopedEngineSeam seam;
    GETCONSTANTS();
    struct Row {
        int type;
        double p;
        double expected;
        const char* source;
    };
    const Row rows[] = {
        {1, 0.5, 0.0, "normal median"},
        {2, 0.975, 1.959963984540054, "normal quantile; AS 111 is good to about 1e-7"},
        {3, 0.5, -std::log(std::log(2.0)), "Gumbel -ln(-ln p)"},
        {4, 0.9, -std::log(-std::log(0.9)), "Gumbel"},
        {6, 0.99, -std::log(-std::log(0.99)), "Gumbel"},
        {5, 0.5, std::log(2.0), "exponential -ln(1 - p)"},
        {7, 0.99, -std::log(0.01), "exponential"},
        {7, 1.0, -CONSTANTSMOD::constants.lnTiny, "LOGE floor: finite at p = 1"},
    };
    for (const auto& r : rows) {
        double d = 0;
        GETDEVIATEVALUE(r.type, r.p, d);
        EXPECT_NEAR(d, r.expected, 1e-6) << r.source;
    }
    double d = 0;
    EXPECT_FATAL(GETDEVIATEVALUE(8, 0.5, d), "f-getDeviateValue/Wrong plot type");
    EXPECT_FATAL(GETDEVIATEVALUE(0, 0.5, d), "f-getDeviateValue/Wrong plot type");
}

TEST(PlotPositions, PositionsAsDeviates) {
    ScopedEngineSeam seam;
    const auto p = run({3.0, 1.0, 2.0}, {}, {}, {}, 6);
    // Gumbel variates of the Cunnane positions, largest flow first.
    EXPECT_NEAR(p.flows[0], -std::log(-std::log(1.0 - 0.6 / 3.2)), 1e-14);
    EXPECT_GT(p.flows[0], p.flows[1]);
    EXPECT_GT(p.flows[1], p.flows[2]);
    EXPECT_FATAL(run({3.0}, {}, {}, {}, 8), "f-getDeviateValue/Wrong plot type");
}

TEST(PlotPositions, RankChecks) {
    ScopedEngineSeam seam;
    double p = 0;
    PLOTPOSDP(10.0, 1.0, p);
    EXPECT_NEAR(p, 0.6 / 10.2, 1e-16);
    EXPECT_FATAL(PLOTPOSDP(10.0, 0.999, p), "f-plotPosDP/Rank < 1");
    EXPECT_FATAL(PLOTPOSDP(10.0, 10.001, p), "f-plotPosDP/Rank > n");
    PLOTPOS(4, 2, p);
    EXPECT_NEAR(p, 1.6 / 4.2, 1e-16);
}

// A threshold above every gauged flow with no year above at or above it
// stands at the top of the record, rank 1, whatever years above the records
// below it hold: their spread, (c + A - 1)/(n_j + A) of each, would be
// negative there and put the threshold above the top (the fit stopped with
// "f-plotPosDP/Rank > n").
TEST(PlotPositions, AThresholdAtTheTopOfTheRecordTakesTheTopRank) {
    ScopedEngineSeam seam;
    // Flows 10, 8, 6, 4; a record at 20 with 0 above and 3 below, one at 5
    // with 2 above: N = 4 + 3 + 2 = 9, R = 1 for the threshold at 20.
    const auto p = run({10.0, 8.0, 6.0, 4.0}, {20.0, 5.0}, {0, 2}, {3, 0});
    const double N = 9.0;
    EXPECT_NEAR(p.thresholds[0], (N + 0.6 - 1.0) / (N + 0.2), 1e-15);
}

// A threshold below every gauged flow, with no years below it or below a
// lower record, ranks after the whole record: GETPLOTPOS could give it no
// position and would stop the fit, and the check before the fit finds it.
// Each row's ascending rank N + 1 - R is worked out by hand from the rank
// formulas (R of the threshold: 1 + A + c, plus a (c + A - 1)/(n_j + A) of
// each lower record's years above a, plus b (c - k)/(n + B + 1 - k) of each
// higher record's years below b).
TEST(PlotPositions, ThresholdsWithoutAPositionAreFoundBeforeTheFit) {
    ScopedEngineSeam seam;
    struct Case {
        const char* why;
        std::vector<double> flows, thresholds;
        std::vector<int> above, below;
        int record;  // expected: 0 when every position is defined
    };
    const std::vector<Case> cases = {
        {"below all 4 flows, 1 year above, none below: N = 5, R = 6, rank 0",
         {10, 8, 6, 4},
         {3},
         {1},
         {0},
         1},
        {"the same with 1 year below: N = 6, rank 1", {10, 8, 6, 4}, {3}, {1}, {1}, 0},
        {"among the flows: R = 4, N = 5", {10, 8, 6, 4}, {7}, {1}, {0}, 0},
        {"a record above all flows with 2 years below: R = 7.5, N = 7, rank 0.5",
         {10, 8, 6, 4},
         {3, 20},
         {1, 0},
         {0, 2},
         1},
        {"the same with 4 years below: R = 8, N = 8, rank 1",
         {10, 8, 6, 4},
         {3, 20},
         {1, 0},
         {0, 4},
         0},
        {"the record above all flows has no years above at or above it: R = 1, N = 6",
         {10, 8, 6, 4},
         {3, 20},
         {1, 0},
         {1, 1},
         0},
        {"a lower record with 3 years above: R = 8.4, N = 8, the first record's rank 0.6",
         {10, 8, 6, 4},
         {3, 2},
         {1, 3},
         {0, 0},
         1},
        {"no gauged flow: R = 6, N = 5", {}, {3}, {5}, {0}, 1},
        {"no gauged flow, a year below: R = 6, N = 6", {}, {3}, {5}, {1}, 0},
        {"no censored record", {10, 8}, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const int n = static_cast<int>(c.flows.size()), nh = static_cast<int>(c.thresholds.size());
        EXPECT_EQ(censoredRecordWithoutPosition(n, nh, c.above.data(), c.below.data(),
                                                c.flows.data(), c.thresholds.data()),
                  c.record);
    }
}

// The check and GETPLOTPOS agree on every small record: the check finds a
// record exactly when GETPLOTPOS would stop (flows and thresholds from one
// small set, so that ties and every order occur).
TEST(PlotPositions, TheCheckAgreesWithThePositions) {
    ScopedEngineSeam seam;
    std::mt19937 random(20240601);
    const auto draw = [&](int lowest, int highest) {
        return std::uniform_int_distribution<int>(lowest, highest)(random);
    };
    int found = 0;
    for (int trial = 0; trial < 5000; ++trial) {
        const int n = draw(0, 5), nh = draw(1, 3);
        std::vector<double> flows, thresholds, flowPositions(n), thresholdPositions(nh);
        std::vector<int> above, below;
        for (int i = 0; i < n; ++i) flows.push_back(draw(1, 6));
        for (int j = 0; j < nh; ++j) {
            thresholds.push_back(draw(0, 7));
            above.push_back(draw(0, 3));
            below.push_back(draw(0, 2) == 0 ? draw(1, 3) : 0);
        }
        const int record = censoredRecordWithoutPosition(n, nh, above.data(), below.data(),
                                                         flows.data(), thresholds.data());
        bool stopped = false;
        try {
            GETPLOTPOS(n, nh, above.data(), below.data(), flows.data(), thresholds.data(),
                       flowPositions.data(), thresholdPositions.data(), 0);
        } catch (const testing_support::FatalStop&) {
            stopped = true;
        }
        ASSERT_EQ(record != 0, stopped) << "trial " << trial;
        found += record != 0;
    }
    EXPECT_GT(found, 100) << "the draws must reach the fault";
}

}  // namespace
