// The ridge of a log-Pearson III posterior along the mean of ln flow
// (ridge_trace.cpp), and the proposal laid along it.
//
// Where many flows lie at or below a positive zero-flow threshold, the flows
// above it fix the upper quantiles but leave the mean, standard deviation and
// skew of ln flow free to trade along a long curved ridge, which can run flat
// from the mode to a soft range. Chains started about the mode may not reach
// its far end, and a proposal fitted to their walks then misses mass that
// moves the posterior mean of every parameter, and with it the flood at the
// posterior mean. The ridge is traced instead: the mean m is stepped away
// from the mode, the other parameters taken to their most probable values at
// each m (Nelder-Mead), until the posterior has fallen by kRidgeDepth; a
// normal part is laid at each point, spread along the ridge's tangent by the
// step and across it by the posterior's curvature there, with the share of
// the mass a Laplace approximation of that slice gives. No random numbers
// are drawn.
#pragma once

#include <optional>

#include "refined_mixture.h"
#include "sampling_run.h"

namespace engine::detail {

// The posterior's fall from its mode at which the trace stops.
inline constexpr double kRidgeDepth = 9.0;

// The ridge traced from the run's proposal centre along the first search
// parameter, and its parts; none where even the first step cannot be taken.
struct Ridge {
    MixtureProposal parts;
    // The first parameter at each part's centre, in the parts' order.
    std::vector<double> along;
    // The ends of soft ranges that cut the ridge short: where a side of the
    // trace stopped at a range whose penalty took at least half the fall
    // (the posterior without it still within kRidgeDepth / 2 of the mode),
    // the range's parameter (a SoftRangeParameter) and whether its lower
    // end.
    std::vector<POSTERIORMOD::SoftRangeEnd> cutBy;
};
std::optional<Ridge> traceRidge(const SamplingRun& run);

// The ridge's mass below the first parameter's kReachShare point of the
// draws d, or above its 1 - kReachShare point, the larger: where the chains
// that drew them seldom went. Chains on the posterior to a power below 1
// walk wider than the posterior, so that the share is below kReachShare
// where they reached the whole ridge.
inline constexpr double kReachShare = 0.05;
double unreachedShare(const Ridge& ridge, const WeightedDraws& d);

}  // namespace engine::detail
