// The module data of the posterior approximation and the sampling results,
// apart from the routines that fill them.
#include "engine/posterior_state.h"

namespace POSTERIORMOD {

namespace {

// The module's data in one record, so that one assignment resets it.
struct PosteriorState {
    PosteriorApproximation posteriorApproximation;
    SamplingSummary samplingSummary;
    ReturnPeriodColumns returnPeriodColumns;
    std::array<double, CONSTANTSMOD::npx> PosteriorMean{};
};
PosteriorState state;

}  // namespace

PosteriorApproximation& posteriorApproximation = state.posteriorApproximation;
SamplingSummary& samplingSummary = state.samplingSummary;
ReturnPeriodColumns& returnPeriodColumns = state.returnPeriodColumns;
std::array<double, CONSTANTSMOD::npx>& PosteriorMean = state.PosteriorMean;

void resetPosteriorState() {
    state = PosteriorState{};
}

}  // namespace POSTERIORMOD
