// The log-posterior of a search vector: the one objective of the Bayesian
// fit, minimised by both searches, differentiated by the posterior
// approximation and used to weight the importance samples.
//
// Data sheet
//   f = -(log-likelihood + soft penalties of SETPAR + log-prior). Gauged
//   flows enter by their log-density, censored records by
//   A ln(1 - F) + B ln F, flows at or below the zero-flow threshold by ln p0.
//   Rating errors (at most two groups) are integrated out by the quadrature
//   of rating_quadrature.h, each sum taken with its largest term factored
//   out.
//   An infeasible vector (SETPAR's, or one that leaves no node path, below)
//   gives f = 1e10 with ok true and PenaltyFlag set; a density that cannot be
//   evaluated gives f = 0 with ok false.
//
//   The support. CHKPENALTY's test (model_support.h, under the density's
//   margin) is made where a term takes a density or a threshold's
//   probability: every gauged flow and
//   censored threshold, under the zero-flow model those above its threshold
//   only (a zero flow's ln p0 and a threshold's F = p0 below it say nothing
//   of where the distribution starts; with the bound above the threshold
//   F(z) is 0 and the flows above follow the whole distribution). Under a
//   rating error the likelihood is the integral over the multipliers of the
//   product of the terms, which is 0 where a multiplier puts a tested flow
//   or threshold outside the support: a node there adds nothing, and only a
//   vector that leaves no node path is infeasible (each group's rule is
//   placed on the multipliers the path keeps inside: rating_quadrature.h).
//
//   Zero flows under a rating error. The zero-flow threshold is a reading:
//   a gauged flow whose reading lies at or below it is a zero flow at every
//   node, and contributes ln p0, a probability, without the 1/e of the change
//   from true to read flow. A flow read above the threshold contributes its
//   density ln f(x) - ln e at every node, also where its true flow x falls
//   below the threshold, normalised by the probability that a reading
//   exceeds the threshold: ln((1 - p0)/(1 - F(x_z))), x_z the threshold's
//   own true flow on the path, (z - L_h)/e_h + b_h, read through the group h
//   whose rated range holds it (the last whose lower bound is at or below z),
//   one value for every flow and record of the path; where h comes after a
//   flow's group, the flow's normaliser is taken in h's term. A censored
//   record takes F = p0 for a threshold read at or below z and
//   p0 + (1 - p0)(F(x) - F(x_z))/(1 - F(x_z)) above. So the likelihood of
//   every node is a proper distribution of the readings (zero flows a
//   probability, the others a density), the count of zero flows is the same
//   at every node, and a change of the flows' unit changes the log-posterior
//   by a constant; classifying by the true flow instead would weigh a node
//   at which a flow turns zero by its density's unit (about e^5 per flow for
//   Orestimba in ft3/s). Without a rating error x_z is the threshold itself
//   and nothing changes.
#pragma once

#include <array>
#include <vector>

#include "engine/constants.h"
// The rules by which GET_LIKE integrates over the rating errors.
#include "engine/rating_quadrature.h"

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
// GET_LIKE with its windowed rating-error sums taken as sums says
// (rating_quadrature.h): GET_LIKE and OBJFUNC take them Smooth, importance
// sampling as its caller asks. Returns the PenaltyFlag it sets: theta is
// infeasible (f = 1e10 with ok true).
bool evaluateObjective(int npar, double* theta, double& f, bool& ok,
                       NIVRACONMOD::WindowedSums sums);

// Log-likelihood term of one gauged flow at its true value x under the current
// ModelParameters: ln f(x); with the zero-flow model ln p0 at or below the
// zero-flow threshold and ln f(x) + ln((1 - p0)/(1 - F(threshold))) above it.
// ok false (term untouched) when the density cannot be evaluated.
void LIKESYS(int model, double x, const double* theta, int npar, double& term, bool& ok,
             bool zeroFlow, double zeroThreshold);

// Log-likelihood term of one censored record (A years above, B below its
// threshold x) under the current ModelParameters; infeasible (term
// untouched) where x lies outside the support, unless the zero-flow model
// gives it p0 (x at or below the zero-flow threshold).
void LIKEHIS(int model, int yearsAbove, int yearsBelow, double x, const double* theta, int npar,
             double& term, bool& ok, bool& infeasible, bool zeroFlow, double zeroThreshold);

// True when x lies outside the support of the current ModelParameters.
bool CHKPENALTY(double x);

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
