// The support of a probability model: where the parameters of a
// ModelParameters record let it take a flow. One routine answers for every
// caller that must agree on it: the log-posterior's test of a flow or
// threshold (CHKPENALTY), the placement of a rating-error rule on the
// multipliers that keep a group's readings inside, and the probability of a
// flood on or beyond a bound (CHKFLOWFEAS).
//
// Data sheet
//   The bounds, closed forms of the record:
//     log-Pearson III     ln x > xi for beta > 0, ln x < xi for beta < 0
//                         (xi = gammaLocation = m - 2 s/g, the bound of the
//                         gamma distribution of ln x);
//     GEV                 x < tau + a/k for k > 0, x > tau + a/k for k < 0;
//     generalised Pareto  x >= tau, and x < tau + a/k for k > 0;
//     log-normal, Gumbel  none (the log-normal's x > 0 is LOGE's to keep).
//   a/k is boundOffset's: infinite where it passes the range of a double, so
//   that no flow reaches the bound.
//   Each bound is moved inwards by the margin of its use:
//     density, 0.1 (of ln x for the log-Pearson III, of x for the others): a
//       flow or threshold that near a bound, or beyond it, lies outside. The
//       likelihood of a model whose bound the parameters move has no upper
//       limit where a bound meets a flow and the density is infinite there
//       (a log-Pearson III skew above 2, a GEV or generalised Pareto shape
//       above 1); the margin keeps every bound 0.1 off the flows, so that no
//       search can run onto one. The generalised Pareto's lower bound takes
//       no margin and holds a flow on it, where the density is 1/a.
//     probability, 1e-8: a flood that near a bound, or beyond it, lies on
//       it, and its probability is the bound's, 0 or 1, where the
//       distribution function would give its clamp (1e-9, 1 - 1e-9) or the
//       power of a base near 0. The generalised Pareto's lower bound takes no
//       margin (F(tau) = 0), and its upper bound is met where the base
//       1 - k (x - tau)/a of its power falls to 1e-8: a margin of 1e-8 a/k
//       of the flow, the variant upperOnPowerBase.
//   A bound that lies on a flow, its margin taken in, counts as beyond it,
//   but for a held bound.
#pragma once

#include "engine/probability_models.h"

namespace engine {

// The margins of the data sheet, and which a caller takes.
inline constexpr double kDensitySupportMargin = 0.1;
inline constexpr double kProbabilitySupportMargin = 1e-8;
enum class SupportMargin { Density, Probability };

// One side of a support, its margin taken in.
struct SupportBound {
    bool has = false;   // the parameters give the model a bound on this side
    double at = 0.0;    // the bound moved inwards by the margin; may be infinite
    bool held = false;  // a flow at `at` lies inside (a lower bound only)
};

// The support of a record's model under one margin, as bounds on the
// support's variable: the flow x, or ln x where ofLogFlow.
struct Support {
    bool ofLogFlow = false;
    SupportBound lower, upper;
    // The generalised Pareto's upper bound under the probability margin: met
    // where 1 - shape (x - location)/scale falls to the margin (upper.at is
    // not read).
    bool upperOnPowerBase = false;
    double location = 0.0, scale = 0.0, shape = 0.0;
};

// The support of model (a ProbabilityModel code) under the parameters mp.
Support supportOf(const ModelParameters& mp, int model, SupportMargin margin);

// The value of flow x in the support's variable: x, or LOGE(x).
double supportVariable(const Support& support, double x);
// Whether v, a value in the support's variable, lies below its lower bound
// or above its upper one, margins taken in.
bool belowSupport(const Support& support, double v);
bool aboveSupport(const Support& support, double v);
// Either: v lies outside the support.
bool outsideSupport(const Support& support, double v);

// A support as bounds on the flow x itself, for the placement of a
// rating-error rule: x must lie above lower (at or above it where the bound
// is held) and below upper, where each is had. A bound that is infinite, or
// a log-Pearson III lower bound below LOGE's floor, which every flow passes,
// is not had.
struct FlowBounds {
    bool hasLower = false, hasUpper = false;
    double lower = 0.0, upper = 0.0;
};
FlowBounds flowBoundsOf(const Support& support);

}  // namespace engine

// The non-exceedance probability p of a flood fixed by the support of a
// sample's distribution (mp set up for it), under the probability's margin:
// true where the flood lies on or beyond a bound (p 0 below, 1 above), or
// so far up a generalised Pareto tail of shape -1 to 0 that F is 1 in double
// precision.
bool CHKFLOWFEAS(const ModelParameters& mp, int model, double flood, double& p);
// The same with the support given: supportOf(mp, model,
// SupportMargin::Probability), taken once for the floods of one sample.
bool CHKFLOWFEAS(const engine::Support& support, const ModelParameters& mp, int model,
                 double flood, double& p);
