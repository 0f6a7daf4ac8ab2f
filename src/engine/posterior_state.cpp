// The module data of the posterior approximation, the sampling results and
// the results report, apart from the routines that fill them.
#include "engine/bayes_report.h"
#include "engine/importance_sampling.h"
#include "engine/posterior.h"

namespace POSTERIORMOD {
PosteriorApproximation posteriorApproximation;
ReturnPeriodColumns returnPeriodColumns;
std::array<double, CONSTANTSMOD::npx> PosteriorMean{};
}  // namespace POSTERIORMOD

namespace BAYESREPORTMOD {
std::array<std::string, 3> ParameterNames{};
std::string reportDataFileName;
}  // namespace BAYESREPORTMOD
