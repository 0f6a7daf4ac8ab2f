// The LH-moment module's own numerical library: log-gamma by Stirling's
// series, the Shell and heap sorts, the incomplete gamma function, the root
// finder and the normal helpers, and Hosking's Pearson III L-moment ratios.
//
// Data sheet
//   LOGGAMMA  logGamma's Stirling variant (statistical_functions.h: Stirling's
//             series after raising the argument to 8 or more, about 2e-11 from
//             ln Gamma everywhere), not the engine's Lanczos GAMMLN.
//   logGammaHalfStep  ln Gamma(a + 1/2) - ln Gamma(a) as two LOGGAMMAs up to
//             a = 1e4 (a Pearson III skew of 0.02); above, Stirling's
//             remainder of statistical_functions.h (within 1e-14 where the
//             difference of the two lost 2e-12 at 1e4 and 4e-7 at 1e9).
//   HEAPSORT  the engine's Shell sort, ascending, with Hibbard's gaps 2^k - 1;
//             swaps strictly greater pairs only. HEAPSORT1 is a true heap sort.
//   GSER, GCF, GAMMP, PGAMMA, GAMMAP (and GAMDEV of lh_moments.h): the
//             incomplete gamma family of statistical_functions.h on its LH
//             arithmetic: this LOGGAMMA and the plain log and exp.
//   FROOT, PROOT, NPROB, PPND, PNORM: the same computations as the routines of
//             statistical_functions.h, and the same failure texts.
//   LMRPE3    Hosking's rational approximations (Hosking and Wallis, Regional
//             Frequency Analysis, 1997, app. A.9) to tau3 and tau4 of Pearson III.
//   Failures: fatal through FATALQUIT with "f-routine/problem" texts.
#pragma once

#include "engine/statistical_functions.h"

namespace GEVLHMOMENTS {

double LOGGAMMA(double x);
// LOGGAMMA(a + 1/2) - LOGGAMMA(a), the Pearson III scale's gamma ratio; above
// a = 1e4 formed from Stirling's remainder, as the two logarithms cancel.
double logGammaHalfStep(double a);
// Ascending, in place, x[0..n-1].
void HEAPSORT(double* x, int n);
void HEAPSORT1(double* x, int n);
// Sifts x(start) down within the heap x(1..end); positions counted from 1.
void EXHEAP(int start, int end, double* x);
void GSER(double& gamser, double a, double x, double& lng);
void GCF(double& gammcf, double a, double x, double& lng);
double GAMMP(double a, double x);
double PGAMMA(double x, double a);
// p - P(a, x) with par = (a, p).
double GAMMAP(double x, const double* par);
double FROOT(double x1, double x2, double f1, double f2, double tol, ResidualFunction residual,
             const double* data);
double PPND(double p, int& fault);
double PNORM(double x);
double NPROB(double x, double mean, double sd);
double PROOT(double x1, double x2, double f1, double f2, double tol, double target);
// params (mean, sigma, skew) -> xmom (lambda1, lambda2, tau3, tau4), the first nmom.
void LMRPE3(const double* params, double* xmom, int nmom);

}  // namespace GEVLHMOMENTS
