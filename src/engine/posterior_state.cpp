// The module data of the posterior approximation, the sampling results and
// the results report, apart from the routines that fill them.
#include "engine/bayes_report.h"
#include "engine/importance_sampling.h"
#include "engine/posterior.h"

namespace POSTERIORMOD {

namespace {

// The module's data in one record, so that one assignment resets it.
struct PosteriorState {
    PosteriorApproximation posteriorApproximation;
    ReturnPeriodColumns returnPeriodColumns;
    std::array<double, CONSTANTSMOD::npx> PosteriorMean{};
};
PosteriorState state;

}  // namespace

PosteriorApproximation& posteriorApproximation = state.posteriorApproximation;
ReturnPeriodColumns& returnPeriodColumns = state.returnPeriodColumns;
std::array<double, CONSTANTSMOD::npx>& PosteriorMean = state.PosteriorMean;

void resetPosteriorState() {
    state = PosteriorState{};
}

}  // namespace POSTERIORMOD

namespace BAYESREPORTMOD {

namespace {

struct ReportState {
    std::string reportDataFileName;
};
ReportState state;

}  // namespace

std::string& reportDataFileName = state.reportDataFileName;

void resetReportState() {
    state = ReportState{};
}

}  // namespace BAYESREPORTMOD
