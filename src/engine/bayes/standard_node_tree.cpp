// The node tree of the standard rules (GETERROR's 1, 5 or 11 nodes a group)
// of the rating-error quadrature (rating_quadrature.cpp): the forward pass
// computes every group's data term once per node path (groupTerms,
// log_posterior.cpp), the reverse pass folds the quadratures from the last
// group back to the first.
#include <cmath>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/log_posterior.h"
#include "engine/rating_quadrature.h"
#include "engine/safe_arithmetic.h"
#include "node_paths.h"
#include "quadrature_tables.h"

namespace engine::detail::quadrature {

namespace {

// The nodes of combination r of group g, placed on the multipliers the path
// keeps; false when it keeps none.
bool placeCombination(Tables& t, int g, int r) {
    const auto& gr = t.groups[g];
    CombinationNodes& placed = t.placed[r];
    // The group's own nodes and half-width are the default, so a one-node group, or a placement
    // that cuts nothing, uses them unchanged.
    placed.nodes = gr.nodes;
    placed.halfWidth = gr.halfWidth;
    if (gr.count == 1) return true;
    // The node path's offset for group g and the group's multiplier range decide how much of the
    // range this combination keeps.
    const Placement p = placeGroup(t, g, t.paths[r].offset[g], gr.lower, gr.upper);
    // When the path keeps no multiplier, the caller treats the combination as closed and every
    // node in it is excluded.
    if (p.empty) return false;
    if (!p.cut) return true;
    // On a cut range the Gauss-Legendre abscissae are spread again over the kept interval.
    // Example: a kept range of 0.8 to 1.2 gives midpoint 1.0 and half-width 0.2, so abscissa 0.5
    // becomes node 1.1. Any count other than 5 takes the 11-point rule.
    const auto& rules = gaussLegendreRules();
    const double* x = gr.count == 5 ? rules.x5.data() : rules.x11.data();
    placed.halfWidth = (p.upper - p.lower) / 2.0;
    const double mid = (p.upper + p.lower) / 2.0;
    for (int i = 0; i < gr.count; ++i) placed.nodes[i] = mid + placed.halfWidth * x[i];
    return true;
}

}  // namespace

void combineNodes(Tables& t) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int groupCount = data.groupCount;
    // errorPaths ends up true as soon as any group has more than one node.
    t.reading.errorPaths = false;
    for (int g = 0; g < groupCount; ++g) {
        auto& gr = t.groups[g];
        // GETERROR fills the group's nodes, node count, error mean, error sd and half-width from
        // the group's CV and the chosen error model.
        GETERROR(data.groupCV[g], gr.nodes.data(), gr.count, gr.mean, gr.sd, gr.halfWidth,
                 data.logNormalErrorModel);
        multiplierRange(g, gr.lower, gr.upper);
        if (gr.count > 1) t.reading.errorPaths = true;
    }
    // The root is the only combination of group 0: index 0, with an empty path, and open.
    t.groups[0].first = 0;
    t.groups[0].last = 0;
    t.paths[0] = NodePath{};
    t.closed[0] = false;
    // Group g+1 holds one combination for each node of each combination of group g, right after
    // g's last index. Example: 5 nodes a group gives group 1 the indices 1 to 5 and group 2 the
    // indices 6 to 30.
    for (int g = 0; g + 1 < groupCount; ++g) {
        const auto& gr = t.groups[g];
        auto& next = t.groups[g + 1];
        next.first = gr.last + 1;
        next.last = gr.last + (gr.last - gr.first + 1) * gr.count;
    }
}

Terms sumDataTerms(Tables& t, int npar, const double* theta, int& j) {
    const auto& data = NIVRAINCMOD::analysisData;
    // j ends at the index of the last term written; foldQuadratures starts from it.
    j = -1;
    for (int g = 0; g < data.groupCount; ++g) {
        const auto& gr = t.groups[g];
        const bool last = g + 1 == data.groupCount;
        for (int r = gr.first; r <= gr.last; ++r) {
            // placeCombination is only called on combinations their parent left open.
            const bool open = !t.closed[r] && placeCombination(t, g, r);
            NodePath path = t.paths[r];
            for (int i = 0; i < gr.count; ++i) {
                // The child index matches the one foldQuadratures computes; the last group has no
                // children.
                const int child = last ? 0 : t.groups[g + 1].first + (r - gr.first) * gr.count + i;
                double sum = excludedNode;
                if (open) {
                    const double e = t.placed[r].nodes[i];
                    path.e[g] = e;
                    const Terms status = groupTerms(t.reading, g, path, LOGE(e), npar, theta, sum);
                    // A failed data term stops the whole sum, whereas an infeasible node only
                    // excludes that node.
                    if (status == Terms::Failed) return status;
                    if (status == Terms::Infeasible) sum = excludedNode;
                    if (!last) t.paths[child] = pathThrough(t.paths[r], g, e);
                }
                // An excluded node closes its child, so the whole subtree below it is skipped.
                if (!last) t.closed[child] = isExcluded(sum);
                // Terms are written group by group, combination by combination, node by node.
                // foldQuadratures reads them back in exactly the reverse order.
                t.term[++j] = sum;
            }
        }
    }
    return Terms::Summed;
}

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
                // A one-node group carries no error weighting: its value is its term plus its
                // child's value.
                t.value[r] = t.term[j] + child(0);
                --j;
                continue;
            }
            const CombinationNodes& placed = t.placed[r];
            // k is the log of the normal density's normalising constant, sqrt(2π)·sd.
            const double k = LOGE(CONSTANTSMOD::constants.sqrt2pi * gr.sd);
            double vmax = -NIVRACONMOD::infeasibleObjective;
            bool left = false;
            for (int i = gr.count - 1; i >= 0; --i) {
                const double e = placed.nodes[i];
                double v = 0.0;
                // The normal model weights the node by the density of e itself. The log-normal
                // model uses the density of log e and subtracts log e for the change of variable.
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
            // When every node is excluded, the combination's value is excluded too, and its parent
            // sees it as such.
            if (!left) {
                t.value[r] = excludedNode;
                continue;
            }
            // The values are shifted by their maximum before exponentiating so the exponentials
            // stay in range (values of −1000 and −1001 become 1 and e^−1). The maximum is added
            // back after the log of the integral.
            for (int i = 0; i < gr.count; ++i) t.nodeValues[i] = EXPO(t.nodeValues[i] - vmax);
            double integral = 0.0;
            QGAUS(placed.halfWidth, t.nodeValues.data(), integral, gr.count);
            t.value[r] = vmax + LOGE(integral);
        }
    }
}

}  // namespace engine::detail::quadrature
