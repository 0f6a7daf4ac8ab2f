#include "engine/pareto_tail.h"

#include "engine/random_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

double shapeOf(const std::vector<double>& w) {
    return POSTERIORMOD::paretoTailShape(w.data(), static_cast<int>(w.size()));
}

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
        EXPECT_NEAR(shapeOf(w), c.expected, 1e-12);
        // The weights' scale follows the units of the flows, their order the
        // draws: neither matters, nor do weights of 0.
        std::vector<double> scaled = w;
        std::reverse(scaled.begin(), scaled.end());
        for (double& v : scaled) v *= 1e-300;
        scaled.insert(scaled.end(), 100, 0.0);
        EXPECT_NEAR(shapeOf(scaled), c.expected, 1e-9);
        for (double& v : w) v *= 1e300;
        EXPECT_NEAR(shapeOf(w), c.expected, 1e-9);
    }
}

// Weights drawn at random from generalised Pareto distributions of known
// shape k (x = (u^-k - 1) / k, the exponential -ln u at k = 0): the estimator
// itself, not a port of it. With 20000 draws the estimate rests on the 424
// largest, whose standard error is about (1 + k) / sqrt(424), 0.05 to 0.1
// (Zhang and Stephens 2009, table 2); the prior's 10 pseudo-observations at
// 0.5 move it by 0.5 - k over 43. The tolerance is three standard errors.
TEST(ParetoTail, EstimatesTheShapeOfRandomTails) {
    const double rows[] = {
        -0.5,  // bounded above: the weights of a proposal wider than the posterior
        0.0,   // exponential
        0.3,
        0.5,  // the boundary of a finite variance
        0.7,
        1.0,  // no mean
    };
    for (const double k : rows) {
        SCOPED_TRACE(k);
        engine::UniformStreamState stream{12345, 67890};
        std::vector<double> w(20000);
        for (double& v : w) {
            const double u = engine::nextUniform(stream);
            v = k == 0.0 ? -std::log(u) : (std::pow(u, -k) - 1.0) / k;
        }
        const double tolerance = 3.0 * (1.0 + k) / std::sqrt(424.0) + std::fabs(0.5 - k) / 43.0;
        EXPECT_NEAR(shapeOf(w), k, tolerance);
    }
}

TEST(ParetoTail, TooFewOrTiedWeights) {
    // 24 positive weights give a tail of 4: no estimate.
    std::vector<double> few = atPlottingPositions(24, [](double u) { return 1 / u; });
    few.insert(few.end(), 1000, 0.0);
    EXPECT_EQ(shapeOf(few), POSTERIORMOD::kNoTailShape);
    // The largest weights all equal: a tail that does not run out, and no
    // division by their spread of 0.
    std::vector<double> tied(20000, 1.0);
    EXPECT_EQ(shapeOf(tied), 0.0);
}

}  // namespace
