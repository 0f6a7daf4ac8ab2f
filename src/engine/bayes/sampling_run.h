// The record one importance-sampling run works on, shared by its first pass
// and the phases after it (importance_sampling.cpp) and its refining
// (refined_sampling.cpp): the proposal mixture, the run's settings, the
// workspace's arrays and the sums over the kept sample.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/log_posterior.h"
#include "engine/posterior_state.h"
#include "engine/probability_models.h"
#include "engine/shared_work.h"
#include "workspace.h"

namespace engine::detail {

using POSTERIORMOD::ld;

// The proposal mixture's centre, the Cholesky factor and precision matrix of
// its covariance and the log-density constants of its two parts.
struct Proposal {
    std::array<double, ld> center{};
    std::array<double, ld * ld> cholesky{}, precision{};
    double logDensityConstant1 = 0, logDensityConstant2 = 0;
};

// How the mixture's two parts are summed. The first sample's weights take
// EXPO and LOGE of the sum as the weights are defined, which round a density
// far out in the tail to 0; the refined passes' weights sum the parts
// without leaving the range of a double, as their proposals are compared
// far out in one another's tails.
enum class MixtureSum { AsWritten, Stable };

// The large arrays of a sampling run, kept for the next one. Every element
// the run reads it has written first.
struct SamplingWorkspace {
    Workspace<double> sampleMatrix;
    Workspace<double> logTarget;
    Workspace<double> refinedMatrix, refinedLogTarget;  // the refined passes' draws
    Workspace<double> poolWeight;                       // a weight for every draw of every pass
    Workspace<double> perSample;                        // nq values for each sample
    Workspace<float> quantileStore, weightStore, probabilityStore;
    Workspace<float> weight;   // normalised, 32-bit
    Workspace<float> scratch;  // a column's companions, per thread
};

SamplingWorkspace& samplingWorkspace();

// One sampling run: what GETEXPLIKE was handed, the proposal, the periods
// that get results, the workspace's arrays and the sums taken over the
// samples in sample order. Each phase reads it and fills its own part.
struct SamplingRun {
    Proposal proposal;
    int nsample = 0;
    int n = 0;  // search parameters
    double scale = 1, mixtureWeight = 1, logPosteriorAtMode = 0;
    const double* returnPeriod = nullptr;
    int periodCount = 0;
    bool limitsWanted = false;
    int model = 0;
    bool zeroFlows = false;
    double zeroThreshold = 0;
    // Periods that get results, in order, and their quantile table.
    std::vector<int> periods;
    int nq = 0;
    QuantileTable quantileTable;
    int threads = 1;
    // How the sample's evaluations take the windowed rating-error sums.
    NIVRACONMOD::WindowedSums sums = NIVRACONMOD::WindowedSums::Smooth;

    // The kept sample: w and x(1..n) of each sample, and its log-posterior
    // less the mode's; perSample nq values of each; the 32-bit stores are
    // those of the limits.
    double* sampleMatrix = nullptr;
    double* logTarget = nullptr;
    double* perSample = nullptr;
    float* quantileStore = nullptr;
    float* weightStore = nullptr;
    float* probabilityStore = nullptr;

    // The sizes of the passes the kept sample was drawn in, in sample order;
    // empty for the first sample alone (one pass of nsample).
    std::vector<int> passSizes;
    int drawn = 0;  // samples drawn before a fatal stop or a failure, else nsample
    // Draws of the first pass that the model could not take, redrawn.
    long long rejections = 0;
    // Why sampling could not go on: the approximation proposes no parameters
    // the model can take, or the search's mode is not the mode.
    std::optional<std::string> failure;
    double W = 0;  // the sum of the weights
    // The 32-bit weights are w times 2 to this power (see storeWeights32).
    int weightExponent = 0;
    std::array<double, POSTERIORMOD::periodCount> sumQ{}, sumQ2{}, sumP{};
    std::array<double, ld> weightedSum{};  // of each parameter
    bool weightsConsistent = true;
    // The kept sample's last draw is infeasible (its weight 0): the report's
    // penalties line.
    bool lastDrawPenalised = false;

    std::size_t ns() const { return static_cast<std::size_t>(nsample); }
    std::size_t stride() const { return static_cast<std::size_t>(n + 1); }
    double* sample(int i) const { return &sampleMatrix[static_cast<std::size_t>(i) * stride()]; }
    double* perSampleOf(int i) const { return perSample + static_cast<std::size_t>(i) * nq; }
    // f := minus the log-posterior of x, as every evaluation of the run
    // takes it; SETPAR may change x. Whether x is infeasible (PenaltyFlag).
    bool evaluate(double* x, double& f, bool& ok) const {
        return evaluateObjective(n, x, f, ok, sums);
    }
};

// The status line: a text alone, or a text with a bar in whole percent,
// computed in 32 bits and shown only when it grows.
void showText(const char* text);
struct Progress {
    const char* text;
    int total;
    int lastShown = 0;
    void start();
    void at(int i);
};

// shareItems with the bar at offset plus the items done so far, moved by
// this thread alone (the status line is its own) from the count the helpers
// add to, and at offset plus count once every item is done. The first item
// whose work met a fatal stop, or -1.
int shareItemsShowing(int count, int chunk, int takers, const std::function<void(int, int)>& work,
                      Progress& progress, int offset = 0);

// The proposal centred at center with the given covariance (n x n, leading
// dimension ld, left as it is, positive definite); the failure's message when
// the covariance cannot be inverted. prepareProposal says so on the status line.
std::optional<std::string> formProposal(const double* center, const double* covariance, int n,
                                        double scale, Proposal& proposal);
std::optional<std::string> prepareProposal(const double* center, const double* covariance, int n,
                                           double scale, Proposal& proposal);

// The log-density of the run's two-part mixture about proposal at x.
double logMixtureDensity(const SamplingRun& run, const Proposal& proposal, const double* x,
                         MixtureSum sum);

// Parameter vectors the mixture can propose but the models cannot use.
bool CHKPARFEAS(const double* x, int n, int model, bool zeroFlows);

// (sum w)^2 / sum w^2 of count weights, every stride-th value from weight,
// the number of equally weighted draws they are worth.
double effectiveSampleSize(const double* weight, int count, std::size_t stride);

// The generalised Pareto shape of the largest of those weights (pareto_tail.h).
double weightTailShape(const double* weight, int count, std::size_t stride);

// Whether a sample of count draws is large enough for the limits it would
// report: enough effective draws, and a tail of weights that does not run out.
bool sampleLargeEnough(int count, double effectiveSize, double tailShape);

// The failures that end the sampling from within its refining.
enum class RefiningFailure { NoSampleStorage, WeightAbove1e30 };

// The run's message of such a failure.
std::string failureText(RefiningFailure failure);

// How refining a first sample too small for its limits ended.
struct RefiningOutcome {
    // Refined passes drawn and kept (0: the first sample stands).
    int passes = 0;
    // Why refining stopped before a refined sample was kept.
    POSTERIORMOD::RefiningStop stop = POSTERIORMOD::RefiningStop::None;
    // A failure that ends the sampling.
    std::optional<RefiningFailure> failure;
    // With a weight above 1e30: the refined draw of the largest posterior,
    // where it is more probable than the mode the sampling was given.
    std::optional<std::array<double, ld>> moreProbable;
    // The first round's chains walked on along a ridge and did not settle.
    bool unsettled = false;
    // The soft ranges' ends that cut a traced ridge short.
    std::vector<POSTERIORMOD::SoftRangeEnd> ridgeCutBy;
};

// Draws the refined passes (refined_sampling.cpp); on success the run's
// sample, weights and sums are those of the refined sample.
RefiningOutcome refineSample(SamplingRun& run);

}  // namespace engine::detail
