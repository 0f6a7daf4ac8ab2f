#include "engine/matrix_routines.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/random_numbers.h"
#include "engine/support/numeric_check.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;
using testing_support::Tolerance;

constexpr int kLd = 7;
using Matrix = std::array<double, kLd * kLd>;

// Element (i, j) counted from 1, by columns with leading dimension 7.
double& el(Matrix& m, int i, int j) {
    return m[(j - 1) * kLd + (i - 1)];
}

Matrix fromRows(std::initializer_list<std::initializer_list<double>> rows) {
    Matrix m{};
    int i = 1;
    for (const auto& row : rows) {
        int j = 1;
        for (double v : row) el(m, i, j++) = v;
        ++i;
    }
    return m;
}

struct Inversion {
    Matrix inverse{};
    int status = 99;
    double det = 0;
};

Inversion invert(Matrix a, int n, char scale, double ridge, char check = 'n') {
    Inversion r;
    int flags[kLd];
    INVRT(a.data(), n, scale, ridge, check, r.inverse.data(), r.status, flags, kLd, r.det);
    return r;
}

TEST(Invrt, OneByOne) {
    // Closed forms: 1/a and a; scaled, the ridge multiplies the variance.
    Inversion plain = invert(fromRows({{4.0}}), 1, 'n', 0.5);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(el(plain.inverse, 1, 1), 0.25);
    EXPECT_EQ(plain.det, 4.0);
    Inversion scaled = invert(fromRows({{4.0}}), 1, 'y', 0.5);
    EXPECT_EQ(scaled.status, 0);
    EXPECT_DOUBLE_EQ(el(scaled.inverse, 1, 1), 1.0 / (4.0 * 1.5));
    EXPECT_DOUBLE_EQ(scaled.det, 4.0 * 1.5);
    // Only a lower-case y switches scaling on.
    Inversion upper = invert(fromRows({{4.0}}), 1, 'Y', 0.5);
    EXPECT_EQ(el(upper.inverse, 1, 1), 0.25);
}

TEST(Invrt, ThreeByThreeAgainstClosedForm) {
    // A = [[4, 2, 0.4], [2, 9, -3], [0.4, -3, 2]]: the adjugate over det = 14.36.
    const Matrix a = fromRows({{4, 2, 0.4}, {2, 9, -3}, {0.4, -3, 2}});
    const double det = 4 * (18 - 9) - 2 * (4 + 1.2) + 0.4 * (-6 - 3.6);
    const double inverse[3][3] = {{9 / det, -(4 + 1.2) / det, (-6 - 3.6) / det},
                                  {-(4 + 1.2) / det, (8 - 0.16) / det, -(-12 - 0.8) / det},
                                  {(-6 - 3.6) / det, -(-12 - 0.8) / det, (36 - 4) / det}};
    for (char scale : {'n', 'y'}) {
        Matrix work = a;
        Inversion r;
        int flags[kLd];
        INVRT(work.data(), 3, scale, 0.0, 'y', r.inverse.data(), r.status, flags, kLd, r.det);
        EXPECT_EQ(r.status, 0) << "check option: every element of A Ainv within 1e-6";
        EXPECT_NEAR(r.det, det, 1e-12) << scale;
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(el(r.inverse, i, j), inverse[i - 1][j - 1], 1e-14);
        }
        // The diagonal is given back after the scaled mode, squared from its root.
        for (std::size_t e = 0; e < a.size(); ++e)
            EXPECT_NEAR(work[e], a[e], 1e-15 * std::fabs(a[e]));
    }
}

TEST(Invrt, IndefiniteMatrixInverts) {
    // [[1, 2], [2, 1]]^-1 = [[-1, 2], [2, -1]]/3, det -3.
    Inversion r = invert(fromRows({{1, 2}, {2, 1}}), 2, 'n', 0.0);
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(r.det, -3.0, 1e-15);
    EXPECT_NEAR(el(r.inverse, 1, 1), -1.0 / 3, 1e-15);
    EXPECT_NEAR(el(r.inverse, 1, 2), 2.0 / 3, 1e-15);
    EXPECT_NEAR(el(r.inverse, 2, 1), 2.0 / 3, 1e-15);
}

TEST(Invrt, CheckCountsElementsOffTheIdentity) {
    // A ridge makes Ainv the inverse of another matrix: all four elements of
    // A Ainv are off the identity.
    EXPECT_EQ(invert(fromRows({{4, 2}, {2, 9}}), 2, 'y', 0.1, 'y').status, 4);
    EXPECT_EQ(invert(fromRows({{4, 0}, {0, 9}}), 2, 'y', 0.1, 'y').status, 2)
        << "a diagonal matrix: only the diagonal is off";
}

TEST(Invrt, Failures) {
    // Scaled mode with a diagonal element not above 0: -3 before any pivoting,
    // Ainv untouched.
    for (double d : {0.0, -1.0}) {
        Matrix a = fromRows({{4, 1}, {1, d}});
        Inversion r;
        r.inverse.fill(7.0);
        int flags[kLd];
        INVRT(a.data(), 2, 'y', 0.0, 'n', r.inverse.data(), r.status, flags, kLd, r.det);
        EXPECT_EQ(r.status, -3);
        EXPECT_EQ(r.inverse[0], 7.0);
        EXPECT_EQ(r.det, 4.0) << "the product up to the failure";
    }
    // The largest open pivot must exceed 1e-9.
    EXPECT_EQ(invert(fromRows({{1e-9}}), 1, 'n', 0.0).status, -1);
    EXPECT_EQ(invert(fromRows({{-1e-9}}), 1, 'n', 0.0).status, -1);
    Inversion accepted = invert(fromRows({{1.1e-9}}), 1, 'n', 0.0);
    EXPECT_EQ(accepted.status, 0);
    EXPECT_DOUBLE_EQ(el(accepted.inverse, 1, 1), 1.0 / 1.1e-9);
    // A singular matrix: the first pivot leaves 0 behind; det holds that pivot.
    Inversion singular = invert(fromRows({{1, 1}, {1, 1}}), 2, 'n', 0.0);
    EXPECT_EQ(singular.status, -1);
    EXPECT_EQ(singular.det, 1.0);
    // Equal magnitudes: the lower index is pivoted first, which leaves the
    // signs (+1 above, -1 below) in the partly transformed Ainv.
    EXPECT_EQ(el(singular.inverse, 1, 2), 1.0);
    EXPECT_EQ(el(singular.inverse, 2, 1), -1.0);

    ScopedEngineSeam seam;
    Matrix a{};
    Inversion r;
    int flags[8];
    EXPECT_FATAL(INVRT(a.data(), 8, 'n', 0.0, 'n', r.inverse.data(), r.status, flags, kLd, r.det),
                 "f-invrt/matrix dim exceeds limit");
}

TEST(Cholesky, ClosedForms) {
    Matrix l{};
    const Matrix identity = fromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    l.fill(5.0);
    CHOLESKY(identity.data(), 3, l.data(), kLd);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(el(l, i, j), i == j ? 1.0 : 0.0);
    }
    // L = [[2, 0, 0], [1, 3, 0], [-1, 2, 1]] gives A = L L'; only A's lower
    // triangle is read (the upper holds junk here).
    const Matrix a = fromRows({{4, 99, 99}, {2, 10, 99}, {-2, 5, 6}});
    CHOLESKY(a.data(), 3, l.data(), kLd);
    const double expected[3][3] = {{2, 0, 0}, {1, 3, 0}, {-1, 2, 1}};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(el(l, i, j), expected[i - 1][j - 1], 1e-15);
    }
}

TEST(Cholesky, Failures) {
    ScopedEngineSeam seam;
    Matrix l{};
    // A(2, 2) = L(2, 1)^2: the second pivot is 0.
    const Matrix semidefinite = fromRows({{4, 0}, {2, 1}});
    EXPECT_FATAL(CHOLESKY(semidefinite.data(), 2, l.data(), kLd),
                 "f-cholesky/matrix is not positive definite");
    const Matrix negative = fromRows({{-1}});
    EXPECT_FATAL(CHOLESKY(negative.data(), 1, l.data(), kLd),
                 "f-cholesky/matrix is not positive definite");
    Matrix big{};
    EXPECT_FATAL(CHOLESKY(big.data(), 8, l.data(), kLd), "f-cholesky/npx dimension overflow");
}

TEST(GenNormal, DrawsFromTheStreamThroughTheNormalQuantile) {
    // The first three uniforms after the run seed and their standard normal
    // deviates (tools/reference/statistical_functions.py, scipy.stats.norm.ppf);
    // AS 111 is good to about 5e-9 there.
    const double z[3] = {-0.9755666050678974, -0.5465593884668764, 0.19189036285036695};
    const Tolerance as111{5e-9, 0.0};
    const char* source = "tools/reference/statistical_functions.py, SciPy 1.10.1";
    const Matrix l = fromRows({{2, 0, 0}, {1, 3, 0}, {-1, 2, 1}});
    const double mean[3] = {10, 20, 30};
    double x[3], work[3];
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    GENNORMAL(mean, 3, l.data(), 0.5, x, work, kLd);
    const engine::UniformStreamState afterDraw = engine::uniformStreamState();
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    for (int i = 0; i < 3; ++i) UNIRAN();
    EXPECT_EQ(afterDraw.s1, engine::uniformStreamState().s1) << "exactly n uniforms";
    EXPECT_EQ(afterDraw.s2, engine::uniformStreamState().s2) << "exactly n uniforms";
    for (int i = 0; i < 3; ++i) EXPECT_WITHIN(work[i], z[i], as111, source);
    EXPECT_WITHIN(x[0], 10 + 0.5 * (2 * z[0]), as111, source);
    EXPECT_WITHIN(x[1], 20 + 0.5 * (z[0] + 3 * z[1]), as111, source);
    EXPECT_WITHIN(x[2], 30 + 0.5 * (-z[0] + 2 * z[1] + z[2]), (Tolerance{1e-8, 0.0}), source);
}

TEST(GenNormal, ScaleZeroGivesTheMeanAndStillConsumesNUniforms) {
    const Matrix l = fromRows({{1, 0, 0, 0}, {0.5, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    const double mean[4] = {1.5, -2.0, 3.25, 0.0};
    double x[4], z[4];
    engine::reseedUniformStream(777, 888);
    for (int i = 0; i < 4; ++i) UNIRAN();
    const engine::UniformStreamState afterFour = engine::uniformStreamState();
    engine::reseedUniformStream(777, 888);
    GENNORMAL(mean, 4, l.data(), 0.0, x, z, kLd);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(x[i], mean[i]);
    EXPECT_EQ(engine::uniformStreamState().s1, afterFour.s1);
    EXPECT_EQ(engine::uniformStreamState().s2, afterFour.s2);
}

TEST(ScalarNormal, ZnormAndItsFault) {
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    // 5 + 2 z with z = norm.ppf(0.16463964013120563) from SciPy.
    EXPECT_WITHIN(ZNORM(5.0, 2.0), 5.0 + 2.0 * -0.9755666050678974, (Tolerance{1e-8, 0.0}),
                  "tools/reference/statistical_functions.py, SciPy 1.10.1");
    // The stream never returns 0 or 1, so the fault is reached through the
    // shared deviate routine.
    ScopedEngineSeam seam;
    EXPECT_FATAL(engine::detail::normalDeviate(0.0), "f-znorm/fault in normal deviate");
    EXPECT_FATAL(engine::detail::normalDeviate(1.0), "f-znorm/fault in normal deviate");
}

TEST(GetLogDensity, QuadraticForm) {
    // P = [[2, 0.5], [0.5, 1]], d = x - mean = (1, -2):
    // P d = (1, -1.5), d' P d = 1 + 3 = 4, logd = c - 4/(2 s^2).
    const Matrix p = fromRows({{2, 0.5}, {0.5, 1}});
    const double mean[2] = {3, 4};
    const double x[2] = {4, 2};
    double logd = 0, w[2];
    GETLOGDENSITY(x, mean, 2, p.data(), -1.25, 2.0, logd, w, kLd);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(w[1], -1.5);
    EXPECT_EQ(logd, -1.25 - 4.0 / 8.0);
    GETLOGDENSITY(mean, mean, 2, p.data(), -1.25, 2.0, logd, w, kLd);
    EXPECT_EQ(logd, -1.25) << "at the mean: c";
}

TEST(GetLogDensity, MultinormalWithInvrtsPrecision) {
    // The sampler's use: P from INVRT, c = -n/2 ln(2 pi) - ln(det)/2, scale 1;
    // against scipy.stats.multivariate_normal.logpdf.
    Matrix sigma = fromRows({{4, 2, 0.4}, {2, 9, -3}, {0.4, -3, 2}});
    Inversion r;
    int flags[kLd];
    INVRT(sigma.data(), 3, 'y', 0.0, 'n', r.inverse.data(), r.status, flags, kLd, r.det);
    ASSERT_EQ(r.status, 0);
    const double c = -1.5 * std::log(2 * M_PI) - 0.5 * std::log(r.det);
    const double mean[3] = {1, 2, 3};
    struct Row {
        double x[3], logpdf;
    };
    const Row rows[] = {
        {{2.0, 0.0, 4.0}, -4.819830251784375},
        {{1.0, 2.0, 3.0}, -4.296852310607905},
        {{-3.0, 7.5, 1.0}, -11.253653781196086},
    };
    for (const Row& row : rows) {
        double logd = 0, w[3];
        GETLOGDENSITY(row.x, mean, 3, r.inverse.data(), c, 1.0, logd, w, kLd);
        EXPECT_WITHIN(logd, row.logpdf, (Tolerance{1e-13, 1e-13}),
                      "tools/reference/matrix_routines.py, SciPy 1.10.1");
    }
}

TEST(Invrt, FrontEndPriorCheckWithLeadingDimensionThree) {
    // The prior editor passes a 3 x 3 correlation matrix with ld = 3 and reads
    // det <= 0 as "not positive definite". numpy.linalg.det gives -2.888.
    std::array<double, 9> a = {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1};
    std::array<double, 9> inverse{};
    int flags[3], status = 99;
    double det = 0;
    INVRT(a.data(), 3, 'n', 0.0, 'n', inverse.data(), status, flags, 3, det);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(det, -2.8880000000000003, 1e-13) << "tools/reference/matrix_routines.py";
    // A positive definite one: det = 1 - 0.25 - 0.04 - 0.09 + 2 (0.5)(0.2)(0.3) = 0.68.
    a = {1, 0.5, 0.2, 0.5, 1, 0.3, 0.2, 0.3, 1};
    INVRT(a.data(), 3, 'n', 0.0, 'y', inverse.data(), status, flags, 3, det);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(det, 0.68, 1e-14);
}

TEST(Uran, SlotsAndValues) {
    for (int i = 0; i < 5000; ++i) {
        int j = 0;
        const float u = URAN(j);
        ASSERT_GE(j, 1);
        ASSERT_LE(j, 97);
        ASSERT_GT(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}

}  // namespace
