// GETMLE: the most-probable-parameter search; see mle_search.h.
#include "engine/mle_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/log_posterior.h"
#include "engine/sce_search.h"
#include "engine/tiny_flows.h"
#include "engine/uncmnd.h"

using NIVRAMODELMOD::SearchMethod;

namespace {

// What the gauged flows are, as far as the quasi-Newton stops can say what
// helps (measured on the stops of the edge-fit campaign, tools/edge_fits.py,
// of log-Pearson III series with zero flows, and of tools/unit_fits.py):
// flows spread over less than 1e-4 of their size, equal in their first four
// digits, fit in no unit and seldom by the global search; flows below 1e-3
// fit once entered in a smaller unit, seldom by the global search; on other
// flows the global search fits most of the files the quasi-Newton search
// stopped on. Flows less than 10 apart (Close) are told apart only for the
// GEV and generalised Pareto, where the result was worse than the start:
// their searches fitted such flows as in other units only once they were 10
// or more apart (the GEV quasi-Newton search stopped so on flows up to 1
// apart), where the other models' fits did not depend on it.
enum class GaugedFlows { Equal, AllButEqual, Tiny, Close, Ordinary };

GaugedFlows kindOfGaugedFlows() {
    const auto& data = NIVRAINCMOD::analysisData;
    const int n = data.gaugedCount;
    if (n < 1) return GaugedFlows::Ordinary;
    // The flows are sorted, the largest first.
    const double largest = data.gauged[0];
    const double smallest = data.gauged[n - 1];
    const double size = std::max(std::fabs(largest), std::fabs(smallest));
    // One flow too; equal flows of three or more are refused before the search.
    if (largest == smallest) return GaugedFlows::Equal;
    if (largest - smallest <= 1e-4 * size) return GaugedFlows::AllButEqual;
    if (size < 1e-3) return GaugedFlows::Tiny;
    if (largest - smallest < 10.0) return GaugedFlows::Close;
    return GaugedFlows::Ordinary;
}

// "<article> gauged flows, from X to Y," (without a range when there are none).
std::string gaugedFlows(const char* article) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int n = data.gaugedCount;
    if (n <= 0) return std::string(article) + " gauged flows";
    return engine::gaugedFlowsFrom(article, data.gauged[n - 1], data.gauged[0]);
}

// "<article> gauged flows do not differ (all X)", one flow included.
std::string equalGaugedFlows(const char* article) {
    char value[40];
    std::snprintf(value, sizeof value, "%.6E", NIVRAINCMOD::analysisData.gauged[0]);
    return std::string(article) + " gauged flows do not differ (all " + value + ")";
}

// The quasi-Newton search's steps are fixed in size: flows whose spread is
// far below them give it numbers past the range of a double. In a smaller
// unit tiny flows fit; flows all but equal fit in no unit.
std::string numbersOutOfRangeText() {
    switch (kindOfGaugedFlows()) {
        case GaugedFlows::Equal:
            return "Modified Newton search failed: " + equalGaugedFlows("the") +
                   ".&This search cannot fit flows that are all equal: check the data.";
        case GaugedFlows::AllButEqual:
            return "Modified Newton search failed: " + gaugedFlows("the") +
                   " differ only in their last digits.&This search cannot fit flows that are "
                   "all but equal: check the data.";
        case GaugedFlows::Tiny:
        case GaugedFlows::Close:
        case GaugedFlows::Ordinary:
            break;
    }
    return "Modified Newton search failed: " + gaugedFlows("the") +
           " are too small for its steps.&Enter" + engine::smallerUnit();
}

// The line that follows a stop's own text: what helps with such flows, or
// otherwise (orOtherwise) nothing or the global search. closeFlows: flows
// less than 10 apart are told to take a smaller unit too.
std::string whatHelps(const char* orOtherwise, bool closeFlows) {
    switch (kindOfGaugedFlows()) {
        case GaugedFlows::Equal:
            return std::string("&") + equalGaugedFlows("The") + ": check the data.";
        case GaugedFlows::AllButEqual:
            return std::string("&") + gaugedFlows("The") +
                   " differ only in their last digits: check the data.";
        case GaugedFlows::Tiny:
            return std::string("&") + gaugedFlows("The") + " are tiny numbers: enter" +
                   engine::smallerUnit();
        case GaugedFlows::Close:
            if (closeFlows)
                return std::string("&") + gaugedFlows("The") + " are less than 10 apart: enter" +
                       engine::smallerUnit();
            break;
        case GaugedFlows::Ordinary:
            break;
    }
    return orOtherwise;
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
                message = numbersOutOfRangeText();
                errorStatus = 1;
                success = false;
            } else if (minObjective > reference ||
                       minObjective >= NIVRACONMOD::infeasibleObjective) {
                // The search's own words first; after them what else helps
                // with tiny or equal flows, and under the GEV and generalised
                // Pareto with flows less than 10 apart.
                const int model = data.model;
                message =
                    "Modified Newton search failed. Try global probabilistic search." +
                    whatHelps("", model == NIVRAMODELMOD::ProbabilityModel::Gev ||
                                      model == NIVRAMODELMOD::ProbabilityModel::GeneralisedPareto);
                errorStatus = 1;
                success = false;
            } else if (errorStatus == -1 && terminationCode == 3) {
                message += whatHelps("&Try global probabilistic search.", false);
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
