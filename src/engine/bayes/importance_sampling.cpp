// GETEXPLIKE, importance sampling of the posterior; see importance_sampling.h
// for the data sheet.
//
// Sections
//   Messages of the run
//   Proposal, status line, feasibility (sampling_run.h)
//   The first pass: drawing, quantiles, the sample file
//   Moments and expected probabilities
//   The limits (their Monte Carlo errors: monte_carlo_errors.cpp)
//   GETEXPLIKE
#include "engine/importance_sampling.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/log_posterior.h"
#include "engine/matrix_routines.h"
#include "engine/model_support.h"
#include "engine/pareto_tail.h"
#include "engine/posterior.h"
#include "engine/posterior_state.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/real_sort.h"
#include "engine/report_checks.h"
#include "engine/result_file.h"
#include "engine/safe_arithmetic.h"
#include "engine/search_setup.h"
#include "engine/shared_work.h"
#include "engine/ui_seam.h"
#include "monte_carlo_errors.h"
#include "sampling_run.h"
#include "weighted_percentile.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"

using NIVRAMODELMOD::ProbabilityModel;

// ---------------------------------------------------------- messages of the run

std::string POSTERIORMOD::weightInTooFewDraws(int nsample) {
    return "Importance sampling failed: the weight of the " + std::to_string(nsample) +
           " samples lies in fewer than 5 of them: too few for quantiles and limits.&"
           "Try a different search method, change initial search parameters or choose another "
           "flood model.";
}

namespace {

bool collapsed = false;
std::optional<std::array<double, POSTERIORMOD::ld>> moreProbableDraw;

}  // namespace

bool POSTERIORMOD::sampleCollapsed() {
    return collapsed;
}

const std::optional<std::array<double, POSTERIORMOD::ld>>& POSTERIORMOD::moreProbableDraw() {
    return ::moreProbableDraw;
}

// ------------------------------------ proposal, status line, feasibility

namespace engine::detail {

SamplingWorkspace& samplingWorkspace() {
    static SamplingWorkspace workspace;
    return workspace;
}

void showText(const char* text) {
    int textOnly = engine_seam::progressTextOnly;
    MESSAGE1(text, textOnly);
}

void Progress::start() {
    int newBar = engine_seam::progressNewBar;
    MESSAGE1(text, newBar);
}

void Progress::at(int i) {
    int pct =
        static_cast<int>(std::lround(100.0f * static_cast<float>(i) / static_cast<float>(total)));
    pct = std::min(pct, 100);
    if (pct > lastShown) {
        lastShown = pct;
        MESSAGE1(text, pct);
    }
}

int shareItemsShowing(int count, int chunk, int takers, const std::function<void(int, int)>& work,
                      Progress& progress, int offset) {
    return shareItems(count, chunk, takers, work, [&](int done) { progress.at(offset + done); });
}

std::optional<std::string> formProposal(const double* center, const double* covariance, int n,
                                        double scale, Proposal& proposal) {
    std::copy(center, center + n, proposal.center.begin());
    CHOLESKY(covariance, n, proposal.cholesky.data(), ld);
    int e = 0;
    int flags[ld];
    double det = 0;
    std::array<double, ld * ld> work;
    std::copy(covariance, covariance + ld * ld, work.begin());
    INVRT(work.data(), n, 'y', 0.0, 'n', proposal.precision.data(), e, flags, ld, det);
    if (e != 0) return "Failed to invert covariance matrix";
    const double twoPi = 2.0 * CONSTANTSMOD::constants.pi;
    double pow1 = 1, pow2 = 1;
    for (int i = 0; i < n; ++i) {
        pow1 *= twoPi;
        pow2 *= twoPi * scale * scale;
    }
    proposal.logDensityConstant1 = -0.5 * LOGE(pow1 * det);
    proposal.logDensityConstant2 = -0.5 * LOGE(pow2 * det);
    return std::nullopt;
}

std::optional<std::string> prepareProposal(const double* center, const double* covariance, int n,
                                           double scale, Proposal& proposal) {
    showText("Decomposing covariance matrix");
    showText("Computing precision matrix");
    return formProposal(center, covariance, n, scale, proposal);
}

double logMixtureDensity(const SamplingRun& run, const Proposal& proposal, const double* x,
                         MixtureSum sum) {
    double work[ld];
    double d1 = 0, d2 = 0;
    if (run.mixtureWeight < 1.0)
        GETLOGDENSITY(x, proposal.center.data(), run.n, proposal.precision.data(),
                      proposal.logDensityConstant1, 1.0, d1, work, ld);
    GETLOGDENSITY(x, proposal.center.data(), run.n, proposal.precision.data(),
                  proposal.logDensityConstant2, run.scale, d2, work, ld);
    if (!(run.mixtureWeight < 1.0)) return d2;
    if (sum == MixtureSum::AsWritten)
        return LOGE(run.mixtureWeight * EXPO(d1) + (1.0 - run.mixtureWeight) * EXPO(d2));
    const double terms[] = {std::log(run.mixtureWeight) + d1,
                            std::log(1.0 - run.mixtureWeight) + d2};
    return logSumExp(terms);
}

bool CHKPARFEAS(const double* x, int n, int model, bool zeroFlows) {
    if (zeroFlows) {
        const double p0 = BINTRAN(x[n - 1], 1);
        if (!(p0 > 1e-6 && p0 < 0.99999)) return false;
    }
    if (model == ProbabilityModel::GeneralisedPareto && !(x[0] > 0 && x[2] >= 0)) return false;
    return true;
}

// The weights are taken relative to the largest, whose size follows the
// units of the flows, so that no square passes the range of a double.
double effectiveSampleSize(const double* weight, int count, std::size_t stride) {
    double largest = 0;
    for (int i = 0; i < count; ++i) largest = std::max(largest, weight[i * stride]);
    double sum = 0, sumSquares = 0;
    for (int i = 0; i < count; ++i) {
        const double r = weight[i * stride] / largest;
        sum += r;
        sumSquares += r * r;
    }
    return sum * sum / sumSquares;
}

double weightTailShape(const double* weight, int count, std::size_t stride) {
    return POSTERIORMOD::paretoTailShape(weight, count, stride);
}

std::string failureText(RefiningFailure failure) {
    switch (failure) {
        case RefiningFailure::NoSampleStorage:
            engine_run::noteShortOfMemory();
            return POSTERIORMOD::kNoSampleStorage;
        case RefiningFailure::WeightAbove1e30:
            return POSTERIORMOD::kWeightAbove1e30;
    }
    return {};
}

bool sampleLargeEnough(int count, double effectiveSize, double tailShape) {
    return effectiveSize >= POSTERIORMOD::refineBelow(count) &&
           tailShape <= POSTERIORMOD::kRefineTailAbove;
}

}  // namespace engine::detail

namespace {

using engine::detail::HeldFatalStop;
using engine::detail::kGroups;
using engine::detail::RowWithout;
using engine::detail::MixtureSum;
using engine::detail::Progress;
using engine::detail::SamplingRun;
using engine::detail::samplingWorkspace;
using POSTERIORMOD::ld;

// Samples handed to a thread at a time in the shared per-sample phases.
constexpr int samplesPerTask = 250;

// The status line while the 1-in-100 row is worked out without each group of
// draws (monte_carlo_errors.cpp).
constexpr const char* kEstimatingErrors = "Estimating Monte Carlo errors";

// The periods above periodThreshold get results: their quantile table, and
// the data's model read once.
void planPeriods(SamplingRun& run, double periodThreshold) {
    for (int k = 0; k < run.periodCount; ++k)
        if (run.returnPeriod[k] > periodThreshold) run.periods.push_back(k);
    run.nq = static_cast<int>(run.periods.size());
    std::vector<double> probabilities;
    for (int k : run.periods) probabilities.push_back(1.0 - 1.0 / run.returnPeriod[k]);
    run.quantileTable = makeQuantileTable(probabilities);
    run.model = NIVRAINCMOD::analysisData.model;
    run.zeroFlows = NIVRACONMOD::searchSetup.zeroFlow;
    run.zeroThreshold = NIVRAINCMOD::analysisData.zeroFlowThreshold;
    // The quantiles and the probabilities of every sample are computed side by
    // side on several threads and then summed here in sample order, so the
    // sums are those of one thread. A fatal stop met on the way is held until
    // this thread reaches that sample, and made here (shared_work.h).
    run.threads = engine::detail::sharedWorkThreads();
}

void clearMomentColumns() {
    auto& col = POSTERIORMOD::returnPeriodColumns;
    POSTERIORMOD::PosteriorMean.fill(0.0);
    col.MeanLog10Quantile.fill(0.0);
    col.SdLog10Quantile.fill(0.0);
    col.ProbabilityLimits[0].fill(0.0);
    col.ProbabilityLimits[1].fill(0.0);
}

// The workspace's arrays for this run; storage for the limits that cannot be
// had clears run.limitsWanted.
std::optional<std::string> reserveStorage(SamplingRun& run) {
    auto& col = POSTERIORMOD::returnPeriodColumns;
    auto& ws = samplingWorkspace();
    const std::size_t ns = run.ns();
    if (run.limitsWanted) {
        col.LowerQuantileLimit.fill(-1e20);
        col.UpperQuantileLimit.fill(-1e20);
        try {
            ws.quantileStore.resize(ns * run.nq);
            ws.weightStore.resize(ns);
        } catch (const std::bad_alloc&) {
            run.limitsWanted = false;
            engine_run::noteShortOfMemory();
            return POSTERIORMOD::kNoLimitStorage;
        }
    }
    try {
        ws.sampleMatrix.resize(ns * run.stride());
        ws.logTarget.resize(ns);
        ws.probabilityStore.resize(ns * run.periodCount);
        ws.perSample.resize(ns * run.nq);
    } catch (const std::bad_alloc&) {
        engine_run::noteShortOfMemory();
        return POSTERIORMOD::kNoSampleStorage;
    }
    run.sampleMatrix = ws.sampleMatrix.data();
    run.logTarget = ws.logTarget.data();
    run.perSample = ws.perSample.data();
    run.quantileStore = ws.quantileStore.data();
    run.weightStore = ws.weightStore.data();
    run.probabilityStore = ws.probabilityStore.data();
    return std::nullopt;
}

// ------------------------------ the first pass: drawing, quantiles, sample file

// The sample file with its header record, when a name is given.
std::optional<std::string> openSampleFile(const SamplingRun& run, std::string_view name,
                                          std::optional<engine_run::ResultFile>& file) {
    if (textio::trimRight(name).empty()) return std::nullopt;
    file.emplace(name, engine_run::ResultFile::AtFatalStop::Drop);
    if (!file->good()) return "Error opening " + file->failureReason();
    file->stream() << textio::fieldI(run.n, 12) << textio::fieldI(run.nsample, 12) << '\n';
    return std::nullopt;
}

// One parameter vector from the mixture, redrawn while the models cannot use
// it; f is minus its log-posterior, and penalised says whether it is
// infeasible (f = 1e10, kept with weight 0). False when kMostRedraws redraws
// in a row could not be used either.
bool drawFeasible(SamplingRun& run, double* x, double& f, bool& penalised) {
    const double mixtureCut = static_cast<double>(static_cast<float>(run.mixtureWeight));
    double z[ld];
    for (int rejections = 0;;) {
        double s = run.scale;
        if (run.mixtureWeight < 1.0) {
            const double u = UNIRAN();
            if (u <= mixtureCut) s = 1.0;
        }
        GENNORMAL(run.proposal.center.data(), run.n, run.proposal.cholesky.data(), s, x, z, ld);
        bool ok = false;
        if (engine::detail::CHKPARFEAS(x, run.n, run.model, run.zeroFlows))
            penalised = run.evaluate(x, f, ok);
        if (ok) return true;
        ++run.rejections;
        if (++rejections > POSTERIORMOD::kMostRedraws) return false;
    }
}

// The first pass of the sampling loop from run.proposal: each sample and its
// weight into the sample matrix, the weights and the weighted parameters
// summed. A fatal stop in the loop is held and returned: it waits until the
// quantiles of the samples before it are known, as one of those would have
// stopped the run first.
std::optional<HeldFatalStop> drawSamples(SamplingRun& run, Progress& progress) {
    const int n = run.n;
    run.drawn = run.nsample;
    run.failure.reset();
    run.W = 0;
    run.weightedSum.fill(0.0);
    double x[ld];
    try {
        const engine::detail::HoldFatalStops hold;
        for (int i = 0; i < run.nsample; ++i) {
            run.drawn = i;
            progress.at(i + 1);
            double f = 0;
            if (!drawFeasible(run, x, f, run.lastDrawPenalised)) {
                run.failure = POSTERIORMOD::kResamplingFailed;
                return std::nullopt;
            }
            const double logTarget = -f - run.logPosteriorAtMode;
            const double w = EXPO(
                -f -
                engine::detail::logMixtureDensity(run, run.proposal, x, MixtureSum::AsWritten) -
                run.logPosteriorAtMode);
            if (w > POSTERIORMOD::kLargestWeight) {
                run.failure = POSTERIORMOD::kWeightAbove1e30;
                return std::nullopt;
            }
            double* column = run.sample(i);
            column[0] = w;
            for (int m = 0; m < n; ++m) column[m + 1] = x[m];
            run.logTarget[i] = logTarget;
            run.W += w;
            for (int m = 0; m < n; ++m) run.weightedSum[m] += w * x[m];
        }
        run.drawn = run.nsample;
    } catch (HeldFatalStop& stop) {
        return std::move(stop);
    }
    return std::nullopt;
}

// The drawn samples' quantiles, worked out and stored side by side and
// summed in sample order.
void sumQuantiles(SamplingRun& run) {
    // A weight at or below the smallest normal double counts for nothing.
    constexpr double tinyWeight = std::numeric_limits<double>::min();
    // Each sample's quantiles and their 32-bit copies for the limits (0 for
    // a sample that counts for nothing), on the thread that works them out:
    // the store's pages, fresh from the system in a program's first fit, come
    // as the bar moves (cleared and written outside it, they held the status
    // line still for up to a second and a half at 999999 samples).
    auto quantilesOf = [&](int i) {
        double* c = run.sample(i);
        const bool counts = c[0] > tinyWeight;
        if (counts) GET_QUANTILES(run.n, c + 1, run.quantileTable, run.perSampleOf(i));
        if (!run.limitsWanted) return;
        for (int j = 0; j < run.nq; ++j)
            run.quantileStore[static_cast<std::size_t>(j) * run.ns() + i] =
                counts ? static_cast<float>(std::clamp(run.perSampleOf(i)[j], -1e37, 1e37)) : 0.0f;
    };
    run.sumQ.fill(0.0);
    run.sumQ2.fill(0.0);
    Progress progress{"Computing flood quantiles", std::max(run.drawn, 1)};
    progress.start();
    const int quantileStop = engine::detail::shareItemsShowing(
        run.drawn, samplesPerTask, run.threads, [&](int i, int) { quantilesOf(i); }, progress);
    for (int i = 0; i < run.drawn; ++i) {
        // The sample whose quantiles stopped a thread: this thread stops on it.
        if (i == quantileStop) quantilesOf(i);
        const double w = run.sample(i)[0];
        if (!(w > tinyWeight)) continue;
        const double* quantiles = run.perSampleOf(i);
        for (int j = 0; j < run.nq; ++j) {
            const int k = run.periods[j];
            const double q = quantiles[j];
            run.sumQ[k] += w * q;
            run.sumQ2[k] += w * q * q;
        }
    }
}

// The kept sample's records written and the sample file written whole to the
// disk, for its caller to commit with the report; a write that failed (a full
// disk) must not pass as success. A short file still sits in the stream's
// buffer: only the flush shows it.
std::optional<std::string> closeSampleFile(engine_run::ResultFile& file, const SamplingRun& run) {
    std::ostream& out = file.stream();
    Progress writing{"Writing the parameter samples", run.nsample};
    writing.start();
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = run.sample(i);
        out << formatSampleRecord(c[0], c + 1, run.n) << '\n';
        writing.at(i + 1);
    }
    const int writeError = file.good() ? 0 : (errno != 0 ? errno : 1);
    if (file.finish() && writeError == 0) return std::nullopt;
    return "Error writing " + file.failureReason(writeError);
}

// ------------------------------------------ moments and expected probabilities

// The weights in 32 bits for the limits, checked against their 64-bit sum.
// The size of a weight follows the units of the flows (the proposal density
// is per unit of each parameter): in some units every weight lies below the
// range of 32 bits, and they are then taken relative to the largest, scaled
// by a power of two that brings it to [1, 2). The scaling changes no
// normalised weight of a sample that counts, and weights that 32 bits hold as
// they are stay as they are.
void storeWeights32(SamplingRun& run) {
    const auto store = [&](int exponent) {
        run.weightExponent = exponent;
        double sum32 = 0;
        for (int i = 0; i < run.nsample; ++i) {
            run.weightStore[i] = static_cast<float>(std::ldexp(run.sample(i)[0], exponent));
            sum32 += run.weightStore[i];
        }
        const double W = std::ldexp(run.W, exponent);
        run.weightsConsistent = !(std::fabs(sum32 - W) > 1e-6 * W);
    };
    store(0);
    if (run.weightsConsistent) return;
    double largest = 0;
    for (int i = 0; i < run.nsample; ++i) largest = std::max(largest, run.sample(i)[0]);
    store(-std::ilogb(largest));
}

// The posterior mean and covariance of the weighted sample, and the quantiles
// at the mean; the weight check of the limits is made here.
void posteriorMoments(SamplingRun& run) {
    auto& mean = POSTERIORMOD::PosteriorMean;
    auto& col = POSTERIORMOD::returnPeriodColumns;
    const int n = run.n;
    const double W = run.W;
    for (int m = 0; m < n; ++m) mean[m] = run.weightedSum[m] / W;
    double* sigma = POSTERIORMOD::posteriorApproximation.covariance.data();
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b <= a; ++b) {
            double s = 0;
            for (int i = 0; i < run.nsample; ++i) {
                const double* c = run.sample(i);
                s += c[0] * (c[a + 1] - mean[a]) * (c[b + 1] - mean[b]);
            }
            sigma[a + b * ld] = s / W;
            sigma[b + a * ld] = s / W;
        }
    }
    for (int k = 0; k < run.periodCount; ++k)
        GET_QUANTILE(n, mean.data(), 1.0 - 1.0 / run.returnPeriod[k],
                     col.QuantileAtPosteriorMean[k]);
    if (run.limitsWanted) storeWeights32(run);
}

// The probability of not exceeding a flood under sample xi, whose model
// record mp is set up.
// support: supportOf(mp, run.model, SupportMargin::Probability), the same for
// every flood of the sample.
double probabilityAt(const SamplingRun& run, const ModelParameters& mp,
                     const engine::Support& support, const double* xi, double flood) {
    double p = 0;
    if (!run.zeroFlows) {
        if (CHKFLOWFEAS(support, mp, run.model, flood, p)) return p;
        cdfUnder(mp, run.model, flood, xi, p);
        return p;
    }
    const double p0 = BINTRAN(xi[run.n - 1], 1);
    if (flood <= run.zeroThreshold) return p0;
    // Below a lower bound that lies above the threshold the distribution
    // above it has not started: p0 (F of the flood and of the threshold 0).
    if (CHKFLOWFEAS(support, mp, run.model, flood, p)) return p > 0 ? p : p0;
    double fq = 0, fz = 0;
    cdfUnder(mp, run.model, flood, xi, fq);
    cdfUnder(mp, run.model, run.zeroThreshold, xi, fz);
    return p0 + (1.0 - p0) * (fq - fz) / (1.0 - fz);
}

void storeProbability(SamplingRun& run, int i, int j, double p) {
    run.probabilityStore[static_cast<std::size_t>(run.periods[j]) * run.ns() + i] =
        static_cast<float>(p);
}

// Checked and summed in sample order.
void sumProbability(SamplingRun& run, int j, double w, double p) {
    if (p < 0 || p > 1) FATALQUIT("f-getExpLike/Prob out of limits");
    run.sumP[run.periods[j]] += w * p;
}

// Each sample's probability of not exceeding the quantiles at the posterior
// mean, stored for the limits and summed in sample order.
void probabilityColumns(SamplingRun& run) {
    const auto& col = POSTERIORMOD::returnPeriodColumns;
    const int n = run.n;
    Progress expected{"Expected prob", run.nsample};
    expected.start();
    // A sample that SETPAR finds infeasible leaves the record of the sample
    // before it in place; only one thread going through them in order
    // reproduces that, so the shared phase gives way to it then, as it does
    // to a fatal stop met on the way.
    std::atomic<bool> infeasibleSeen{false};
    const int probabilityStop = engine::detail::shareItemsShowing(
        run.nsample, samplesPerTask, run.threads,
        [&](int i, int) {
            ModelParameters mp;
            double* xi = run.sample(i) + 1;
            bool infeasible = false;
            double penalty = 0;
            setModelParameters(mp, xi, infeasible, penalty);
            if (infeasible) {
                // Its record is not set up (the log-normal's sd may be 0): the
                // ordered pass below does this sample again.
                infeasibleSeen = true;
                return;
            }
            const engine::Support support =
                engine::supportOf(mp, run.model, engine::SupportMargin::Probability);
            // Stored here, as the quantiles are: one out of its limits, which
            // the ordered pass stops on, is clamped short of overflowing 32 bits.
            for (int j = 0; j < run.nq; ++j) {
                const double p = probabilityAt(run, mp, support, xi,
                                               col.QuantileAtPosteriorMean[run.periods[j]]);
                run.perSampleOf(i)[j] = p;
                storeProbability(run, i, j, std::clamp(p, -1.0, 2.0));
            }
        },
        expected);
    if (probabilityStop < 0 && !infeasibleSeen) {
        for (int i = 0; i < run.nsample; ++i) {
            const double w = run.sample(i)[0];
            for (int j = 0; j < run.nq; ++j) sumProbability(run, j, w, run.perSampleOf(i)[j]);
        }
        // modelParameters as the last sample leaves it.
        bool infeasible = false;
        double penalty = 0;
        SETPAR(n, run.sample(run.nsample - 1) + 1, infeasible, penalty);
        return;
    }
    for (int i = 0; i < run.nsample; ++i) {
        expected.at(i + 1);
        double* c = run.sample(i);
        bool infeasible = false;
        double penalty = 0;
        SETPAR(n, c + 1, infeasible, penalty);
        const engine::Support support =
            engine::supportOf(modelParameters, run.model, engine::SupportMargin::Probability);
        for (int j = 0; j < run.nq; ++j) {
            const double p = probabilityAt(run, modelParameters, support, c + 1,
                                           col.QuantileAtPosteriorMean[run.periods[j]]);
            sumProbability(run, j, c[0], p);
            storeProbability(run, i, j, p);
        }
    }
}

// ------------------------------------------------------------- the limits

// The 32-bit weighted percentile scans: the first value at which the running
// sum of normalised weights passes the cut, from the largest and from the
// smallest; none where the sum never passes it (the limit then stays as it
// was).
struct ScannedLimits {
    std::optional<double> fromLargest, fromSmallest;
};

ScannedLimits scanLimits(const float* sorted, const float* weight, int count) {
    using engine::detail::passingCut;
    ScannedLimits found;
    if (const int at = passingCut(weight, count, true); at >= 0) found.fromLargest = sorted[at];
    if (const int at = passingCut(weight, count, false); at >= 0) found.fromSmallest = sorted[at];
    return found;
}

void keepFound(const std::optional<double>& found, double& limit) {
    if (found) limit = *found;
}

// A quantile column ranked with the normalised weights: the weighted mean and
// standard deviation of log10 q and the 90 % limits. Not ranked when no
// sample has a positive quantile: its limits are then the marks of none
// (limitOfNoPositiveQuantile), and the period has no probability limits
// either.
struct RankedColumn {
    bool ranked = false;
    double meanLog = 0, sdLog = 0;
    ScannedLimits limits;
};

RankedColumn rankQuantileColumn(float* q, float* companion, int count,
                                const std::function<void()>& afterPass) {
    const std::size_t ns = static_cast<std::size_t>(count);
    REALSORT(q, companion, 1, count, 1, afterPass);
    float s = 0;
    double sumLog = 0;
    for (std::size_t i = 0; i < ns; ++i) {
        if (q[i] > 0) {
            s += companion[i];
            sumLog += companion[i] * std::log10(q[i]);
        }
    }
    RankedColumn column;
    if (s == 0) {
        column.limits = {POSTERIORMOD::limitOfNoPositiveQuantile,
                         -POSTERIORMOD::limitOfNoPositiveQuantile};
        return column;
    }
    column.ranked = true;
    column.meanLog = sumLog / s;
    double sumSq = 0;
    for (std::size_t i = 0; i < ns; ++i) {
        if (q[i] > 0) {
            const double d = std::log10(q[i]) - column.meanLog;
            sumSq += companion[i] * d * d;
        }
    }
    column.sdLog = std::sqrt(sumSq / s);
    column.limits = scanLimits(q, companion, count);
    return column;
}

// The 90 % limits: each thread ranks a column at a time with the normalised
// weights as companions, and the calling thread stores what they found. The
// bar moves with the sorts' passes on every thread and a step at the end of
// each column: a column of 999999 samples takes about a third of a second,
// and columns ranked side by side would move it only when several end
// together. Returns the Monte Carlo error of the 1-in-100 flood's limits, the
// larger of the two relative to its limit.
double rankLimits(const SamplingRun& run) {
    auto& col = POSTERIORMOD::returnPeriodColumns;
    auto& ws = samplingWorkspace();
    const std::size_t ns = run.ns();
    const int columnSteps = realSortPasses(run.nsample) + 1;
    Progress ranking{"Ranking to get confidence limits", 2 * run.nq * columnSteps};
    ranking.start();
    std::atomic<int> steps{0};
    const auto step = [&](int taker, int count) {
        const int all = steps.fetch_add(count, std::memory_order_relaxed) + count;
        if (taker == 0) ranking.at(all);
    };
    const auto showSteps = [&](int) { ranking.at(steps.load(std::memory_order_relaxed)); };
    if (!run.weightsConsistent) FATALQUIT("Importance weight inconsistency");
    const float w32 = static_cast<float>(std::ldexp(run.W, run.weightExponent));
    ws.weight.resize(ns);
    float* const weight = ws.weight.data();
    for (std::size_t i = 0; i < ns; ++i) weight[i] = run.weightStore[i] / w32;
    int rankers = run.threads;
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
    std::vector<RankedColumn> quantiles(static_cast<std::size_t>(run.nq));
    std::vector<double> error(static_cast<std::size_t>(run.nq), 0.0);
    engine::detail::shareItems(
        run.nq, 1, rankers,
        [&](int j, int taker) {
            float* q = &run.quantileStore[static_cast<std::size_t>(j) * ns];
            float* companion = companionOf(taker);
            quantiles[j] = rankQuantileColumn(q, companion, run.nsample, [&] { step(taker, 1); });
            if (quantiles[j].ranked &&
                run.returnPeriod[run.periods[j]] == POSTERIORMOD::kLimitErrorPeriod)
                error[j] = std::max(engine::detail::limitError(q, companion, run.nsample, true),
                                    engine::detail::limitError(q, companion, run.nsample, false));
            step(taker, 1);
        },
        showSteps);
    for (int j = 0; j < run.nq; ++j) {
        const RankedColumn& ranked = quantiles[j];
        const int k = run.periods[j];
        col.MeanLog10Quantile[k] = ranked.meanLog;
        if (ranked.ranked) col.SdLog10Quantile[k] = ranked.sdLog;
        keepFound(ranked.limits.fromLargest, col.UpperQuantileLimit[k]);
        keepFound(ranked.limits.fromSmallest, col.LowerQuantileLimit[k]);
    }
    std::vector<ScannedLimits> probabilities(static_cast<std::size_t>(run.nq));
    engine::detail::shareItems(
        run.nq, 1, rankers,
        [&](int j, int taker) {
            if (!quantiles[j].ranked) return step(taker, columnSteps);
            float* p = &run.probabilityStore[static_cast<std::size_t>(run.periods[j]) * ns];
            float* companion = companionOf(taker);
            REALSORT(p, companion, 1, run.nsample, 1, [&] { step(taker, 1); });
            probabilities[j] = scanLimits(p, companion, run.nsample);
            step(taker, 1);
        },
        showSteps);
    for (int j = 0; j < run.nq; ++j) {
        const int k = run.periods[j];
        keepFound(probabilities[j].fromLargest, col.ProbabilityLimits[1][k]);
        keepFound(probabilities[j].fromSmallest, col.ProbabilityLimits[0][k]);
    }
    return *std::max_element(error.begin(), error.end());
}

// The expected probability and quantile of each period and the quantile's
// Monte Carlo standard error.
void expectedColumns(const SamplingRun& run) {
    auto& col = POSTERIORMOD::returnPeriodColumns;
    const double W = run.W;
    for (int k : run.periods) {
        col.ExpectedProbability[k] = run.sumP[k] / W;
        col.ExpectedQuantile[k] = run.sumQ[k] / W;
        const double bracket = run.sumQ2[k] / W - col.ExpectedQuantile[k] * col.ExpectedQuantile[k];
        col.ExpectedQuantileError[k] = bracket > 0 ? std::sqrt(bracket / run.nsample) : 0.0;
    }
}

// The first pass, its refining when it is too small, and the results of the
// sample kept; the failure's message, after which the earlier sample file
// stays.
std::optional<std::string> sampleAndSummarise(SamplingRun& run, Progress& sampling,
                                              std::optional<engine_run::ResultFile>& sampleFile) {
    auto& pa = POSTERIORMOD::posteriorApproximation;
    if (auto loopStop = drawSamples(run, sampling)) {
        sumQuantiles(run);
        FATALQUIT(loopStop->text);
    }
    // A failure, or every weight 0 (the posterior lies nowhere the proposal
    // reached: nothing to refine from, and the divisions by W below would
    // give nothing but NaN): no result, and the earlier sample file stays.
    if (run.failure || !(run.W > 0)) {
        return run.failure ? *run.failure : POSTERIORMOD::kAllWeightsZero;
    }
    auto& summary = POSTERIORMOD::samplingSummary;
    summary = POSTERIORMOD::SamplingSummary{};
    summary.proposal = pa.conservative ? POSTERIORMOD::ProposalSource::Conservative
                                       : POSTERIORMOD::ProposalSource::Hessian;
    const double firstSize =
        engine::detail::effectiveSampleSize(run.sampleMatrix, run.nsample, run.stride());
    const double firstTail =
        engine::detail::weightTailShape(run.sampleMatrix, run.nsample, run.stride());
    double keptSize = firstSize;
    if (!engine::detail::sampleLargeEnough(run.nsample, firstSize, firstTail)) {
        const engine::detail::RefiningOutcome refined = engine::detail::refineSample(run);
        moreProbableDraw = refined.moreProbable;
        if (refined.failure) return engine::detail::failureText(*refined.failure);
        summary.passes = 1 + refined.passes;
        summary.refiningStop = refined.stop;
        summary.chainsUnsettled = refined.passes > 0 && refined.unsettled;
        summary.ridgeCutBy = refined.ridgeCutBy;
        if (refined.passes > 0) {
            summary.proposal = POSTERIORMOD::ProposalSource::Refined;
            keptSize =
                engine::detail::effectiveSampleSize(run.sampleMatrix, run.nsample, run.stride());
        }
    }
    // The weight in a handful of draws (the proposal far from the posterior,
    // and refining could not reach it): no result, and the earlier sample
    // file stays.
    if (keptSize < POSTERIORMOD::kFewestEffectiveDraws) {
        collapsed = true;
        return POSTERIORMOD::weightInTooFewDraws(run.nsample);
    }
    summary.effectiveSize = keptSize;
    summary.lastDrawPenalised = run.lastDrawPenalised;
    summary.tailShape =
        summary.proposal == POSTERIORMOD::ProposalSource::Refined
            ? engine::detail::weightTailShape(run.sampleMatrix, run.nsample, run.stride())
            : firstTail;
    sumQuantiles(run);
    if (sampleFile)
        if (auto failure = closeSampleFile(*sampleFile, run)) return failure;

    posteriorMoments(run);
    // The 1-in-100 row without each group of draws, from the quantiles before
    // the probabilities take their place and the probabilities before the
    // limits sort them.
    const std::vector<unsigned char> groups = engine::detail::drawGroups(run);
    const int rowColumn = engine::detail::limitPeriodColumn(run);
    const bool grouped = !groups.empty() && rowColumn >= 0;
    RowWithout without;
    // Each of these passes over the whole sample names itself: at 999999
    // samples each takes from a third of a second to a second.
    if (grouped) {
        engine::detail::showText(kEstimatingErrors);
        engine::detail::quantilesWithout(run, groups, rowColumn, without);
    }
    if (rowColumn >= 0) {
        engine::detail::showText("Checking the soft ranges");
        const engine::detail::SoftRangeMoves moves = engine::detail::softRangeMoves(run, rowColumn);
        summary.softRangeMove = moves.move;
        summary.softRangeMoveError = moves.moveError;
        summary.softRangeParameter = moves.parameter;
        summary.softRangeBelow = moves.below;
        summary.softRangeEnd = moves.end;
    }
    probabilityColumns(run);
    if (grouped) {
        engine::detail::showText(kEstimatingErrors);
        engine::detail::probabilitiesWithout(run, groups, run.periods[rowColumn], without);
    }
    if (run.limitsWanted) summary.limitError = rankLimits(run);
    expectedColumns(run);
    summary.meanQuantileError = engine::detail::meanQuantileError(run);
    if (grouped) {
        engine::detail::carryFloodMove(run, rowColumn, without);
        for (int c = 0; c < POSTERIORMOD::sampledColumnCount; ++c)
            summary.columnError[c] = engine::detail::jackknifeError(without.column[c]);
    }
    return std::nullopt;
}

}  // namespace

// ----------------------------------------------------------------- GETEXPLIKE

void GETEXPLIKE(int nsample, const double* mode, int n, double scale, double mixtureWeight,
                const double* returnPeriod, int periodCount, double periodThreshold,
                double logPosteriorAtMode, std::string_view sampleFileName,
                NIVRACONMOD::WindowedSums sums, bool& limitsWanted, int& status,
                std::string& message, std::optional<engine_run::ResultFile>& sampleFile) {
    status = 0;
    collapsed = false;
    moreProbableDraw.reset();
    const auto fail = [&](std::string text) {
        status = 1;
        message = std::move(text);
    };
    auto& pa = POSTERIORMOD::posteriorApproximation;
    SamplingRun run;
    if (auto failure =
            engine::detail::prepareProposal(mode, pa.covariance.data(), n, scale, run.proposal))
        return fail(*failure);
    run.nsample = nsample;
    run.n = n;
    run.scale = scale;
    run.mixtureWeight = mixtureWeight;
    run.logPosteriorAtMode = logPosteriorAtMode;
    run.returnPeriod = returnPeriod;
    run.periodCount = periodCount;
    run.limitsWanted = limitsWanted;
    run.sums = sums;
    planPeriods(run, periodThreshold);
    clearMomentColumns();

    Progress sampling{"Importance sampling", nsample};
    sampling.start();
    const auto storageFailure = reserveStorage(run);
    limitsWanted = run.limitsWanted;
    if (storageFailure) return fail(*storageFailure);
    if (auto failure = openSampleFile(run, sampleFileName, sampleFile)) return fail(*failure);

    // Storage had beyond the arrays reserved above (a refined pass's, the
    // weights' and the limits' scratch) that cannot be had fails the run as
    // the sample's own storage does.
    std::optional<std::string> failure;
    try {
        failure = sampleAndSummarise(run, sampling, sampleFile);
    } catch (const std::bad_alloc&) {
        engine_run::noteShortOfMemory();
        failure = POSTERIORMOD::kNoSampleStorage;
    }
    if (failure) {
        sampleFile.reset();
        return fail(*failure);
    }
}
