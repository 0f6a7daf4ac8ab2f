// GETMLE: the most-probable-parameter search; see mle_search.h.
#include "engine/mle_search.h"

#include <cstdio>
#include <limits>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/log_posterior.h"
#include "engine/sce_search.h"
#include "engine/uncmnd.h"

using NIVRAMODELMOD::SearchMethod;

namespace {

// The quasi-Newton search's steps are fixed in size: flows lying far closer
// together than they are give it numbers past the range of a double.
std::string flowsTooCloseTogether() {
    const auto& data = NIVRAINCMOD::analysisData;
    const int n = data.gaugedCount;
    char range[80] = "";
    if (n > 0)
        std::snprintf(range, sizeof range, ", from %.6E to %.6E,", data.gauged[n - 1],
                      data.gauged[0]);
    return std::string("Modified Newton search failed: the gauged flows") + range +
           " lie too close together for its steps.&Try global probabilistic search, or enter the "
           "flows in larger units.";
}

}  // namespace

void GETMLE(int npar, double* first, double* result, double* second, int& iterations,
            double& minObjective, int& terminationCode, bool& success, double* work, int lw,
            int& errorStatus, std::string& message) {
    auto& data = NIVRAINCMOD::analysisData;
    errorStatus = 0;
    data.ratedLowerBound[0] = 0.0;
    switch (data.searchMethod) {
        case SearchMethod::QuasiNewton: {
            // The reference is the better of the two starts; a start whose
            // evaluation failed has no value to compare with.
            double reference = std::numeric_limits<double>::infinity();
            double fA = 0.0;
            double fB = 0.0;
            GET_LIKE(npar, first, fA, success);
            if (success) reference = fA;
            GET_LIKE(npar, second, fB, success);
            if (success && fB < reference) reference = fB;
            UNCMND(npar, first, GET_LIKE, result, minObjective, terminationCode, work, lw, success,
                   400, iterations, false, errorStatus, message);
            // A result still outside the model's support (the objective's
            // infeasible value) is no optimum, even when both starts were
            // infeasible too: the generalised Pareto moment start often is.
            if (success && terminationCode == UncmndNumbersOutOfRange) {
                message = flowsTooCloseTogether();
                errorStatus = 1;
                success = false;
            } else if (minObjective > reference ||
                       minObjective >= NIVRACONMOD::infeasibleObjective) {
                message = "Modified Newton search failed. Try global probabilistic search.";
                errorStatus = 1;
                success = false;
            }
            break;
        }
        case SearchMethod::GlobalSearch:
            success = SHUFFLEDCOMPLEXSEARCH(npar, GET_LIKE, result, minObjective, iterations);
            terminationCode = 1;
            break;
        default:
            // Not a search method: an unsuccessful search, which the run reports.
            success = false;
            break;
    }
}
