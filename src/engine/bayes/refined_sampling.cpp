// Refining a first importance sample too small for its limits; see
// importance_sampling.h for the data sheet. The mixtures it draws from are
// in refined_mixture.h, its exploration chains in exploration_chains.h.
//
// Sections
//   Weights pooled over passes
//   Drawing a pass
//   refineSample
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/importance_sampling.h"
#include "engine/log_posterior.h"
#include "engine/posterior.h"
#include "engine/refined_rounds.h"
#include "engine/safe_arithmetic.h"
#include "engine/shared_work.h"
#include "engine/ui_seam.h"
#include "exploration_chains.h"
#include "refined_mixture.h"
#include "ridge_trace.h"
#include "sampling_run.h"

namespace engine::detail {

namespace {

// Draws handed to a thread at a time when their log-posteriors are evaluated,
// and when their weights are.
constexpr int drawsPerTask = 25;
constexpr int weightsPerTask = 250;

// Every buffer of the refining holds the sample's draws, or twice as many
// weights (the first sample's and a round's): a write past one stops the
// program, naming it, rather than corrupt what lies beyond.
void requireRoom(std::size_t needed, std::size_t room, const char* what) {
    if (needed > room) FATALQUIT(std::string("f-refineSample/") + what + " past its storage");
}

// The share of a traced ridge's mass beyond the chains' reach above which
// the parts laid along it join the proposals.
constexpr double kUnreachedRidge = 0.1;

// ------------------------------------------------ weights pooled over passes

// One pass's draws (x at 1..n of each stride-long column) and their
// log-posterior less the mode's, the proposal they came from and the log of
// the share of its draws that the model could take. Its draws'
// log-densities under each proposal they are weighed by are kept, by the
// proposal's number, so that each is worked out once however often the
// passes are weighed again; a pass cut to its first draws keeps theirs.
struct Pass {
    MixtureProposal proposal;
    const double* matrix = nullptr;
    const double* logTarget = nullptr;
    int size = 0;
    double logFeasible = 0;
    int number = 0;
    std::shared_ptr<std::map<int, std::vector<double>>> densities =
        std::make_shared<std::map<int, std::vector<double>>>();
    const double* draw(const SamplingRun& run, int i) const {
        return matrix + i * run.stride() + 1;
    }
};

// A number for each proposal a pass is drawn from.
int nextProposalNumber() {
    static int number = 0;
    return ++number;
}

// The columns of own's draws' log-densities under the proposals of passes,
// made (unknown, NaN) where missing; on the calling thread, before the draws
// are weighed side by side, each thread then filling its own draws' rows.
std::vector<double*> densityColumns(const Pass& own, const std::vector<Pass>& passes) {
    std::vector<double*> columns;
    for (const Pass& p : passes) {
        std::vector<double>& c = (*own.densities)[p.number];
        if (c.size() < static_cast<std::size_t>(own.size))
            c.resize(own.size, std::numeric_limits<double>::quiet_NaN());
        columns.push_back(c.data());
    }
    return columns;
}

// The log-density at x, draw i of its pass, of the mixture of the passes'
// proposals, each in proportion to its draws and taken over the share of its
// draws the model could take: the deterministic-mixture weights'
// denominator. Its terms lie in a buffer of each thread's own, as long as the
// passes pooled: a second round pools the first round's passes with its own.
double logPooledDensity(const SamplingRun& run, const std::vector<Pass>& passes, double total,
                        const double* x, const std::vector<double*>& columns, int i) {
    thread_local std::vector<double> terms;
    terms.resize(passes.size());
    for (std::size_t s = 0; s < passes.size(); ++s) {
        const Pass& p = passes[s];
        double& density = columns[s][i];
        if (std::isnan(density)) density = logProposalDensity(run, p.proposal, x);
        terms[s] = std::log(p.size / total) - p.logFeasible + density;
    }
    return logSumExp(terms);
}

// Each draw's weight under the pooled mixture of the passes, relative to the
// largest, into weight in pass order; the bar, where one is given, moves with
// the draws weighed.
void pooledWeights(const SamplingRun& run, const std::vector<Pass>& passes,
                   std::span<double> weights, Progress* progress = nullptr) {
    double total = 0;
    for (const Pass& p : passes) total += p.size;
    requireRoom(static_cast<std::size_t>(total), weights.size(), "pooled weights");
    double* const weight = weights.data();
    double* out = weight;
    int done = 0;
    for (const Pass& p : passes) {
        const std::vector<double*> columns = densityColumns(p, passes);
        const auto weigh = [&](int i, int) {
            out[i] =
                p.logTarget[i] - logPooledDensity(run, passes, total, p.draw(run, i), columns, i);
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

// Visits every draw of the passes with its pooled weight, in pass order.
auto pooledDraws(const SamplingRun& run, const std::vector<Pass>& passes, const double* weight) {
    return [&run, &passes, weight](auto visit) {
        const double* w = weight;
        for (const Pass& p : passes)
            for (int i = 0; i < p.size; ++i) visit(p.draw(run, i), *w++);
    };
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
bool passLargeEnough(const SamplingRun& run, const Pass& pass, std::span<double> weights) {
    requireRoom(pass.size, weights.size(), "a pass's own weights");
    double* const scratch = weights.data();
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
bool weighRefinedSample(const SamplingRun& run, const std::vector<Pass>& refined, double* matrix,
                        const double* logTarget, std::size_t room, Progress& progress, int offset) {
    requireRoom(run.ns(), room, "the refined sample's weights");
    double total = 0;
    std::vector<int> first;
    std::vector<std::vector<double*>> columns;
    for (const Pass& p : refined) {
        first.push_back(static_cast<int>(total));
        total += p.size;
        columns.push_back(densityColumns(p, refined));
    }
    shareItemsShowing(
        run.nsample, weightsPerTask, run.threads,
        [&](int i, int) {
            const std::size_t s =
                static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), i) -
                                         first.begin()) -
                1;
            double* c = matrix + i * run.stride();
            c[0] = EXPO(logTarget[i] -
                        logPooledDensity(run, refined, total, c + 1, columns[s], i - first[s]));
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
    std::size_t room = 0;  // draws matrix and logTarget hold
    POSTERIORMOD::RefiningStop stop = POSTERIORMOD::RefiningStop::None;
    // The round's weights hold one above kLargestWeight.
    bool weightTooLarge = false;
    std::optional<std::array<double, ld>> moreProbable;
    double effectiveSize = 0;
    // The proposal fitted to chains that walked on, kept in every proposal.
    MixtureProposal fromChains;
    // Its chains walked on to kLongestWalk stages without mixing or settling.
    bool unsettled = false;
    // The soft ranges' ends that cut its traced ridge short.
    std::vector<POSTERIORMOD::SoftRangeEnd> ridgeCutBy;
};

// The passes of a round from its first proposal: each proposal after the
// first refitted to the draws of the passes pooled and of the round so far,
// weighted, with fromChains kept as kChainShare of it; the refined sample
// weighed over the round's passes.
Round drawRound(const SamplingRun& run, Round round, MixtureProposal proposal,
                const MixtureProposal& fromChains, std::vector<Pass> passes,
                std::span<double> weight) {
    using POSTERIORMOD::RefiningStop;
    const int total = run.nsample;
    double* const matrix = round.matrix;
    double* const logTarget = round.logTarget;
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
            const auto all = pooledDraws(run, passes, weight.data());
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
        requireRoom(static_cast<std::size_t>(drawn) + size, round.room, "a refined pass");
        long long rejections = 0;
        if (!drawPass(run, proposal, matrix + drawn * run.stride(), logTarget + drawn, size,
                      rejections, *progress, weighed)) {
            round.stop = RefiningStop::PassFailed;
            return round;
        }
        const Pass drawnPass{proposal,
                             matrix + drawn * run.stride(),
                             logTarget + drawn,
                             size,
                             std::log(size / (size + static_cast<double>(rejections))),
                             nextProposalNumber()};
        passes.push_back(drawnPass);
        round.refined.push_back(drawnPass);
        drawn += size;
        if (!last) adapted = passLargeEnough(run, drawnPass, weight);
    }
    round.weightTooLarge = !weighRefinedSample(run, round.refined, matrix, logTarget, round.room,
                                               *progress, progress->total - total);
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

// Chains of up to stages stages from the draws of the passes explored, then
// the round's passes from a proposal fitted to their walks.
Round refineRound(const SamplingRun& run, const std::vector<Pass>& explored, int stages,
                  std::vector<Pass> passes, double* matrix, double* logTarget, std::size_t room,
                  std::span<double> weight, const MixtureProposal& inherited = {}) {
    using POSTERIORMOD::RefiningStop;
    Round round;
    round.matrix = matrix;
    round.logTarget = logTarget;
    round.room = room;
    pooledWeights(run, explored, weight);
    Chains chains;
    const bool firstRound = stages == kMostStages;
    // A log-Pearson III ridge is traced before the chains walk; where they
    // do not mix, or mix but leave part of it unreached, the parts laid along
    // it join the proposals.
    std::optional<Ridge> ridge;
    if (firstRound && run.model == NIVRAMODELMOD::LogPearson3) ridge = traceRidge(run);
    if (ridge) round.ridgeCutBy = ridge->cutBy;
    bool alongRidge = false;
    // A curved ridge needs a shape parameter to trade with the location and
    // scale: chains of the two-parameter models that have not mixed have met
    // a broad posterior (a few flows), which walking on does not help.
    const bool mayWalkOn = firstRound && POSTERIORMOD::hasShapeParameter(run.model);
    // Chains still apart after their stages have not found the ridge's
    // reach either: the traced ridge serves in place of a walk on, which
    // costs up to three times the stages.
    const auto walkOn = [&](const Chains&) {
        if (ridge) {
            alongRidge = true;
            return false;
        }
        return mayWalkOn;
    };
    WeightedDraws starts;
    pooledDraws(run, explored, weight.data())([&](const double* x, double w) {
        starts.x.push_back(x);
        starts.w.push_back(w);
    });
    if (!explore(run, starts, stages, walkOn, chains)) {
        round.stop = RefiningStop::NotPositiveDefinite;
        return round;
    }
    if (ridge && chains.mixed &&
        unreachedShare(*ridge, chainDraws(chains, run.n)) > kUnreachedRidge)
        alongRidge = true;
    round.unsettled = chains.walkedOn && !chains.mixed && !chains.settled;
    MixtureProposal proposal, fromChains = inherited;
    {
        const WeightedDraws d = chainDraws(chains, run.n);
        Vector centre;
        Matrix covariance;
        moments(listed(d), run.n, centre, covariance);
        const bool wide = chains.walkedOn || alongRidge;
        if (!fitProposal(run, centre, covariance, d, proposal, wide ? kRidgeParts : kFittedParts)) {
            round.stop = RefiningStop::NotPositiveDefinite;
            return round;
        }
        if (chains.walkedOn) fromChains = proposal;
        if (alongRidge) {
            fromChains = ridge->parts;
            for (Part& p : proposal) p.logShare += std::log(1.0 - kChainShare);
            for (Part p : fromChains) {
                p.logShare += std::log(kChainShare);
                proposal.push_back(p);
            }
        }
        round.fromChains = fromChains;
    }
    return drawRound(run, std::move(round), std::move(proposal), fromChains, std::move(passes),
                     weight);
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
        requireRoom(static_cast<std::size_t>(kept) + k, first.room, "the pooled sample");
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
    if (!weighRefinedSample(run, passes, m, lt, first.room, progress, 0)) return false;
    first.refined = std::move(passes);
    first.effectiveSize = effectiveSampleSize(m, total, run.stride());
    return true;
}

}  // namespace

// ------------------------------------------------------------ refineSample

KeptRound keptRound(const RoundOutcome& first, const RoundOutcome& second,
                    const std::function<bool()>& pool) {
    const bool drawn = second.drawn && !second.weightTooLarge;
    const bool alike = second.effectiveSize * kPooledWithin >= first.effectiveSize &&
                       first.effectiveSize * kPooledWithin >= second.effectiveSize;
    if (drawn && !first.weightTooLarge && first.farReach && alike)
        return pool() ? KeptRound::Pooled : KeptRound::Second;
    if (drawn && (first.weightTooLarge || second.effectiveSize > first.effectiveSize))
        return KeptRound::Second;
    return KeptRound::First;
}

RefiningOutcome refineSample(SamplingRun& run) {
    using POSTERIORMOD::RefiningStop;
    auto& ws = samplingWorkspace();
    const int total = run.nsample;
    try {
        ws.refinedMatrix.resize(run.ns() * run.stride());
        ws.refinedLogTarget.resize(run.ns());
        ws.poolWeight.resize(2 * run.ns());
    } catch (const std::bad_alloc&) {
        return {0, RefiningStop::None, RefiningFailure::NoSampleStorage, std::nullopt, false, {}};
    }
    const std::span<double> weight(ws.poolWeight.data(), ws.poolWeight.size());
    const Pass first{{Part{run.proposal, 0.0, 0, 0.0}},
                     run.sampleMatrix,
                     run.logTarget,
                     total,
                     std::log(total / (total + static_cast<double>(run.rejections))),
                     nextProposalNumber()};
    // The draws a matrix and its log-posteriors both hold.
    const auto room = [&](const auto& matrix, const auto& logTarget) {
        return std::min(matrix.size() / run.stride(), logTarget.size());
    };
    Round kept = refineRound(run, {first}, kMostStages, {first}, ws.refinedMatrix.data(),
                             ws.refinedLogTarget.data(),
                             room(ws.refinedMatrix, ws.refinedLogTarget), weight);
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
    const std::vector<POSTERIORMOD::SoftRangeEnd> ridgeCutBy = kept.ridgeCutBy;
    const bool drawnWhole = kept.stop == RefiningStop::None;
    if (drawnWhole &&
        (kept.weightTooLarge || kept.effectiveSize < POSTERIORMOD::refineBelow(total))) {
        Round again = refineRound(run, {first}, 1, kept.refined, run.sampleMatrix, run.logTarget,
                                  room(ws.sampleMatrix, ws.logTarget), weight, kept.fromChains);
        const auto outcome = [](const Round& r) {
            return RoundOutcome{r.stop == RefiningStop::None, r.weightTooLarge,
                                !r.fromChains.empty(), r.effectiveSize};
        };
        const KeptRound choice =
            keptRound(outcome(kept), outcome(again), [&] { return poolRounds(run, kept, again); });
        if (choice == KeptRound::Second) kept = std::move(again);
    }
    if (kept.weightTooLarge)
        return {0,     RefiningStop::None, RefiningFailure::WeightAbove1e30, kept.moreProbable,
                false, ridgeCutBy};
    if (kept.stop != RefiningStop::None)
        return {0, kept.stop, std::nullopt, std::nullopt, false, ridgeCutBy};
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
    return {static_cast<int>(kept.refined.size()),
            RefiningStop::None,
            std::nullopt,
            std::nullopt,
            unsettled,
            ridgeCutBy};
}

}  // namespace engine::detail
