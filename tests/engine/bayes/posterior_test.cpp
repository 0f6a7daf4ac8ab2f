#include "engine/posterior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/analysis_data.h"
#include "engine/posterior_state.h"
#include "engine/random_numbers.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/numeric_check.h"
#include "engine/support/seam_recorder.h"

namespace {

using POSTERIORMOD::ld;
using POSTERIORMOD::posteriorApproximation;
using testing_support::loadBayesFixture;
using testing_support::ScopedEngineSeam;
using testing_support::Tolerance;

// Central second differences with steps of 1e-3 standard deviations: the
// truncation error is of order 1e-7 relative.
constexpr Tolerance kFiniteDifference{1e-9, 1e-5};

int parameterCounts[5] = {2, 3, 2, 3, 3};

double sd(int i) {
    return posteriorApproximation.curvature[i + i * ld];
}

// Log-normal without prior, flat in (m, ln s): the mode is the maximum-
// likelihood point m = ybar, s = sqrt(SS / n), and the Hessian of minus the
// log-posterior there is diag(n / s^2, 2 n). INVRT adds a ridge of 0.001 to
// the unit diagonal of the correlation form, so each variance is the inverse
// curvature divided by 1.001. ybar and S (divisor n - 1) of ln q from
// tools/reference/lognormal_predictive.py.
TEST(PosteriorApproximation, LogNormalMatchesTheClosedForm) {
    ASSERT_TRUE(loadBayesFixture("bayes_lognormal50.nvd"));
    ScopedEngineSeam seam;
    const double n = 50, ybar = 4.8314589625443976, S = 0.5093136034825707;
    const double s = S * std::sqrt((n - 1) / n);
    const double theta[2] = {ybar, std::log(s)};
    int status = -9;
    std::string message = "OK";
    COVARIANCE(theta, 2, parameterCounts, status, message);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(message, "OK");
    EXPECT_WITHIN(sd(0), s / std::sqrt(n * 1.001), kFiniteDifference, "1 / sqrt(1.001 n / s^2)");
    EXPECT_WITHIN(sd(1), 1.0 / std::sqrt(2 * n * 1.001), kFiniteDifference, "1 / sqrt(1.001 2 n)");
    EXPECT_NEAR(posteriorApproximation.curvature[1], 0.0, 1e-5) << "m and ln s are uncorrelated";
    EXPECT_EQ(posteriorApproximation.curvature[1], posteriorApproximation.curvature[ld]);
    EXPECT_WITHIN(posteriorApproximation.covariance[0], s * s / (n * 1.001), kFiniteDifference,
                  "variance of m");
    EXPECT_EQ(posteriorApproximation.OneSidedFlag[0], 0);
    EXPECT_EQ(posteriorApproximation.OneSidedFlag[1], 0);
}

// Port Pirie (Coles 2001, section 3.4.1; R evd's fgev): at the
// maximum-likelihood point the approximation's standard deviations are the
// ML standard errors, the scale's turned into ln a by the delta method.
TEST(PosteriorApproximation, GevStandardDeviationsAreTheMlStandardErrors) {
    ASSERT_TRUE(loadBayesFixture("bayes_portpirie.nvd"));
    ScopedEngineSeam seam;
    const double theta[3] = {3.87475133, std::log(0.19804888), 0.05011658};
    int status = -9;
    std::string message = "OK";
    COVARIANCE(theta, 3, parameterCounts, status, message);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(message, "OK");
    const double se[3] = {0.02793260, 0.02024787 / 0.19804888, 0.09825585};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(sd(i), se[i], 0.03 * se[i]) << "parameter " << i << " (R evd fgev)";
}

// Far from the mode in m the log-normal Hessian is indefinite
// (det ~ 2 n SS - 2 n^2 (m - ybar)^2 < 0): no covariance, the failure text.
TEST(PosteriorApproximation, IndefiniteHessianFailsForTwoParameterModels) {
    ASSERT_TRUE(loadBayesFixture("bayes_lognormal50.nvd"));
    ScopedEngineSeam seam;
    const double theta[2] = {4.8314589625443976 + 2 * 0.5093, std::log(0.5093)};
    int status = 0;
    std::string message = "OK";
    COVARIANCE(theta, 2, parameterCounts, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message,
              "NIVRA is unable to compute multinormal approximation to posterior distribution.&"
              "As a result, further analysis is not possible.&"
              "Try a different search method or change initial search parameters.");
}

TEST(PosteriorApproximation, FailedEvaluationEndsAtOnce) {
    // A Gumbel scale that underflows to 0 cannot be evaluated.
    ASSERT_TRUE(loadBayesFixture("bayes_gumbel_censored.nvd"));
    ScopedEngineSeam seam;
    const double theta[2] = {200.0, -400.0};
    int status = 0;
    std::string message = "OK";
    COVARIANCE(theta, 2, parameterCounts, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Failed to compute log-likelihood while evaluating Hessian");
}

// Shape models whose Hessian is indefinite take the bootstrap covariance.
TEST(PosteriorApproximation, ShapeModelsFallBackOnTheBootstrap) {
    struct Case {
        const char* file;
        int n;
        double theta[3];
        const char* why;
    } cases[] = {
        {"bayes_lp3_zero.nvd", 4, {3.0, std::log(0.6), -0.3}, "mean far below the sample's"},
        {"bayes_gev_rating_prior.nvd", 3, {500.0, std::log(80.0), 0.0}, "location far above"},
        {"bayes_gp.nvd", 3, {40.0, 0.3, 20.0}, "threshold far below the smallest flow"},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(loadBayesFixture(c.file));
        ScopedEngineSeam seam;
        engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
        double theta[4] = {c.theta[0], c.theta[1], c.theta[2], -2.0};
        int status = 7;
        std::string message = "OK";
        COVARIANCE(theta, c.n, parameterCounts, status, message);
        EXPECT_EQ(status, 0) << c.file << ": " << c.why;
        EXPECT_EQ(message,
                  "Shape parameter constraint prevented computation of multinormal approximation. "
                  "A conservative covariance has been assumed. "
                  "This may affect accuracy of importance sampling.");
        for (int i = 0; i < c.n; ++i) {
            EXPECT_GT(sd(i), 0.0) << c.file;
            EXPECT_DOUBLE_EQ(sd(i) * sd(i), posteriorApproximation.covariance[i + i * ld]);
        }
        EXPECT_TRUE(
            POSTERIORMOD::isPositiveDefinite(posteriorApproximation.covariance.data(), c.n, ld));
    }
}

// A mode outside the support (f = 1e10 all around: here a GEV upper bound of
// 125 below every flow) cannot be approximated, for shape models too.
TEST(PosteriorApproximation, InfeasibleModeFails) {
    ASSERT_TRUE(loadBayesFixture("bayes_gev_rating_prior.nvd"));
    ScopedEngineSeam seam;
    const double theta[3] = {100.0, std::log(50.0), 2.0};
    int status = 0;
    std::string message = "OK";
    COVARIANCE(theta, 3, parameterCounts, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, POSTERIORMOD::kApproximationFailure);
}

TEST(PosteriorApproximation, BootstrapThatCannotRefitFails) {
    // A GEV shape of -8 gives bootstrap samples whose refits all have k <= -1:
    // the fallback gives up (instead of redrawing for ever) and the
    // approximation fails with its text.
    ASSERT_TRUE(loadBayesFixture("bayes_gev_rating_prior.nvd"));
    ScopedEngineSeam seam;
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    const double theta[3] = {100.0, std::log(30.0), -8.0};
    int status = 0;
    std::string message = "OK";
    COVARIANCE(theta, 3, parameterCounts, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, POSTERIORMOD::kApproximationFailure);
    ASSERT_FALSE(seam.calls().empty());
    EXPECT_EQ(seam.calls().front().text, "Bootstrapping approximate covariance")
        << "the fallback ran";
}

TEST(PosteriorApproximation, PositiveDefinitenessTest) {
    // Positive diagonal, positive diagonal of the inverse, and still
    // indefinite (eigenvalues of the inverse -2.31, 1.95, 4.21): the kind of
    // matrix a test of the variances alone would let through to the sampler.
    const double sigma[9] = {0.219, -0.221, 0.364, -0.221, 0.052, 0.212, 0.364, 0.212, 0.045};
    EXPECT_FALSE(POSTERIORMOD::isPositiveDefinite(sigma, 3, 3));
    const double spd[9] = {4, 2, 0, 2, 3, 1, 0, 1, 2};
    EXPECT_TRUE(POSTERIORMOD::isPositiveDefinite(spd, 3, 3));
}

TEST(PosteriorApproximation, StepRule) {
    // Relative factor 0.1 10^-k; floors 1e-8 from theta, 1e-6 from a sd.
    EXPECT_DOUBLE_EQ(PARDEL(true, 1, 2.0, 0.0), 0.02);
    EXPECT_EQ(PARDEL(true, 1, 0.0, 0.0), 1e-8);
    EXPECT_DOUBLE_EQ(PARDEL(false, 3, 5.0, 0.5), 5e-5);
    EXPECT_EQ(PARDEL(false, 5, 5.0, 0.5), 1e-6);
}

// The Big Sandy series as log-Pearson III, mode near a skew of 0
// (tools/reference/big_sandy_lp3_posterior.py): the approximation is the same
// whatever the last bit of the mode. Before, multiplying one coordinate by
// 1 + 1e-15 took the skew's standard deviation from 0.35 to an eighth of it,
// the Hessian's steps dividing the objective's rounding (1e-8 at a skew of
// -0.0006) by their square. The grid's posterior standard deviation of the
// skew is 0.337; the Hessian's, at the mode, is within 15 % of it.
TEST(PosteriorApproximation, LogPearson3NearZeroSkewDoesNotMoveWithTheLastBit) {
    ScopedEngineSeam seam;
    ASSERT_TRUE(loadBayesFixture("big_sandy_one_record.nvd"));
    const double mode[3] = {8.556512, -0.418458, -0.000596};
    const auto skewSd = [](const double* theta) {
        double at[3] = {theta[0], theta[1], theta[2]};
        int status = -1;
        std::string message = "OK";
        COVARIANCE(at, 3, parameterCounts, status, message);
        EXPECT_EQ(status, 0) << message;
        return sd(2);
    };
    const double atMode = skewSd(mode);
    EXPECT_NEAR(atMode, 0.337, 0.15 * 0.337);
    for (int i = 0; i < 3; ++i) {
        for (const double factor : {1.0 + 1e-15, 1.0 - 1e-15}) {
            double moved[3] = {mode[0], mode[1], mode[2]};
            moved[i] *= factor;
            EXPECT_NEAR(skewSd(moved), atMode, 0.1 * atMode) << "coordinate " << i;
        }
    }
}

}  // namespace
