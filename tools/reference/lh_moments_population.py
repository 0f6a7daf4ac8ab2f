#!/usr/bin/python3
"""Population LH-moments by numerical integration of expected order statistics.

Wang (1997): lambda_r^h = (1/r) sum_{k=0}^{r-1} (-1)^k C(r-1, k) E[X_{(h+r-k):(h+r)}],
with E[X_{j:m}] = m! / ((j-1)! (m-j)!) * integral_0^1 x(F) F^(j-1) (1-F)^(m-j) dF.
The quantile functions x(F) are SciPy's (genextreme, genpareto, gumbel_r,
pearson3); the integrals are scipy.integrate.quad to 1e-13.

Run: /usr/bin/python3 tools/reference/lh_moments_population.py   (SciPy 1.10)
"""
import math

import scipy
from scipy import integrate, stats


def expected_order_statistic(ppf, j, m):
    const = math.factorial(m) / (math.factorial(j - 1) * math.factorial(m - j))
    f = lambda F: ppf(F) * F ** (j - 1) * (1 - F) ** (m - j)
    pts = [1e-12, 0.001, 0.01, 0.1, 0.5, 0.9, 0.99, 0.999, 1 - 1e-12]
    total = 0.0
    for a, b in zip([0.0] + pts, pts + [1.0]):
        v, _ = integrate.quad(f, a, b, epsabs=1e-14, epsrel=1e-13, limit=500)
        total += v
    return const * total


def lh_moments(ppf, h):
    out = []
    for r in range(1, 5):
        s = 0.0
        for k in range(r):
            s += (-1) ** k * math.comb(r - 1, k) * expected_order_statistic(ppf, h + r - k, h + r)
        out.append(s / r)
    return out


def row(label, values):
    return "    {" + label + ", " + ", ".join("%.15g" % v for v in values) + "},"


def main():
    print("SciPy", scipy.__version__)
    print("GEV (tau, a, k), Hosking's k = SciPy's c; rows: h, lambda1..4")
    for tau, a, k in [(100.0, 30.0, -0.1), (100.0, 30.0, 0.2), (50.0, 10.0, -0.3)]:
        dist = stats.genextreme(c=k, loc=tau, scale=a)
        print("  params", tau, a, k)
        for h in range(5):
            print(row(str(h), lh_moments(dist.ppf, h)))
    print("Generalised Pareto (tau, a, k), Hosking's k = -SciPy's c; h = 0")
    for tau, a, k in [(10.0, 5.0, 0.15), (10.0, 5.0, -0.2)]:
        dist = stats.genpareto(c=-k, loc=tau, scale=a)
        print(row("%r, %r, %r" % (tau, a, k), lh_moments(dist.ppf, 0)))
    print("Gumbel (tau, a); rows: h, lambda1..4")
    dist = stats.gumbel_r(loc=100.0, scale=30.0)
    for h in range(5):
        print(row(str(h), lh_moments(dist.ppf, h)))
    print("Pearson III (mean, sigma, skew); h = 0")
    for mu, sd, g in [(3.0, 0.25, 0.4), (3.0, 0.25, -0.8), (2.0, 0.3, 1.6), (2.0, 0.3, 0.05)]:
        dist = stats.pearson3(g, loc=mu, scale=sd)
        print(row("%r, %r, %r" % (mu, sd, g), lh_moments(dist.ppf, 0)))


if __name__ == "__main__":
    main()
