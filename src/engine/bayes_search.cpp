// The Bayesian path from the input echo to the most probable parameters.
#include "engine/bayes_search.h"

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/echo_input.h"
#include "engine/mle_search.h"
#include "engine/search_setup.h"

// Runs the setup steps in order and then GETMLE, stopping at the first nonzero errorStatus; true
// means search.mostProbable holds parameters from a successful search.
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
    // Only the global search gets default bounds, written into secondStart before GETMLE reads it.
    if (NIVRAINCMOD::analysisData.searchMethod == NIVRAMODELMOD::SearchMethod::GlobalSearch)
        SETDEFAULTBOUNDS(search.npar, search.secondStart.data());
    // The work buffer is zeroed on each call and passed together with its size, mleWorkSize.
    std::array<double, mleWorkSize> work{};
    GETMLE(search.npar, search.firstStart.data(), search.mostProbable.data(),
           search.secondStart.data(), search.iterations, search.minObjective,
           search.terminationCode, search.success, work.data(), mleWorkSize, errorStatus, message);
    if (errorStatus != 0) return false;
    // GETMLE can return errorStatus 0 without success, so that case is turned into errorStatus 1
    // here.
    if (!search.success) {
        errorStatus = 1;
        message = "Failed to find most probable parameters";
        return false;
    }
    return true;
}
