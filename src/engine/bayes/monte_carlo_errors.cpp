// The Monte Carlo errors of the sampled results: the delta method's errors of
// the 1-in-100 flood's limits and of that flood at the posterior mean, the
// delete-a-group jackknife's of every column of the 1-in-100 row, the larger
// of the two as the warnings take it (POSTERIORMOD::resultError), and the row
// without the soft ranges' penalties with the paired errors of its moves.
// See importance_sampling.h for the data sheet.
//
// Sections
//   Sums over groups of draws, the weighted limits without a group
//   The error the warnings take
//   The delta method
//   The delete-a-group jackknife
//   Results without the soft ranges
#include "monte_carlo_errors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/importance_sampling.h"
#include "engine/log_posterior.h"
#include "engine/pareto_tail.h"
#include "engine/posterior_state.h"
#include "engine/probability_models.h"
#include "weighted_percentile.h"

// --------- sums over groups of draws, the weighted limits without a group

namespace engine::detail {

namespace {

// Sums over the draws and over each group's: a sum over the draws without
// group g is whole - of[g], taken once the draws are summed in sample order.
struct GroupSums {
    double whole = 0;
    std::array<double, kGroups> of{};
    void add(int g, double v) {
        whole += v;
        of[g] += v;
    }
    double without(int g) const { return whole - of[g]; }
};

// The values' positions in ascending order, ties in sample order.
std::vector<int> ascending(const std::vector<double>& value) {
    std::vector<int> order(value.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return value[a] < value[b]; });
    return order;
}

// The first value, from the smallest (fromSmallest) or from the largest, at
// which the running sum of the weights of the values skip leaves passes cut;
// the last value where none does.
template <class Skip>
double weightedLimit(const std::vector<double>& value, const std::vector<double>& weight,
                     const std::vector<int>& order, bool fromSmallest, double cut, Skip skip) {
    const int count = static_cast<int>(order.size());
    const auto at = [&](int j) { return order[fromSmallest ? j : count - 1 - j]; };
    const int j = firstPassing(count, at, weight, cut, skip);
    return value[at(j < 0 ? count - 1 : j)];
}

// The weighted 5 % and 95 % points of values without each group in turn: the
// first value, from the smallest and from the largest, at which the running
// sum of the weights left passes kLimitShare of their sum.
void limitsWithout(const std::vector<double>& value, const std::vector<double>& weight,
                   const std::vector<unsigned char>& group, std::array<double, kGroups>& lower,
                   std::array<double, kGroups>& upper) {
    const std::vector<int> order = ascending(value);
    GroupSums total;
    for (std::size_t i = 0; i < value.size(); ++i) total.add(group[i], weight[i]);
    for (int g = 0; g < kGroups; ++g) {
        const auto left = [&](int i) { return group[i] == g; };
        lower[g] = weightedLimit(value, weight, order, true, kLimitShare * total.without(g), left);
        upper[g] = weightedLimit(value, weight, order, false, kLimitShare * total.without(g), left);
    }
}

// The weighted 5 % and 95 % points of all the values, as limitsWithout takes
// them without a group.
std::array<double, 2> limitsOf(const std::vector<double>& value, const std::vector<double>& weight) {
    const std::vector<int> order = ascending(value);
    double total = 0;
    for (double w : weight) total += w;
    const auto all = [](int) { return false; };
    return {weightedLimit(value, weight, order, true, kLimitShare * total, all),
            weightedLimit(value, weight, order, false, kLimitShare * total, all)};
}

}  // namespace

}  // namespace engine::detail

// ------------------------------------------------ the error the warnings take

double POSTERIORMOD::resultError(const SamplingSummary& sample, SampledColumn column) {
    // The weights' tail shape (too few positive weights for one, kNoTailShape,
    // says nothing here): above kInfiniteVarianceTail their variance is
    // infinite and the error estimates run low, so they are taken
    // kUnsureErrorFactor times over.
    const double factor =
        sample.tailShape != kNoTailShape && sample.tailShape > kInfiniteVarianceTail
            ? kUnsureErrorFactor
            : 1.0;
    // Each error the larger of its two estimates: from the weights (the
    // delta method) and from the results without each group of draws, which
    // also sees how far a few heavy weights move a result that is no smooth
    // function of the weighted sums, taken at its lower confidence bound
    // (kJackknifeNoise).
    const double delta =
        column == SampledColumn::MeanQuantile ? sample.meanQuantileError : sample.limitError;
    return factor *
           std::max(delta, sample.columnError[static_cast<int>(column)] / kJackknifeNoise);
}

namespace engine::detail {

// ------------------------------------------------------------ the delta method

// The Monte Carlo standard error of a weighted 5 % point of the sorted
// column (fromLargest: the 95 % point), relative to the point. The share of
// the weight beyond the point, 0.05, is a ratio of weighted sums whose
// variance is about sum w_i^2 (1{beyond} - 0.05)^2 with the weights
// normalised (the delta method, Owen 2013, "Monte Carlo theory, methods and
// examples", section 9.2); the points at 0.05 -+ 2 of its standard errors
// span four standard errors of the limit.
double limitError(const float* sorted, const float* weight, int count, bool fromLargest) {
    const float cut = kLimitShare32;
    const auto at = [&](int j) { return fromLargest ? j : count - 1 - j; };
    const int found = firstPassing(count, at, weight, cut);
    const int limitAt = found < 0 ? count - 1 : found;
    double variance = 0;
    for (int j = 0; j < count; ++j) {
        const double beyond = (j <= limitAt ? 1.0 : 0.0) - cut;
        const double w = weight[at(j)];
        variance += w * w * beyond * beyond;
    }
    const double spread = 2.0 * std::sqrt(variance);
    const auto valueAt = [&](double share) {
        const int j = firstPassing(count, at, weight, share);
        return static_cast<double>(sorted[at(j < 0 ? count - 1 : j)]);
    };
    const double limit = sorted[at(limitAt)];
    if (!(limit != 0)) return 0.0;
    const double nearer = valueAt(std::max(0.0, cut - spread)), farther = valueAt(cut + spread);
    return std::fabs(nearer - farther) / 4.0 / std::fabs(limit);
}

// The Monte Carlo standard error of the 1-in-100 flood at the posterior mean,
// relative to it: the mean's error, sum w_i^2 (x_i - mean)(x_i - mean)' with
// the weights normalised (the delta method for a ratio of weighted sums),
// carried to the flood by its gradient at the mean (central differences of a
// hundredth of each parameter's posterior standard deviation).
double meanQuantileError(const SamplingRun& run) {
    const int n = run.n;
    const auto& mean = POSTERIORMOD::PosteriorMean;
    const double* sigma = POSTERIORMOD::posteriorApproximation.covariance.data();
    const double p = 1.0 - 1.0 / POSTERIORMOD::kLimitErrorPeriod;
    double gradient[ld] = {};
    double atMean = 0;
    {
        double theta[ld];
        std::copy_n(mean.begin(), n, theta);
        GET_QUANTILE(n, theta, p, atMean);
    }
    if (!(atMean != 0) || !std::isfinite(atMean)) return 0.0;
    for (int a = 0; a < n; ++a) {
        const double h = 0.01 * std::sqrt(std::max(sigma[a + a * ld], 0.0));
        if (!(h > 0)) continue;
        double up[ld], down[ld];
        std::copy_n(mean.begin(), n, up);
        std::copy_n(mean.begin(), n, down);
        up[a] += h;
        down[a] -= h;
        double qUp = 0, qDown = 0;
        GET_QUANTILE(n, up, p, qUp);
        GET_QUANTILE(n, down, p, qDown);
        gradient[a] = (qUp - qDown) / (2.0 * h);
        if (!std::isfinite(gradient[a])) return 0.0;
    }
    double variance = 0;
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = run.sample(i);
        const double w = c[0] / run.W;
        double d = 0;
        for (int a = 0; a < n; ++a) d += gradient[a] * (c[a + 1] - mean[a]);
        variance += w * w * d * d;
    }
    return std::sqrt(variance) / std::fabs(atMean);
}

// --------------------------------------------- the delete-a-group jackknife

std::vector<unsigned char> drawGroups(const SamplingRun& run, int smallest) {
    std::vector<int> sizes = run.passSizes;
    if (sizes.empty()) sizes.push_back(run.nsample);
    std::vector<unsigned char> group;
    if (run.nsample / kGroups < smallest) return group;
    group.reserve(run.ns());
    for (const int size : sizes)
        for (int i = 0; i < size; ++i)
            group.push_back(static_cast<unsigned char>(static_cast<long long>(i) * kGroups / size));
    return group;
}

// The delete-a-group jackknife's standard error of a result whose value
// without each group is given (Efron and Stein 1981; of groups of draws, Shao
// and Tu 1995, "The jackknife and bootstrap", section 5.2), relative to the
// mean of those values; 0 where that is 0 or a value is not finite.
double jackknifeError(const std::array<double, kGroups>& without) {
    double mean = 0;
    for (double v : without) mean += v / kGroups;
    double sum = 0;
    for (double v : without) sum += (v - mean) * (v - mean);
    const double error = std::sqrt((kGroups - 1.0) / kGroups * sum);
    if (!(mean != 0) || !std::isfinite(error)) return 0.0;
    return error / std::fabs(mean);
}

int limitPeriodColumn(const SamplingRun& run) {
    for (int j = 0; j < run.nq; ++j)
        if (run.returnPeriod[run.periods[j]] == POSTERIORMOD::kLimitErrorPeriod) return j;
    return -1;
}

void quantilesWithout(const SamplingRun& run, const std::vector<unsigned char>& group, int j,
                      RowWithout& row) {
    using C = POSTERIORMOD::SampledColumn;
    constexpr double tinyWeight = std::numeric_limits<double>::min();
    const int n = run.n;
    std::vector<GroupSums> parameter(static_cast<std::size_t>(n));
    GroupSums weight, positive, logSum, logSquares;
    std::vector<double> q(run.ns()), w(run.ns());
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = run.sample(i);
        const int g = group[i];
        weight.add(g, c[0]);
        for (int a = 0; a < n; ++a) parameter[a].add(g, c[0] * c[a + 1]);
        w[i] = c[0];
        q[i] = c[0] > tinyWeight ? run.perSampleOf(i)[j] : 0.0;
        if (q[i] > 0) {
            const double lq = std::log10(q[i]);
            positive.add(g, c[0]);
            logSum.add(g, c[0] * lq);
            logSquares.add(g, c[0] * lq * lq);
        }
    }
    std::vector<double> quantiles(static_cast<std::size_t>(run.nq));
    for (int g = 0; g < kGroups; ++g) {
        double theta[ld];
        for (int a = 0; a < n; ++a) theta[a] = parameter[a].without(g) / weight.without(g);
        GET_QUANTILES(n, theta, run.quantileTable, quantiles.data());
        row.column[static_cast<int>(C::MeanQuantile)][g] = quantiles[j];
        // Without a positive quantile the log statistics are those of the
        // whole sample's column with none: a mean log of 0 and an sd of 0.
        const bool anyPositive = positive.without(g) > 0;
        const double mean = anyPositive ? logSum.without(g) / positive.without(g) : 0.0;
        row.column[static_cast<int>(C::MeanLog)][g] = std::pow(10.0, mean);
        row.column[static_cast<int>(C::SdLog)][g] =
            anyPositive
                ? std::sqrt(std::max(0.0, logSquares.without(g) / positive.without(g) - mean * mean))
                : 0.0;
    }
    limitsWithout(q, w, group, row.column[static_cast<int>(C::LowerLimit)],
                  row.column[static_cast<int>(C::UpperLimit)]);
}

// The expected AEP and its limits without each group, from each draw's
// probability of the flood at the posterior mean (the probability store,
// before the limits sort it).
void probabilitiesWithout(const SamplingRun& run, const std::vector<unsigned char>& group, int k,
                          RowWithout& row) {
    using C = POSTERIORMOD::SampledColumn;
    GroupSums weight, weighted;
    std::vector<double> aep(run.ns()), w(run.ns());
    const float* p = &run.probabilityStore[static_cast<std::size_t>(k) * run.ns()];
    for (int i = 0; i < run.nsample; ++i) {
        const double wi = run.sample(i)[0];
        weight.add(group[i], wi);
        weighted.add(group[i], wi * p[i]);
        w[i] = wi;
        aep[i] = 1.0 - p[i];
    }
    for (int g = 0; g < kGroups; ++g)
        row.column[static_cast<int>(C::ExpectedAep)][g] =
            1.0 - weighted.without(g) / weight.without(g);
    limitsWithout(aep, w, group, row.column[static_cast<int>(C::LowerAep)],
                  row.column[static_cast<int>(C::UpperAep)]);
}

// The expected probability and its limits are those of the flood at the
// posterior mean, which moves with the sample too: without a group, each
// moves by its slope against the flood (from the rows on either side, the
// floods of 1 in 50 and 1 in 200) times the flood's move without that group.
void carryFloodMove(const SamplingRun& run, int j, RowWithout& row) {
    using C = POSTERIORMOD::SampledColumn;
    if (j < 1 || j + 1 >= run.nq) return;
    const auto& col = POSTERIORMOD::returnPeriodColumns;
    const int k = run.periods[j], below = run.periods[j - 1], above = run.periods[j + 1];
    const double span = col.QuantileAtPosteriorMean[above] - col.QuantileAtPosteriorMean[below];
    if (!(span > 0)) return;
    const auto slope = [&](const POSTERIORMOD::PeriodColumn& p) {
        return (p[above] - p[below]) / span;
    };
    const auto carry = [&](C c, double s) {
        for (int g = 0; g < kGroups; ++g)
            row.column[static_cast<int>(c)][g] -=
                s *
                (row.column[static_cast<int>(C::MeanQuantile)][g] - col.QuantileAtPosteriorMean[k]);
    };
    carry(C::ExpectedAep, slope(col.ExpectedProbability));
    if (!run.limitsWanted) return;
    carry(C::LowerAep, slope(col.ProbabilityLimits[1]));
    carry(C::UpperAep, slope(col.ProbabilityLimits[0]));
}

// ------------------------------------------- results without the soft ranges

// The soft ranges are penalties on the log-posterior, so the sample already
// holds the draws they damp: each weight times e^penalty is the draw's
// weight under the posterior without them, and the results of those weights
// are the posterior's without the ranges (Back Creek times 1e-7 as
// log-Pearson III: its 1-in-100 flood at the posterior mean and limits moved
// -25.4, -16.3 and -38.9 %, and -25.0, -16.8 and -39.9 % integrated on a grid
// with the ranges and without, tools/reference/posterior_grid.py). Every
// draw's penalty comes out, each by its own size, so that a penalty too small
// to matter moves its draw's weight as little. Each move is paired with its
// error: both weightings are worked out again without each group of draws
// (of any size: a sample of fewer than ten draws gets no error). The 1-in-100
// flood at the posterior mean and its limits from the draws' quantiles
// (perSample, before the probabilities take its place).
SoftRangeMoves softRangeMoves(const SamplingRun& run, int j) {
    using C = POSTERIORMOD::SampledColumn;
    constexpr double tinyWeight = std::numeric_limits<double>::min();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    SoftRangeMoves found;
    found.move.fill(0.0);
    found.moveError.fill(infinity);
    // The weights without the penalties, relative to the largest of them in
    // logarithms, as e^penalty passes the range of a double far out.
    std::vector<double> logFree(run.ns(), -infinity), penalty(run.ns(), 0.0);
    double largest = -infinity;
    bool penalised = false;
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = run.sample(i);
        if (!(c[0] > tinyWeight)) continue;
        for (const SoftRangeBreach& b : softRangeBreaches(c + 1)) penalty[i] += b.penalty;
        penalised = penalised || penalty[i] > 0;
        logFree[i] = std::log(c[0]) + penalty[i];
        largest = std::max(largest, logFree[i]);
    }
    if (!penalised || !std::isfinite(largest)) return found;
    std::vector<double> w(run.ns(), 0.0), v(run.ns(), 0.0), q(run.ns(), 0.0);
    double sum = 0;
    int counted = 0;
    for (int i = 0; i < run.nsample; ++i) {
        const double* c = run.sample(i);
        if (!(c[0] > tinyWeight)) continue;
        w[i] = c[0];
        v[i] = std::exp(logFree[i] - largest);
        q[i] = run.perSampleOf(i)[j];
        sum += v[i];
        ++counted;
    }
    // e^penalty grows as e^(10 d^2): a draw far beyond an end can take all of
    // the weight, and the moves then follow the few such draws a sample
    // happens to hold. No weight is taken above the mean weight times the
    // square root of the draws that count (truncated importance sampling,
    // Ionides 2008, "Truncated importance sampling", J. Comp. Graph. Stat.
    // 17(2), 295-311, whose error falls with the draws where the weights'
    // variance is infinite). Over 20 samples of lp3_negative_floods.nvd, whose
    // flood at the posterior mean moves about -12 %, the move ran from -7 to
    // -69 % without the cap and warned on 10; with it, -6 to -31 %, and all
    // 20 warn. Back Creek's moves above are those with the cap.
    const double cap = sum / counted * std::sqrt(static_cast<double>(counted));
    for (double& weight : v) weight = std::min(weight, cap);
    // The end whose penalties took the most weight, for the warning to name.
    constexpr int ends = 2 * 4;  // two ends of each SoftRangeParameter
    std::array<double, ends> taken{}, end{};
    for (int i = 0; i < run.nsample; ++i) {
        if (!(penalty[i] > 0) || !(w[i] > 0)) continue;
        for (const SoftRangeBreach& b : softRangeBreaches(run.sample(i) + 1)) {
            const bool below = b.value < b.lo;
            const int at = 2 * static_cast<int>(b.parameter) + (below ? 1 : 0);
            taken[at] += v[i] * -std::expm1(-b.penalty);
            end[at] = below ? b.lo : b.hi;
        }
    }
    const int at = static_cast<int>(std::max_element(taken.begin(), taken.end()) - taken.begin());
    found.parameter = at / 2;
    found.below = at % 2 == 1;
    found.end = end[at];

    // The flood at the posterior mean of each weighting, of all the draws
    // (at kGroups) and without each group.
    const int n = run.n;
    const std::vector<unsigned char> group = drawGroups(run, 1);
    const bool grouped = !group.empty();
    std::array<std::array<double, kGroups + 1>, 2> mean{};
    std::vector<double> quantiles(static_cast<std::size_t>(run.nq));
    for (int f = 0; f < 2; ++f) {
        const std::vector<double>& weight = f == 0 ? w : v;
        GroupSums total;
        std::vector<GroupSums> parameter(static_cast<std::size_t>(n));
        for (int i = 0; i < run.nsample; ++i) {
            const int g = grouped ? group[i] : 0;
            total.add(g, weight[i]);
            for (int a = 0; a < n; ++a) parameter[a].add(g, weight[i] * run.sample(i)[a + 1]);
        }
        for (int g = grouped ? 0 : kGroups; g <= kGroups; ++g) {
            double theta[ld];
            for (int a = 0; a < n; ++a)
                theta[a] = g == kGroups ? parameter[a].whole / total.whole
                                        : parameter[a].without(g) / total.without(g);
            GET_QUANTILES(n, theta, run.quantileTable, quantiles.data());
            mean[f][g] = quantiles[j];
        }
    }
    const std::array<double, 2> withRanges = limitsOf(q, w), without = limitsOf(q, v);
    const auto move = [](double from, double to) {
        return from != 0 && std::isfinite(from) && std::isfinite(to) ? (to - from) / std::fabs(from)
                                                                     : 0.0;
    };
    const int mq = static_cast<int>(C::MeanQuantile), lo = static_cast<int>(C::LowerLimit),
              up = static_cast<int>(C::UpperLimit);
    found.move[mq] = move(mean[0][kGroups], mean[1][kGroups]);
    found.move[lo] = move(withRanges[0], without[0]);
    found.move[up] = move(withRanges[1], without[1]);
    if (!grouped) return found;
    std::array<std::array<double, kGroups>, 2> lower{}, upper{};
    limitsWithout(q, w, group, lower[0], upper[0]);
    limitsWithout(q, v, group, lower[1], upper[1]);
    const auto pairedError = [&](const auto& from, const auto& to) {
        std::array<double, kGroups> moved{};
        double average = 0;
        for (int g = 0; g < kGroups; ++g) {
            moved[g] = move(from[g], to[g]);
            average += moved[g] / kGroups;
        }
        double sum = 0;
        for (double m : moved) sum += (m - average) * (m - average);
        const double error = std::sqrt((kGroups - 1.0) / kGroups * sum);
        return std::isfinite(error) ? error : infinity;
    };
    found.moveError[mq] = pairedError(mean[0], mean[1]);
    found.moveError[lo] = pairedError(lower[0], lower[1]);
    found.moveError[up] = pairedError(upper[0], upper[1]);
    return found;
}

}  // namespace engine::detail
