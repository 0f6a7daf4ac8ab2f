// What the files of the rating-error quadrature share: the working tables
// of one evaluation and the constants that size them, the standard rules, a
// group's node interval and its placement on a node path, and a rule placed
// on one path (PlacedRule). rating_quadrature.cpp holds GETERROR, QGAUS, the
// placement and logLikelihood; standard_node_tree.cpp the node tree of the
// standard rules; finer_rule_paths.cpp the node paths of a finer rule;
// error_rule_choice.cpp the choice of the rules. Private to bayes.
#pragma once

#include <algorithm>
#include <array>

#include "engine/analysis_data.h"
#include "engine/model_support.h"
#include "engine/rating_quadrature.h"
#include "engine/safe_arithmetic.h"
#include "node_paths.h"

namespace engine::detail::quadrature {

inline constexpr int maxQuad = 11;
inline constexpr int maxTerms = maxQuad + maxQuad * maxQuad;  // 132
inline constexpr int maxCombinations = 1 + maxQuad;           // 12
// Steps that locate a windowed sum's largest term, and the nodes they may
// evaluate (three a step, and the three they start from).
inline constexpr int maxLocateSteps = 24;
inline constexpr int maxProbes = 3 * maxLocateSteps + 3;

struct Group {
    int count = 1;
    std::array<double, maxQuad> nodes{};
    double mean = 0, sd = 0, halfWidth = 0;
    double lower = 1.0, upper = 1.0;  // the node interval
    int first = 0, last = 0;          // combination range, 0-based
};

// The term of a node at which a flow or threshold of the path lies outside
// the model's support: the node adds nothing to its sum. Finite, so that the
// sums it enters raise no floating-point exception.
inline constexpr double excludedNode = -1e300;

inline bool isExcluded(double v) {
    return v <= 0.5 * excludedNode;
}

// The readings of a group whose support is tested (those whose terms take a
// density or a threshold's probability), as the least and the largest
// distance above the group's rated lower bound.
struct TestedReadings {
    bool any = false;
    double least = 0.0, largest = 0.0;
};

// A group's multipliers on one path: the node interval, or the part of it
// where every tested reading of the path lies inside the support (cut), on
// which the rule's nodes are placed.
struct Placement {
    bool cut = false;
    bool empty = false;
    double lower = 0.0, upper = 0.0;
};

// A node a windowed sum evaluated while it located its largest term.
struct Probe {
    int node = 0;
    double value = 0;
};

// The nodes of one combination of the standard rules, placed on its
// multipliers (the group's own nodes where nothing is cut).
struct CombinationNodes {
    std::array<double, maxQuad> nodes{};
    double halfWidth = 0.0;
};

// The working tables of one evaluation.
struct Tables {
    std::array<Group, maxGroups> groups;
    // The node path of each combination (the nodes of the groups before it),
    // and whether an earlier group's node on it is excluded.
    std::array<NodePath, maxCombinations> paths{};
    std::array<bool, maxCombinations> closed{};
    std::array<CombinationNodes, maxCombinations> placed{};
    std::array<double, maxTerms> term{};
    std::array<double, maxCombinations> value{};
    std::array<double, maxQuad> nodeValues{};
    // How the zero-flow threshold is read: like the flows where some group
    // has a rating error (errorPaths), through the multiplier of the group
    // whose rated range holds it (zeroGroup).
    engine::detail::ZeroThresholdReading reading;
    // The support of the vector as bounds on the true flow, where CHKPENALTY
    // puts them.
    engine::FlowBounds support;
    std::array<TestedReadings, maxGroups> tested{};
    // Per group, with a finer rule: the nodes its windowed sum has located
    // its largest term with, on the path being evaluated.
    std::array<std::array<Probe, maxProbes>, maxGroups> probes{};
    std::array<int, maxGroups> probeCount{};
};

// One set a thread: importance sampling evaluates on several threads at once.
extern constinit thread_local Tables tables;

// GETERROR's 5- and 11-point Gauss-Legendre rules on (-1, 1), made once.
struct StandardRules {
    std::array<double, 5> x5{}, w5{};
    std::array<double, 11> x11{}, w11{};
};
const StandardRules& gaussLegendreRules();

// The node interval of one group's multiplier: the mean and standard
// deviation of its density (of ln e for the log-normal model) and the ends.
struct ErrorInterval {
    double mean = 1.0, sd = 0.0, lower = 1.0, upper = 1.0;
};
ErrorInterval errorInterval(double cv, bool logNormal);

// The path on to group g + 1 through the multiplier e of group g; inline, as
// every node of every path takes it.
inline NodePath pathThrough(const NodePath& path, int g, double e) {
    const auto& data = NIVRAINCMOD::analysisData;
    NodePath next = path;
    next.e[g] = e;
    if (g + 1 < data.groupCount)
        next.offset[g + 1] =
            (data.ratedLowerBound[g + 1] - data.ratedLowerBound[g]) / e + path.offset[g];
    return next;
}

// The placement (rating_quadrature.cpp).
// What an evaluation's node paths share, SETPAR done.
void prepareTables(Tables& t);
// The multipliers group g's rule spans: its node interval, or 1 alone.
void multiplierRange(int g, double& lo, double& hi);
// Group g's multipliers on the path whose true flow at its bound is offset,
// within its node interval [lo, hi]: those at which its tested readings lie
// inside the support and the next group can keep its own inside.
Placement placeGroup(const Tables& t, int g, double offset, double lo, double hi);

// The node tree of the standard rules (standard_node_tree.cpp).
// The quadrature nodes of every rating-error group and the node
// combinations: combination r of group g + 1 is one node choice for every
// earlier group; the forward pass sets its path.
void combineNodes(Tables& t);
// The forward pass: the data terms of every group at every node path into
// t.term[0..j] (excludedNode where a flow or threshold of the path lies
// outside the support, or an earlier group's node did); j is left at the
// last term.
Terms sumDataTerms(Tables& t, int npar, const double* theta, int& j);
// The reverse pass: the quadratures folded from the last group back, from
// the term at j down; the log-likelihood is left in t.value[0], excludedNode
// where no node path is left.
void foldQuadratures(Tables& t, int j);

// The node paths of a fit with a finer rule (finer_rule_paths.cpp).
// The log of the integrated likelihood of groups g and after on the path to
// group g; Infeasible where no node path is left.
Terms foldPaths(Tables& t, int g, const NodePath& path, int npar, const double* theta,
                NIVRACONMOD::WindowedSums sums, double& value);

inline ErrorInterval intervalOf(const NIVRACONMOD::ErrorRule& rule) {
    return {rule.mean, rule.sd, rule.lower, rule.upper};
}

// ln of the error density at the multiplier e (of ln e for the log-normal
// model, with the 1/e that takes it to e); error_rule_choice.cpp.
double logErrorDensity(double e, const ErrorInterval& interval, bool logNormal);

// A group's rule on one path: the rule's own nodes, or where the path's
// multipliers are cut (placeGroup), the same Gauss-Legendre rule placed on
// the part left, its weights those of the part's half-width and the error
// density at its nodes.
class PlacedRule {
  public:
    PlacedRule(const NIVRACONMOD::ErrorRule& rule, const Placement& placement)
        : rule_(&rule),
          cut_(placement.cut),
          mid_((placement.upper + placement.lower) / 2.0),
          half_((placement.upper - placement.lower) / 2.0) {}

    const NIVRACONMOD::ErrorRule& rule() const { return *rule_; }
    int count() const { return rule_->count; }
    double node(int i) const { return cut_ ? mid_ + half_ * rule_->unitNodes[i] : rule_->nodes[i]; }
    double logNode(int i) const { return cut_ ? LOGE(node(i)) : rule_->logNodes[i]; }
    double logWeight(int i) const {
        if (!cut_) return rule_->logWeights[i];
        return LOGE(half_ * rule_->unitWeights[i]) +
               logErrorDensity(node(i), intervalOf(*rule_),
                               NIVRAINCMOD::analysisData.logNormalErrorModel);
    }

    // The node of ln e nearest u.
    int nearest(double u) const {
        const int i = below(u);
        if (i + 1 >= count()) return i;
        if (u <= logNode(i)) return i;
        return u - logNode(i) <= logNode(i + 1) - u ? i : i + 1;
    }
    // The spacing in ln e of the nodes about u.
    double spacingAt(double u) const {
        const int i = std::min(below(u), count() - 2);
        return logNode(i + 1) - logNode(i);
    }
    // Where a windowed sum starts: the node of the largest weight, or where
    // the rule is cut the placed node nearest it.
    int peak() const { return cut_ ? nearest(rule_->logNodes[rule_->peak]) : rule_->peak; }

  private:
    // The last node at or below u in ln e, the first where none is.
    int below(double u) const {
        const auto& x = rule_->unitNodes;
        const double unit = cut_ ? (EXPO(u) - mid_) / half_ : 0.0;
        const auto at = cut_ ? std::upper_bound(x.begin(), x.end(), unit) - x.begin()
                             : std::upper_bound(rule_->logNodes.begin(), rule_->logNodes.end(), u) -
                                   rule_->logNodes.begin();
        return std::max(0, static_cast<int>(at) - 1);
    }

    const NIVRACONMOD::ErrorRule* rule_;
    bool cut_;
    double mid_, half_;
};

}  // namespace engine::detail::quadrature
