#include "engine/sce_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/random_numbers.h"
#include "engine/search_setup.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;

int calls = 0;

// Minus a log-density with its maximum 0 at (1, -2).
void bowl(int, double* x, double& f, bool& ok) {
    ++calls;
    f = (x[0] - 1.0) * (x[0] - 1.0) + 10.0 * (x[1] + 2.0) * (x[1] + 2.0);
    ok = true;
}

void allInfeasible(int, double*, double& f, bool& ok) {
    ++calls;
    f = 1e10;
    ok = true;
}

void allFailing(int, double*, double& f, bool& ok) {
    ++calls;
    f = 0.0;
    ok = false;
}

// Feasible for the initial population, then two poor but feasible values (a
// reflection and a contraction that improve nothing), then infeasible: the
// search is left in the redraw loop of the random point near the best.
void feasibleOnlyAtFirst(int, double* x, double& f, bool& ok) {
    ++calls;
    ok = true;
    if (calls <= 30) {
        f = x[0] * x[0] + x[1] * x[1];
    } else if (calls <= 32) {
        f = 1e9;
    } else {
        f = 1e10;
    }
}

void setBox(int npar, double lo, double hi, int maxEvaluations = 15000) {
    auto& s = NIVRACONMOD::searchSetup;
    for (int i = 0; i < npar; ++i) {
        s.lowerBound[i] = lo;
        s.upperBound[i] = hi;
    }
    s.settings = {3 * npar, maxEvaluations, 2, 1e-8};
}

TEST(ShuffledComplexEvolution, FindsTheMaximumAndRepeatsItself) {
    ScopedEngineSeam seam;
    setBox(2, -5.0, 5.0);
    double best[7] = {};
    double objective = -1;
    int evaluations = 0;
    engine::reseedUniformStream(15315353, 15315353);
    calls = 0;
    ASSERT_TRUE(SHUFFLEDCOMPLEXSEARCH(2, bowl, best, objective, evaluations));
    EXPECT_EQ(evaluations, calls);
    EXPECT_GE(evaluations, 30) << "the population of 6 complexes of 5 points";
    EXPECT_NEAR(best[0], 1.0, 1e-4);
    EXPECT_NEAR(best[1], -2.0, 1e-4);
    EXPECT_LT(objective, 1e-8);
    EXPECT_TRUE(seam.calls().empty()) << "no status line";

    double again[7] = {};
    double objective2 = -1;
    int evaluations2 = 0;
    engine::reseedUniformStream(15315353, 15315353);
    SHUFFLEDCOMPLEXSEARCH(2, bowl, again, objective2, evaluations2);
    EXPECT_EQ(again[0], best[0]);
    EXPECT_EQ(again[1], best[1]);
    EXPECT_EQ(objective2, objective);
    EXPECT_EQ(evaluations2, evaluations);
}

TEST(ShuffledComplexEvolution, EveryRedrawCountsAgainstTheBudget) {
    ScopedEngineSeam seam;
    double best[7] = {};
    double objective = -1;
    int evaluations = 0;
    // Every reflection is infeasible: the redraw loop ends with the budget.
    setBox(2, -5.0, 5.0, 3000);
    engine::reseedUniformStream(15315353, 15315353);
    ASSERT_TRUE(SHUFFLEDCOMPLEXSEARCH(2, allInfeasible, best, objective, evaluations));
    EXPECT_EQ(objective, 1e10);
    EXPECT_LE(evaluations, 3000);
    EXPECT_GT(evaluations, 2900);
    EXPECT_GE(best[0], -5.0);
    EXPECT_LE(best[0], 5.0);
    // Every random point near the best is infeasible.
    setBox(2, -5.0, 5.0, 3000);
    engine::reseedUniformStream(15315353, 15315353);
    calls = 0;
    ASSERT_TRUE(SHUFFLEDCOMPLEXSEARCH(2, feasibleOnlyAtFirst, best, objective, evaluations));
    EXPECT_EQ(evaluations, 3000);
    EXPECT_LT(objective, 50.0) << "the best point of the initial population";
    // No evaluation succeeds: the initial population never fills.
    engine::reseedUniformStream(15315353, 15315353);
    EXPECT_FALSE(SHUFFLEDCOMPLEXSEARCH(2, allFailing, best, objective, evaluations));
    EXPECT_EQ(evaluations, 3000);
}

TEST(ShuffledComplexEvolution, DimensionFaults) {
    ScopedEngineSeam seam;
    double best[8] = {};
    double objective = 0;
    int evaluations = 0;
    setBox(7, -1.0, 1.0);
    NIVRACONMOD::searchSetup.settings.complexCount = 24;
    EXPECT_FATAL(SHUFFLEDCOMPLEXSEARCH(8, bowl, best, objective, evaluations),
                 "f-sceSearch/npar > npx");
    setBox(5, -1.0, 1.0);
    calls = 0;
    EXPECT_FATAL(SHUFFLEDCOMPLEXSEARCH(5, bowl, best, objective, evaluations),
                 "f-sceSearch/Too many complexes");
    EXPECT_EQ(calls, 0);
    // "mx too small" and "Too many points" cannot be reached: with npar <= 7
    // and at most 14 complexes a complex has at most 15 points and the
    // population at most 210.
}

// The callable search checks its arguments before it draws or evaluates
// anything; its leading dimension first.
TEST(ShuffledComplexEvolution, CallableSearchFaults) {
    ScopedEngineSeam seam;
    setBox(7, -1.0, 1.0);
    struct Case {
        int npx, npar, ngs, selectionType;
        const char* text;
    } cases[] = {
        {8, 8, 24, 2, "f-sceSearch/npx dimension mismatch"},
        {6, 2, 6, 2, "f-sceSearch/npx dimension mismatch"},
        {7, 8, 24, 2, "f-sceSearch/npar > npx"},
        {7, 2, 15, 2, "f-sceSearch/Too many complexes"},
        {7, 2, 6, 0, "f-sceSearch/Unsupported prob distribution"},
        {7, 2, 6, 3, "f-sceSearch/Unsupported prob distribution"},
    };
    std::vector<double> points(7 * 420), values(420);
    for (const auto& c : cases) {
        int best = -7, evaluations = -5;
        bool abort = true;
        EXPECT_FATAL(SCESEARCH(2, c.ngs, c.npar, points.data(), values.data(), best, abort,
                               evaluations, 15000, 1e-8, c.selectionType, c.npx),
                     c.text);
        EXPECT_EQ(evaluations, -5) << c.text;
    }
}

TEST(ShuffledComplexEvolution, DescendingSortKeepsEqualValuesInOrder) {
    ScopedEngineSeam seam;
    // With a gap of 1 only (n = 3) equal values keep their order.
    double three[] = {2.0, 5.0, 5.0};
    int order3[] = {1, 2, 3};
    GASISORT(three, order3, 3, 3);
    EXPECT_EQ(three[0], 5.0);
    EXPECT_EQ(three[2], 2.0);
    EXPECT_EQ(order3[0], 2);
    EXPECT_EQ(order3[1], 3);
    EXPECT_EQ(order3[2], 1);
    double values[] = {1.0, 3.0, 2.0, 7.0, -1.0, 2.5, 0.0, 9.0, 4.0};
    int companion[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    GASISORT(values, companion, 9, 9);
    const double sorted[] = {9.0, 7.0, 4.0, 3.0, 2.5, 2.0, 1.0, 0.0, -1.0};
    const int order[] = {8, 4, 9, 2, 6, 3, 1, 7, 5};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(values[i], sorted[i]);
        EXPECT_EQ(companion[i], order[i]);
    }
    EXPECT_FATAL(GASISORT(values, companion, 6, 5), "f-gaSisort/nlx dim ovflow");
}

TEST(ShuffledComplexEvolution, BoxTestAndUniformPoints) {
    setBox(3, -1.0, 2.0);
    const double inside[] = {-1.0, 2.0, 0.5};
    const double outside[] = {-1.0, 2.0000001, 0.5};
    EXPECT_FALSE(GETINFEAS(inside, 3));
    EXPECT_TRUE(GETINFEAS(outside, 3));
    double p[3];
    for (int k = 0; k < 100; ++k) {
        GETNEWPT(p, 3);
        EXPECT_FALSE(GETINFEAS(p, 3));
    }
}

}  // namespace
