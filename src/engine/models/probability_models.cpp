#include "engine/probability_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/held_traps.h"
#include "engine/safe_arithmetic.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"

using NIVRAMODELMOD::ProbabilityModel;

// Each thread has its own: importance sampling evaluates the log-posterior
// on several threads at once.
constinit thread_local ModelParameters modelParameters;

void resetModelParameters() {
    modelParameters = ModelParameters{};
}

namespace {

double clampToMillion(double v) {
    return std::min(1e6, std::max(-1e6, v));
}

// The soft penalty of v against [lo, hi]: 10 d^2, d its distance outside
// (0 inside); the further outside, the lower the log-posterior. Past 1e150
// outside, where 10 d^2 would overflow, infinite: no penalty can rank the
// point.
double softRangePenalty(double v, double lo, double hi) {
    const double d = v < lo ? lo - v : (v > hi ? v - hi : 0.0);
    return d > 1e150 ? std::numeric_limits<double>::infinity() : 10.0 * d * d;
}

// Takes the soft penalty off penalty; false past 1e150 outside, and the
// caller makes the point infeasible so the search goes on.
bool penalise(double v, double lo, double hi, double& penalty) {
    const double p = softRangePenalty(v, lo, hi);
    if (std::isinf(p)) return false;
    penalty -= p;
    return true;
}

// The soft ranges of the parameters: outside them penalise() lowers the
// log-posterior, pulling a fit whose most probable parameters lie there
// (softRangeBreaches says so). The scales' ranges are of the scale itself.
struct Range {
    double lo, hi;
};
constexpr Range logNormalMean{-50.0, 50.0};
constexpr Range logPearson3Mean{-5.0, 25.0};
constexpr Range logSd{-5.0, 5.0};  // ln s of both log models
constexpr Range logPearson3Skew{-5.0, 5.0};
constexpr Range gumbelScale{0.01, 1e10};
constexpr Range scaleRange{-std::numeric_limits<double>::infinity(), 1e10};  // GEV, GP

// Clamps theta[i] in place; the penalty sees the value before the clamp.
bool clampAndPenalise(double& component, double lo, double hi, double& penalty) {
    const double v = component;
    component = clampToMillion(v);
    return penalise(v, lo, hi, penalty);
}

bool zeroFlowModelOn() {
    return NIVRAINCMOD::analysisData.zeroCount > 0;
}

// |a| / largest double < b (b >= 0) without that quotient, which is
// subnormal for |a| below 4 and so takes a hundred cycles or more: it ran
// once per flow and node of every objective evaluation. The same outcome,
// NaN included.
bool belowTimesLargest(double a, double b) {
    constexpr double largest = std::numeric_limits<double>::max();
    const double m = std::fabs(a);
    if (b < 1.0) return m < b * largest;
    return m < largest || (m == largest && b > 1.0);
}

// True where the standardised flow d / scale exists: not for a scale of 0 (its
// logarithm below ln(tiny), where EXPO gives 0), nor for one so small beside
// the distance d from the location that the quotient passes the range of a
// double.
bool standardisable(double d, double scale) {
    return scale > 0.0 && belowTimesLargest(d, scale);
}

// k y for ln(1 - k y), held at +-huge where it passes it: LOGE takes any
// argument beyond huge or below tiny to its bounds alike.
double boundedProduct(double k, double y) {
    const double huge = CONSTANTSMOD::constants.huge;
    if (std::fabs(y) > 1.0 && std::fabs(k) > huge / std::fabs(y))
        return (k < 0) != (y < 0) ? -huge : huge;
    return k * y;
}

// Above this gamma shape (skews of size below 2/sqrt(5), about 0.894) the
// log-Pearson III density is taken in the form below; at and below it the
// terms are of the size of the result, and its formula is taken as it stands.
constexpr double largeGammaShape = 5.0;
// PGAMMA's switch to Wilson-Hilferty (skews of size below 0.2).
constexpr double wilsonHilfertyShape = 100.0;

// ln f(x) of log-Pearson III at y = ln x, with mean m of the search vector:
// (alpha - 1) ln z - z - y + ln|beta| - ln Gamma(alpha). For a large shape
// alpha (a small skew) its terms are each near alpha ln alpha (2e6 at a skew
// of 0.005) and cancel to about -10 a flow, so that the last digits of the
// log-posterior, and with them the Hessian, move with rounding. With
// z = alpha (1 + t), t = (y - m) g / (2 s), and Stirling's remainder R of
// ln Gamma the same function is
//   alpha (ln(1 + t) - t) - ln(1 + t) - y + [-ln sqrt(2 pi) - ln s - R(alpha)],
// whose terms are of the size of the result (the bracket is SETPAR's, once a
// vector); it tends to the log-normal density as g goes to 0.
double logPearson3Density(const ModelParameters& mp, double y, double mean) {
    const double alpha = mp.gammaShape;
    if (alpha <= largeGammaShape) {
        const double z = (y - mp.gammaLocation) * mp.gammaRate;
        // -y: the change of variable from ln x to x.
        return (alpha - 1.0) * LOGE(z) - z - y + LOGE(std::fabs(mp.gammaRate)) - GAMMLN(alpha);
    }
    const double t = (y - mean) * mp.gammaOffsetScale;
    // At or beyond the bound (1 + t <= 0) the logarithm takes its floor, as
    // LOGE of z would; the support check keeps the likelihood from asking.
    if (!(1.0 + t > CONSTANTSMOD::constants.tiny)) {
        const double logOnePlusT = LOGE(1.0 + t);
        return alpha * (logOnePlusT - t) - logOnePlusT - y + mp.gammaDensityConstant;
    }
    return alpha * engine::detail::log1pmx(t) - std::log1p(t) - y + mp.gammaDensityConstant;
}

}  // namespace

double boundOffset(double scale, double shape) {
    if (belowTimesLargest(scale, std::fabs(shape))) return scale / shape;
    return (scale < 0) != (shape < 0) ? -std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::infinity();
}

namespace {

// ln(1 - u) for the power (1 - u)^(1/k) of GEV and generalised Pareto.
// Taken as LOGE(1 - u) it carries the rounding of 1 - u, half a unit in the
// last place, which the exponent ln(1 - u)/k divides by k: near k = 0 the
// log-posterior moves with it by 1e-11 at |k| = 1e-4 and 4e-10 at 1e-6
// (GEV), enough to move a Hessian taken at such a mode. Below this shape
// log1p(-u) takes the logarithm from u itself; elsewhere the rounding stays
// below 1e-12 and the logarithm is LOGE's.
constexpr double smallShape = 1e-3;

double logOneMinus(double k, double u) {
    if (std::fabs(k) < smallShape && std::fabs(u) < 0.5) return std::log1p(-u);
    return LOGE(1.0 - u);
}

// ln(1 - u) for u = k y (y a standardised flow) of any size. Where u runs
// past -huge, 1 - u is -u to the last place and its logarithm is taken from
// k and y: LOGE's bound, ln huge, would cap it, and with it a heavy tail's
// density at a vanishing scale, whose -ln a would rise unchecked: e^24 a
// flow above the model's at ln a near -354 and a GEV shape of -50000, a
// plateau the chains of a refined sample walk out to.
double logOneMinusProduct(double k, double u, double y) {
    if (u <= -CONSTANTSMOD::constants.huge) return std::log(std::fabs(k)) + std::log(std::fabs(y));
    return logOneMinus(k, u);
}

// GEV_KERNEL; true with logBase = ln(1 - k y) when that logarithm was taken
// on the way, so that the density need not take it again.
bool gevKernel(double y, double k, double& E, double& t, double& logBase) {
    bool logTaken = false;
    if (k == 0.0) {
        // The Gumbel limit; the series below would give 0/0.
        t = -y;
    } else if (std::fabs(k) < 1e-6 && std::fabs(k * y) < 1.0) {
        // ln(1 - u) = -u - u^2/2 - u^3/3 - ...: keeps t exact where 1 - k y rounds.
        // For |u| >= 1 the series diverges (or, at u = -1, never meets its stop),
        // and the logarithm has no rounding problem there anyway.
        const double u = k * y;
        double sum = -u;
        double power = u;
        for (int j = 2;; ++j) {
            power *= u;
            const double step = power / j;
            const double before = sum;
            sum -= step;
            if (std::fabs(step) <= 1e-10 * std::fabs(before)) break;
        }
        t = sum / k;
    } else {
        logBase = logOneMinusProduct(k, boundedProduct(k, y), y);
        logTaken = true;
        t = logBase / k;
    }
    E = EXPO(t);
    return logTaken;
}

}  // namespace

void GEV_KERNEL(double y, double k, double& E, double& t) {
    double logBase = 0.0;
    gevKernel(y, k, E, t, logBase);
}

void SETPAR(int /*npar*/, double* theta, bool& infeasible, double& penalty) {
    setModelParameters(modelParameters, theta, infeasible, penalty);
}

void setModelParameters(ModelParameters& mp, double* theta, bool& infeasible, double& penalty) {
    const double tiny = CONSTANTSMOD::constants.tiny;
    switch (NIVRAINCMOD::analysisData.model) {
        case ProbabilityModel::LogNormal: {
            // An sd beyond e^+-300 (2e130) takes the squared standardised flow or
            // the density's normaliser past the range of a double (at e^-745 it
            // is 0): no fit lies there.
            if (std::fabs(theta[1]) > 300.0) {
                infeasible = true;
                return;
            }
            mp.sd = EXPO(theta[1]);
            if (!clampAndPenalise(theta[0], logNormalMean.lo, logNormalMean.hi, penalty) ||
                !clampAndPenalise(theta[1], logSd.lo, logSd.hi, penalty)) {
                infeasible = true;
                return;
            }
            break;
        }
        case ProbabilityModel::LogPearson3: {
            const double s = EXPO(theta[1]);
            mp.sd = s;
            // A skew this close to 0 would make alpha overflow; a tiny negative one
            // also becomes positive.
            if (std::fabs(theta[2]) < 1e-5) theta[2] = 1e-5;
            if (std::fabs(s * theta[2]) < tiny) {
                infeasible = true;
                return;
            }
            if (!clampAndPenalise(theta[0], logPearson3Mean.lo, logPearson3Mean.hi, penalty) ||
                !clampAndPenalise(theta[1], logSd.lo, logSd.hi, penalty) ||
                !clampAndPenalise(theta[2], logPearson3Skew.lo, logPearson3Skew.hi, penalty)) {
                infeasible = true;
                return;
            }
            mp.gammaShape = 4.0 / (theta[2] * theta[2]);
            mp.gammaRate = 2.0 / (s * theta[2]);
            if (std::fabs(mp.gammaRate) <= CONSTANTSMOD::constants.sqrtTiny) {
                infeasible = true;
                return;
            }
            mp.gammaLocation = theta[0] - mp.gammaShape / mp.gammaRate;
            // z = alpha (1 + t) with t = (ln x - m) g / (2 s): at large shapes the
            // density and the distribution function work from t.
            mp.gammaOffsetScale = theta[2] / (2.0 * s);
            if (mp.gammaShape > largeGammaShape) {
                constexpr double logSqrt2Pi = 0.91893853320467274;
                mp.gammaDensityConstant =
                    -logSqrt2Pi - LOGE(s) - engine::detail::stirlingRemainder(mp.gammaShape);
            }
            break;
        }
        case ProbabilityModel::Gumbel: {
            // The scales of models 3 to 5 are stored as they are: flows in
            // other units (litres a second) have scales of millions, and the
            // density takes the logarithm of the scale unclamped.
            mp.location = theta[0];
            const double a = EXPO(theta[1]);
            mp.logScale = LOGE(a);
            mp.scale = a;
            if (a > gumbelScale.hi && !penalise(a, -1e300, gumbelScale.hi, penalty)) {
                infeasible = true;
                return;
            }
            if (a < gumbelScale.lo) penalise(a, gumbelScale.lo, 1e300, penalty);
            break;
        }
        case ProbabilityModel::Gev: {
            mp.location = theta[0];
            const double a = EXPO(theta[1]);
            mp.logScale = LOGE(a);
            mp.shape = theta[2];
            mp.scale = a;
            if (a > scaleRange.hi && !penalise(a, -1e300, scaleRange.hi, penalty)) {
                infeasible = true;
                return;
            }
            break;
        }
        case ProbabilityModel::GeneralisedPareto: {
            if (theta[0] <= 0.0) {
                infeasible = true;
                return;
            }
            mp.scale = theta[0];
            mp.shape = theta[1];
            mp.logScale = LOGE(theta[0]);
            mp.location = theta[2];
            if (theta[0] > scaleRange.hi && !penalise(theta[0], -1e300, scaleRange.hi, penalty)) {
                infeasible = true;
                return;
            }
            break;
        }
        default:
            break;
    }
}

std::vector<SoftRangeBreach> softRangeBreaches(const double* theta) {
    std::vector<SoftRangeBreach> breaches;
    const auto check = [&](SoftRangeParameter parameter, double v, Range range) {
        // Every range's ends are 0.01 or more in size, so a value outside lies
        // at least half a unit in the last place of 0.01 (9e-19) outside,
        // whose penalty is above 0.
        const double penalty = softRangePenalty(v, range.lo, range.hi);
        if (!(penalty > 0.0)) return;
        breaches.push_back({parameter, v, range.lo, range.hi, penalty});
    };
    using P = SoftRangeParameter;
    switch (NIVRAINCMOD::analysisData.model) {
        case ProbabilityModel::LogNormal:
            check(P::Mean, theta[0], logNormalMean);
            check(P::LogSd, theta[1], logSd);
            break;
        case ProbabilityModel::LogPearson3:
            check(P::Mean, theta[0], logPearson3Mean);
            check(P::LogSd, theta[1], logSd);
            check(P::Skew, theta[2], logPearson3Skew);
            break;
        case ProbabilityModel::Gumbel:
            check(P::Scale, EXPO(theta[1]), gumbelScale);
            break;
        case ProbabilityModel::Gev:
            check(P::Scale, EXPO(theta[1]), scaleRange);
            break;
        case ProbabilityModel::GeneralisedPareto:
            check(P::Scale, theta[0], scaleRange);
            break;
        default:
            break;
    }
    return breaches;
}

void PDF_Q(int model, double x, const double* theta, int /*npar*/, double& logf, bool& ok) {
    logDensityAt(model, x, model == ProbabilityModel::LogPearson3 ? LOGE(x) : x, theta, logf, ok);
}

void logDensityAt(int model, double x, double v, const double* theta, double& logf, bool& ok) {
    const ModelParameters& mp = modelParameters;
    ok = true;
    switch (model) {
        case ProbabilityModel::LogNormal: {
            const double z = (LOGE(x) - theta[0]) / mp.sd;
            logf = -0.5 * z * z - LOGE(CONSTANTSMOD::constants.sqrt2pi * mp.sd * x);
            return;
        }
        case ProbabilityModel::LogPearson3:
            logf = logPearson3Density(mp, v, theta[0]);
            return;
        case ProbabilityModel::Gumbel: {
            if (!standardisable(x - mp.location, mp.scale)) {
                ok = false;
                return;
            }
            const double y = (x - mp.location) / mp.scale;
            logf = -EXPO(-y) - y - mp.logScale;
            return;
        }
        case ProbabilityModel::Gev: {
            if (!standardisable(x - mp.location, mp.scale)) {
                ok = false;
                return;
            }
            const double y = (x - mp.location) / mp.scale;
            double e = 0.0, t = 0.0, logBase = 0.0;
            if (!gevKernel(y, mp.shape, e, t, logBase)) logBase = LOGE(1.0 - mp.shape * y);
            logf = t - mp.logScale - e - logBase;
            return;
        }
        case ProbabilityModel::GeneralisedPareto: {
            if (!standardisable(x - mp.location, mp.scale)) {
                ok = false;
                return;
            }
            const double k = mp.shape;
            if (std::fabs(k) <= 1e-10) {
                logf = -(x - mp.location) / mp.scale - mp.logScale;
            } else {
                const double y = (x - mp.location) / mp.scale;
                logf =
                    (1.0 / k - 1.0) * logOneMinusProduct(k, k * (x - mp.location) / mp.scale, y) -
                    mp.logScale;
            }
            return;
        }
        default:
            FATALQUIT("f-pdf_q/Unexpected flood model");
    }
}

void CDFQ(int model, double x, const double* theta, int /*npar*/, double& F, bool& ok) {
    ok = true;
    cdfUnder(modelParameters, model, x, theta, F);
}

namespace {

// Where the standardised flow does not exist, the distribution is all at its
// location: the limit of F as the scale goes to 0 is 0 below the location and
// 1 above it, and atLocation at the location itself. False where it exists.
bool degenerateAt(double x, double location, double scale, double atLocation, double& F) {
    const double d = x - location;
    if (standardisable(d, scale)) return false;
    F = d > 0.0 ? 1.0 : (d < 0.0 ? 0.0 : atLocation);
    return true;
}

}  // namespace

void cdfUnder(const ModelParameters& mp, int model, double x, const double* theta, double& F) {
    // The value at the location of a Gumbel or GEV of scale 0: exp(-1), that
    // at a standardised flow of 0.
    constexpr double gumbelAtLocation = 0.36787944117144233;
    switch (model) {
        case ProbabilityModel::LogNormal: {
            const double logX = LOGE(x);
            if (degenerateAt(logX, theta[0], mp.sd, 0.5, F)) break;
            F = MULTIPLEGRUBBSBECKTESTMOD::CDFNORM((logX - theta[0]) / mp.sd, false);
            break;
        }
        case ProbabilityModel::LogPearson3: {
            if (mp.gammaShape > wilsonHilfertyShape) {
                // z = alpha (1 + t): at these shapes z itself, formed from the
                // bound far below, has lost the digits that carry t.
                const double t = (LOGE(x) - theta[0]) * mp.gammaOffsetScale;
                if (!(1.0 + t > 0.0)) {
                    F = -1.0;
                } else {
                    const double p = engine::detail::wilsonHilfertyAtOffset(t, mp.gammaShape);
                    F = mp.gammaRate > 0.0 ? p : 1.0 - p;
                }
                break;
            }
            const double z = (LOGE(x) - mp.gammaLocation) * mp.gammaRate;
            if (z <= 0.0) {
                F = -1.0;  // at or beyond the bound, on either side: the clamp gives 1e-9
            } else {
                const double p = PGAMMA(z, mp.gammaShape);
                F = mp.gammaRate > 0.0 ? p : 1.0 - p;
            }
            break;
        }
        case ProbabilityModel::Gumbel:
            if (degenerateAt(x, mp.location, mp.scale, gumbelAtLocation, F)) break;
            F = EXPO(-EXPO((mp.location - x) / mp.scale));
            break;
        case ProbabilityModel::Gev: {
            if (degenerateAt(x, mp.location, mp.scale, gumbelAtLocation, F)) break;
            double e = 0.0, t = 0.0;
            GEV_KERNEL((x - mp.location) / mp.scale, mp.shape, e, t);
            F = EXPO(-e);
            break;
        }
        case ProbabilityModel::GeneralisedPareto: {
            if (degenerateAt(x, mp.location, mp.scale, 0.0, F)) break;
            // Below the location, the lower bound, F is 0, where every form
            // below gives 0 or less (the clamp makes all of them 1e-9); the power
            // of a flow far below it overflows.
            if (x < mp.location) {
                F = 0.0;
                break;
            }
            const double k = mp.shape;
            // A shape of size above 1 can take k (x - tau)/a past the range of a
            // double. For k > 0 the flow is beyond the upper bound then, F = 1,
            // as base <= 0 gives; for k < 0 base is |k| (x - tau)/a to the last
            // place, and F = 1 - base^(1/k) is taken through its logarithm.
            if (const double y = (x - mp.location) / mp.scale;
                std::fabs(k) > 1.0 && y > std::numeric_limits<double>::max() / std::fabs(k)) {
                F = k > 0.0 ? 1.0 : -std::expm1((std::log(-k) + std::log(y)) / k);
                break;
            }
            if (std::fabs(k) > 1e-10) {
                const double base = 1.0 - k * (x - mp.location) / mp.scale;
                // Past the upper bound (k > 0) or far below the lower one (k < 0) the
                // power has no real value; the distribution is 1 and 0 there.
                if (base <= 0.0) {
                    F = k > 0.0 ? 1.0 : 0.0;
                } else if (std::fabs(k) < smallShape && std::fabs(1.0 - base) < 0.5) {
                    // 1 - (1 - u)^(1/k) without the rounding of 1 - u, as the density.
                    F = -std::expm1(logOneMinus(k, k * (x - mp.location) / mp.scale) / k);
                } else {
                    F = 1.0 - std::pow(base, 1.0 / k);
                }
            } else {
                F = 1.0 - EXPO(-(x - mp.location) / mp.scale);
            }
            break;
        }
        default:
            FATALQUIT("f-cdfQ/Unexpected flood model");
    }
    F = std::min(0.999999999, std::max(1e-9, F));
}

namespace {

double gammaQuantileAt(double p, double a);

// What a quantile formula needs of one probability, worked out where it is
// used, and the gamma quantile of its log-Pearson III.
struct OneProbability {
    double p;
    double value() const { return p; }
    double normalZ() const { return engine::detail::as111Quantile(p); }
    double minusLogP() const { return -LOGE(p); }
    double gumbelY() const { return LOGE(-LOGE(p)); }
    double logUpper() const { return LOGE(1.0 - p); }
    static double gammaQuantile(double pg, double a) { return gammaQuantileAt(pg, a); }
};

// The same, read from row i of a table.
struct TableRow {
    const QuantileTable& table;
    int i;
    double value() const { return table.p[i]; }
    double normalZ() const { return table.normalZ[i]; }
    double minusLogP() const { return table.minusLogP[i]; }
    double gumbelY() const { return table.gumbelY[i]; }
    double logUpper() const { return table.logUpper[i]; }
    static double gammaQuantile(double pg, double a) { return gammaQuantileAt(pg, a); }
};

// The same on the LH fit's arithmetic: the plain logarithm and the gamma
// quantile on logGamma's Stirling variant, neither with an end of (0, 1)
// mended.
struct LhProbability {
    double p;
    double value() const { return p; }
    double normalZ() const { return engine::detail::as111Quantile(p); }
    double minusLogP() const { return -std::log(p); }
    double gumbelY() const { return std::log(-std::log(p)); }
    double logUpper() const { return std::log(1.0 - p); }
    static double gammaQuantile(double pg, double a) {
        return engine::detail::gammaQuantile<engine::detail::LhGammaArithmetic>(pg, a);
    }
};

// GAMDEV(p, a) for the log-Pearson III quantile, where p, the probability of
// the gamma variable (1 - p for a negative skew), may round to 0 or 1: 1 - p
// for p below 2^-54, and a zero-flow p within about 1e-16 of 1 (p0 + (1 - p0)
// F of a threshold near the top). GAMDEV's search takes neither, a caller's
// fault. At 0 the quantile is the end of the range, 0 (the bound of ln q for a
// negative skew); at 1 the largest double below 1 stands for p, the quantile as
// far out as P(a, x) resolves in double precision. Wilson-Hilferty's shapes
// keep their own values.
double gammaQuantileAt(double p, double a) {
    if (a <= wilsonHilfertyShape) {
        if (p == 0.0) return 0.0;
        if (p == 1.0) p = std::nextafter(1.0, 0.0);
    }
    return GAMDEV(p, a);
}

// The one body of the five quantile formulas, at probability(0) ..
// probability(count - 1) into q[0..count-1]; false for an unknown model (q
// untouched). The loops sit inside the model's case so that a table runs
// through the formula without choosing it again for every probability.
template <typename Probabilities>
bool formulaQuantiles(const engine::detail::QuantileParameters& qp, int count,
                      Probabilities probability, double* q) {
    const double location = qp.location, scale = qp.scale, shape = qp.shape;
    switch (qp.model) {
        case ProbabilityModel::LogNormal:
            for (int i = 0; i < count; ++i) {
                const double y = location + probability(i).normalZ() * scale;
                q[i] = qp.logOfFlood ? y : EXPO(y);
            }
            return true;
        case ProbabilityModel::LogPearson3:
            // location xi, scale beta and shape alpha of the gamma distribution of ln q.
            for (int i = 0; i < count; ++i) {
                const auto row = probability(i);
                const double p = row.value();
                const double y =
                    location + row.gammaQuantile(scale > 0.0 ? p : 1.0 - p, shape) / scale;
                q[i] = qp.logOfFlood ? y : EXPO(y);
            }
            return true;
        case ProbabilityModel::Gumbel:
            for (int i = 0; i < count; ++i) q[i] = location - scale * probability(i).gumbelY();
            return true;
        case ProbabilityModel::Gev:
            for (int i = 0; i < count; ++i) {
                const auto p = probability(i);
                if (!qp.powerForm) {
                    q[i] = location - scale * p.gumbelY();
                } else if (qp.scaleOverShape) {
                    q[i] = location + scale * (1.0 - std::pow(p.minusLogP(), shape));
                } else {
                    q[i] = location + scale * (1.0 - std::pow(p.minusLogP(), shape)) / shape;
                }
            }
            return true;
        case ProbabilityModel::GeneralisedPareto:
            for (int i = 0; i < count; ++i) {
                const auto p = probability(i);
                q[i] = qp.powerForm
                           ? location + scale * (1.0 - std::pow(1.0 - p.value(), shape)) / shape
                           : location - scale * p.logUpper();
            }
            return true;
        default:
            return false;
    }
}

// A vector far from any flood record (met while the posterior is explored, or
// left by a search that ran away) can have quantiles beyond the range of a
// double: a GEV shape of -8000 takes the power past it. They are computed with
// the floating-point traps held and kept within +-1e100, where their squares
// and weighted sums stay finite; no flood comes near it.
constexpr double largestQuantile = 1e100;

template <typename Probabilities>
bool quantilesOf(const engine::detail::QuantileParameters& qp, int count, Probabilities probability,
                 double* q) {
    const engine::detail::HeldTraps held;
    if (!formulaQuantiles(qp, count, probability, q)) return false;
    for (int i = 0; i < count; ++i)
        q[i] = std::isnan(q[i]) ? largestQuantile
                                : std::clamp(q[i], -largestQuantile, largestQuantile);
    return true;
}

// The LH fit's parameters as they are (at(0..2), its own order), with its
// own digits: a log-Pearson III skew of size 1e-6 or less as alpha = 4e12,
// beta = 2/(1e-6 s); the GEV's Gumbel form at |k| <= kLhGumbelShape, its
// power form's scale divided by k first.
template <typename At>
engine::detail::QuantileParameters lhMomentsParameters(int model, At at) {
    engine::detail::QuantileParameters qp;
    qp.model = model;
    switch (model) {
        case ProbabilityModel::LogNormal:
            qp.location = at(0);
            qp.scale = at(1);
            qp.logOfFlood = true;
            break;
        case ProbabilityModel::Gumbel:
            qp.location = at(0);
            qp.scale = at(1);
            break;
        case ProbabilityModel::LogPearson3: {
            const double g = at(2);
            const bool skewed = std::fabs(g) > 1e-6;
            const double alpha = skewed ? 4.0 / (g * g) : 4e12;
            const double beta = skewed ? 2.0 / (at(1) * g) : 2.0 / (at(1) * 1e-6);
            qp.location = at(0) - alpha / beta;
            qp.scale = beta;
            qp.shape = alpha;
            qp.logOfFlood = true;
            break;
        }
        case ProbabilityModel::Gev:
            qp.location = at(0);
            qp.shape = at(2);
            qp.powerForm = std::fabs(qp.shape) > engine::detail::kLhGumbelShape;
            qp.scaleOverShape = qp.powerForm;
            qp.scale = qp.powerForm ? at(1) / at(2) : at(1);
            break;
        case ProbabilityModel::GeneralisedPareto:
            qp.location = at(0);
            qp.scale = at(1);
            qp.shape = at(2);
            qp.powerForm = std::fabs(qp.shape) >= 1e-10;
            break;
        default:
            break;
    }
    return qp;
}

inline engine::detail::QuantileParameters parametersOf(int model, const double* theta, int stride,
                                                       engine::detail::QuantileVariant variant) {
    using engine::detail::QuantileVariant;
    // Only the model's own components are read: a two-parameter vector may end there.
    auto at = [&](int i) { return theta[i * stride]; };
    engine::detail::QuantileParameters qp;
    qp.model = model;
    if (variant == QuantileVariant::LhMoments) return lhMomentsParameters(model, at);
    switch (model) {
        case ProbabilityModel::LogNormal:
        case ProbabilityModel::Gumbel:
            qp.location = at(0);
            qp.scale = EXPO(at(1));
            break;
        case ProbabilityModel::LogPearson3: {
            const double alpha = 4.0 / (at(2) * at(2));
            const double s = EXPO(at(1));
            const double beta = 2.0 / (s * at(2));
            qp.location = at(0) - alpha / beta;
            qp.scale = beta;
            qp.shape = alpha;
            qp.logOfFlood = variant == QuantileVariant::Bootstrap;
            break;
        }
        case ProbabilityModel::Gev:
            qp.location = at(0);
            qp.scale = EXPO(at(1));
            qp.shape = at(2);
            qp.powerForm = std::fabs(qp.shape) > 1e-10;
            break;
        case ProbabilityModel::GeneralisedPareto:
            qp.scale = at(0);
            qp.shape = at(1);
            qp.location = at(2);
            qp.powerForm = variant == QuantileVariant::Bootstrap ? std::fabs(qp.shape) > 1e-10
                                                                 : std::fabs(qp.shape) >= 1e-10;
            break;
        default:
            break;
    }
    return qp;
}

}  // namespace

namespace engine::detail {

QuantileParameters quantileParameters(int model, const double* theta, int stride,
                                      QuantileVariant variant) {
    return parametersOf(model, theta, stride, variant);
}

bool quantileAt(const QuantileParameters& qp, double p, double& q) {
    const auto one = [p](int) { return OneProbability{p}; };
    return quantilesOf(qp, 1, one, &q);
}

bool quantilesAt(const QuantileParameters& qp, int count, const double* p, double* q) {
    const auto each = [p](int i) { return OneProbability{p[i]}; };
    return quantilesOf(qp, count, each, q);
}

bool lhMomentsQuantileAt(const QuantileParameters& qp, double p, double& q) {
    const auto one = [p](int) { return LhProbability{p}; };
    return formulaQuantiles(qp, 1, one, &q);
}

}  // namespace engine::detail

namespace {

// GET_QUANTILE with the zero-flow model set up in the record mp.
void quantileSetUpIn(ModelParameters& mp, int npar, double* theta, double p, double& q) {
    const NIVRAINCMOD::AnalysisData& data = NIVRAINCMOD::analysisData;
    const int model = data.model;
    if (zeroFlowModelOn()) {
        // Invert G(x) = p0 + (1 - p0) (F(x) - F_z)/(1 - F_z) above the threshold.
        const double p0 = BINTRAN(theta[npar - 1], 1);
        if (p <= p0) {
            q = data.zeroFlowThreshold;
            return;
        }
        bool infeasible = false;
        double scratchPenalty = 0.0, fz = 0.0;
        setModelParameters(mp, theta, infeasible, scratchPenalty);
        cdfUnder(mp, model, data.zeroFlowThreshold, theta, fz);
        p = fz + (1.0 - fz) * (p - p0) / (1.0 - p0);
    }
    const auto qp = parametersOf(model, theta, 1, engine::detail::QuantileVariant::Flood);
    const auto one = [p](int) { return OneProbability{p}; };
    quantilesOf(qp, 1, one, &q);
}

}  // namespace

void GET_QUANTILE(int npar, double* theta, double p, double& q) {
    quantileSetUpIn(modelParameters, npar, theta, p, q);
}

QuantileTable makeQuantileTable(const std::vector<double>& p) {
    QuantileTable t;
    t.p = p;
    for (double pk : p) {
        t.minusLogP.push_back(-LOGE(pk));
        t.gumbelY.push_back(LOGE(-LOGE(pk)));
        t.normalZ.push_back(engine::detail::as111Quantile(pk));
        t.logUpper.push_back(LOGE(1.0 - pk));
    }
    return t;
}

void GET_QUANTILES(int npar, double* theta, const QuantileTable& table, double* q) {
    const int count = static_cast<int>(table.p.size());
    if (zeroFlowModelOn()) {
        // The probability to invert depends on theta: nothing to share. The
        // set-up goes to a record and a copy of theta of this call's own, so
        // that threads can call it side by side; the values are GET_QUANTILE's.
        ModelParameters mp;
        std::array<double, CONSTANTSMOD::npx> own{};
        std::copy(theta, theta + npar, own.begin());
        for (int i = 0; i < count; ++i) quantileSetUpIn(mp, npar, own.data(), table.p[i], q[i]);
        return;
    }
    const auto qp = parametersOf(NIVRAINCMOD::analysisData.model, theta, 1,
                                 engine::detail::QuantileVariant::Flood);
    const auto row = [&table](int i) { return TableRow{table, i}; };
    quantilesOf(qp, count, row, q);
}

double GETSKEWRES(double k, const double* data) {
    if (k <= -0.33) FATALQUIT("f-getSkewRes/GP k cannot be less than -1/3");
    return data[0] - 2.0 * (1.0 - k) * std::sqrt(1.0 + 2.0 * k) / (1.0 + 3.0 * k);
}

void GETGPPAR(double mean, double sd, double skew, double* par) {
    const double data[1] = {skew};
    const double k = GETROOT(-0.32, 10.0, GETSKEWRES(-0.32, data), GETSKEWRES(10.0, data), 1e-6,
                             GETSKEWRES, data);
    const double a = (1.0 + k) * sd * std::sqrt(1.0 + 2.0 * k);
    par[0] = a;
    par[1] = k;
    par[2] = mean - a / (1.0 + k);
}

void ADJPAR(int /*npar*/, double* theta) {
    if (NIVRAINCMOD::analysisData.model != ProbabilityModel::LogPearson3) return;
    if (std::fabs(theta[2]) < 0.002) theta[2] = theta[2] >= 0.0 ? -0.002 : 0.002;
}
