// The LH-moment fit with its bootstrap, and the low-outlier test.
//   build/bin/lh_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/constants.h"
#include "engine/grubbs_beck.h"
#include "engine/lh_moments.h"
#include "engine/random_numbers.h"
#include "engine/statistical_functions.h"

namespace {

// 50 annual maxima of a GEV (tau 800, a 400, k -0.15) at the Cunnane
// plotting positions: a realistic record length and skew.
std::vector<double> gevFlows(int n) {
    std::vector<double> flows;
    for (int i = 1; i <= n; ++i) {
        const double p = (i - 0.4) / (n + 0.2);
        flows.push_back(800.0 + 400.0 / -0.15 * (1.0 - std::pow(-std::log(p), -0.15)));
    }
    return flows;
}

void gevFitShiftScan20000Replicates(benchmark::State& state) {
    GETCONSTANTS();
    const auto flows = gevFlows(50);
    const auto folder = std::filesystem::temp_directory_path();
    const std::string report = (folder / "lh_bench_report.txt").string();
    const std::string sample = (folder / "lh_bench_pars.txt").string();
    for (auto _ : state) {
        engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
        int status = 0;
        std::string message;
        FITLHMOMENTS(4, flows, 50, -1, "Benchmark", "GEV, shift chosen", 20000, report, sample,
                     status, message);
        if (status != 0) state.SkipWithError(message.c_str());
    }
}
BENCHMARK(gevFitShiftScan20000Replicates)->Unit(benchmark::kMillisecond);

void lowOutlierTest1100Flows(benchmark::State& state) {
    // Log-normal flows at plotting positions with the ten smallest pushed far
    // down, so both sweeps have work to do.
    std::vector<double> flows;
    for (int i = 1; i <= 1100; ++i) {
        int fault = 0;
        flows.push_back(std::exp(5.0 + 0.8 * PPND((i - 0.375) / 1100.25, fault)));
    }
    for (int i = 0; i < 10; ++i) flows[i] *= 0.01;
    for (auto _ : state) {
        int count = 0;
        double threshold = 0.0;
        MULTIPLEGRUBBSBECKTESTMOD::MGRUBSBECKTEST(10.0, 0.5, flows, 1100, 0.0, 50.0, count,
                                                  threshold);
        benchmark::DoNotOptimize(count);
        state.counters["count"] = count;
    }
}
BENCHMARK(lowOutlierTest1100Flows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
