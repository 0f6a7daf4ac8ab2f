// Regions: CDFNORM rational form for |x| <= 1.28, continued fraction above;
// PPND central form for |p - 0.5| <= 0.42, tail form beyond; GAMMP series
// below x = a + 1, continued fraction from there; PGAMMA and GAMDEV switch to
// Wilson-Hilferty above a = 100; log1pmx series for |t| <= 0.5, log1p beyond;
// stirlingRemainder series from a = 10, the recurrence below.
#include "engine/statistical_functions.h"

#include <cmath>
#include <cstring>

#include "engine/constants.h"
#include "engine/safe_arithmetic.h"
#include "engine/ui_seam.h"

namespace {

// What a member does when 200 steps leave the bracket wider than the
// tolerance: stop the program, take the last point, or halve the bracket
// until it is narrow enough (or its ends are neighbouring doubles).
enum class AfterLimit { Fatal, LastPoint, Bisect };

// Illinois false position shared by every member of the family. The end with
// the non-negative residual is the "positive" end; halving the residual kept
// on the far side after two replacements on the same side stops the stalling
// of plain false position.
template <typename Residual>
double illinois(double x1, double x2, double f1, double f2, double tol, Residual residual,
                const char* bracketText, AfterLimit afterLimit, const char* limitText) {
    // An end whose residual is exactly 0 is a root, as a point inside is: a
    // residual flat in double precision (the incomplete gamma within 1e-15 of
    // 1) can put the bracket's end on it. The signs are compared, not their
    // product, which two tiny residuals would underflow to 0.
    if (f1 == 0.0) return x1;
    if (f2 == 0.0) return x2;
    if ((f1 > 0.0 && f2 > 0.0) || (f1 < 0.0 && f2 < 0.0)) FATALQUIT(bracketText);
    double xPos = x1, rPos = f1, xNeg = x2, rNeg = f2;
    if (f1 < 0.0) {
        xPos = x2, rPos = f2, xNeg = x1, rNeg = f1;
    }
    int lastSide = 0;  // +1 positive end replaced last, -1 negative, 0 none yet
    double x = 0.0;
    for (int step = 0; step < 200; ++step) {
        if (std::fabs(xPos - xNeg) <= tol) return 0.5 * (xPos + xNeg);
        x = xNeg - (xPos - xNeg) * rNeg / (rPos - rNeg);
        const double r = residual(x);
        if (r == 0.0) return x;
        if (r > 0.0) {
            xPos = x, rPos = r;
            if (lastSide == 1) rNeg *= 0.5;
            lastSide = 1;
        } else {
            xNeg = x, rNeg = r;
            if (lastSide == -1) rPos *= 0.5;
            lastSide = -1;
        }
    }
    if (afterLimit == AfterLimit::Fatal) FATALQUIT(limitText);
    if (afterLimit == AfterLimit::LastPoint) return x;
    for (;;) {
        const double middle = 0.5 * (xPos + xNeg);
        if (std::fabs(xPos - xNeg) <= tol || middle == xPos || middle == xNeg) return middle;
        const double r = residual(middle);
        if (r == 0.0) return middle;
        (r > 0.0 ? xPos : xNeg) = middle;
    }
}

constexpr const char* kFrootBracket = "f-froot/Root must be bracketed for false position";
constexpr const char* kFrootLimit = "f-froot/Max iterations exceeded";

// Lanczos sum for ln Gamma(u), no shift.
double lanczos(double u) {
    const double t = (u + 0.5) * LOGE(u + 5.5) - (u + 5.5);
    const double s = 1.000000000190015 + 76.18009172947146 / (u + 1.0) -
                     86.50532032941677 / (u + 2.0) + 24.01409824083091 / (u + 3.0) -
                     1.231739572450155 / (u + 4.0) + 0.001208650973866179 / (u + 5.0) -
                     5.395239384953e-6 / (u + 6.0);
    return t + LOGE(2.5066282746310005 * s / u);
}

// Stirling's series for ln Gamma(x).
double stirlingSeries(double x) {
    if (x <= 0.0) FATALQUIT("f-logGamma/x must be strictly +ve");
    // Gamma(x) = Gamma(x + m) / (x (x + 1) ... (x + m - 1)): raise x to 8 or more,
    // where five terms of the series are enough.
    double t = 1.0;
    while (x < 8.0) {
        t /= x;
        x += 1.0;
    }
    constexpr double c1 = 0.08333333333333333, c2 = 0.003472222222222222,
                     c3 = -0.0026813271604938273, c4 = -0.00022947209362139917,
                     c5 = 0.0007836017510173219;
    const double x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x;
    return 0.918938533204673 +
           std::log(t * (c1 / x + 1.0 + c2 / x2 + c3 / x3 + c4 / x4 + c5 / x5)) +
           (x - 0.5) * std::log(x) - x;
}

}  // namespace

namespace MULTIPLEGRUBBSBECKTESTMOD {

double CDFNORM(double x, bool upper) {
    constexpr double ltone = 7.0, utzero = 18.66, con = 1.28;
    constexpr double a1 = 0.398942280444, a2 = 0.399903438504, a3 = 5.75885480458,
                     a4 = 29.8213557808, a5 = 2.62433121679, a6 = 48.6959930692, a7 = 5.92885724438;
    constexpr double b1 = 0.398942280385, b2 = 3.8052e-8, b3 = 1.00000615302, b4 = 3.98064794e-4,
                     b5 = 1.98615381364, b6 = 0.151679116635, b7 = 5.29330324926, b8 = 4.8385912808,
                     b9 = 15.1508972451, b10 = 0.742380924027, b11 = 30.789933034,
                     b12 = 3.99019417011;
    bool up = upper;
    double z = x;
    if (z < 0.0) {
        up = !up;
        z = -z;
    }
    double tail = 0.0;
    if (z <= ltone || (up && z <= utzero)) {
        const double y = 0.5 * z * z;
        if (z > con) {
            tail =
                b1 * std::exp(-y) /
                (z - b2 +
                 b3 / (z + b4 + b5 / (z - b6 + b7 / (z + b8 - b9 / (z + b10 + b11 / (z + b12))))));
        } else {
            tail = 0.5 - z * (a1 - a2 * y / (y + a3 - a4 / (y + a5 + a6 / (y + a7))));
        }
    }
    return up ? tail : 1.0 - tail;
}

}  // namespace MULTIPLEGRUBBSBECKTESTMOD

namespace engine::detail {

double as111Quantile(double p) {
    const double q = p - 0.5;
    if (std::fabs(q) <= 0.42) {
        const double r = q * q;
        return q *
               (((-25.44106049637 * r + 41.39119773534) * r - 18.61500062529) * r + 2.50662823884) /
               ((((3.13082909833 * r - 21.06224101826) * r + 23.08336743743) * r - 8.4735109309) *
                    r +
                1.0);
    }
    double r = q < 0.0 ? p : 1.0 - p;
    if (r <= 0.0) return 0.0;
    r = std::sqrt(-std::log(r));
    const double tail =
        (((2.32121276858 * r + 4.85014127135) * r - 2.29796479134) * r - 2.78718931138) /
        ((1.63706781897 * r + 3.54388924762) * r + 1.0);
    return q < 0.0 ? -tail : tail;
}

double logGamma(double x, LogGammaVariant variant) {
    switch (variant) {
        case LogGammaVariant::Lanczos:
            // Below 3 the recurrence Gamma(x + 3) = x (x + 1) (x + 2) Gamma(x)
            // keeps the Lanczos sum where it is accurate.
            if (x <= 3.0) return lanczos(x + 3.0) - LOGE(x * (x + 1.0) * (x + 2.0));
            return lanczos(x);
        case LogGammaVariant::LanczosUnshifted:
            return lanczos(x);
        case LogGammaVariant::Stirling:
            return stirlingSeries(x);
    }
    return lanczos(x);
}

double log1pmx(double t) {
    if (std::fabs(t) > 0.5) return std::log1p(t) - t;
    // ln(1 + t) = 2 atanh(u) = 2 (u + u^3/3 + u^5/5 + ...) with u = t/(2 + t),
    // and t - 2u = t u: both leading terms are of the order of t^2, so
    // nothing cancels. |u| <= 1/3 here, so each term is at most a ninth of
    // the one before.
    static constexpr double oneOver[] = {
        1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11, 1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19,
        1.0 / 21, 1.0 / 23, 1.0 / 25, 1.0 / 27, 1.0 / 29, 1.0 / 31, 1.0 / 33, 1.0 / 35, 1.0 / 37};
    const double u = t / (2.0 + t);
    const double u2 = u * u;
    double sum = 0.0;
    double power = 1.0;
    for (const double reciprocal : oneOver) {
        const double step = power * reciprocal;
        sum += step;
        if (step <= 1e-17 * sum) break;
        power *= u2;
    }
    return -t * u + 2.0 * u * u2 * sum;
}

double stirlingRemainder(double a) {
    // From a = 10 the series to a^-15 is within 1e-16 of R(a); below, each
    // step of the recurrence adds a term of about 1/(12 a^2), formed
    // without cancellation by log1p.
    double below = 0.0;
    while (a < 10.0) {
        below += (a + 0.5) * std::log1p(1.0 / a) - 1.0;
        a += 1.0;
    }
    constexpr double b2 = 1.0 / 12.0, b4 = -1.0 / 360.0, b6 = 1.0 / 1260.0, b8 = -1.0 / 1680.0,
                     b10 = 1.0 / 1188.0, b12 = -691.0 / 360360.0, b14 = 1.0 / 156.0,
                     b16 = -3617.0 / 122400.0;
    const double x = 1.0 / (a * a);
    const double series =
        (b2 + x * (b4 + x * (b6 + x * (b8 + x * (b10 + x * (b12 + x * (b14 + x * b16))))))) / a;
    return below + series;
}

double logGammaHalfStep(double a) {
    return 0.5 * std::log(a) + a * log1pmx(0.5 / a) - stirlingRemainder(a) +
           stirlingRemainder(a + 0.5);
}

double wilsonHilfertyAtOffset(double t, double a) {
    const double g = 2.0 / std::sqrt(a);
    // (x - a) g / (2 sqrt(a)) is t itself at x = a (1 + t); w - 1 for the cube
    // root w of 1 + t.
    const double wMinusOne = std::expm1(std::log1p(t) / 3.0);
    return MULTIPLEGRUBBSBECKTESTMOD::CDFNORM(6.0 * wMinusOne / g + g / 6.0, false);
}

double EngineGammaArithmetic::logGamma(double x) {
    // The gamma quantile's search asks for the log-gamma of one shape at every
    // step, and a sample's periods share the shape: each thread keeps the last.
    thread_local bool known = false;
    thread_local double lastX = 0.0, lastValue = 0.0;
    if (!known || std::memcmp(&x, &lastX, sizeof x) != 0) {
        lastValue = GAMMLN(x);
        lastX = x;
        known = true;
    }
    return lastValue;
}
double EngineGammaArithmetic::log(double x) {
    return LOGE(x);
}
double EngineGammaArithmetic::exp(double x) {
    return EXPO(x);
}
double LhGammaArithmetic::logGamma(double x) {
    return engine::detail::logGamma(x, LogGammaVariant::Stirling);
}
double LhGammaArithmetic::log(double x) {
    return std::log(x);
}
double LhGammaArithmetic::exp(double x) {
    return std::exp(x);
}

template <typename Arithmetic>
void gammaSeries(double& gamser, double a, double x, double& gln) {
    gln = Arithmetic::logGamma(a);
    if (x <= 0.0) {
        if (x < 0.0) FATALQUIT("f-gser/x < 0");
        gamser = 0.0;
        return;
    }
    double ap = a;
    double term = 1.0 / a;
    double sum = term;
    for (int n = 1; n <= 200; ++n) {
        ap += 1.0;
        term *= x / ap;
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * 1e-15) {
            gamser = sum * Arithmetic::exp(-x + a * Arithmetic::log(x) - gln);
            return;
        }
    }
    FATALQUIT("f-gser/a too large, itmax too small");
}

template <typename Arithmetic>
void gammaContinuedFraction(double& gammcf, double a, double x, double& gln) {
    gln = Arithmetic::logGamma(a);
    // Q = e^-x x^a / Gamma(a) times the fraction: where the factor is 0 in
    // double precision, so is Q, whatever the fraction. From about x = 1e154
    // on, the recurrence below would overflow before it converged.
    const double factor = Arithmetic::exp(-x + a * Arithmetic::log(x) - gln);
    if (factor == 0.0) {
        gammcf = 0.0;
        return;
    }
    // Forward recurrence for the convergents A/B, renormalised by f = 1/A1 at
    // every step so that neither overflows.
    double gOld = 0.0, a0 = 1.0, a1 = x, b0 = 0.0, b1 = 1.0, f = 1.0;
    for (int n = 1; n <= 200; ++n) {
        const double d = n - a;
        const double e = n * f;
        a0 = (a1 + a0 * d) * f;
        b0 = (b1 + b0 * d) * f;
        a1 = x * a0 + e * a1;
        b1 = x * b0 + e * b1;
        if (a1 != 0.0) {
            f = 1.0 / a1;
            const double g = b1 * f;
            if (std::fabs((g - gOld) / g) < 1e-15) {
                gammcf = factor * g;
                return;
            }
            gOld = g;
        }
    }
    gammcf = 0.0;
    FATALQUIT("f-gcf/a too large, itmax too small");
}

template <typename Arithmetic>
double incompleteGamma(double a, double x) {
    if (x < 0.0 || a <= 0.0) FATALQUIT("f-gammp/x < 0 or a < 0");
    double value = 0.0, gln = 0.0;
    if (x < a + 1.0) {
        gammaSeries<Arithmetic>(value, a, x, gln);
        return value;
    }
    gammaContinuedFraction<Arithmetic>(value, a, x, gln);
    return 1.0 - value;
}

template <typename Arithmetic>
double incompleteGammaBounded(double x, double a) {
    if (a <= 100.0) return incompleteGamma<Arithmetic>(a, x);
    const double g = 2.0 / std::sqrt(a);
    const double w = std::cbrt(1.0 + (x - a) * g / (2.0 * std::sqrt(a)));
    return MULTIPLEGRUBBSBECKTESTMOD::CDFNORM(6.0 * (w - 1.0) / g + g / 6.0, false);
}

template <typename Arithmetic>
double gammaResidual(double x, const double* par) {
    return par[1] - incompleteGammaBounded<Arithmetic>(x, par[0]);
}

template <typename Arithmetic>
double gammaQuantile(double p, double a) {
    if (a > 100.0) {
        const double z = as111Quantile(p);
        const double g = 2.0 / std::sqrt(a);
        const double w = 1.0 + g * (z - g / 6.0) / 6.0;
        return a + 2.0 * std::sqrt(a) * (w * w * w - 1.0) / g;
    }
    // P(a, x) reaches 1 in double precision, so that p = 1 would end the
    // bracket on a point of no meaning, and p = 0 has no bracket: a caller's fault.
    if (p <= 0.0 || p >= 1.0) FATALQUIT(kFrootBracket);
    const double par[2] = {a, p};
    double lower = 0.0, rLower = p;  // P(a, 0) = 0
    double upper = 2.0 * a;
    // Every search of one shape starts at 2a: a run of quantiles of that shape
    // (a synthetic series) works P(a, 2a) out once per thread.
    thread_local bool known = false;
    thread_local double shapeAtUpper = 0.0, pAtUpper = 0.0;
    if (!known || std::memcmp(&a, &shapeAtUpper, sizeof a) != 0) {
        pAtUpper = incompleteGammaBounded<Arithmetic>(upper, a);
        shapeAtUpper = a;
        known = true;
    }
    double rUpper = p - pAtUpper;  // gammaResidual at 2a
    while (rUpper > 0.0) {
        lower = upper, rLower = rUpper;
        upper *= 2.0;
        rUpper = gammaResidual<Arithmetic>(upper, par);
    }
    // A root within a few units in the last place of 0 (p far below 1e-15
    // at small shapes) can put a false-position point just below 0, where
    // P(a, x) is 0 as at 0.
    const auto residual = [&par](double x) {
        return x < 0.0 ? par[1] : gammaResidual<Arithmetic>(x, par);
    };
    // A tiny p beside a residual near -1 at the far end moves the points by
    // steps of the order of p: 200 Illinois steps can leave the bracket wide
    // (a = 99: the last point 9.62 for p = 1e-60, whose root is 10.33; 0.26
    // for p = 1.7e-63, root 9.62), and bisection finishes it.
    return illinois(lower, upper, rLower, rUpper, 1e-10, residual, kFrootBracket,
                    AfterLimit::Bisect, nullptr);
}

template void gammaSeries<EngineGammaArithmetic>(double&, double, double, double&);
template void gammaSeries<LhGammaArithmetic>(double&, double, double, double&);
template void gammaContinuedFraction<EngineGammaArithmetic>(double&, double, double, double&);
template void gammaContinuedFraction<LhGammaArithmetic>(double&, double, double, double&);
template double incompleteGamma<EngineGammaArithmetic>(double, double);
template double incompleteGamma<LhGammaArithmetic>(double, double);
template double incompleteGammaBounded<EngineGammaArithmetic>(double, double);
template double incompleteGammaBounded<LhGammaArithmetic>(double, double);
template double gammaResidual<EngineGammaArithmetic>(double, const double*);
template double gammaResidual<LhGammaArithmetic>(double, const double*);
template double gammaQuantile<EngineGammaArithmetic>(double, double);
template double gammaQuantile<LhGammaArithmetic>(double, double);

}  // namespace engine::detail

double PNORM(double x) {
    return MULTIPLEGRUBBSBECKTESTMOD::CDFNORM(x, false);
}

double PPND(double p, int& fault) {
    fault = 0;
    const double q = p - 0.5;
    if (std::fabs(q) > 0.42 && (q < 0.0 ? p : 1.0 - p) <= 0.0) {
        fault = 1;
        return 0.0;
    }
    return engine::detail::as111Quantile(p);
}

double GAMMLN(double x) {
    return engine::detail::logGamma(x, engine::detail::LogGammaVariant::Lanczos);
}

double LOGGAMMA(double x) {
    return engine::detail::logGamma(x, engine::detail::LogGammaVariant::LanczosUnshifted);
}

double BICO(int n, int k) {
    return GAMMLN(n + 1.0) - GAMMLN(k + 1.0) - GAMMLN(n - k + 1.0);
}

void GSER(double& gamser, double a, double x, double& gln) {
    engine::detail::gammaSeries<engine::detail::EngineGammaArithmetic>(gamser, a, x, gln);
}

void GCF(double& gammcf, double a, double x, double& gln) {
    engine::detail::gammaContinuedFraction<engine::detail::EngineGammaArithmetic>(gammcf, a, x,
                                                                                  gln);
}

double GAMMP(double a, double x) {
    return engine::detail::incompleteGamma<engine::detail::EngineGammaArithmetic>(a, x);
}

double PGAMMA(double x, double a) {
    return engine::detail::incompleteGammaBounded<engine::detail::EngineGammaArithmetic>(x, a);
}

double GAMMAP(double x, const double* par) {
    return engine::detail::gammaResidual<engine::detail::EngineGammaArithmetic>(x, par);
}

double GAMDEV(double p, double a) {
    return engine::detail::gammaQuantile<engine::detail::EngineGammaArithmetic>(p, a);
}

double FROOT(double x1, double x2, double f1, double f2, double tol, ResidualFunction residual,
             const double* data) {
    return illinois(
        x1, x2, f1, f2, tol, [&](double x) { return residual(x, data); }, kFrootBracket,
        AfterLimit::Fatal, kFrootLimit);
}

double GETROOT(double x1, double x2, double f1, double f2, double tol, ResidualFunction residual,
               const double* data) {
    return illinois(
        x1, x2, f1, f2, tol, [&](double x) { return residual(x, data); },
        "f-getRoot/Root must be bracketed for false position", AfterLimit::LastPoint, nullptr);
}

double PROOT(double x1, double x2, double f1, double f2, double tol, double z) {
    return illinois(
        x1, x2, f1, f2, tol,
        [z](double p) {
            int fault = 0;
            return z - PPND(p, fault);
        },
        "f-proot/Root must be bracketed for false position", AfterLimit::LastPoint, nullptr);
}

double NPROB(double x, double mean, double sd) {
    const double z = (x - mean) / sd;
    const double zb = -engine::detail::as111Quantile(1e-7);
    if (z >= zb) return 0.9999999;
    if (z <= -zb) return 1e-7;
    if (z == 0.0) return 0.5;
    int fault = 0;
    const double lo = z > 0.0 ? 0.5 : 1e-7;
    const double hi = z > 0.0 ? 0.9999999 : 0.5;
    return PROOT(lo, hi, z - PPND(lo, fault), z - PPND(hi, fault), 1e-9, z);
}
