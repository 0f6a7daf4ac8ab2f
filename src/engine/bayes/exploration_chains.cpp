// Exploration chains of the refining; see exploration_chains.h.
#include "exploration_chains.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "engine/log_posterior.h"
#include "engine/matrix_routines.h"
#include "engine/random_numbers.h"
#include "engine/refined_rounds.h"
#include "engine/shared_work.h"

namespace engine::detail {

std::function<void(int, int, const double*, int)> chainStepProbe;

namespace {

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

// Step step of chain c, a population step from the walks' rows
// [0, archiveEnd), which every chain had walked before the slice began.
void populationStep(const SamplingRun& run, Chains& chains, int c, int step, int archiveEnd) {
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
    if (chainStepProbe) chainStepProbe(c, step, y.data(), n);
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
            populationStep(run, chains, c, t, from);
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
        if (chainStepProbe) chainStepProbe(c, t, y.data(), n);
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

}  // namespace

// The chains' walks, started from the draws from taken in proportion to
// their weights, in stages while they have not mixed, up to stages; where
// walkOn, asked of chains still apart after them, says so, they walk on by
// population steps up to kLongestWalk stages, noting whether the last stage
// moved their pooled means by less than kSettledMove of their spread. False
// when the draws' covariance is none.
bool explore(const SamplingRun& run, const WeightedDraws& from, int stages,
             const std::function<bool(const Chains&)>& walkOn, Chains& chains) {
    const int n = run.n;
    chains.stageSteps = std::clamp(run.nsample / 20, kFewestSteps, kMostSteps);
    chains.steps = 0;
    const auto draws = listed(from);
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
    for (int stage = 0, last = stages; stage < last; ++stage) {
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
                const int stop = shareItems(kChains, 1, run.threads, [&](int c, int) {
                    walkChain(run, chains, c, from, to);
                });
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
        if (stage + 1 == stages && walkOn && walkOn(chains)) last = kLongestWalk;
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

}  // namespace engine::detail
