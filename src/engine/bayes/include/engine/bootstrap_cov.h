// BOOTSTRAPCOVMOD: a parametric bootstrap covariance of the posterior search
// vector, used when the finite-difference Hessian fails for a model with a
// shape parameter; and the L-moment helpers the front end uses to turn a
// regional log-Pearson III prior into a GEV prior.
//
// Data sheet
//   Parameters in the engine's search order: log-Pearson III (m, ln s, g) of
//   ln q; GEV (tau, ln a, k); generalised Pareto (a, k, tau). k > 0 gives an
//   upper bound.
//   Refits by ordinary sample L-moments (Hosking 1990): Pearson III by
//   Hosking's rational approximation for the shape, GEV by Wang's (1997)
//   cubic in t3 for shift 0, generalised Pareto by Hosking's closed form.
//   These are the LH module's ESTLHMOM and estimators (lh_moments.h) at shift
//   0; only the parameter order, the logged scales and the fatal stop of
//   invalid Pearson III L-moments are this module's own.
//   Log-gamma: Stirling's series after raising the argument to 8.
//   Failures: too few values come back as status 1; invalid Pearson III
//   L-moments, a log-gamma argument <= 0 and an unknown model end the program
//   through FATALQUIT. GETAPPROXCOV gives up with status 1 once more GEV
//   refits with k <= -1 were discarded than there are replicates, and when
//   1000 draws in a row of a replicate's zero-flow probability fall outside
//   (0, 1): a mode whose probability is 0 or 1 to double precision.
#pragma once

#include <string>

namespace BOOTSTRAPCOVMOD {

// Sample LH-moments of shift h of the n ascending values x: lmom = lambda1..4.
// Status 1 "Number of samples must be >= h+4", 2 "Shift h must be >= 0", else 0 "OK".
void ESTLHMOM(const double* x, int n, int h, double* lmom, int& status, std::string& message);

// Ascending Shell sort with the gaps 2^j - 1; only strictly greater pairs are swapped.
void HEAPSORT(double* x, int n);
// Ascending heap sort.
void HEAPSORT1(double* x, int n);

// Quantile of model 2, 4 or 5 at non-exceedance probability p; par in engine
// order with stride elements between its components. Log-Pearson III gives ln q.
void GENQUANTILE(const double* par, int model, double p, double& q, int stride = 1);

// Parameters (engine order) of model 2, 4 or 5 from lmom = lambda1..4 (shift 0).
void GETMODELPAR(int model, const double* lmom, double* par, bool& ok);
// Hosking's Pearson III estimator from (lambda1, lambda2, t3): (mean, sigma, skew).
void GETLP3PAR(const double* lmom3, double* par);
// GEV from (lambda1, lambda2, lambda3) at shift 0; k is set in every case.
void GETGEVPAR(const double* lmom, double& tau, double& a, double& k, bool& ok);

// Covariance (ld x ld, by columns) of the parameters refitted to B synthetic
// samples of gaugedCount values drawn from the model at theta.
void GETAPPROXCOV(const double* theta, int n, int modelParameterCount, int model, int gaugedCount,
                  int replicateCount, double* cov, int ld, int& status, std::string& message);

double LOGGAMMA(double x);

// mean, sd and skew with divisor n.
void ESTPRODMOM(const double* x, int n, double* moments);

}  // namespace BOOTSTRAPCOVMOD
