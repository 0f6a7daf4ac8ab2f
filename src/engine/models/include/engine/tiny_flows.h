// Gauged flows too small for a fit: the smallest the Bayesian fit takes, and
// the words both fits end with on smaller ones, which say which unit helps.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The Bayesian fit takes gauged flows (for the log models, those above zero)
// whose largest in size is at least this. Measured on the examples and test
// series scaled down: neither search fitted flows whose largest was below 1e-8
// under the Gumbel, GEV, generalised Pareto and log-Pearson III models, nor
// below 1e-30 under the log-normal; from about 1e-107 (1e-93 for flows that
// differ only in their last digits) the cube of their spread underflows in
// the starting skew of the first three, and a log-Pearson III search of flows
// near 1e-80 with a censored record stopped on an overflow.
inline constexpr double SmallestBayesianFlowSize = 1e-50;

// The unit in which flows fit, as every message that advises one ends:
// "... enter" and this (the help's rule, measured by tools/unit_fits.py).
std::string smallerUnit();

// 10^power as a unit's factor is written: "10", "100", ..., "1000000", then
// "10^7" and so on.
std::string powerOf10Text(int power);

// The least power of 10, 0 or more, whose unit smaller by it puts the
// largest flow at least 10 above the smallest (the help's rule); 0 when the
// flows are equal, which no unit changes.
int unitRulePower(double smallest, double largest);

// "<lead> gauged flows, from X to Y," as every message on the flows names them.
std::string gaugedFlowsFrom(std::string_view lead, double smallest, double largest);

// "<lead> gauged flows, from X to Y, are too small to be fitted: enter" and
// smallerUnit().
std::string flowsTooSmallText(std::string_view lead, double smallest, double largest);

}  // namespace engine
