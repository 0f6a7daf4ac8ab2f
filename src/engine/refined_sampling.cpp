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
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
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

// log sum exp(terms), the largest factored out.
template <std::size_t N>
double logSumExp(const std::array<double, N>& terms, std::size_t count) {
    double largest = kNoLogDensity;
    for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, terms[i]);
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += std::exp(terms[i] - largest);
    return largest + std::log(sum);
}

constexpr std::size_t kMostParts = kFittedParts + 1;

double logProposalDensity(const SamplingRun& run, const MixtureProposal& q, const double* x) {
    std::array<double, kMostParts> terms;
    for (std::size_t c = 0; c < q.size(); ++c)
        terms[c] = q[c].logShare + logPartDensity(run, q[c], x);
    return logSumExp(terms, q.size());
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

// The first pass, the adapting passes and the last.
constexpr std::size_t kMostPasses = POSTERIORMOD::kMostAdaptingPasses + 2;

// The log-density at x of the mixture of the passes' proposals, each in
// proportion to its draws and taken over the share of its draws the model
// could take: the deterministic-mixture weights' denominator.
double logPooledDensity(const SamplingRun& run, const std::vector<Pass>& passes, double total,
                        const double* x) {
    std::array<double, kMostPasses> terms;
    for (std::size_t s = 0; s < passes.size(); ++s) {
        const Pass& p = passes[s];
        terms[s] =
            std::log(p.size / total) - p.logFeasible + logProposalDensity(run, p.proposal, x);
    }
    return logSumExp(terms, passes.size());
}

// Each draw's weight under the pooled mixture of the passes, relative to the
// largest, into weight in pass order.
void pooledWeights(const SamplingRun& run, const std::vector<Pass>& passes, double* weight) {
    double total = 0;
    for (const Pass& p : passes) total += p.size;
    double* out = weight;
    for (const Pass& p : passes) {
        shareItems(p.size, weightsPerTask, run.threads, [&](int i, int) {
            out[i] = p.logTarget[i] - logPooledDensity(run, passes, total, p.draw(run, i));
        });
        out += p.size;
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
                                     const Matrix& covariance) {
    Normal metric;
    if (!metric.set(Vector{}, covariance, n)) return {};
    std::vector<Component> parts{{1.0, mean, covariance}};
    for (int c = 1; c < kFittedParts; ++c) {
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
// fitted to the draws d (showing it on the status line as the first sample's
// proposal is shown). False when the covariance is none.
bool fitProposal(const SamplingRun& run, const Vector& centre, const Matrix& covariance,
                 const WeightedDraws& d, MixtureProposal& q) {
    showText("Decomposing covariance matrix");
    showText("Computing precision matrix");
    q.clear();
    for (const ProposalShape& shape : refittedProposal(run.n, centre, covariance, d.x, d.w))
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
// by the normal of 2.38^2 / n times its covariance (Gelman, Roberts and Gilks
// 1996), the first sample's at first and from the 100th step on its own
// history's (Haario, Saksman and Tamminen 2001, "An adaptive Metropolis
// algorithm", Bernoulli 7, 223-242). The draws of a tempered posterior are
// wider than the posterior's, as a proposal's should be; the weights correct
// for it. Each chain draws n + 1 uniforms a step from a stretch of the stream
// of its own, so that the chains run side by side on the engine's threads
// and give the same draws on any number of them.
struct Chains {
    int steps = 0, kept = 0;
    std::vector<double> start;  // kChains x n
    Matrix covariance{};        // the first sample's
    std::vector<double> draws;  // kChains x kept x n
};

double temperedLogTarget(const SamplingRun& run, double* x) {
    if (!CHKPARFEAS(x, run.n, run.model, run.zeroFlows)) return kNoLogDensity;
    double f = 0;
    bool ok = true;
    OBJFUNC(run.n, x, f, ok);
    if (!ok || f >= NIVRACONMOD::infeasibleObjective) return kNoLogDensity;
    return -f * kChainTemper;
}

void runChain(const SamplingRun& run, Chains& chains, int c, UniformStreamState stream) {
    const int n = run.n;
    const double stepScale = 2.38 * 2.38 / n;
    Vector x{}, y{};
    std::copy_n(&chains.start[static_cast<std::size_t>(c) * n], n, x.begin());
    double logTarget = temperedLogTarget(run, x.data());
    Matrix first = chains.covariance;
    for (double& v : first) v *= stepScale;
    Normal step;
    step.set(Vector{}, first, n);
    Vector sum{};
    Matrix square{};
    for (int t = 0; t < chains.steps; ++t) {
        double z[ld];
        for (int a = 0; a < n; ++a) z[a] = normalDeviate(nextUniform(stream));
        for (int a = 0; a < n; ++a) {
            double v = x[a];
            for (int b = 0; b <= a; ++b) v += step.factor[a + b * ld] * z[b];
            y[a] = v;
        }
        const double u = nextUniform(stream);
        const double proposed = temperedLogTarget(run, y.data());
        if (proposed > kNoLogDensity && std::log(u) < proposed - logTarget) {
            x = y;
            logTarget = proposed;
        }
        for (int a = 0; a < n; ++a) {
            sum[a] += x[a];
            for (int b = 0; b <= a; ++b) square[a + b * ld] += x[a] * x[b];
        }
        const int seen = t + 1;
        if (seen >= 100 && seen % 50 == 0) {
            Matrix own{};
            for (int a = 0; a < n; ++a)
                for (int b = 0; b <= a; ++b)
                    own[a + b * ld] = own[b + a * ld] =
                        stepScale * ((square[a + b * ld] - sum[a] * sum[b] / seen) / (seen - 1) +
                                     0.001 * chains.covariance[a + b * ld]);
            Normal adapted;
            if (adapted.set(Vector{}, own, n)) step = adapted;
        }
        const int keptAt = t - (chains.steps - chains.kept);
        if (keptAt >= 0)
            std::copy_n(x.begin(), n,
                        &chains.draws[(static_cast<std::size_t>(c) * chains.kept + keptAt) * n]);
    }
}

// The chains' kept draws, started from the first pass with its weights
// (relative to the largest). False when the first pass's covariance is none.
bool explore(const SamplingRun& run, const Pass& first, const double* weight, Chains& chains) {
    const int n = run.n;
    chains.steps = std::clamp(run.nsample / 20, kFewestSteps, kMostSteps);
    chains.kept = chains.steps / 2;
    const std::vector<Pass> firstOnly{first};
    const auto draws = pooledDraws(run, firstOnly, weight);
    Vector mean;
    moments(draws, n, mean, chains.covariance);
    Normal check;
    if (!check.set(Vector{}, chains.covariance, n)) return false;
    const WeightedDraws start = resampled(draws, kChains);
    chains.start.assign(static_cast<std::size_t>(kChains) * n, 0.0);
    for (std::size_t c = 0; c < start.x.size(); ++c)
        std::copy_n(start.x[c], n, &chains.start[c * n]);
    chains.draws.assign(static_cast<std::size_t>(kChains) * chains.kept * n, 0.0);
    const std::uint64_t perChain = static_cast<std::uint64_t>(chains.steps) * (n + 1);
    const UniformStreamState base = uniformStreamState();
    setUniformStreamState(uniformStreamAhead(base, kChains * perChain));
    const int stop = shareItems(kChains, 1, run.threads, [&](int c, int) {
        runChain(run, chains, c, uniformStreamAhead(base, c * perChain));
    });
    if (stop >= 0) runChain(run, chains, stop, uniformStreamAhead(base, stop * perChain));
    return true;
}

WeightedDraws chainDraws(const Chains& chains, int n) {
    WeightedDraws d;
    for (std::size_t i = 0; i < chains.draws.size(); i += n) d.x.push_back(&chains.draws[i]);
    d.w.assign(d.x.size(), 1.0);
    return d;
}

// ---------------------------------------------------------- drawing a pass

// Minus the log-posterior of the draw at column c, which SETPAR may change in
// place; a density that cannot be evaluated counts as outside the support.
void evaluateDraw(const SamplingRun& run, double* column, double* logTarget) {
    double f = 0;
    bool ok = true;
    OBJFUNC(run.n, column + 1, f, ok);
    if (!ok) f = NIVRACONMOD::infeasibleObjective;
    *logTarget = -f - run.logPosteriorAtMode;
}

// size draws from the proposal into matrix and logTarget: drawn on this
// thread in the stream's order a hundredth at a time, then evaluated side by
// side. A fatal stop met by the evaluations is made here, at the draw where
// one thread would have made it. False when the proposal gave kMostRedraws
// draws in a row that the model cannot take.
bool drawPass(const SamplingRun& run, const MixtureProposal& q, double* matrix, double* logTarget,
              int size, long long& rejections) {
    Progress progress{"Importance sampling from a refined proposal", size};
    progress.start();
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
        progress.at(end);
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
// refined passes' proposals, into the matrix's first row, and the run's sums.
std::optional<std::string> weighRefinedSample(SamplingRun& run, const std::vector<Pass>& refined,
                                              double* matrix, const double* logTarget) {
    double total = 0;
    for (const Pass& p : refined) total += p.size;
    shareItems(run.nsample, weightsPerTask, run.threads, [&](int i, int) {
        double* c = matrix + i * run.stride();
        c[0] = EXPO(logTarget[i] - logPooledDensity(run, refined, total, c + 1));
    });
    run.W = 0;
    run.weightedSum.fill(0.0);
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = matrix + i * run.stride();
        if (c[0] > POSTERIORMOD::kLargestWeight) return POSTERIORMOD::kWeightAbove1e30;
        run.W += c[0];
        for (int m = 0; m < run.n; ++m) run.weightedSum[m] += c[0] * c[m + 1];
    }
    return std::nullopt;
}

}  // namespace

std::vector<ProposalShape> refittedProposal(int n, const Vector& centre, const Matrix& covariance,
                                            const std::vector<const double*>& x,
                                            const std::vector<double>& w) {
    const auto spread = [n](ProposalShape& shape) {
        for (double& c : shape.covariance) c *= POSTERIORMOD::kRefinedSpread;
        return POSTERIORMOD::isPositiveDefinite(shape.covariance.data(), n, ld);
    };
    ProposalShape heavy{kHeavyShare, kHeavyDegrees, centre, covariance};
    if (!spread(heavy)) return {};
    std::vector<ProposalShape> parts{heavy};
    double kept = 0;
    for (const Component& c : fitComponents(WeightedDraws{x, w}, n, centre, covariance)) {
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

RefiningOutcome refineSample(SamplingRun& run) {
    using POSTERIORMOD::RefiningStop;
    auto& ws = samplingWorkspace();
    const int total = run.nsample;
    try {
        ws.refinedMatrix.resize(run.ns() * run.stride());
        ws.refinedLogTarget.resize(run.ns());
        ws.poolWeight.resize(2 * run.ns());
    } catch (const std::bad_alloc&) {
        return {0, RefiningStop::None, POSTERIORMOD::kNoSampleStorage, std::nullopt};
    }
    double* const matrix = ws.refinedMatrix.data();
    double* const logTarget = ws.refinedLogTarget.data();
    double* const weight = ws.poolWeight.data();

    Pass first{{Part{run.proposal, 0.0, 0, 0.0}},
               run.sampleMatrix,
               run.logTarget,
               total,
               std::log(total / (total + static_cast<double>(run.rejections)))};
    std::vector<Pass> passes{first};
    pooledWeights(run, passes, weight);
    Chains chains;
    if (!explore(run, first, weight, chains))
        return {0, RefiningStop::NotPositiveDefinite, std::nullopt, std::nullopt};
    MixtureProposal proposal;
    {
        const WeightedDraws d = chainDraws(chains, run.n);
        Vector centre;
        Matrix covariance;
        moments(listed(d), run.n, centre, covariance);
        if (!fitProposal(run, centre, covariance, d, proposal))
            return {0, RefiningStop::NotPositiveDefinite, std::nullopt, std::nullopt};
    }

    std::vector<Pass> refined;
    const int adapting =
        std::max(1, static_cast<int>(std::lround(POSTERIORMOD::kAdaptingShare * total)));
    bool adapted = false;
    for (int drawn = 0, pass = 1; drawn < total; ++pass) {
        bool last =
            adapted || pass > POSTERIORMOD::kMostAdaptingPasses || total - drawn <= 2 * adapting;
        if (pass > 1) {
            pooledWeights(run, passes, weight);
            const auto all = pooledDraws(run, passes, weight);
            Vector centre;
            Matrix covariance;
            moments(all, run.n, centre, covariance);
            MixtureProposal refitted;
            // The last proposal that could be had draws the rest.
            if (fitProposal(run, centre, covariance, resampled(all, kFittedDraws), refitted))
                proposal = std::move(refitted);
            else
                last = true;
        }
        const int size = last ? total - drawn : adapting;
        long long rejections = 0;
        if (!drawPass(run, proposal, matrix + drawn * run.stride(), logTarget + drawn, size,
                      rejections))
            return {0, RefiningStop::PassFailed, std::nullopt, std::nullopt};
        const Pass drawnPass{proposal, matrix + drawn * run.stride(), logTarget + drawn, size,
                             std::log(size / (size + static_cast<double>(rejections)))};
        passes.push_back(drawnPass);
        refined.push_back(drawnPass);
        drawn += size;
        if (!last) adapted = passLargeEnough(run, drawnPass, weight);
    }
    if (auto failure = weighRefinedSample(run, refined, matrix, logTarget)) {
        RefiningOutcome outcome{0, RefiningStop::None, failure, std::nullopt};
        const double* best = std::max_element(logTarget, logTarget + total);
        if (*failure == POSTERIORMOD::kWeightAbove1e30 && *best > 0) {
            outcome.moreProbable.emplace();
            std::copy_n(matrix + (best - logTarget) * run.stride() + 1, run.n,
                        outcome.moreProbable->begin());
        }
        return outcome;
    }
    run.sampleMatrix = matrix;
    run.logTarget = logTarget;
    // This thread's last evaluation, as the run's report reads it, is that of
    // the last draw, whichever thread evaluated it first.
    double last[ld];
    std::copy_n(run.sample(total - 1) + 1, run.n, last);
    double f = 0;
    bool ok = true;
    OBJFUNC(run.n, last, f, ok);
    return {static_cast<int>(refined.size()), RefiningStop::None, std::nullopt, std::nullopt};
}

}  // namespace engine::detail
