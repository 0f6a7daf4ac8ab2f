// The node paths of a fit with a finer rule, in the rating-error quadrature
// (rating_quadrature.cpp): each group's sum folds the later groups' sums at
// its nodes, a finer rule's sum taken where its terms matter (WindowedSum).
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/analysis_data.h"
#include "engine/log_posterior.h"
#include "engine/rating_quadrature.h"
#include "engine/safe_arithmetic.h"
#include "node_paths.h"
#include "quadrature_tables.h"

namespace engine::detail::quadrature {

namespace {

// A windowed sum stops past the first term this far below its largest (ln).
constexpr double windowDepth = 40.0;

// The sums of a finer rule's node terms, streamed (the terms are not kept),
// their largest term floored at -1e10 as the reverse pass floors its own.
StreamingLogSum flooredLogSum() {
    return StreamingLogSum(-NIVRACONMOD::infeasibleObjective);
}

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

}  // namespace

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

}  // namespace engine::detail::quadrature
