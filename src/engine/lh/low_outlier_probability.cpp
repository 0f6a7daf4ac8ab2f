// Probability behind each decision of the multiple Grubbs-Beck test: the
// chance that the statistic of the k-th smallest of n standard normal values
// falls at or below the observed w (Cohn et al., 2013, eq. 9 and appendix).
//
// Data sheet
//   ISOUTLIER     Simpson-type sum over the k-th order statistic z, step 0.01
//                 from -4.99 to about 5.01 (1001 points, z by repeated
//                 addition), no end correction; w < -5 is an outlier at once.
//                 The decision is taken from an estimate that leaves out the
//                 terms of negligible density, with a margin bounding what
//                 they and the rounding can change, and from the whole sum
//                 only where that margin straddles the cut: the decisions are
//                 those of the whole sum.
//   GETPROBETAGIVENZ  moments of a normal truncated below at z; the sample
//                 standard deviation as a scaled chi with 2 l degrees of
//                 freedom; the answer from a noncentral t, or from its normal
//                 approximation when the series does not converge.
//   TNC           AS 243 (Lenth, 1989), 10000 terms, error bound 1e-6. Once
//                 no further term can change the sum or the bound, the count
//                 is run out at once (the same result and fault).
//   BETAIN        AS 63 (Majumder and Bhattacharjee, 1973), accuracy 1e-15.
//   ALNGAM        AS 245 (Macleod, 1989), rational approximations by range.
//   LOGGAMMA      Stirling's series after raising x to 8 or more (logGamma's
//                 Stirling variant, statistical_functions.h); the fifth
//                 coefficient is tuned so that ln Gamma(8) is exact.
//   The normal distribution function is CDFNORM (AS 66).
//   Failures: LOGGAMMA(x <= 0) is fatal "f-logGamma/x must be strictly +ve";
//   the AS routines return fault codes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/grubbs_beck.h"
#include "engine/statistical_functions.h"

namespace MULTIPLEGRUBBSBECKTESTMOD {

namespace {
constexpr double lnSqrt2Pi = 0.9189385332046727;
constexpr double sqrt2Pi = 2.5066282746310002;
}  // namespace

bool ISOUTLIER(double w, int k, int n, double alpha) {
    if (w < -5.0) return true;
    // The statistic's standard deviation needs two larger values.
    if (n - k < 2) return false;
    const double cut = 0.01 * alpha;
    const auto estimate = detail::lowOutlierEstimate(w, k, n);
    if (const auto decided = estimate.below(cut)) return *decided;
    return detail::lowOutlierProbability(w, k, n) < cut;
}

namespace {

// The Simpson sum over the 1001 points. Exact, it is the routine's sum to the
// last bit: a term is left out only where adding it could not change the sum.
// Estimated, it also leaves out every term whose bound is below 1e-13 and
// returns their bounds summed in leftOut and the kept terms' magnitudes in
// kept.
double simpsonSum(double w, int k, int n, bool estimated, double& leftOut, double& kept) {
    const double logC = std::log(static_cast<double>(k)) + LOGGAMMA(n + 1.0) - LOGGAMMA(k + 1.0) -
                        LOGGAMMA(n - k + 1.0) - lnSqrt2Pi;
    const double h = 0.01;
    double sum = 0.0;
    double z = -5.0;
    int i = 0;
    leftOut = 0.0;
    kept = 0.0;
    do {
        ++i;
        z = z + h;
        // The probability lies in [-1, 2] (the noncentral t series sums two
        // parts of at most 0.5 each and a normal tail, before rounding), so a
        // term is at most 4 (4 h / 3) times the density. Below a quarter of
        // the sum's last place adding it leaves the sum as it is.
        const double density = detail::orderStatisticDensity(z, k, n, logC);
        const double bound = density * (16.0 * h / 3.0);
        bool leave = density == 0.0;
        if (estimated) {
            if (bound < 1e-13) {
                leave = true;
                leftOut += bound;
            }
        } else {
            const double lastPlace =
                std::nextafter(std::fabs(sum), std::numeric_limits<double>::infinity()) -
                std::fabs(sum);
            if (sum != 0.0 && bound < 0.25 * lastPlace) leave = true;
        }
        const double g = leave ? 0.0 : density * GETPROBETAGIVENZ(z, w, k, n);
        const double term = i % 2 == 1 ? g * 4.0 * h / 3.0 : 2.0 * g * h / 3.0;
        sum = sum + term;
        kept += std::fabs(term);
    } while (z < 5.0);
    return sum;
}

}  // namespace

namespace detail {

double lowOutlierProbability(double w, int k, int n) {
    double leftOut = 0.0, kept = 0.0;
    return simpsonSum(w, k, n, false, leftOut, kept);
}

LowOutlierEstimate lowOutlierEstimate(double w, int k, int n) {
    LowOutlierEstimate e;
    double leftOut = 0.0, kept = 0.0;
    e.value = simpsonSum(w, k, n, true, leftOut, kept);
    // The terms left out, and the rounding of two sums of at most 1001 terms
    // each (1001 units of 2^-53 of what they add, twice, with room to spare).
    e.margin = leftOut * (1.0 + 1e-9) + 2.5e-13 * (kept + leftOut) + 1e-300;
    return e;
}

std::optional<bool> LowOutlierEstimate::below(double cut) const {
    if (value + margin < cut) return true;
    if (value - margin >= cut) return false;
    return std::nullopt;
}

}  // namespace detail

double GETPDF(double z, double w, int k, int n, double logC) {
    // Where the density underflows to 0 the product is 0 whatever the
    // probability: for long records most of the 1001 points lie there, and
    // the noncentral t series is their whole cost.
    const double density = detail::orderStatisticDensity(z, k, n, logC);
    if (density == 0.0) return 0.0;
    return density * GETPROBETAGIVENZ(z, w, k, n);
}

namespace detail {

double orderStatisticDensity(double z, int k, int n, double logC) {
    const double p = CDFNORM(z, false);
    const double logDensity =
        logC - z * z / 2.0 + (k - 1) * std::log(p) + (n - k) * std::log(1.0 - p);
    return std::exp(logDensity);
}

}  // namespace detail

double GETPROBETAGIVENZ(double z, double w, int k, int n) {
    const double r = n - k;
    const double p = CDFNORM(z, false);
    const double lambda = std::exp(-z * z / 2.0) / ((1.0 - p) * sqrt2Pi);
    const double var = 1.0 + z * lambda - lambda * lambda;
    const double var2 = var * var;
    const double l2 = lambda * lambda;
    const double v4 = ((3.0 * z + z * z * z - 4.0 * (2.0 * lambda + z * z * lambda) +
                        6.0 * (z * lambda + 1.0) * lambda) *
                           lambda +
                       3.0 - 3.0 * l2 * l2 - var2) /
                          r +
                      2.0 * var2 / (r * (r - 1.0));
    const double l = var2 / v4;
    const double nu = 2.0 * l;
    const double es = std::sqrt(v4 / var) * std::exp(LOGGAMMA(l + 0.5) - LOGGAMMA(l));
    const double c3 =
        (lambda * (z * z - 3.0 * (z * lambda + 1.0)) + 2.0 * l2 * lambda + 2.0 * lambda) /
        (r - 1.0);
    const double cms = c3 / (2.0 * std::sqrt(var));
    const double vs = var - es * es;
    const double vm = var / r;
    // With fewer than five larger values the moment approximation can leave no
    // variance for the mean given the standard deviation (or none for the
    // standard deviation itself). The mean is then the linear function
    // lambda + b (S - Es) of S, the event W <= w reads (w + b) S >= z - lambda
    // + b Es, and S is taken as normal with mean Es and variance Vs.
    if (vs <= 0.0 || vm - cms * cms / vs <= 0.0) {
        const double b = vs > 0.0 ? cms / vs : 0.0;
        const double slope = w + b;
        const double offset = z - lambda + b * es;
        if (slope == 0.0) return offset <= 0.0 ? 1.0 : 0.0;
        const double bound = offset / slope;
        if (vs <= 0.0) return (slope > 0.0 ? es >= bound : es <= bound) ? 1.0 : 0.0;
        return CDFNORM((bound - es) / std::sqrt(vs), slope > 0.0);
    }
    const double vc = vm - cms * cms / vs;
    const double t = -(cms / vs + w) * std::sqrt(var / vc);
    const double delta = (lambda - es * cms / vs - z) / std::sqrt(vc);
    double partial = 0.0;
    if (nu > 0.0) {
        int fault = 0;
        partial = TNC(t, nu, delta, fault);
        if (fault == 0) return 1.0 - partial;
    }
    // The normal approximation needs a finite, positive variance of T. Below
    // 2 degrees of freedom (met with few larger values far in the upper
    // tail, where the density of z is negligible) the series' partial sum,
    // kept inside [0, 1], stands instead.
    if (nu > 2.0) {
        const double c = 1.0 / (1.0 - 3.0 / (4.0 * nu - 1.0));
        const double meanT = c * delta;
        const double varT = (delta * delta + 1.0) * nu / (nu - 2.0) - meanT * meanT;
        if (varT > 0.0) return 1.0 - CDFNORM((t - meanT) / std::sqrt(varT), false);
    }
    return 1.0 - std::clamp(partial, 0.0, 1.0);
}

double TNC(double t, double df, double delta, int& fault) {
    constexpr double iterationLimit = 10000.2;
    constexpr double errorBound = 1e-6;
    fault = 2;
    if (df <= 0.0) return 0.0;
    fault = 0;
    const bool mirrored = t < 0.0;
    const double del = mirrored ? -delta : delta;
    const double x = t * t / (t * t + df);
    double sum = 0.0;
    double en = 1.0;
    if (x > 0.0) {
        const double lambda = del * del;
        double p = 0.5 * std::exp(-0.5 * lambda);
        double q = 0.7978845608028654 * p * del;
        double s = 0.5 - p;
        double a = 0.5;
        const double b = 0.5 * df;
        const double rxb = std::pow(1.0 - x, b);
        int betaFault = 0;
        const double lnBeta = 0.5723649429247001 + ALNGAM(b, betaFault) - ALNGAM(a + b, betaFault);
        double xodd = BETAIN(x, a, b, lnBeta, betaFault);
        double godd = 2.0 * rxb * std::exp(a * std::log(x) - lnBeta);
        double xeven = 1.0 - rxb;
        double geven = b * x * rxb;
        sum = p * xodd + q * xeven;
        double errbd = 0.0;
        double sumBefore = sum;
        do {
            a = a + 1.0;
            xodd = xodd - godd;
            xeven = xeven - geven;
            godd = godd * x * (a + b - 1.0) / a;
            geven = geven * x * (a + b - 0.5) / (a + 0.5);
            p = p * lambda / (2.0 * en);
            q = q * lambda / (2.0 * en + 1.0);
            s = s - p;
            en = en + 1.0;
            sum = sum + p * xodd + q * xeven;
            errbd = 2.0 * s * (xodd - godd);
            // Once the Poisson weights are exactly zero (a large noncentrality)
            // and the beta term is below a quarter of the last place of xodd
            // and cannot grow (its multiplier is at most 1 from here on, and
            // 10000 more roundings add less than 1e-219), an iteration changes
            // neither the bound, nor xodd, nor the sum (whose sign of zero
            // settles in one step): the count runs out at once, leaving what
            // the remaining iterations would.
            if (p == 0.0 && q == 0.0 && std::isfinite(lambda) && errbd > errorBound &&
                sum == sumBefore && std::signbit(sum) == std::signbit(sumBefore) && x > 1e-100 &&
                (b < 1.0 || x * (a + b - 1.0) <= a) &&
                2.0 * godd + 1e-219 < 0.25 * (std::nextafter(xodd, 2.0) - xodd))
                en = std::floor(iterationLimit) + 1.0;
            sumBefore = sum;
        } while (errbd > errorBound && en <= iterationLimit);
    }
    if (en > iterationLimit) {
        fault = 1;
        return sum;
    }
    sum = sum + CDFNORM(del, true);
    return mirrored ? 1.0 - sum : sum;
}

double BETAIN(double x, double p, double q, double lnBeta, int& fault) {
    constexpr double accuracy = 1e-15;
    fault = 1;
    if (p <= 0.0 || q <= 0.0) return x;
    fault = 2;
    if (x < 0.0 || x > 1.0) return x;
    fault = 0;
    if (x == 0.0 || x == 1.0) return x;

    double psq = p + q;
    double cx = 1.0 - x;
    double xx, pp, qq;
    const bool swapped = p < psq * x;
    if (swapped) {
        xx = cx;
        cx = x;
        pp = q;
        qq = p;
    } else {
        xx = x;
        pp = p;
        qq = q;
    }
    double term = 1.0;
    double ai = 1.0;
    double value = 1.0;
    int ns = static_cast<int>(qq + cx * psq);
    double rx = xx / cx;
    double temp = qq - ai;
    if (ns == 0) rx = xx;
    for (;;) {
        term = term * temp * rx / (pp + ai);
        value = value + term;
        const double magnitude = std::fabs(term);
        if (magnitude <= accuracy && magnitude <= accuracy * value) break;
        ai = ai + 1.0;
        ns = ns - 1;
        if (ns >= 0) {
            temp = qq - ai;
            if (ns == 0) rx = xx;
        } else {
            temp = psq;
            psq = psq + 1.0;
        }
    }
    value = value * std::exp(pp * std::log(xx) + (qq - 1.0) * std::log(cx) - lnBeta) / pp;
    return swapped ? 1.0 - value : value;
}

double ALNGAM(double x, int& fault) {
    // Coefficients of AS 245: R1 on [0.5, 1.5), R2 on [1.5, 4), R3 on [4, 12),
    // R4 the correction to Stirling's formula from 12 on.
    static constexpr double r1[9] = {-2.66685511495, -24.4387534237, -21.9698958928,
                                     11.1667541262,  3.13060547623,  0.607771387771,
                                     11.9400905721,  31.4690115749,  15.2346874070};
    static constexpr double r2[9] = {-78.3359299449, -142.046296688, 137.519416416,
                                     78.6994924154,  4.16438922228,  47.0668766060,
                                     313.399215894,  263.505074721,  43.3400022514};
    static constexpr double r3[9] = {-2.12159572323e5, 2.30661510616e5,  2.74647644705e4,
                                     -4.02621119975e4, -2.29660729780e3, -1.16328495004e5,
                                     -1.46025937511e5, -2.42357409629e4, -5.70691009324e2};
    static constexpr double r4[5] = {0.279195317918525, 0.4917317610505968, 0.0692910599291889,
                                     3.350343815022304, 6.012459259764103};
    constexpr double alr2pi = 0.918938533204673;
    constexpr double xlge = 5.10e6;
    constexpr double xlgst = 1.0e305;

    fault = 1;
    if (x <= 0.0) return 0.0;
    fault = 2;
    if (x >= xlgst) return 0.0;
    fault = 0;

    auto ratio1 = [&](double y) {
        return ((((r1[4] * y + r1[3]) * y + r1[2]) * y + r1[1]) * y + r1[0]) /
               ((((y + r1[8]) * y + r1[7]) * y + r1[6]) * y + r1[5]);
    };
    if (x < 0.5) {
        const double result = -std::log(x);
        const double y = x + 1.0;
        if (y == 1.0) return result;
        return result + x * ratio1(y);
    }
    if (x < 1.5) return (x - 1.0) * ratio1(x);
    if (x < 4.0) {
        const double y = (x - 1.0) - 1.0;
        return y * ((((r2[4] * x + r2[3]) * x + r2[2]) * x + r2[1]) * x + r2[0]) /
               ((((x + r2[8]) * x + r2[7]) * x + r2[6]) * x + r2[5]);
    }
    if (x < 12.0) {
        return ((((r3[4] * x + r3[3]) * x + r3[2]) * x + r3[1]) * x + r3[0]) /
               ((((x + r3[8]) * x + r3[7]) * x + r3[6]) * x + r3[5]);
    }
    const double y = std::log(x);
    double result = x * (y - 1.0) - 0.5 * y + alr2pi;
    if (x > xlge) return result;
    const double x1 = 1.0 / x;
    const double x2 = x1 * x1;
    return result + x1 * ((r4[2] * x2 + r4[1]) * x2 + r4[0]) / ((x2 + r4[4]) * x2 + r4[3]);
}

double LOGGAMMA(double x) {
    return engine::detail::logGamma(x, engine::detail::LogGammaVariant::Stirling);
}

}  // namespace MULTIPLEGRUBBSBECKTESTMOD
