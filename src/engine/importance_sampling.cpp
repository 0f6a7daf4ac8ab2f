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
#include <vector>

#include "engine/analysis_data.h"
#include "engine/log_posterior.h"
#include "engine/matrix_routines.h"
#include "engine/posterior.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/result_file.h"
#include "engine/search_setup.h"
#include "engine/shared_work.h"
#include "engine/ui_seam.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "workspace.h"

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

// The large arrays of a sampling run, kept for the next one. Every element
// the run reads it has written first.
struct SamplingWorkspace {
    engine::detail::Workspace<double> sampleMatrix;
    engine::detail::Workspace<double> perSample;  // nq values for each sample
    engine::detail::Workspace<float> quantileStore, weightStore, probabilityStore;
    engine::detail::Workspace<float> weight;   // normalised, 32-bit
    engine::detail::Workspace<float> scratch;  // a column's companions, per thread
};

SamplingWorkspace& samplingWorkspace() {
    static SamplingWorkspace workspace;
    return workspace;
}

// Samples handed to a thread at a time in the shared per-sample phases.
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
    // sums are those of one thread. A fatal stop met on the way is held until
    // this thread reaches that sample, and made here (shared_work.h).
    const int threads = engine::detail::sharedWorkThreads();

    mean.fill(0.0);
    std::array<double, POSTERIORMOD::periodCount> sumQ{}, sumQ2{}, sumP{};
    col.MeanLog10Quantile.fill(0.0);
    col.SdLog10Quantile.fill(0.0);
    col.ProbabilityLimits[0].fill(0.0);
    col.ProbabilityLimits[1].fill(0.0);

    Progress sampling{"Importance sampling", nsample};
    sampling.start();

    const std::size_t ns = static_cast<std::size_t>(nsample);
    auto& ws = samplingWorkspace();
    if (limitsWanted) {
        col.LowerQuantileLimit.fill(-1e20);
        col.UpperQuantileLimit.fill(-1e20);
        try {
            ws.quantileStore.resize(ns * nq);
            ws.weightStore.resize(ns);
        } catch (const std::bad_alloc&) {
            limitsWanted = false;
            message = "Unable to allocate memory to evaluate confidence limits";
            status = 1;
            return;
        }
    }
    try {
        ws.sampleMatrix.resize(ns * (n + 1));
        ws.probabilityStore.resize(ns * periodCount);
        ws.perSample.resize(ns * nq);
    } catch (const std::bad_alloc&) {
        message = "Unable to allocate memory for sampled parameters";
        status = 1;
        return;
    }
    double* const sampleMatrix = ws.sampleMatrix.data();
    double* const perSample = ws.perSample.data();
    float* const quantileStore = ws.quantileStore.data();
    float* const weightStore = ws.weightStore.data();
    float* const probabilityStore = ws.probabilityStore.data();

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

    const double mixtureCut = static_cast<double>(static_cast<float>(mixtureWeight));
    const double* L = pa.cholesky.data();
    const double* P = pa.precision.data();
    double W = 0;
    double x[ld], z[ld], work[ld];
    // A fatal stop in the loop waits until the quantiles of the samples before
    // it are known: one of those would have stopped the run first.
    int drawn = nsample;
    std::optional<engine::detail::HeldFatalStop> loopStop;
    try {
        const engine::detail::HoldFatalStops hold;
        for (int i = 0; i < nsample; ++i) {
            drawn = i;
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
                for (int j = 0; j < nq; ++j)
                    quantileStore[static_cast<std::size_t>(j) * ns + i] = 0.0f;
        }
        drawn = nsample;
    } catch (engine::detail::HeldFatalStop& stop) {
        loopStop = std::move(stop);
    }

    // The weighted sample's quantiles, summed and stored in sample order.
    constexpr double tinyWeight = 2.2250738585072014e-308;
    auto quantilesOf = [&](int i) {
        double* c = &sampleMatrix[static_cast<std::size_t>(i) * (n + 1)];
        if (c[0] > tinyWeight)
            GET_QUANTILES(n, c + 1, quantileTable, perSample + static_cast<std::size_t>(i) * nq);
    };
    const int quantileStop = engine::detail::shareItems(drawn, samplesPerTask, threads,
                                                        [&](int i, int) { quantilesOf(i); });
    for (int i = 0; i < drawn; ++i) {
        // The sample whose quantiles stopped a thread: this thread stops on it.
        if (i == quantileStop) quantilesOf(i);
        const double w = sampleMatrix[static_cast<std::size_t>(i) * (n + 1)];
        if (!(w > tinyWeight)) continue;
        const double* quantiles = perSample + static_cast<std::size_t>(i) * nq;
        for (int j = 0; j < nq; ++j) {
            const int k = periods[j];
            const double q = quantiles[j];
            sumQ[k] += w * q;
            sumQ2[k] += w * q * q;
            if (limitsWanted)
                quantileStore[static_cast<std::size_t>(j) * ns + i] =
                    static_cast<float>(std::clamp(q, -1e37, 1e37));
        }
    }
    if (loopStop) FATALQUIT(loopStop->text);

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

    // The weight check is made now but reported where the ranking starts.
    bool weightsConsistent = true;
    if (limitsWanted) {
        double sum32 = 0;
        for (std::size_t i = 0; i < ns; ++i) sum32 += weightStore[i];
        weightsConsistent = !(std::fabs(sum32 - W) > 1e-6 * W);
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
    // reproduces that, so the shared phase gives way to it then, as it does
    // to a fatal stop met on the way.
    std::atomic<bool> infeasibleSeen{false};
    const int probabilityStop =
        engine::detail::shareItems(nsample, samplesPerTask, threads, [&](int i, int) {
            ModelParameters mp;
            double* xi = &sampleMatrix[static_cast<std::size_t>(i) * (n + 1)] + 1;
            bool infeasible = false;
            double penalty = 0;
            setModelParameters(mp, xi, infeasible, penalty);
            if (infeasible) {
                // Its record is not set up (the log-normal's sd may be 0): the
                // ordered pass below does this sample again.
                infeasibleSeen = true;
                return;
            }
            for (int j = 0; j < nq; ++j)
                perSample[static_cast<std::size_t>(i) * nq + j] =
                    probabilityAt(mp, xi, col.QuantileAtPosteriorMean[periods[j]]);
        });
    if (probabilityStop < 0 && !infeasibleSeen) {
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
        // Each thread ranks a column at a time with the weights as companions.
        const float w32 = static_cast<float>(W);
        ws.weight.resize(ns);
        float* const weight = ws.weight.data();
        for (std::size_t i = 0; i < ns; ++i) weight[i] = weightStore[i] / w32;
        int rankers = threads;
        try {
            ws.scratch.resize(static_cast<std::size_t>(rankers) * ns);
        } catch (const std::bad_alloc&) {
            rankers = 1;
            ws.scratch.resize(ns);
        }
        auto companionOf = [&](int taker) {
            float* companion = ws.scratch.data() + static_cast<std::size_t>(taker) * ns;
            std::copy(weight, weight + ns, companion);
            return companion;
        };
        std::vector<char> quantileRanked(static_cast<std::size_t>(nq), 0);
        engine::detail::shareItems(nq, 1, rankers, [&](int j, int taker) {
            float* q = &quantileStore[static_cast<std::size_t>(j) * ns];
            quantileRanked[j] = rankQuantileColumn(q, companionOf(taker), nsample, periods[j]);
        });
        engine::detail::shareItems(nq, 1, rankers, [&](int j, int taker) {
            if (!quantileRanked[j]) return;
            const int k = periods[j];
            float* p = &probabilityStore[static_cast<std::size_t>(k) * ns];
            float* companion = companionOf(taker);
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
