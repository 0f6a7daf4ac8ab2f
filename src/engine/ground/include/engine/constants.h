// Engine-wide constants, the standard return periods, the probability-model
// table and the codes of the model and the methods (constants.cpp). The
// overflow-safe arithmetic has safe_arithmetic.h, the Shell sorts and the
// dimension check shell_sorts.h, the Gauss-Legendre rules gauss_legendre.h.
//
// Data sheet
//   tiny = 2^-511, huge = (2 - 2^-52) 2^511: the bounds of EXPO and LOGE, so
//   that a product of two bounded values never overflows.
#pragma once

#include <array>
#include <string>

namespace CONSTANTSMOD {

struct EngineConstants {
    double pi = 3.141592653589793;
    double sqrt2pi = 2.5066282746310002;
    double tiny = 1.4916681462400413e-154;
    double huge = 1.3407807929942596e154;
    double lnTiny = -354.19820926613204;
    double lnHuge = 354.891356446692;
    double sqrtTiny = 1.221338669755462e-77;
};

inline constexpr int nsx = 1100;  // gauged values
inline constexpr int nhx = 140;   // censored records
inline constexpr int npx = 7;     // search parameters
inline constexpr int ReturnPeriodCount = 24;

extern EngineConstants constants;
// The 24 standard return periods "1 in Y"; the result columns beside them
// belong to the sampling and the report.
extern std::array<double, ReturnPeriodCount> returnPeriods;

}  // namespace CONSTANTSMOD

namespace NIVRAMODELMOD {

// The codes a data file holds for the model, the two methods, the rating
// errors and the censored values; unscoped, so that the int fields and
// arguments holding a file's code compare with them.
enum ProbabilityModel : int {
    LogNormal = 1,
    LogPearson3 = 2,
    Gumbel = 3,
    Gev = 4,
    GeneralisedPareto = 5,
};
enum InferenceMethod : int { Bayesian = 1, LhMomentFit = 2 };
enum SearchMethod : int { QuasiNewton = 1, GlobalSearch = 2 };
// How a data file gives its rating errors: none, one coefficient of variation
// per group (older files), or a coefficient of variation and a rated lower
// bound per group.
enum RatingOption : int { NoRatingErrors = 0, OneCvPerGroup = 1, CvAndBoundPerGroup = 2 };
// A gauged value's censor flag: a censored value is left out of the fit.
enum CensorFlag : int { Uncensored = 0, Censored = 1 };

// Whether code names one of the five models.
constexpr bool isProbabilityModel(int code) {
    return code >= ProbabilityModel::LogNormal && code <= ProbabilityModel::GeneralisedPareto;
}
// The two models fitted to the logarithms of the flows.
constexpr bool isLogModel(int model) {
    return model == ProbabilityModel::LogNormal || model == ProbabilityModel::LogPearson3;
}

struct ProbabilityModelEntry {
    std::string name;  // 30 characters, blank padded
    int parameterCount;
};

// Indexed by ProbabilityModel - 1 (1 log-normal, 2 log-Pearson III, 3 Gumbel,
// 4 GEV, 5 generalised Pareto). Model 1 is "Log Normal" until the first
// GETCONSTANTS, "2-parameter Log Normal" after it.
extern std::array<ProbabilityModelEntry, 5> ProbabilityModelTable;

}  // namespace NIVRAMODELMOD

void GETCONSTANTS();
