/*
 * Writes a small data set straight into the engine's global AnalysisData and evaluates GET_LIKE on
 * it, so log-posterior tests can skip the file reader. setData must run first: it clears the
 * record, stores the flows largest first with their rating-error groups, counts zero flows, copies
 * the censored records, turns the prior off, and sets the zero-flow switch and error rules to
 * match. objective then calls GET_LIKE on whatever setData left.
 */
#include "engine/support/log_posterior_data.h"

#include <algorithm>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/log_posterior.h"
#include "engine/search_setup.h"

namespace testing_support {

void setData(int model, std::vector<double> flows, const std::vector<Record>& records,
             std::vector<double> cv, std::vector<double> lowerBound, bool logNormalError,
             double zeroThreshold) {
    GETCONSTANTS();
    auto& d = NIVRAINCMOD::analysisData;
    // Starting from a default record keeps counts and arrays from an earlier test out of this data
    // set.
    d = NIVRAINCMOD::AnalysisData{};
    d.model = model;
    d.searchMethod = 1;
    d.zeroFlowThreshold = zeroThreshold;
    d.logNormalErrorModel = logNormalError;
    d.groupCount = static_cast<int>(cv.size());
    for (std::size_t g = 0; g < cv.size(); ++g) {
        d.groupCV[g] = cv[g];
        d.ratedLowerBound[g] = lowerBound[g];
    }
    // Reverse iterators give a descending sort, e.g. {60, 120, 95} becomes {120, 95, 60}.
    std::sort(flows.rbegin(), flows.rend());
    d.gaugedCount = static_cast<int>(flows.size());
    d.zeroCount = 0;
    for (std::size_t i = 0; i < flows.size(); ++i) {
        d.gauged[i] = flows[i];
        // Each flow takes the highest 1-based group whose lower bound it reaches; with bounds {0,
        // 100}, 120 goes to group 2 and 95 stays in group 1. The first bound is never compared.
        d.gaugedGroup[i] = 1;
        for (int g = 1; g < d.groupCount; ++g)
            if (flows[i] >= lowerBound[g]) d.gaugedGroup[i] = g + 1;
        // With the default threshold of -1e100 no flow counts as zero.
        if (flows[i] <= zeroThreshold) ++d.zeroCount;
    }
    d.censoredCount = static_cast<int>(records.size());
    for (std::size_t h = 0; h < records.size(); ++h) {
        d.censoredThreshold[h] = records[h].threshold;
        d.yearsAbove[h] = records[h].above;
        d.yearsBelow[h] = records[h].below;
        d.censoredGroup[h] = records[h].group;
    }
    d.usePrior = false;
    // The switch follows the count, so a set with no zero flows always runs with it off.
    NIVRACONMOD::searchSetup.zeroFlow = d.zeroCount > 0;
    NIVRACONMOD::errorRules = NIVRACONMOD::ErrorRules{};
}

double objective(std::vector<double> theta, bool* okOut) {
    double f = 0;
    bool ok = false;
    // The parameter count passed is the length of theta.
    GET_LIKE(static_cast<int>(theta.size()), theta.data(), f, ok);
    if (okOut) *okOut = ok;
    return f;
}

}  // namespace testing_support
