#include "engine/importance_sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/scoped_value.h"
#include "engine/analysis_data.h"
#include "engine/log_posterior.h"
#include "engine/posterior.h"
#include "engine/posterior_state.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/real_sort.h"
#include "engine/refined_proposal.h"
#include "engine/report_checks.h"
#include "engine/result_file.h"
#include "engine/search_setup.h"
#include "engine/shared_work.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/numeric_check.h"
#include "engine/support/seam_recorder.h"
#include "textio/fixed_format.h"
#include "textio/free_format.h"

namespace {

using POSTERIORMOD::ld;
using POSTERIORMOD::posteriorApproximation;
using POSTERIORMOD::returnPeriodColumns;
using testing_support::loadBayesFixture;
using testing_support::ScopedEngineSeam;

int parameterCounts[5] = {2, 3, 2, 3, 3};

// Student t distribution function for an integer number of degrees of
// freedom, by the finite series of Abramowitz and Stegun 26.7.3 and 26.7.4.
double studentT(double t, int nu) {
    const double pi = 3.141592653589793;
    const double theta = std::atan(t / std::sqrt(static_cast<double>(nu)));
    const double c2 = std::cos(theta) * std::cos(theta);
    double a;
    if (nu % 2 == 1) {
        double sum = 0;
        if (nu > 1) {
            double term = std::cos(theta);
            sum = term;
            for (int k = 3; k <= nu - 2; k += 2) {
                term *= (k - 1.0) / k * c2;
                sum += term;
            }
        }
        a = 2.0 / pi * (theta + std::sin(theta) * sum);
    } else {
        double term = 1, sum = 1;
        for (int k = 2; k <= nu - 2; k += 2) {
            term *= (k - 1.0) / k * c2;
            sum += term;
        }
        a = std::sin(theta) * sum;
    }
    return 0.5 * (1.0 + a);
}

TEST(ImportanceSampling, StudentTSeriesMatchesSciPy) {
    // tools/reference/lognormal_predictive.py, scipy.stats.t.cdf(t, 49).
    const double cases[][2] = {{-2.5, 0.007907894423590045},
                               {-1.0, 0.16111170297533778},
                               {0.3, 0.6172769051079856},
                               {1.7, 0.9522644575794107},
                               {3.2, 0.9987939882024436}};
    for (const auto& c : cases) EXPECT_NEAR(studentT(c[0], 49), c[1], 1e-14) << c[0];
}

TEST(ImportanceSampling, SampleRecordLayout) {
    const double x[3] = {4.8314589625443976, -0.6931471805599453, 0.0};
    EXPECT_EQ(formatSampleRecord(0.123456789, x, 3),
              "  0.1234568E+00  0.4831459E+01 -0.6931472E+00  0.0000000E+00");
    // Three-digit exponents drop the E; zero weights are written.
    const double y[1] = {-1.5e-154};
    EXPECT_EQ(formatSampleRecord(1e-154, y, 1), "  0.1000000-153 -0.1500000-153");
    EXPECT_EQ(formatSampleRecord(0.0, y, 1), "  0.0000000E+00 -0.1500000-153");
    // Ten fields to a line.
    const double ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::string record = formatSampleRecord(0.5, ten, 10);
    EXPECT_EQ(record.find('\n'), 150u);
    EXPECT_EQ(record.substr(151), "  0.1000000E+02");
    // A value that is not finite is written as gfortran writes it, never as
    // digits ("0.inf0000E+00").
    const double odd[2] = {-std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(formatSampleRecord(std::numeric_limits<double>::infinity(), odd, 2),
              "       Infinity      -Infinity            NaN");
}

TEST(ImportanceSampling, RealSortCarriesTheCompanion) {
    const float original[] = {3, 1, 4, 1, 5, 9, 2, 6};
    float values[8];
    std::copy(original, original + 8, values);
    float companion[] = {0, 1, 2, 3, 4, 5, 6, 7};
    REALSORT(values, companion, 1, 8, 1);
    const float descending[] = {9, 6, 5, 4, 3, 2, 1, 1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(values[i], descending[i]);
        const int from = static_cast<int>(companion[i]);
        EXPECT_EQ(original[from], values[i]) << "companion moved with its value";
    }
    float ascending[] = {2, -1, 0.5f};
    float untouched[] = {7, 8, 9};
    REALSORT(ascending, untouched, 0, 3, 2);
    EXPECT_EQ(ascending[0], -1);
    EXPECT_EQ(ascending[2], 2);
    EXPECT_EQ(untouched[0], 7) << "carry 0 leaves the companion";
}

// The Shell sort as written: gaps 2^j - 1, exchanges backwards while out of
// order, equal values never exchanged.
void shellSortAsWritten(std::vector<float>& v, std::vector<float>& c) {
    const int n = static_cast<int>(v.size());
    int m = 1;
    while (m <= n) m *= 2;
    for (int gap = m / 2 - 1; gap > 0; gap /= 2)
        for (int i = 0; i + gap < n; ++i)
            for (int j = i; j >= 0 && v[j] < v[j + gap]; j -= gap) {
                std::swap(v[j], v[j + gap]);
                std::swap(c[j], c[j + gap]);
            }
}

// Columns like the sampler's: quantiles with ties (zero-weight samples at 0,
// values rounded to a few digits) and weights of which some are 0.
struct Column {
    std::vector<float> values, weights;
};

Column makeColumn(int n, unsigned seed, double zeroWeightShare, float rounding) {
    Column c;
    unsigned state = seed;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return (state >> 8) / 16777216.0;
    };
    for (int i = 0; i < n; ++i) {
        const bool zeroWeight = next() < zeroWeightShare;
        // rounding 0: every weighted value distinct (a permutation of 1..n).
        const float v = zeroWeight ? 0.0f
                        : rounding > 0
                            ? std::round(static_cast<float>(100.0 * next()) / rounding) * rounding
                            : static_cast<float>(1 + (i * 7919) % n);
        c.values.push_back(v);
        c.weights.push_back(zeroWeight ? 0.0f : static_cast<float>(next() / n));
    }
    return c;
}

TEST(ImportanceSampling, RealSortIsTheShellSortAsWritten) {
    for (unsigned seed : {1u, 2u, 3u}) {
        Column a = makeColumn(5000, seed, 0.2, 1.0f);  // many ties
        Column b = a;
        REALSORT(a.values.data(), a.weights.data(), 1, 5000, 1);
        shellSortAsWritten(b.values, b.weights);
        EXPECT_EQ(a.values, b.values);
        EXPECT_EQ(a.weights, b.weights) << "equal values end in the same order";
    }
}

// The ranked form of REALSORT against the exchanges as written, both
// directions, for sizes about the powers of two, the largest ranked column
// and the first one past it, and values with every kind of tie: all equal,
// two values, rounded values, -0 beside +0, infinities. The companion is the
// element's index, so the whole permutation is compared. Both forms tell a
// bar of each of the exchanges' passes as it ends, as many as
// realSortPasses says.
TEST(ImportanceSampling, RealSortGivesTheExchangesPermutation) {
    auto reference = [](std::vector<float>& v, std::vector<float>& c, bool descending) {
        const int n = static_cast<int>(v.size());
        int m = 1, passes = 0;
        while (m <= n) m *= 2;
        for (int gap = m / 2 - 1; gap > 0; gap /= 2, ++passes)
            for (int i = 0; i + gap < n; ++i)
                for (int j = i; j >= 0 && (descending ? v[j] < v[j + gap] : v[j] > v[j + gap]);
                     j -= gap) {
                    std::swap(v[j], v[j + gap]);
                    std::swap(c[j], c[j + gap]);
                }
        return passes;
    };
    const float inf = std::numeric_limits<float>::infinity();
    unsigned state = 7;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return (state >> 8) / 16777216.0;
    };
    // kind: 0 all equal, 1 two values, 2 rounded to 40 levels, 3 distinct,
    // 4 zeros of both signs among rounded values, 5 infinities and negatives.
    auto value = [&](int kind, int i) -> float {
        const double u = next();
        switch (kind) {
            case 0:
                return 0.25f;
            case 1:
                return u < 0.5 ? 1.0f : 2.0f;
            case 2:
                return static_cast<float>(std::round(u * 40.0) / 40.0);
            case 3:
                return static_cast<float>(i) * 0.5f - static_cast<float>(u);
            case 4:
                return u < 0.2 ? 0.0f : u < 0.4 ? -0.0f : static_cast<float>(std::round(u * 9.0));
            default:
                return u < 0.1   ? inf
                       : u < 0.2 ? -inf
                                 : static_cast<float>(std::round(u * 6.0) - 3.0);
        }
    };
    for (int n : {1, 2, 3, 4, 7, 8, 9, 100, 1023, 1024, 1025, 5000, 65536, 65537}) {
        for (int kind = 0; kind < 6; ++kind) {
            if (n > 5000 && kind != 2) continue;  // the large sizes once, with many ties
            for (int direction : {1, 2}) {
                std::vector<float> v(static_cast<std::size_t>(n)), c(v.size());
                for (int i = 0; i < n; ++i) {
                    v[i] = value(kind, i);
                    c[i] = static_cast<float>(i);
                }
                std::vector<float> rv = v, rc = c;
                const int passes = reference(rv, rc, direction == 1);
                int told = 0;
                REALSORT(v.data(), c.data(), 1, n, direction, [&] { ++told; });
                ASSERT_EQ(c, rc) << "n " << n << ", kind " << kind << ", direction " << direction;
                EXPECT_EQ(told, passes) << "n " << n;
                EXPECT_EQ(realSortPasses(n), passes) << "n " << n;
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(std::signbit(v[i]), std::signbit(rv[i]))
                        << "the sign of a zero moves with it";
                std::vector<float> untouched(v.size(), 3.0f);
                std::vector<float> w = rv;
                std::reverse(w.begin(), w.end());
                REALSORT(w.data(), untouched.data(), 0, n, direction);
                EXPECT_EQ(untouched, std::vector<float>(v.size(), 3.0f)) << "carry 0";
            }
        }
    }
}

TEST(ImportanceSampling, SampleRecordsAreTheWritersE15Fields) {
    // The record formatter against the fixed-format writer over magnitudes
    // from 1e-300 to 1e300, both signs, ties of the rounding included.
    unsigned state = 99;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        const double mantissa = 1.0 + (state >> 8) / 16777216.0 * 9.0;
        const int exponent = static_cast<int>(state % 601) - 300;
        double x[2] = {mantissa * std::pow(10.0, exponent), -0.15 * std::pow(10.0, exponent % 5)};
        if (i % 7 == 0) x[0] = std::round(x[0] * 1e7) / 1e7 + 0.5e-7;  // a decimal tie
        const double w = i % 3 == 0 ? 0.0 : std::ldexp(1.0, static_cast<int>(state % 200) - 100);
        EXPECT_EQ(formatSampleRecord(w, x, 2), textio::format("(10E15.7)", {w, x[0], x[1]}))
            << x[0];
    }
}

// Sets the approximation to N(mode, diag(variances)) without a Hessian.
void setApproximation(const std::vector<double>& mode, const std::vector<double>& variances) {
    auto& pa = posteriorApproximation;
    pa.covariance.fill(0.0);
    for (std::size_t i = 0; i < variances.size(); ++i) pa.covariance[i + i * ld] = variances[i];
    for (std::size_t i = 0; i < mode.size(); ++i) pa.mode[i] = mode[i];
}

struct Outcome {
    int status = -9;
    std::string message = "OK";
    bool limitsWanted = true;
};

double logPosteriorAt(std::vector<double> theta) {
    double f = 0;
    bool ok = true;
    GET_LIKE(static_cast<int>(theta.size()), theta.data(), f, ok);
    return -f;
}

Outcome sample(const std::vector<double>& mode, int nsample, double logPosteriorAtMode,
               const std::string& sampleFile = "") {
    Outcome o;
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    std::optional<engine_run::ResultFile> file;
    GETEXPLIKE(nsample, mode.data(), static_cast<int>(mode.size()), 2.5, 0.75,
               CONSTANTSMOD::returnPeriods.data(), 24, 1.00001, logPosteriorAtMode, sampleFile,
               NIVRACONMOD::WindowedSums::Smooth, o.limitsWanted, o.status, o.message, file);
    // A run commits the sample file with its report; here it stands alone.
    if (file && o.status == 0) {
        EXPECT_TRUE(file->commit()) << file->failureReason();
    }
    return o;
}

// Log-normal without prior (flat in m and ln s): the posterior predictive of
// ln q is Student t with n - 1 degrees of freedom, centre ybar and scale
// S sqrt(1 + 1/n); the 90 % limits of ln q_p are ybar + (S / sqrt(n)) t with t
// the 5 % and 95 % points of the noncentral t (n - 1, z_p sqrt(n)).
// Frozen by tools/reference/lognormal_predictive.py (SciPy 1.10).
// The closed form's expected probabilities and 90 % limits against the
// sample's (bayes_lognormal50.nvd, 20000 samples), within the Monte Carlo
// error of the Hessian's sample times noise.
void expectLogNormalClosedForm(double noise = 1.0) {
    const int n = 50;
    const double ybar = 4.8314589625443976, S = 0.5093136034825707;
    const auto& col = returnPeriodColumns;
    for (int k = 0; k < 24; ++k) {
        const double flood = col.QuantileAtPosteriorMean[k];
        const double expected =
            studentT((std::log(flood) - ybar) / (S * std::sqrt(1.0 + 1.0 / n)), n - 1);
        EXPECT_NEAR(col.ExpectedProbability[k], expected, 1e-3 * noise)
            << "1 in " << CONSTANTSMOD::returnPeriods[k] << ": Monte Carlo error of 20000 samples";
    }
    // 1 in Y, lower and upper limit (flow units).
    const double limits[][3] = {
        {1.01, 29.11744292459106, 46.69631503583043},
        {1.1, 52.56199808133909, 73.49252179346257},
        {1.25, 69.93409822600711, 92.75745855084787},
        {1.5, 88.08923682416295, 113.43314117171214},
        {1.75, 100.98153001019543, 128.8273776273779},
        {2, 111.12999649971103, 141.48833413210346},
        {3, 138.61555727394202, 178.4962458947951},
        {5, 169.51303240193064, 224.83450099029542},
        {10, 208.67757371698318, 289.9091300407179},
        {20, 246.78910937559272, 358.9518300325865},
        {50, 297.2625425105821, 457.7093988974754},
        {100, 336.15572379820225, 538.7993897295445},
        {200, 375.98413951204634, 625.891149022554},
        {500, 430.38851830674685, 750.9250620116437},
        {1000, 473.04764028488745, 853.5048265419955},
        {2000, 517.1219635789516, 963.398471716566},
        {5000, 577.7086460428503, 1120.5540866674723},
        {10000, 625.3988677261915, 1248.9349491817954},
        {20000, 674.7679398412293, 1385.943418965256},
        {50000, 742.7181055644601, 1581.0063890606668},
        {100000, 796.2336534273325, 1739.667777161992},
        {200000, 851.6359152554209, 1908.381747757812},
        {500000, 927.868745819075, 2147.6161284738077},
        {1000000, 987.8764744186619, 2341.459063424532},
    };
    for (int k = 0; k < 24; ++k) {
        // The Monte Carlo standard error of a weighted 5 % or 95 % point is
        // about 0.15 % of the limit near the median and 0.35 % beyond 1 in
        // 1000, where the quantile's posterior is wider.
        const double tolerance = (limits[k][0] <= 1000 ? 0.005 : 0.01) * noise;
        EXPECT_NEAR(col.LowerQuantileLimit[k], limits[k][1], tolerance * limits[k][1])
            << "1 in " << limits[k][0];
        EXPECT_NEAR(col.UpperQuantileLimit[k], limits[k][2], tolerance * limits[k][2])
            << "1 in " << limits[k][0];
    }
}

const std::vector<double> logNormal50Mode{4.8314589625443976,
                                          std::log(0.5093136034825707 * std::sqrt(49.0 / 50.0))};

// bayes_lognormal50.nvd with the Hessian's approximation at its mode.
void approximateLogNormal50() {
    ASSERT_TRUE(loadBayesFixture("bayes_lognormal50.nvd"));
    int status = 0;
    std::string message = "OK";
    COVARIANCE(logNormal50Mode.data(), 2, parameterCounts, status, message);
    ASSERT_EQ(status, 0);
}

TEST(ImportanceSampling, LogNormalAgreesWithTheClosedForm) {
    ScopedEngineSeam seam;
    ASSERT_NO_FATAL_FAILURE(approximateLogNormal50());
    const std::vector<double>& mode = logNormal50Mode;
    const Outcome o = sample(mode, 20000, logPosteriorAt(mode));
    ASSERT_EQ(o.status, 0) << o.message;
    EXPECT_EQ(POSTERIORMOD::samplingSummary.proposal, POSTERIORMOD::ProposalSource::Hessian);
    EXPECT_EQ(POSTERIORMOD::samplingSummary.passes, 1);
    expectLogNormalClosedForm();
}

// A proposal a tenth as wide as the posterior (as the curvature at a mode on
// a wall or in a skewed posterior can give) puts its weight in few draws,
// whose limits are far too narrow; the refitted proposal reaches the closed
// form.
TEST(ImportanceSampling, ARefinedProposalReachesTheClosedForm) {
    ScopedEngineSeam seam;
    ASSERT_NO_FATAL_FAILURE(approximateLogNormal50());
    const std::vector<double>& mode = logNormal50Mode;
    for (double& c : posteriorApproximation.covariance) c *= 0.01;
    const Outcome o = sample(mode, 20000, logPosteriorAt(mode));
    ASSERT_EQ(o.status, 0) << o.message;
    const auto& summary = POSTERIORMOD::samplingSummary;
    EXPECT_GT(summary.passes, 1);
    EXPECT_EQ(summary.proposal, POSTERIORMOD::ProposalSource::Refined);
    EXPECT_GT(summary.effectiveSize, 5000);
    // The refined sample's effective size is two thirds of the Hessian's.
    expectLogNormalClosedForm(3.0);
}

// The refined sample is every refined pass's draws, each weighted by the
// posterior over the mixture of all the refined passes' proposals: the mean
// weight then estimates the posterior's normalising constant over its value
// at the mode, Z / exp(l-hat), whatever the proposals. A pass's proposal left
// out of the mixture, or a pass's draws left out of the sample, would make it
// too large or too small. The sample file holds those draws with those
// weights, as the results have them. bayes_lognormal50 with the Hessian's
// approximation a tenth as wide: ln Z = -281.36721636203475
// (tools/reference/lognormal_predictive.py), the mean weight's Monte Carlo
// error about 1 % at this effective size.
TEST(ImportanceSampling, ARefinedSampleWeighsEveryPassDrawAsTheMixtureOfAll) {
    ScopedEngineSeam seam;
    ASSERT_NO_FATAL_FAILURE(approximateLogNormal50());
    const std::vector<double>& mode = logNormal50Mode;
    for (double& c : posteriorApproximation.covariance) c *= 0.01;
    const double logPosteriorAtMode = logPosteriorAt(mode);
    const std::string path = ::testing::TempDir() + "refined_samples.txt";
    const Outcome o = sample(mode, 20000, logPosteriorAtMode, path);
    ASSERT_EQ(o.status, 0) << o.message;
    ASSERT_EQ(POSTERIORMOD::samplingSummary.proposal, POSTERIORMOD::ProposalSource::Refined);

    std::ifstream in(path);
    textio::FreeFormatReader reader(in);
    int npar = 0, count = 0;
    ASSERT_EQ(reader.read({&npar, &count}), textio::FreeFormatReader::Status::Ok);
    ASSERT_EQ(count, 20000);
    double sum = 0, sumSquares = 0, mean[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        double w = -1, x[2];
        ASSERT_EQ(reader.read({&w, &x[0], &x[1]}), textio::FreeFormatReader::Status::Ok) << i;
        sum += w;
        sumSquares += w * w;
        mean[0] += w * x[0];
        mean[1] += w * x[1];
    }
    const double logZ = -281.36721636203475;
    EXPECT_NEAR(sum / count, std::exp(logZ - logPosteriorAtMode),
                0.03 * std::exp(logZ - logPosteriorAtMode));
    EXPECT_NEAR(sum * sum / sumSquares, POSTERIORMOD::samplingSummary.effectiveSize,
                1e-5 * POSTERIORMOD::samplingSummary.effectiveSize);
    // Seven digits in the file.
    EXPECT_NEAR(mean[0] / sum, POSTERIORMOD::PosteriorMean[0], 1e-6);
    EXPECT_NEAR(mean[1] / sum, POSTERIORMOD::PosteriorMean[1], 1e-6);
}

// The refined passes' log-posteriors and weights are worked out side by side,
// the chains' draws each from a stretch of the stream of its own: the results
// and the status line are those of one thread.
TEST(ImportanceSampling, ARefinedSampleDoesNotDependOnTheThreadCount) {
    struct Run {
        POSTERIORMOD::ReturnPeriodColumns columns;
        std::array<double, POSTERIORMOD::ld> mean;
        std::vector<std::string> texts;
        bool penalties;
    };
    auto run = [&](int threads) {
        ScopedEngineSeam seam;
        approximateLogNormal50();
        for (double& c : posteriorApproximation.covariance) c *= 0.01;
        const testing_support::ScopedValue<int> threadCount(engine::detail::samplingThreads,
                                                            threads);
        const Outcome o = sample(logNormal50Mode, 5000, logPosteriorAt(logNormal50Mode));
        EXPECT_EQ(o.status, 0) << o.message;
        EXPECT_EQ(POSTERIORMOD::samplingSummary.proposal, POSTERIORMOD::ProposalSource::Refined);
        Run r{returnPeriodColumns, POSTERIORMOD::PosteriorMean, {},
              POSTERIORMOD::samplingSummary.lastDrawPenalised};
        r.texts = testing_support::statusLineShown(seam.calls());
        return r;
    };
    const Run one = run(1);
    for (int threads : {2, 3, 8}) {
        const Run other = run(threads);
        EXPECT_EQ(other.mean, one.mean) << threads;
        EXPECT_EQ(other.columns.LowerQuantileLimit, one.columns.LowerQuantileLimit) << threads;
        EXPECT_EQ(other.columns.UpperQuantileLimit, one.columns.UpperQuantileLimit) << threads;
        EXPECT_EQ(other.columns.ExpectedProbability, one.columns.ExpectedProbability) << threads;
        EXPECT_EQ(other.columns.QuantileAtPosteriorMean, one.columns.QuantileAtPosteriorMean)
            << threads;
        EXPECT_EQ(other.texts, one.texts) << "the status line stays with the caller";
        EXPECT_EQ(other.penalties, one.penalties) << threads;
    }
}

// A refitted proposal reaches past the draws it is fitted to: its parts'
// covariances are twice theirs (the draws understate a tail they reached in
// few draws), its first part a Student t of 4 degrees of freedom about their
// mean, a quarter of the draws. Draws of two clusters, each a square of side
// 2 about (-3, 0) and (3, 0): the parts fitted to them share the other three
// quarters, those about each cluster half of them, and taken together have
// the cluster's mean and twice its covariance (1/3 per coordinate, a
// hundredth of the draws' own covariance added).
TEST(ImportanceSampling, ARefittedProposalIsTwiceAsWideAsItsDraws) {
    std::vector<std::array<double, 2>> points;
    for (int cluster : {-1, 1})
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                points.push_back({3.0 * cluster - 1.0 + (i + 0.5) / 20.0, -1.0 + (j + 0.5) / 20.0});
    std::vector<const double*> x;
    for (const auto& p : points) x.push_back(p.data());
    const std::vector<double> w(x.size(), 1.0);
    // The draws' own moments: mean 0, variances 9 + 1/3 and 1/3 less the grid's
    // rounding: (1/3)(1 - 1/1600).
    const double v = (1.0 - 1.0 / 1600.0) / 3.0;
    std::array<double, ld> centre{};
    std::array<double, ld * ld> covariance{};
    covariance[0] = 9.0 + v;
    covariance[1 + ld] = v;
    const auto parts = engine::detail::refittedProposal(2, centre, covariance, x, w);
    ASSERT_GE(parts.size(), 3u);
    EXPECT_EQ(parts[0].dof, 4);
    EXPECT_DOUBLE_EQ(parts[0].share, 0.25);
    EXPECT_DOUBLE_EQ(parts[0].covariance[0], 2.0 * covariance[0]);
    EXPECT_DOUBLE_EQ(parts[0].covariance[1 + ld], 2.0 * covariance[1 + ld]);
    double share = 0;
    for (std::size_t c = 1; c < parts.size(); ++c) share += parts[c].share;
    EXPECT_NEAR(share, 0.75, 1e-12);
    // The parts about each cluster, taken together (the fit may split one).
    for (double side : {-3.0, 3.0}) {
        SCOPED_TRACE(side);
        double mass = 0, mean[2] = {0, 0}, second[2] = {0, 0};
        for (std::size_t c = 1; c < parts.size(); ++c) {
            const auto& p = parts[c];
            if (std::fabs(p.centre[0] - side) > 1.5) continue;
            mass += p.share;
            for (int a = 0; a < 2; ++a) {
                mean[a] += p.share * p.centre[a];
                second[a] += p.share * (p.covariance[a + a * ld] / 2.0 + p.centre[a] * p.centre[a]);
            }
        }
        EXPECT_NEAR(mass, 0.375, 0.01);
        for (int a = 0; a < 2; ++a) {
            mean[a] /= mass;
            second[a] = second[a] / mass - mean[a] * mean[a];
        }
        EXPECT_NEAR(mean[0], side, 0.05);
        EXPECT_NEAR(mean[1], 0.0, 0.05);
        EXPECT_NEAR(second[0], v + 0.01 * covariance[0], 0.02);
        EXPECT_NEAR(second[1], v + 0.01 * v, 0.02);
    }
}

TEST(ImportanceSampling, SampleFileRecords) {
    ASSERT_TRUE(loadBayesFixture("bayes_portpirie.nvd"));
    ScopedEngineSeam seam;
    const std::vector<double> mode{3.87475133, std::log(0.19804888), 0.05011658};
    int status = 0;
    std::string message = "OK";
    COVARIANCE(mode.data(), 3, parameterCounts, status, message);
    ASSERT_EQ(status, 0);
    double fMode = 0;
    bool ok = true;
    std::vector<double> m = mode;
    GET_LIKE(3, m.data(), fMode, ok);
    const std::string path = ::testing::TempDir() + "bayes_samples.txt";
    const Outcome o = sample(mode, 2000, -fMode, path);
    ASSERT_EQ(o.status, 0) << o.message;

    std::ifstream in(path);
    textio::FreeFormatReader reader(in);
    int npar = 0, count = 0;
    ASSERT_EQ(reader.read({&npar, &count}), textio::FreeFormatReader::Status::Ok);
    EXPECT_EQ(npar, 3);
    EXPECT_EQ(count, 2000);
    int zeroWeights = 0;
    double weightSum = 0, meanShape = 0;
    for (int i = 0; i < count; ++i) {
        double w = -1, x[3];
        ASSERT_EQ(reader.read({&w, &x[0], &x[1], &x[2]}), textio::FreeFormatReader::Status::Ok)
            << i;
        EXPECT_GE(w, 0.0);
        if (w == 0) ++zeroWeights;
        weightSum += w;
        meanShape += w * x[2];
    }
    std::string rest;
    EXPECT_FALSE(reader.readRecord(rest)) << "one record per sample";
    // The wide component proposes shapes whose upper bound lies below the
    // largest sea level: weight 0, written all the same.
    EXPECT_GT(zeroWeights, 0);
    EXPECT_NEAR(meanShape / weightSum, POSTERIORMOD::PosteriorMean[2], 1e-6);

    // Every record is 15-wide fields.
    std::ifstream raw(path);
    std::string line;
    std::getline(raw, line);
    while (std::getline(raw, line)) ASSERT_EQ(line.size(), 60u) << line;
}

// The sample tells the report whether its last draw is infeasible (f = 1e10,
// weight 0), as GET_LIKE's PenaltyFlag does for the vector it evaluates:
// Port Pirie as a GEV, whose wide component proposes shapes whose upper bound
// lies below the largest sea level. The last draw of each sample read back
// from its file, in counts that leave the first sample (2000 to 2009 draws)
// and in counts that refine it (140 to 159), each of which has last draws
// of both kinds.
TEST(ImportanceSampling, TheSampleSaysWhetherItsLastDrawIsInfeasible) {
    ASSERT_TRUE(loadBayesFixture("bayes_portpirie.nvd"));
    ScopedEngineSeam seam;
    const std::vector<double> mode{3.87475133, std::log(0.19804888), 0.05011658};
    const std::string path = ::testing::TempDir() + "last_draw_samples.txt";
    struct Counts {
        int first, last;
        POSTERIORMOD::ProposalSource proposal;
    };
    for (const Counts& c : {Counts{2000, 2009, POSTERIORMOD::ProposalSource::Hessian},
                            Counts{140, 159, POSTERIORMOD::ProposalSource::Refined}}) {
        int seen[2] = {0, 0};
        for (int nsample = c.first; nsample <= c.last; ++nsample) {
            SCOPED_TRACE(nsample);
            // The sampling leaves its own covariance in the approximation.
            int status = 0;
            std::string message = "OK";
            COVARIANCE(mode.data(), 3, parameterCounts, status, message);
            ASSERT_EQ(status, 0);
            const Outcome o = sample(mode, nsample, logPosteriorAt(mode), path);
            ASSERT_EQ(o.status, 0) << o.message;
            ASSERT_EQ(POSTERIORMOD::samplingSummary.proposal, c.proposal);
            std::ifstream in(path);
            textio::FreeFormatReader reader(in);
            int npar = 0, count = 0;
            ASSERT_EQ(reader.read({&npar, &count}), textio::FreeFormatReader::Status::Ok);
            double w = -1, x[3] = {};
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(reader.read({&w, &x[0], &x[1], &x[2]}),
                          textio::FreeFormatReader::Status::Ok);
            double f = 0;
            bool ok = true;
            GET_LIKE(3, x, f, ok);
            const bool infeasible = ok && f == NIVRACONMOD::infeasibleObjective;
            EXPECT_EQ(POSTERIORMOD::samplingSummary.lastDrawPenalised, infeasible);
            ++seen[infeasible];
        }
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
    }
}

// The status line of a sample from an approximation near the posterior, and
// of one refined: the exploration, each pass, the quantiles, the expected
// probabilities and the ranking of the limits have their bars, in whole
// percent up to 100, and the check of the soft ranges its text; every call is
// this thread's. (300 draws are too few for groups of draws: no Monte Carlo
// errors are worked out from them.)
TEST(ImportanceSampling, ProgressLines) {
    ASSERT_TRUE(loadBayesFixture("bayes_lognormal.nvd"));
    const std::vector<double> mode{4.7574, -0.7374};
    const std::vector<std::string> bars{"Importance sampling",
                                        "Exploring the posterior",
                                        "Importance sampling from a refined proposal",
                                        "Computing flood quantiles",
                                        "Writing the parameter samples",
                                        "Expected prob",
                                        "Ranking to get confidence limits"};
    const auto isBar = [&](const std::string& text) {
        return std::find(bars.begin(), bars.end(), text) != bars.end();
    };
    // The variance of each parameter, the posterior's about 0.03.
    for (const double variance : {0.03, 0.0003}) {
        SCOPED_TRACE(variance);
        ScopedEngineSeam seam;
        setApproximation(mode, {variance, variance});
        const std::string path = ::testing::TempDir() + "progress_samples.txt";
        ASSERT_EQ(sample(mode, 300, logPosteriorAt(mode), path).status, 0);
        const int passes = POSTERIORMOD::samplingSummary.passes;
        EXPECT_EQ(passes > 1, variance < 0.01);
        std::vector<std::string> expected{"Decomposing covariance matrix",
                                          "Computing precision matrix", "Importance sampling"};
        if (passes > 1) expected.push_back("Exploring the posterior");
        for (int pass = 2; pass <= passes; ++pass)
            expected.push_back("Importance sampling from a refined proposal");
        expected.insert(
            expected.end(),
            {"Computing flood quantiles", "Writing the parameter samples",
             "Checking the soft ranges", "Expected prob", "Ranking to get confidence limits"});
        std::vector<std::string> texts;
        std::vector<int> lastPercent;
        for (const auto& call : seam.calls()) {
            EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.text;
            if (texts.empty() || texts.back() != call.text || call.progress == 0) {
                texts.push_back(call.text);
                lastPercent.push_back(call.progress);
                EXPECT_EQ(call.progress, isBar(call.text) ? 0 : -1) << call.text;
            } else {
                EXPECT_GT(call.progress, lastPercent.back()) << call.text;
                lastPercent.back() = call.progress;
            }
        }
        EXPECT_EQ(texts, expected);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (isBar(texts[i])) {
                EXPECT_EQ(lastPercent[i], 100) << texts[i];
            }
        }
    }
}

TEST(ImportanceSampling, Failures) {
    ASSERT_TRUE(loadBayesFixture("bayes_lognormal.nvd"));
    ScopedEngineSeam seam;
    const std::vector<double> mode{4.8, std::log(0.5)};

    // Correlation 1 - 1e-12: a Cholesky factor exists, the precision matrix not.
    auto& pa = posteriorApproximation;
    setApproximation(mode, {0.01, 0.01});
    pa.covariance[1] = pa.covariance[ld] = 0.01 * (1 - 1e-12);
    Outcome o = sample(mode, 10, 0.0);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, "Failed to invert covariance matrix");

    setApproximation(mode, {0.01, 0.01});
    o = sample(mode, 10, 0.0, "no_such_folder/samples.txt");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, "Error opening no_such_folder/samples.txt: No such file or directory");

    // A log-posterior at the mode far below the samples' makes every weight
    // huge: the mode is none, which the data and the search can bring about
    // (it used to stop the program). The sample file cut short is dropped.
    setApproximation(mode, {0.01, 0.01});
    const std::string path = ::testing::TempDir() + "earlier_samples.txt";
    std::ofstream(path) << "earlier samples\n";
    o = sample(mode, 10, -1e6, path);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, POSTERIORMOD::kWeightAbove1e30);
    // In the first sample that stays the fit's end: only a refined draw
    // moves the mode.
    EXPECT_FALSE(POSTERIORMOD::moreProbableDraw().has_value());
    std::ifstream kept(path);
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "earlier samples");
}

TEST(ImportanceSampling, RejectionsAndZeroWeights) {
    ScopedEngineSeam seam;
    // Generalised Pareto needs a positive scale: a mode at a = -10 with a tiny
    // spread is rejected at every draw, which ends the sampling with a
    // message (it used to stop the program).
    ASSERT_TRUE(loadBayesFixture("bayes_gp.nvd"));
    setApproximation({-10.0, 0.1, 50.0}, {1e-6, 1e-6, 1e-6});
    const Outcome rejected = sample({-10.0, 0.1, 50.0}, 10, 0.0);
    EXPECT_EQ(rejected.status, 1);
    EXPECT_EQ(rejected.message, POSTERIORMOD::kResamplingFailed);

    // A GEV whose upper bound (125) lies below every flow: every sample is
    // outside the support and weighs 0. Nothing can be estimated from that.
    // The earlier sample file stays, as after the run's other failures: the
    // run commits whatever sample file sampling leaves it.
    ASSERT_TRUE(loadBayesFixture("bayes_gev_rating_prior.nvd"));
    setApproximation({100.0, std::log(50.0), 2.0}, {1e-4, 1e-4, 1e-4});
    const std::string path = ::testing::TempDir() + "earlier_zero_weight_samples.txt";
    std::ofstream(path) << "earlier samples\n";
    Outcome o;
    std::optional<engine_run::ResultFile> file;
    const double mode[3] = {100.0, std::log(50.0), 2.0};
    GETEXPLIKE(50, mode, 3, 2.5, 0.75, CONSTANTSMOD::returnPeriods.data(), 24, 1.00001, 0.0, path,
               NIVRACONMOD::WindowedSums::Smooth, o.limitsWanted, o.status, o.message, file);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.message, POSTERIORMOD::kAllWeightsZero);
    EXPECT_FALSE(file.has_value());
    if (file) {
        EXPECT_TRUE(file->commit());
    }
    std::ifstream kept(path);
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "earlier samples");
}

TEST(ImportanceSampling, BlankSampleFileNameWritesNothing) {
    ASSERT_TRUE(loadBayesFixture("bayes_lognormal.nvd"));
    ScopedEngineSeam seam;
    const std::vector<double> mode{4.8, std::log(0.5)};
    setApproximation(mode, {0.01, 0.01});
    const double lhat = logPosteriorAt(mode);
    const Outcome a = sample(mode, 200, lhat, "          ");
    ASSERT_EQ(a.status, 0);
    const auto withoutFile = returnPeriodColumns.LowerQuantileLimit;
    setApproximation(mode, {0.01, 0.01});
    const std::string path = ::testing::TempDir() + "blank_name_check.txt";
    sample(mode, 200, lhat, path);
    EXPECT_EQ(returnPeriodColumns.LowerQuantileLimit, withoutFile)
        << "the file changes nothing else";
}

// The weights' size is arbitrary (flows in other units scale them): a
// log-posterior at the mode raised by 150 makes every weight e^-150 times as
// large, below the least 32-bit number, and lowered by 50 e^50 times. The
// results are those of the weights as they come, within a 32-bit rounding of
// the normalised weights (which can move a limit to the neighbouring sample).
// Before, weights that 32 bits could not hold stopped the program on
// "Importance weight inconsistency".
TEST(ImportanceSampling, WeightsOfAnySizeGiveTheSameResults) {
    ASSERT_TRUE(loadBayesFixture("bayes_lognormal.nvd"));
    ScopedEngineSeam seam;
    const std::vector<double> mode{4.8, std::log(0.5)};
    const double lhat = logPosteriorAt(mode);
    setApproximation(mode, {0.01, 0.01});
    ASSERT_EQ(sample(mode, 2000, lhat).status, 0);
    const auto plain = returnPeriodColumns;
    for (const double shift : {150.0, -50.0}) {
        setApproximation(mode, {0.01, 0.01});
        const Outcome o = sample(mode, 2000, lhat + shift);
        ASSERT_EQ(o.status, 0) << shift << ": " << o.message;
        const auto& c = returnPeriodColumns;
        for (int k = 0; k < 24; ++k) {
            const auto near = [&](double a, double b, double relative, const char* what) {
                EXPECT_NEAR(a, b, relative * std::fabs(b))
                    << what << ", 1 in " << CONSTANTSMOD::returnPeriods[k] << ", shift " << shift;
            };
            near(c.ExpectedQuantile[k], plain.ExpectedQuantile[k], 1e-12, "expected quantile");
            near(c.ExpectedProbability[k], plain.ExpectedProbability[k], 1e-12, "probability");
            near(c.LowerQuantileLimit[k], plain.LowerQuantileLimit[k], 1e-3, "lower limit");
            near(c.UpperQuantileLimit[k], plain.UpperQuantileLimit[k], 1e-3, "upper limit");
            near(c.MeanLog10Quantile[k], plain.MeanLog10Quantile[k], 1e-6, "mean log10");
            near(c.SdLog10Quantile[k], plain.SdLog10Quantile[k], 1e-5, "sd log10");
            near(c.ProbabilityLimits[0][k], plain.ProbabilityLimits[0][k], 1e-3, "lower AEP");
            near(c.ProbabilityLimits[1][k], plain.ProbabilityLimits[1][k], 1e-3, "upper AEP");
        }
    }
}

}  // namespace

TEST(ImportanceSampling, ResultsDoNotDependOnTheThreadCount) {
    ASSERT_TRUE(loadBayesFixture("bayes_portpirie.nvd"));
    const std::vector<double> mode{3.87475133, std::log(0.19804888), 0.05011658};
    double fMode = 0;
    bool ok = true;
    std::vector<double> m = mode;
    GET_LIKE(3, m.data(), fMode, ok);
    struct Run {
        POSTERIORMOD::ReturnPeriodColumns columns;
        std::vector<std::string> texts;
        ModelParameters last;
    };
    auto run = [&](int threads) {
        ScopedEngineSeam seam;
        int status = 0;
        std::string message = "OK";
        COVARIANCE(mode.data(), 3, parameterCounts, status, message);
        EXPECT_EQ(status, 0);
        const testing_support::ScopedValue<int> threadCount(engine::detail::samplingThreads,
                                                            threads);
        const Outcome o = sample(mode, 5000, -fMode);
        EXPECT_EQ(o.status, 0) << o.message;
        Run r{returnPeriodColumns, {}, modelParameters};
        r.texts = testing_support::statusLineShown(seam.calls());
        return r;
    };
    const Run one = run(1);
    for (int threads : {2, 3, 8}) {
        const Run other = run(threads);
        const auto& a = one.columns;
        const auto& b = other.columns;
        EXPECT_EQ(a.LowerQuantileLimit, b.LowerQuantileLimit) << threads;
        EXPECT_EQ(a.UpperQuantileLimit, b.UpperQuantileLimit) << threads;
        EXPECT_EQ(a.MeanLog10Quantile, b.MeanLog10Quantile) << threads;
        EXPECT_EQ(a.SdLog10Quantile, b.SdLog10Quantile) << threads;
        EXPECT_EQ(a.ProbabilityLimits, b.ProbabilityLimits) << threads;
        EXPECT_EQ(a.ExpectedProbability, b.ExpectedProbability) << threads;
        EXPECT_EQ(a.ExpectedQuantile, b.ExpectedQuantile) << threads;
        EXPECT_EQ(a.ExpectedQuantileError, b.ExpectedQuantileError) << threads;
        EXPECT_EQ(a.QuantileAtPosteriorMean, b.QuantileAtPosteriorMean) << threads;
        EXPECT_EQ(other.texts, one.texts) << "the status line stays with the caller";
        EXPECT_EQ(other.last.location, one.last.location) << "set up for the last sample";
        EXPECT_EQ(other.last.scale, one.last.scale);
        EXPECT_EQ(other.last.shape, one.last.shape);
    }
}
