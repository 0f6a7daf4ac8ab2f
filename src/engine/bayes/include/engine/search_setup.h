// Starting values and the search box of the Bayesian fit: the rating-error
// model check, the zero-flow count, two starting search vectors and, for the
// global search, the box and its settings.
//
// Data sheet
//   Moment starting values (MOMENTS uses the skew index
//   sum d^3 / (sd^3 m (m - 1) (m - 2)), not the usual coefficient);
//   probability-weighted moments for the GEV (Hosking, Wallis and Wood 1985,
//   with plotting positions (j - 0.35)/n); the generalised Pareto from its
//   moment fit GETGPPAR.
//   Fewer than three qualifying values give the small-sample defaults
//   (mean 3, sd 1, skew -0.1); a PWM shape of exactly 0 takes the Gumbel
//   limit (alpha = (2 b1 - b0)/ln 2, xi = b0 - 0.5772157 alpha).
//   Status 1 with "Due to high error CV incremental error model must be
//   log-normal" when a CV above 0.3 meets the normal error model; status 1
//   with "All gauged flows are equal, so no model can be fitted" ("... above
//   zero ..." for the log models) when three or more flows have no spread;
//   status 1 with "The gauged flows, from X to Y, are too small to be fitted:
//   enter them in a smaller unit, so that they are larger numbers, the
//   largest at least 10 above the smallest." when the flows (for the log models, those above
//   zero) are all below engine::SmallestBayesianFlowSize in size
//   (tiny_flows.h), unless three or more are equal.
#pragma once

#include <array>
#include <string>

#include "engine/constants.h"

namespace NIVRACONMOD {

struct GlobalSearchSettings {
    int complexCount = 0;  // 3 npar
    int maxEvaluations = 15000;
    int stoppingLoops = 2;
    double relativeTolerance = 1e-8;
};

// The search data set up before the search: the zero-flow switch (the zero
// count itself lives in AnalysisData), the box and the settings of the
// global search.
struct SearchSetup {
    bool zeroFlow = false;
    std::array<double, CONSTANTSMOD::npx> lowerBound{};
    std::array<double, CONSTANTSMOD::npx> upperBound{};
    GlobalSearchSettings settings;
};

// The search box and settings of the run (bayes_state.cpp).
extern SearchSetup& searchSetup;
// Puts searchSetup, errorRules, PenaltyFlag and inversePriorCovariance back
// to their state at start-up.
void resetSearchState();

}  // namespace NIVRACONMOD

void GETERRORMODEL(int& status, std::string& message);
void SCANZEROFLOWS(int& status, std::string& message);
// npar out; first and second starting vectors out (npx entries of room).
void GETINITIALESTIMATES(int& npar, double* first, double* second, int& status,
                         std::string& message);
// The box around v and the global-search settings.
void SETDEFAULTBOUNDS(int npar, const double* v);
void MOMENTS(const double* values, int n, double& mean, double& sd, double& skew, bool logFlag,
             double zeroThreshold);
void PWM_GEV(double* vector);
