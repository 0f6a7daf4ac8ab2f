// The multinormal approximation N(mode, Sigma) of the posterior: Sigma is the
// inverse of a finite-difference Hessian of minus the log-posterior, or a
// bootstrap covariance when that fails for a model with a shape parameter.
//
// Data sheet
//   Steps: attempt k (1..5) uses h_i = max(|0.1 10^-k theta_i|, 1e-8), or
//   max(|0.1 10^-k sd_i|, 1e-6) after a good attempt, sd_i from that attempt.
//   Second differences are central, or one-sided (three points on the
//   flatter side) when one side rises much more steeply than the other.
//   Two good attempts in a row, or a good fifth attempt, are accepted.
//   Inversion by INVRT in correlation form with a ridge of 0.001.
//   An attempt is not good when a standard deviation is 0, or so small
//   beside its parameter (below 4e-9 of it) that every draw would carry the
//   mode's value; nor when a difference it used took a point the model did
//   not measure (outside the support, f = 1e10, or one SETPAR moved: a
//   log-Pearson III skew inside the floor |g| < 1e-5 is evaluated at 1e-5)
//   and a standard deviation is below 1e-6 of its parameter: the wall's
//   1e10 over h^2 gave it. A mode on the support's wall is where this
//   happens; such an approximation draws every sample at one value of that
//   parameter.
//   Sigma is accepted only when it is positive definite (importance sampling
//   factorises it); otherwise log-Pearson III, GEV and generalised Pareto take
//   the bootstrap covariance of BOOTSTRAPCOVMOD and the other models fail.
//   A mode outside the model's support (f = 1e10) fails at once: there is no
//   curvature there, and sampling around it would overflow every weight.
//   Failures come back as status 1 with the texts below.
#pragma once

#include <array>
#include <string>

#include "engine/constants.h"
#include "engine/posterior_state.h"

namespace POSTERIORMOD {

// The smallest finite-difference step in a search parameter: of the Hessian's
// steps from theta and of the report's quantile gradients.
inline constexpr double smallestStep = 1e-8;

inline constexpr const char* kHessianEvaluationFailure =
    "Failed to compute log-likelihood while evaluating Hessian";
inline constexpr const char* kApproximationFailure =
    "NIVRA is unable to compute multinormal approximation to posterior distribution.&"
    "As a result, further analysis is not possible.&"
    "Try a different search method or change initial search parameters.";
inline constexpr const char* kBootstrapWarning =
    "Shape parameter constraint prevented computation of multinormal approximation. "
    "A conservative covariance has been assumed. "
    "This may affect accuracy of importance sampling.";

// Log-Pearson III, GEV and generalised Pareto: the models whose failed Hessian
// the bootstrap's covariance replaces.
bool hasShapeParameter(int model);

// The bootstrap's conservative covariance at theta in place of the Hessian's
// (log-Pearson III, GEV and generalised Pareto): Sigma, the standard
// deviations and correlations of the curvature matrix, and the conservative
// mark. False when the bootstrap fails or its Sigma is not positive definite.
bool takeConservativeCovariance(const double* theta, int n, const int* parameterCounts);

// True when the leading n x n block of the matrix (by columns, leading
// dimension ldA) has a Cholesky factor with positive pivots; choleskyFactor
// puts that lower factor into l (leading dimension ld, zeros above).
bool isPositiveDefinite(const double* a, int n, int ldA);
bool choleskyFactor(const double* a, int n, int ldA, double* l);

}  // namespace POSTERIORMOD

// Builds the approximation at the mode theta of n search parameters.
// parameterCounts: the five counts of the model table. status 0 success (the
// message then unchanged, or the bootstrap warning), 1 failure.
void COVARIANCE(const double* theta, int n, const int* parameterCounts, int& status,
                std::string& message);

// Step of one parameter in attempt k (1..5).
double PARDEL(bool attemptFailed, int k, double theta, double sd);
