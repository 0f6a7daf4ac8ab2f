// Small dense-matrix routines for the posterior and the prior: symmetric
// inversion, the lower Cholesky factor, multinormal deviates, the multinormal
// log-density and a scalar normal deviate.
//
// Data sheet
//   Storage: by columns with leading dimension ld; element (i, j), counted
//   from 1, at a[(j - 1) ld + (i - 1)]. The engine passes ld = 7 (npx), the
//   Front end 3. Character options are on only for the lower-case 'y'.
//   INVRT: Gauss-Jordan in place, pivoting on the largest open diagonal
//   element (ties to the lower index, nothing at or below 1e-12 is a
//   candidate, a best pivot at or below 1e-9 fails). Scaled mode works on the
//   correlation form with a ridge added to its diagonal. Statuses: 0 success,
//   -1 pivot too small, -3 scaled mode and a diagonal element not positive;
//   with the check option, the count of elements of A Ainv off the identity by
//   more than 1e-6.
//   CHOLESKY: row by row, lower triangle read.
//   GENNORMAL, ZNORM: one UNIRAN per deviate through the AS 111 quantile; all
//   of GENNORMAL's uniforms are drawn first, in index order.
//   Failures: dimension overflows, a matrix that is not positive definite and
//   a fault of the normal quantile end the program through FATALQUIT.
#pragma once

void INVRT(double* a, int n, char scale, double ridge, char check, double* ainv, int& status,
           int* flags, int ld, double& det);
void CHOLESKY(const double* a, int n, double* l, int ld);
// x = mean + scale L z, z standard normal.
void GENNORMAL(const double* mean, int n, const double* l, double scale, double* x, double* z,
               int ld);
// logd = c - (x - mean)' P (x - mean) / (2 scale^2); w := P (x - mean).
void GETLOGDENSITY(const double* x, const double* mean, int n, const double* p, double c,
                   double scale, double& logd, double* w, int ld);
double ZNORM(double mean, double sd);

namespace engine::detail {

// The standard normal deviate of one uniform, with the fatal stop of GENNORMAL
// and ZNORM when the quantile reports a fault.
double normalDeviate(double u);

}  // namespace engine::detail
