#!/usr/bin/python3
"""Reference values for the special-function tests, printed as C++ table rows.

Run with Debian's python3-scipy:  /usr/bin/python3 tools/reference/statistical_functions.py
The rows are pasted into tests/engine/numerics/statistical_functions_test.cpp; CI only reads
the frozen tables.
"""
import numpy as np
from scipy import special, stats
import scipy

SRC = f"statistical_functions.py, SciPy {scipy.__version__}"


def row(args, value, note=""):
    a = ", ".join(repr(float(x)) for x in args)
    print(f"    {{{a}, {value!r}}},  // {note}")


print("// normal cdf: x, Phi(x), 1 - Phi(x)")
for x in [-10, -8, -7.5, -5, -3, -1.96, -1.28, -1.2799, -0.5, 0, 0.3, 1, 1.28, 1.2801, 2, 4,
          6.9, 7, 8, 12, 18.6]:
    print(f"    {{{float(x)!r}, {stats.norm.cdf(x)!r}, {stats.norm.sf(x)!r}}},")

print("// normal quantile: p, Phi^-1(p)")
for p in [1e-5, 1e-4, 1e-3, 0.01, 0.025, 0.08, 0.0801, 0.1, 0.3, 0.5, 0.7, 0.9, 0.92, 0.975, 0.99,
          0.999, 0.9999, 0.99999]:
    print(f"    {{{p!r}, {stats.norm.ppf(p)!r}}},")

print("// log-gamma: x, ln Gamma(x)")
for x in [1e-3, 0.1, 0.5, 1, 1.5, 2, 2.5, 3, 3.0000001, 4, 7.5, 8, 10, 25.3, 100, 1234.5, 1e5]:
    print(f"    {{{float(x)!r}, {special.gammaln(x)!r}}},")

print("// regularised lower incomplete gamma: a, x, P(a, x)")
for a, x in [(0.5, 0.1), (0.5, 1.5), (1, 1), (1, 2), (2.5, 1), (2.5, 3.5), (2.5, 3.4999),
             (3, 10), (10, 5), (10, 11), (10, 15), (25, 30), (50, 40), (100, 90), (100, 120),
             (0.05, 0.001), (4, 0.01)]:
    print(f"    {{{float(a)!r}, {float(x)!r}, {special.gammainc(a, x)!r}}},")

print("// incomplete gamma above a = 100 (Wilson-Hilferty in the engine): a, x, P(a, x)")
for a, x in [(150, 130), (150, 150), (150, 175), (1000, 950), (1000, 1060), (40000, 40200)]:
    print(f"    {{{float(a)!r}, {float(x)!r}, {special.gammainc(a, x)!r}}},")

print("// gamma quantile: p, a, x")
for p, a in [(0.5, 1), (0.01, 0.3), (0.5, 0.3), (0.99, 0.3), (1e-5, 2), (0.1, 2), (0.9, 2),
             (0.99999, 2), (0.5, 10), (0.001, 50), (0.999, 100), (0.5, 150), (0.01, 150),
             (0.99, 400), (0.999, 40000)]:
    print(f"    {{{float(p)!r}, {float(a)!r}, {stats.gamma.ppf(p, a)!r}}},")

print("// log binomial coefficient: n, k, ln C(n, k)")
for n, k in [(10, 3), (50, 25), (200, 7)]:
    v = special.gammaln(n + 1) - special.gammaln(k + 1) - special.gammaln(n - k + 1)
    print(f"    {{{n}, {k}, {v!r}}},")

print("// Pearson III L-moments (Hosking): mean, sd, skew -> l1, l2, t3, t4")
# L-moments of the Pearson III by numerical integration of the quantile function
# against shifted Legendre polynomials: lambda_r = int_0^1 Q(u) P*_{r-1}(u) du.
from scipy import integrate


def pe3_lmom(mu, sigma, g):
    dist = stats.pearson3(g, loc=mu, scale=sigma)
    P = [lambda u: 1.0, lambda u: 2 * u - 1, lambda u: 6 * u * u - 6 * u + 1,
         lambda u: 20 * u ** 3 - 30 * u ** 2 + 12 * u - 1]
    lam = []
    for r in range(4):
        v, _ = integrate.quad(lambda u: dist.ppf(u) * P[r](u), 0, 1, limit=400, epsabs=1e-13,
                              epsrel=1e-12)
        lam.append(v)
    return lam[0], lam[1], lam[2] / lam[1], lam[3] / lam[1]


for mu, sigma, g in [(1.0, 0.5, 0.0), (1.0, 0.5, 0.8), (2.0, 1.0, -0.4), (0.0, 1.0, 2.5),
                     (3.0, 0.2, 1.5)]:
    l1, l2, t3, t4 = pe3_lmom(mu, sigma, g)
    print(f"    {{{mu!r}, {sigma!r}, {g!r}, {l1!r}, {l2!r}, {t3!r}, {t4!r}}},")
print("// normal deviates of the stream's first three uniforms after the run seed")
for u in [0.16463964013120563, 0.29234073816284606, 0.576085956751976]:
    print(f"    {{{u!r}, {stats.norm.ppf(u)!r}}},")
print("// source:", SRC)
