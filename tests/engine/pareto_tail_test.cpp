#include "engine/pareto_tail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

std::vector<double> atPlottingPositions(int count, const std::function<double(double)>& quantile) {
    std::vector<double> w(count);
    for (int i = 0; i < count; ++i) w[i] = quantile((i + 1 - 0.5) / count);
    return w;
}

struct TailCase {
    const char* name;
    int count;
    std::function<double(double)> weight;
    double expected;  // tools/reference/pareto_tail.py (NumPy 1.24)
};

TEST(ParetoTail, ShapesOfKnownTails) {
    const TailCase cases[] = {
        {"Pareto tail k = 0.7", 20000, [](double u) { return std::pow(u, -0.7); },
         0.6928147396548746},
        {"Pareto tail k = 0.3", 20000, [](double u) { return std::pow(u, -0.3); },
         0.3056704176145756},
        {"exponential", 20000, [](double u) { return -std::log(u); }, 0.015230016038572413},
        {"bounded, uniform", 20000, [](double u) { return 1 - u; }, -0.9377193222006315},
        {"200 weights, k = 0.5", 200, [](double u) { return std::pow(u, -0.5); },
         0.4952770705497106},
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> w = atPlottingPositions(c.count, c.weight);
        // The same algorithm in another language: rounding alone.
        EXPECT_NEAR(POSTERIORMOD::paretoTailShape(w), c.expected, 1e-12);
        // The weights' scale follows the units of the flows, their order the
        // draws: neither matters, nor do weights of 0.
        std::vector<double> scaled = w;
        std::reverse(scaled.begin(), scaled.end());
        for (double& v : scaled) v *= 1e-300;
        scaled.insert(scaled.end(), 100, 0.0);
        EXPECT_NEAR(POSTERIORMOD::paretoTailShape(scaled), c.expected, 1e-9);
        for (double& v : w) v *= 1e300;
        EXPECT_NEAR(POSTERIORMOD::paretoTailShape(w), c.expected, 1e-9);
    }
}

TEST(ParetoTail, TooFewOrTiedWeights) {
    // 24 positive weights give a tail of 4: no estimate.
    std::vector<double> few = atPlottingPositions(24, [](double u) { return 1 / u; });
    few.insert(few.end(), 1000, 0.0);
    EXPECT_EQ(POSTERIORMOD::paretoTailShape(few), POSTERIORMOD::kNoTailShape);
    // The largest weights all equal: a tail that does not run out, and no
    // division by their spread of 0.
    std::vector<double> tied(20000, 1.0);
    EXPECT_EQ(POSTERIORMOD::paretoTailShape(tied), 0.0);
}

}  // namespace
