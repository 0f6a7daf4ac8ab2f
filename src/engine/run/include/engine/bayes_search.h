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

// A sample with this share of its weight or more beyond one end of a soft
// range, where its penalty is more than negligible, has results that the
// range shapes: a posterior that runs along a
// ridge into it (the mean of ln flow of log-Pearson III when only the flows
// above a zero-flow threshold inform it) is cut there, and moving the range
// moves them. Widening the range of the mean of ln flow from -5 to -10 moved
// the 1-in-100 flood at the posterior mean of the fits of
// tools/refined_sample_fits.py with 0.15 % of their weight beyond it or more
// by 9 to 75 %; no fit of a series without a zero-flow threshold had any
// weight beyond a soft range.
inline constexpr double kMaterialShareBeyondSoftRange = 0.001;

// The warning's text for such a sample (POSTERIORMOD::samplingSummary), or
// empty: the share, the parameter and the range's end, and what lets the
// data decide (an informative prior; a lower zero-flow threshold for the mean
// of ln flow when zero flows are modelled). At most 216 characters, so that
// the run's message holds it and the note of more warnings.
std::string weightBeyondSoftRangeWarning(const POSTERIORMOD::SamplingSummary& sample);
