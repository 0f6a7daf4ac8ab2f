// The Monte Carlo errors of the sampled results (monte_carlo_errors.cpp),
// which the sampling's phases call on its run (importance_sampling.cpp).
#pragma once

#include <array>
#include <vector>

#include "engine/posterior_state.h"
#include "sampling_run.h"

namespace engine::detail {

// The draws fall in kGroups groups, the g-th of as many equal slices of every
// pass, so that leaving a group out leaves each pass its share of the draws
// (the refined passes' weights, over the mixture of all their proposals, hold
// only for those shares). With groups of fewer than kSmallestGroup draws no
// error is estimated this way.
inline constexpr int kGroups = 10;
inline constexpr int kSmallestGroup = 500;

// The group of each draw, or empty when the groups would be smaller than
// smallest draws.
std::vector<unsigned char> drawGroups(const SamplingRun& run, int smallest = kSmallestGroup);

// The results of the 1-in-100 row from the quantiles of each draw (perSample,
// before the probabilities take its place): the flood at the posterior mean,
// the limits and the log statistics, without each group.
struct RowWithout {
    std::array<std::array<double, kGroups>, POSTERIORMOD::sampledColumnCount> column{};
};

// The column of the run's periods that is the 1-in-100 row, or -1.
int limitPeriodColumn(const SamplingRun& run);

// The row's quantile columns without each group (column j of perSample).
void quantilesWithout(const SamplingRun& run, const std::vector<unsigned char>& group, int j,
                      RowWithout& row);

// The row's expected AEP and its limits without each group (period k).
void probabilitiesWithout(const SamplingRun& run, const std::vector<unsigned char>& group, int k,
                          RowWithout& row);

// The expected probability and its limits carried along with the flood at the
// posterior mean without each group (column j).
void carryFloodMove(const SamplingRun& run, int j, RowWithout& row);

// The delete-a-group jackknife's standard error of a result from its values
// without each group, relative to their mean.
double jackknifeError(const std::array<double, kGroups>& without);

// The delta method's standard error of a weighted 5 % point of a sorted
// 32-bit column (fromLargest: the 95 % point), relative to the point.
double limitError(const float* sorted, const float* weight, int count, bool fromLargest);

// The delta method's standard error of the 1-in-100 flood at the posterior
// mean, relative to it.
double meanQuantileError(const SamplingRun& run);

// What taking the soft ranges' penalties out of the weights does to the
// 1-in-100 row (column j), as SamplingSummary keeps it: each result's move
// and the move's paired error (indexed by SampledColumn MeanQuantile,
// LowerLimit, UpperLimit; no move and an infinite error where it could not
// be had), and the end of the range whose penalties took the most weight
// (where no draw is penalised, none: parameter 0, above, at 0).
struct SoftRangeMoves {
    std::array<double, 3> move{};
    std::array<double, 3> moveError{};
    int parameter = 0;
    bool below = false;
    double end = 0;
};
SoftRangeMoves softRangeMoves(const SamplingRun& run, int j);

}  // namespace engine::detail
