// The engine's share of the batch fits that program_bench times as whole
// processes: RUNBAYESNIVRA in this process on the same data files, from the
// data file to the written report and sample file.
//   Bayesian GEV fit, 48 flows, quasi-Newton search, 20000 samples
//   Bayesian log-Pearson III fit of the shipped Back Creek example (56 peaks,
//     four censored records, global search), 20000 samples
//   LH-moment GEV fit, 48 flows, shift chosen, 20000 bootstrap replicates
//   build/bin/batch_fits_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/run_bayes_nivra.h"
#include "gev_series.h"

namespace {

namespace fs = std::filesystem;

fs::path scratchFolder() {
    const auto dir = fs::temp_directory_path() / "nivra_batch_fits_bench";
    fs::create_directories(dir);
    return dir;
}

// 0 the Bayesian GEV fit, 1 the Bayesian log-Pearson III fit, 2 the LH fit.
std::string dataFile(int fit) {
    if (fit == 1) return NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd";
    const fs::path name = scratchFolder() / (fit == 2 ? "gev_lh.nvd" : "gev_bayes.nvd");
    writeGevDataFile(name, fit == 2 ? 2 : 1);
    return name.string();
}

void inProcess(benchmark::State& state, int fit) {
    const std::string data = dataFile(fit);
    const std::string report = (scratchFolder() / "report.txt").string();
    const std::string samples = (scratchFolder() / "pars.txt").string();
    for (auto _ : state) {
        int status = 0;
        bool reportDone = false, samplingDone = false;
        std::string message;
        RUNBAYESNIVRA(data, 100000.0, status, reportDone, samplingDone, message, report, samples);
        if (status != 0) state.SkipWithError(message.c_str());
    }
}

// Helper threads do much of the work: the wall clock is the figure.
BENCHMARK_CAPTURE(inProcess, BayesGev20000Samples, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(inProcess, BayesLogPearson3Historical, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(inProcess, LhGev20000Replicates, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
