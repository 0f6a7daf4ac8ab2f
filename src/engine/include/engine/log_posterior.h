// The log-posterior of a search vector: the one objective of the Bayesian
// fit, minimised by both searches, differentiated by the posterior
// approximation and used to weight the importance samples.
//
// Data sheet
//   f = -(log-likelihood + soft penalties of SETPAR + log-prior). Gauged
//   flows enter by their log-density, censored records by
//   A ln(1 - F) + B ln F, flows at or below the zero-flow threshold by ln p0.
//   Rating errors (at most two groups) are integrated out by nested
//   Gauss-Legendre quadrature (5 nodes for a CV below 1e-7, else 11) over
//   +-3.5 standard deviations of the multiplier's density; each quadrature
//   sum is taken with its largest term factored out.
//   An infeasible vector gives f = 1e10 with ok true and PenaltyFlag set; a
//   density that cannot be evaluated gives f = 0 with ok false.
//   The normal error model starts its node interval no lower than the
//   multiplier 0.001: from a CV of about 0.29 the lowest nodes would
//   otherwise reach zero or below, where the true flow and the density are
//   undefined (the interval changes only for CVs above 0.2854).
#pragma once

#include <array>

#include "engine/constants.h"

namespace NIVRACONMOD {

// GET_LIKE's value for a vector outside the model's support; minus it is the
// log-likelihood that marks an impossible term or node.
inline constexpr double infeasibleObjective = 1e10;

// True when this thread's last GET_LIKE call ended on an infeasible vector.
extern constinit thread_local bool PenaltyFlag;

// The inverse prior covariance of the current model, column-major with
// leading dimension npx; left by ECHOINPUT, read by GET_LIKE.
extern std::array<double, CONSTANTSMOD::npx * CONSTANTSMOD::npx>& inversePriorCovariance;

}  // namespace NIVRACONMOD

// f := minus the log-posterior of theta[0..npar-1]; SETPAR may change theta.
void GET_LIKE(int npar, double* theta, double& f, bool& ok);
// The same objective under the name importance sampling calls.
void OBJFUNC(int npar, double* theta, double& f, bool& ok);

// Log-likelihood term of one gauged flow at its true value x under the current
// ModelParameters: ln f(x); with the zero-flow model ln p0 at or below the
// zero-flow threshold and ln f(x) + ln((1 - p0)/(1 - F(threshold))) above it.
// ok false (term untouched) when the density cannot be evaluated.
void LIKESYS(int model, double x, const double* theta, int npar, double& term, bool& ok,
             bool zeroFlow, double zeroThreshold);

// Log-likelihood term of one censored record (A years above, B below its
// threshold x) under the current ModelParameters.
void LIKEHIS(int model, int yearsAbove, int yearsBelow, double x, const double* theta, int npar,
             double& term, bool& ok, bool& infeasible, bool zeroFlow, double zeroThreshold);

// Nodes of one rating-error group's multiplier: count 1, 5 or 11 nodes,
// the mean and standard deviation of the multiplier's density (of its log for
// the log-normal model) and the half-width of the node interval.
void GETERROR(double cv, double* nodes, int& count, double& mean, double& sd, double& halfWidth,
              bool logNormal);
// True when x lies outside the support of the current ModelParameters.
bool CHKPENALTY(double x);
// The weighted node sum h sum w_i values_i of the count-point rule (5 or 11).
void QGAUS(double halfWidth, const double* values, double& result, int count);

// Operations kept beside the objective that no caller uses.
// Box-Cox transform y = (x^lambda - 1)/lambda, ln x for |lambda| < 1e-20;
// fail (y unchanged) for x <= 1e-20.
void BOXCOX(double lambda, double x, double& y, bool& fail);
// The probability p that a normal variate of mean m and standard deviation s
// lies where the inverse Box-Cox transform of lambda is defined (above
// -1/lambda for lambda > 1e-20, below it for lambda < -1e-20, everywhere
// otherwise), and its logarithm (LOGE).
void GET_PLAM(double m, double s, double lambda, double& p, double& logP);
// A barrier for a one-sided bound: delta > 0 guards a lower bound, delta < 0
// an upper one. When x lies nearer the bound than bound + delta, or beyond
// it, x moves to bound + delta or to 1.00001 bound, whichever is nearer the
// bound (0.99999 bound for an upper bound; a negative bound takes the factor
// on its inside, a bound of 0 delta alone), penalty loses
// 4^(k0 - k - 1)/(x - bound)^2 and both flags are set; otherwise nothing
// changes. The routine keeps its own state: k counts its calls and k0 is k at
// its first activation; resetBarrierFunction clears both. delta = 0 is fatal
// "f-barrierFunction/Zero delta on constraint".
void BARRIERFUNCTION(double& x, double bound, double delta, double& penalty, bool& moved,
                     bool& penalised);
void resetBarrierFunction();
