// The Bayesian path from the input echo to the most probable parameters.
#include "engine/bayes_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/echo_input.h"
#include "engine/importance_sampling.h"
#include "engine/log_posterior.h"
#include "engine/mle_search.h"
#include "engine/probability_models.h"
#include "engine/report_checks.h"
#include "engine/search_setup.h"
#include "engine/tiny_flows.h"
#include "engine/uncmnd.h"

bool continueSearchFrom(const double* start, MostProbableSearch& search) {
    std::array<double, CONSTANTSMOD::npx> from{}, result{};
    std::copy_n(start, search.npar, from.begin());
    std::array<double, mleWorkSize> work{};
    double continued = 0.0;
    int code = 0, iterations = 0, status = 0;
    bool success = false;
    std::string message;
    UNCMND(search.npar, from.data(), GET_LIKE, result.data(), continued, code, work.data(),
           mleWorkSize, success, 400, iterations, true, status, message);
    if (!success || !(continued < search.minObjective)) return false;
    search.mostProbable = result;
    search.minObjective = continued;
    return true;
}

namespace {

// The rating-error groups' rules are chosen from the integrands at the
// starting values; the most probable parameters can lie where an integrand
// is far narrower (drought years below the zero-flow threshold take the
// moment start's scale to several times the mode's, and 11 nodes make a comb
// of the posterior there), and where neither start lies in the support the
// groups were not measured at all. So the rules are measured again at the
// mode, and where a group needs more nodes there, the search goes on from the
// mode under the finer rule by the quasi-Newton minimiser, which leaves the
// mode and its objective (the search's iterations and termination stay those
// of the search before); up to three times, as the mode moves. Where nothing
// needs more nodes the rules and the fit stay as they were.
void measureErrorRulesAtTheMode(MostProbableSearch& search) {
    constexpr int rounds = 3;
    const int npar = search.npar;
    for (int round = 0; round < rounds; ++round) {
        const NIVRACONMOD::ErrorRules before = NIVRACONMOD::errorRules;
        if (!refineErrorRules(npar, search.mostProbable.data())) return;
        auto mode = search.mostProbable;
        double f = 0.0;
        bool ok = true;
        GET_LIKE(npar, mode.data(), f, ok);
        if (!ok || f >= NIVRACONMOD::infeasibleObjective) {
            NIVRACONMOD::errorRules = before;
            return;
        }
        search.minObjective = f;
        continueSearchFrom(search.mostProbable.data(), search);
    }
}

}  // namespace

bool searchMostProbableParameters(std::string_view dataFileName, std::ostream& report,
                                  MostProbableSearch& search, int& errorStatus,
                                  std::string& message) {
    ECHOINPUT(dataFileName, report, errorStatus, message);
    if (errorStatus != 0) return false;
    GETERRORMODEL(errorStatus, message);
    if (errorStatus != 0) return false;
    SCANZEROFLOWS(errorStatus, message);
    if (errorStatus != 0) return false;
    GETINITIALESTIMATES(search.npar, search.firstStart.data(), search.secondStart.data(),
                        errorStatus, message);
    if (errorStatus != 0) return false;
    // The rating-error groups' rules hold for the whole fit: the search, the
    // approximation and the sampling see one objective.
    chooseErrorRules(search.npar, search.firstStart.data(), search.secondStart.data());
    if (NIVRAINCMOD::analysisData.searchMethod == NIVRAMODELMOD::SearchMethod::GlobalSearch)
        SETDEFAULTBOUNDS(search.npar, search.secondStart.data());
    std::array<double, mleWorkSize> work{};
    GETMLE(search.npar, search.firstStart.data(), search.mostProbable.data(),
           search.secondStart.data(), search.iterations, search.minObjective,
           search.terminationCode, search.success, work.data(), mleWorkSize, errorStatus, message);
    if (errorStatus != 0) return false;
    if (!search.success) {
        errorStatus = 1;
        message = "Failed to find most probable parameters";
        return false;
    }
    measureErrorRulesAtTheMode(search);
    return true;
}
