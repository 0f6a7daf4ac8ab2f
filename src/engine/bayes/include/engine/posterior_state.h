// The module data of the posterior approximation and the sampling results
// (posterior_state.cpp), apart from the routines that fill them: COVARIANCE
// (posterior.h) the approximation, GETEXPLIKE (importance_sampling.h) the
// sampled covariance, the posterior mean and the result columns, REPORT
// (bayes_report.h) the report's own columns.
#pragma once

#include <array>
#include <vector>

#include "engine/constants.h"

namespace POSTERIORMOD {

inline constexpr int ld = CONSTANTSMOD::npx;

// Matrices are 7 x 7 by columns, element (i, j) (0-based) at i + 7 j.
struct PosteriorApproximation {
    std::array<double, ld> mode{};
    // The Hessian during COVARIANCE; on success standard deviations on the
    // diagonal and correlations off it.
    std::array<double, ld * ld> curvature{};
    // Sigma; importance sampling replaces it with the weighted posterior covariance.
    std::array<double, ld * ld> covariance{};
    std::array<int, ld> OneSidedFlag{};
    std::array<double, ld> trial{};
    double determinant = 0;
    // Sigma is the bootstrap's conservative covariance, not the Hessian's.
    bool conservative = false;
};

extern PosteriorApproximation& posteriorApproximation;

// Where the importance sample's proposal came from: the approximation's
// covariance (the Hessian's, or the bootstrap's conservative one), or
// proposals refitted to an earlier weighted sample.
enum class ProposalSource { Hessian, Conservative, Refined };

// Why refining a first sample too small for its limits stopped before it
// gave a sample: a refitted covariance that is no covariance, or a pass whose
// proposal gave 50 draws in a row that the model cannot take.
enum class RefiningStop { None, NotPositiveDefinite, PassFailed };

// The columns of the 1-in-100 row of the report whose Monte Carlo errors are
// estimated by deleting groups of draws: the flood at the posterior mean, its
// 90 % limits, 10 to the mean of log10 q, the standard deviation of log10 q,
// and the expected AEP (1 less the expected probability) with its 90 % limits.
enum class SampledColumn {
    MeanQuantile,
    LowerLimit,
    UpperLimit,
    MeanLog,
    SdLog,
    ExpectedAep,
    LowerAep,
    UpperAep
};
inline constexpr int sampledColumnCount = 8;

// How the importance sample that gave the results came about, for the report
// and the run's warnings.
// An end of a soft range: its parameter (a SoftRangeParameter) and whether
// the lower end.
struct SoftRangeEnd {
    int parameter = 0;
    bool below = false;
    bool operator==(const SoftRangeEnd&) const = default;
};

struct SamplingSummary {
    // (sum w)^2 / sum w^2 of the sample kept.
    double effectiveSize = 0;
    ProposalSource proposal = ProposalSource::Hessian;
    int passes = 1;  // drawn in all, the first included
    RefiningStop refiningStop = RefiningStop::None;
    // The generalised Pareto shape of the kept sample's largest weights.
    double tailShape = 0;
    // The Monte Carlo standard error of the 1-in-100 flood's 90 % limits,
    // the larger of the two, relative to the limit.
    double limitError = 0;
    // The Monte Carlo standard error of the 1-in-100 flood at the posterior
    // mean, relative to it.
    double meanQuantileError = 0;
    // The Monte Carlo standard error of each SampledColumn, relative to its
    // value, from the spread of the results with one group of the draws left
    // out at a time (0 where the sample is too small for groups).
    std::array<double, sampledColumnCount> columnError{};
    // What taking the soft ranges' penalties (softRangeBreaches,
    // probability_models.h) out of the weights does to the 1-in-100 flood at
    // the posterior mean and its limits (indexed by SampledColumn
    // MeanQuantile, LowerLimit, UpperLimit): each result's move relative to
    // its value, and the delete-a-group jackknife's standard error of that
    // move, the two weightings paired within each group (infinite where no
    // error could be had). The end of a range whose penalties took the most
    // weight: the range's parameter (a SoftRangeParameter), which end and the
    // end's value.
    std::array<double, 3> softRangeMove{};
    std::array<double, 3> softRangeMoveError{};
    int softRangeParameter = 0;
    bool softRangeBelow = false;
    double softRangeEnd = 0;
    // The soft ranges' ends that cut a traced log-Pearson III ridge short
    // (refined_sampling.cpp's ridge): the posterior runs on to them, as
    // the sample alone may not show.
    std::vector<SoftRangeEnd> ridgeCutBy;
    // The sample is about a mode the search moved to after a refined draw
    // turned out far more probable than the mode it had found.
    bool modeMoved = false;
    // The refining's chains walked on along a ridge of the posterior and
    // were still moving when they stopped (the run's unsettled-chains warning).
    bool chainsUnsettled = false;
    // The sample's last draw is infeasible (GET_LIKE's PenaltyFlag; its
    // weight is 0): the report's penalties line, which tells of the last
    // evaluation before the report.
    bool lastDrawPenalised = false;
};

extern SamplingSummary& samplingSummary;

inline constexpr int periodCount = CONSTANTSMOD::ReturnPeriodCount;
using PeriodColumn = std::array<double, periodCount>;

// Result columns aligned with CONSTANTSMOD::returnPeriods.
struct ReturnPeriodColumns {
    PeriodColumn ExpectedQuantile{};
    PeriodColumn ExpectedQuantileError{};
    PeriodColumn QuantileAtPosteriorMean{};
    PeriodColumn ExpectedProbability{};
    PeriodColumn LowerQuantileLimit{};
    PeriodColumn UpperQuantileLimit{};
    PeriodColumn MeanLog10Quantile{};
    PeriodColumn SdLog10Quantile{};
    // [0] the 5 %, [1] the 95 % weighted percentile of the per-sample probability.
    std::array<PeriodColumn, 2> ProbabilityLimits{};
    // Filled by the report.
    PeriodColumn quantile{};
    PeriodColumn designFlood{};
};

// The limits of a period none of whose samples had a positive quantile:
// -limitOfNoPositiveQuantile and +limitOfNoPositiveQuantile mark it, they are
// no limits (the report says "Not computed").
inline constexpr double limitOfNoPositiveQuantile = 1e10;

extern ReturnPeriodColumns& returnPeriodColumns;
extern std::array<double, CONSTANTSMOD::npx>& PosteriorMean;

// Puts posteriorApproximation, returnPeriodColumns and PosteriorMean back to
// their state at start-up.
void resetPosteriorState();

}  // namespace POSTERIORMOD
