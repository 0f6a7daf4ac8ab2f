#include "engine/importance_sampling.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/log_posterior.h"
#include "engine/matrix_routines.h"
#include "engine/posterior.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/result_file.h"
#include "engine/search_setup.h"
#include "engine/ui_seam.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"

int engine::detail::samplingThreads = 0;

namespace {

// Ew.d of the fixed-format writer for E15.7, without parsing a format for
// every record: the value rounded to 7 significant digits (to_chars rounds
// the exact binary value as printf does), "0." and the digits, then "E" and a
// two-digit exponent, or the sign and three digits without the "E".
void appendE15_7(std::string& out, double v) {
    char buf[32];
    char digits[7] = {'0', '0', '0', '0', '0', '0', '0'};
    int e = 0;
    const bool zero = v == 0.0;
    if (!zero) {
        const auto result =
            std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 6);
        const char* p = buf;
        int k = 0;
        for (; *p != 'e'; ++p)
            if (*p != '.') digits[k++] = *p;
        int exp10 = 0;
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, exp10);
        e = exp10 + 1;
    }
    char field[16];
    int n = 0;
    if (v < 0 && !zero) field[n++] = '-';
    field[n++] = '0';
    field[n++] = '.';
    for (char d : digits) field[n++] = d;
    const int ae = e < 0 ? -e : e;
    if (ae <= 99) {
        field[n++] = 'E';
        field[n++] = e < 0 ? '-' : '+';
    } else {
        field[n++] = e < 0 ? '-' : '+';
        field[n++] = static_cast<char>('0' + ae / 100);
    }
    field[n++] = static_cast<char>('0' + ae / 10 % 10);
    field[n++] = static_cast<char>('0' + ae % 10);
    out.append(static_cast<std::size_t>(15 - n), ' ');
    out.append(field, static_cast<std::size_t>(n));
}

}  // namespace

std::string formatSampleRecord(double weight, const double* x, int n) {
    std::string record;
    record.reserve(static_cast<std::size_t>(n + 2) * 16);
    appendE15_7(record, weight);
    for (int i = 0; i < n; ++i) {
        if ((i + 1) % 10 == 0) record += '\n';
        appendE15_7(record, x[i]);
    }
    return record;
}

namespace {

using POSTERIORMOD::ld;

// Progress in whole percent, computed in 32 bits; shown only when it grows.
struct Progress {
    const char* text;
    int total;
    int lastShown = 0;
    void start() {
        int newBar = engine_seam::progressNewBar;
        MESSAGE1(text, newBar);
    }
    void at(int i) {
        int pct = static_cast<int>(
            std::lround(100.0f * static_cast<float>(i) / static_cast<float>(total)));
        if (pct > lastShown) {
            lastShown = pct;
            MESSAGE1(text, pct);
        }
    }
};

void showText(const char* text) {
    int textOnly = engine_seam::progressTextOnly;
    MESSAGE1(text, textOnly);
}

// Parameter vectors the mixture can propose but the models cannot use.
bool CHKPARFEAS(const double* x, int n, int model, bool zeroFlows) {
    if (zeroFlows) {
        const double p0 = BINTRAN(x[n - 1], 1);
        if (!(p0 > 1e-6 && p0 < 0.99999)) return false;
    }
    if (model == 5 && !(x[0] > 0 && x[2] >= 0)) return false;
    return true;
}

// A flood this close to a bound of the sample's distribution lies on it.
constexpr double boundMargin = 1e-8;

// Non-exceedance probability fixed by the support of the sample's
// distribution, when the flood lies on or beyond a bound.
bool CHKFLOWFEAS(const ModelParameters& mp, int model, double flood, double& p) {
    switch (model) {
        case 2: {
            const double z = LOGE(flood);
            if (mp.gammaRate > 0 && z <= mp.gammaLocation + boundMargin) {
                p = 0;
                return true;
            }
            if (mp.gammaRate < 0 && z >= mp.gammaLocation - boundMargin) {
                p = 1;
                return true;
            }
            return false;
        }
        case 4: {
            const double k = mp.shape;
            if (k > 0 && flood >= mp.location + mp.scale / k - boundMargin) {
                p = 1;
                return true;
            }
            if (k < 0 && flood <= mp.location + mp.scale / k + boundMargin) {
                p = 0;
                return true;
            }
            return false;
        }
        case 5: {
            if (flood <= mp.location) {
                p = 0;
                return true;
            }
            if (1.0 - mp.shape * (flood - mp.location) / mp.scale <= boundMargin) {
                p = 1;
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

// The 32-bit weighted percentile scans: the first value at which the running
// sum of normalised weights passes the cut, from the largest and from the smallest.
void scanLimits(const float* sorted, const float* weight, int count, double& fromLargest,
                double& fromSmallest) {
    const float cut = 0.1f * 0.5f;
    float sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += weight[i];
        if (sum > cut) {
            fromLargest = sorted[i];
            break;
        }
    }
    sum = 0;
    for (int i = count - 1; i >= 0; --i) {
        sum += weight[i];
        if (sum > cut) {
            fromSmallest = sorted[i];
            break;
        }
    }
}

int threadCount() {
    if (engine::detail::samplingThreads > 0) return engine::detail::samplingThreads;
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

// Tasks 0..count-1, each taken once from a shared counter by up to takers - 1
// helper threads and by the caller in finish(); task(index, taker) with taker
// 0 for the caller. Helpers only compute: the status line stays with the
// caller, and every task writes its own results.
class SharedTasks {
  public:
    using Task = std::function<void(int, int)>;
    SharedTasks(int count, int takers, Task task)
        : count_(count), takers_(takers), task_(std::move(task)) {}

    void startHelpers() {
        if (started_) return;
        started_ = true;
        const int wanted = std::min(takers_, count_) - 1;
        for (int t = 1; t <= wanted; ++t) {
            try {
                helpers_.emplace_back([this, t] { work(t); });
            } catch (const std::exception&) {
                break;  // no more threads to be had: the caller does the rest
            }
        }
    }
    void finish() {
        work(0);
        helpers_.clear();  // joins
    }
    // All tasks, the caller's thread among the takers.
    static void run(int count, int takers, Task task) {
        SharedTasks tasks(count, takers, std::move(task));
        tasks.startHelpers();
        tasks.finish();
    }

  private:
    void work(int taker) {
        for (int t; (t = next_.fetch_add(1)) < count_;) task_(t, taker);
    }
    int count_;
    int takers_;
    bool started_ = false;
    Task task_;
    std::atomic<int> next_{0};
    std::vector<std::jthread> helpers_;
};

// Samples per task of the shared per-sample phases.
constexpr int samplesPerTask = 250;

// Period k's quantile column, ranked with the normalised weights: the
// weighted mean and standard deviation of log10 q and the 90 % limits. False
// when no sample has a positive quantile; the period then has no probability
// limits either.
bool rankQuantileColumn(float* q, float* companion, int count, int k) {
    auto& col = POSTERIORMOD::returnPeriodColumns;
    const std::size_t ns = static_cast<std::size_t>(count);
    REALSORT(q, companion, 1, count, 1);
    float s = 0;
    double sumLog = 0;
    for (std::size_t i = 0; i < ns; ++i) {
        if (q[i] > 0) {
            s += companion[i];
            sumLog += companion[i] * std::log10(q[i]);
        }
    }
    if (s == 0) {
        col.LowerQuantileLimit[k] = -1e10;
        col.UpperQuantileLimit[k] = 1e10;
        col.MeanLog10Quantile[k] = 0;
        return false;
    }
    const double meanLog = sumLog / s;
    col.MeanLog10Quantile[k] = meanLog;
    double sumSq = 0;
    for (std::size_t i = 0; i < ns; ++i) {
        if (q[i] > 0) {
            const double d = std::log10(q[i]) - meanLog;
            sumSq += companion[i] * d * d;
        }
    }
    col.SdLog10Quantile[k] = std::sqrt(sumSq / s);
    scanLimits(q, companion, count, col.UpperQuantileLimit[k], col.LowerQuantileLimit[k]);
    return true;
}

}  // namespace

void GETEXPLIKE(int nsample, const double* mode, int n, double scale, double mixtureWeight,
                const double* returnPeriod, int periodCount, double periodThreshold,
                double logPosteriorAtMode, std::string_view sampleFileName, bool& limitsWanted,
                int& status, std::string& message) {
    auto& pa = POSTERIORMOD::posteriorApproximation;
    auto& col = POSTERIORMOD::returnPeriodColumns;
    auto& mean = POSTERIORMOD::PosteriorMean;
    const auto& data = NIVRAINCMOD::analysisData;
    const int model = data.model;
    const bool zeroFlows = NIVRACONMOD::searchSetup.zeroFlow;
    const double zeroThreshold = data.zeroFlowThreshold;
    status = 0;

    showText("Decomposing covariance matrix");
    CHOLESKY(pa.covariance.data(), n, pa.cholesky.data(), ld);
    showText("Computing precision matrix");
    int e = 0;
    int flags[ld];
    double det = 0;
    INVRT(pa.covariance.data(), n, 'y', 0.0, 'n', pa.precision.data(), e, flags, ld, det);
    if (e != 0) {
        status = 1;
        message = "Failed to invert covariance matrix";
        return;
    }
    const double twoPi = 2.0 * CONSTANTSMOD::constants.pi;
    double pow1 = 1, pow2 = 1;
    for (int i = 0; i < n; ++i) {
        pow1 *= twoPi;
        pow2 *= twoPi * scale * scale;
    }
    pa.logDensityConstant1 = -0.5 * LOGE(pow1 * det);
    pa.logDensityConstant2 = -0.5 * LOGE(pow2 * det);

    // Periods that get results, in order.
    std::vector<int> periods;
    for (int k = 0; k < periodCount; ++k)
        if (returnPeriod[k] > periodThreshold) periods.push_back(k);
    const int nq = static_cast<int>(periods.size());
    std::vector<double> probabilities;
    for (int k : periods) probabilities.push_back(1.0 - 1.0 / returnPeriod[k]);
    const QuantileTable quantileTable = makeQuantileTable(probabilities);
    // The quantiles and the probabilities of every sample are computed side by
    // side on several threads and then summed here in sample order, so the
    // sums are those of one thread. Not for log-Pearson III, whose gamma
    // routines can stop the program, nor for quantiles of the zero-flow model,
    // which go through modelParameters.
    const int threads = threadCount();
    const bool shareProbabilities = model != 2 && threads > 1;
    const bool shareQuantiles = shareProbabilities && data.zeroCount == 0;
    std::vector<double> perSample;  // nq values for each sample

    mean.fill(0.0);
    std::array<double, POSTERIORMOD::periodCount> sumQ{}, sumQ2{}, sumP{};
    col.MeanLog10Quantile.fill(0.0);
    col.SdLog10Quantile.fill(0.0);
    col.ProbabilityLimits[0].fill(0.0);
    col.ProbabilityLimits[1].fill(0.0);

    Progress sampling{"Importance sampling", nsample};
    sampling.start();

    const std::size_t ns = static_cast<std::size_t>(nsample);
    std::vector<float> quantileStore, weightStore;
    if (limitsWanted) {
        col.LowerQuantileLimit.fill(-1e20);
        col.UpperQuantileLimit.fill(-1e20);
        try {
            quantileStore.resize(ns * nq);
            weightStore.resize(ns);
        } catch (const std::bad_alloc&) {
            limitsWanted = false;
            message = "Unable to allocate memory to evaluate confidence limits";
            status = 1;
            return;
        }
    }
    std::vector<double> sampleMatrix;
    std::vector<float> probabilityStore;
    try {
        sampleMatrix.resize(ns * (n + 1));
        probabilityStore.resize(ns * periodCount);
        perSample.resize(shareProbabilities ? ns * nq : static_cast<std::size_t>(nq));
    } catch (const std::bad_alloc&) {
        message = "Unable to allocate memory for sampled parameters";
        status = 1;
        return;
    }

    std::optional<engine_run::ResultFile> sampleFile;
    const bool writeFile = !textio::trimRight(sampleFileName).empty();
    if (writeFile) {
        sampleFile.emplace(sampleFileName, engine_run::ResultFile::AtFatalStop::Drop);
        if (!sampleFile->good()) {
            const int code = sampleFile->error() != 0 ? sampleFile->error() : 1;
            message = "Error opening " + std::string(textio::trimRight(sampleFileName)) +
                      " with io error" + textio::fieldI(code, 5);
            status = 1;
            return;
        }
        sampleFile->stream() << textio::fieldI(n, 12) << textio::fieldI(nsample, 12) << '\n';
    }
    int writeError = 0;  // errno of the first write that failed

    // The weighted sample's quantiles, summed and stored in sample order.
    constexpr double tinyWeight = 2.2250738585072014e-308;
    auto addQuantiles = [&](int i, double w, const double* quantiles) {
        for (int j = 0; j < nq; ++j) {
            const int k = periods[j];
            const double q = quantiles[j];
            sumQ[k] += w * q;
            sumQ2[k] += w * q * q;
            if (limitsWanted)
                quantileStore[static_cast<std::size_t>(j) * ns + i] =
                    static_cast<float>(std::clamp(q, -1e37, 1e37));
        }
    };

    const double mixtureCut = static_cast<double>(static_cast<float>(mixtureWeight));
    const double* L = pa.cholesky.data();
    const double* P = pa.precision.data();
    double W = 0;
    double x[ld], z[ld], work[ld];
    for (int i = 0; i < nsample; ++i) {
        sampling.at(i + 1);
        double f = 0;
        for (int rejections = 0;;) {
            double s = scale;
            if (mixtureWeight < 1.0) {
                const double u = UNIRAN();
                if (u <= mixtureCut) s = 1.0;
            }
            GENNORMAL(mode, n, L, s, x, z, ld);
            bool ok = false;
            if (CHKPARFEAS(x, n, model, zeroFlows)) OBJFUNC(n, x, f, ok);
            if (ok) break;
            if (++rejections > 50) FATALQUIT("Importance resampling failed 50 times");
        }
        const double logPosterior = -f;
        double logProposal;
        if (mixtureWeight < 1.0) {
            double d1 = 0, d2 = 0;
            GETLOGDENSITY(x, mode, n, P, pa.logDensityConstant1, 1.0, d1, work, ld);
            GETLOGDENSITY(x, mode, n, P, pa.logDensityConstant2, scale, d2, work, ld);
            logProposal = LOGE(mixtureWeight * EXPO(d1) + (1.0 - mixtureWeight) * EXPO(d2));
        } else {
            GETLOGDENSITY(x, mode, n, P, pa.logDensityConstant2, scale, logProposal, work, ld);
        }
        const double w = EXPO(logPosterior - logProposal - logPosteriorAtMode);
        if (w > 1e30) FATALQUIT("Importance weight exceeds 1e30");

        double* column = &sampleMatrix[static_cast<std::size_t>(i) * (n + 1)];
        column[0] = w;
        for (int m = 0; m < n; ++m) column[m + 1] = x[m];
        if (writeFile) {
            sampleFile->stream() << formatSampleRecord(w, x, n) << '\n';
            if (!sampleFile->good() && writeError == 0) writeError = errno != 0 ? errno : 1;
        }
        W += w;
        if (limitsWanted) weightStore[i] = static_cast<float>(w);
        for (int m = 0; m < n; ++m) mean[m] += w * x[m];

        if (limitsWanted)
            for (int j = 0; j < nq; ++j) quantileStore[static_cast<std::size_t>(j) * ns + i] = 0.0f;
        if (w > tinyWeight && !shareQuantiles) {
            GET_QUANTILES(n, x, quantileTable, perSample.data());
            addQuantiles(i, w, perSample.data());
        }
    }
    if (writeFile) {
        // A short file still sits in the stream's buffer: only the commit shows
        // a write that failed (a full disk), which must not pass as success.
        if (!sampleFile->commit() && writeError == 0)
            writeError = sampleFile->error() != 0 ? sampleFile->error() : 1;
        if (writeError != 0) {
            message = "Error writing " + std::string(textio::trimRight(sampleFileName)) +
                      " with io error" + textio::fieldI(writeError, 5);
            status = 1;
            return;
        }
    }

    // Every weight 0: the posterior lies nowhere the proposal reached, and the
    // divisions by W below would give nothing but NaN.
    if (!(W > 0)) {
        status = 1;
        message = POSTERIORMOD::kAllWeightsZero;
        return;
    }

    const int sampleTasks = (nsample + samplesPerTask - 1) / samplesPerTask;
    if (shareQuantiles) {
        SharedTasks::run(sampleTasks, threads, [&](int task, int) {
            const int end = std::min(nsample, (task + 1) * samplesPerTask);
            for (int i = task * samplesPerTask; i < end; ++i) {
                double* c = &sampleMatrix[static_cast<std::size_t>(i) * (n + 1)];
                if (c[0] > tinyWeight)
                    GET_QUANTILES(n, c + 1, quantileTable,
                                  perSample.data() + static_cast<std::size_t>(i) * nq);
            }
        });
        for (int i = 0; i < nsample; ++i) {
            const double w = sampleMatrix[static_cast<std::size_t>(i) * (n + 1)];
            if (w > tinyWeight)
                addQuantiles(i, w, perSample.data() + static_cast<std::size_t>(i) * nq);
        }
    }

    for (int m = 0; m < n; ++m) mean[m] /= W;
    double* sigma = pa.covariance.data();
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b <= a; ++b) {
            double s = 0;
            for (std::size_t i = 0; i < ns; ++i) {
                const double* c = &sampleMatrix[i * (n + 1)];
                s += c[0] * (c[a + 1] - mean[a]) * (c[b + 1] - mean[b]);
            }
            sigma[a + b * ld] = s / W;
            sigma[b + a * ld] = s / W;
        }
    }
    for (int k = 0; k < periodCount; ++k)
        GET_QUANTILE(n, mean.data(), 1.0 - 1.0 / returnPeriod[k], col.QuantileAtPosteriorMean[k]);

    // The ranking of each period's quantile column needs only the sampling
    // loop, so helper threads rank them while this thread computes the
    // expected probabilities below, unless those are shared among threads
    // too. The weight check is made now but reported where the ranking
    // starts, as before.
    std::vector<float> weight;
    bool weightsConsistent = true;
    std::vector<char> quantileRanked(static_cast<std::size_t>(nq), 0);
    std::vector<std::vector<float>> scratch;
    std::optional<SharedTasks> rankQuantiles;
    if (limitsWanted) {
        double sum32 = 0;
        for (std::size_t i = 0; i < ns; ++i) sum32 += weightStore[i];
        weightsConsistent = !(std::fabs(sum32 - W) > 1e-6 * W);
        if (weightsConsistent) {
            const float w32 = static_cast<float>(W);
            weight.resize(ns);
            for (std::size_t i = 0; i < ns; ++i) weight[i] = weightStore[i] / w32;
            try {
                scratch.assign(static_cast<std::size_t>(threads), std::vector<float>(ns));
            } catch (const std::bad_alloc&) {
                scratch.clear();
            }
            if (scratch.empty()) scratch.emplace_back(ns);
            rankQuantiles.emplace(nq, static_cast<int>(scratch.size()), [&](int j, int taker) {
                const int k = periods[j];
                float* q = &quantileStore[static_cast<std::size_t>(j) * ns];
                float* companion = scratch[static_cast<std::size_t>(taker)].data();
                std::copy(weight.begin(), weight.end(), companion);
                quantileRanked[j] = rankQuantileColumn(q, companion, nsample, k);
            });
            if (!shareProbabilities) rankQuantiles->startHelpers();
        }
    }

    // The probability of not exceeding a flood under sample xi, whose model
    // record mp is set up.
    auto probabilityAt = [&](const ModelParameters& mp, const double* xi, double flood) {
        double p = 0;
        if (!CHKFLOWFEAS(mp, model, flood, p)) {
            if (zeroFlows) {
                const double p0 = BINTRAN(xi[n - 1], 1);
                if (flood <= zeroThreshold) {
                    p = p0;
                } else {
                    double fq = 0, fz = 0;
                    cdfUnder(mp, model, flood, xi, fq);
                    cdfUnder(mp, model, zeroThreshold, xi, fz);
                    p = p0 + (1.0 - p0) * (fq - fz) / (1.0 - fz);
                }
            } else {
                cdfUnder(mp, model, flood, xi, p);
            }
        }
        return p;
    };
    auto addProbability = [&](int i, int j, double w, double p) {
        if (p < 0 || p > 1) FATALQUIT("f-getExpLike/Prob out of limits");
        const int k = periods[j];
        probabilityStore[static_cast<std::size_t>(k) * ns + i] = static_cast<float>(p);
        sumP[k] += w * p;
    };

    Progress expected{"Expected prob", nsample};
    expected.start();
    // A sample that SETPAR finds infeasible leaves the record of the sample
    // before it in place; only one thread going through them in order
    // reproduces that, so the shared phase gives way to it then.
    std::atomic<bool> infeasibleSeen{false};
    if (shareProbabilities) {
        SharedTasks::run(sampleTasks, threads, [&](int task, int) {
            ModelParameters mp;
            const int end = std::min(nsample, (task + 1) * samplesPerTask);
            for (int i = task * samplesPerTask; i < end; ++i) {
                double* xi = &sampleMatrix[static_cast<std::size_t>(i) * (n + 1)] + 1;
                bool infeasible = false;
                double penalty = 0;
                setModelParameters(mp, xi, infeasible, penalty);
                if (infeasible) infeasibleSeen = true;
                for (int j = 0; j < nq; ++j)
                    perSample[static_cast<std::size_t>(i) * nq + j] =
                        probabilityAt(mp, xi, col.QuantileAtPosteriorMean[periods[j]]);
            }
        });
    }
    if (shareProbabilities && !infeasibleSeen) {
        for (int i = 0; i < nsample; ++i) {
            expected.at(i + 1);
            const double w = sampleMatrix[static_cast<std::size_t>(i) * (n + 1)];
            for (int j = 0; j < nq; ++j)
                addProbability(i, j, w, perSample[static_cast<std::size_t>(i) * nq + j]);
        }
        // modelParameters as the last sample leaves it.
        bool infeasible = false;
        double penalty = 0;
        SETPAR(n, &sampleMatrix[(ns - 1) * (n + 1)] + 1, infeasible, penalty);
    } else {
        for (int i = 0; i < nsample; ++i) {
            expected.at(i + 1);
            double* c = &sampleMatrix[static_cast<std::size_t>(i) * (n + 1)];
            bool infeasible = false;
            double penalty = 0;
            SETPAR(n, c + 1, infeasible, penalty);
            for (int j = 0; j < nq; ++j)
                addProbability(
                    i, j, c[0],
                    probabilityAt(modelParameters, c + 1, col.QuantileAtPosteriorMean[periods[j]]));
        }
    }

    if (limitsWanted) {
        showText("Ranking to get confidence limits");
        if (!weightsConsistent) FATALQUIT("Importance weight inconsistency");
        rankQuantiles->startHelpers();
        rankQuantiles->finish();
        SharedTasks::run(nq, static_cast<int>(scratch.size()), [&](int j, int taker) {
            if (!quantileRanked[j]) return;
            const int k = periods[j];
            float* p = &probabilityStore[static_cast<std::size_t>(k) * ns];
            float* companion = scratch[static_cast<std::size_t>(taker)].data();
            std::copy(weight.begin(), weight.end(), companion);
            REALSORT(p, companion, 1, nsample, 1);
            scanLimits(p, companion, nsample, col.ProbabilityLimits[1][k],
                       col.ProbabilityLimits[0][k]);
        });
    }

    for (int j = 0; j < nq; ++j) {
        const int k = periods[j];
        col.ExpectedProbability[k] = sumP[k] / W;
        col.ExpectedQuantile[k] = sumQ[k] / W;
        const double bracket = sumQ2[k] / W - col.ExpectedQuantile[k] * col.ExpectedQuantile[k];
        col.ExpectedQuantileError[k] = bracket > 0 ? std::sqrt(bracket / nsample) : 0.0;
    }
}
