// The run's warnings after sampling, in one place (sampling_warnings.cpp):
// the soft ranges' (a range that pulls the most probable parameters, a range
// that sets results of the 1-in-100 row) and the sample's own (a sample too
// thin for its results, chains that did not settle on a ridge).
#pragma once

#include <string>

#include "engine/bayes_search.h"
#include "engine/posterior_state.h"

// After sampling about the most probable parameters: a run warning when they
// lie outside a soft range of the model by more than a negligible penalty, or
// when the starting values (the flows' own moments) do and the mode, which the
// pull may have driven far from the flows, does not. It names the parameter,
// the range and the unit that brings the flows inside, or says none does.
// Whether it warned.
bool warnOfSoftRanges(const MostProbableSearch& search);

// Whether the soft ranges, not the data, set a result of the 1-in-100 row
// (the flood at the posterior mean, a limit): taking their penalties out of
// the weights moves it (POSTERIORMOD::SamplingSummary::softRangeMove) by more
// than kSoftRangeMoveErrors times the move's own paired error, by more than
// as many times the result's Monte Carlo error (resultError,
// importance_sampling.h), and by more than kMaterialSoftRangeMove of its
// value. All three numbers relative to the result. Over 20 independent
// samples of 20000 draws: lp3_soft_range.nvd warned on all 20, each at 1.8
// times the bounds or more; of the
// log-Pearson III series of tools/refined_sample_fits.py whose posterior
// runs into the range, 5 of 8 warned on 18 to 20 samples. Where the flood at
// the posterior mean moves 2 to 4 % with an error near as large, the
// decision changes from sample to sample (8 to 13 of 20), and 100000 draws
// settle it (9 and 10 of 10). Such a move is not drawn for again here: the
// count of samples is the user's, and where the result's own error hides the
// move, the thin-sample warning asks for more samples once that error passes
// its 4 % bound; below the bound a move it hides is under 8 %, within twice
// the error the program accepts for any result.
inline constexpr double kSoftRangeMoveErrors = 2.0;
inline constexpr double kMaterialSoftRangeMove = 0.01;
// Where the range cut the posterior's traced ridge short (cutsRidge:
// POSTERIORMOD::SamplingSummary::ridgeCutBy), the posterior runs on to it
// whatever the sample shows, and the move of the flood at the posterior
// mean, which the ridge's reach sets, is not held to its own error: what
// lies past a range is drawn thinly, and that error is as large as the move
// on some samples and not on others (a log-Pearson III ridge of 158 flows,
// 34 at or below the zero threshold: moves of -5 to -18 % with errors of 2
// to 7 %, warned on 4 of 8 samples). The limits, percentiles that the
// ridge's far reach hardly moves, still are.
bool softRangeSetsResult(double move, double moveError, double resultError,
                         bool cutsRidge = false);

// The warning's text for a sample (POSTERIORMOD::samplingSummary) with such
// results, or empty: the range's parameter and end, the results it sets and
// how far they move without it (the limits first), and what lets the data
// decide (an informative prior; a lower zero-flow threshold for the mean of
// ln flow when zero flows are modelled). At most 216 characters, so that the
// run's message holds it and the note of more warnings: where all three
// results move far, the flood at the posterior mean is left out.
std::string softRangeMoveWarning(const POSTERIORMOD::SamplingSummary& sample);

// A sample that stays below kWarnBelow effective draws (or below
// kWarnBelowShare of its draws, for small samples) after its refining, whose
// weights' tail shape is above kUnreliableTail (no error estimate holds, as
// Pareto smoothed importance sampling reads it), or whose 1-in-100 limits or
// 1-in-100 flood at the posterior mean carry a Monte Carlo error
// (POSTERIORMOD::resultError) above kLargestLimitError of their value, gives
// results that may be far off: the fit warns, naming its size. The error of a
// smaller sample than the program's own (kProgramSampleCount) is measured
// against the error it would have at that count.
inline constexpr double kWarnBelow = 100.0;
inline constexpr double kWarnBelowShare = 0.005;
inline constexpr double kLargestLimitError = 0.04;
inline constexpr double kUnreliableTail = 0.7;
inline constexpr double kProgramSampleCount = 20000.0;
// A heavy tail is advised this many times the samples.
inline constexpr double kHeavyTailSampleFactor = 10.0;
// Limits whose Monte Carlo error is above kNoHelpLimitError times their value
// in a sample of at least the program's count are not settled by more
// samples: the sample has not found how far the posterior reaches. (Fewer
// draws give no such sign: bayes_gp.nvd's 300 give an error of 3E+8, its
// 20000 one of 4 %.) As GEVs, Orestimba's flows times 1000 and 3000 by the
// global search and 30000 by the quasi-Newton, and Orestimba with rating
// errors by the global search (orestimba_rating_cv03.nvd,
// orestimba_two_groups.nvd) had errors of 1E+4 to 2E+17 at 20000 samples,
// shapes k of -1.75 to -4.6 and 1-in-100 floods of about 100 to 1E+7 times
// the largest flow; fitted again with the counts advised, up to 999999, each
// still warned (the last two with errors of 33 and 17 %) or failed, while an
// informative prior on the shape k (mean 0, standard deviation 0.3) fitted
// each without a warning, the last two with 1-in-100 floods of 43000 and
// 48000. Of the 59 other fits that warned at 20000 samples
// (tools/thin_sample_advice.py: the thin-sample series, the examples in
// eleven units, the engine's data files under every model, the fuzz seeds),
// the 45 whose warning the advised count removed had errors up to 0.99; the
// others, up to 6.9, fell to 14 % or less at 999999 but one (from 1 to 0.88).
// 100 lies in the gap. Such a sample is advised a prior or another model.
inline constexpr double kNoHelpLimitError = 100.0;
// The warning's text, or empty when the sample needs none; it advises a
// count of samples, set on the General page where the caller gave nsample
// (countGiven), in the program's windows where the caller gave none (a batch
// fit takes the program's own), or where more will not help, an informative
// prior on the model's shape (analysisData's model) or another model.
std::string thinSampleWarning(const POSTERIORMOD::SamplingSummary& sample, int nsample,
                              bool countGiven);

// A refined sample whose chains walked on along a ridge of the posterior and
// were still moving when they stopped (SamplingSummary::chainsUnsettled) may
// have missed part of the ridge, which no error estimate of the sample sees:
// the warning's text, advising kUnsettledSampleFactor times the samples (at
// least 100000), or empty. At most 216 characters.
inline constexpr double kUnsettledSampleFactor = 5.0;
std::string unsettledChainsWarning(const POSTERIORMOD::SamplingSummary& sample, int nsample,
                                   bool countGiven);
