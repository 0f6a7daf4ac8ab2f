// What the results part of the Bayesian report shows, worked out before a
// line of it is written: REPORT computes a ReportTables from its request,
// then the writer formats the two and changes nothing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/constants.h"
#include "engine/posterior_state.h"

namespace BAYESREPORTMOD::detail {

// REPORT's inputs apart from the stream and its in-out arguments.
struct ReportRequest {
    bool searchSuccess = false;
    int npar = 0;
    const double* mode = nullptr;
    const double* initial = nullptr;
    int iterations = 0;
    double minimumObjective = 0;
    int terminationCode = 0;
    int inversionStatus = 0;
    const double* posteriorMean = nullptr;
    double proposalScale = 0;
    double mixtureWeight = 0;
    bool skip = false;
    int samplingLevel = 0;
    int sampleCount = 0;
    bool expectedQuantileSwitch = false;
    bool samplingDone = false;
    double maxReturnPeriod = 0;
    std::string dataFileName;  // the first 60 characters, for the verbose header
    // The last log-posterior evaluation before the report was infeasible.
    bool penalties = false;
    // How the importance sample came about, where samplingDone.
    POSTERIORMOD::SamplingSummary sample;
};

// What the run's records hold that the report shows, taken once.
struct ReportRun {
    bool verbose = false;  // VerboseReportFormat
    std::string title1, title2;
    int model = 0;
    std::string modelName;  // 30 characters, from the model table
    int searchMethod = 0;
    bool logNormalErrorModel = true;
    // The search box of the global search.
    std::array<double, CONSTANTSMOD::npx> lowerBound{}, upperBound{};
    double zeroFlowThreshold = 0;
    int zeroCount = 0;
    bool zeroFlow = false;  // the zero-flow parameter is modelled
};

// One row of the quantile table, for each standard return period.
struct QuantileRow {
    double period = 0;
    double quantile = 0;  // at the parameters the table is for
    bool shown = false;   // a positive quantile within the largest period asked
    // First-order (delta-method) standard error; 0 after sampling.
    double standardError = 0;
    // The 90 % limits: first-order, or from the sampling.
    double lower = 0, upper = 0;
    // After sampling: the mean and standard deviation of log10 of the quantile.
    double meanLog10 = 0, sdLog10 = 0;
};

// A row of the expected-quantile table.
struct ExpectedQuantileRow {
    double period = 0;
    double expected = 0, standardError = 0, cv = 0;
};

// A row of the expected-probability table: a flood, its expected exceedance
// probability's complement and the return periods of it and its limits.
struct ExpectedProbabilityRow {
    double flood = 0;
    double probability = 0;
    double period = 0, lowerPeriod = 0, upperPeriod = 0;
};

// A design flood of the Monte Carlo expected-probability distribution.
struct DesignFloodRow {
    double period = 0;
    double flood = 0;
};

struct ReportTables {
    ReportRun run;
    // Row labels of the model's parameters, in search-vector order.
    std::array<std::string, 3> parameterNames{};
    bool hessianComputed = false;  // the Hessian as handed in
    bool limitsAvailable = false;  // and inverted: limits can be had
    bool skewWarning = false;      // verbose log-Pearson III with |skew| > 2
    // After sampling: the posterior standard deviations and correlations
    // (row k, columns 0..k-1) of the weighted sample.
    std::array<double, CONSTANTSMOD::npx> posteriorSd{};
    std::array<std::array<double, CONSTANTSMOD::npx>, CONSTANTSMOD::npx> correlation{};
    // The parameters of the quantiles and the bound line: the posterior
    // mean after sampling, else the most probable.
    std::array<double, CONSTANTSMOD::npx> theta{};
    std::array<QuantileRow, POSTERIORMOD::periodCount> quantileRows{};
    // Sampling levels 1 and 2: the expected quantiles and probabilities.
    std::vector<ExpectedQuantileRow> expectedQuantiles;
    std::vector<ExpectedProbabilityRow> expectedProbabilities;
    // Sampling level 4: the design floods, when their drawing was not cancelled.
    bool designFloodsDrawn = false;
    std::vector<DesignFloodRow> designFloods;
};

// The tables of one report. Sets the skew warning's status and message,
// hessianFlag to whether limits can be had, and the result columns the
// report has always filled (the quantiles, first-order limits, design floods
// and the expected probabilities of sampling level 4). The design floods of
// sampling level 4 draw from the random stream.
ReportTables computeReportTables(const ReportRequest& request, bool& hessianFlag, int& errorStatus,
                                 std::string& message);

}  // namespace BAYESREPORTMOD::detail
