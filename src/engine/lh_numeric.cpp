/*
 * Numeric helpers: a log-gamma, two sorts, the regularised incomplete gamma function, a gamma
 * probability, and the L-moments of a Pearson type III distribution. GAMMP uses GSER's series
 * below a + 1 and GCF's continued fraction above. Both fill lng with LOGGAMMA(a) and scale their
 * result by exp(-x + a log x - lng). PGAMMA uses GAMMP up to a shape of 100 and a cube-root normal
 * approximation above that. Invalid input or failed convergence ends in FATALQUIT.
 */
#include "engine/lh_numeric.h"

#include <cmath>
#include <utility>

#include "engine/ui_seam.h"
#include "shell_sort.h"

namespace GEVLHMOMENTS {

double LOGGAMMA(double x) {
    if (x <= 0.0) FATALQUIT("f-logGamma/x must be strictly +ve");
    // Gamma(x) = Gamma(x + m) / (x (x + 1) ... (x + m - 1)): raise x to 8 or more,
    // where five terms of the series are enough.
    double t = 1.0;
    // For x = 2.5, t is divided by 2.5, 3.5, ..., 7.5, and x is left at 8.5.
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

void HEAPSORT(double* x, int n) {
    engine::detail::shellSort(x, n, false);
}

// Sifts the value at 1-based position start down a max-heap of end entries, where node s has
// children 2s and 2s + 1. The larger child moves up until v is no smaller.
void EXHEAP(int start, int end, double* x) {
    int s = start;
    const double v = x[s - 1];
    while (s <= end / 2) {
        int m = 2 * s;
        if (m < end && x[m] > x[m - 1]) ++m;
        if (v >= x[m - 1]) break;
        x[s - 1] = x[m - 1];
        s = m;
    }
    x[s - 1] = v;
}

// Builds the heap, then repeatedly swaps the largest entry to the end and re-sifts. For example,
// {1, 3, 2} becomes {3, 1, 2}, then {2, 1, 3}, then {1, 2, 3}.
void HEAPSORT1(double* x, int n) {
    for (int s = n / 2; s >= 1; --s) EXHEAP(s, n, x);
    while (n > 1) {
        std::swap(x[0], x[n - 1]);
        --n;
        EXHEAP(1, n, x);
    }
}

void GSER(double& gamser, double a, double x, double& lng) {
    lng = LOGGAMMA(a);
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
        // Stops once a term is below 1e-15 of the sum; reaching 200 terms without that is fatal.
        if (std::fabs(term) < std::fabs(sum) * 1e-15) {
            gamser = sum * std::exp(-x + a * std::log(x) - lng);
            return;
        }
    }
    FATALQUIT("f-gser/a too large, itmax too small");
}

void GCF(double& gammcf, double a, double x, double& lng) {
    lng = LOGGAMMA(a);
    double gOld = 0.0, a0 = 1.0, a1 = x, b0 = 0.0, b1 = 1.0, f = 1.0;
    for (int n = 1; n <= 200; ++n) {
        const double d = n - a;
        const double e = n * f;
        // Each step rescales a and b by f, the previous 1/a1, to keep them in range. A zero a1
        // skips both the rescale and the convergence test.
        a0 = (a1 + a0 * d) * f;
        b0 = (b1 + b0 * d) * f;
        a1 = x * a0 + e * a1;
        b1 = x * b0 + e * b1;
        if (a1 != 0.0) {
            f = 1.0 / a1;
            const double g = b1 * f;
            if (std::fabs((g - gOld) / g) < 1e-15) {
                gammcf = std::exp(-x + a * std::log(x) - lng) * g;
                return;
            }
            gOld = g;
        }
    }
    gammcf = 0.0;
    FATALQUIT("f-gcf/a too large, itmax too small");
}

double GAMMP(double a, double x) {
    if (x < 0.0 || a <= 0.0) FATALQUIT("f-gammp/x < 0 or a < 0");
    double value = 0.0, lng = 0.0;
    // For a = 2, x = 1 takes the series; x = 5 takes the continued fraction, whose result is the
    // complement.
    if (x < a + 1.0) {
        GSER(value, a, x, lng);
        return value;
    }
    GCF(value, a, x, lng);
    return 1.0 - value;
}

double PGAMMA(double x, double a) {
    // Arguments are (x, a), the reverse of GAMMP's order. For a = 400, g = 0.1, and x = a gives w
    // = 1, so CDFNORM receives about 0.0167.
    if (a <= 100.0) return GAMMP(a, x);
    const double g = 2.0 / std::sqrt(a);
    const double w = std::cbrt(1.0 + (x - a) * g / (2.0 * std::sqrt(a)));
    return MULTIPLEGRUBBSBECKTESTMOD::CDFNORM(6.0 * (w - 1.0) / g + g / 6.0, false);
}

double GAMMAP(double x, const double* par) {
    // Zero where the gamma probability at x with shape par[0] equals par[1].
    return par[1] - PGAMMA(x, par[0]);
}

// The following are the same computations as the engine's own routines of the
// same short names, with the same texts; they share the code.
double FROOT(double x1, double x2, double f1, double f2, double tol, ResidualFunction residual,
             const double* data) {
    // The :: selects the global routine; an unqualified call would find this function and recurse.
    return ::FROOT(x1, x2, f1, f2, tol, residual, data);
}
double PPND(double p, int& fault) {
    return ::PPND(p, fault);
}
double PNORM(double x) {
    return ::PNORM(x);
}
double NPROB(double x, double mean, double sd) {
    return ::NPROB(x, mean, sd);
}
double PROOT(double x1, double x2, double f1, double f2, double tol, double target) {
    return ::PROOT(x1, x2, f1, f2, tol, target);
}

void LMRPE3(const double* params, double* xmom, int nmom) {
    constexpr double rrtpi = 0.5641895835477563;  // 1/sqrt(pi)
    constexpr double a0 = 0.32573501, a1 = 0.1686915, a2 = 0.078327243, a3 = -0.0029120539;
    constexpr double b1 = 0.46697102, b2 = 0.24255406;
    constexpr double c0 = 0.12260172, c1 = 0.05373013, c2 = 0.043384378, c3 = 0.011101277;
    constexpr double d1 = 0.18324466, d2 = 0.20166036;
    constexpr double e1 = 2.3807576, e2 = 1.5931792, e3 = 0.11618371;
    constexpr double f1 = 5.1533299, f2 = 7.142526, f3 = 1.9745056;
    constexpr double g1 = 2.1235833, g2 = 4.1670213, g3 = 3.1925299;
    constexpr double h1 = 9.0551443, h2 = 26.649995, h3 = 26.193668;

    const double mean = params[0], sigma = params[1], skew = params[2];
    if (sigma <= 0.0) FATALQUIT("f-LMRPE3/PARAMETERS INVALID");
    if (nmom > 4) FATALQUIT("f-LMRPE3/PARAMETER NMOM TOO LARGE");
    xmom[0] = mean;
    if (nmom == 1) return;

    // Holds the mean, the second L-moment, tau3 and tau4; only the first nmom entries are copied
    // to xmom.
    double result[4] = {mean, 0.0, 0.0, 0.0};
    if (std::fabs(skew) < 1e-6) {
        // The normal distribution.
        result[1] = sigma * rrtpi;
        result[3] = c0;
    } else {
        const double alpha = 4.0 / (skew * skew);
        const double beta = std::fabs(0.5 * sigma * skew);
        result[1] = beta * std::exp(LOGGAMMA(alpha + 0.5) - LOGGAMMA(alpha)) * rrtpi;
        double tau3 = 0.0;
        // The approximations switch at alpha = 1: z = alpha below it, z = 1/alpha from it on. For
        // example, skew 2 gives alpha = 1 and beta = sigma, so the second branch runs with z = 1.
        if (alpha < 1.0) {
            const double z = alpha;
            tau3 = (((e3 * z + e2) * z + e1) * z + 1.0) / (((f3 * z + f2) * z + f1) * z + 1.0);
            result[3] = (((g3 * z + g2) * z + g1) * z + 1.0) / (((h3 * z + h2) * z + h1) * z + 1.0);
        } else {
            const double z = 1.0 / alpha;
            tau3 = std::sqrt(z) * (((a3 * z + a2) * z + a1) * z + a0) / ((b2 * z + b1) * z + 1.0);
            result[3] = (((c3 * z + c2) * z + c1) * z + c0) / ((d2 * z + d1) * z + 1.0);
        }
        // tau3 is computed from |skew| alone and takes skew's sign here.
        result[2] = skew < 0.0 ? -tau3 : tau3;
    }
    for (int i = 1; i < nmom; ++i) xmom[i] = result[i];
}

}  // namespace GEVLHMOMENTS
