/*
 * Dense linear algebra on column-major matrices addressed from 1 with leading dimension ld. INVRT
 * inverts by Gauss-Jordan steps with diagonal pivoting and also returns the determinant. CHOLESKY
 * factors a positive definite matrix as L Lᵀ. GENNORMAL draws a multivariate normal from such a
 * factor, and GETLOGDENSITY evaluates its log density through a matrix p. Each normal deviate here
 * uses one UNIRAN uniform, mapped through PPND.
 */
#include "engine/matrix_routines.h"

#include <cmath>

#include "engine/random_numbers.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"

namespace {

// Element (i, j), counted from 1, of a matrix stored by columns.
inline double& at(double* m, int ld, int i, int j) {
    // Entry (i, j) is at offset (j-1)·ld + (i-1); with ld = 3, entry (2, 2) is m[4].
    return m[(j - 1) * ld + (i - 1)];
}
inline double at(const double* m, int ld, int i, int j) {
    return m[(j - 1) * ld + (i - 1)];
}

}  // namespace

namespace engine::detail {

double normalDeviate(double u) {
    int fault = 0;
    const double z = PPND(u, fault);
    if (fault != 0) FATALQUIT("f-znorm/fault in normal deviate");
    return z;
}

}  // namespace engine::detail

// Sets status to 0, to -3 for a non-positive variance when scaling, or to -1 when no pivot above
// 1e-9 is left. With check = 'y' it sets status to the count of entries of a·ainv that are off the
// identity by more than 1e-6. flags needs n ints.
void INVRT(double* a, int n, char scale, double ridge, char check, double* ainv, int& status,
           int* flags, int ld, double& det) {
    if (n > ld) FATALQUIT("f-invrt/matrix dim exceeds limit");
    det = 1.0;
    const bool scaled = scale == 'y';
    // Works on the correlation matrix. det gets the product of the variances, a's diagonal becomes
    // standard deviations, and ridge is added to the correlation diagonal.
    if (scaled) {
        // The diagonal of a holds the standard deviations during the call.
        for (int i = 1; i <= n; ++i) {
            const double v = at(a, ld, i, i);
            if (!(v > 0.0)) {
                status = -3;
                return;
            }
            det *= v;
            at(a, ld, i, i) = std::sqrt(v);
        }
        status = 0;
        for (int j = 1; j <= n; ++j) {
            for (int i = 1; i < j; ++i) {
                const double r = at(a, ld, i, j) / (at(a, ld, i, i) * at(a, ld, j, j));
                at(ainv, ld, i, j) = r;
                at(ainv, ld, j, i) = r;
            }
            at(ainv, ld, j, j) = 1.0 + ridge;
        }
    } else {
        status = 0;
        for (int j = 1; j <= n; ++j) {
            for (int i = 1; i <= n; ++i) at(ainv, ld, i, j) = at(a, ld, i, j);
        }
    }

    for (int i = 0; i < n; ++i) flags[i] = 1;
    for (int step = 0; step < n; ++step) {
        int k = 0;
        double best = 1e-12;
        for (int i = 1; i <= n; ++i) {
            if (flags[i - 1] == 1 && std::fabs(at(ainv, ld, i, i)) > best) {
                best = std::fabs(at(ainv, ld, i, i));
                k = i;
            }
        }
        // best starts at 1e-12, so k stays 0 when no candidate exceeds it, and this test still
        // stops there. Pivots up to 1e-9 also count as singular.
        if (best <= 1e-9) {
            status = -1;
            return;
        }
        const double p = at(ainv, ld, k, k);
        // The other entries are updated first, while row k and column k still hold their old
        // values.
        for (int c = 1; c <= n; ++c) {
            if (c == k) continue;
            for (int r = 1; r <= n; ++r) {
                if (r != k) at(ainv, ld, r, c) -= at(ainv, ld, r, k) * at(ainv, ld, k, c) / p;
            }
        }
        for (int c = 1; c <= n; ++c) {
            if (c != k) at(ainv, ld, k, c) /= p;
        }
        for (int r = 1; r <= n; ++r) {
            if (r != k) at(ainv, ld, r, k) = -at(ainv, ld, r, k) / p;
        }
        at(ainv, ld, k, k) = 1.0 / p;
        flags[k - 1] = 0;
        // The product of the pivots is the determinant. For a 1x1 a = 4, ainv = 0.25 and det = 4.
        det *= p;
    }

    if (scaled) {
        for (int j = 1; j <= n; ++j) {
            for (int i = 1; i <= j; ++i) {
                // The covariance inverse is D⁻¹R⁻¹D⁻¹ with D the standard deviations. For a
                // variance of 4 and ridge 0: 1/(2·2) = 0.25.
                const double v = at(ainv, ld, i, j) / (at(a, ld, i, i) * at(a, ld, j, j));
                at(ainv, ld, i, j) = v;
                at(ainv, ld, j, i) = v;
            }
        }
        // Squares the diagonal back so a is the caller's matrix again before the check multiplies
        // by it.
        for (int i = 1; i <= n; ++i) at(a, ld, i, i) *= at(a, ld, i, i);
    }

    if (check == 'y') {
        int count = 0;
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                double s = 0.0;
                for (int m = 1; m <= n; ++m) s += at(a, ld, i, m) * at(ainv, ld, m, j);
                if (std::fabs(s - (i == j ? 1.0 : 0.0)) > 1e-6) ++count;
            }
        }
        status = count;
    }
}

// Reads only a's lower triangle and zeroes l's upper triangle. For a = [[4,2],[2,5]] it gives l11
// = 2, l21 = 1 and l22 = sqrt(5 - 1) = 2.
void CHOLESKY(const double* a, int n, double* l, int ld) {
    if (n > ld) FATALQUIT("f-cholesky/npx dimension overflow");
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= j; ++i) at(l, ld, i, j) = 0.0;
    }
    if (!(at(a, ld, 1, 1) > 0.0)) FATALQUIT("f-cholesky/matrix is not positive definite");
    at(l, ld, 1, 1) = std::sqrt(at(a, ld, 1, 1));
    if (n == 1) return;
    for (int i = 2; i <= n; ++i) at(l, ld, i, 1) = at(a, ld, i, 1) / at(l, ld, 1, 1);
    for (int i = 2; i <= n; ++i) {
        for (int c = 2; c <= i - 1; ++c) {
            double s = at(a, ld, i, c);
            for (int m = 1; m < c; ++m) s -= at(l, ld, i, m) * at(l, ld, c, m);
            at(l, ld, i, c) = s / at(l, ld, c, c);
        }
        double s = 0.0;
        for (int m = 1; m < i; ++m) s += at(l, ld, i, m) * at(l, ld, i, m);
        if (!(s < at(a, ld, i, i))) FATALQUIT("f-cholesky/matrix is not positive definite");
        at(l, ld, i, i) = std::sqrt(at(a, ld, i, i) - s);
    }
}

// x = mean + scale·L z, so x has covariance scale²·L Lᵀ. z is n values of workspace, and only l's
// lower triangle is read.
void GENNORMAL(const double* mean, int n, const double* l, double scale, double* x, double* z,
               int ld) {
    // Every uniform first, one per component in index order: the stream's use
    // must not depend on the arithmetic.
    for (int i = 0; i < n; ++i) z[i] = engine::detail::normalDeviate(UNIRAN());
    for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        for (int j = 1; j <= i; ++j) s += at(l, ld, i, j) * z[j - 1];
        x[i - 1] = s;
    }
    for (int i = 0; i < n; ++i) x[i] = x[i] * scale + mean[i];
}

// logd = c - dᵀ p d / (2 scale²) with d = x - mean, and w receives pᵀ d.
void GETLOGDENSITY(const double* x, const double* mean, int n, const double* p, double c,
                   double scale, double& logd, double* w, int ld) {
    for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        for (int j = 1; j <= n; ++j) s += (x[j - 1] - mean[j - 1]) * at(p, ld, j, i);
        w[i - 1] = s;
    }
    double q = 0.0;
    for (int i = 0; i < n; ++i) q += (x[i] - mean[i]) * w[i];
    logd = c - 0.5 * q / (scale * scale);
}

double ZNORM(double mean, double sd) {
    return sd * engine::detail::normalDeviate(UNIRAN()) + mean;
}
