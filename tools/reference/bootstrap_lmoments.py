#!/usr/bin/python3
"""Reference values for tests/engine/bayes/bootstrap_cov_test.cpp: sample L-moments by
probability-weighted moments (Hosking 1990, eq. 2.3 and the unbiased b_r),
population L-moments of Pearson III and GEV by numerical integration of the
quantile function against shifted Legendre polynomials, and quantiles of the
three shape models from SciPy 1.10 (Debian python3-scipy).
Engine sign conventions: GEV genextreme(c = k); generalised Pareto genpareto(c = -k);
log-Pearson III pearson3(skew, loc, scale) of ln q.
Run: /usr/bin/python3 tools/reference/bootstrap_lmoments.py
"""
import math

from scipy import integrate, special, stats


def sample_lmoments(x):
    x = sorted(x)
    n = len(x)
    b = [sum(special.comb(i, r) / special.comb(n - 1, r) * x[i] for i in range(n)) / n for r in range(4)]
    return [b[0], 2 * b[1] - b[0], 6 * b[2] - 6 * b[1] + b[0], 20 * b[3] - 30 * b[2] + 12 * b[1] - b[0]]


def population_lmoments(ppf):
    polys = [lambda u: 1.0, lambda u: 2 * u - 1, lambda u: 6 * u * u - 6 * u + 1,
             lambda u: 20 * u ** 3 - 30 * u * u + 12 * u - 1]
    return [integrate.quad(lambda u: ppf(u) * p(u), 0, 1, limit=500, epsabs=1e-13, epsrel=1e-13)[0]
            for p in polys]


def main():
    x = [12.5, 3.1, 7.7, 21.0, 9.9, 15.2, 4.4, 30.8, 11.1, 6.0]
    print("sample L-moments of", x, ":", [repr(v) for v in sample_lmoments(x)])
    for g in (0.8, -0.5):
        l = population_lmoments(lambda u: stats.pearson3.ppf(u, g, loc=5.0, scale=0.7))
        print(f"Pearson III skew {g}, loc 5, scale 0.7: lambda1, lambda2, t3 =",
              repr(l[0]), repr(l[1]), repr(l[2] / l[1]))
    for k in (0.1, -0.2):
        l = population_lmoments(lambda u: stats.genextreme.ppf(u, k, loc=100.0, scale=30.0))
        print(f"GEV k {k}, loc 100, scale 30: lambdas =", [repr(v) for v in l])
    print("quantiles at p = 0.99:")
    print(" LP3 (m 5, s 0.7, g 0.8):", repr(stats.pearson3.ppf(0.99, 0.8, loc=5.0, scale=0.7)))
    print(" LP3 (m 5, s 0.7, g -0.5):", repr(stats.pearson3.ppf(0.99, -0.5, loc=5.0, scale=0.7)))
    print(" GEV (100, 30, k 0.1):", repr(stats.genextreme.ppf(0.99, 0.1, loc=100.0, scale=30.0)))
    print(" GEV (100, 30, k 0):", repr(stats.gumbel_r.ppf(0.99, loc=100.0, scale=30.0)))
    print(" GP (a 40, k 0.2, tau 50):", repr(stats.genpareto.ppf(0.99, -0.2, loc=50.0, scale=40.0)))
    print(" GP (a 40, k 0, tau 50):", repr(stats.expon.ppf(0.99, loc=50.0, scale=40.0)))
    print("ln Gamma(0.5) =", repr(math.lgamma(0.5)), " ln Gamma(3.7) =", repr(math.lgamma(3.7)))


if __name__ == "__main__":
    main()
