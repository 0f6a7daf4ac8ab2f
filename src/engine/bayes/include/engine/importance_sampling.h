// Importance sampling of the posterior from the two-part normal mixture
// w N(mode, Sigma) + (1 - w) N(mode, s^2 Sigma), refined when that sample is
// too small for its limits, the posterior sample file, and the result columns
// beside the standard return periods.
//
// Data sheet
//   Weights: exp(log-posterior - log proposal density - log-posterior at the
//   mode), not normalised; a sample outside the model's support has weight 0
//   and is still written to the sample file.
//   Moments, expected quantiles and expected probabilities are accumulated in
//   64 bits. The per-sample quantiles, probabilities and weights kept for the
//   90 % limits are 32-bit (20000 samples x 24 periods), and the limits are
//   the first values at which a 32-bit running sum of normalised weights
//   passes 0.05 from either end of the sorted column. The consistency check of
//   the 32-bit weights sums them in 64 bits: a 32-bit running sum over 20000
//   weights drifts by more than the 1e-6 W the check allows. Weights that 32
//   bits cannot hold as they are (their size follows the units of the flows)
//   are taken relative to the largest, by an exact power of two.
//   Refining: a first sample whose effective size (sum w)^2 / sum w^2 is
//   below a tenth of its draws (2000 of 20000; the size grows with the draws,
//   so that more draws give smaller errors) or whose weights' tail shape
//   (pareto_tail.h) is above 0.2, a collapsed one included, is refined
//   (refined_sampling.cpp): eight random-walk Metropolis chains of a
//   twentieth of the draws each, on the posterior to the power 0.3 and
//   started from the first sample's weighted draws, find where the posterior's
//   weight lies (a ridge that the draws about the mode never weigh), walking
//   on in stages of as many steps, up to four, while their potential scale
//   reduction factor is above 1.02; and as many draws again are drawn in
//   passes: up to three of a tenth of the draws adapt the proposal, the last
//   draws the rest. A refined sample whose effective size is still below a
//   tenth of its draws, or that a weight above 1e30 ended, is refined once
//   more with chains of one stage from the first sample (where the posterior
//   has no bound along an edge, longer chains walk out along it), its
//   proposals refitted to the first round's draws as well, and the larger of
//   the two kept; a second round that fails leaves the first as it ended. A
//   proposal is a Student t of 4 degrees of freedom about the draws' mean (a
//   quarter of it) and up to four parts fitted to the draws by expectation-maximisation, each the
//   two-part mixture above, every covariance twice the draws'. Every refined
//   draw is weighted by the posterior over the mixture of all the refined
//   passes' proposals in proportion to their draws (deterministic-mixture
//   weights, Owen and Zhou 2000; the balance heuristic of adaptive multiple
//   importance sampling, Cornuet, Marin, Mira and Robert 2012); the first
//   sample's draws inform the proposals only. Refining stops, and the first
//   sample stands, when a refitted covariance is none or a refitted
//   proposal gives 50 draws in a row that the model cannot take.
//   A log-Pearson III posterior's ridge along the mean of ln flow (many
//   flows at or below a positive zero-flow threshold leave the mean,
//   standard deviation and skew free to trade, often as far as the mean's
//   soft range) is traced before the chains walk (ridge_trace.h): the mean
//   stepped from the mode, the other parameters searched to their most
//   probable values at each step, until the posterior has fallen by 9; a
//   normal part at each step carries the mass a Laplace approximation gives
//   its slice. Where a tenth or more of that mass lies beyond the chains'
//   5 % or 95 % points of the mean (chains about the mode that mixed but
//   never reached the ridge's far end, or chains still apart), the parts
//   take half of every proposal of the round in place of a walk on, and of
//   the second round's.
//   Measured against grid integrations of the posterior
//   (tools/reference/posterior_grid.py, tools/refined_sample_fits.py: 442
//   fits of 222 series, both searches, 20000 draws), counting the 1-in-100
//   flood at the posterior mean and both 90 % limits: none is off without a
//   warning (see the warnings below and the soft-range warnings,
//   sampling_warnings.h). The stages and the second refining are what that
//   takes: chains of one stage with no second refining leave 354 within
//   10 %, 30 warned, 4 off without a warning (the flood at the posterior
//   mean of ridges, 10.7 to 16.2 % high) and 54 failed.
//   Warning (the run's, sampling_warnings.h): the fit ends with a warning
//   naming the sample's effective size when it stays below 100 effective
//   draws (a two-hundredth of its draws), when its weights' tail shape is
//   above 0.7 (no error estimate holds, as Pareto smoothed importance
//   sampling reads it: Vehtari, Simpson, Gelman, Yao and Gabry 2024, JMLR
//   25(72), section 3), or when the Monte Carlo standard error of the
//   1-in-100 flood's 90 % limits, or of that flood at the posterior mean,
//   exceeds 4 % (that of 20000 draws, for smaller samples), the errors
//   counted twice where the tail shape is above 0.5.
//   A limit is the point where the normalised weight beyond it passes
//   0.05, whose variance is about sum w_i^2 (1{beyond} - 0.05)^2, mapped to
//   the limit through the ranked sample; the posterior mean's is
//   sum w_i^2 (x_i - mean)(x_i - mean)', carried to the flood by its
//   gradient. Beside these, the delete-a-group jackknife gives an error for
//   every column of the 1-in-100 row (SampledColumn, posterior_state.h): the
//   draws fall in ten groups, each a tenth of every pass, and the row is
//   worked out again without each group in turn (the expected probability
//   and its limits carried along with the flood at the posterior mean, which
//   moves with them); with fewer than 500 draws to a group there is none.
//   A result no smooth function of the weighted sums, moved by a few heavy
//   weights, shows in it where the delta method's linear error does not; the
//   warning takes the larger of the two, the jackknife's at its 90 % lower
//   confidence bound (resultError below).
//   Soft ranges: each weight times e^penalty, the penalties of the soft
//   ranges taken out (capped at the mean weight times the square root of the
//   draws), gives the 1-in-100 flood at the posterior mean and its limits of
//   the posterior without the ranges; their moves and the jackknife's errors
//   of the moves, the two weightings paired in each group, are the summary's
//   (posterior_state.h) for the soft-range warning.
//   Failures: status 1 with a message for an uninvertible Sigma, storage that
//   cannot be had, a sample file that cannot be opened, a sample whose
//   weights are all 0 or whose weight lies in fewer than 5 effective draws, a
//   sample rejected more than 50 times and a weight above 1e30 (what the data
//   and the search's mode make of the sampling, not an internal fault; a
//   refined draw of such a weight more probable than the mode is handed back,
//   moreProbableDraw, and the Bayesian path moves the mode to where the
//   search goes on from it, bayes_results.h); fatal
//   stops for a probability outside [0, 1] and inconsistent 32-bit weights.
//   Speed: the per-sample quantiles and probabilities, the ranking of the
//   limit columns, the refined passes' log-posteriors and weights and the
//   chains are shared among the engine's threads (shared_work.h);
//   every sum is still taken in sample order on the calling thread, so the
//   results do not depend on the thread count. The status line is only ever
//   called from the calling thread, whose bar moves through every phase that
//   takes a while (the draws, the exploration, each refined pass with its
//   weighing, the quantiles, the sample file, the expected probabilities) as
//   the helpers work a slice of it at a time, and a fatal stop is made there, at the
//   sample where one thread would have made it: a stop in the sampling loop
//   waits for the quantiles of the samples before it. The large arrays are
//   kept from one run to the next.
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "engine/posterior_state.h"
#include "engine/probability_models.h"
#include "engine/rating_quadrature.h"  // WindowedSums
#include "engine/result_file.h"
#include "engine/shared_work.h"  // samplingThreads

namespace POSTERIORMOD {

inline constexpr const char* kAllWeightsZero =
    "Importance sampling failed: every sample has zero weight.&"
    "Try a different search method or change initial search parameters.";
// The sampling gives up when a sample is still one the model cannot take
// after this many redraws, or when a weight exceeds kLargestWeight: the
// approximation around the search's mode proposes nothing the model can take,
// or a sample far more probable than that mode shows it is none.
inline constexpr int kMostRedraws = 50;
inline constexpr double kLargestWeight = 1e30;
inline const std::string kResamplingFailed =
    "Importance resampling failed " + std::to_string(kMostRedraws) +
    " times: around the most probable parameters found, " + std::to_string(kMostRedraws) +
    " draws in a row gave parameters the model cannot take.&"
    "Try a different search method or change initial search parameters.";
// kLargestWeight is a power of ten, written as one.
inline const std::string kWeightAbove1e30 =
    "Importance weight exceeds 1e" + std::to_string(std::lround(std::log10(kLargestWeight))) +
    ": a sample is far more probable than the most probable "
    "parameters found, which are therefore not the most probable.&"
    "Try a different search method or change initial search parameters.";

// A sample whose weight lies in fewer draws than this (its effective size,
// (sum w)^2 / sum w^2) has no quantiles or limits that mean anything. Sound
// fits of the examples, the test fixtures and the fuzz seeds keep 6.7 draws
// or more; a collapsed one keeps 1.
inline constexpr double kFewestEffectiveDraws = 5.0;
// A first sample whose effective size is below refineBelow(nsample), or
// whose weights' tail shape (pareto_tail.h) is above kRefineTailAbove, is
// refined: drawn again from proposals refitted to the weighted draws. The
// refined sample has as many draws as the first: kMostAdaptingPasses passes
// at most of kAdaptingShare of them each adapt the proposal, and the last
// pass draws the rest from the proposal refitted to every draw so far.
inline constexpr double kRefineBelowShare = 0.1;
inline constexpr double refineBelow(int nsample) {
    return kRefineBelowShare * nsample;
}
inline constexpr double kRefineTailAbove = 0.2;
inline constexpr int kMostAdaptingPasses = 3;
inline constexpr double kAdaptingShare = 0.1;
// The refitted covariance is taken this many times over.
inline constexpr double kRefinedSpread = 2.0;
inline constexpr const char* kNoSampleStorage = "Unable to allocate memory for sampled parameters";
inline constexpr const char* kNoLimitStorage =
    "Unable to allocate memory to evaluate confidence limits";
// The message of such a sample.
std::string weightInTooFewDraws(int nsample);
// The Monte Carlo errors of the 1-in-100 row (kLimitErrorPeriod), as the
// run's warnings take them (sampling_warnings.h). Weights whose tail shape is
// above kInfiniteVarianceTail have an infinite variance, and the error
// estimates then run low (0.37 to 0.65 of the errors found in a replicate
// study): they are taken kUnsureErrorFactor times over.
inline constexpr double kLimitErrorPeriod = 100.0;
inline constexpr double kInfiniteVarianceTail = 0.5;
inline constexpr double kUnsureErrorFactor = 2.0;
// The Monte Carlo standard error of the 1-in-100 flood at the posterior mean
// (SampledColumn::MeanQuantile) or of one of its limits, relative to it, as
// the warning takes it: the larger of the delta method's and the jackknife's
// estimates, the jackknife's divided by kJackknifeNoise. Its variance rests on
// the spread of ten results, nine degrees of freedom, where the delta
// method's rests on every draw: over 60 independent samples of 20000 draws
// the jackknife's error of a limit varied by a third of itself from sample to
// sample (the delta method's by a tenth), and the larger of the two passed
// the 4 % bound on 10 of 60 samples of log-normal fits of
// lp3_zero_flat_tail.nvd whose limits and flood at the mean spread by 2.6 and
// 3.0 %. Divided by sqrt(chi^2_9(0.9) / 9) = 1.277, its 90 % lower
// confidence bound, the jackknife's error passes 4 % only where it lies above
// 4 % with 90 % confidence (1 of those 60 samples); the delta method's is
// taken as it is.
inline constexpr double kJackknifeNoise = 1.277;
double resultError(const SamplingSummary& sample, SampledColumn column);
// Whether the last GETEXPLIKE failed with weightInTooFewDraws's message.
bool sampleCollapsed();
// After a GETEXPLIKE that failed with kWeightAbove1e30 in a refined pass:
// the refined draw of the largest posterior, where it is more probable than
// the mode the sampling was given (the search missed it), for the search to
// go on from; otherwise none.
const std::optional<std::array<double, ld>>& moreProbableDraw();

}  // namespace POSTERIORMOD

// Draws nsample samples around mode (n search parameters) with proposal scale
// s and mixture weight w; periodThreshold selects the periods that get
// results; every draw is evaluated with its windowed rating-error sums taken
// as sums says (log_posterior.h). limitsWanted: in, true for the 90 % limits;
// cleared only when their storage cannot be had. status 0 success, 1 failure
// with message. The sample file is opened in sampleFile and only written
// whole to the disk as sampling ends, the caller committing it with its
// report.
void GETEXPLIKE(int nsample, const double* mode, int n, double scale, double mixtureWeight,
                const double* returnPeriod, int periodCount, double periodThreshold,
                double logPosteriorAtMode, std::string_view sampleFileName,
                NIVRACONMOD::WindowedSums sums, bool& limitsWanted, int& status,
                std::string& message, std::optional<engine_run::ResultFile>& sampleFile);
