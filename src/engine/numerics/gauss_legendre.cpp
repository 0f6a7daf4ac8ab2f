// GAULEG; see gauss_legendre.h for the data sheet.
#include "engine/gauss_legendre.h"

#include <cmath>

void GAULEG(double x1, double x2, double* x, double* w, int n) {
    const double xm = 0.5 * (x2 + x1);
    const double xl = 0.5 * (x2 - x1);
    // Legendre roots come in plus-minus pairs, so only the first (n + 1) / 2 are found and each
    // fills two slots; for odd n the last pass writes the middle node twice.
    for (int i = 1; i <= (n + 1) / 2; ++i) {
        double z = std::cos(3.141592654 * (i - 0.25) / (n + 0.5));
        double pp = 0.0;
        for (;;) {
            double p1 = 1.0;
            double p2 = 0.0;
            // The upward recurrence leaves P_n(z) in p1 and P_{n-1}(z) in p2.
            for (int j = 1; j <= n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
            }
            // pp is P_n'(z): the Newton derivative, reused in the weight.
            pp = n * (z * p1 - p2) / (z * z - 1.0);
            const double z1 = z;
            z = z1 - p1 / pp;
            if (std::fabs(z - z1) <= 3e-14) break;
        }
        x[i - 1] = xm - xl * z;
        x[n - i] = xm + xl * z;
        // The weight 2 / ((1 - z^2) P_n'(z)^2) on (-1, 1), scaled by xl, the half-length of (x1,
        // x2).
        w[i - 1] = 2.0 * xl / ((1.0 - z * z) * pp * pp);
        w[n - i] = w[i - 1];
    }
}
