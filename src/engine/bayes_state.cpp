// The engine-wide data of the Bayesian search, rewritten by every run.
#include "engine/log_posterior.h"
#include "engine/search_setup.h"

namespace NIVRACONMOD {

SearchSetup searchSetup;
bool PenaltyFlag = false;
std::array<double, CONSTANTSMOD::npx * CONSTANTSMOD::npx> inversePriorCovariance{};

}  // namespace NIVRACONMOD
