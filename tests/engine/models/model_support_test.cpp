#include "engine/model_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/run_paths.h"
#include "engine/support/numeric_check.h"

namespace {

using engine::SupportMargin;

// Every bound below is a closed form of the search vector: the GEV's
// tau + a/k, the log-Pearson III's gamma location xi = m - 2 s/g of ln x, the
// generalised Pareto's location tau and upper bound tau + a/k. Each row puts
// a flow a step of 1e-9 (of the flow, or of ln x) to either side of the
// bound moved in by a margin, so that a margin changed by more than that
// moves some row to the other side.
class ModelSupport : public ::testing::Test {
  protected:
    void SetUp() override { GETCONSTANTS(); }
    void TearDown() override { engine_run::resetRunState(); }

    static ModelParameters recordOf(int model, std::vector<double> theta) {
        NIVRAINCMOD::analysisData.model = model;
        NIVRAINCMOD::analysisData.zeroCount = 0;
        ModelParameters mp;
        bool infeasible = false;
        double penalty = 0.0;
        setModelParameters(mp, theta.data(), infeasible, penalty);
        EXPECT_FALSE(infeasible);
        return mp;
    }
};

enum class Side { Inside, Below, Above };

struct Row {
    const char* source;
    int model;
    std::vector<double> theta;
    double x;
    Side side;
};

// The GEV of tau 100, a 10: bound 100 + 10/0.5 = 120 above (k = 0.5),
// 100 - 10/0.5 = 80 below (k = -0.5). The log-Pearson III of m 5, s 0.5:
// xi = 5 - 2 (0.5)/0.5 = 3 below (g = 0.5), 5 + 2 = 7 above (g = -0.5). The
// generalised Pareto of a 10, tau 50: lower bound 50, upper 50 + 10/0.5 = 70
// (k = 0.5), none for k = -0.5.
const double kLogHalf = std::log(0.5);
const double kLogTen = std::log(10.0);
constexpr double kStep = 1e-9;

TEST_F(ModelSupport, TheDensitysMarginAgainstClosedFormBounds) {
    const Row rows[] = {
        {"GEV upper bound 120, less 0.1", 4, {100.0, kLogTen, 0.5}, 119.9 - kStep, Side::Inside},
        {"GEV upper bound 120, less 0.1", 4, {100.0, kLogTen, 0.5}, 119.9 + kStep, Side::Above},
        {"GEV lower bound 80, plus 0.1", 4, {100.0, kLogTen, -0.5}, 80.1 + kStep, Side::Inside},
        {"GEV lower bound 80, plus 0.1", 4, {100.0, kLogTen, -0.5}, 80.1 - kStep, Side::Below},
        {"log-Pearson III ln x above xi = 3, plus 0.1",
         2,
         {5.0, kLogHalf, 0.5},
         std::exp(3.1 + kStep),
         Side::Inside},
        {"log-Pearson III ln x above xi = 3, plus 0.1",
         2,
         {5.0, kLogHalf, 0.5},
         std::exp(3.1 - kStep),
         Side::Below},
        {"log-Pearson III ln x below xi = 7, less 0.1",
         2,
         {5.0, kLogHalf, -0.5},
         std::exp(6.9 - kStep),
         Side::Inside},
        {"log-Pearson III ln x below xi = 7, less 0.1",
         2,
         {5.0, kLogHalf, -0.5},
         std::exp(6.9 + kStep),
         Side::Above},
        {"generalised Pareto location 50, held: no margin",
         5,
         {10.0, 0.5, 50.0},
         50.0,
         Side::Inside},
        {"generalised Pareto location 50, held: no margin",
         5,
         {10.0, 0.5, 50.0},
         50.0 - kStep,
         Side::Below},
        {"generalised Pareto upper bound 70, less 0.1",
         5,
         {10.0, 0.5, 50.0},
         69.9 - kStep,
         Side::Inside},
        {"generalised Pareto upper bound 70, less 0.1",
         5,
         {10.0, 0.5, 50.0},
         69.9 + kStep,
         Side::Above},
        {"generalised Pareto of k < 0: no upper bound", 5, {10.0, -0.5, 50.0}, 1e12, Side::Inside},
        {"Gumbel: no bound", 3, {100.0, kLogTen}, -1e12, Side::Inside},
        {"log-normal: no bound", 1, {5.0, kLogHalf}, 1e-300, Side::Inside},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        const ModelParameters mp = recordOf(r.model, r.theta);
        const engine::Support s = engine::supportOf(mp, r.model, SupportMargin::Density);
        const double v = engine::supportVariable(s, r.x);
        EXPECT_EQ(engine::belowSupport(s, v), r.side == Side::Below) << r.x;
        EXPECT_EQ(engine::aboveSupport(s, v), r.side == Side::Above) << r.x;
    }
}

// The probability's margin through CHKFLOWFEAS: a flood on or beyond a bound
// has the bound's probability, 0 below and 1 above; one inside is not fixed.
TEST_F(ModelSupport, TheProbabilitysMarginAgainstClosedFormBounds) {
    // 1 - k (x - tau)/a = 1e-8 at x = tau + (a/k)(1 - 1e-8) = 70 - 2e-7: the
    // generalised Pareto's margin is on the base of its power.
    const double gpOnBase = 70.0 - 2e-7;
    const Row rows[] = {
        {"GEV upper bound 120, less 1e-8",
         4,
         {100.0, kLogTen, 0.5},
         120.0 - 1e-8 - kStep,
         Side::Inside},
        {"GEV upper bound 120, less 1e-8",
         4,
         {100.0, kLogTen, 0.5},
         120.0 - 1e-8 + kStep,
         Side::Above},
        {"GEV lower bound 80, plus 1e-8",
         4,
         {100.0, kLogTen, -0.5},
         80.0 + 1e-8 + kStep,
         Side::Inside},
        {"GEV lower bound 80, plus 1e-8",
         4,
         {100.0, kLogTen, -0.5},
         80.0 + 1e-8 - kStep,
         Side::Below},
        {"log-Pearson III ln x above xi = 3, plus 1e-8",
         2,
         {5.0, kLogHalf, 0.5},
         std::exp(3.0 + 1e-8 + kStep),
         Side::Inside},
        {"log-Pearson III ln x above xi = 3, plus 1e-8",
         2,
         {5.0, kLogHalf, 0.5},
         std::exp(3.0 + 1e-8 - kStep),
         Side::Below},
        {"log-Pearson III ln x below xi = 7, less 1e-8",
         2,
         {5.0, kLogHalf, -0.5},
         std::exp(7.0 - 1e-8 - kStep),
         Side::Inside},
        {"log-Pearson III ln x below xi = 7, less 1e-8",
         2,
         {5.0, kLogHalf, -0.5},
         std::exp(7.0 - 1e-8 + kStep),
         Side::Above},
        {"generalised Pareto location 50: on it, F = 0", 5, {10.0, 0.5, 50.0}, 50.0, Side::Below},
        {"generalised Pareto location 50: above it",
         5,
         {10.0, 0.5, 50.0},
         50.0 + kStep,
         Side::Inside},
        {"generalised Pareto upper bound 70, base 1e-8",
         5,
         {10.0, 0.5, 50.0},
         gpOnBase - 20 * kStep,
         Side::Inside},
        {"generalised Pareto upper bound 70, base 1e-8",
         5,
         {10.0, 0.5, 50.0},
         gpOnBase + 20 * kStep,
         Side::Above},
        {"generalised Pareto of k < 0: no upper bound", 5, {10.0, -0.5, 50.0}, 1e12, Side::Inside},
        {"Gumbel: no bound", 3, {100.0, kLogTen}, -1e12, Side::Inside},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        const ModelParameters mp = recordOf(r.model, r.theta);
        double p = -1.0;
        const bool fixed = CHKFLOWFEAS(mp, r.model, r.x, p);
        EXPECT_EQ(fixed, r.side != Side::Inside) << r.x;
        // The bound's probability; a flood inside leaves p untouched.
        const double expected = r.side == Side::Below ? 0.0 : r.side == Side::Above ? 1.0 : -1.0;
        EXPECT_EQ(p, expected) << r.x;
    }
}

// A generalised Pareto flood so far above the location that k (x - tau)/a
// passes the range of a double: beyond the bound for k > 0, F = 1 in double
// precision for -1 <= k <= 0, and for a heavier tail left to the
// distribution function.
TEST_F(ModelSupport, AGeneralisedParetoFloodPastTheRangeOfADouble) {
    struct Case {
        double shape;
        bool fixed;
    } const cases[] = {{0.5, true}, {0.0, true}, {-1.0, true}, {-2.0, false}};
    for (const Case& c : cases) {
        const ModelParameters mp = recordOf(5, {1e-300, c.shape, 0.0});
        double p = -1.0;
        EXPECT_EQ(CHKFLOWFEAS(mp, 5, 1e10, p), c.fixed) << c.shape;
        EXPECT_EQ(p, c.fixed ? 1.0 : -1.0) << c.shape;
    }
}

// The placement's bounds on the flow: the density's margin taken in, the
// log-Pearson III's taken back from ln x.
TEST_F(ModelSupport, FlowBoundsForThePlacement) {
    using testing_support::kClosedForm;
    const auto bounds = [&](int model, std::vector<double> theta) {
        return engine::flowBoundsOf(
            engine::supportOf(recordOf(model, theta), model, SupportMargin::Density));
    };
    const engine::FlowBounds gev = bounds(4, {100.0, kLogTen, 0.5});
    EXPECT_FALSE(gev.hasLower);
    ASSERT_TRUE(gev.hasUpper);
    EXPECT_WITHIN(gev.upper, 119.9, kClosedForm, "GEV 100 + 10/0.5 - 0.1");
    const engine::FlowBounds lp3 = bounds(2, {5.0, kLogHalf, 0.5});
    ASSERT_TRUE(lp3.hasLower);
    EXPECT_FALSE(lp3.hasUpper);
    EXPECT_WITHIN(lp3.lower, std::exp(3.1), kClosedForm, "log-Pearson III e^(3 + 0.1)");
    const engine::FlowBounds gp = bounds(5, {10.0, 0.5, 50.0});
    ASSERT_TRUE(gp.hasLower && gp.hasUpper);
    EXPECT_EQ(gp.lower, 50.0);
    EXPECT_WITHIN(gp.upper, 69.9, kClosedForm, "generalised Pareto 50 + 10/0.5 - 0.1");
    // A bound beyond LOGE's floor, which every flow passes, and one at
    // infinity (a shape too near 0 for a/k) are not had.
    EXPECT_FALSE(bounds(2, {-1000.0, kLogHalf, 0.5}).hasLower);
    EXPECT_FALSE(bounds(4, {100.0, kLogTen, 1e-320}).hasUpper);
}

}  // namespace
