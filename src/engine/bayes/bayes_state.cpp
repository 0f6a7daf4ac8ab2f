// The engine-wide data of the Bayesian search, reset at the start of every
// Bayesian run: the search box and settings, the rating-error rules,
// PenaltyFlag and the inverse prior covariance.
#include "engine/log_posterior.h"
#include "engine/search_setup.h"

namespace NIVRACONMOD {

namespace {

// The module's data in one record, so that one assignment resets it.
struct SearchState {
    SearchSetup searchSetup;
    std::array<double, CONSTANTSMOD::npx * CONSTANTSMOD::npx> inversePriorCovariance{};
    ErrorRules errorRules;
};
SearchState state;

}  // namespace

SearchSetup& searchSetup = state.searchSetup;
// Each thread's own: the log-posterior is evaluated on several at once.
constinit thread_local bool PenaltyFlag = false;
std::array<double, CONSTANTSMOD::npx * CONSTANTSMOD::npx>& inversePriorCovariance =
    state.inversePriorCovariance;
ErrorRules& errorRules = state.errorRules;

void resetSearchState() {
    state = SearchState{};
    PenaltyFlag = false;
}

}  // namespace NIVRACONMOD
