// Exploration chains of the refining (exploration_chains.cpp): where a first
// importance sample's proposal missed the posterior's weight, tempered
// random-walk Metropolis chains find it, walking on by population steps
// along a ridge; the proposal is then fitted to their walks.
#pragma once

#include <functional>
#include <vector>

#include "engine/random_numbers.h"
#include "refined_mixture.h"
#include "sampling_run.h"

namespace engine::detail {

// Exploration: kChains random-walk Metropolis chains of a twentieth of the
// sample's draws each (between kFewestSteps and kMostSteps), on the posterior
// to the power kChainTemper, keeping their second halves.
inline constexpr int kChains = 8;
inline constexpr int kFewestSteps = 200;
inline constexpr int kMostSteps = 2500;
inline constexpr double kChainTemper = 0.3;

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
inline constexpr int kMostStages = 4;
inline constexpr double kMixedBelow = 1.02;
// A first round's chains still apart after kMostStages walk on, up to
// kLongestWalk stages in all, by population steps (below) that follow the
// shape of the whole walk so far rather than one covariance: a random-walk
// step cannot follow a long curved ridge. The walk has settled where its last
// stage moved the pooled means of the walks' second halves by less than
// kSettledMove of their standard deviations.
inline constexpr int kLongestWalk = 12;
inline constexpr double kSettledMove = 0.1;
// The scale of a random-walk step, 2.38 / sqrt(n) times the target's standard
// deviations, that mixes fastest on a normal target of n dimensions (Gelman,
// Roberts and Gilks 1996, "Efficient Metropolis jumping rules", Bayesian
// Statistics 5, 599-607; Roberts and Rosenthal 2001, "Optimal scaling for
// various Metropolis-Hastings algorithms", Statistical Science 16, 351-367).
inline constexpr double kStepScale = 2.38;
// A chain's step follows its own history from step kAdaptFrom on, taken
// afresh every kAdaptEvery steps, with kChainCovarianceFloor times the first
// sample's covariance added so that the step keeps full rank where the
// history spans fewer than n directions (Haario, Saksman and Tamminen's
// epsilon).
inline constexpr int kAdaptFrom = 100;
inline constexpr int kAdaptEvery = 50;
inline constexpr double kChainCovarianceFloor = 0.001;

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

// The chains' walks, started from the draws from taken in proportion to
// their weights, in stages while they have not mixed, up to stages; where
// walkOn, asked of chains still apart after them, says so, they walk on by
// population steps up to kLongestWalk stages, noting whether the last stage
// moved their pooled means by less than kSettledMove of their spread. False
// when the draws' covariance is none.
bool explore(const SamplingRun& run, const WeightedDraws& from, int stages,
             const std::function<bool(const Chains&)>& walkOn, Chains& chains);

// The second halves of the chains' walks, every k-th step of them after k
// stages: as many draws as one stage's for the proposal to be fitted to.
WeightedDraws chainDraws(const Chains& chains, int n);

}  // namespace engine::detail
