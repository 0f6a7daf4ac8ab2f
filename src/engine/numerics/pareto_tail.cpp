// The generalised Pareto shape of the largest importance weights; see
// pareto_tail.h.
#include "engine/pareto_tail.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

double POSTERIORMOD::paretoTailShape(const double* weight, int size, std::size_t stride) {
    int count = 0;
    for (int i = 0; i < size; ++i)
        if (weight[i * stride] > 0) ++count;
    const int n =
        static_cast<int>(std::min(0.2 * count, 3.0 * std::sqrt(static_cast<double>(count))));
    if (n < 5) return kNoTailShape;
    // The n + 1 largest, ascending, kept in a heap of that size as the
    // weights pass: a few thousand at most, where the weights may be millions.
    std::vector<double> weights;
    weights.reserve(static_cast<std::size_t>(n) + 1);
    const auto larger = std::greater<double>();
    for (int i = 0; i < size; ++i) {
        const double w = weight[i * stride];
        if (!(w > 0)) continue;
        if (static_cast<int>(weights.size()) <= n) {
            weights.push_back(w);
            std::push_heap(weights.begin(), weights.end(), larger);
        } else if (w > weights.front()) {
            std::pop_heap(weights.begin(), weights.end(), larger);
            weights.back() = w;
            std::push_heap(weights.begin(), weights.end(), larger);
        }
    }
    std::sort(weights.begin(), weights.end());
    count = n + 1;
    // The exceedances over the (n + 1)-th largest weight, ascending, taken
    // relative to the largest: the shape does not depend on the scale, and
    // the weights' own scale follows the units of the flows.
    const double largest = weights[count - 1];
    const double threshold = weights[count - n - 1];
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = (weights[count - n + i] - threshold) / largest;

    // Zhang and Stephens: a grid of m values of theta = -k / sigma, each
    // weighted by its profile likelihood; theta is their weighted mean.
    const int m = 30 + static_cast<int>(std::sqrt(static_cast<double>(n)));
    // The largest weights all equal (the proposal matching the posterior
    // there): a tail that does not run out.
    const double quartile = x[static_cast<int>(n / 4.0 + 0.5) - 1];
    if (!(quartile > 0)) return 0.0;
    std::vector<double> theta(m), logLikelihood(m);
    for (int j = 0; j < m; ++j) {
        theta[j] = 1.0 / x[n - 1] + (1.0 - std::sqrt(m / (j + 0.5))) / (3.0 * quartile);
        double meanLog = 0;
        for (double v : x) meanLog += std::log1p(-theta[j] * v);
        meanLog /= n;
        logLikelihood[j] = n * (std::log(-theta[j] / meanLog) - meanLog - 1.0);
    }
    // The grid's weights are its likelihoods normalised, taken relative to
    // the largest, as the likelihoods pass the range of a double.
    const double largestLog = *std::max_element(logLikelihood.begin(), logLikelihood.end());
    double total = 0, thetaHat = 0;
    for (int j = 0; j < m; ++j) {
        const double weight = std::exp(logLikelihood[j] - largestLog);
        total += weight;
        thetaHat += theta[j] * weight;
    }
    thetaHat /= total;
    double k = 0;
    for (double v : x) k += std::log1p(-thetaHat * v);
    k /= n;
    // The weakly informative prior: 10 pseudo-observations at 0.5.
    return (n * k + 10.0 * 0.5) / (n + 10.0);
}
