// The shape of a proposal that importance sampling refits to weighted draws
// when its first sample was too small (refined_sampling.cpp): what the parts
// of the mixture are, apart from how they are drawn from.
#pragma once

#include <array>
#include <vector>

#include "engine/constants.h"

namespace engine::detail {

// One part of a refitted proposal: its share of the draws, a Student t of dof
// degrees of freedom (0: the run's two-part normal mixture), its centre and
// its covariance (n x n by columns, leading dimension npx).
struct ProposalShape {
    double share = 0;
    int dof = 0;
    std::array<double, CONSTANTSMOD::npx> centre{};
    std::array<double, CONSTANTSMOD::npx * CONSTANTSMOD::npx> covariance{};
};

// The parts of the proposal refitted to the draws x[i] (n parameters each)
// of weight w[i]: a Student t about centre with the covariance given (the
// draws' own), and up to most parts fitted to the draws by
// expectation-maximisation (4 unless the chains walked on), every covariance
// kRefinedSpread times over (importance_sampling.h). Parts whose covariance
// is no covariance are left out; empty when the first is.
std::vector<ProposalShape> refittedProposal(
    int n, const std::array<double, CONSTANTSMOD::npx>& centre,
    const std::array<double, CONSTANTSMOD::npx * CONSTANTSMOD::npx>& covariance,
    const std::vector<const double*>& x, const std::vector<double>& w, int most = 4);

}  // namespace engine::detail
