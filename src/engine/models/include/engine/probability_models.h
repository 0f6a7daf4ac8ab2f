// The five probability models from a search vector: parameter set-up with its
// clamps and soft penalties (SETPAR), log-density (PDF_Q), distribution
// function (CDFQ) and quantile (GET_QUANTILE), zero flows included.
//
// Data sheet
//   Search vectors: 1 log-normal (m, ln s) and 2 log-Pearson III (m, ln s, g)
//   of ln x; 3 Gumbel (tau, ln a); 4 GEV (tau, ln a, k); 5 generalised Pareto
//   (a, k, tau); with zero flows the logit of p0 follows.
//   GEV: F = exp(-(1 - k (x - tau)/a)^(1/k)); the exponent t = ln(1 - k y)/k is
//   summed as a series below |k| = 1e-6 while |k y| < 1 (stopped at a relative step of 1e-10)
//   and is the Gumbel limit -y at k = 0 exactly.
//   Generalised Pareto: F = 1 - (1 - k (x - tau)/a)^(1/k), exponential for
//   |k| <= 1e-10. Beyond its bounds F is 0 below and 1 above.
//   Log-Pearson III: the gamma distribution of (ln x - xi) beta with shape
//   4/g^2 through PGAMMA and GAMDEV. Above a shape of 5 (skews below 0.894)
//   the density is formed from t = (ln x - m) g/(2 s) with ln(1 + t) - t and
//   Stirling's remainder of ln Gamma, and above 100 the distribution function
//   takes Wilson-Hilferty from t, where the terms of the formulas as written
//   cancel (near alpha ln alpha, 2e6 at a skew of 0.005): their rounding moves
//   the log-posterior by 6e-9 at a skew of -0.005 and 3e-3 at 1e-5, these
//   forms' by 1e-13.
//   GEV and generalised Pareto: below |k| = 1e-3 the logarithm of 1 - k y is
//   log1p(-k y), whose rounding the exponent ln(1 - k y)/k does not divide by k.
//   CDFQ is clamped into [1e-9, 0.999999999]. Generalised Pareto below tau is
//   0 before the clamp, as every form gives (the power of a flow far below
//   overflows); with |k| > 1 and k (x - tau)/a past the range of a double, 1 for
//   k > 0 and 1 - (|k| (x - tau)/a)^(1/k), through its logarithm, for k < 0.
//   Quantiles: one body of the five formulas serves GET_QUANTILE, the table
//   form GET_QUANTILES, the bootstrap's GENQUANTILE and the LH fit's
//   GETQUANTILE (engine::detail below, each variant named there).
//   Log-Pearson III at shapes up to 100: where the gamma variable's probability
//   (p, or 1 - p for a negative skew, after the zero-flow mixture) rounds to 0,
//   the quantile is the bound of the distribution (the gamma quantile 0); where
//   it rounds to 1, the gamma quantile of the largest double below 1.
//   GETGPPAR: the shape from the skew by Illinois false position on
//   [-0.32, 10] to 1e-6.
//   Failures: an unknown model in PDF_Q or CDFQ and the bracket failures of
//   GETGPPAR are fatal through FATALQUIT; SETPAR reports unusable vectors
//   through its infeasible flag.
#pragma once

#include <vector>

struct ModelParameters {
    double gammaShape = 0;            // alpha = 4/g^2
    double gammaRate = 0;             // beta = 2/(s g), negative for negative skew
    double gammaLocation = 0;         // xi = m - alpha/beta, the bound of ln x
    double gammaOffsetScale = 0;      // g/(2 s): z = alpha (1 + (ln x - m) g/(2 s))
    double gammaDensityConstant = 0;  // -ln sqrt(2 pi) - ln s - R(alpha), for alpha > 5
    double sd = 0;                    // s
    double location = 0;              // tau
    double scale = 0;                 // a
    double logScale = 0;              // ln a before the clamp
    double shape = 0;                 // k
};

// The parameters of the last vector given to SETPAR on this thread.
extern constinit thread_local ModelParameters modelParameters;
// Puts modelParameters back to its state at start-up.
void resetModelParameters();

// Fills modelParameters from theta for the current model of AnalysisData; may
// clamp theta in place; subtracts soft penalties from penalty. infeasible is
// set true for an unusable vector (the caller passes it false).
void SETPAR(int npar, double* theta, bool& infeasible, double& penalty);
// A parameter of a search vector outside its soft range, where SETPAR lowers
// the log-posterior by 10 d^2, d its distance from the range. Scale is the
// scale itself (models 3 to 5); the others are of ln x (models 1 and 2).
enum class SoftRangeParameter { Mean, LogSd, Skew, Scale };
struct SoftRangeBreach {
    SoftRangeParameter parameter;
    double value;
    double lo, hi;   // the range; -infinity where it has no lower end
    double penalty;  // 10 d^2, the amount SETPAR takes off
};
// The parameters of theta outside their soft ranges, under the current model;
// theta is not changed.
std::vector<SoftRangeBreach> softRangeBreaches(const double* theta);
// Up to this penalty at the most probable parameters the pull is negligible
// (measured with the penalties taken out and put back): a log-Pearson III
// mean of ln flow whose mode carried 7e-8 to 0.006 moved the 1-in-100 flood's
// mean log10 by 0.03 to 0.04 of its standard deviation, as a mode on the
// range's edge does (the range trims the sample there), 0.07 by 0.08, 0.6 by
// 0.26, 6 by 1.9; a log-normal ln s whose mode carried 0.012 by one unit of
// the last printed digit, 0.08 by 0.2. The Gumbel scale's range costs at most
// 0.001 (10 x 0.01^2) and moved nothing.
inline constexpr double kNegligibleSoftRangePenalty = 0.01;

// ln f(x) under modelParameters; ok false where the standardised flow
// (x - tau)/a of models 3 to 5 does not exist: a scale that is not positive, or
// one so small that the quotient passes the range of a double.
void PDF_Q(int model, double x, const double* theta, int npar, double& logf, bool& ok);
// PDF_Q where the caller has the flow in its model's support variable v at
// hand (engine::supportVariable of model_support.h: LOGE(x) for the
// log-Pearson III, whose density is of ln x; x for the others).
void logDensityAt(int model, double x, double v, const double* theta, double& logf, bool& ok);
// F(x) under modelParameters, clamped into [1e-9, 0.999999999]; ok true. Where
// the standardised flow does not exist (a scale of 0) F is its limit: 0 below
// the location, 1 above it, and at it F of a standardised flow of 0.
void CDFQ(int model, double x, const double* theta, int npar, double& F, bool& ok);
// SETPAR and CDFQ on a record of the caller's instead of modelParameters, for
// threads that evaluate samples side by side. cdfUnder stops the program for
// an unknown model as CDFQ does, so threads use it for known models only.
void setModelParameters(ModelParameters& mp, double* theta, bool& infeasible, double& penalty);
void cdfUnder(const ModelParameters& mp, int model, double x, const double* theta, double& F);
// The flood with non-exceedance probability p, zero-flow model included.
void GET_QUANTILE(int npar, double* theta, double p, double& q);
// GET_QUANTILE at every probability of a table, for many parameter vectors:
// what depends on p alone is worked out once in the table, and what depends
// on theta alone once per call. The values are GET_QUANTILE's, bit for bit;
// it touches neither modelParameters nor theta, so threads may call it side
// by side (log-Pearson III's gamma routines can still stop the program).
struct QuantileTable {
    std::vector<double> p;
    std::vector<double> minusLogP;  // -ln p
    std::vector<double> gumbelY;    // ln(-ln p)
    std::vector<double> normalZ;    // the standard normal quantile
    std::vector<double> logUpper;   // ln(1 - p)
};
QuantileTable makeQuantileTable(const std::vector<double>& p);
void GET_QUANTILES(int npar, double* theta, const QuantileTable& table, double* q);
// Generalised Pareto (a, k, tau) with this mean, standard deviation and skew.
void GETGPPAR(double mean, double sd, double skew, double* par);
// skew - the generalised Pareto skew of shape k; data = {skew}.
double GETSKEWRES(double k, const double* data);
// Log-Pearson III: moves a skew of magnitude below 0.002 away from 0.
void ADJPAR(int npar, double* theta);
// t = ln(1 - k y)/k and E = exp(t).
void GEV_KERNEL(double y, double k, double& E, double& t);
// a/k, the distance from the location to the bound of a GEV or generalised
// Pareto; an infinity of its sign where the quotient passes the range of a
// double (a shape so close to 0 that the bound lies beyond every flood).
double boundOffset(double scale, double shape);

namespace engine::detail {

// The quantile formulas of the five models have one body, shared by
// GET_QUANTILE, GET_QUANTILES, BOOTSTRAPCOVMOD::GENQUANTILE and
// GEVLHMOMENTS::GETQUANTILE. The bootstrap's variant differs in two places:
// its log-Pearson III quantile stays in ln q, and its generalised Pareto
// takes the exponential limit at |k| = 1e-10 itself, where the flood quantile
// already takes the power form. The LH fit's variant keeps the digits of that
// method's own quantile: its parameters as they are, in its order (the log
// models' of log10 q, whose quantile stays there; GEV and generalised Pareto
// tau, a, k), a log-Pearson III skew of size 1e-6 or less taken as a gamma
// shape of 4e12, the GEV's Gumbel form at |k| <= kLhGumbelShape (the flood
// quantile's at 1e-10) and its power form's scale divided by k before the
// bracket multiplies it, the plain logarithm and the gamma quantile of the
// Stirling variant of logGamma (LhGammaArithmetic), and no held traps or clamp
// (lhMomentsQuantileAt).
enum class QuantileVariant { Flood, Bootstrap, LhMoments };
// The LH fit takes a GEV of shape at most this in size as the Gumbel, in its
// estimator, LH-moments, quantile and probability.
inline constexpr double kLhGumbelShape = 0.001;

// What a quantile depends on apart from p, worked out once per vector.
struct QuantileParameters {
    int model = 0;
    double location = 0;      // tau; m for log-normal; xi, the bound of ln q, for log-Pearson III
    double scale = 0;         // a; s for log-normal; beta for log-Pearson III
    double shape = 0;         // k; alpha for log-Pearson III
    bool powerForm = false;   // GEV, generalised Pareto: not the shape-0 limit
    bool logOfFlood = false;  // the log models' quantile left in the log of the flood
    bool scaleOverShape = false;  // GEV power form: scale holds a/k (the LH fit's)
};
// theta holds the model's parameters in search order, stride elements apart.
QuantileParameters quantileParameters(int model, const double* theta, int stride,
                                      QuantileVariant variant);
// The quantile at non-exceedance probability p; false (q untouched) for an
// unknown model.
bool quantileAt(const QuantileParameters& qp, double p, double& q);
// The same at p[0..count-1] into q (which may be p), bit for bit.
bool quantilesAt(const QuantileParameters& qp, int count, const double* p, double* q);
// The LH fit's quantile at p (the LhMoments variant), on its arithmetic and
// without the held traps and the clamp of quantileAt; false (q untouched)
// for an unknown model.
bool lhMomentsQuantileAt(const QuantileParameters& qp, double p, double& q);

}  // namespace engine::detail
