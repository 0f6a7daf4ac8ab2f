// The LH-moment fit (module GEVLHMOMENTS and its entry FITLHMOMENTS): sample
// LH-moments of the gauged flows for a shift h, each model's L-moment
// estimator, the shift scan for GEV, the parametric bootstrap, the LH report
// file and the LH sample file. Arrays are 0-based; ranks keep their 1-based
// meaning in the comments.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result_file.h"

namespace GEVLHMOMENTS {

// lambda1..lambda4 of one shift, at [0]..[3].
using LhMoments = std::array<double, 4>;

// In this method's own order: 1 Log Normal (mean, sigma, 0) and 2 Log Pearson
// III (mean, sigma, skew) of log10 flows; 3 Gumbel (tau, a, -); 4 GEV and
// 5 generalised Pareto (tau, a, k), Hosking's sign of k.
using LhParameters = std::array<double, 3>;

// The header line of the report's quantile table, by which the front end
// finds the table again.
inline constexpr const char* kLhQuantileHeader =
    "AEP 1 in Y Quantile       5%       95%  Gumbel reduced variate";

inline constexpr int LhReturnPeriodCount = 19;
extern const std::array<double, LhReturnPeriodCount> lhReturnPeriods;

// What a fit leaves behind; overwritten by the next fit, never cleared.
struct ModuleState {
    LhParameters parameters{};
    LhMoments moments{};
    int shift = 0;
    // The GEV shift scan, per h = 0..4.
    std::array<LhMoments, 5> scanMoments{};
    std::array<LhParameters, 5> scanParameters{};
    std::array<double, 5> scanZ{};
    LhMoments modelMoments{};
    std::array<double, LhReturnPeriodCount> quantile{}, lower{}, upper{};
    // Replicate j's parameters at replicates[3 j .. 3 j + 2]; exists from the
    // bootstrap to the end of the fit that ran it.
    bool haveReplicates = false;
    int replicateCount = 0;
    std::vector<double> replicates;
};
extern ModuleState state;
// The message of a fit whose bootstrap, statistics or limits could not have
// the memory they need.
inline constexpr const char* kNoReplicateStorage =
    "Unable to allocate memory for bootstrap replicates";
// Puts state back to its state at start-up.
void resetState();

// The gauged flows an LH-moment fit needs: h + 4 for the GEV at shift h, 8
// for the GEV's best shift (every shift up to 4 is tried), 4 for the other
// models, which always take shift 0. shift as FITLHMOMENTS takes it.
[[nodiscard]] int flowsNeeded(int model, int shift);

// Why the fit cannot fit these flows, in words that say what to change, or
// nothing when it can: a log model with a flow at or below zero, all flows
// equal, too few flows for the shift, the largest flows equal so that LH
// moments of the shift have no spread, or an LH skewness the model does not
// have; for the GEV's best shift, only when none of shifts 0 to 4 can be
// fitted, as the scan passes over those it cannot fit. shift as FITLHMOMENTS
// takes it. The fit asks it before it writes
// anything; the front end may ask it before the fit. sorted: a work array of
// n values, left holding the work sample in ascending order.
[[nodiscard]] std::optional<std::string> fitRefusal(int model, int shift,
                                                    std::span<const double> flows, int n,
                                                    std::span<double> sorted);
[[nodiscard]] std::optional<std::string> fitRefusal(int model, int shift,
                                                    std::span<const double> flows);

// The fit: the run sequence of the method. flows[0..n-1] in any order;
// sorted and probability are work arrays of n values.
void LMOMENTFIT(int n, std::span<const double> flows, int model, int shift, int replicateCount,
                std::string_view title1, std::string_view title2, std::string_view reportFileName,
                std::string_view sampleFileName, std::span<double> sorted,
                std::span<double> probability, int& status, std::string& message);

// Sample LH-moments of x[0..n-1] (ascending) for shift h.
// Status 1 "Number of samples must be >= h+4", 2 "Shift h must be >= 0".
void ESTLHMOM(const double* x, int n, int h, LhMoments& lh, int& status, std::string& message);

// Each model's estimator from lambda1..lambda3; status 1 when it cannot fit.
void GETMODELPAR(int model, int h, const LhMoments& lh, LhParameters& params, int& status);
void GETGEVPAR(int h, const LhMoments& lh, double& tau, double& a, double& k, int& status);
// lmom = (lambda1, lambda2, t3).
void GETP3PAR(const std::array<double, 3>& lmom, LhParameters& params, int& status);

// Population LH-moments of a GEV of shift h.
void GETGEVLH(int h, double tau, double a, double k, LhMoments& lh);

// The shift scan over h = 0..4 as its own operation (z: five statistics; a
// shift that cannot be fitted has none). Status 1 with the moments' message
// for fewer than 8 flows, status 1 when no shift can be fitted.
void BESTSHIFTFORGEV(const double* x, int n, LhParameters& params, std::array<double, 5>& z,
                     int& hbest, int& status, std::string& message);

// Quantile at non-exceedance probability p (log10 units for models 1 and 2).
double GETQUANTILE(int model, const LhParameters& params, double p);

// Standard gamma quantile at p for the shape (a quantile, not a draw).
double GAMDEV(double p, double shape);

// Draws replicateCount samples of n from the fitted model, refits each, keeps
// the replicates and writes the sample file (none for a blank name).
// The sample file is opened in sampleFile and only written whole to the
// disk, the caller committing it with its report.
void BOOTSTRAP(int n, int shift, int replicateCount, int model, const LhParameters& params,
               std::string_view sampleFileName, int& status, std::string& message,
               std::optional<engine_run::ResultFile>& sampleFile);

// Replicate means, standard deviations and correlations of the model's
// parameters; status 1 "No bootstrapped parameters" without replicates;
// status 2 "Bootstrapped parameters without a spread to correlate" when the
// product of two standard deviations is 0 (the replicates of flows below
// about 1e-160, whose spread underflows), the correlations then unset.
void GETPARCOV(int model, std::array<double, 3>& mean, std::array<double, 3>& sd,
               std::array<std::array<double, 3>, 3>& corr, int& status, std::string& message);

// Quantile at p and its bootstrap limits of significance alpha.
void GETCLIMITS(double alpha, double p, int model, const LhParameters& params, double& q,
                double& lower, double& upper, int& status, std::string& message);

// LH-moments of a model (nothing in the program calls these three).
void GETMODELLMOM(int model, const LhParameters& params, int h, LhMoments& lh);
void GETPROB(int model, const LhParameters& params, double x, double& F, int& status,
             std::string& message);
[[noreturn]] void QUIT(std::string_view message);

namespace detail {
// One step of the shift scan, into state.scan*: false when shift h cannot be
// fitted (too few flows for it, the h + 2 largest of the sorted x equal so
// that it has no spread, or an LH skewness no GEV has), its statistic then not
// a number.
bool scanShift(const double* x, int n, int h, int& status, std::string& message);
// The shift the scan chooses among those fitted: the first fitted, displaced
// by a later one only where its |z| is strictly smaller (ties keep the
// smaller shift, and a statistic that is not a number never displaces
// another). -1 when no shift was fitted.
int chooseShift(const std::array<double, 5>& z, const std::array<bool, 5>& fitted);
}  // namespace detail

}  // namespace GEVLHMOMENTS

// Entry of the method: fits model to flows[0..n-1], writes the report and the
// sample file (none for a blank name). shift 0..4 names the GEV shift, any
// other value asks for the scan; other models always use 0. Status 0 and
// "OK"; status 1 and its message for a replicate count below 2, a sample the
// method cannot fit (a log model with a flow at or below zero, all flows
// equal), an output file that cannot be opened, or memory that cannot be had
// (GEVLHMOMENTS::kNoReplicateStorage). Internal failures are fatal.
void FITLHMOMENTS(int model, std::span<const double> flows, int n, int shift,
                  std::string_view title1, std::string_view title2, int replicateCount,
                  std::string_view reportFileName, std::string_view sampleFileName, int& status,
                  std::string& message);
