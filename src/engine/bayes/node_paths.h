// What the log-posterior (log_posterior.cpp) and the rating-error quadrature
// (rating_quadrature.cpp and its parts) share: a node path through the
// groups' multipliers, how a sum of terms ended, the data terms of one group
// on a path, and the log-likelihood integrated over the paths. Private to
// bayes.
#pragma once

#include <array>

#include "engine/rating_quadrature.h"  // WindowedSums

namespace engine::detail {

// The rating-error groups a fit may have.
inline constexpr int maxGroups = 2;

// One node path down to a group: each earlier group's multiplier, and the
// true flow at each group's bound up to and including that group's own.
struct NodePath {
    std::array<double, maxGroups> e{};
    std::array<double, maxGroups> offset{};
};

// How a sum of data terms ended: every term summed, a vector outside the
// model's support (the objective gives up), or a density that cannot be
// evaluated.
enum class Terms { Summed, Infeasible, Failed };

// How an evaluation's node paths read the zero-flow threshold: where some
// group has a rating error (errorPaths) the threshold is read like the flows
// (log_posterior.h), its true flow on a path coming from the group whose
// rated range holds it (zeroGroup, 0-based).
struct ZeroThresholdReading {
    bool errorPaths = false;
    int zeroGroup = 0;
};

// The group whose rated range holds the zero-flow threshold: the last whose
// rated lower bound lies at or below it (the first where none does).
int thresholdGroup();

// The data terms of group g (0-based) at the multiplier path.e[g] (logE its
// LOGE), path.offset[g] being the true flow at the group's bound: its gauged
// flows' terms, each with the 1/e of the change from true to read flow, and
// its censored records' terms, in storage order. The support is tested
// where a term takes a density or a threshold's probability, not at zero
// flows (ln p0): Infeasible says that a flow or threshold of the path lies
// outside it at this node.
//
// Under a rating error the zero-flow threshold is one reading, whose true
// flow on the path comes from the group whose range holds it (zeroGroup).
// Where that group comes after g, the parts of g's terms that take the
// threshold's true flow (the normaliser of a flow read above it, a censored
// record read above it) are taken in that group's terms, where the path
// fixes it.
Terms groupTerms(const ZeroThresholdReading& reading, int g, const NodePath& path, double logE,
                 int npar, const double* theta, double& sum);

// The log-likelihood of theta, SETPAR done: the groups' data terms
// integrated over their multipliers, through the node tree of the standard
// rules or node path by node path with a finer rule (rating_quadrature.cpp),
// its windowed sums taken as sums says.
Terms logLikelihood(int npar, const double* theta, double& value, NIVRACONMOD::WindowedSums sums);

}  // namespace engine::detail
