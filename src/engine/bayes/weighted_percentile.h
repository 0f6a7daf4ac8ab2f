// The weighted percentile scan that places the 90 % limits of the sampled
// results (importance_sampling.cpp) and that their Monte Carlo errors
// (monte_carlo_errors.cpp) take again.
#pragma once

namespace engine::detail {

// The share of the weight beyond each of the 90 % limits.
inline constexpr double kLimitShare = 0.05;
// The 32-bit limits' running sums pass it in 32 bits.
inline constexpr float kLimitShare32 = static_cast<float>(kLimitShare);

// The first of count positions, visited in the order at(j) gives, at which
// the running sum of their weights, taken in Sum, passes cut; the positions
// that skip(i) leaves out count for nothing. The j at which it passes, or -1
// when no running sum passes it.
template <class Sum, class At, class Weights, class Skip>
int firstPassing(int count, At at, const Weights& weight, Sum cut, Skip skip) {
    Sum running = 0;
    for (int j = 0; j < count; ++j) {
        const int i = at(j);
        if (skip(i)) continue;
        running += weight[i];
        if (running > cut) return j;
    }
    return -1;
}

template <class Sum, class At, class Weights>
int firstPassing(int count, At at, const Weights& weight, Sum cut) {
    return firstPassing(count, at, weight, cut, [](int) { return false; });
}

// The position in a column sorted descending at which the 32-bit running sum
// of the normalised weights first passes kLimitShare, counted from the
// largest value (fromLargest) or the smallest; -1 when no running sum passes
// it.
inline int passingCut(const float* weight, int count, bool fromLargest) {
    const auto at = [&](int j) { return fromLargest ? j : count - 1 - j; };
    const int j = firstPassing(count, at, weight, kLimitShare32);
    return j < 0 ? -1 : at(j);
}

}  // namespace engine::detail
