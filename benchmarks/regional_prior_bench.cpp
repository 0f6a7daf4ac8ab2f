// The conversion of a regional log-Pearson III prior to a GEV prior: 10000
// draws of 10000 flows each, as the prior editor's import runs it, on all the
// engine's threads and on one; and a reduced size for the speed-up.
//   build/bin/regional_prior_bench
// The prior is the hand-made report of tests/app/data/arr_rffe_report.txt: a
// skew of ln flow of -0.352 (standard deviation 0.085), so nearly every
// quantile is the gamma inverse's search rather than its large-shape form, as
// for the regional skews of most sites.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "engine/regional_prior_conversion.h"
#include "engine/random_numbers.h"
#include "engine/shared_work.h"

namespace {

void convertFixturePrior(benchmark::State& state) {
    const int draws = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const int saved = engine::detail::samplingThreads;
    engine::detail::samplingThreads = threads;
    for (auto _ : state) {
        std::array<double, 3> mean{3.812, 1.105, -0.352};
        engine::Matrix3 matrix{{{0.512, 0, 0}, {-0.330, 0.078, 0}, {0.155, -0.290, 0.085}}};
        engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
        std::string message;
        if (engine::convertRegionalPriorToGev(mean, matrix, draws, 10000, message) != 0)
            state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(mean);
    }
    state.counters["threads"] = engine::detail::sharedWorkThreads();
    engine::detail::samplingThreads = saved;
}
// Threads 0: one per core, at most eight, as the program runs it.
BENCHMARK(convertFixturePrior)
    ->Args({10000, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
