// Cost of the five models' quantile and distribution functions. The
// log-Pearson III quantile (GAMDEV's false position) is the hot spot of
// importance sampling: 24 quantiles per sample, 20000 samples by default.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/probability_models.h"

namespace {

struct Case {
    int model;
    std::vector<double> theta;
};

// Typical fitted vectors; log-Pearson III once below shape 100 (incomplete
// gamma and false position) and once above (Wilson-Hilferty).
const Case kCases[] = {
    {1, {4.0, std::log(0.6)}},          {2, {4.0, std::log(0.5), 0.6}},
    {2, {3.0, std::log(0.4), 0.15}},    {3, {100.0, std::log(40.0)}},
    {4, {100.0, std::log(50.0), -0.1}}, {5, {30.0, 0.1, 10.0}},
};

// The 24 standard return periods as non-exceedance probabilities.
std::vector<double> standardProbabilities() {
    GETCONSTANTS();
    std::vector<double> p;
    for (double y : CONSTANTSMOD::returnPeriods) p.push_back(1.0 - 1.0 / y);
    return p;
}

void useCase(const Case& c, std::vector<double>& theta) {
    NIVRAINCMOD::analysisData.model = c.model;
    NIVRAINCMOD::analysisData.zeroCount = 0;
    theta = c.theta;
    bool infeasible = false;
    double penalty = 0.0;
    SETPAR(static_cast<int>(theta.size()), theta.data(), infeasible, penalty);
}

// One iteration: the quantiles of all 24 standard return periods.
void quantiles(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const std::vector<double> ps = standardProbabilities();
    std::vector<double> theta;
    useCase(c, theta);
    for (auto _ : state) {
        for (double p : ps) {
            double q = 0.0;
            GET_QUANTILE(static_cast<int>(theta.size()), theta.data(), p, q);
            benchmark::DoNotOptimize(q);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ps.size()));
}

// One iteration: the distribution function at the same 24 quantiles.
void distributionFunction(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const std::vector<double> ps = standardProbabilities();
    std::vector<double> theta;
    useCase(c, theta);
    std::vector<double> flows;
    for (double p : ps) {
        double q = 0.0;
        GET_QUANTILE(static_cast<int>(theta.size()), theta.data(), p, q);
        flows.push_back(q);
    }
    for (auto _ : state) {
        for (double x : flows) {
            double F = 0.0;
            bool ok = true;
            CDFQ(c.model, x, theta.data(), static_cast<int>(theta.size()), F, ok);
            benchmark::DoNotOptimize(F);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(flows.size()));
}

void caseNames(benchmark::internal::Benchmark* b) {
    b->ArgName("case");
    for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) b->Arg(i);
}

}  // namespace

// case 0 log-normal, 1 log-Pearson III (skew 0.6), 2 log-Pearson III (skew 0.15,
// shape above 100), 3 Gumbel, 4 GEV, 5 generalised Pareto.
BENCHMARK(quantiles)->Apply(caseNames);
BENCHMARK(distributionFunction)->Apply(caseNames);

BENCHMARK_MAIN();
