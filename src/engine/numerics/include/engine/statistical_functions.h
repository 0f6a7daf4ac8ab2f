// Special functions under the probability models and the samplers: the normal
// distribution function and quantile, log-gamma, the regularised incomplete
// gamma function and its inverse, and the false-position root finders.
//
// Data sheet
//   CDFNORM   AS 66, Hill (1973), Applied Statistics 22:424, with its published
//             coefficients and limits (ltone 7, utzero 18.66, con 1.28). Error
//             about 4e-12 at most on [-10, 10]. The upper tail counts as 0
//             beyond 7 for the lower flag and beyond 18.66 for the upper.
//   PPND      AS 111, Beasley and Springer (1977), Applied Statistics 26:118.
//             About 3e-9 in the body, 6e-8 at p = 1e-3, 5e-6 at p = 1e-5.
//   logGamma  ln Gamma, one routine in the variant whose digits its
//             callers' results are made of:
//     Lanczos           (GAMMLN) Lanczos, gamma 5, six terms (Press et al.,
//                       Numerical Recipes, sect. 6.1), shifted by 3 for
//                       x <= 3. About 1e-10 absolute. The engine's own.
//     LanczosUnshifted  (LOGGAMMA) the same sum without the shift.
//     Stirling          the LH-moment, bootstrap and low-outlier modules':
//                       Stirling's series after raising the argument to 8 or
//                       more; ln sqrt(2 pi) held as 0.918938533204673;
//                       c5 = 0.0007836017510173219 (not Stirling's
//                       163879/209018880) makes ln Gamma(1) = ln Gamma(2) = 0
//                       to about 1e-15. About 2e-11 from ln Gamma everywhere.
//             The two sums differ in the last digits, and each caller's
//             results are its variant's numbers, so both stay.
//   GSER/GCF  series below x = a + 1, Legendre's continued fraction from there,
//             relative tolerance 1e-15, at most 200 terms or steps. GCF gives
//             Q = 0 without the fraction where its factor e^-x x^a / Gamma(a) is
//             0 in double precision (the recurrence overflows from x = 1e154).
//   PGAMMA    GAMMP for a <= 100, Wilson-Hilferty above (bounded cost for the
//             large shapes of small skews). GAMMP about 1e-9 relative.
//   GAMDEV    the gamma quantile: Wilson-Hilferty for a > 100, else bracketing
//             by doubling from 2a and Illinois false position to 1e-10 in x.
//             Within about 1e-15 of p = 1, P(a, x) takes few values in double
//             precision: an end of the bracket where P equals p is the quantile,
//             within 2^-52 / f(x) of the exact one (f the density). A point of
//             the search below 0 has P = 0. For p below 1e-76 (1e-42 near
//             a = 100) 200 Illinois steps, of the order of p, can leave the
//             bracket open, and bisection finishes it to 1e-10. Measured
//             against SciPy (20000 random p and a from 1e-3 to 100): within
//             1e-9 relative and 1e-10 absolute for p down to 1e-150 (below,
//             P(a, x) is 0 where EXPO's floor takes its factor).
//   log1pmx   ln(1 + t) - t: for |t| <= 0.5 the series of 2 atanh(u) in
//             u = t/(2 + t), -t u + 2 u^3 (1/3 + u^2/5 + ...), to a relative
//             step of 1e-17 (at most 18 terms); log1p(t) - t beyond. Within
//             a few units in the last place of ln(1 + t) - t everywhere.
//   stirlingRemainder  R(a) = ln Gamma(a) - (a - 1/2) ln a + a - ln sqrt(2 pi):
//             Stirling's series with the Bernoulli numbers B2 to B16 (terms to
//             a^-15) from a = 10, below that R(a) = R(a + 1) + (a + 1/2)
//             log1p(1/a) - 1 up to 10. About 1e-16 absolute for a >= 10,
//             a few 1e-16 down to a = 1.
//   The incomplete gamma family (GSER to GAMDEV) is one template body run on
//   two arithmetics: the engine's (GAMMLN, LOGE, EXPO) and the LH module's
//   (logGamma's Stirling variant, the plain log and exp), each giving its own
//   callers' numbers.
//   FROOT, GETROOT, PROOT: false position with the Illinois modification,
//             at most 200 steps; they differ only in their failure texts and
//             in what happens after 200 steps. An end whose residual is exactly
//             0 is the root, for every member: the residual is the equation's
//             own (PROOT's is z - PPND(p), whose ends callers keep inside
//             (0, 1)), so a zero there is the root as it is at a point inside.
//   Failures: every failure is an internal fault and ends the program through
//   FATALQUIT with an "f-routine/problem" text; PPND alone reports through its
//   fault flag. The faults: GAMMP's x < 0 or a <= 0 and GSER's x < 0 from a
//   caller; GAMDEV's p outside (0, 1) (the bracket text); ends of one strict
//   sign; FROOT's 200 steps (GAMDEV's own search bisects instead); GSER or GCF
//   not converged where the result is not 0 (no shape of the engine's, a <= 100,
//   reaches it). tools/fault_search.cpp draws 2 million calls of these routines
//   under the models' parameter vectors and finds none of them.
#pragma once

namespace MULTIPLEGRUBBSBECKTESTMOD {

// Phi(x) for upper false, 1 - Phi(x) for upper true. The program's one normal
// distribution function.
double CDFNORM(double x, bool upper);

}  // namespace MULTIPLEGRUBBSBECKTESTMOD

// A residual for the false-position finders: f(x, data).
using ResidualFunction = double (*)(double x, const double* data);

double PNORM(double x);
// Standard normal quantile; fault 1 and result 0 when p <= 0 or p >= 1.
double PPND(double p, int& fault);
// logGamma's Lanczos and LanczosUnshifted variants.
double GAMMLN(double x);
double LOGGAMMA(double x);
double BICO(int n, int k);
void GSER(double& gamser, double a, double x, double& gln);
void GCF(double& gammcf, double a, double x, double& gln);
double GAMMP(double a, double x);
double PGAMMA(double x, double a);
// p - P(a, x) with par = (a, p): the residual of the gamma quantile search.
double GAMMAP(double x, const double* par);
// The standard gamma quantile: x with P(a, x) = p.
double GAMDEV(double p, double a);
double FROOT(double x1, double x2, double f1, double f2, double tol, ResidualFunction residual,
             const double* data);
double GETROOT(double x1, double x2, double f1, double f2, double tol, ResidualFunction residual,
               const double* data);
// The p at which the normal quantile equals z.
double PROOT(double x1, double x2, double f1, double f2, double tol, double z);
double NPROB(double x, double mean, double sd);

namespace engine::detail {

// AS 111 without the fault flag: 0 when p is not inside (0, 1). The form used
// inside the quantile and inverse routines.
double as111Quantile(double p);

// ln Gamma(x) in one of its variants (data sheet). The Stirling variant
// stops the program for x <= 0 with "f-logGamma/x must be strictly +ve".
enum class LogGammaVariant { Lanczos, LanczosUnshifted, Stirling };
double logGamma(double x, LogGammaVariant variant);

// ln(1 + t) - t for t > -1, without the cancellation of the two terms for
// small t (the log-Pearson III density at small skews); t <= -1 is the
// caller's to exclude.
double log1pmx(double t);
// Stirling's remainder R(a) = ln Gamma(a) - (a - 1/2) ln a + a - ln sqrt(2 pi)
// for a >= 1: what is left of ln Gamma once the terms that cancel against
// the log-Pearson III density's are taken out.
double stirlingRemainder(double a);
// ln Gamma(a + 1/2) - ln Gamma(a) for a >= 1, formed without the cancellation
// of the two logarithms (each near a ln a) that a large a brings:
// (ln a)/2 + a (ln(1 + 1/(2a)) - 1/(2a)) - R(a) + R(a + 1/2).
double logGammaHalfStep(double a);
// P(a, a (1 + t)) by Wilson-Hilferty, as PGAMMA takes it above a = 100, with
// the cube root of 1 + t formed from t itself: at large a the difference
// x - a that PGAMMA forms from x loses the digits that carry t.
double wilsonHilfertyAtOffset(double t, double a);

// The arithmetic of the engine's own incomplete gamma routines.
struct EngineGammaArithmetic {
    static double logGamma(double x);  // GAMMLN
    static double log(double x);       // LOGE
    static double exp(double x);       // EXPO
};
// The arithmetic of the LH module's copies.
struct LhGammaArithmetic {
    static double logGamma(double x);  // logGamma, Stirling
    static double log(double x);       // std::log
    static double exp(double x);       // std::exp
};

// The incomplete gamma family on either arithmetic, in the argument order of
// GSER, GCF, GAMMP, PGAMMA, GAMMAP and GAMDEV.
template <typename Arithmetic>
void gammaSeries(double& gamser, double a, double x, double& gln);
template <typename Arithmetic>
void gammaContinuedFraction(double& gammcf, double a, double x, double& gln);
template <typename Arithmetic>
double incompleteGamma(double a, double x);
template <typename Arithmetic>
double incompleteGammaBounded(double x, double a);
template <typename Arithmetic>
double gammaResidual(double x, const double* par);
template <typename Arithmetic>
double gammaQuantile(double p, double a);

}  // namespace engine::detail
