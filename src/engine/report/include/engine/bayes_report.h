// The results part of the Bayesian report: model, search and convergence,
// zero-flow lines, posterior moments, the distribution's bound, the quantile
// table with its 90 % limits and the expected-probability table.
//
// The front end reads the two quantile tables back by their header lines,
// the two records after them and the blank record that ends them; their
// layouts are fixed character for character.
#pragma once

#include <ostream>
#include <string>

#include "engine/posterior_state.h"

namespace BAYESREPORTMOD {

// The first 60 characters of the data file's name, for the verbose header;
// set by the run before REPORT.
extern std::string& reportDataFileName;
// Puts reportDataFileName back to its state at start-up.
void resetReportState();
// Row label of the zero-flow parameter, in the words of the zero-flow lines.
inline constexpr const char* kZeroFlowParameterName = "loge(P/(1-P)) zero flow";

inline constexpr const char* kPosteriorQuantileHeader =
    "  AEP 1 in Y    Exp parameter     Monte Carlo 90% quantile Mean(log10(q)) Stdev(log10(q))";
inline constexpr const char* kExpectedProbabilityHeader =
    "      Flood        Expected    <------------AEP------------>";

}  // namespace BAYESREPORTMOD

// Inputs in the order of the run sequence; see the report's layout in the
// source. hessianFlag and errorStatus/message are in and out. After them what
// the run found that the report prints: penalties, whether the last
// log-posterior evaluation before the report was infeasible (GET_LIKE's
// PenaltyFlag; after sampling, the sample's last draw), and sample, how the
// importance sample came about (read where samplingDone).
void REPORT(std::ostream& out, bool searchSuccess, int npar, const double* mode,
            const double* initial, int iterations, double minimumObjective, int terminationCode,
            bool& hessianFlag, int inversionStatus, const double* posteriorMean,
            double proposalScale, double mixtureWeight, bool skip, int samplingLevel,
            int sampleCount, bool expectedQuantileSwitch, bool samplingDone, double maxReturnPeriod,
            int& errorStatus, std::string& message, bool penalties,
            const POSTERIORMOD::SamplingSummary& sample);

// The bound line of the fitted distribution at the parameters theta.
void REPORTBOUNDS(std::ostream& out, int npar, const double* theta);
