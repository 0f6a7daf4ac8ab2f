// GETEXPLIKE, importance sampling of the posterior; see importance_sampling.h
// for the data sheet.
//
// Sections
//   Messages of the run
//   Proposal, status line, feasibility (sampling_run.h)
//   The first pass: drawing, quantiles, the sample file
//   Moments and expected probabilities
//   Limits and their Monte Carlo error
//   GETEXPLIKE
#include "engine/importance_sampling.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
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
#include "sampling_run.h"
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

double POSTERIORMOD::resultError(const SamplingSummary& sample, SampledColumn column) {
    // The weights' tail shape (too few positive weights for one, kNoTailShape,
    // says nothing here): above kInfiniteVarianceTail their variance is
    // infinite and the error estimates run low, so they are taken
    // kUnsureErrorFactor times over.
    const double factor =
        sample.tailShape != kNoTailShape && sample.tailShape > kInfiniteVarianceTail
            ? kUnsureErrorFactor
            : 1.0;
    // Each error the larger of its two estimates: from the weights (the
    // delta method) and from the results without each group of draws, which
    // also sees how far a few heavy weights move a result that is no smooth
    // function of the weighted sums, taken at its lower confidence bound
    // (kJackknifeNoise).
    const double delta =
        column == SampledColumn::MeanQuantile ? sample.meanQuantileError : sample.limitError;
    return factor *
           std::max(delta, sample.columnError[static_cast<int>(column)] / kJackknifeNoise);
}

std::string POSTERIORMOD::unsettledChainsWarning(const SamplingSummary& sample, int nsample,
                                                 bool countGiven) {
    if (!sample.chainsUnsettled) return {};
    const std::string text =
        "The sampling did not settle on the posterior's ridge: the 1-in-100 flood at the "
        "posterior mean may be off by more than its sampling error.&";
    // Longer walks follow a ridge further, and their stages grow with the
    // count of samples up to 50000 (kMostSteps): five times the count, and at
    // least 100000.
    constexpr double kMostSamples = 999999.0;
    if (nsample >= kMostSamples)
        return text + "The data editor takes no more parameter samples: take that flood as rough.";
    double advised = std::clamp(kUnsettledSampleFactor * nsample, 100000.0, kMostSamples);
    const double unit = std::pow(10.0, std::floor(std::log10(advised)) - 1.0);
    advised = std::min(kMostSamples, std::ceil(advised / unit) * unit);
    char count[32];
    std::snprintf(count, sizeof count, "%.0f", advised);
    return text + "Fit again with " + count +
           (countGiven ? " parameter samples (Edit data, General page)."
                       : " parameter samples in the program's windows (Edit data).");
}

std::string POSTERIORMOD::thinSampleWarning(const SamplingSummary& sample, int nsample,
                                            bool countGiven) {
    // The error of a smaller sample than the program's own is measured
    // against the error it would have at 20000 draws.
    const double largest =
        kLargestLimitError * std::sqrt(std::max(1.0, kProgramSampleCount / nsample));
    const double effectiveSize = sample.effectiveSize;
    const bool fewDraws = effectiveSize < std::min(kWarnBelow, kWarnBelowShare * nsample);
    // Above kUnreliableTail the weights' tail shape leaves no error to give,
    // as Pareto smoothed importance sampling reads it.
    const bool tailKnown = sample.tailShape != kNoTailShape;
    const bool heavyTail = tailKnown && sample.tailShape > kUnreliableTail;
    using C = POSTERIORMOD::SampledColumn;
    const double limitError =
        std::max(resultError(sample, C::LowerLimit), resultError(sample, C::UpperLimit));
    const double meanError = resultError(sample, C::MeanQuantile);
    const bool limitsUnsure = limitError > largest;
    const bool meanUnsure = meanError > largest;
    if (!fewDraws && !heavyTail && !limitsUnsure && !meanUnsure) return {};
    char size[32];
    std::snprintf(size, sizeof size, "%.0f", std::floor(effectiveSize));
    std::string text = std::string("The results rest on an effective sample of ") + size +
                       " of the " + std::to_string(nsample) + " importance samples: ";
    const auto percent = [](double error) {
        char text[32];
        std::snprintf(text, sizeof text, "about %.0f%%", std::ceil(100.0 * error));
        return error > 1.0 ? std::string("more than 100%") : std::string(text);
    };
    if (fewDraws) {
        text += "too few for the 90% limits, which may be far off.";
    } else if (heavyTail) {
        char shape[32], bound[32];
        std::snprintf(shape, sizeof shape, "%.2f", sample.tailShape);
        std::snprintf(bound, sizeof bound, "%g", kUnreliableTail);
        text += std::string("a few carry most of the weight (tail shape ") + shape + ", above " +
                bound + "), and the results may be far off.";
    } else if (limitsUnsure) {
        text += "the 1-in-100 flood's 90% limits carry a Monte Carlo standard error of " +
                percent(limitError) + ".";
    } else {
        text +=
            "the 1-in-100 flood at the posterior mean carries a Monte Carlo standard error "
            "of " +
            percent(meanError) + ".";
    }
    // What the screens can change: the count of samples, whose error falls as
    // one over the square root of the count. Refitted proposals and a noisy
    // error make the fall uneven: twice the count that the square root asks
    // for, and at least four times as many, removed the warning from the
    // thin samples of tools/thin_sample_fits.py wherever the General page's
    // six digits reach.
    // A heavy tail has no error to scale by, but more samples help it too:
    // the refining's walks run longer and its proposals fit more draws. A GEV
    // of ten tied largest flows by the global search had a tail shape of 1.06
    // at 20000 samples, 0.73 at 80000 and no warning at 200000.
    constexpr double kMostSamples = 999999.0;
    if (nsample >= kMostSamples)
        return text + "&The data editor takes no more parameter samples: take the " +
               (heavyTail ? "results" : "limits") + " as rough.";
    const double error = std::max(limitsUnsure ? limitError : 0.0, meanUnsure ? meanError : 0.0);
    double times =
        heavyTail ? kHeavyTailSampleFactor : std::max(4.0, 2.0 * std::pow(error / largest, 2));
    if (fewDraws)
        times = std::max(times, 2.0 * std::min(kWarnBelow, kWarnBelowShare * nsample) /
                                    std::max(effectiveSize, 1.0));
    // Two digits, rounded up, in the General page's range.
    double advised = std::min(kMostSamples, times * nsample);
    const double unit = std::pow(10.0, std::floor(std::log10(advised)) - 1.0);
    advised = std::clamp(std::ceil(advised / unit) * unit, kProgramSampleCount, kMostSamples);
    char count[32];
    std::snprintf(count, sizeof count, "%.0f", advised);
    // A batch fit takes the program's own count: only the windows take another.
    return text + "&Fit again with " + count +
           (countGiven ? " parameter samples (Edit data, General page)."
                       : " parameter samples in the program's windows (Edit data).");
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
using engine::detail::MixtureSum;
using engine::detail::Progress;
using engine::detail::SamplingRun;
using engine::detail::samplingWorkspace;
using POSTERIORMOD::ld;

// Samples handed to a thread at a time in the shared per-sample phases.
constexpr int samplesPerTask = 250;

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
// it; f is minus its log-posterior. False when kMostRedraws redraws in a row
// could not be used either.
bool drawFeasible(SamplingRun& run, double* x, double& f) {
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
            OBJFUNC(run.n, x, f, ok);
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
            if (!drawFeasible(run, x, f)) {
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

// The drawn samples' quantiles, worked out side by side and summed and stored
// in sample order.
void sumQuantiles(SamplingRun& run) {
    // A weight at or below the smallest normal double counts for nothing.
    constexpr double tinyWeight = std::numeric_limits<double>::min();
    auto quantilesOf = [&](int i) {
        double* c = run.sample(i);
        if (c[0] > tinyWeight) GET_QUANTILES(run.n, c + 1, run.quantileTable, run.perSampleOf(i));
    };
    run.sumQ.fill(0.0);
    run.sumQ2.fill(0.0);
    if (run.limitsWanted)
        for (int j = 0; j < run.nq; ++j)
            std::fill_n(&run.quantileStore[static_cast<std::size_t>(j) * run.ns()], run.drawn,
                        0.0f);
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
            if (run.limitsWanted)
                run.quantileStore[static_cast<std::size_t>(j) * run.ns() + i] =
                    static_cast<float>(std::clamp(q, -1e37, 1e37));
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
double probabilityAt(const SamplingRun& run, const ModelParameters& mp, const double* xi,
                     double flood) {
    double p = 0;
    if (!run.zeroFlows) {
        if (CHKFLOWFEAS(mp, run.model, flood, p)) return p;
        cdfUnder(mp, run.model, flood, xi, p);
        return p;
    }
    const double p0 = BINTRAN(xi[run.n - 1], 1);
    if (flood <= run.zeroThreshold) return p0;
    // Below a lower bound that lies above the threshold the distribution
    // above it has not started: p0 (F of the flood and of the threshold 0).
    if (CHKFLOWFEAS(mp, run.model, flood, p)) return p > 0 ? p : p0;
    double fq = 0, fz = 0;
    cdfUnder(mp, run.model, flood, xi, fq);
    cdfUnder(mp, run.model, run.zeroThreshold, xi, fz);
    return p0 + (1.0 - p0) * (fq - fz) / (1.0 - fz);
}

void addProbability(SamplingRun& run, int i, int j, double w, double p) {
    if (p < 0 || p > 1) FATALQUIT("f-getExpLike/Prob out of limits");
    const int k = run.periods[j];
    run.probabilityStore[static_cast<std::size_t>(k) * run.ns() + i] = static_cast<float>(p);
    run.sumP[k] += w * p;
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
            for (int j = 0; j < run.nq; ++j)
                run.perSampleOf(i)[j] =
                    probabilityAt(run, mp, xi, col.QuantileAtPosteriorMean[run.periods[j]]);
        },
        expected);
    if (probabilityStop < 0 && !infeasibleSeen) {
        for (int i = 0; i < run.nsample; ++i) {
            const double w = run.sample(i)[0];
            for (int j = 0; j < run.nq; ++j) addProbability(run, i, j, w, run.perSampleOf(i)[j]);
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
        for (int j = 0; j < run.nq; ++j)
            addProbability(run, i, j, c[0],
                           probabilityAt(run, modelParameters, c + 1,
                                         col.QuantileAtPosteriorMean[run.periods[j]]));
    }
}

// ------------------------------------------- limits and their Monte Carlo error

// The position in a column sorted descending at which the 32-bit running sum
// of the normalised weights first passes the cut, counted from the largest
// value (fromLargest) or the smallest; -1 when no running sum passes it.
int passingCut(const float* weight, int count, bool fromLargest) {
    const float cut = 0.1f * 0.5f;
    float sum = 0;
    for (int j = 0; j < count; ++j) {
        const int at = fromLargest ? j : count - 1 - j;
        sum += weight[at];
        if (sum > cut) return at;
    }
    return -1;
}

// The 32-bit weighted percentile scans: the first value at which the running
// sum of normalised weights passes the cut, from the largest and from the
// smallest; a limit whose sum never passes it stays as it was.
void scanLimits(const float* sorted, const float* weight, int count, double& fromLargest,
                double& fromSmallest) {
    if (const int at = passingCut(weight, count, true); at >= 0) fromLargest = sorted[at];
    if (const int at = passingCut(weight, count, false); at >= 0) fromSmallest = sorted[at];
}

// The Monte Carlo standard error of a weighted 5 % point of the sorted
// column (fromLargest: the 95 % point), relative to the point. The share of
// the weight beyond the point, 0.05, is a ratio of weighted sums whose
// variance is about sum w_i^2 (1{beyond} - 0.05)^2 with the weights
// normalised (the delta method, Owen 2013, "Monte Carlo theory, methods and
// examples", section 9.2); the points at 0.05 -+ 2 of its standard errors
// span four standard errors of the limit.
double limitError(const float* sorted, const float* weight, int count, bool fromLargest) {
    const float cut = 0.1f * 0.5f;
    const auto at = [&](int j) { return fromLargest ? j : count - 1 - j; };
    const int found = passingCut(weight, count, fromLargest);
    const int limitAt = found < 0 ? count - 1 : (fromLargest ? found : count - 1 - found);
    double variance = 0;
    for (int j = 0; j < count; ++j) {
        const double beyond = (j <= limitAt ? 1.0 : 0.0) - cut;
        const double w = weight[at(j)];
        variance += w * w * beyond * beyond;
    }
    const double spread = 2.0 * std::sqrt(variance);
    const auto valueAt = [&](double share) {
        double running = 0;
        for (int j = 0; j < count; ++j) {
            running += weight[at(j)];
            if (running > share) return static_cast<double>(sorted[at(j)]);
        }
        return static_cast<double>(sorted[at(count - 1)]);
    };
    const double limit = sorted[at(limitAt)];
    if (!(limit != 0)) return 0.0;
    const double nearer = valueAt(std::max(0.0, cut - spread)), farther = valueAt(cut + spread);
    return std::fabs(nearer - farther) / 4.0 / std::fabs(limit);
}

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
        col.LowerQuantileLimit[k] = -POSTERIORMOD::limitOfNoPositiveQuantile;
        col.UpperQuantileLimit[k] = POSTERIORMOD::limitOfNoPositiveQuantile;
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

// The 90 % limits: each thread ranks a column at a time with the normalised
// weights as companions, the bar moving with the columns ranked. Returns the
// Monte Carlo error of the 1-in-100 flood's limits, the larger of the two
// relative to its limit.
double rankLimits(const SamplingRun& run) {
    auto& col = POSTERIORMOD::returnPeriodColumns;
    auto& ws = samplingWorkspace();
    const std::size_t ns = run.ns();
    Progress ranking{"Ranking to get confidence limits", 2 * run.nq};
    ranking.start();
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
    std::vector<char> quantileRanked(static_cast<std::size_t>(run.nq), 0);
    std::vector<double> error(static_cast<std::size_t>(run.nq), 0.0);
    engine::detail::shareItemsShowing(
        run.nq, 1, rankers,
        [&](int j, int taker) {
            float* q = &run.quantileStore[static_cast<std::size_t>(j) * ns];
            float* companion = companionOf(taker);
            quantileRanked[j] = rankQuantileColumn(q, companion, run.nsample, run.periods[j]);
            if (quantileRanked[j] &&
                run.returnPeriod[run.periods[j]] == POSTERIORMOD::kLimitErrorPeriod)
                error[j] = std::max(limitError(q, companion, run.nsample, true),
                                    limitError(q, companion, run.nsample, false));
        },
        ranking);
    engine::detail::shareItemsShowing(
        run.nq, 1, rankers,
        [&](int j, int taker) {
            if (!quantileRanked[j]) return;
            const int k = run.periods[j];
            float* p = &run.probabilityStore[static_cast<std::size_t>(k) * ns];
            float* companion = companionOf(taker);
            REALSORT(p, companion, 1, run.nsample, 1);
            scanLimits(p, companion, run.nsample, col.ProbabilityLimits[1][k],
                       col.ProbabilityLimits[0][k]);
        },
        ranking, run.nq);
    return *std::max_element(error.begin(), error.end());
}

// The Monte Carlo standard error of the 1-in-100 flood at the posterior mean,
// relative to it: the mean's error, sum w_i^2 (x_i - mean)(x_i - mean)' with
// the weights normalised (the delta method for a ratio of weighted sums),
// carried to the flood by its gradient at the mean (central differences of a
// hundredth of each parameter's posterior standard deviation).
double meanQuantileError(const SamplingRun& run) {
    const int n = run.n;
    const auto& mean = POSTERIORMOD::PosteriorMean;
    const double* sigma = POSTERIORMOD::posteriorApproximation.covariance.data();
    const double p = 1.0 - 1.0 / POSTERIORMOD::kLimitErrorPeriod;
    double gradient[ld] = {};
    double atMean = 0;
    {
        double theta[ld];
        std::copy_n(mean.begin(), n, theta);
        GET_QUANTILE(n, theta, p, atMean);
    }
    if (!(atMean != 0) || !std::isfinite(atMean)) return 0.0;
    for (int a = 0; a < n; ++a) {
        const double h = 0.01 * std::sqrt(std::max(sigma[a + a * ld], 0.0));
        if (!(h > 0)) continue;
        double up[ld], down[ld];
        std::copy_n(mean.begin(), n, up);
        std::copy_n(mean.begin(), n, down);
        up[a] += h;
        down[a] -= h;
        double qUp = 0, qDown = 0;
        GET_QUANTILE(n, up, p, qUp);
        GET_QUANTILE(n, down, p, qDown);
        gradient[a] = (qUp - qDown) / (2.0 * h);
        if (!std::isfinite(gradient[a])) return 0.0;
    }
    double variance = 0;
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = run.sample(i);
        const double w = c[0] / run.W;
        double d = 0;
        for (int a = 0; a < n; ++a) d += gradient[a] * (c[a + 1] - mean[a]);
        variance += w * w * d * d;
    }
    return std::sqrt(variance) / std::fabs(atMean);
}

// ------------------------------------- Monte Carlo errors by deleting groups

// The draws fall in kGroups groups, the g-th of as many equal slices of every
// pass, so that leaving a group out leaves each pass its share of the draws
// (the refined passes' weights, over the mixture of all their proposals, hold
// only for those shares). With groups of fewer than kSmallestGroup draws no
// error is estimated this way.
constexpr int kGroups = 10;
constexpr int kSmallestGroup = 500;

// The group of each draw, or empty when the groups would be smaller than
// smallest draws.
std::vector<unsigned char> drawGroups(const SamplingRun& run, int smallest = kSmallestGroup) {
    std::vector<int> sizes = run.passSizes;
    if (sizes.empty()) sizes.push_back(run.nsample);
    std::vector<unsigned char> group;
    if (run.nsample / kGroups < smallest) return group;
    group.reserve(run.ns());
    for (const int size : sizes)
        for (int i = 0; i < size; ++i)
            group.push_back(static_cast<unsigned char>(static_cast<long long>(i) * kGroups / size));
    return group;
}

// Sums over the draws and over each group's: a sum over the draws without
// group g is whole - of[g], taken once the draws are summed in sample order.
struct GroupSums {
    double whole = 0;
    std::array<double, kGroups> of{};
    void add(int g, double v) {
        whole += v;
        of[g] += v;
    }
    double without(int g) const { return whole - of[g]; }
};

// The weighted 5 % and 95 % points of values without each group in turn: the
// first value, from the smallest and from the largest, at which the running
// sum of the weights left passes 0.05 of their sum.
void limitsWithout(const std::vector<double>& value, const std::vector<double>& weight,
                   const std::vector<unsigned char>& group, std::array<double, kGroups>& lower,
                   std::array<double, kGroups>& upper) {
    std::vector<int> order(value.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return value[a] < value[b]; });
    GroupSums total;
    for (std::size_t i = 0; i < value.size(); ++i) total.add(group[i], weight[i]);
    for (int g = 0; g < kGroups; ++g) {
        const double cut = 0.05 * total.without(g);
        const auto scan = [&](auto first, auto last) {
            double running = 0;
            for (auto it = first; it != last; ++it) {
                if (group[*it] == g) continue;
                running += weight[*it];
                if (running > cut) return value[*it];
            }
            return value[*(last - 1)];
        };
        lower[g] = scan(order.begin(), order.end());
        upper[g] = scan(order.rbegin(), order.rend());
    }
}

// The delete-a-group jackknife's standard error of a result whose value
// without each group is given (Efron and Stein 1981; of groups of draws, Shao
// and Tu 1995, "The jackknife and bootstrap", section 5.2), relative to the
// mean of those values; 0 where that is 0 or a value is not finite.
double jackknifeError(const std::array<double, kGroups>& without) {
    double mean = 0;
    for (double v : without) mean += v / kGroups;
    double sum = 0;
    for (double v : without) sum += (v - mean) * (v - mean);
    const double error = std::sqrt((kGroups - 1.0) / kGroups * sum);
    if (!(mean != 0) || !std::isfinite(error)) return 0.0;
    return error / std::fabs(mean);
}

// The results of the 1-in-100 row from the quantiles of each draw (perSample,
// before the probabilities take its place): the flood at the posterior mean,
// the limits and the log statistics, without each group.
struct RowWithout {
    std::array<std::array<double, kGroups>, POSTERIORMOD::sampledColumnCount> column{};
};

int limitPeriodColumn(const SamplingRun& run) {
    for (int j = 0; j < run.nq; ++j)
        if (run.returnPeriod[run.periods[j]] == POSTERIORMOD::kLimitErrorPeriod) return j;
    return -1;
}

void quantilesWithout(const SamplingRun& run, const std::vector<unsigned char>& group, int j,
                      RowWithout& row) {
    using C = POSTERIORMOD::SampledColumn;
    constexpr double tinyWeight = std::numeric_limits<double>::min();
    const int n = run.n;
    std::vector<GroupSums> parameter(static_cast<std::size_t>(n));
    GroupSums weight, positive, logSum, logSquares;
    std::vector<double> q(run.ns()), w(run.ns());
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = run.sample(i);
        const int g = group[i];
        weight.add(g, c[0]);
        for (int a = 0; a < n; ++a) parameter[a].add(g, c[0] * c[a + 1]);
        w[i] = c[0];
        q[i] = c[0] > tinyWeight ? run.perSampleOf(i)[j] : 0.0;
        if (q[i] > 0) {
            const double lq = std::log10(q[i]);
            positive.add(g, c[0]);
            logSum.add(g, c[0] * lq);
            logSquares.add(g, c[0] * lq * lq);
        }
    }
    std::vector<double> quantiles(static_cast<std::size_t>(run.nq));
    for (int g = 0; g < kGroups; ++g) {
        double theta[ld];
        for (int a = 0; a < n; ++a) theta[a] = parameter[a].without(g) / weight.without(g);
        GET_QUANTILES(n, theta, run.quantileTable, quantiles.data());
        row.column[static_cast<int>(C::MeanQuantile)][g] = quantiles[j];
        // Without a positive quantile the log statistics are those of the
        // whole sample's column with none: a mean log of 0 and an sd of 0.
        const bool anyPositive = positive.without(g) > 0;
        const double mean = anyPositive ? logSum.without(g) / positive.without(g) : 0.0;
        row.column[static_cast<int>(C::MeanLog)][g] = std::pow(10.0, mean);
        row.column[static_cast<int>(C::SdLog)][g] =
            anyPositive
                ? std::sqrt(std::max(0.0, logSquares.without(g) / positive.without(g) - mean * mean))
                : 0.0;
    }
    limitsWithout(q, w, group, row.column[static_cast<int>(C::LowerLimit)],
                  row.column[static_cast<int>(C::UpperLimit)]);
}

// The expected AEP and its limits without each group, from each draw's
// probability of the flood at the posterior mean (the probability store,
// before the limits sort it).
void probabilitiesWithout(const SamplingRun& run, const std::vector<unsigned char>& group, int k,
                          RowWithout& row) {
    using C = POSTERIORMOD::SampledColumn;
    GroupSums weight, weighted;
    std::vector<double> aep(run.ns()), w(run.ns());
    const float* p = &run.probabilityStore[static_cast<std::size_t>(k) * run.ns()];
    for (int i = 0; i < run.nsample; ++i) {
        const double wi = run.sample(i)[0];
        weight.add(group[i], wi);
        weighted.add(group[i], wi * p[i]);
        w[i] = wi;
        aep[i] = 1.0 - p[i];
    }
    for (int g = 0; g < kGroups; ++g)
        row.column[static_cast<int>(C::ExpectedAep)][g] =
            1.0 - weighted.without(g) / weight.without(g);
    limitsWithout(aep, w, group, row.column[static_cast<int>(C::LowerAep)],
                  row.column[static_cast<int>(C::UpperAep)]);
}

// The expected probability and its limits are those of the flood at the
// posterior mean, which moves with the sample too: without a group, each
// moves by its slope against the flood (from the rows on either side, the
// floods of 1 in 50 and 1 in 200) times the flood's move without that group.
void carryFloodMove(const SamplingRun& run, int j, RowWithout& row) {
    using C = POSTERIORMOD::SampledColumn;
    if (j < 1 || j + 1 >= run.nq) return;
    const auto& col = POSTERIORMOD::returnPeriodColumns;
    const int k = run.periods[j], below = run.periods[j - 1], above = run.periods[j + 1];
    const double span = col.QuantileAtPosteriorMean[above] - col.QuantileAtPosteriorMean[below];
    if (!(span > 0)) return;
    const auto slope = [&](const POSTERIORMOD::PeriodColumn& p) {
        return (p[above] - p[below]) / span;
    };
    const auto carry = [&](C c, double s) {
        for (int g = 0; g < kGroups; ++g)
            row.column[static_cast<int>(c)][g] -=
                s *
                (row.column[static_cast<int>(C::MeanQuantile)][g] - col.QuantileAtPosteriorMean[k]);
    };
    carry(C::ExpectedAep, slope(col.ExpectedProbability));
    if (!run.limitsWanted) return;
    carry(C::LowerAep, slope(col.ProbabilityLimits[1]));
    carry(C::UpperAep, slope(col.ProbabilityLimits[0]));
}

// ------------------------------------------- results without the soft ranges

// The weighted 5 % and 95 % points of all the values, as limitsWithout takes
// them without a group.
std::array<double, 2> limitsOf(const std::vector<double>& value, const std::vector<double>& weight) {
    std::vector<int> order(value.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return value[a] < value[b]; });
    double total = 0;
    for (double w : weight) total += w;
    const auto scan = [&](auto first, auto last) {
        double running = 0;
        for (auto it = first; it != last; ++it) {
            running += weight[*it];
            if (running > 0.05 * total) return value[*it];
        }
        return value[*(last - 1)];
    };
    return {scan(order.begin(), order.end()), scan(order.rbegin(), order.rend())};
}

// The soft ranges are penalties on the log-posterior, so the sample already
// holds the draws they damp: each weight times e^penalty is the draw's
// weight under the posterior without them, and the results of those weights
// are the posterior's without the ranges (Back Creek times 1e-7 as
// log-Pearson III: its 1-in-100 flood at the posterior mean and limits moved
// -25.4, -16.3 and -38.9 %, and -25.0, -16.8 and -39.9 % integrated on a grid
// with the ranges and without, tools/reference/posterior_grid.py). Every
// draw's penalty comes out, each by its own size, so that a penalty too small
// to matter moves its draw's weight as little. Each move is paired with its
// error: both weightings are worked out again without each group of draws
// (of any size: a sample of fewer than ten draws gets no error). The 1-in-100
// flood at the posterior mean and its limits from the draws' quantiles
// (perSample, before the probabilities take its place).
void softRangeMoves(const SamplingRun& run, int j) {
    using C = POSTERIORMOD::SampledColumn;
    auto& summary = POSTERIORMOD::samplingSummary;
    constexpr double tinyWeight = std::numeric_limits<double>::min();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    summary.softRangeMove.fill(0.0);
    summary.softRangeMoveError.fill(infinity);
    // The weights without the penalties, relative to the largest of them in
    // logarithms, as e^penalty passes the range of a double far out.
    std::vector<double> logFree(run.ns(), -infinity), penalty(run.ns(), 0.0);
    double largest = -infinity;
    bool penalised = false;
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = run.sample(i);
        if (!(c[0] > tinyWeight)) continue;
        for (const SoftRangeBreach& b : softRangeBreaches(c + 1)) penalty[i] += b.penalty;
        penalised = penalised || penalty[i] > 0;
        logFree[i] = std::log(c[0]) + penalty[i];
        largest = std::max(largest, logFree[i]);
    }
    if (!penalised || !std::isfinite(largest)) return;
    std::vector<double> w(run.ns(), 0.0), v(run.ns(), 0.0), q(run.ns(), 0.0);
    double sum = 0;
    int counted = 0;
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = run.sample(i);
        if (!(c[0] > tinyWeight)) continue;
        w[i] = c[0];
        v[i] = std::exp(logFree[i] - largest);
        q[i] = run.perSampleOf(i)[j];
        sum += v[i];
        ++counted;
    }
    // e^penalty grows as e^(10 d^2): a draw far beyond an end can take all of
    // the weight, and the moves then follow the few such draws a sample
    // happens to hold. No weight is taken above the mean weight times the
    // square root of the draws that count (truncated importance sampling,
    // Ionides 2008, "Truncated importance sampling", J. Comp. Graph. Stat.
    // 17(2), 295-311, whose error falls with the draws where the weights'
    // variance is infinite). Over 20 samples of lp3_negative_floods.nvd, whose
    // flood at the posterior mean moves about -12 %, the move ran from -7 to
    // -69 % without the cap and warned on 10; with it, -6 to -31 %, and all
    // 20 warn. Back Creek's moves above are those with the cap.
    const double cap = sum / counted * std::sqrt(static_cast<double>(counted));
    for (double& weight : v) weight = std::min(weight, cap);
    // The end whose penalties took the most weight, for the warning to name.
    constexpr int ends = 2 * 4;  // two ends of each SoftRangeParameter
    std::array<double, ends> taken{}, end{};
    for (int i = 0; i < run.nsample; ++i) {
        if (!(penalty[i] > 0) || !(w[i] > 0)) continue;
        for (const SoftRangeBreach& b : softRangeBreaches(run.sample(i) + 1)) {
            const bool below = b.value < b.lo;
            const int at = 2 * static_cast<int>(b.parameter) + (below ? 1 : 0);
            taken[at] += v[i] * -std::expm1(-b.penalty);
            end[at] = below ? b.lo : b.hi;
        }
    }
    const int at = static_cast<int>(std::max_element(taken.begin(), taken.end()) - taken.begin());
    summary.softRangeParameter = at / 2;
    summary.softRangeBelow = at % 2 == 1;
    summary.softRangeEnd = end[at];

    // The flood at the posterior mean of each weighting, of all the draws
    // (at kGroups) and without each group.
    const int n = run.n;
    const std::vector<unsigned char> group = drawGroups(run, 1);
    const bool grouped = !group.empty();
    std::array<std::array<double, kGroups + 1>, 2> mean{};
    std::vector<double> quantiles(static_cast<std::size_t>(run.nq));
    for (int f = 0; f < 2; ++f) {
        const std::vector<double>& weight = f == 0 ? w : v;
        GroupSums total;
        std::vector<GroupSums> parameter(static_cast<std::size_t>(n));
        for (int i = 0; i < run.nsample; ++i) {
            const int g = grouped ? group[i] : 0;
            total.add(g, weight[i]);
            for (int a = 0; a < n; ++a) parameter[a].add(g, weight[i] * run.sample(i)[a + 1]);
        }
        for (int g = grouped ? 0 : kGroups; g <= kGroups; ++g) {
            double theta[ld];
            for (int a = 0; a < n; ++a)
                theta[a] = g == kGroups ? parameter[a].whole / total.whole
                                        : parameter[a].without(g) / total.without(g);
            GET_QUANTILES(n, theta, run.quantileTable, quantiles.data());
            mean[f][g] = quantiles[j];
        }
    }
    const std::array<double, 2> withRanges = limitsOf(q, w), without = limitsOf(q, v);
    const auto move = [](double from, double to) {
        return from != 0 && std::isfinite(from) && std::isfinite(to) ? (to - from) / std::fabs(from)
                                                                     : 0.0;
    };
    const int mq = static_cast<int>(C::MeanQuantile), lo = static_cast<int>(C::LowerLimit),
              up = static_cast<int>(C::UpperLimit);
    summary.softRangeMove[mq] = move(mean[0][kGroups], mean[1][kGroups]);
    summary.softRangeMove[lo] = move(withRanges[0], without[0]);
    summary.softRangeMove[up] = move(withRanges[1], without[1]);
    if (!grouped) return;
    std::array<std::array<double, kGroups>, 2> lower{}, upper{};
    limitsWithout(q, w, group, lower[0], upper[0]);
    limitsWithout(q, v, group, lower[1], upper[1]);
    const auto pairedError = [&](const auto& from, const auto& to) {
        std::array<double, kGroups> moved{};
        double average = 0;
        for (int g = 0; g < kGroups; ++g) {
            moved[g] = move(from[g], to[g]);
            average += moved[g] / kGroups;
        }
        double sum = 0;
        for (double m : moved) sum += (m - average) * (m - average);
        const double error = std::sqrt((kGroups - 1.0) / kGroups * sum);
        return std::isfinite(error) ? error : infinity;
    };
    summary.softRangeMoveError[mq] = pairedError(mean[0], mean[1]);
    summary.softRangeMoveError[lo] = pairedError(lower[0], lower[1]);
    summary.softRangeMoveError[up] = pairedError(upper[0], upper[1]);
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
    const std::vector<unsigned char> groups = drawGroups(run);
    const int rowColumn = limitPeriodColumn(run);
    const bool grouped = !groups.empty() && rowColumn >= 0;
    RowWithout without;
    if (grouped) quantilesWithout(run, groups, rowColumn, without);
    if (rowColumn >= 0) softRangeMoves(run, rowColumn);
    probabilityColumns(run);
    if (grouped) probabilitiesWithout(run, groups, run.periods[rowColumn], without);
    if (run.limitsWanted) summary.limitError = rankLimits(run);
    expectedColumns(run);
    summary.meanQuantileError = meanQuantileError(run);
    if (grouped) {
        carryFloodMove(run, rowColumn, without);
        for (int c = 0; c < POSTERIORMOD::sampledColumnCount; ++c)
            summary.columnError[c] = jackknifeError(without.column[c]);
    }
    return std::nullopt;
}

}  // namespace

// ----------------------------------------------------------------- GETEXPLIKE

void GETEXPLIKE(int nsample, const double* mode, int n, double scale, double mixtureWeight,
                const double* returnPeriod, int periodCount, double periodThreshold,
                double logPosteriorAtMode, std::string_view sampleFileName, bool& limitsWanted,
                int& status, std::string& message,
                std::optional<engine_run::ResultFile>& sampleFile) {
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
