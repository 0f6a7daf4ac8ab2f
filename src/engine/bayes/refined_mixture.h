// The mixtures a refined importance sample is drawn from: their parts, their
// density and draws, and their fitting to weighted draws (moments,
// expectation-maximisation, resampling). Shared by the refining's rounds
// (refined_sampling.cpp), its exploration chains and its ridge; the shape of a
// refitted proposal is public (refined_proposal.h).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/posterior.h"
#include "engine/random_numbers.h"
#include "engine/refined_proposal.h"
#include "sampling_run.h"

namespace engine::detail {

using Matrix = std::array<double, ld * ld>;
using Vector = std::array<double, ld>;

inline constexpr double kNoLogDensity = -std::numeric_limits<double>::infinity();

// A refitted proposal: the share kHeavyShare is a Student t of kHeavyDegrees
// degrees of freedom about the weighted draws' mean, whose tails reach a
// posterior that runs further than its draws have shown; the rest is up to
// kFittedParts parts fitted to the draws, each the run's two-part normal
// mixture about its own centre. Every part's covariance is kRefinedSpread
// times its draws'. The parts are fitted to kFittedDraws draws taken in
// proportion to their weights.
inline constexpr double kHeavyShare = 0.25;
inline constexpr int kHeavyDegrees = 4;
inline constexpr int kFittedParts = 4;
inline constexpr int kFittedDraws = 2000;
// Chains that walked on (below) have seen more of a ridge than the passes'
// weighted draws show, which shrink back toward the mode: their round fits
// kRidgeParts parts, and the proposal fitted to the chains' walks keeps
// kChainShare of every proposal of that round and of the round after it.
inline constexpr int kRidgeParts = 8;
inline constexpr double kChainShare = 0.5;
// Expectation-maximisation: its steps, the share of the pooled covariance
// every part keeps (so that none shrinks onto a few draws), and the share of
// the draws below which a part is dropped.
inline constexpr int kFittingSteps = 40;
inline constexpr double kCovarianceFloor = 0.01;
inline constexpr double kSmallestPart = 0.01;

// ------------------------------------------------ refitted proposals

// A proposal of several parts, each with the log of its share of the draws:
// a Student t of dof degrees of freedom (logConstant its log normalising
// constant), or the run's two-part normal mixture (dof 0).
struct Part {
    Proposal form;
    double logShare = 0;
    int dof = 0;
    double logConstant = 0;
};
using MixtureProposal = std::vector<Part>;

double logPartDensity(const SamplingRun& run, const Part& part, const double* x);
double logProposalDensity(const SamplingRun& run, const MixtureProposal& q, const double* x);

// Adds the part of that shape; false when it cannot be inverted.
bool addPart(const SamplingRun& run, const ProposalShape& shape, MixtureProposal& q);

// A parameter vector from the proposal, redrawn while the model cannot take
// it; false after kMostRedraws redraws in a row. A part is chosen by one
// uniform; a Student t scales its normal by a chi-square of its (even)
// degrees of freedom, a sum of exponentials.
bool proposeFeasible(const SamplingRun& run, const MixtureProposal& q, double* x,
                     long long& rejections);

// ------------------------------------ fitting a proposal: moments, EM

// Draws with weights: pointers to their parameters.
struct WeightedDraws {
    std::vector<const double*> x;
    std::vector<double> w;
};

// The weighted mean and covariance of the draws that forEach(visit) visits
// (visit(x, w) for each).
template <typename ForEach>
void moments(ForEach forEach, int n, Vector& mean, Matrix& covariance) {
    double total = 0;
    mean.fill(0.0);
    covariance.fill(0.0);
    forEach([&](const double* x, double w) {
        total += w;
        for (int a = 0; a < n; ++a) mean[a] += w * x[a];
    });
    for (int a = 0; a < n; ++a) mean[a] /= total;
    forEach([&](const double* x, double w) {
        for (int a = 0; a < n; ++a)
            for (int b = 0; b <= a; ++b)
                covariance[a + b * ld] += w * (x[a] - mean[a]) * (x[b] - mean[b]);
    });
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b <= a; ++b) {
            covariance[a + b * ld] /= total;
            covariance[b + a * ld] = covariance[a + b * ld];
        }
    }
}

// Visits the draws of a list.
inline auto listed(const WeightedDraws& d) {
    return [&d](auto visit) {
        for (std::size_t i = 0; i < d.x.size(); ++i) visit(d.x[i], d.w[i]);
    };
}

// A normal density by its Cholesky factor, for fitting.
struct Normal {
    Vector mean{};
    Matrix factor{};
    double logConstant = 0;
    bool set(const Vector& m, const Matrix& covariance, int n) {
        mean = m;
        if (!POSTERIORMOD::choleskyFactor(covariance.data(), n, ld, factor.data())) return false;
        double logDeterminant = 0;
        for (int i = 0; i < n; ++i) logDeterminant += std::log(factor[i + i * ld]);
        logConstant = -0.5 * n * std::log(2.0 * CONSTANTSMOD::constants.pi) - logDeterminant;
        return true;
    }
    // (x - mean)' covariance^-1 (x - mean).
    double square(const double* x, int n) const {
        double z[ld];
        double q = 0;
        for (int i = 0; i < n; ++i) {
            double s = x[i] - mean[i];
            for (int k = 0; k < i; ++k) s -= factor[i + k * ld] * z[k];
            z[i] = s / factor[i + i * ld];
            q += z[i] * z[i];
        }
        return q;
    }
    double logDensity(const double* x, int n) const { return logConstant - 0.5 * square(x, n); }
};

struct Component {
    double share = 0;
    Vector mean{};
    Matrix covariance{};
};

// A mixture of up to most normal components fitted to the weighted draws by
// expectation-maximisation (fitComponents in refined_mixture.cpp).
std::vector<Component> fitComponents(const WeightedDraws& d, int n, const Vector& mean,
                                     const Matrix& covariance, int most);

// The proposal about centre with the covariance given, its fitted parts
// fitted to the draws d. False when the covariance is none.
bool fitProposal(const SamplingRun& run, const Vector& centre, const Matrix& covariance,
                 const WeightedDraws& d, MixtureProposal& q, int most = kFittedParts);

// count of the draws that forEach visits, taken in proportion to their
// weights (systematic resampling, one uniform), each of weight 1.
template <typename ForEach>
WeightedDraws resampled(ForEach forEach, std::size_t count) {
    double total = 0;
    forEach([&](const double*, double w) { total += w; });
    WeightedDraws d;
    d.x.reserve(count);
    const double u = UNIRAN();
    double running = 0;
    forEach([&](const double* x, double w) {
        running += w;
        while (d.x.size() < count && running >= (d.x.size() + u) / count * total) d.x.push_back(x);
    });
    d.w.assign(d.x.size(), 1.0);
    return d;
}

}  // namespace engine::detail
