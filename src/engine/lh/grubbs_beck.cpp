// Multiple Grubbs-Beck low-outlier test (Cohn et al., 2013, "A generalized
// Grubbs-Beck test statistic for detecting multiple potentially influential
// low outliers in flood series", Water Resources Research 49).
//
// Data sheet
//   Statistic of the k-th smallest of m log flows: its distance from the mean
//   of the m - k larger ones in their standard deviations. An outward sweep
//   (from the largest k examined down) and an inward sweep (from k = 1 up)
//   decide; the count is the larger of the two.
//   At most k0 = min(nint(m maxPercent / 100), m - 2) flows are examined: the
//   probability needs at least two larger flows, so series of 2 or 3 flows
//   and percentages near or above 100 stay inside the statistic's domain.
//   Each k's probability is worked out at most once, and those the sweeps
//   will look at are worked out on the engine's threads before the sweeps
//   decide in their order; the count and threshold are those of one thread.
//   Most decisions need only the estimate of the probability with its margin
//   (low_outlier_probability.cpp); the rest take the exact sum.
//   Larger flows that are all equal have no spread: a smaller flow then lies
//   infinitely far below them (always an outlier) and an equal one at 0.
//   No failure is reported: flows at or below the zero threshold are left out.
#include "engine/grubbs_beck.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/random_numbers.h"
#include "engine/shared_work.h"
#include "engine/statistical_functions.h"
#include "shell_sort.h"

namespace MULTIPLEGRUBBSBECKTESTMOD {

namespace detail {

// w(k) of y[0..m-1], sorted descending, for 1 <= k <= m - 2.
double lowOutlierStatistic(const std::vector<double>& y, int m, int k) {
    const int larger = m - k;
    const double candidate = y[m - k];
    if (y[0] == y[larger - 1]) {
        if (candidate < y[0]) return -std::numeric_limits<double>::infinity();
        return 0.0;
    }
    double sum = 0.0;
    for (int j = 0; j < larger; ++j) sum += y[j];
    const double mean = sum / larger;
    double squares = 0.0;
    for (int j = 0; j < larger; ++j) squares += (y[j] - mean) * (y[j] - mean);
    const double s = std::sqrt(squares / (larger - 1));
    return (candidate - mean) / s;
}

}  // namespace detail

void MGRUBSBECKTEST(double alphaIn, double alphaOut, std::span<const double> flows, int n,
                    double zeroThreshold, double maxPercent, int& count, double& threshold) {
    const int used = std::clamp(n, 0, static_cast<int>(flows.size()));
    std::vector<double> y;
    y.reserve(used);
    for (int i = 0; i < used; ++i) {
        if (flows[i] > zeroThreshold) y.push_back(std::log(std::max(flows[i], 1e-4)));
    }
    const int m = static_cast<int>(y.size());
    RSISORT(y.data(), m);

    count = 0;
    threshold = -1.0;
    const int k0 = std::min(static_cast<int>(std::round(m * maxPercent / 100.0)), m - 2);
    if (k0 <= 0) return;

    std::vector<double> w(k0 + 1);
    for (int k = 1; k <= k0; ++k) w[k] = detail::lowOutlierStatistic(y, m, k);

    // ISOUTLIER's decision for each k from its probability, worked out once:
    // the estimate where its margin decides, else the exact sum (k0 <= m - 2
    // leaves every k two larger flows). A statistic below -5 is an outlier
    // without either.
    struct Probability {
        bool estimated = false, exact = false;
        detail::LowOutlierEstimate estimate;
        double value = 0.0;
    };
    std::vector<Probability> probability(k0 + 1);
    auto isOutlier = [&](int k, double alpha) {
        if (w[k] < -5.0) return true;
        Probability& p = probability[k];
        if (!p.estimated) {
            p.estimate = detail::lowOutlierEstimate(w[k], k, m);
            p.estimated = true;
        }
        const double cut = 0.01 * alpha;
        if (const auto decided = p.estimate.below(cut)) return *decided;
        if (!p.exact) {
            p.value = detail::lowOutlierProbability(w[k], k, m);
            p.exact = true;
        }
        return p.value < cut;
    };

    // The decisions each sweep looks at, worked out side by side in the
    // sweep's order beforehand: the outward sweep's down to its first outlier,
    // the inward sweep's up to its first other flow. A thread skips a k the
    // sweep will not reach, given what is known so far.
    const int threads = engine::detail::sharedWorkThreads();
    std::atomic<int> outwardFound{0};
    engine::detail::shareItems(k0, 1, threads, [&](int item, int) {
        const int k = k0 - item;
        if (k < outwardFound.load() || !isOutlier(k, alphaOut)) return;
        int found = outwardFound.load();
        while (k > found && !outwardFound.compare_exchange_weak(found, k)) {
        }
    });
    std::atomic<int> inwardEnd{k0 + 1};
    engine::detail::shareItems(k0, 1, threads, [&](int item, int) {
        const int k = item + 1;
        if (k > inwardEnd.load() || isOutlier(k, alphaIn)) return;
        int end = inwardEnd.load();
        while (k < end && !inwardEnd.compare_exchange_weak(end, k)) {
        }
    });

    // The sweeps decide in their order, as on one thread.
    int kOut = 0;
    for (int k = k0; k >= 1; --k) {
        if (isOutlier(k, alphaOut)) {
            kOut = k;
            break;
        }
    }
    int kIn = 0;
    for (int k = 1; k <= k0; ++k) {
        if (!isOutlier(k, alphaIn)) break;
        kIn = k;
    }
    count = std::max(kOut, kIn);
    if (count > 0) threshold = std::exp(y[m - count - 1]) - 0.001;
}

void MONTECARLOGRUBSBECKTEST(const double alpha[2], int n, int kmax, double* critical) {
    constexpr int simulations = 10000;
    const int kLast = std::min(kmax, n - 2);
    std::vector<double> y(n);
    std::vector<std::vector<double>> w(std::max(kLast, 0), std::vector<double>(simulations));
    for (int s = 0; s < simulations; ++s) {
        for (int i = 0; i < n; ++i) {
            int fault = 0;
            y[i] = PPND(UNIRAN(), fault);
        }
        RSISORT(y.data(), n);
        for (int k = 1; k <= kLast; ++k) w[k - 1][s] = detail::lowOutlierStatistic(y, n, k);
    }
    for (int k = 1; k <= kLast; ++k) {
        RSISORT(w[k - 1].data(), simulations);
        for (int j = 0; j < 2; ++j) {
            const int position = simulations - static_cast<int>(std::round(0.01 * 9999 * alpha[j]));
            critical[(k - 1) * 2 + j] = w[k - 1][position - 1];
        }
    }
}

}  // namespace MULTIPLEGRUBBSBECKTESTMOD

void RSISORT(double* x, int n) {
    engine::detail::shellSort(x, n, true);
}
