// Whole Bayesian fits, from the data file to the written report and sample
// file, with 20000 importance samples on 50 flows: GEV and log-Pearson III,
// each without and with one rating-error group (CV 0.1 on every flow).
//   build/bin/bayes_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/run_bayes_nivra.h"
#include "textio/fixed_format.h"

namespace {

// A version-310 data file: 50 flows at the plotting positions (i - 0.4)/50.2
// of a GEV with location 300, scale 90 and shape 0.1, quasi-Newton search, no
// prior.
std::string writeDataFile(int model, bool ratingGroup) {
    const auto dir = std::filesystem::temp_directory_path() / "nivra_bayes_bench";
    std::filesystem::create_directories(dir);
    const std::string name =
        (dir / ("model" + std::to_string(model) + (ratingGroup ? "_cv" : "") + ".nvd")).string();
    std::ofstream out(name);
    using textio::writeRecord;
    writeRecord(out, "('NIVRA data file',I5)", {310});
    writeRecord(out, "(A70)", {"Benchmark data"});
    writeRecord(out, "(A70)", {"50 flows"});
    writeRecord(out, "(2I5,E15.7,3I5,E15.7)", {model, 1, 0.0, 1, 0, 0, 500.0});
    writeRecord(out, "(A20)", {"Peak flow"});
    writeRecord(out, "(A10)", {"m^3/s"});
    if (ratingGroup) {
        writeRecord(out, "(I5)", {2});
        writeRecord(out, "(I5)", {1});
        writeRecord(out, "(2E15.7)", {0.1, 0.0});
    } else {
        writeRecord(out, "(I5)", {0});
    }
    const int n = 50;
    writeRecord(out, "(I5)", {n});
    for (int i = 1; i <= n; ++i) {
        const double p = (i - 0.4) / (n + 0.2);
        const double q = 300.0 + 90.0 * (1.0 - std::pow(-std::log(p), 0.1)) / 0.1;
        const double flow = std::round(q * 10.0) / 10.0;
        if (ratingGroup) {
            writeRecord(out, "(E14.7,3I5)", {flow, 1, 0, 1960 + i});
        } else {
            writeRecord(out, "(E14.7,2I5)", {flow, 0, 1960 + i});
        }
    }
    writeRecord(out, "(I5)", {0});  // censored records
    writeRecord(out, "(I5)", {0});  // prior model: none
    const int counts[5] = {2, 3, 2, 3, 3};
    for (int count : counts) {
        for (int k = 0; k < count; ++k) out << textio::fieldE(1.0, 15, 7);
        out << '\n';
        for (int k = 0; k < count; ++k) {
            for (int j = 0; j < k; ++j) out << textio::fieldE(0.0, 15, 7);
            out << textio::fieldE(1e8, 15, 7) << '\n';
        }
    }
    return name;
}

void wholeFit(benchmark::State& state, int model, bool ratingGroup) {
    const std::string data = writeDataFile(model, ratingGroup);
    const std::string report = data + "_out.txt", samples = data + "_pars.txt";
    for (auto _ : state) {
        int status = 0;
        bool reportDone = false, samplingDone = false;
        std::string message;
        RUNBAYESNIVRA(data, 100000.0, status, reportDone, samplingDone, message, report, samples,
                      20000);
        if (status != 0) state.SkipWithError(message.c_str());
    }
}

BENCHMARK_CAPTURE(wholeFit, Gev, 4, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeFit, LogPearson3, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeFit, GevOneRatingGroup, 4, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeFit, LogPearson3OneRatingGroup, 2, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
