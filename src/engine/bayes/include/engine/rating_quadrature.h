// The rating-error quadrature of the log-posterior: each group's multiplier
// integrated out by a Gauss-Legendre rule, the rules' choice before the
// search (chooseErrorRules) and at its mode (refineErrorRules), the nodes of
// one group (GETERROR) and their weighted sum (QGAUS).
//
// Data sheet
//   Rating errors (at most two groups) are integrated out by nested
//   Gauss-Legendre quadrature over +-3.5 standard deviations of the
//   multiplier's density (5 nodes for a CV below 1e-7, else 11, from GAULEG);
//   each quadrature sum is taken with its largest term factored out.
//   The normal error model starts its node interval no lower than the
//   multiplier 0.001: from a CV of about 0.29 the lowest nodes would
//   otherwise reach zero or below, where the true flow and the density are
//   undefined (the interval changes only for CVs above 0.2854).
//
//   Groups that 11 nodes do not resolve. When a group's flows fix its
//   multiplier far more tightly than the nodes lie apart, the rule's sum is a
//   comb in the parameters, one narrow copy of the posterior per node, and
//   the search, the Hessian and the sampler see one copy. chooseErrorRules
//   measures each group's integrand in ln e at the starting values before the
//   search (its standard deviation, on a grid of 801 points that zooms in
//   until it resolves it, later groups folded in as the evaluation folds
//   them) and divides it by the spacing in ln e of the 11 nodes, placed on
//   the multipliers the path keeps (the support, below), where the integrand
//   lies. A ratio of at least 0.6 keeps the 11 nodes and every result byte
//   for byte (the rule's ripple is then below 2e-3 of the likelihood). Below
//   it the group takes the N-point Gauss-Legendre rule on the same interval,
//   N (21 to 4095) the smallest whose spacing there, so placed, is at most
//   1/rho of the integrand's width, rho from 1.0 to 1.5 the smallest that
//   keeps the ripple's curvature below 1e-3 of the integrand's
//   (2 exp(-2 pi^2 rho^2) (2 pi rho)^2 (sd of the error / sd of the
//   integrand)^2); the ripple is then below 1e-8 of the likelihood. The
//   search's mode is measured again (refineErrorRules), where the integrand
//   can be far narrower than at the start (drought years below the zero-flow
//   threshold widen the moment start); a group that 11 nodes, or its finer
//   rule within 1.25 times the spacing it was chosen for, do not resolve
//   there takes the rule measured there, and the quasi-Newton search goes on
//   from the mode under it (bayes_search.cpp). The rules then hold for the
//   approximation and the sampling.
//   A rule of up to 24 nodes is summed over all of them. A larger one is
//   summed where its terms matter: the largest term is located from the
//   node of the largest weight by steps to the vertex of a parabola in ln e
//   through three nodes, or to the golden section of the part of the rule
//   left on the rising side (the integrand is taken to have one peak); then
//   the nodes on both sides of the largest term are added until a term falls
//   40 below the largest (e^-40 = 4e-18 of it, below the sum's last place;
//   the nodes beyond fall faster still, so the objective keeps the
//   smoothness the finite differences of the searches and the Hessian need:
//   at 30, 1e-13 of it, the quasi-Newton search of a GEV with a rating error
//   and a prior found no lower point, where 11 nodes had fitted it). The
//   rule is the same at every node path and every vector of the searches and
//   the Hessian (a coarser rule chosen where the integrand is wide makes the
//   objective jump by 2e-9 to 1.5e-7 where the choice changes, which stops
//   the quasi-Newton search). The sampling, which needs no smooth objective,
//   takes on a path where the integrand is wide the coarsest of the rule's
//   coarser Gauss-Legendre rules (each of about half the nodes of the one
//   before, down to 21) whose spacing there is at most that width
//   (WindowedSums::CoarserWhereWide, which GETEXPLIKE is handed), which
//   moves the sum by less than 1e-8 of itself. An evaluation
//   then costs 18 to 31 node terms per group on average over a fit (measured
//   on the fixtures of a comb, a drought series, Orestimba and a generalised
//   Pareto; 30 to 55 without the coarser rules), whatever N is. With
//   such a rule the node tree is evaluated path by path, each group's sum
//   folding the later groups' sums at its nodes, so the working state of an
//   evaluation is that of one path (Tables: a few kB). Against the
//   independent evaluation by NumPy's N-point rule, every node summed
//   (tools/reference/get_like.py), the sums agree to 1e-10 relative.
//
//   The rules' placement. So that the sum stays smooth in the parameters (a
//   node leaving the support would make it a step), each group's rule is
//   placed on the part of its node interval that the path keeps: where every
//   tested reading of the group lies inside the support (model_support.h,
//   under the density's margin, as CHKPENALTY tests it) and the next group
//   keeps a multiplier at which its own do. With v = 1/e every true flow
//   a v + b is linear, so each part is an interval, found in closed form from
//   the group's least and largest tested readings (placeGroup); where nothing
//   is cut the rule's own nodes are summed, bit for bit. Against NumPy's rule
//   placed on the part that bisection finds (tools/reference/get_like.py) the
//   sum agrees to 1e-10; 11 placed nodes are within 2e-4 of scipy's quad
//   where a GEV's bound cuts a CV of 0.2.
#pragma once

#include <array>
#include <vector>

namespace NIVRACONMOD {

// The quadrature of one rating-error group in a fit with a finer rule.
struct ErrorRule {
    int count = 0;                   // nodes
    bool windowed = false;           // a finer rule, summed where its terms matter
    int peak = 0;                    // the node of the largest weight, where a windowed sum starts
    std::vector<double> nodes;       // multipliers e, ascending
    std::vector<double> logNodes;    // LOGE(e)
    std::vector<double> logWeights;  // LOGE(half-width x weight) + ln of the error density
    // The rule on (-1, 1), placed again on a part of the interval where a
    // node path keeps only that part.
    std::vector<double> unitNodes;
    std::vector<double> unitWeights;
    // The node interval and the error density's mean and standard deviation
    // (of ln e for the log-normal model).
    double lower = 1.0, upper = 1.0, mean = 1.0, sd = 0.0;
    // A finer rule's coarser Gauss-Legendre rules on the same interval, each
    // of about half the nodes of the one before, which the sampling takes on
    // a path where the integrand is wide.
    std::vector<ErrorRule> coarser;
};

// The rules of the fit's groups, chosen before the search (bayes_state.cpp).
// Without a finer rule (finer false) GET_LIKE rebuilds GETERROR's nodes at
// every evaluation; with one, every group's rule is here.
struct ErrorRules {
    bool finer = false;
    // The groups' integrands were measured (or no group has 11 nodes): false
    // when no starting vector let them be evaluated.
    bool measured = false;
    std::array<ErrorRule, 2> group;
    // Per group: the integrand's standard deviation in ln e over the 11
    // nodes' spacing there, as measured (0: not measured).
    std::array<double, 2> spacingRatio{};
};
extern ErrorRules& errorRules;

// How an evaluation takes the windowed sum of a finer rule: the searches and
// the Hessian need a smooth objective and take every node the window reaches
// (Smooth); importance sampling's weights need none, and a sum may take a
// coarser rule where the integrand is wide (CoarserWhereWide).
enum class WindowedSums { Smooth, CoarserWhereWide };

}  // namespace NIVRACONMOD

// Measures each rating-error group's integrand at the second starting vector
// (the first when the second is outside the model's support) and gives the
// groups that 11 nodes do not resolve a finer rule in errorRules; see the
// data sheet. Changes no other state than ModelParameters and GET_LIKE's
// working tables. errorRules.measured false: neither vector let the
// integrands be evaluated, and every group keeps its rule.
void chooseErrorRules(int npar, const double* first, const double* second);
// Measures the integrand of every group of 11 or more nodes again at theta
// and gives a group that its rule does not resolve there the finer rule for
// the integrand measured there. True when a rule changed (errorRules then
// holds the finer rules); false leaves errorRules as it was.
bool refineErrorRules(int npar, const double* theta);
// Group group (0-based) takes the nodeCount-point Gauss-Legendre rule on its
// interval (above 24 nodes summed where its terms matter); the other groups
// keep theirs.
void useFinerErrorRule(int group, int nodeCount);

// Nodes of one rating-error group's multiplier: count 1, 5 or 11 nodes,
// the mean and standard deviation of the multiplier's density (of its log for
// the log-normal model) and the half-width of the node interval.
void GETERROR(double cv, double* nodes, int& count, double& mean, double& sd, double& halfWidth,
              bool logNormal);
// The weighted node sum h sum w_i values_i of the count-point rule (5 or 11).
void QGAUS(double halfWidth, const double* values, double& result, int count);
