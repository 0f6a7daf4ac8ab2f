// The rating-error quadrature of GET_LIKE: the log-likelihood integrated
// over each group's multiplier; see rating_quadrature.h for the data sheet.
//
// The rating-error groups nest: group g's data depend on the multipliers of
// groups 1..g through the offset b of each node combination.
//
// Sections, in order:
//   the nodes of one group and their sum: GETERROR, QGAUS;
//   placeGroup, the multipliers of a group that a node path keeps inside the
//   support, on which its rule is placed;
//   the node tree of the standard rules: the forward pass computes every
//   group's data term once per node path (groupTerms, log_posterior.cpp),
//   the reverse pass folds the quadratures from the last group back to the
//   first;
//   the node paths of a fit with a finer rule: each group's sum folds the
//   later groups' sums at its nodes, a finer rule's sum taken where its terms
//   matter (WindowedSum);
//   the choice of the rules (chooseErrorRules, refineErrorRules);
//   logLikelihood, the integral GET_LIKE takes.
#include "engine/rating_quadrature.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/gauss_legendre.h"
#include "engine/log_posterior.h"
#include "engine/model_support.h"
#include "engine/probability_models.h"
#include "engine/safe_arithmetic.h"
#include "engine/search_setup.h"
#include "engine/ui_seam.h"
#include "node_paths.h"

using engine::detail::groupTerms;
using engine::detail::maxGroups;
using engine::detail::NodePath;
using engine::detail::Terms;

namespace {

constexpr int maxQuad = 11;
constexpr int maxTerms = maxQuad + maxQuad * maxQuad;  // 132
constexpr int maxCombinations = 1 + maxQuad;           // 12
// The normal error model's node interval starts no lower than this
// multiplier: a zero or negative multiplier has no flow and no density.
constexpr double smallestMultiplier = 0.001;
// A CV at or below this (100 times the smallest normal double) is no rating
// error: the group takes the one node 1.
constexpr double negligibleCv = 100 * std::numeric_limits<double>::min();

// Finer rules (see the data sheet). A group whose integrand's standard
// deviation in ln e is at least this times the 11 nodes' spacing there keeps
// them.
constexpr double resolvedSpacingRatio = 0.6;
// At the mode a finer rule is kept while its spacing about the integrand is
// at most this many times the spacing it was chosen for (a rule that far off
// still leaves a ripple below 1e-5 of the likelihood).
constexpr double resolvedAtTheMode = 1.25;
constexpr int largestFinerRule = 4095;
// A finer rule of up to this many nodes is summed over all of them; a larger
// one where its terms matter.
constexpr int allNodesUpTo = 24;
constexpr int smallestCoarserRule = 21;
// A windowed sum stops past the first term this far below its largest (ln).
constexpr double windowDepth = 40.0;
// Steps that locate a windowed sum's largest term, and the nodes they may
// evaluate (three a step, and the three they start from).
constexpr int maxLocateSteps = 24;
constexpr int maxProbes = 3 * maxLocateSteps + 3;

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
constexpr double excludedNode = -1e300;

bool isExcluded(double v) {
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
thread_local Tables tables;

// GETERROR's 5- and 11-point Gauss-Legendre rules on (-1, 1), made once.
struct StandardRules {
    std::array<double, 5> x5{}, w5{};
    std::array<double, 11> x11{}, w11{};
};

const StandardRules& gaussLegendreRules() {
    static const StandardRules rules = [] {
        StandardRules r;
        GAULEG(-1.0, 1.0, r.x5.data(), r.w5.data(), 5);
        GAULEG(-1.0, 1.0, r.x11.data(), r.w11.data(), 11);
        return r;
    }();
    return rules;
}

// The node interval of one group's multiplier: the mean and standard
// deviation of its density (of ln e for the log-normal model) and the ends.
struct ErrorInterval {
    double mean = 1.0, sd = 0.0, lower = 1.0, upper = 1.0;
};

ErrorInterval errorInterval(double cv, bool logNormal) {
    ErrorInterval r;
    if (!logNormal) {
        r.mean = 1.0;
        r.sd = cv;
        r.lower = std::fmax(1.0 - 3.5 * cv, smallestMultiplier);
        r.upper = 1.0 + 3.5 * cv;
    } else {
        const double variance = std::log(1.0 + cv * cv);
        r.sd = std::sqrt(variance);
        r.mean = -variance / 2.0;
        r.lower = EXPO(r.mean - 3.5 * r.sd);
        r.upper = EXPO(r.mean + 3.5 * r.sd);
    }
    return r;
}

// A CV whose square vanishes next to 1 (below about 1e-8) changes no flow:
// its log-normal sd is 0, and the nodes' standardised distances would divide
// rounding noise by it.
bool hasRatingError(double cv) {
    return !(cv <= negligibleCv || 1.0 + cv * cv == 1.0);
}

}  // namespace

void GETERROR(double cv, double* nodes, int& count, double& mean, double& sd, double& halfWidth,
              bool logNormal) {
    const auto& rules = gaussLegendreRules();
    if (!hasRatingError(cv)) {
        count = 1;
        nodes[0] = 1.0;
        mean = 1.0;
        sd = 0.0;
        halfWidth = 0.0;
        return;
    }
    const ErrorInterval interval = errorInterval(cv, logNormal);
    mean = interval.mean;
    sd = interval.sd;
    halfWidth = (interval.upper - interval.lower) / 2.0;
    const double mid = (interval.upper + interval.lower) / 2.0;
    if (cv < 1e-7) {
        count = 5;
        for (int i = 0; i < 5; ++i) nodes[i] = mid + halfWidth * rules.x5[i];
    } else {
        count = 11;
        for (int i = 0; i < 11; ++i) nodes[i] = mid + halfWidth * rules.x11[i];
    }
    if (count > maxQuad) FATALQUIT("f-get_like/ne > maxQuad dimension");
}

void QGAUS(double halfWidth, const double* values, double& result, int count) {
    const auto& rules = gaussLegendreRules();
    const double* w = nullptr;
    if (count == 5) {
        w = rules.w5.data();
    } else if (count == 11) {
        w = rules.w11.data();
    } else {
        FATALQUIT("f-qgaus/Invalid n");
    }
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += w[i] * values[i];
    result = halfWidth * sum;
}

namespace {

// The path on to group g + 1 through the multiplier e of group g.
NodePath pathThrough(const NodePath& path, int g, double e) {
    const auto& data = NIVRAINCMOD::analysisData;
    NodePath next = path;
    next.e[g] = e;
    if (g + 1 < data.groupCount)
        next.offset[g + 1] =
            (data.ratedLowerBound[g + 1] - data.ratedLowerBound[g]) / e + path.offset[g];
    return next;
}

// The readings of group g whose support is tested: under the zero-flow
// model those above its threshold (all under a rating error are read so).
TestedReadings testedReadings(int g) {
    const auto& data = NIVRAINCMOD::analysisData;
    const bool zeroFlow = NIVRACONMOD::searchSetup.zeroFlow;
    const double bound = data.ratedLowerBound[g];
    TestedReadings r;
    const auto take = [&](double reading) {
        if (zeroFlow && reading <= data.zeroFlowThreshold) return;
        const double a = reading - bound;
        r.least = r.any ? std::fmin(r.least, a) : a;
        r.largest = r.any ? std::fmax(r.largest, a) : a;
        r.any = true;
    };
    for (int q = 0; q < data.gaugedCount; ++q)
        if (data.gaugedGroup[q] == g + 1) take(data.gauged[q]);
    for (int h = 0; h < data.censoredCount; ++h)
        if (data.censoredGroup[h] == g + 1) take(data.censoredThreshold[h]);
    return r;
}

// What an evaluation's node paths share, SETPAR done.
void prepareTables(Tables& t) {
    const auto& data = NIVRAINCMOD::analysisData;
    t.reading.zeroGroup = engine::detail::thresholdGroup();
    if (!t.reading.errorPaths) return;
    t.support = engine::flowBoundsOf(
        engine::supportOf(modelParameters, data.model, engine::SupportMargin::Density));
    for (int g = 0; g < data.groupCount; ++g) t.tested[g] = testedReadings(g);
}

// Narrows the multipliers [lo, hi] (all positive) to those at which a/e
// exceeds c, or (keepBelow) lies below it; false when none is left. Each
// quotient is formed only where it lies inside [lo, hi].
bool keepAbove(double a, double c, double& lo, double& hi) {
    if (a > 0.0) {
        if (c <= 0.0) return true;
        if (a <= c * lo) return false;
        if (a < c * hi) hi = a / c;
        return true;
    }
    if (a == 0.0) return c < 0.0;
    if (c >= 0.0 || a <= c * hi) return false;  // e > a/c, both negative
    if (a < c * lo) lo = a / c;
    return true;
}

bool keepBelow(double a, double d, double& lo, double& hi) {
    if (a > 0.0) {
        if (d <= 0.0 || a >= d * hi) return false;  // e > a/d
        if (a > d * lo) lo = a / d;
        return true;
    }
    if (a == 0.0) return d > 0.0;
    if (d >= 0.0) return true;
    if (a >= d * lo) return false;  // e < a/d, both negative
    if (a > d * hi) hi = a / d;
    return true;
}

// The multipliers group g's rule spans: its node interval, or 1 alone.
void multiplierRange(int g, double& lo, double& hi) {
    const auto& data = NIVRAINCMOD::analysisData;
    if (!hasRatingError(data.groupCV[g])) {
        lo = hi = 1.0;
        return;
    }
    const ErrorInterval interval = errorInterval(data.groupCV[g], data.logNormalErrorModel);
    lo = interval.lower;
    hi = interval.upper;
}

// The true flows s at group g's bound from which some multiplier of group g
// keeps its tested readings inside the support: above low and below high
// where each is had; false when there are none. With v = 1/e the readings'
// true flows a v + s are linear, so the (v, s) that keep them inside form a
// convex set whose extent in s lies at an end of v's range.
bool reachableOffsets(const Tables& t, int g, bool& hasLow, double& low, bool& hasHigh,
                      double& high) {
    const TestedReadings& r = t.tested[g];
    const engine::FlowBounds& sup = t.support;
    hasLow = hasHigh = false;
    if (!r.any) return true;
    double lo = 1.0, hi = 1.0;
    multiplierRange(g, lo, hi);
    const double vLow = 1.0 / hi, vHigh = 1.0 / lo;
    double vTop = vHigh;
    if (sup.hasLower && sup.hasUpper) {
        // Both bounds hold at v only while (largest - least) v < upper - lower.
        const double room = sup.upper - sup.lower;
        const double spread = r.largest - r.least;
        if (room <= spread * vLow) return false;
        if (room < spread * vHigh) vTop = room / spread;
    }
    if (sup.hasLower) {
        hasLow = true;
        low = sup.lower - r.least * (r.least > 0.0 ? vTop : vLow);
    }
    if (sup.hasUpper) {
        hasHigh = true;
        high = sup.upper - r.largest * (r.largest > 0.0 ? vLow : vTop);
    }
    return true;
}

// Group g's multipliers on the path whose true flow at its bound is offset,
// within its node interval [lo, hi]: those at which its tested readings lie
// inside the support and the next group can keep its own inside.
Placement placeGroup(const Tables& t, int g, double offset, double lo, double hi) {
    const auto& data = NIVRAINCMOD::analysisData;
    const TestedReadings& r = t.tested[g];
    const engine::FlowBounds& sup = t.support;
    Placement p;
    p.lower = lo;
    p.upper = hi;
    bool kept = true;
    if (r.any && sup.hasLower) kept = keepAbove(r.least, sup.lower - offset, p.lower, p.upper);
    if (kept && r.any && sup.hasUpper)
        kept = keepBelow(r.largest, sup.upper - offset, p.lower, p.upper);
    if (kept && g + 1 < data.groupCount) {
        bool hasLow = false, hasHigh = false;
        double low = 0.0, high = 0.0;
        kept = reachableOffsets(t, g + 1, hasLow, low, hasHigh, high);
        const double step = data.ratedLowerBound[g + 1] - data.ratedLowerBound[g];
        if (kept && hasLow) kept = keepAbove(step, low - offset, p.lower, p.upper);
        if (kept && hasHigh) kept = keepBelow(step, high - offset, p.lower, p.upper);
    }
    p.empty = !kept || !(p.lower < p.upper);
    p.cut = p.lower != lo || p.upper != hi;
    return p;
}

// The quadrature nodes of every rating-error group and the node
// combinations: combination r of group g + 1 is one node choice for every
// earlier group; the forward pass sets its path.
void combineNodes(Tables& t) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int groupCount = data.groupCount;
    t.reading.errorPaths = false;
    for (int g = 0; g < groupCount; ++g) {
        auto& gr = t.groups[g];
        GETERROR(data.groupCV[g], gr.nodes.data(), gr.count, gr.mean, gr.sd, gr.halfWidth,
                 data.logNormalErrorModel);
        multiplierRange(g, gr.lower, gr.upper);
        if (gr.count > 1) t.reading.errorPaths = true;
    }
    t.groups[0].first = 0;
    t.groups[0].last = 0;
    t.paths[0] = NodePath{};
    t.closed[0] = false;
    for (int g = 0; g + 1 < groupCount; ++g) {
        const auto& gr = t.groups[g];
        auto& next = t.groups[g + 1];
        next.first = gr.last + 1;
        next.last = gr.last + (gr.last - gr.first + 1) * gr.count;
    }
}

// The nodes of combination r of group g, placed on the multipliers the path
// keeps; false when it keeps none.
bool placeCombination(Tables& t, int g, int r) {
    const auto& gr = t.groups[g];
    CombinationNodes& placed = t.placed[r];
    placed.nodes = gr.nodes;
    placed.halfWidth = gr.halfWidth;
    if (gr.count == 1) return true;
    const Placement p = placeGroup(t, g, t.paths[r].offset[g], gr.lower, gr.upper);
    if (p.empty) return false;
    if (!p.cut) return true;
    const auto& rules = gaussLegendreRules();
    const double* x = gr.count == 5 ? rules.x5.data() : rules.x11.data();
    placed.halfWidth = (p.upper - p.lower) / 2.0;
    const double mid = (p.upper + p.lower) / 2.0;
    for (int i = 0; i < gr.count; ++i) placed.nodes[i] = mid + placed.halfWidth * x[i];
    return true;
}

// The forward pass: the data terms of every group at every node path into
// t.term[0..j] (excludedNode where a flow or threshold of the path lies
// outside the support, or an earlier group's node did); j is left at the
// last term.
Terms sumDataTerms(Tables& t, int npar, const double* theta, int& j) {
    const auto& data = NIVRAINCMOD::analysisData;
    j = -1;
    for (int g = 0; g < data.groupCount; ++g) {
        const auto& gr = t.groups[g];
        const bool last = g + 1 == data.groupCount;
        for (int r = gr.first; r <= gr.last; ++r) {
            const bool open = !t.closed[r] && placeCombination(t, g, r);
            NodePath path = t.paths[r];
            for (int i = 0; i < gr.count; ++i) {
                const int child = last ? 0 : t.groups[g + 1].first + (r - gr.first) * gr.count + i;
                double sum = excludedNode;
                if (open) {
                    const double e = t.placed[r].nodes[i];
                    path.e[g] = e;
                    const Terms status = groupTerms(t.reading, g, path, LOGE(e), npar, theta, sum);
                    if (status == Terms::Failed) return status;
                    if (status == Terms::Infeasible) sum = excludedNode;
                    if (!last) t.paths[child] = pathThrough(t.paths[r], g, e);
                }
                if (!last) t.closed[child] = isExcluded(sum);
                t.term[++j] = sum;
            }
        }
    }
    return Terms::Summed;
}

// The reverse pass: the quadratures folded from the last group back, from
// the term at j down; the log-likelihood is left in t.value[0], excludedNode
// where no node path is left.
void foldQuadratures(Tables& t, int j) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int groupCount = data.groupCount;
    for (int g = groupCount - 1; g >= 0; --g) {
        const auto& gr = t.groups[g];
        const bool last = g == groupCount - 1;
        for (int r = gr.last; r >= gr.first; --r) {
            auto child = [&](int i) {
                return last ? 0.0 : t.value[t.groups[g + 1].first + (r - gr.first) * gr.count + i];
            };
            if (gr.count == 1) {
                t.value[r] = t.term[j] + child(0);
                --j;
                continue;
            }
            const CombinationNodes& placed = t.placed[r];
            const double k = LOGE(CONSTANTSMOD::constants.sqrt2pi * gr.sd);
            double vmax = -NIVRACONMOD::infeasibleObjective;
            bool left = false;
            for (int i = gr.count - 1; i >= 0; --i) {
                const double e = placed.nodes[i];
                double v = 0.0;
                if (!data.logNormalErrorModel) {
                    const double w = (e - gr.mean) / gr.sd;
                    v = t.term[j] - k + child(i) - w * w / 2.0;
                } else {
                    const double logE = LOGE(e);
                    const double w = (logE - gr.mean) / gr.sd;
                    v = t.term[j] - k + child(i) - logE - w * w / 2.0;
                }
                t.nodeValues[i] = v;
                vmax = std::fmax(vmax, v);
                left = left || !isExcluded(v);
                --j;
            }
            if (!left) {
                t.value[r] = excludedNode;
                continue;
            }
            for (int i = 0; i < gr.count; ++i) t.nodeValues[i] = EXPO(t.nodeValues[i] - vmax);
            double integral = 0.0;
            QGAUS(placed.halfWidth, t.nodeValues.data(), integral, gr.count);
            t.value[r] = vmax + LOGE(integral);
        }
    }
}

// ---------------------------------------------------------------------------
// The node paths of a fit with a finer rule.

// The sums of a finer rule's node terms, streamed (the terms are not kept),
// their largest term floored at -1e10 as the reverse pass floors its own.
StreamingLogSum flooredLogSum() {
    return StreamingLogSum(-NIVRACONMOD::infeasibleObjective);
}

Terms foldPaths(Tables& t, int g, const NodePath& path, int npar, const double* theta,
                NIVRACONMOD::WindowedSums sums, double& value);

ErrorInterval intervalOf(const NIVRACONMOD::ErrorRule& rule) {
    return {rule.mean, rule.sd, rule.lower, rule.upper};
}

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

// The term of node i of group g's placed rule on the path to group g: the
// group's data terms, the later groups' sum on the path through the node,
// and the node's log weight. Infeasible: a flow or threshold of the path lies
// outside the support at the node, or no later node path is left.
Terms nodeTerm(Tables& t, const PlacedRule& rule, int g, int i, const NodePath& path, int npar,
               const double* theta, NIVRACONMOD::WindowedSums sums, double& v) {
    const auto& data = NIVRAINCMOD::analysisData;
    const NodePath through = pathThrough(path, g, rule.node(i));
    double sum = 0.0;
    Terms status = groupTerms(t.reading, g, through, rule.logNode(i), npar, theta, sum);
    if (status != Terms::Summed) return status;
    double later = 0.0;
    if (g + 1 < data.groupCount) {
        status = foldPaths(t, g + 1, through, npar, theta, sums, later);
        if (status != Terms::Summed) return status;
    }
    v = sum + later + rule.logWeight(i);
    return Terms::Summed;
}

// A finer rule's sum where its terms matter, on one path. Its largest term
// is located by steps in ln e from the node of the largest weight (locate);
// then the nodes on both sides of the largest term are added out to the
// first term windowDepth below the largest (sum). For an integrand with one
// peak the terms left out add less than e^-windowDepth of the sum, which
// moves by less than its last place where the window moves; the rule is the
// same at every path and every vector of a search, so the objective is
// smooth along it. The sampling, which needs no smoothness, may take a
// coarser rule where the integrand is wide (coarser): the coarsest of the
// rule's coarser rules whose spacing about the largest term is at most the
// integrand's width there (from the curvature of the parabola through the
// largest term and its neighbours, or at an end of the interval from the
// slope), where its sum differs from the rule's by less than 1e-8 of itself;
// a path where the integrand is wide then costs no more nodes than one where
// it is narrow. The nodes evaluated on the way are kept as the group's
// probes in Tables; a node outside the support takes excludedNode.
class WindowedSum {
  public:
    WindowedSum(Tables& t, int g, const NodePath& path, const Placement& placement, int npar,
                const double* theta, NIVRACONMOD::WindowedSums sums)
        : t_(t),
          g_(g),
          path_(path),
          npar_(npar),
          theta_(theta),
          sums_(sums),
          placement_(placement),
          rule_(NIVRACONMOD::errorRules.group[g], placement),
          probes_(t.probes[g]),
          probeCount_(t.probeCount[g]) {
        probeCount_ = 0;
    }

    // The largest term, for an integrand with one peak: the node larger than
    // both its neighbours. From the largest term so far the step goes past
    // its larger neighbour, to the vertex of the parabola through the three,
    // or where that is no useful step to the golden section of the part
    // left between that neighbour and the nearest node taken beyond it.
    Terms locate() {
        const int n = rule_.count();
        const int start = rule_.peak();
        double v = 0.0;
        for (int i = std::max(start - 1, 0); i <= std::min(start + 1, n - 1); ++i)
            if (!probe(i, v)) return status_;
        for (int step = 0; step < maxLocateSteps && probeCount_ + 3 <= maxProbes; ++step) {
            const Probe best = largest();
            const int b = best.node;
            double left = floor, right = floor;
            if (b > 0 && !probe(b - 1, left)) return status_;
            if (b + 1 < n && !probe(b + 1, right)) return status_;
            if ((b == 0 || best.value >= left) && (b + 1 == n || best.value >= right)) break;
            const int side = right > left ? 1 : -1;
            const int rising = b + side;
            int end = side > 0 ? n - 1 : 0;  // the nearest node taken beyond it, or the rule's end
            for (int p = 0; p < probeCount_; ++p)
                if ((probes_[p].node - rising) * side > 0 && (end - probes_[p].node) * side > 0)
                    end = probes_[p].node;
            const int span = (end - rising) * side;
            if (span <= 0) continue;  // the larger neighbour leads next
            double a = 0.0, vertex = 0.0;
            int target = -1;
            if (parabola(b, left, best.value, right, a, vertex) && a < 0.0)
                target = rule_.nearest(vertex);
            const int reach = (target - rising) * side;
            if (target < 0 || reach < 1 || reach > span || 16 * reach < span || found(target))
                target = rising + side * std::max(1, static_cast<int>(0.382 * span + 0.5));
            if (found(target)) continue;
            if (!probe(target, v)) return status_;
        }
        return Terms::Summed;
    }

    // Moves to the coarsest rule that resolves the integrand about its
    // largest term, starting its sum at its node nearest that term.
    Terms coarser() {
        const Probe best = largest();
        const int b = best.node, n = rule_.count();
        const Probe* left = b > 0 ? found(b - 1) : nullptr;
        const Probe* right = b + 1 < n ? found(b + 1) : nullptr;
        double width = 0.0, centre = rule_.logNode(b);
        double a = 0.0, vertex = 0.0;
        if (left && right && parabola(b, left->value, best.value, right->value, a, vertex) &&
            a < 0.0) {
            width = std::sqrt(-0.5 / a);
            centre = std::clamp(vertex, rule_.logNode(b - 1), rule_.logNode(b + 1));
        } else if (const Probe* side = left ? left : right) {
            // At an end of the interval: the distance over which the terms
            // change by a factor e.
            if (best.value > floor && side->value > floor) {
                const double slope =
                    (best.value - side->value) / (rule_.logNode(b) - rule_.logNode(side->node));
                if (slope != 0.0) width = 1.0 / std::fabs(slope);
            }
        }
        const NIVRACONMOD::ErrorRule* chosen = &rule_.rule();
        for (const auto& level : rule_.rule().coarser) {
            if (PlacedRule(level, placement_).spacingAt(centre) > width) break;
            chosen = &level;
        }
        if (chosen == &rule_.rule()) return Terms::Summed;
        rule_ = PlacedRule(*chosen, placement_);
        probeCount_ = 0;
        double v = 0.0;
        probe(rule_.nearest(centre), v);
        return status_;
    }

    // Every node from the largest term out to the first term windowDepth
    // below the largest so far, each taken once, and the probes beyond.
    // Infeasible where every node taken lies outside the support.
    Terms sum(double& value) {
        const Probe peak = largest();
        if (isExcluded(peak.value)) return Terms::Infeasible;
        top_ = peak.value;
        total_.add(peak.value);
        int low = peak.node;
        while (low > 0 && take(--low)) {
        }
        if (status_ != Terms::Summed) return status_;
        int high = peak.node;
        while (high + 1 < rule_.count() && take(++high)) {
        }
        if (status_ != Terms::Summed) return status_;
        for (int p = 0; p < probeCount_; ++p)
            if (probes_[p].node < low || probes_[p].node > high) total_.add(probes_[p].value);
        value = total_.value();
        return Terms::Summed;
    }

  private:
    static constexpr double floor = -0.1 * NIVRACONMOD::infeasibleObjective;

    const Probe* found(int i) const {
        for (int p = 0; p < probeCount_; ++p)
            if (probes_[p].node == i) return &probes_[p];
        return nullptr;
    }

    // The term of node i (excludedNode outside the support); false when it
    // cannot be evaluated (status_ says why).
    bool term(int i, double& v) {
        status_ = nodeTerm(t_, rule_, g_, i, path_, npar_, theta_, sums_, v);
        if (status_ == Terms::Infeasible) {
            status_ = Terms::Summed;
            v = excludedNode;
        }
        return status_ == Terms::Summed;
    }

    // The term of node i, kept among the probes.
    bool probe(int i, double& v) {
        if (const Probe* p = found(i)) {
            v = p->value;
            return true;
        }
        if (!term(i, v)) return false;
        probes_[probeCount_++] = {i, v};
        return true;
    }

    Probe largest() const {
        int b = 0;
        for (int p = 1; p < probeCount_; ++p)
            if (probes_[p].value > probes_[b].value) b = p;
        return probes_[b];
    }

    // The parabola in ln e through node b and its neighbours: its leading
    // coefficient a and the vertex. False at an end of the rule or where a
    // term is infeasible.
    bool parabola(int b, double left, double middle, double right, double& a,
                  double& vertex) const {
        if (b == 0 || b + 1 == rule_.count() || left <= floor || middle <= floor || right <= floor)
            return false;
        const double ul = rule_.logNode(b - 1), ub = rule_.logNode(b);
        const double ur = rule_.logNode(b + 1);
        const double d1 = (middle - left) / (ub - ul);
        const double d2 = (right - middle) / (ur - ub);
        a = (d2 - d1) / (ur - ul);
        vertex = (ul + ub) / 2.0 - d1 / (2.0 * a);
        return true;
    }

    // Adds node i's term; false when the window ends there (or the term
    // failed: status_ says which).
    bool take(int i) {
        double v = 0.0;
        if (const Probe* p = found(i)) {
            v = p->value;
        } else if (!term(i, v)) {
            return false;
        }
        total_.add(v);
        const bool goesOn = v >= top_ - windowDepth;
        top_ = std::fmax(top_, v);
        return goesOn;
    }

    Tables& t_;
    const int g_;
    const NodePath path_;
    const int npar_;
    const double* theta_;
    const NIVRACONMOD::WindowedSums sums_;
    const Placement placement_;
    PlacedRule rule_;
    std::array<Probe, maxProbes>& probes_;
    int& probeCount_;
    Terms status_ = Terms::Summed;
    double top_ = 0.0;
    StreamingLogSum total_ = flooredLogSum();
};

// The log of the integrated likelihood of groups g and after on the path to
// group g; Infeasible where no node path is left.
Terms foldPaths(Tables& t, int g, const NodePath& path, int npar, const double* theta,
                NIVRACONMOD::WindowedSums sums, double& value) {
    const auto& rule = NIVRACONMOD::errorRules.group[g];
    Placement placement;
    if (rule.count > 1) {
        placement = placeGroup(t, g, path.offset[g], rule.lower, rule.upper);
        if (placement.empty) return Terms::Infeasible;
    }
    if (rule.windowed) {
        WindowedSum window(t, g, path, placement, npar, theta, sums);
        Terms status = window.locate();
        if (status == Terms::Summed && sums == NIVRACONMOD::WindowedSums::CoarserWhereWide)
            status = window.coarser();
        return status == Terms::Summed ? window.sum(value) : status;
    }
    const PlacedRule placed(rule, placement);
    StreamingLogSum sum = flooredLogSum();
    bool left = false;
    for (int i = 0; i < rule.count; ++i) {
        double v = 0.0;
        const Terms status = nodeTerm(t, placed, g, i, path, npar, theta, sums, v);
        if (status == Terms::Failed) return status;
        if (status == Terms::Infeasible) continue;
        sum.add(v);
        left = true;
    }
    if (!left) return Terms::Infeasible;
    value = sum.value();
    return Terms::Summed;
}

// ---------------------------------------------------------------------------
// The choice of the rules.

// ln of the error density at the multiplier e (of ln e for the log-normal
// model, with the 1/e that takes it to e).
double logErrorDensity(double e, const ErrorInterval& interval, bool logNormal) {
    const double k = LOGE(CONSTANTSMOD::constants.sqrt2pi * interval.sd);
    if (!logNormal) {
        const double w = (e - interval.mean) / interval.sd;
        return -k - w * w / 2.0;
    }
    const double logE = LOGE(e);
    const double w = (logE - interval.mean) / interval.sd;
    return -k - logE - w * w / 2.0;
}

// A rule's table from its nodes x and weights w on (-1, 1), over group g's
// interval.
NIVRACONMOD::ErrorRule ruleOf(int g, const double* x, const double* w, int count) {
    const auto& data = NIVRAINCMOD::analysisData;
    NIVRACONMOD::ErrorRule rule;
    rule.count = count;
    if (count == 1) {
        rule.nodes = {1.0};
        rule.logNodes = {0.0};
        rule.logWeights = {0.0};
        return rule;
    }
    const ErrorInterval interval = errorInterval(data.groupCV[g], data.logNormalErrorModel);
    rule.lower = interval.lower;
    rule.upper = interval.upper;
    rule.mean = interval.mean;
    rule.sd = interval.sd;
    rule.unitNodes.assign(x, x + count);
    rule.unitWeights.assign(w, w + count);
    const double halfWidth = (interval.upper - interval.lower) / 2.0;
    const double mid = (interval.upper + interval.lower) / 2.0;
    for (int i = 0; i < count; ++i) {
        const double e = mid + halfWidth * x[i];
        rule.nodes.push_back(e);
        rule.logNodes.push_back(LOGE(e));
        rule.logWeights.push_back(LOGE(halfWidth * w[i]) +
                                  logErrorDensity(e, interval, data.logNormalErrorModel));
    }
    rule.peak = static_cast<int>(std::max_element(rule.logWeights.begin(), rule.logWeights.end()) -
                                 rule.logWeights.begin());
    return rule;
}

// Group g's own rule (GETERROR's 1, 5 or 11 nodes) as a table.
NIVRACONMOD::ErrorRule standardRule(int g) {
    const auto& data = NIVRAINCMOD::analysisData;
    const auto& rules = gaussLegendreRules();
    double nodes[maxQuad];
    int count = 0;
    double mean = 0, sd = 0, halfWidth = 0;
    GETERROR(data.groupCV[g], nodes, count, mean, sd, halfWidth, data.logNormalErrorModel);
    if (count == 1) return ruleOf(g, nullptr, nullptr, 1);
    return count == 5 ? ruleOf(g, rules.x5.data(), rules.w5.data(), 5)
                      : ruleOf(g, rules.x11.data(), rules.w11.data(), 11);
}

// Group g's count-point Gauss-Legendre rule. Above allNodesUpTo nodes it is
// summed where its terms matter, with its coarser rules of about half the
// nodes each, down to smallestCoarserRule, for the sampling.
NIVRACONMOD::ErrorRule finerRule(int g, int count) {
    const auto gaussLegendre = [g](int n) {
        std::vector<double> x(n), w(n);
        GAULEG(-1.0, 1.0, x.data(), w.data(), n);
        return ruleOf(g, x.data(), w.data(), n);
    };
    NIVRACONMOD::ErrorRule rule = gaussLegendre(count);
    rule.windowed = count > allNodesUpTo;
    for (int n = count; rule.windowed && n > smallestCoarserRule;) {
        n = std::max(smallestCoarserRule, (n + 1) / 2);
        rule.coarser.push_back(gaussLegendre(n));
    }
    return rule;
}

// Group g's multipliers on the path to it, the support of theta set up.
Placement placementOn(const Tables& t, int g, const NodePath& path) {
    double lo = 1.0, hi = 1.0;
    multiplierRange(g, lo, hi);
    return placeGroup(t, g, path.offset[g], lo, hi);
}

// Group g's integrand in u = ln e at the multiplier e, on the path to group
// g: its data terms, the later groups' sum, the error density and the e of
// the change to ln e.
Terms integrandAt(Tables& t, int g, double e, const NodePath& path, int npar, const double* theta,
                  double& v) {
    const auto& data = NIVRAINCMOD::analysisData;
    const NodePath through = pathThrough(path, g, e);
    double sum = 0.0;
    Terms status = groupTerms(t.reading, g, through, LOGE(e), npar, theta, sum);
    if (status != Terms::Summed) return status;
    double later = 0.0;
    if (g + 1 < data.groupCount) {
        // Measured as the searches evaluate.
        status =
            foldPaths(t, g + 1, through, npar, theta, NIVRACONMOD::WindowedSums::Smooth, later);
        if (status != Terms::Summed) return status;
    }
    const ErrorInterval interval = errorInterval(data.groupCV[g], data.logNormalErrorModel);
    v = sum + later + logErrorDensity(e, interval, data.logNormalErrorModel) + LOGE(e);
    return Terms::Summed;
}

// The mean and standard deviation in ln e of group g's integrand, on a grid
// over its interval that zooms in until it resolves the integrand; ok false
// when no point of the grid could be evaluated.
struct Spread {
    double mean = 0.0, sd = 0.0;
    bool ok = false;
};

Spread spreadOfIntegrand(Tables& t, int g, const NodePath& path, int npar, const double* theta) {
    const auto& data = NIVRAINCMOD::analysisData;
    constexpr int points = 801;
    constexpr int zooms = 8;
    const ErrorInterval interval = errorInterval(data.groupCV[g], data.logNormalErrorModel);
    const double lower = std::log(interval.lower), upper = std::log(interval.upper);
    double a = lower, b = upper;
    std::vector<double> v(points);
    Spread spread;
    for (int zoom = 0; zoom < zooms; ++zoom) {
        const double step = (b - a) / (points - 1);
        double top = -std::numeric_limits<double>::infinity();
        for (int j = 0; j < points; ++j) {
            const Terms status = integrandAt(t, g, std::exp(a + j * step), path, npar, theta, v[j]);
            if (status == Terms::Failed) return {};
            if (status == Terms::Infeasible) v[j] = -std::numeric_limits<double>::infinity();
            top = std::fmax(top, v[j]);
        }
        if (!(top > -std::numeric_limits<double>::infinity())) return {};
        double mass = 0.0, first = 0.0, second = 0.0;
        for (int j = 0; j < points; ++j) {
            const double w = std::exp(v[j] - top);
            const double u = a + j * step;
            mass += w;
            first += w * u;
            second += w * u * u;
        }
        spread.mean = first / mass;
        spread.sd = std::sqrt(std::fmax(second / mass - spread.mean * spread.mean, 0.0));
        spread.ok = true;
        if (spread.sd >= 4.0 * step) break;
        const double reach = 12.0 * std::fmax(spread.sd, step);
        a = std::fmax(lower, spread.mean - reach);
        b = std::fmin(upper, spread.mean + reach);
    }
    return spread;
}

// The smallest ratio of an integrand's width to a rule's spacing, from 1.0 to
// 1.5, at which the rule's ripple curves the sum by at most 1e-3 of the
// integrand's own curvature: 2 exp(-2 pi^2 rho^2) (2 pi rho)^2 (sd of the
// error / sd of the integrand)^2 (the trapezoid-like sum of a Gaussian).
double targetSpacingRatio(double errorSd, double integrandSd) {
    const double pi = CONSTANTSMOD::constants.pi;
    const double r = errorSd / integrandSd;
    for (int k = 0; k < 10; ++k) {
        const double rho = 1.0 + 0.05 * k;
        const double ripple = 2.0 * std::exp(-2.0 * pi * pi * rho * rho);
        if (ripple * (2.0 * pi * rho) * (2.0 * pi * rho) * r * r <= 1e-3) return rho;
    }
    return 1.5;
}

// The finer rule of group g for an integrand of that spread: the smallest
// count whose spacing about its mean, placed on the multipliers the path
// keeps, is at most sd / rho.
NIVRACONMOD::ErrorRule finerRuleFor(int g, const Spread& spread, const Placement& placement) {
    const auto& data = NIVRAINCMOD::analysisData;
    const ErrorInterval interval = errorInterval(data.groupCV[g], data.logNormalErrorModel);
    const double rho = targetSpacingRatio(interval.sd, spread.sd);
    // The Gauss-Legendre spacing about t on (-1, 1) is pi sqrt(1 - t^2)/n.
    const double halfWidth = (placement.upper - placement.lower) / 2.0;
    const double mid = (placement.upper + placement.lower) / 2.0;
    const double e = std::exp(spread.mean);
    const double t = std::clamp((e - mid) / halfWidth, -1.0, 1.0);
    const double pi = CONSTANTSMOD::constants.pi;
    const double estimate =
        pi * halfWidth * std::sqrt(std::fmax(1.0 - t * t, 1e-4)) * rho / (e * spread.sd);
    int count = static_cast<int>(
        std::clamp(std::ceil(estimate), 21.0, static_cast<double>(largestFinerRule)));
    for (;;) {
        NIVRACONMOD::ErrorRule rule = finerRule(g, count);
        if (PlacedRule(rule, placement).spacingAt(spread.mean) * rho <= spread.sd ||
            count == largestFinerRule)
            return rule;
        count = std::min(largestFinerRule, count + count / 16 + 1);
    }
}

}  // namespace

void useFinerErrorRule(int group, int nodeCount) {
    auto& rules = NIVRACONMOD::errorRules;
    const auto& data = NIVRAINCMOD::analysisData;
    if (!rules.finer)
        for (int g = 0; g < data.groupCount; ++g) rules.group[g] = standardRule(g);
    rules.group[group] = finerRule(group, nodeCount);
    rules.finer = true;
}

namespace {

// Measures every group of 11 nodes at theta (SETPAR done), the later groups
// first (an earlier group's integrand folds their sums), and gives those
// that 11 nodes do not resolve a finer rule. False when an integrand could
// not be evaluated.
bool measureGroups(int npar, const double* theta) {
    auto& rules = NIVRACONMOD::errorRules;
    const auto& data = NIVRAINCMOD::analysisData;
    // The path through e = 1 for every group.
    std::array<NodePath, maxGroups> paths{};
    for (int g = 0; g + 1 < data.groupCount; ++g) paths[g + 1] = pathThrough(paths[g], g, 1.0);
    for (int g = data.groupCount - 1; g >= 0; --g) {
        if (rules.group[g].count != maxQuad) continue;
        const Spread spread = spreadOfIntegrand(tables, g, paths[g], npar, theta);
        if (!spread.ok) return false;
        const Placement placement = placementOn(tables, g, paths[g]);
        rules.spacingRatio[g] =
            spread.sd / PlacedRule(rules.group[g], placement).spacingAt(spread.mean);
        if (rules.spacingRatio[g] < resolvedSpacingRatio)
            rules.group[g] = finerRuleFor(g, spread, placement);
    }
    return true;
}

}  // namespace

bool refineErrorRules(int npar, const double* theta) {
    auto& rules = NIVRACONMOD::errorRules;
    const auto& data = NIVRAINCMOD::analysisData;
    const NIVRACONMOD::ErrorRules before = rules;
    const auto keep = [&]() {
        rules = before;
        return false;
    };
    // The measurement folds the later groups' sums by the rules in use.
    if (!rules.finer)
        for (int g = 0; g < data.groupCount; ++g) rules.group[g] = standardRule(g);
    std::array<double, CONSTANTSMOD::npx> own{};
    std::copy(theta, theta + npar, own.begin());
    bool infeasible = false;
    double penalty = 0.0;
    SETPAR(npar, own.data(), infeasible, penalty);
    if (infeasible) return keep();
    tables.reading.errorPaths = true;
    prepareTables(tables);
    std::array<NodePath, maxGroups> paths{};
    for (int g = 0; g + 1 < data.groupCount; ++g) paths[g + 1] = pathThrough(paths[g], g, 1.0);
    bool grown = false;
    for (int g = data.groupCount - 1; g >= 0; --g) {
        auto& rule = rules.group[g];
        if (rule.count < maxQuad) continue;
        const Spread spread = spreadOfIntegrand(tables, g, paths[g], npar, own.data());
        if (!spread.ok) return keep();
        const Placement placement = placementOn(tables, g, paths[g]);
        const double spacing = PlacedRule(rule, placement).spacingAt(spread.mean);
        const ErrorInterval interval = errorInterval(data.groupCV[g], data.logNormalErrorModel);
        const bool resolved = rule.count == maxQuad
                                  ? spread.sd >= resolvedSpacingRatio * spacing
                                  : spacing * targetSpacingRatio(interval.sd, spread.sd) <=
                                        resolvedAtTheMode * spread.sd;
        if (resolved) continue;
        NIVRACONMOD::ErrorRule finer = finerRuleFor(g, spread, placement);
        if (finer.count <= rule.count) continue;
        rule = std::move(finer);
        grown = true;
    }
    if (!grown) return keep();
    rules.finer = true;
    rules.measured = true;
    return true;
}

void chooseErrorRules(int npar, const double* first, const double* second) {
    auto& rules = NIVRACONMOD::errorRules;
    const auto& data = NIVRAINCMOD::analysisData;
    const auto standardRules = [&]() {
        rules = NIVRACONMOD::ErrorRules{};
        for (int g = 0; g < data.groupCount; ++g) rules.group[g] = standardRule(g);
    };
    standardRules();
    bool measured = true;
    for (int g = 0; g < data.groupCount; ++g)
        if (rules.group[g].count == maxQuad) measured = false;
    // The measurement goes through the node paths as a finer fit's evaluation
    // does; what it leaves is the rules.
    tables.reading.errorPaths = true;
    for (const double* start : {second, first}) {
        if (measured) break;
        std::array<double, CONSTANTSMOD::npx> theta{};
        std::copy(start, start + npar, theta.begin());
        bool infeasible = false;
        double penalty = 0.0;
        SETPAR(npar, theta.data(), infeasible, penalty);
        if (infeasible) continue;
        prepareTables(tables);
        measured = measureGroups(npar, theta.data());
        if (!measured) standardRules();
    }
    bool finer = false;
    for (int g = 0; g < data.groupCount; ++g) finer = finer || rules.group[g].count > maxQuad;
    if (!finer) {
        // GET_LIKE rebuilds the standard nodes itself; the ratios stay as measured.
        const auto ratios = rules.spacingRatio;
        rules = NIVRACONMOD::ErrorRules{};
        rules.spacingRatio = ratios;
    }
    rules.finer = finer;
    rules.measured = measured;
}

namespace engine::detail {

// Through the node tree of the standard rules, or node path by node path
// with a finer rule.
Terms logLikelihood(int npar, const double* theta, double& value, NIVRACONMOD::WindowedSums sums) {
    Tables& t = tables;
    if (NIVRACONMOD::errorRules.finer) {
        t.reading.errorPaths = true;
        prepareTables(t);
        return foldPaths(t, 0, NodePath{}, npar, theta, sums, value);
    }
    combineNodes(t);
    prepareTables(t);
    int j = -1;
    const Terms status = sumDataTerms(t, npar, theta, j);
    if (status != Terms::Summed) return status;
    foldQuadratures(t, j);
    if (isExcluded(t.value[0])) return Terms::Infeasible;
    value = t.value[0];
    return Terms::Summed;
}

}  // namespace engine::detail
