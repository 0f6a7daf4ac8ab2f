// The Bayesian path of RUNBAYESNIVRA up to the most probable parameters:
// input echo, rating-error check, zero flows, starting values, search box and
// search. What it leaves is what the posterior approximation, the sampling and
// the results writer go on from.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/constants.h"
#include "engine/posterior_state.h"

struct MostProbableSearch {
    int npar = 0;  // model parameters, plus one with zero flows
    // First starting vector: after a quasi-Newton search the minimiser's last
    // accepted point; the second is the initial values of the report.
    std::array<double, CONSTANTSMOD::npx> firstStart{};
    std::array<double, CONSTANTSMOD::npx> secondStart{};
    std::array<double, CONSTANTSMOD::npx> mostProbable{};
    int iterations = 0;       // quasi-Newton iterations, or objective evaluations
    double minObjective = 0;  // minus the log-posterior at mostProbable
    int terminationCode = 0;  // UNCMND's code, or 1 for the global search
    bool success = false;
};

// Steps from the input echo to the search on the open report. Returns true
// when the path goes on (status 0 and a successful search); otherwise
// errorStatus and message say why ("Failed to find most probable
// parameters" for an unsuccessful search with status 0).
bool searchMostProbableParameters(std::string_view dataFileName, std::ostream& report,
                                  MostProbableSearch& search, int& errorStatus,
                                  std::string& message);

// The quasi-Newton minimiser run from start (npar values) under the fit's
// objective: where it ends below search.minObjective, that point becomes the
// most probable parameters (the search's iterations and termination stay
// those of the search before) and the result is true.
bool continueSearchFrom(const double* start, MostProbableSearch& search);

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
// times the bounds or more; lp3_zero_ridge.nvd on none, at 0.91 of them at
// most (where 0.1 % of the weight beyond an end had warned on 1); of the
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
bool softRangeSetsResult(double move, double moveError, double resultError);

// The warning's text for a sample (POSTERIORMOD::samplingSummary) with such
// results, or empty: the range's parameter and end, the results it sets and
// how far they move without it (the limits first), and what lets the data
// decide (an informative prior; a lower zero-flow threshold for the mean of
// ln flow when zero flows are modelled). At most 216 characters, so that the
// run's message holds it and the note of more warnings: where all three
// results move far, the flood at the posterior mean is left out.
std::string softRangeMoveWarning(const POSTERIORMOD::SamplingSummary& sample);
