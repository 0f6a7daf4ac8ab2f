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
