// The multiple Grubbs-Beck low-outlier test and the probabilities behind its
// decisions (module MULTIPLEGRUBBSBECKTESTMOD). The data editor runs the test;
// the fit never does. Arrays are 0-based; counts and ranks keep their 1-based
// meaning (k = 1 is the smallest flow).
#pragma once

#include <optional>
#include <span>

namespace MULTIPLEGRUBBSBECKTESTMOD {

// Finds the low outliers among flows[0..n-1] above zeroThreshold. alphaIn and
// alphaOut are the significance levels in percent of the inward and outward
// sweeps; at most maxPercent percent of the flows, and never more than m - 2
// of the m flows above the threshold, are examined. count is the number of
// low outliers; threshold lies 0.001 below the smallest flow that is not one
// (-1.0 when count is 0).
void MGRUBSBECKTEST(double alphaIn, double alphaOut, std::span<const double> flows, int n,
                    double zeroThreshold, double maxPercent, int& count, double& threshold);

// True when statistic w of the k-th smallest of n standard normal values lies
// in the lower alpha percent tail. Needs n - k >= 2; otherwise false.
bool ISOUTLIER(double w, int k, int n, double alpha);

namespace detail {
// The probability ISOUTLIER compares with alpha / 100, for n - k >= 2.
double lowOutlierProbability(double w, int k, int n);
// The same probability with the terms of negligible density left out, and a
// margin the whole sum cannot lie beyond: enough to decide most comparisons.
struct LowOutlierEstimate {
    double value = 0.0;
    double margin = 0.0;
    // Whether the probability lies below cut, where the margin allows saying.
    std::optional<bool> below(double cut) const;
};
LowOutlierEstimate lowOutlierEstimate(double w, int k, int n);
// The density of the k-th smallest of n standard normal values at z; logC
// its log constant.
double orderStatisticDensity(double z, int k, int n, double logC);
}  // namespace detail

// Integrand of ISOUTLIER at z: the density of the k-th smallest of n standard
// normal values (logC its log constant) times GETPROBETAGIVENZ.
double GETPDF(double z, double w, int k, int n, double logC);

// P(statistic <= w | the k-th smallest of n standard normal values is z).
double GETPROBETAGIVENZ(double z, double w, int k, int n);

// Noncentral t distribution P(T <= t), AS 243 (10000 terms, error bound 1e-6).
// fault: 0, 1 not converged (result: the partial sum), 2 df <= 0 (result 0).
double TNC(double t, double df, double delta, int& fault);

// Incomplete beta ratio I_x(p, q), AS 63; lnBeta = ln B(p, q).
// fault: 0, 1 p or q <= 0, 2 x outside [0, 1] (result x for both).
double BETAIN(double x, double p, double q, double lnBeta, int& fault);

// ln Gamma(x), AS 245. fault: 0, 1 x <= 0, 2 x >= 1e305 (result 0 for both).
double ALNGAM(double x, int& fault);

// ln Gamma(x) by Stirling's series after raising x to 8 or more; x <= 0 is
// fatal "f-logGamma/x must be strictly +ve".
double LOGGAMMA(double x);

// Simulated lower alpha[j] percent points of the statistic, for k = 1..kmax
// (at most n - 2) in n standard normal values: critical[(k - 1) * 2 + j].
// Draws 10000 n
// numbers from the run's uniform stream. Nothing in the program calls it.
void MONTECARLOGRUBSBECKTEST(const double alpha[2], int n, int kmax, double* critical);

}  // namespace MULTIPLEGRUBBSBECKTESTMOD

// Shell sort of x[0..n-1] into descending order; equal values never swap.
void RSISORT(double* x, int n);
