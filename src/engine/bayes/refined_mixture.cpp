// The mixtures a refined importance sample is drawn from (refined_mixture.h):
// their density and draws, and their fitting to weighted draws.
#include "refined_mixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "engine/importance_sampling.h"
#include "engine/matrix_routines.h"
#include "engine/posterior.h"
#include "engine/random_numbers.h"
#include "engine/refined_proposal.h"
#include "engine/safe_arithmetic.h"

namespace engine::detail {

// The log-density of one part at x. A part of dof 0 is the run's two-part normal mixture.
// Otherwise it is a Student t, log C - (dof + n)/2 log(1 + Q/dof), where Q is the squared
// distance. The formula's -2 halfSquare/dof stands for Q/dof, so GETLOGDENSITY returns minus half
// of Q in halfSquare.
double logPartDensity(const SamplingRun& run, const Part& part, const double* x) {
    if (part.dof == 0) return logMixtureDensity(run, part.form, x, MixtureSum::Stable);
    double work[ld];
    double halfSquare = 0;
    GETLOGDENSITY(x, part.form.center.data(), run.n, part.form.precision.data(), 0.0, 1.0,
                  halfSquare, work, ld);
    return part.logConstant - 0.5 * (part.dof + run.n) * std::log1p(-2.0 * halfSquare / part.dof);
}

// Its terms lie in a buffer of each thread's own: a proposal laid along a
// ridge has a part for every step of the ridge.
double logProposalDensity(const SamplingRun& run, const MixtureProposal& q, const double* x) {
    thread_local std::vector<double> terms;
    terms.resize(q.size());
    for (std::size_t c = 0; c < q.size(); ++c)
        terms[c] = q[c].logShare + logPartDensity(run, q[c], x);
    // Each term is the part's log share plus its log-density, so logSumExp gives the log of the
    // mixture's sum without forming the exponentials one by one.
    return logSumExp(terms);
}

// A nonzero return from formProposal means the shape's covariance could not be factored. In that
// case nothing is pushed and the caller sees false.
bool addPart(const SamplingRun& run, const ProposalShape& shape, MixtureProposal& q) {
    Part part;
    if (formProposal(shape.centre.data(), shape.covariance.data(), run.n, run.scale, part.form))
        return false;
    part.logShare = std::log(shape.share);
    const int dof = part.dof = shape.dof;
    if (dof > 0) {
        double logDeterminant = 0;
        // The sum of the logs of the Cholesky diagonal is the log-determinant of the factor. The
        // t's normalising constant subtracts it.
        for (int i = 0; i < run.n; ++i) logDeterminant += std::log(part.form.cholesky[i + i * ld]);
        part.logConstant = std::lgamma(0.5 * (dof + run.n)) - std::lgamma(0.5 * dof) -
                           0.5 * run.n * std::log(dof * CONSTANTSMOD::constants.pi) -
                           logDeterminant;
    }
    q.push_back(part);
    return true;
}

bool proposeFeasible(const SamplingRun& run, const MixtureProposal& q, double* x,
                     long long& rejections) {
    // The cut is the mixture weight rounded to single precision, and each uniform draw is compared
    // with it.
    const double mixtureCut = static_cast<double>(static_cast<float>(run.mixtureWeight));
    double z[ld];
    // inRow counts the rejections since the last accepted draw, and the loop exits only through
    // one of the two returns.
    for (int inRow = 0;;) {
        std::size_t c = 0;
        if (q.size() > 1) {
            double u = UNIRAN();
            // The uniform is spent along the shares in order, and the last part takes whatever is
            // left. For shares 0.25 and 0.75 with u = 0.4, u falls to 0.15 after part 0, so part 1
            // is chosen. Shares that fall short of 1 by rounding still choose a part.
            for (; c + 1 < q.size(); ++c) {
                u -= std::exp(q[c].logShare);
                if (u < 0) break;
            }
        }
        const Part& part = q[c];
        double s = run.scale;
        if (part.dof > 0) {
            double chiSquare = 0;
            // Each -2 log U is a chi-square of 2 degrees, so dof/2 of them make one of dof
            // degrees. Scaling the normal by 1/sqrt(chi-square/dof) gives a t.
            for (int e = 0; e < part.dof / 2; ++e) chiSquare -= 2.0 * std::log(UNIRAN());
            s = 1.0 / std::sqrt(chiSquare / part.dof);
        } else if (run.mixtureWeight < 1.0 && UNIRAN() <= mixtureCut) {
            s = 1.0;
        }
        GENNORMAL(part.form.center.data(), run.n, part.form.cholesky.data(), s, x, z, ld);
        if (CHKPARFEAS(x, run.n, run.model, run.zeroFlows)) return true;
        ++rejections;
        if (++inRow > POSTERIORMOD::kMostRedraws) return false;
    }
}

// A mixture of up to kFittedParts normal components fitted to the weighted
// draws by expectation-maximisation (Dempster, Laird and Rubin 1977), started
// from centres chosen farthest first: the draws' mean, then each time the
// draw whose weight times its distance (in the draws' covariance) to the
// nearest centre so far is largest; every component starts with the draws'
// covariance and equal shares.
std::vector<Component> fitComponents(const WeightedDraws& d, int n, const Vector& mean,
                                     const Matrix& covariance, int most) {
    Normal metric;
    // The pooled covariance serves as the metric for the farthest-first distances. If it cannot be
    // factored, no mixture is fitted.
    if (!metric.set(Vector{}, covariance, n)) return {};
    std::vector<Component> parts{{1.0, mean, covariance}};
    for (int c = 1; c < most; ++c) {
        double best = 0;
        std::size_t chosen = 0;
        for (std::size_t i = 0; i < d.x.size(); ++i) {
            double nearest = std::numeric_limits<double>::infinity();
            for (const Component& part : parts) {
                Vector offset{};
                for (int a = 0; a < n; ++a) offset[a] = d.x[i][a] - part.mean[a];
                nearest = std::min(nearest, metric.square(offset.data(), n));
            }
            if (d.w[i] * nearest > best) {
                best = d.w[i] * nearest;
                chosen = i;
            }
        }
        // When no draw has a positive weight times its distance, every draw sits on a centre or
        // has zero weight. No further centre is added in that case.
        if (!(best > 0)) break;
        Component part{1.0, {}, covariance};
        std::copy_n(d.x[chosen], n, part.mean.begin());
        parts.push_back(part);
    }
    for (Component& part : parts) part.share = 1.0 / parts.size();
    std::vector<Normal> normals;
    std::vector<double> logR, mass;
    std::vector<Vector> sum;
    std::vector<Matrix> square;
    // The EM steps run only while two or more parts remain. A single part stays at the draws' mean
    // and covariance.
    for (int step = 0; step < kFittingSteps && parts.size() > 1; ++step) {
        normals.assign(parts.size(), Normal{});
        for (std::size_t c = 0; c < parts.size(); ++c)
            if (!normals[c].set(parts[c].mean, parts[c].covariance, n)) return {};
        mass.assign(parts.size(), 0.0);
        sum.assign(parts.size(), Vector{});
        square.assign(parts.size(), Matrix{});
        logR.resize(parts.size());
        for (std::size_t i = 0; i < d.x.size(); ++i) {
            const double* x = d.x[i];
            double largest = kNoLogDensity;
            for (std::size_t c = 0; c < parts.size(); ++c) {
                logR[c] = std::log(parts[c].share) + normals[c].logDensity(x, n);
                largest = std::max(largest, logR[c]);
            }
            double total = 0;
            // Each responsibility is exponentiated after subtracting the largest log term, so the
            // largest becomes 1 and none overflows. Dividing by the total then normalises them.
            for (double& r : logR) total += (r = std::exp(r - largest));
            for (std::size_t c = 0; c < parts.size(); ++c) {
                const double m = d.w[i] * logR[c] / total;
                mass[c] += m;
                for (int a = 0; a < n; ++a) {
                    sum[c][a] += m * x[a];
                    // Only the lower triangle of each weighted second moment is accumulated. It is
                    // mirrored when the covariance is formed.
                    for (int b = 0; b <= a; ++b) square[c][a + b * ld] += m * x[a] * x[b];
                }
            }
        }
        double all = 0;
        for (double m : mass) all += m;
        std::vector<Component> next;
        for (std::size_t c = 0; c < parts.size(); ++c) {
            // A part whose mass is at most kSmallestPart of all the mass is dropped from the next
            // step.
            if (!(mass[c] > kSmallestPart * all)) continue;
            Component part;
            part.share = mass[c] / all;
            for (int a = 0; a < n; ++a) part.mean[a] = sum[c][a] / mass[c];
            // The covariance is the second moment less mean times mean, plus kCovarianceFloor
            // times the pooled covariance. The result is written to both triangles.
            for (int a = 0; a < n; ++a)
                for (int b = 0; b <= a; ++b)
                    part.covariance[a + b * ld] = part.covariance[b + a * ld] =
                        square[c][a + b * ld] / mass[c] - part.mean[a] * part.mean[b] +
                        kCovarianceFloor * covariance[a + b * ld];
            next.push_back(part);
        }
        parts = std::move(next);
    }
    return parts;
}

bool fitProposal(const SamplingRun& run, const Vector& centre, const Matrix& covariance,
                 const WeightedDraws& d, MixtureProposal& q, int most) {
    // The proposal is rebuilt from scratch. If one shape cannot be added, the whole fit fails, and
    // an empty list of shapes also gives false.
    q.clear();
    for (const ProposalShape& shape : refittedProposal(run.n, centre, covariance, d.x, d.w, most))
        if (!addPart(run, shape, q)) return false;
    return !q.empty();
}

std::vector<ProposalShape> refittedProposal(int n, const Vector& centre, const Matrix& covariance,
                                            const std::vector<const double*>& x,
                                            const std::vector<double>& w, int most) {
    // spread widens a shape's covariance by kRefinedSpread and reports whether it is still
    // positive definite.
    const auto spread = [n](ProposalShape& shape) {
        for (double& c : shape.covariance) c *= POSTERIORMOD::kRefinedSpread;
        return POSTERIORMOD::isPositiveDefinite(shape.covariance.data(), n, ld);
    };
    ProposalShape heavy{kHeavyShare, kHeavyDegrees, centre, covariance};
    if (!spread(heavy)) return {};
    std::vector<ProposalShape> parts{heavy};
    double kept = 0;
    for (const Component& c : fitComponents(WeightedDraws{x, w}, n, centre, covariance, most)) {
        ProposalShape part{c.share, 0, c.mean, c.covariance};
        // A fitted part that is no longer positive definite after spreading is skipped, and its
        // share does not count in kept.
        if (!spread(part)) continue;
        kept += c.share;
        parts.push_back(part);
    }
    if (!(kept > 0)) {
        parts[0].share = 1.0;
        return parts;
    }
    // The kept fitted shares are rescaled to fill 1 - kHeavyShare. For example, shares of 0.5 and
    // 0.3 with 0.2 skipped give kept = 0.8, and they become 0.46875 and 0.28125. Added to 0.25,
    // they sum to 1.
    for (std::size_t c = 1; c < parts.size(); ++c) parts[c].share *= (1.0 - kHeavyShare) / kept;
    return parts;
}

}  // namespace engine::detail
