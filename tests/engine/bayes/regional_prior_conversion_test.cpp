// The conversion of a regional log-Pearson III prior to GEV against the
// stream drawn in turn, on any number of threads, with its refusals and
// failed fits.
#include "engine/regional_prior_conversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "common/answer_within.h"
#include "common/scoped_value.h"
#include "engine/bootstrap_cov.h"
#include "engine/constants.h"
#include "engine/matrix_routines.h"
#include "engine/random_numbers.h"
#include "engine/safe_arithmetic.h"
#include "engine/shared_work.h"
#include "engine/support/numeric_check.h"
#include "engine/support/seam_recorder.h"

namespace {

using engine::Matrix3;
using testing_support::ScopedEngineSeam;
using testing_support::ScopedValue;

// The regional prior of the fixture in the conversion's arguments.
void fixturePrior(std::array<double, 3>& mean, Matrix3& matrix) {
    mean = {3.812, 1.105, -0.352};
    matrix = {{{0.512, 0, 0}, {-0.330, 0.078, 0}, {0.155, -0.290, 0.085}}};
}

// The conversion as one loop, drawing every number of the stream in turn:
// the order the threaded conversion must reproduce exactly.
bool convertInTurn(std::array<double, 3>& mean, Matrix3& matrix, int draws, int length) {
    GETCONSTANTS();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j)
            matrix[j][i] = matrix[i][j] = matrix[i][j] * matrix[i][i] * matrix[j][j];
    for (int i = 0; i < 3; ++i) matrix[i][i] *= matrix[i][i];
    double covariance[9], factor[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) covariance[j * 3 + i] = matrix[i][j];
    CHOLESKY(covariance, 3, factor, 3);
    std::vector<double> kept(3 * static_cast<std::size_t>(draws)),
        x(static_cast<std::size_t>(length));
    for (int r = 0; r < draws; ++r) {
        double theta[3], z[3];
        do {
            GENNORMAL(mean.data(), 3, factor, 1.0, theta, z, 3);
        } while (!(theta[1] > 0.0));
        theta[1] = LOGE(theta[1]);
        for (double& flow : x) {
            double q = 0;
            BOOTSTRAPCOVMOD::GENQUANTILE(theta, 2, UNIRAN(), q);
            flow = EXPO(q);
        }
        BOOTSTRAPCOVMOD::HEAPSORT(x.data(), length);
        double lmom[4], par[3];
        int status = 0;
        std::string message;
        BOOTSTRAPCOVMOD::ESTLHMOM(x.data(), length, 0, lmom, status, message);
        bool ok = false;
        BOOTSTRAPCOVMOD::GETMODELPAR(4, lmom, par, ok);
        if (!ok) return false;
        kept[3 * r] = par[0];
        kept[3 * r + 1] = EXPO(par[1]);
        kept[3 * r + 2] = par[2];
    }
    for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (int r = 0; r < draws; ++r) sum += kept[3 * r + k];
        mean[k] = sum / draws;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) {
            double sum = 0;
            for (int r = 0; r < draws; ++r)
                sum += (kept[3 * r + i] - mean[i]) * (kept[3 * r + j] - mean[j]);
            matrix[i][j] = matrix[j][i] = sum / draws;
        }
    for (int k = 0; k < 3; ++k) matrix[k][k] = std::sqrt(matrix[k][k]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j)
            matrix[j][i] = matrix[i][j] = matrix[i][j] / (matrix[i][i] * matrix[j][j]);
    return true;
}

struct Conversion {
    bool ok = false;
    std::array<double, 3> mean{};
    Matrix3 matrix{};
    std::string message;
    engine::UniformStreamState after{};
};

Conversion converted(std::array<double, 3> mean, Matrix3 matrix, int draws, int length) {
    Conversion c;
    c.ok = engine::convertRegionalPriorToGev(mean, matrix, draws, length, c.message) == 0;
    c.mean = mean;
    c.matrix = matrix;
    c.after = engine::uniformStreamState();
    return c;
}

Conversion convertedInTurn(std::array<double, 3> mean, Matrix3 matrix, int draws, int length) {
    Conversion c;
    c.ok = convertInTurn(mean, matrix, draws, length);
    c.mean = mean;
    c.matrix = matrix;
    c.after = engine::uniformStreamState();
    return c;
}

void expectSameStream(engine::UniformStreamState a, engine::UniformStreamState b, int threads) {
    EXPECT_EQ(a.s1, b.s1) << threads << " threads";
    EXPECT_EQ(a.s2, b.s2) << threads << " threads";
}

// Every thread count gives, bit for bit, what drawing in turn gives, and
// leaves the stream where drawing in turn leaves it; the status line shows
// the same steps.
TEST(RegionalPriorConversion, ThreadsGiveWhatDrawingInTurnGives) {
    std::array<double, 3> mean;
    Matrix3 matrix;
    fixturePrior(mean, matrix);
    engine::reseedUniformStream(20240611, 777);
    const Conversion inTurn = convertedInTurn(mean, matrix, 60, 400);
    ASSERT_TRUE(inTurn.ok);
    for (int threads : {1, 3, 8}) {
        const ScopedValue<int> knob(engine::detail::samplingThreads, threads);
        ScopedEngineSeam seam;
        engine::reseedUniformStream(20240611, 777);
        const Conversion c = converted(mean, matrix, 60, 400);
        ASSERT_TRUE(c.ok) << c.message;
        EXPECT_EQ(c.mean, inTurn.mean) << threads << " threads";
        EXPECT_EQ(c.matrix, inTurn.matrix) << threads << " threads";
        expectSameStream(c.after, inTurn.after, threads);
        // 0 first, then round(100 r / 60) for each r that raises it.
        std::vector<int> shown;
        for (const auto& call : seam.calls()) {
            EXPECT_EQ(call.text, "Importing GEV parameters from ARR RFFE");
            shown.push_back(call.progress);
        }
        std::vector<int> expected{0};
        for (int r = 1; r <= 60; ++r) {
            const int p = static_cast<int>(std::lround(100.0 * r / 60));
            if (p > expected.back()) expected.push_back(p);
        }
        EXPECT_EQ(shown, expected) << threads << " threads";
    }
}

// A regional prior of almost no spread converts to the GEV that L moments fit
// to its own flows; the series' sampling leaves about 1% on location and
// scale and 0.01 on the shape (Wang's cubic for the shape adds less).
TEST(RegionalPriorConversion, NarrowPriorGivesTheGevOfItsFlows) {
    ScopedEngineSeam seam;
    std::array<double, 3> mean{3.812, 1.105, -0.352};
    Matrix3 matrix{{{1e-7, 0, 0}, {0, 1e-7, 0}, {0, 0, 1e-7}}};
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    const Conversion c = converted(mean, matrix, 100, 4000);
    ASSERT_TRUE(c.ok) << c.message;
    // tools/reference/regional_prior_gev.py (SciPy 1.10), Hosking's exact GEV fit.
    EXPECT_WITHIN(c.mean[0], 36.5187397188921, (testing_support::Tolerance{0, 0.01}), "location");
    EXPECT_WITHIN(c.mean[1], 36.98897084796244, (testing_support::Tolerance{0, 0.01}), "scale");
    EXPECT_WITHIN(c.mean[2], -0.35650126111586933, (testing_support::Tolerance{0.01, 0}), "shape");
    // Standard deviations on the diagonal, correlations in both triangles.
    EXPECT_GT(c.matrix[0][0], 0.0);
    EXPECT_EQ(c.matrix[1][0], c.matrix[0][1]);
    EXPECT_EQ(c.matrix[2][1], c.matrix[1][2]);
    EXPECT_LT(std::fabs(c.matrix[2][0]), 1.0);
}

// Correlations of 0 come back as the simulation makes them, and a second
// conversion continues the stream, so it differs.
TEST(RegionalPriorConversion, ContinuesTheStream) {
    ScopedEngineSeam seam;
    std::array<double, 3> mean{3.812, 1.105, -0.352};
    Matrix3 matrix{{{0.5, 0, 0}, {0, 0.08, 0}, {0, 0, 0.09}}};
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    const Conversion first = converted(mean, matrix, 30, 300);
    const Conversion second = converted(mean, matrix, 30, 300);
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_NE(first.mean, second.mean);
    EXPECT_NE(first.matrix[1][0], 0.0);
}

// A regional covariance that is not positive definite (or beyond a double)
// is refused before anything is drawn; a series whose GEV fit fails fails the
// conversion where drawing in turn fails it.
TEST(RegionalPriorConversion, RefusalsAndFailedFits) {
    const std::string refused =
        "The regional prior cannot be converted to GEV: its standard deviations must be above 0 "
        "and its correlations positive definite.";
    struct Case {
        std::array<double, 3> mean;
        Matrix3 matrix;
        std::string message;
        const char* why;
    };
    const Case cases[] = {
        {{3.8, 1.1, -0.3},
         {{{0.5, 0, 0}, {-0.3, 0.0, 0}, {0.1, -0.2, 0.08}}},
         refused,
         "a standard deviation of 0"},
        {{3.8, 1.1, -0.3},
         {{{0.5, 0, 0}, {0.9, 0.08, 0}, {0.9, -0.9, 0.08}}},
         refused,
         "correlations that are not positive definite"},
        {{1.0, 6.0, 2.0},
         {{{0.01, 0, 0}, {0, 0.01, 0}, {0, 0, 0.01}}},
         "Error importing ARR RFFE to GEV",
         "a GEV shape of -1 or less"},
        {{3.8, 1.1, -0.3},
         {{{1e200, 0, 0}, {0, 0.08, 0}, {0, 0, 0.08}}},
         refused,
         "a variance beyond the range of a double, with the traps on"},
    };
    for (const Case& c : cases) {
        ScopedEngineSeam seam;
        engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
        const Conversion threaded = converted(c.mean, c.matrix, 20, 400);
        EXPECT_FALSE(threaded.ok) << c.why;
        EXPECT_EQ(threaded.message, c.message) << c.why;
        if (c.message == refused) {
            EXPECT_TRUE(seam.calls().empty()) << c.why;
            expectSameStream(threaded.after, {engine::kRunSeed1, engine::kRunSeed2}, 0);
        } else {
            engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
            const Conversion inTurn = convertedInTurn(c.mean, c.matrix, 20, 400);
            EXPECT_FALSE(inTurn.ok) << c.why;
            expectSameStream(threaded.after, inTurn.after, 0);
        }
    }
}

// A regional prior whose standard deviation lies far below 0 draws none
// above 0: the conversion fails after 1000 draws in a row, the stream left
// just after them (three uniforms a draw), instead of drawing for ever.
TEST(RegionalPriorConversion, ASdThatIsNeverAbove0FailsTheConversion) {
    // In a child with a deadline: the conversion that never ends fails the test.
    const auto answer = testing_support::answerWithin(std::chrono::seconds(60), [] {
        ScopedEngineSeam seam;
        engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
        const Conversion c =
            converted({3.8, -1.0, -0.3}, {{{0.5, 0, 0}, {0, 0.01, 0}, {0, 0, 0.08}}}, 20, 400);
        const engine::UniformStreamState expected =
            engine::uniformStreamAhead({engine::kRunSeed1, engine::kRunSeed2}, 3 * 1000 + 3);
        return std::string(c.ok ? "converted" : c.message) +
               (c.after.s1 == expected.s1 && c.after.s2 == expected.s2 ? "; stream after 1001 draws"
                                                                       : "; stream elsewhere");
    });
    ASSERT_TRUE(answer.has_value()) << "no end within 60 s";
    EXPECT_EQ(*answer,
              "The regional prior cannot be converted to GEV: 1000 draws in a row of its standard "
              "deviation were 0 or less.; stream after 1001 draws");
}

}  // namespace
