/*
 * Supplies the LH-moment routines with their numeric helpers: log-gamma, sorting, the incomplete
 * gamma family, root finders, normal functions and the Pearson III L-moment ratios. Most of them
 * forward to the engine's shared routines, the gamma ones on LhGammaArithmetic and LOGGAMMA on the
 * Stirling log-gamma. The heap sift and LMRPE3 are computed here, and LMRPE3 takes the same
 * logGammaHalfStep as the Pearson III estimator.
 */
#include "engine/lh_numeric.h"

#include <cmath>
#include <utility>

#include "engine/ui_seam.h"
#include "shell_sort.h"

namespace GEVLHMOMENTS {

double LOGGAMMA(double x) {
    return engine::detail::logGamma(x, engine::detail::LogGammaVariant::Stirling);
}

double logGammaHalfStep(double a) {
    // Each logarithm is near a ln a: at a = 1e4 their difference carries 2e-12
    // of rounding, at 1e9 (a skew of 6e-5) 4e-7, moving the Pearson III scale
    // with the last digits of the skew.
    if (a > 1e4) return engine::detail::logGammaHalfStep(a);
    return LOGGAMMA(a + 0.5) - LOGGAMMA(a);
}

void HEAPSORT(double* x, int n) {
    engine::detail::shellSort(x, n, false);
}

// Sifts the value at 1-based position start down a max-heap held in x[0..end-1], where node s has
// children 2s and 2s + 1: the larger child moves up until the value is no smaller than either
// child.
void EXHEAP(int start, int end, double* x) {
    int s = start;
    const double v = x[s - 1];
    while (s <= end / 2) {
        int m = 2 * s;
        // m < end checks that the right child 2s + 1 exists before comparing it.
        if (m < end && x[m] > x[m - 1]) ++m;
        if (v >= x[m - 1]) break;
        x[s - 1] = x[m - 1];
        s = m;
    }
    x[s - 1] = v;
}

// Sorts ascending: it builds the max-heap from the last parent n/2 down, then swaps the largest to
// the end and re-sifts the shorter heap; for {3, 1, 2} the swaps give {2, 1, 3}, then {1, 2, 3}.
void HEAPSORT1(double* x, int n) {
    for (int s = n / 2; s >= 1; --s) EXHEAP(s, n, x);
    while (n > 1) {
        std::swap(x[0], x[n - 1]);
        --n;
        EXHEAP(1, n, x);
    }
}

// The incomplete gamma family on this module's arithmetic.
using engine::detail::LhGammaArithmetic;

void GSER(double& gamser, double a, double x, double& lng) {
    engine::detail::gammaSeries<LhGammaArithmetic>(gamser, a, x, lng);
}

void GCF(double& gammcf, double a, double x, double& lng) {
    engine::detail::gammaContinuedFraction<LhGammaArithmetic>(gammcf, a, x, lng);
}

double GAMMP(double a, double x) {
    return engine::detail::incompleteGamma<LhGammaArithmetic>(a, x);
}

double PGAMMA(double x, double a) {
    return engine::detail::incompleteGammaBounded<LhGammaArithmetic>(x, a);
}

double GAMMAP(double x, const double* par) {
    return engine::detail::gammaResidual<LhGammaArithmetic>(x, par);
}

// The following are the same computations as the engine's own routines of the
// same short names, with the same texts; they share the code.
double FROOT(double x1, double x2, double f1, double f2, double tol, ResidualFunction residual,
             const double* data) {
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

// Fills xmom with the first nmom of mean, lambda2, tau3 and tau4 for a Pearson III given as mean,
// standard deviation and skew; tau3 and tau4 are ratios to lambda2.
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

    double result[4] = {mean, 0.0, 0.0, 0.0};
    if (std::fabs(skew) < 1e-6) {
        // The normal distribution.
        result[1] = sigma * rrtpi;
        // The normal's tau4 is c0, about 0.1226, and its tau3 stays 0.
        result[3] = c0;
    } else {
        // alpha is the gamma shape: a skew of 2 gives alpha 1, which takes the branch in z = 1 /
        // alpha.
        const double alpha = 4.0 / (skew * skew);
        const double beta = std::fabs(0.5 * sigma * skew);
        result[1] = beta * std::exp(logGammaHalfStep(alpha)) * rrtpi;
        double tau3 = 0.0;
        if (alpha < 1.0) {
            const double z = alpha;
            tau3 = (((e3 * z + e2) * z + e1) * z + 1.0) / (((f3 * z + f2) * z + f1) * z + 1.0);
            result[3] = (((g3 * z + g2) * z + g1) * z + 1.0) / (((h3 * z + h2) * z + h1) * z + 1.0);
        } else {
            const double z = 1.0 / alpha;
            tau3 = std::sqrt(z) * (((a3 * z + a2) * z + a1) * z + a0) / ((b2 * z + b1) * z + 1.0);
            result[3] = (((c3 * z + c2) * z + c1) * z + c0) / ((d2 * z + d1) * z + 1.0);
        }
        // A negative skew mirrors the distribution, which flips tau3's sign and leaves tau4 as it
        // is.
        result[2] = skew < 0.0 ? -tau3 : tau3;
    }
    for (int i = 1; i < nmom; ++i) xmom[i] = result[i];
}

}  // namespace GEVLHMOMENTS
