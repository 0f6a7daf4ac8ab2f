// The two inference paths of RUNBAYESNIVRA and what a call hands them beside
// NIVRAINCMOD::analysisData.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine_run {

struct RunRequest {
    // Output names as the system writes them (open through textio::hostPath):
    // the caller's, or the method's default from NIVRAFILENAMES::EngineOutputFiles.
    std::string reportFileName;
    std::string sampleFileName;
    int sampleCount = 20000;  // importance samples or bootstrap replicates
    // Whether the caller gave the count: the program's windows do, from the
    // General page; a batch fit takes the program's own.
    bool sampleCountGiven = false;
    double maxReturnPeriod = 100000.0;
    std::string dataFileName;         // its first 60 characters, for the report
    std::string dataFileNameAsGiven;  // whole, for the input echo
};

// The names and counts of one call, for the method the data file chose
// (inference method 2 LH-moments, any other value Bayesian).
RunRequest makeRunRequest(int inferenceMethod, const std::string& dataFileName,
                          double maxReturnPeriod, const std::optional<std::string>& reportFileName,
                          const std::optional<std::string>& sampleFileName,
                          const std::optional<int>& sampleCount);

void runLhMomentPath(const RunRequest& request, int& errorStatus, std::string& message);

void runBayesianPath(const RunRequest& request, bool& reportDone, bool& samplingDone,
                     int& errorStatus, std::string& message);

// Put the module records a path writes back to their state at start-up: the
// Bayesian path's (search, shuffled complex evolution, posterior, report) and
// all of them (the data, the model parameters, both paths'), as a test starts.
void resetBayesianState();
void resetRunState();

// Restarts the random stream at the pair every call starts from, so that
// fitting one data file twice gives the same numbers.
void reseedRandomStream();

// The replicate a call fits, for measuring the Monte Carlo error of its
// results (tools/fit_outputs): replicate r starts r times 2^40 values further
// down the stream, beyond any stretch a fit draws. 0, the program's own, in
// every fit of the program.
extern std::uint64_t replicate;

}  // namespace engine_run
