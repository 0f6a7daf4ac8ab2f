// The choice of the rating-error quadrature's rules (rating_quadrature.h
// has the data sheet): chooseErrorRules, once per fit before the search,
// measures each group's integrand and gives a group that 11 nodes do not
// resolve a finer Gauss-Legendre rule; refineErrorRules measures them again
// at the search's mode; useFinerErrorRule sets one.
//
// Sections, in order:
//   the rules' tables: logErrorDensity, ruleOf, standardRule, finerRule;
//   the measurement of a group's integrand and the finer rule for it
//   (integrandAt, spreadOfIntegrand, targetSpacingRatio, finerRuleFor,
//   measureGroups);
//   useFinerErrorRule, refineErrorRules, chooseErrorRules.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/gauss_legendre.h"
#include "engine/probability_models.h"
#include "engine/rating_quadrature.h"
#include "engine/safe_arithmetic.h"
#include "node_paths.h"
#include "quadrature_tables.h"

namespace engine::detail::quadrature {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace engine::detail::quadrature

using engine::detail::maxGroups;
using engine::detail::NodePath;
// The rules' routines reach the parts by name.
using namespace engine::detail::quadrature;

void useFinerErrorRule(int group, int nodeCount) {
    auto& rules = NIVRACONMOD::errorRules;
    const auto& data = NIVRAINCMOD::analysisData;
    if (!rules.finer)
        for (int g = 0; g < data.groupCount; ++g) rules.group[g] = standardRule(g);
    rules.group[group] = finerRule(group, nodeCount);
    rules.finer = true;
}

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
