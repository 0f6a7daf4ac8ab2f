// The ridge of a log-Pearson III posterior; see ridge_trace.h.
//
// Sections
//   The posterior across the ridge: its most probable point, its curvature
//   The trace
//   The parts laid along it
#include "ridge_trace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/log_posterior.h"
#include "engine/matrix_routines.h"
#include "engine/posterior.h"
#include "engine/posterior_state.h"
#include "engine/probability_models.h"

namespace engine::detail {

namespace {

// A step along the ridge is kRidgeStep times the approximation's standard
// deviation of the first parameter, halved up to kStepHalvings times where
// the step leaves the support; a side takes kMostRidgeSteps steps at most.
constexpr double kRidgeStep = 0.5;
constexpr int kStepHalvings = 4;
constexpr int kMostRidgeSteps = 40;
// The search across the ridge at each step: at most kSearchEvaluations
// evaluations, ending once the simplex's values lie within kSearchTolerance.
constexpr int kSearchEvaluations = 200;
constexpr double kSearchTolerance = 1e-7;
// The curvature across the ridge by central differences of kCurvatureStep
// standard deviations (the approximation's, given the first parameter); a
// part's covariance across the ridge is kRidgeSpread times its inverse.
constexpr double kCurvatureStep = 0.1;
constexpr double kRidgeSpread = 2.0;

// The log-posterior at x, or kNoLogDensity outside the support.
double logTargetAt(const SamplingRun& run, const Vector& x) {
    Vector y = x;
    if (!CHKPARFEAS(y.data(), run.n, run.model, run.zeroFlows)) return kNoLogDensity;
    double f = 0;
    bool ok = true;
    run.evaluate(y.data(), f, ok);
    if (!ok || !(f < NIVRACONMOD::infeasibleObjective)) return kNoLogDensity;
    return -f;
}

// ------------------------------- the posterior across the ridge

// The approximation's covariance across the ridge, given the first
// parameter: columns 1.. of its Cholesky factor, rows 1.. (d x d, leading
// dimension ld, over parameters 1..n-1).
Matrix conditionalCovariance(const SamplingRun& run) {
    const double* l = run.proposal.cholesky.data();
    Matrix c{};
    for (int i = 1; i < run.n; ++i)
        for (int j = 1; j < run.n; ++j) {
            double s = 0;
            for (int k = 1; k < run.n; ++k) s += l[i + k * ld] * l[j + k * ld];
            c[(i - 1) + (j - 1) * ld] = s;
        }
    return c;
}

// The most probable parameters 1..n-1 with the first held at x[0], by the
// Nelder-Mead simplex (Lagarias, Reeds, Wright and Wright 1998, "Convergence
// properties of the Nelder-Mead simplex method in low dimensions", SIAM J.
// Optim. 9, 112-147) from x, whose log-posterior is finite, with edges of
// the standard deviations given. Returns the log-posterior there.
double searchAcross(const SamplingRun& run, Vector& x, double value, const Vector& sd) {
    const int d = run.n - 1;
    std::array<Vector, ld> point;
    std::array<double, ld> f;  // minus the log-posterior
    point[0] = x;
    f[0] = -value;
    int evaluations = 0;
    const auto at = [&](const Vector& y) {
        ++evaluations;
        const double v = logTargetAt(run, y);
        return v > kNoLogDensity ? -v : std::numeric_limits<double>::infinity();
    };
    for (int k = 1; k <= d; ++k) {
        point[k] = x;
        point[k][k] += 0.5 * sd[k - 1];
        f[k] = at(point[k]);
    }
    std::array<int, ld> order;
    while (evaluations < kSearchEvaluations) {
        // The vertices from best to worst, by insertion (the first of equals first).
        for (int k = 0; k <= d; ++k) {
            int j = k;
            for (; j > 0 && f[order[j - 1]] > f[k]; --j) order[j] = order[j - 1];
            order[j] = k;
        }
        const int best = order[0], worst = order[d], next = order[d - 1];
        if (f[worst] - f[best] < kSearchTolerance) break;
        Vector centroid = x;
        for (int a = 1; a < run.n; ++a) {
            double s = 0;
            for (int k = 0; k < d; ++k) s += point[order[k]][a];
            centroid[a] = s / d;
        }
        const auto toward = [&](double t) {
            Vector y = centroid;
            for (int a = 1; a < run.n; ++a) y[a] += t * (point[worst][a] - centroid[a]);
            return y;
        };
        const Vector reflected = toward(-1.0);
        const double fr = at(reflected);
        if (fr < f[best]) {
            const Vector expanded = toward(-2.0);
            const double fe = at(expanded);
            point[worst] = fe < fr ? expanded : reflected;
            f[worst] = std::min(fe, fr);
            continue;
        }
        if (fr < f[next]) {
            point[worst] = reflected;
            f[worst] = fr;
            continue;
        }
        const bool outside = fr < f[worst];
        const Vector contracted = toward(outside ? -0.5 : 0.5);
        const double fc = at(contracted);
        if (fc < (outside ? fr : f[worst])) {
            point[worst] = contracted;
            f[worst] = fc;
            continue;
        }
        for (int k = 1; k <= d; ++k) {
            const int j = order[k];
            for (int a = 1; a < run.n; ++a)
                point[j][a] = point[best][a] + 0.5 * (point[j][a] - point[best][a]);
            f[j] = at(point[j]);
        }
    }
    const int best = static_cast<int>(std::min_element(f.begin(), f.begin() + d + 1) - f.begin());
    x = point[best];
    return -f[best];
}

// The covariance across the ridge at x (parameters 1..n-1, as
// conditionalCovariance lays it out): the inverse of minus the
// log-posterior's second derivatives there, by central differences of
// kCurvatureStep times sd. False where a difference leaves the support or
// the posterior is not curved down in every direction across the ridge.
bool covarianceAcross(const SamplingRun& run, const Vector& x, double value, const Vector& sd,
                      Matrix& covariance) {
    const int d = run.n - 1;
    Matrix h{};
    const auto at = [&](int a, double ta, int b, double tb) {
        Vector y = x;
        y[a + 1] += ta * kCurvatureStep * sd[a];
        y[b + 1] += tb * kCurvatureStep * sd[b];
        return logTargetAt(run, y);
    };
    for (int a = 0; a < d; ++a) {
        const double up = at(a, 1, a, 0), down = at(a, -1, a, 0);
        if (!(up > kNoLogDensity && down > kNoLogDensity)) return false;
        const double step = kCurvatureStep * sd[a];
        h[a + a * ld] = -(up - 2 * value + down) / (step * step);
        for (int b = 0; b < a; ++b) {
            const double pp = at(a, 1, b, 1), pm = at(a, 1, b, -1), mp = at(a, -1, b, 1),
                         mm = at(a, -1, b, -1);
            if (!(pp > kNoLogDensity && pm > kNoLogDensity && mp > kNoLogDensity &&
                  mm > kNoLogDensity))
                return false;
            h[a + b * ld] = h[b + a * ld] =
                -(pp - pm - mp + mm) / (4 * kCurvatureStep * kCurvatureStep * sd[a] * sd[b]);
        }
    }
    if (!POSTERIORMOD::isPositiveDefinite(h.data(), d, ld)) return false;
    int e = 0;
    int flags[ld];
    double determinant = 0;
    INVRT(h.data(), d, 'y', 0.0, 'n', covariance.data(), e, flags, ld, determinant);
    return e == 0 && POSTERIORMOD::isPositiveDefinite(covariance.data(), d, ld);
}

// ----------------------------------------------------------- the trace

struct Point {
    Vector x{};
    double logTarget = 0;
};

// A point at base's first parameter whose log-posterior is finite, into
// next: base itself, or where the ridge runs along a wall of the support (a
// bound of the distribution just past the largest flow), base moved across
// the ridge by half, one, two or four standard deviations of one parameter,
// the parameters in turn, up before down. False where none is.
bool feasibleNear(const SamplingRun& run, const Vector& base, const Vector& sd, Point& next) {
    next.x = base;
    next.logTarget = logTargetAt(run, next.x);
    if (next.logTarget > kNoLogDensity) return true;
    for (const double reach : {0.5, 1.0, 2.0, 4.0})
        for (int a = 1; a < run.n; ++a)
            for (const double sign : {1.0, -1.0}) {
                next.x = base;
                next.x[a] += sign * reach * sd[a - 1];
                next.logTarget = logTargetAt(run, next.x);
                if (next.logTarget > kNoLogDensity) return true;
            }
    return false;
}

// The points of one side of the ridge, stepping the first parameter by
// sign times step from the centre: each from the last, moved along the
// ridge's tangent and then searched across. The step doubles, up to
// kLongestStep times the first, while the ridge runs straight and level
// (the search moves the point by less than kStraight standard deviations
// across it and the posterior by less than kLevel), and halves, down to the
// first, where it bends or falls faster.
constexpr double kLongestStep = 64.0;
constexpr double kStraight = 0.5;
constexpr double kLevel = 1.0;

void traceSide(const SamplingRun& run, const Point& centre, double top, int sign, double step,
               const Vector& tangent0, const Vector& sd, std::vector<Point>& points,
               Progress& progress) {
    Point last = centre;
    Vector tangent = tangent0;
    double length = step;
    for (int k = 0; k < kMostRidgeSteps; ++k) {
        Point next;
        double h = length;
        bool found = false;
        for (int halving = 0; halving <= kStepHalvings && !found; ++halving, h *= 0.5) {
            for (const double slope : {1.0, 0.0}) {
                Vector base = last.x;
                base[0] += sign * h;
                for (int a = 1; a < run.n; ++a) base[a] += slope * tangent[a] * sign * h;
                if (feasibleNear(run, base, sd, next)) {
                    found = true;
                    break;
                }
            }
        }
        if (!found) return;
        const Vector predicted = next.x;
        next.logTarget = searchAcross(run, next.x, next.logTarget, sd);
        double moved = 0;
        for (int a = 1; a < run.n; ++a) {
            tangent[a] = (next.x[a] - last.x[a]) / (next.x[0] - last.x[0]);
            moved = std::max(moved, std::fabs(next.x[a] - predicted[a]) / sd[a - 1]);
        }
        const double fall = std::fabs(next.logTarget - last.logTarget);
        const double taken = std::fabs(next.x[0] - last.x[0]);
        if (moved < kStraight && fall < kLevel)
            length = std::min(2 * taken, kLongestStep * step);
        else if (moved > 4 * kStraight || fall > 2 * kLevel)
            length = std::max(0.5 * taken, step);
        else
            length = taken;
        points.push_back(next);
        progress.at(static_cast<int>(points.size()));
        last = next;
        if (next.logTarget < top - kRidgeDepth) return;
    }
}

// The end of a soft range that cut a side of the trace short at its last
// point end: the range whose penalty there is the largest, where it takes at
// least half of the posterior's fall from the mode's.
std::optional<POSTERIORMOD::SoftRangeEnd> softRangeCut(const Point& end, double top) {
    const double fall = top - end.logTarget;
    if (!(fall > 0)) return std::nullopt;
    const std::vector<SoftRangeBreach> breaches = softRangeBreaches(end.x.data());
    const auto worst = std::max_element(
        breaches.begin(), breaches.end(),
        [](const SoftRangeBreach& a, const SoftRangeBreach& b) { return a.penalty < b.penalty; });
    if (worst == breaches.end() || worst->penalty < 0.5 * fall) return std::nullopt;
    return POSTERIORMOD::SoftRangeEnd{static_cast<int>(worst->parameter), worst->value < worst->lo};
}

}  // namespace

// ---------------------------------------------- the parts laid along it

std::optional<Ridge> traceRidge(const SamplingRun& run) {
    const int n = run.n, d = n - 1;
    const double* l = run.proposal.cholesky.data();
    const double step = kRidgeStep * l[0];
    Vector tangent{}, sd{};
    for (int a = 1; a < n; ++a) tangent[a] = l[a] / l[0];
    const Matrix across = conditionalCovariance(run);
    for (int a = 0; a < d; ++a) sd[a] = std::sqrt(across[a + a * ld]);
    Point centre;
    std::copy_n(run.proposal.center.begin(), n, centre.x.begin());
    centre.logTarget = logTargetAt(run, centre.x);
    if (!(centre.logTarget > kNoLogDensity) || !(step > 0)) return std::nullopt;
    Progress progress{"Tracing the posterior's ridge", 2 * kMostRidgeSteps + 1};
    progress.start();
    std::vector<Point> points{centre};
    traceSide(run, centre, centre.logTarget, -1, step, tangent, sd, points, progress);
    const Point lowEnd = points.back();
    std::reverse(points.begin(), points.end());
    traceSide(run, centre, centre.logTarget, 1, step, tangent, sd, points, progress);
    progress.at(progress.total);
    if (points.size() < 2) return std::nullopt;
    Ridge ridge;
    for (const Point& end : {lowEnd, points.back()})
        if (auto cut = softRangeCut(end, centre.logTarget)) ridge.cutBy.push_back(*cut);
    // Each point's slice: its tangent and spacing from its neighbours, its
    // mass exp(log-posterior) sqrt(det covariance across) times the spacing.
    double top = kNoLogDensity;
    for (const Point& p : points) top = std::max(top, p.logTarget);
    Matrix fallback = across;
    std::vector<ProposalShape> shapes;
    std::vector<double> logMass;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const Point& before = points[i == 0 ? 0 : i - 1];
        const Point& after = points[std::min(i + 1, points.size() - 1)];
        const double span = after.x[0] - before.x[0];
        const double spacing = span / static_cast<double>(&after - &before);
        Matrix c;
        if (covarianceAcross(run, p.x, p.logTarget, sd, c)) fallback = c;
        c = fallback;
        double logDeterminant = 0;
        {
            Matrix factor{};
            POSTERIORMOD::choleskyFactor(c.data(), d, ld, factor.data());
            for (int a = 0; a < d; ++a) logDeterminant += 2 * std::log(factor[a + a * ld]);
        }
        ProposalShape shape;
        shape.centre = {};
        std::copy_n(p.x.begin(), n, shape.centre.begin());
        Vector t{};
        t[0] = 1;
        for (int a = 1; a < n; ++a) t[a] = (after.x[a] - before.x[a]) / span;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                shape.covariance[a + b * ld] =
                    spacing * spacing * t[a] * t[b] +
                    (a > 0 && b > 0 ? kRidgeSpread * c[(a - 1) + (b - 1) * ld] : 0.0);
        shapes.push_back(shape);
        logMass.push_back(p.logTarget - top + 0.5 * logDeterminant + std::log(spacing));
    }
    const double largest = *std::max_element(logMass.begin(), logMass.end());
    double total = 0;
    for (double& m : logMass) total += (m = std::exp(m - largest));
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        shapes[i].share = logMass[i] / total;
        if (!(shapes[i].share > 0)) continue;
        if (!addPart(run, shapes[i], ridge.parts)) continue;
        ridge.along.push_back(shapes[i].centre[0]);
    }
    if (ridge.parts.empty()) return std::nullopt;
    // Parts left out give their shares to the rest.
    double kept = 0;
    for (const Part& part : ridge.parts) kept += std::exp(part.logShare);
    for (Part& part : ridge.parts) part.logShare -= std::log(kept);
    return ridge;
}

double unreachedShare(const Ridge& ridge, const WeightedDraws& d) {
    if (d.x.empty()) return 1.0;
    std::vector<double> first;
    first.reserve(d.x.size());
    for (const double* x : d.x) first.push_back(x[0]);
    std::sort(first.begin(), first.end());
    const auto point = [&](double p) {
        const auto k = static_cast<std::size_t>(p * static_cast<double>(first.size() - 1));
        return first[k];
    };
    // The ridge's mass below the chains' kReachShare point, and above their
    // 1 - kReachShare point, each part's mass spread evenly over its span.
    const double low = point(kReachShare), high = point(1.0 - kReachShare);
    double below = 0, above = 0;
    for (std::size_t i = 0; i < ridge.parts.size(); ++i) {
        const double a = i == 0 ? ridge.along[0] : 0.5 * (ridge.along[i - 1] + ridge.along[i]);
        const double b = i + 1 == ridge.parts.size() ? ridge.along[i]
                                                     : 0.5 * (ridge.along[i] + ridge.along[i + 1]);
        const double mass = std::exp(ridge.parts[i].logShare);
        const auto share = [&](double from, double to) {
            if (!(b > a)) return ridge.along[i] >= from && ridge.along[i] <= to ? 1.0 : 0.0;
            return std::clamp((std::min(b, to) - std::max(a, from)) / (b - a), 0.0, 1.0);
        };
        below += mass * share(-std::numeric_limits<double>::infinity(), low);
        above += mass * share(high, std::numeric_limits<double>::infinity());
    }
    return std::max(below, above);
}

}  // namespace engine::detail
