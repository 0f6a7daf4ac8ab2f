// The rating-error quadrature of GET_LIKE: the log-likelihood integrated
// over each group's multiplier; see rating_quadrature.h for the data sheet.
//
// The rating-error groups nest: group g's data depend on the multipliers of
// groups 1..g through the offset b of each node combination.
//
// Sections, in order:
//   the nodes of one group and their sum: GETERROR, QGAUS, on the node
//   interval and the standard rules the other parts share;
//   placeGroup, the multipliers of a group that a node path keeps inside the
//   support, on which its rule is placed;
//   logLikelihood, the integral GET_LIKE takes: through the node tree of the
//   standard rules (standard_node_tree.cpp), or node path by node path with a
//   finer rule (finer_rule_paths.cpp), whose choice lies in
//   error_rule_choice.cpp. What the parts share: quadrature_tables.h.
#include "engine/rating_quadrature.h"

#include <cmath>
#include <limits>

#include "engine/analysis_data.h"
#include "engine/gauss_legendre.h"
#include "engine/model_support.h"
#include "engine/probability_models.h"
#include "engine/safe_arithmetic.h"
#include "engine/search_setup.h"
#include "engine/ui_seam.h"
#include "node_paths.h"
#include "quadrature_tables.h"

// GETERROR, QGAUS and logLikelihood reach the parts by name.
using namespace engine::detail::quadrature;

namespace engine::detail::quadrature {

namespace {

// The normal error model's node interval starts no lower than this
// multiplier: a zero or negative multiplier has no flow and no density.
constexpr double smallestMultiplier = 0.001;
// A CV at or below this (100 times the smallest normal double) is no rating
// error: the group takes the one node 1.
constexpr double negligibleCv = 100 * std::numeric_limits<double>::min();

// A CV whose square vanishes next to 1 (below about 1e-8) changes no flow:
// its log-normal sd is 0, and the nodes' standardised distances would divide
// rounding noise by it.
bool hasRatingError(double cv) {
    return !(cv <= negligibleCv || 1.0 + cv * cv == 1.0);
}

}  // namespace

constinit thread_local Tables tables;

const StandardRules& gaussLegendreRules() {
    static const StandardRules rules = [] {
        StandardRules r;
        GAULEG(-1.0, 1.0, r.x5.data(), r.w5.data(), 5);
        GAULEG(-1.0, 1.0, r.x11.data(), r.w11.data(), 11);
        return r;
    }();
    return rules;
}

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

}  // namespace engine::detail::quadrature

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

namespace engine::detail::quadrature {

namespace {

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

}  // namespace

void prepareTables(Tables& t) {
    const auto& data = NIVRAINCMOD::analysisData;
    t.reading.zeroGroup = engine::detail::thresholdGroup();
    if (!t.reading.errorPaths) return;
    t.support = engine::flowBoundsOf(
        engine::supportOf(modelParameters, data.model, engine::SupportMargin::Density));
    for (int g = 0; g < data.groupCount; ++g) t.tested[g] = testedReadings(g);
}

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

}  // namespace engine::detail::quadrature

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
