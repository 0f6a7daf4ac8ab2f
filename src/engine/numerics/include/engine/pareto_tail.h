// The shape of the upper tail of a sample's importance weights: how far the
// weights' largest values run out, which (sum w)^2 / sum w^2 does not show.
//
// Data sheet
//   Estimator: the generalised Pareto shape k of the largest M = min(N/5,
//   3 sqrt N) of the N positive weights, taken above the next largest, by the
//   Bayesian estimator of Zhang and Stephens (2009, "A new and efficient
//   estimation method for the generalized Pareto distribution",
//   Technometrics 51, 316-325) with m = 30 + floor(sqrt M) grid points and
//   their prior scale 3, then shrunk towards 0.5 by 10 pseudo-observations,
//   as Pareto smoothed importance sampling does (Vehtari, Simpson, Gelman,
//   Yao and Gabry 2024, "Pareto smoothed importance sampling", JMLR 25(72)).
//   Reading: below 0.5 the weights have a finite variance; above 0.7 a
//   sample of any practical size misses where the target's weight lies.
//   Accuracy: equals tools/reference/pareto_tail.py (the published
//   algorithm in NumPy) to 1e-12 on its test rows.
//   Fewer than 5 tail weights (N below 25 positive weights): returns
//   kNoTailShape, read as a tail that cannot be trusted.
#pragma once

#include <cstddef>

namespace POSTERIORMOD {

inline constexpr double kNoTailShape = 10.0;

// k-hat of the positive weights among size weights, every stride-th value
// from weight (their order and scale do not matter).
double paretoTailShape(const double* weight, int size, std::size_t stride = 1);

}  // namespace POSTERIORMOD
