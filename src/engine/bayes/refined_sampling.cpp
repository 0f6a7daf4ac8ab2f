// Refining a first importance sample too small for its limits; see
// importance_sampling.h for the data sheet.
//
// Sections
//   Refitted proposals: mixtures of parts, their density and draws
//   Weights pooled over passes
//   Fitting a proposal: moments, expectation-maximisation
//   Exploration chains
//   Drawing a pass
//   refineSample
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "engine/importance_sampling.h"
#include "engine/log_posterior.h"
#include "engine/matrix_routines.h"
#include "engine/posterior.h"
#include "engine/random_numbers.h"
#include "engine/refined_proposal.h"
#include "engine/safe_arithmetic.h"
#include "engine/search_setup.h"
#include "engine/shared_work.h"
#include "sampling_run.h"

namespace engine::detail {

namespace {

using Matrix = std::array<double, ld * ld>;
using Vector = std::array<double, ld>;

constexpr double kNoLogDensity = -std::numeric_limits<double>::infinity();

// Draws handed to a thread at a time when their log-posteriors are evaluated,
// and when their weights are.
constexpr int drawsPerTask = 25;
constexpr int weightsPerTask = 250;

// A refitted proposal: the share kHeavyShare is a Student t of kHeavyDegrees
// degrees of freedom about the weighted draws' mean, whose tails reach a
// posterior that runs further than its draws have shown; the rest is up to
// kFittedParts parts fitted to the draws, each the run's two-part normal
// mixture about its own centre. Every part's covariance is kRefinedSpread
// times its draws'. The parts are fitted to kFittedDraws draws taken in
// proportion to their weights.
constexpr double kHeavyShare = 0.25;
constexpr int kHeavyDegrees = 4;
constexpr int kFittedParts = 4;
constexpr int kFittedDraws = 2000;
// Chains that walked on (below) have seen more of a ridge than the passes'
// weighted draws show, which shrink back toward the mode: their round fits
// kRidgeParts parts, and the proposal fitted to the chains' walks keeps
// kChainShare of every proposal of that round and of the round after it.
constexpr int kRidgeParts = 8;
constexpr double kChainShare = 0.5;
// Expectation-maximisation: its steps, the share of the pooled covariance
// every part keeps (so that none shrinks onto a few draws), and the share of
// the draws below which a part is dropped.
constexpr int kFittingSteps = 40;
constexpr double kCovarianceFloor = 0.01;
constexpr double kSmallestPart = 0.01;

// Exploration: kChains random-walk Metropolis chains of a twentieth of the
// sample's draws each (between kFewestSteps and kMostSteps), on the posterior
// to the power kChainTemper, keeping their second halves.
constexpr int kChains = 8;
constexpr int kFewestSteps = 200;
constexpr int kMostSteps = 2500;
constexpr double kChainTemper = 0.3;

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

double logPartDensity(const SamplingRun& run, const Part& part, const double* x) {
    if (part.dof == 0) return logMixtureDensity(run, part.form, x, MixtureSum::Stable);
    double work[ld];
    double halfSquare = 0;
    GETLOGDENSITY(x, part.form.center.data(), run.n, part.form.precision.data(), 0.0, 1.0,
                  halfSquare, work, ld);
    return part.logConstant - 0.5 * (part.dof + run.n) * std::log1p(-2.0 * halfSquare / part.dof);
}

// A refined proposal's parts: a refitted proposal's and those of the chains'
// (below).
constexpr std::size_t kMostParts = 2 * (kRidgeParts + 1);

double logProposalDensity(const SamplingRun& run, const MixtureProposal& q, const double* x) {
    std::array<double, kMostParts> terms;
    for (std::size_t c = 0; c < q.size(); ++c)
        terms[c] = q[c].logShare + logPartDensity(run, q[c], x);
    return logSumExp(std::span(terms).first(q.size()));
}

// Adds the part of that shape; false when it cannot be inverted.
bool addPart(const SamplingRun& run, const ProposalShape& shape, MixtureProposal& q) {
    Part part;
    if (formProposal(shape.centre.data(), shape.covariance.data(), run.n, run.scale, part.form))
        return false;
    part.logShare = std::log(shape.share);
    const int dof = part.dof = shape.dof;
    if (dof > 0) {
        double logDeterminant = 0;
        for (int i = 0; i < run.n; ++i) logDeterminant += std::log(part.form.cholesky[i + i * ld]);
        part.logConstant = std::lgamma(0.5 * (dof + run.n)) - std::lgamma(0.5 * dof) -
                           0.5 * run.n * std::log(dof * CONSTANTSMOD::constants.pi) -
                           logDeterminant;
    }
    q.push_back(part);
    return true;
}

// A parameter vector from the proposal, redrawn while the model cannot take
// it; false after kMostRedraws redraws in a row. A part is chosen by one
// uniform; a Student t scales its normal by a chi-square of its (even)
// degrees of freedom, a sum of exponentials.
bool proposeFeasible(const SamplingRun& run, const MixtureProposal& q, double* x,
                     long long& rejections) {
    const double mixtureCut = static_cast<double>(static_cast<float>(run.mixtureWeight));
    double z[ld];
    for (int inRow = 0;;) {
        std::size_t c = 0;
        if (q.size() > 1) {
            double u = UNIRAN();
            for (; c + 1 < q.size(); ++c) {
                u -= std::exp(q[c].logShare);
                if (u < 0) break;
            }
        }
        const Part& part = q[c];
        double s = run.scale;
        if (part.dof > 0) {
            double chiSquare = 0;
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

// ------------------------------------------------ weights pooled over passes

// One pass's draws (x at 1..n of each stride-long column) and their
// log-posterior less the mode's, the proposal they came from and the log of
// the share of its draws that the model could take.
struct Pass {
    MixtureProposal proposal;
    const double* matrix = nullptr;
    const double* logTarget = nullptr;
    int size = 0;
    double logFeasible = 0;
    const double* draw(const SamplingRun& run, int i) const {
        return matrix + i * run.stride() + 1;
    }
};

// The log-density at x of the mixture of the passes' proposals, each in
// proportion to its draws and taken over the share of its draws the model
// could take: the deterministic-mixture weights' denominator. Its terms lie in
// a buffer of each thread's own, as long as the passes pooled: a second round
// pools the first round's passes with its own.
double logPooledDensity(const SamplingRun& run, const std::vector<Pass>& passes, double total,
                        const double* x) {
    thread_local std::vector<double> terms;
    terms.resize(passes.size());
    for (std::size_t s = 0; s < passes.size(); ++s) {
        const Pass& p = passes[s];
        terms[s] =
            std::log(p.size / total) - p.logFeasible + logProposalDensity(run, p.proposal, x);
    }
    return logSumExp(terms);
}

// Each draw's weight under the pooled mixture of the passes, relative to the
// largest, into weight in pass order; the bar, where one is given, moves with
// the draws weighed.
void pooledWeights(const SamplingRun& run, const std::vector<Pass>& passes, double* weight,
                   Progress* progress = nullptr) {
    double total = 0;
    for (const Pass& p : passes) total += p.size;
    double* out = weight;
    int done = 0;
    for (const Pass& p : passes) {
        const auto weigh = [&](int i, int) {
            out[i] = p.logTarget[i] - logPooledDensity(run, passes, total, p.draw(run, i));
        };
        if (progress)
            shareItemsShowing(p.size, weightsPerTask, run.threads, weigh, *progress, done);
        else
            shareItems(p.size, weightsPerTask, run.threads, weigh);
        out += p.size;
        done += p.size;
    }
    const double largest = *std::max_element(weight, out);
    for (double* w = weight; w != out; ++w) *w = std::exp(*w - largest);
}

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

// Visits every draw of the passes with its pooled weight, in pass order.
auto pooledDraws(const SamplingRun& run, const std::vector<Pass>& passes, const double* weight) {
    return [&run, &passes, weight](auto visit) {
        const double* w = weight;
        for (const Pass& p : passes)
            for (int i = 0; i < p.size; ++i) visit(p.draw(run, i), *w++);
    };
}

// Visits the draws of a list.
auto listed(const WeightedDraws& d) {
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

// A mixture of up to kFittedParts normal components fitted to the weighted
// draws by expectation-maximisation (Dempster, Laird and Rubin 1977), started
// from centres chosen farthest first: the draws' mean, then each time the
// draw whose weight times its distance (in the draws' covariance) to the
// nearest centre so far is largest; every component starts with the draws'
// covariance and equal shares.
std::vector<Component> fitComponents(const WeightedDraws& d, int n, const Vector& mean,
                                     const Matrix& covariance, int most) {
    Normal metric;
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
            for (double& r : logR) total += (r = std::exp(r - largest));
            for (std::size_t c = 0; c < parts.size(); ++c) {
                const double m = d.w[i] * logR[c] / total;
                mass[c] += m;
                for (int a = 0; a < n; ++a) {
                    sum[c][a] += m * x[a];
                    for (int b = 0; b <= a; ++b) square[c][a + b * ld] += m * x[a] * x[b];
                }
            }
        }
        double all = 0;
        for (double m : mass) all += m;
        std::vector<Component> next;
        for (std::size_t c = 0; c < parts.size(); ++c) {
            if (!(mass[c] > kSmallestPart * all)) continue;
            Component part;
            part.share = mass[c] / all;
            for (int a = 0; a < n; ++a) part.mean[a] = sum[c][a] / mass[c];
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

// The proposal about centre with the covariance given, its fitted parts
// fitted to the draws d. False when the covariance is none.
bool fitProposal(const SamplingRun& run, const Vector& centre, const Matrix& covariance,
                 const WeightedDraws& d, MixtureProposal& q, int most = kFittedParts) {
    q.clear();
    for (const ProposalShape& shape : refittedProposal(run.n, centre, covariance, d.x, d.w, most))
        if (!addPart(run, shape, q)) return false;
    return !q.empty();
}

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

// ---------------------------------------------------- exploration chains

// Random-walk Metropolis chains that find where the posterior's weight lies
// when the first sample's proposal missed it, as for a posterior running
// along a curved ridge (a log-Pearson III mean that the flows above a
// zero-flow threshold leave free), whose far reaches the draws about the mode
// never weigh. The chains start from draws of the first sample taken in
// proportion to their weights and walk on the posterior to the power
// kChainTemper, which widens a narrow ridge and lets them along it; each steps
// by the normal of kStepScale^2 / n times its covariance, the first sample's
// at first and from step kAdaptFrom on its own history's, refreshed every
// kAdaptEvery steps (Haario, Saksman and Tamminen 2001, "An adaptive
// Metropolis algorithm", Bernoulli 7, 223-242). The draws of a tempered
// posterior are wider than the posterior's, as a proposal's should be; the
// weights correct for it. Each chain draws n + 1 uniforms a step from a stretch of the stream
// of its own, so that the chains run side by side on the engine's threads
// and give the same draws on any number of them.
//
// The chains walk in stages of a twentieth of the sample's draws: where the
// second halves of their walks so far disagree (a potential scale reduction
// factor above kMixedBelow for some parameter, Gelman and Rubin 1992,
// "Inference from iterative simulation using multiple sequences", Statistical
// Science 7, 457-472), they have not yet found the posterior's reach, as on a
// long ridge, and walk another stage, up to kMostStages. Stage k of chain c
// draws from the stretch after those of every earlier stage, so that a
// stage's walk is the same however many stages follow it.
constexpr int kMostStages = 4;
constexpr double kMixedBelow = 1.02;
// A first round's chains still apart after kMostStages walk on, up to
// kLongestWalk stages in all, by population steps (below) that follow the
// shape of the whole walk so far rather than one covariance: a random-walk
// step cannot follow a long curved ridge. The walk has settled where its last
// stage moved the pooled means of the walks' second halves by less than
// kSettledMove of their standard deviations.
constexpr int kLongestWalk = 12;
constexpr double kSettledMove = 0.1;
// The scale of a random-walk step, 2.38 / sqrt(n) times the target's standard
// deviations, that mixes fastest on a normal target of n dimensions (Gelman,
// Roberts and Gilks 1996, "Efficient Metropolis jumping rules", Bayesian
// Statistics 5, 599-607; Roberts and Rosenthal 2001, "Optimal scaling for
// various Metropolis-Hastings algorithms", Statistical Science 16, 351-367).
constexpr double kStepScale = 2.38;
// A chain's step follows its own history from step kAdaptFrom on, taken
// afresh every kAdaptEvery steps, with kChainCovarianceFloor times the first
// sample's covariance added so that the step keeps full rank where the
// history spans fewer than n directions (Haario, Saksman and Tamminen's
// epsilon).
constexpr int kAdaptFrom = 100;
constexpr int kAdaptEvery = 50;
constexpr double kChainCovarianceFloor = 0.001;

struct ChainState {
    Vector x{};
    double logTarget = 0;
    Normal step;
    Vector sum{};
    Matrix square{};
    UniformStreamState stream{};  // where its stage's stretch has got to
};

struct Chains {
    int stageSteps = 0, steps = 0;  // steps a stage, steps walked
    int randomWalkStages = 0;       // the stages before population steps
    bool mixed = false, walkedOn = false, settled = false;
    Matrix covariance{};            // of the draws the chains start from
    Normal spread;                  // of that covariance
    std::vector<ChainState> state;  // kChains
    std::vector<double> history;    // steps x kChains x n
    double* at(int c, int t, int n) {
        return &history[(static_cast<std::size_t>(t) * kChains + c) * n];
    }
    const double* at(int c, int t, int n) const {
        return &history[(static_cast<std::size_t>(t) * kChains + c) * n];
    }
};

double temperedLogTarget(const SamplingRun& run, double* x) {
    if (!CHKPARFEAS(x, run.n, run.model, run.zeroFlows)) return kNoLogDensity;
    double f = 0;
    bool ok = true;
    run.evaluate(x, f, ok);
    if (!ok || f >= NIVRACONMOD::infeasibleObjective) return kNoLogDensity;
    return -f * kChainTemper;
}

void startChain(const SamplingRun& run, const Chains& chains, const double* start,
                ChainState& chain) {
    const int n = run.n;
    std::copy_n(start, n, chain.x.begin());
    chain.logTarget = temperedLogTarget(run, chain.x.data());
    Matrix first = chains.covariance;
    for (double& v : first) v *= kStepScale * kStepScale / n;
    chain.step.set(Vector{}, first, n);
}

// Population steps, from the chains' walks so far (ter Braak and Vrugt 2008,
// "Differential evolution Markov chain with snooker updater and fewer chains",
// Statistics and Computing 18, 435-446): a step of gamma times the difference
// of two past points z1 - z2 with kDeNoise of the first sample's spread added,
// gamma 2.38 / sqrt(2 n), or 1 in kLongJumpShare of them to jump between
// modes; in kSnookerShare of them a snooker step along the line from a third
// past point z through the chain's point, of gamma in [1.2, 2.2] times the
// projection of z1 - z2 on it, accepted with the factor |1 + s|^(n - 1) that
// keeps the posterior. Each takes kPopulationUniforms + n + 1 uniforms.
constexpr double kSnookerShare = 0.1;
constexpr double kLongJumpShare = 0.1;
constexpr double kDeNoise = 0.01;
constexpr int kPopulationUniforms = 5;

// A population step of chain c from the walks' rows [0, archiveEnd), which
// every chain had walked before the slice began.
void populationStep(const SamplingRun& run, Chains& chains, int c, int archiveEnd) {
    const int n = run.n;
    ChainState& chain = chains.state[c];
    UniformStreamState& stream = chain.stream;
    const double count = static_cast<double>(archiveEnd) * kChains;
    const auto pick = [&](double u) {
        const std::size_t k =
            std::min(static_cast<std::size_t>(u * count), static_cast<std::size_t>(count) - 1);
        return chains.at(static_cast<int>(k % kChains), static_cast<int>(k / kChains), n);
    };
    double u[kPopulationUniforms];
    for (double& v : u) v = nextUniform(stream);
    double e[ld];
    for (int a = 0; a < n; ++a) e[a] = normalDeviate(nextUniform(stream));
    const double accept = nextUniform(stream);
    const double* z1 = pick(u[1]);
    const double* z2 = pick(u[2]);
    Vector y{};
    double logJacobian = 0;
    if (u[0] < kSnookerShare) {
        const double* z = pick(u[3]);
        Vector d{}, diff{};
        for (int a = 0; a < n; ++a) {
            d[a] = chain.x[a] - z[a];
            diff[a] = z1[a] - z2[a];
        }
        // Inner products in the metric of the first sample's spread: L w = v.
        const auto whiten = [&](const Vector& v) {
            Vector w{};
            for (int i = 0; i < n; ++i) {
                double t = v[i];
                for (int k = 0; k < i; ++k) t -= chains.spread.factor[i + k * ld] * w[k];
                w[i] = t / chains.spread.factor[i + i * ld];
            }
            return w;
        };
        const Vector wd = whiten(d), wdiff = whiten(diff);
        double dd = 0, dz = 0;
        for (int a = 0; a < n; ++a) {
            dd += wd[a] * wd[a];
            dz += wd[a] * wdiff[a];
        }
        if (!(dd > 0)) return;
        const double gamma = 1.2 + u[4];
        const double s = gamma * dz / dd;
        for (int a = 0; a < n; ++a) y[a] = chain.x[a] + s * d[a];
        logJacobian = (n - 1) * std::log(std::fabs(1.0 + s));
    } else {
        const double gamma = u[3] < kLongJumpShare ? 1.0 : kStepScale / std::sqrt(2.0 * n);
        for (int a = 0; a < n; ++a) {
            double noise = 0;
            for (int b = 0; b <= a; ++b) noise += chains.spread.factor[a + b * ld] * e[b];
            y[a] = chain.x[a] + gamma * (z1[a] - z2[a]) + kDeNoise * noise;
        }
    }
    const double proposed = temperedLogTarget(run, y.data());
    if (proposed > kNoLogDensity && std::log(accept) < proposed - chain.logTarget + logJacobian) {
        chain.x = y;
        chain.logTarget = proposed;
    }
}

// Steps from..to-1 of chain c, from its state.
void walkChain(const SamplingRun& run, Chains& chains, int c, int from, int to) {
    const int n = run.n;
    if (from >= chains.randomWalkStages * chains.stageSteps) {
        for (int t = from; t < to; ++t) {
            populationStep(run, chains, c, from);
            std::copy_n(chains.state[c].x.begin(), n, chains.at(c, t, n));
        }
        return;
    }
    const double stepScale = kStepScale * kStepScale / n;
    ChainState& chain = chains.state[c];
    Vector& x = chain.x;
    UniformStreamState& stream = chain.stream;
    Vector y{};
    for (int t = from; t < to; ++t) {
        double z[ld];
        for (int a = 0; a < n; ++a) z[a] = normalDeviate(nextUniform(stream));
        for (int a = 0; a < n; ++a) {
            double v = x[a];
            for (int b = 0; b <= a; ++b) v += chain.step.factor[a + b * ld] * z[b];
            y[a] = v;
        }
        const double u = nextUniform(stream);
        const double proposed = temperedLogTarget(run, y.data());
        if (proposed > kNoLogDensity && std::log(u) < proposed - chain.logTarget) {
            x = y;
            chain.logTarget = proposed;
        }
        for (int a = 0; a < n; ++a) {
            chain.sum[a] += x[a];
            for (int b = 0; b <= a; ++b) chain.square[a + b * ld] += x[a] * x[b];
        }
        const int seen = t + 1;
        if (seen >= kAdaptFrom && seen % kAdaptEvery == 0) {
            Matrix own{};
            for (int a = 0; a < n; ++a)
                for (int b = 0; b <= a; ++b)
                    own[a + b * ld] = own[b + a * ld] =
                        stepScale *
                        ((chain.square[a + b * ld] - chain.sum[a] * chain.sum[b] / seen) /
                             (seen - 1) +
                         kChainCovarianceFloor * chains.covariance[a + b * ld]);
            Normal adapted;
            if (adapted.set(Vector{}, own, n)) chain.step = adapted;
        }
        std::copy_n(x.begin(), n, chains.at(c, t, n));
    }
}

// The largest potential scale reduction factor over the parameters, of the
// second halves of the walks so far; infinite where a chain has not moved.
// The spread of the chains' means is taken about their mean: as a mean of
// squares less the square of the mean it cancels, for chains that barely move
// far from 0 (a GEV location in large units), to a value of either sign.
double scaleReduction(const Chains& chains, int n) {
    const int from = chains.steps - chains.steps / 2, length = chains.steps - from;
    double largest = 0;
    for (int a = 0; a < n; ++a) {
        double withinSum = 0, meanSum = 0;
        std::array<double, kChains> means;
        for (int c = 0; c < kChains; ++c) {
            double sum = 0, squares = 0;
            for (int t = from; t < chains.steps; ++t) sum += chains.at(c, t, n)[a];
            const double mean = sum / length;
            for (int t = from; t < chains.steps; ++t) {
                const double d = chains.at(c, t, n)[a] - mean;
                squares += d * d;
            }
            withinSum += squares / (length - 1);
            meanSum += mean;
            means[c] = mean;
        }
        const double within = withinSum / kChains;
        const double chainMean = meanSum / kChains;
        double spread = 0;
        for (const double mean : means) spread += (mean - chainMean) * (mean - chainMean);
        const double between = length * spread / (kChains - 1);
        if (!(within > 0)) return std::numeric_limits<double>::infinity();
        const double pooled = (length - 1.0) / length * within + between / length;
        largest = std::max(largest, std::sqrt(pooled / within));
    }
    return largest;
}

// The mean and standard deviation of each parameter over the second halves
// of the chains' walks so far, pooled.
void pooledChainMoments(const Chains& chains, int n, Vector& mean, Vector& sd) {
    const int from = chains.steps - chains.steps / 2;
    const double count = static_cast<double>(kChains) * (chains.steps - from);
    mean = Vector{};
    Vector squares{};
    for (int t = from; t < chains.steps; ++t)
        for (int c = 0; c < kChains; ++c)
            for (int a = 0; a < n; ++a) mean[a] += chains.at(c, t, n)[a] / count;
    for (int t = from; t < chains.steps; ++t)
        for (int c = 0; c < kChains; ++c)
            for (int a = 0; a < n; ++a) {
                const double d = chains.at(c, t, n)[a] - mean[a];
                squares[a] += d * d / count;
            }
    for (int a = 0; a < n; ++a) sd[a] = std::sqrt(squares[a]);
}

// The chains' walks, started from draws of the passes taken in proportion to
// their weights (relative to the largest), in stages while they have not
// mixed, up to stages; with walkOn, chains still apart after them walk on by
// population steps up to kLongestWalk stages, noting whether the last stage
// moved their pooled means by less than kSettledMove of their spread. False
// when the passes' covariance is none.
bool explore(const SamplingRun& run, const std::vector<Pass>& from, const double* weight,
             int stages, bool walkOn, Chains& chains) {
    const int n = run.n;
    chains.stageSteps = std::clamp(run.nsample / 20, kFewestSteps, kMostSteps);
    chains.steps = 0;
    const auto draws = pooledDraws(run, from, weight);
    Vector mean;
    moments(draws, n, mean, chains.covariance);
    if (!chains.spread.set(Vector{}, chains.covariance, n)) return false;
    const WeightedDraws start = resampled(draws, kChains);
    chains.state.assign(kChains, ChainState{});
    for (std::size_t c = 0; c < start.x.size(); ++c)
        startChain(run, chains, start.x[c], chains.state[c]);
    chains.randomWalkStages = stages;
    chains.history.clear();
    chains.mixed = chains.walkedOn = chains.settled = false;
    // Stage k's stretch of chain c: after every earlier stage's, a random-walk
    // stage taking n + 1 uniforms a step and a population stage
    // kPopulationUniforms more.
    const std::uint64_t perStage = static_cast<std::uint64_t>(chains.stageSteps) * (n + 1);
    const std::uint64_t perPopulationStage =
        static_cast<std::uint64_t>(chains.stageSteps) * (n + 1 + kPopulationUniforms);
    const UniformStreamState base = uniformStreamState();
    const auto stretch = [&](int stage, int c) {
        if (stage < stages)
            return uniformStreamAhead(base,
                                      (static_cast<std::uint64_t>(stage) * kChains + c) * perStage);
        return uniformStreamAhead(
            base,
            stages * kChains * perStage +
                (static_cast<std::uint64_t>(stage - stages) * kChains + c) * perPopulationStage);
    };
    // The bar moves with the steps all chains have walked, their mean, which
    // the calling thread reads between its own chain's 25ths of a stage;
    // chains that walk on move a bar of their own.
    Progress progress{"Exploring the posterior", stages * chains.stageSteps};
    progress.start();
    int barFrom = 0;
    const int slice = std::max(1, chains.stageSteps / 25);
    Vector before{}, sd{};
    for (int stage = 0; stage < (walkOn ? kLongestWalk : stages); ++stage) {
        if (stage == stages) {
            chains.walkedOn = true;
            pooledChainMoments(chains, n, before, sd);
            barFrom = chains.steps;
            progress =
                Progress{"Exploring the posterior", (kLongestWalk - stages) * chains.stageSteps};
            progress.start();
        }
        chains.history.resize(static_cast<std::size_t>(chains.steps + chains.stageSteps) * kChains *
                              n);
        for (int c = 0; c < kChains; ++c) chains.state[c].stream = stretch(stage, c);
        const int begin = chains.steps, end = begin + chains.stageSteps;
        if (stage < stages) {
            // A chain whose walk met a fatal stop walks the stage again on
            // this thread, from where the stage began, and stops there.
            const std::vector<ChainState> started = chains.state;
            std::atomic<int> walked{0};
            const int stop = shareItems(kChains, 1, run.threads, [&](int c, int taker) {
                for (int from = begin; from < end; from += slice) {
                    const int to = std::min(end, from + slice);
                    walkChain(run, chains, c, from, to);
                    const int all =
                        walked.fetch_add(to - from, std::memory_order_relaxed) + to - from;
                    if (taker == 0) progress.at(begin - barFrom + all / kChains);
                }
            });
            if (stop >= 0) {
                chains.state[stop] = started[stop];
                walkChain(run, chains, stop, begin, end);
            }
        } else {
            // Population steps draw on every chain's walk before their slice:
            // the chains walk a slice at a time, all of them, and a chain
            // whose walk met a fatal stop walks the slice again on this
            // thread, from where the slice began, and stops there.
            for (int from = begin; from < end; from += slice) {
                const int to = std::min(end, from + slice);
                const std::vector<ChainState> started = chains.state;
                const int stop = shareItems(kChains, 1, run.threads,
                                            [&](int c, int) { walkChain(run, chains, c, from, to); });
                if (stop >= 0) {
                    chains.state[stop] = started[stop];
                    walkChain(run, chains, stop, from, to);
                }
                progress.at(to - barFrom);
            }
        }
        progress.at(end - barFrom);
        chains.steps = end;
        setUniformStreamState(stretch(stage + 1, 0));
        if (scaleReduction(chains, n) <= kMixedBelow) {
            chains.mixed = true;
            break;
        }
        if (chains.walkedOn) {
            Vector after;
            pooledChainMoments(chains, n, after, sd);
            chains.settled = true;
            for (int a = 0; a < n; ++a)
                if (!(std::fabs(after[a] - before[a]) < kSettledMove * sd[a]))
                    chains.settled = false;
            before = after;
        }
    }
    progress.at(progress.total);
    return true;
}

// The second halves of the chains' walks, every k-th step of them after k
// stages: as many draws as one stage's for the proposal to be fitted to.
WeightedDraws chainDraws(const Chains& chains, int n) {
    WeightedDraws d;
    const int every = chains.steps / chains.stageSteps;
    for (int c = 0; c < kChains; ++c)
        for (int t = chains.steps - chains.steps / 2; t < chains.steps; t += every)
            d.x.push_back(chains.at(c, t, n));
    d.w.assign(d.x.size(), 1.0);
    return d;
}

// ---------------------------------------------------------- drawing a pass

// Minus the log-posterior of the draw at column c, which SETPAR may change in
// place; a density that cannot be evaluated counts as outside the support.
void evaluateDraw(const SamplingRun& run, double* column, double* logTarget) {
    double f = 0;
    bool ok = true;
    run.evaluate(column + 1, f, ok);
    if (!ok) f = NIVRACONMOD::infeasibleObjective;
    *logTarget = -f - run.logPosteriorAtMode;
}

// size draws from the proposal into matrix and logTarget: drawn on this
// thread in the stream's order a hundredth at a time, then evaluated side by
// side. A fatal stop met by the evaluations is made here, at the draw where
// one thread would have made it. False when the proposal gave kMostRedraws
// draws in a row that the model cannot take.
bool drawPass(const SamplingRun& run, const MixtureProposal& q, double* matrix, double* logTarget,
              int size, long long& rejections, Progress& progress, int offset) {
    const int steps = std::min(size, 100);
    for (int step = 0, begin = 0; step < steps; ++step) {
        const int end = static_cast<int>(static_cast<long long>(size) * (step + 1) / steps);
        for (int i = begin; i < end; ++i)
            if (!proposeFeasible(run, q, matrix + i * run.stride() + 1, rejections)) return false;
        const int stop = shareItems(end - begin, drawsPerTask, run.threads, [&](int k, int) {
            evaluateDraw(run, matrix + (begin + k) * run.stride(), logTarget + begin + k);
        });
        if (stop >= 0)
            evaluateDraw(run, matrix + (begin + stop) * run.stride(), logTarget + begin + stop);
        progress.at(offset + end);
        begin = end;
    }
    return true;
}

// Whether an adapting pass, weighted by its own proposal, is large enough
// for its size: its proposal then draws the rest.
bool passLargeEnough(const SamplingRun& run, const Pass& pass, double* scratch) {
    double largest = kNoLogDensity;
    for (int i = 0; i < pass.size; ++i) {
        scratch[i] = pass.logTarget[i] - logProposalDensity(run, pass.proposal, pass.draw(run, i));
        largest = std::max(largest, scratch[i]);
    }
    for (int i = 0; i < pass.size; ++i) scratch[i] = std::exp(scratch[i] - largest);
    return sampleLargeEnough(pass.size, effectiveSampleSize(scratch, pass.size, 1),
                             weightTailShape(scratch, pass.size, 1));
}

// The refined sample's weights, each draw's posterior over the mixture of the
// refined passes' proposals, into the matrix's first row; false when a
// weight is above kLargestWeight.
bool weighRefinedSample(const SamplingRun& run,
                                              const std::vector<Pass>& refined, double* matrix,
                                              const double* logTarget, Progress& progress,
                                              int offset) {
    double total = 0;
    for (const Pass& p : refined) total += p.size;
    shareItemsShowing(
        run.nsample, weightsPerTask, run.threads,
        [&](int i, int) {
            double* c = matrix + i * run.stride();
            c[0] = EXPO(logTarget[i] - logPooledDensity(run, refined, total, c + 1));
        },
        progress, offset);
    for (int i = 0; i < run.nsample; ++i)
        if (matrix[i * run.stride()] > POSTERIORMOD::kLargestWeight) return false;
    return true;
}

// One round of refining: chains of up to stages stages from the draws of the
// passes explored, then passes of the run's count of draws into matrix and
// logTarget, each proposal after the first refitted to the draws of the
// passes pooled and of the round so far, weighted.
struct Round {
    std::vector<Pass> refined;
    double* matrix = nullptr;
    double* logTarget = nullptr;
    POSTERIORMOD::RefiningStop stop = POSTERIORMOD::RefiningStop::None;
    // The round's weights hold one above kLargestWeight.
    bool weightTooLarge = false;
    std::optional<std::array<double, ld>> moreProbable;
    double effectiveSize = 0;
    // The proposal fitted to chains that walked on, kept in every proposal.
    MixtureProposal fromChains;
    // Its chains walked on to kLongestWalk stages without mixing or settling.
    bool unsettled = false;
};

Round refineRound(const SamplingRun& run, const std::vector<Pass>& explored, int stages,
                  std::vector<Pass> passes, double* matrix, double* logTarget, double* weight,
                  const MixtureProposal& inherited = {}) {
    using POSTERIORMOD::RefiningStop;
    const int total = run.nsample;
    Round round;
    round.matrix = matrix;
    round.logTarget = logTarget;
    pooledWeights(run, explored, weight);
    Chains chains;
    // A curved ridge needs a shape parameter to trade with the location and
    // scale: chains of the two-parameter models that have not mixed have met
    // a broad posterior (a few flows), which walking on does not help.
    const bool walkOn = stages == kMostStages && POSTERIORMOD::hasShapeParameter(run.model);
    if (!explore(run, explored, weight, stages, walkOn, chains)) {
        round.stop = RefiningStop::NotPositiveDefinite;
        return round;
    }
    round.unsettled = chains.walkedOn && !chains.mixed && !chains.settled;
    MixtureProposal proposal, fromChains = inherited;
    {
        const WeightedDraws d = chainDraws(chains, run.n);
        Vector centre;
        Matrix covariance;
        moments(listed(d), run.n, centre, covariance);
        if (!fitProposal(run, centre, covariance, d, proposal,
                         chains.walkedOn ? kRidgeParts : kFittedParts)) {
            round.stop = RefiningStop::NotPositiveDefinite;
            return round;
        }
        if (chains.walkedOn) fromChains = proposal;
        round.fromChains = fromChains;
    }
    const int adapting =
        std::max(1, static_cast<int>(std::lround(POSTERIORMOD::kAdaptingShare * total)));
    bool adapted = false;
    // Each pass's bar moves with the weighing of the draws so far, its own
    // draws and, after the last, the weighing of the refined sample.
    std::optional<Progress> progress;
    for (int drawn = 0, pass = 1; drawn < total; ++pass) {
        bool last =
            adapted || pass > POSTERIORMOD::kMostAdaptingPasses || total - drawn <= 2 * adapting;
        int weighed = 0;
        for (const Pass& p : passes) weighed += pass > 1 ? p.size : 0;
        const auto bar = [&] { return weighed + (last ? total - drawn + total : adapting); };
        progress.emplace(Progress{"Importance sampling from a refined proposal", bar()});
        progress->start();
        if (pass > 1) {
            pooledWeights(run, passes, weight, &*progress);
            const auto all = pooledDraws(run, passes, weight);
            Vector centre;
            Matrix covariance;
            moments(all, run.n, centre, covariance);
            MixtureProposal refitted;
            // The last proposal that could be had draws the rest.
            if (fitProposal(run, centre, covariance, resampled(all, kFittedDraws), refitted,
                            fromChains.empty() ? kFittedParts : kRidgeParts)) {
                if (!fromChains.empty()) {
                    for (Part& p : refitted) p.logShare += std::log(1.0 - kChainShare);
                    for (Part p : fromChains) {
                        p.logShare += std::log(kChainShare);
                        refitted.push_back(p);
                    }
                }
                proposal = std::move(refitted);
            } else {
                last = true;
                progress->total = bar();
            }
        }
        const int size = last ? total - drawn : adapting;
        long long rejections = 0;
        if (!drawPass(run, proposal, matrix + drawn * run.stride(), logTarget + drawn, size,
                      rejections, *progress, weighed)) {
            round.stop = RefiningStop::PassFailed;
            return round;
        }
        const Pass drawnPass{proposal, matrix + drawn * run.stride(), logTarget + drawn, size,
                             std::log(size / (size + static_cast<double>(rejections)))};
        passes.push_back(drawnPass);
        round.refined.push_back(drawnPass);
        drawn += size;
        if (!last) adapted = passLargeEnough(run, drawnPass, weight);
    }
    round.weightTooLarge = !weighRefinedSample(run, round.refined, matrix, logTarget, *progress,
                                               progress->total - total);
    if (round.weightTooLarge) {
        const double* best = std::max_element(logTarget, logTarget + total);
        if (*best > 0) {
            round.moreProbable.emplace();
            std::copy_n(matrix + (best - logTarget) * run.stride() + 1, run.n,
                        round.moreProbable->begin());
        }
        return round;
    }
    round.effectiveSize = effectiveSampleSize(matrix, total, run.stride());
    return round;
}

// The two rounds pooled into the first's storage: the first half of each
// pass of each (the whole of the second's last, to make up the count),
// weighted over the mixture of all their proposals. Chains that walked on
// reach along a ridge in the first round that the second's short ones do not,
// and the second sees what the first's proposals missed: neither's effective
// size tells which saw more. False when a weight is above 1e30; the second
// round is left as it was.
bool poolRounds(const SamplingRun& run, Round& first, const Round& second) {
    const int total = run.nsample;
    std::vector<Pass> passes;
    int kept = 0;
    double* m = first.matrix;
    double* lt = first.logTarget;
    // The first k draws of pass p moved to the kept draws' end, never past
    // where they lie: std::copy reads ahead of where it writes.
    const auto take = [&](const Pass& p, int k) {
        Pass q = p;
        std::copy(p.matrix, p.matrix + static_cast<std::size_t>(k) * run.stride(),
                  m + kept * run.stride());
        std::copy(p.logTarget, p.logTarget + k, lt + kept);
        q.matrix = m + kept * run.stride();
        q.logTarget = lt + kept;
        q.size = k;
        passes.push_back(q);
        kept += k;
    };
    for (const Pass& p : first.refined) take(p, p.size / 2);
    for (std::size_t j = 0; j < second.refined.size(); ++j) {
        const Pass& p = second.refined[j];
        take(p, j + 1 == second.refined.size() ? total - kept : p.size / 2);
    }
    Progress progress{"Importance sampling from a refined proposal", total};
    progress.start();
    if (!weighRefinedSample(run, passes, m, lt, progress, 0)) return false;
    first.refined = std::move(passes);
    first.effectiveSize = effectiveSampleSize(m, total, run.stride());
    return true;
}

}  // namespace

std::vector<ProposalShape> refittedProposal(int n, const Vector& centre, const Matrix& covariance,
                                            const std::vector<const double*>& x,
                                            const std::vector<double>& w, int most) {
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
        if (!spread(part)) continue;
        kept += c.share;
        parts.push_back(part);
    }
    if (!(kept > 0)) {
        parts[0].share = 1.0;
        return parts;
    }
    for (std::size_t c = 1; c < parts.size(); ++c) parts[c].share *= (1.0 - kHeavyShare) / kept;
    return parts;
}

// ------------------------------------------------------------ refineSample

constexpr double kPooledWithin = 2.0;

RefiningOutcome refineSample(SamplingRun& run) {
    using POSTERIORMOD::RefiningStop;
    auto& ws = samplingWorkspace();
    const int total = run.nsample;
    try {
        ws.refinedMatrix.resize(run.ns() * run.stride());
        ws.refinedLogTarget.resize(run.ns());
        ws.poolWeight.resize(2 * run.ns());
    } catch (const std::bad_alloc&) {
        return {0, RefiningStop::None, RefiningFailure::NoSampleStorage, std::nullopt};
    }
    double* const weight = ws.poolWeight.data();
    const Pass first{{Part{run.proposal, 0.0, 0, 0.0}},
                     run.sampleMatrix,
                     run.logTarget,
                     total,
                     std::log(total / (total + static_cast<double>(run.rejections)))};
    Round kept = refineRound(run, {first}, kMostStages, {first}, ws.refinedMatrix.data(),
                             ws.refinedLogTarget.data(), weight);
    // A refined sample still too small for its limits, or ended by a weight
    // above 1e30, is refined again with chains of one stage from the first
    // sample, each proposal refitted to the first round's draws as well: where
    // the posterior has no bound along an edge (a GEV's heavy-tailed one) the
    // longer chains walk out along it and the short ones keep nearer the mode.
    // It is drawn where the first sample was (which its chains no longer
    // need). Where the first round's chains walked on and neither round's
    // effective size is more than kPooledWithin times the other's, the two
    // are pooled; otherwise the larger of the two is kept (a round far
    // smaller than the other has met a proposal far from the posterior, and
    // pooled it would weigh the other down). A second round that fails leaves
    // the first as it ended.
    const bool unsettled = kept.unsettled;
    const bool drawnWhole = kept.stop == RefiningStop::None;
    if (drawnWhole &&
        (kept.weightTooLarge || kept.effectiveSize < POSTERIORMOD::refineBelow(total))) {
        Round again = refineRound(run, {first}, 1, kept.refined, run.sampleMatrix, run.logTarget,
                                  weight, kept.fromChains);
        const bool drawn = !again.weightTooLarge && again.stop == RefiningStop::None;
        const bool alike = again.effectiveSize * kPooledWithin >= kept.effectiveSize &&
                           kept.effectiveSize * kPooledWithin >= again.effectiveSize;
        if (drawn && !kept.weightTooLarge && !kept.fromChains.empty() && alike) {
            if (!poolRounds(run, kept, again)) kept = std::move(again);
        } else if (drawn && (kept.weightTooLarge || again.effectiveSize > kept.effectiveSize)) {
            kept = std::move(again);
        }
    }
    if (kept.weightTooLarge)
        return {0, RefiningStop::None, RefiningFailure::WeightAbove1e30, kept.moreProbable};
    if (kept.stop != RefiningStop::None) return {0, kept.stop, std::nullopt, std::nullopt};
    run.sampleMatrix = kept.matrix;
    run.logTarget = kept.logTarget;
    run.passSizes.clear();
    for (const Pass& p : kept.refined) run.passSizes.push_back(p.size);
    run.W = 0;
    run.weightedSum.fill(0.0);
    for (int i = 0; i < total; ++i) {
        const double* c = run.sample(i);
        run.W += c[0];
        for (int m = 0; m < run.n; ++m) run.weightedSum[m] += c[0] * c[m + 1];
    }
    // Whether the last draw is infeasible, which the draws' evaluations,
    // shared among the threads and pooled, do not keep.
    double last[ld];
    std::copy_n(run.sample(total - 1) + 1, run.n, last);
    double f = 0;
    bool ok = true;
    run.lastDrawPenalised = run.evaluate(last, f, ok);
    return {static_cast<int>(kept.refined.size()), RefiningStop::None, std::nullopt, std::nullopt,
            unsettled};
}

}  // namespace engine::detail
