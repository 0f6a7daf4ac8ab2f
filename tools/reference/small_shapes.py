#!/usr/bin/python3
"""Reference values at shapes near 0, where the double-precision forms of the
densities cancel: log-Pearson III at small skews, GEV and generalised Pareto at
small shapes, and the special functions the engine builds them from. Each value
is computed from the defining formula in 60-digit arithmetic, so the rounding of
the formula does not reach the printed digits.

Run with Debian's python3-mpmath:  /usr/bin/python3 tools/reference/small_shapes.py
The rows are pasted into tests/engine/numerics/statistical_functions_test.cpp and
tests/engine/models/probability_models_test.cpp; CI only reads the frozen tables.
"""
import mpmath
from mpmath import mp, mpf

mp.dps = 60
print(f"// source: small_shapes.py, mpmath {mpmath.__version__}, 60 digits")


def r(x):
    return repr(float(x))


print("// log1pmx: t, ln(1 + t) - t")
for t in ["-0.9", "-0.5", "-0.4999", "-0.1", "-1e-3", "-1e-8", "1e-12", "1e-5", "0.01", "0.3",
          "0.5", "0.5001", "2", "1e6"]:
    x = mpf(t)
    print(f"    {{{r(x)}, {r(mpmath.log1p(x) - x)}}},")

print("// Stirling's remainder: a, ln Gamma(a) - (a - 1/2) ln a + a - ln sqrt(2 pi)")
for a in ["1", "2.5", "5", "9.75", "10", "44.4", "1e3", "4e6", "4e10"]:
    x = mpf(a)
    R = mpmath.loggamma(x) - (x - mpf(1) / 2) * mpmath.log(x) + x - mpmath.log(mpmath.sqrt(2 * mp.pi))
    print(f"    {{{r(x)}, {r(R)}}},")

print("// half step: a, ln Gamma(a + 1/2) - ln Gamma(a)")
for a in ["1", "3.5", "1e4", "1e4 + 1", "1e7", "1e11"]:
    x = mpf(eval(a))
    print(f"    {{{r(x)}, {r(mpmath.loggamma(x + mpf(1) / 2) - mpmath.loggamma(x))}}},  // a = {a}")

print("// log-Pearson III: m, s, g, x, ln f(x) (gamma form on y = ln x, with the 1/x)")
for g in ["0.9", "0.8944", "-0.8944", "0.6", "0.3", "-0.3", "0.03", "-0.005", "1e-4", "-1e-4", "1e-5",
          "-2e-5"]:
    m, s = mpf("8.55"), mpf("0.66")
    gg = mpf(g)
    alpha = 4 / gg ** 2
    beta = 2 / (s * gg)
    xi = m - alpha / beta
    for x in ["1200", "9100", "25000"]:
        y = mpmath.log(mpf(x))
        z = (y - xi) * beta
        if z <= 0:
            continue  # beyond the bound
        logf = (alpha - 1) * mpmath.log(z) - z - y + mpmath.log(abs(beta)) - mpmath.loggamma(alpha)
        print(f"    {{{r(m)}, {r(s)}, {r(gg)}, {x}.0, {r(logf)}}},")

print("// log-Pearson III: m, s, g, x, F(x) (the engine's Wilson-Hilferty above shape 100)")
for g in ["0.15", "-0.15", "0.005", "-1e-4", "1e-5"]:
    m, s, gg = mpf("8.55"), mpf("0.66"), mpf(g)
    a = 4 / gg ** 2
    for x in ["1200", "9100", "25000"]:
        t = (mpmath.log(mpf(x)) - m) * gg / (2 * s)
        G = 2 / mpmath.sqrt(a)
        w = mpmath.cbrt(1 + t)
        P = mpmath.ncdf(6 * (w - 1) / G + G / 6)
        F = P if gg > 0 else 1 - P
        print(f"    {{{r(m)}, {r(s)}, {r(gg)}, {x}.0, {r(F)}}},")

print("// GEV: tau, a, k, x, ln f(x), F(x)")
for k in ["9e-4", "-5e-4", "1e-4", "-1e-5", "1.5e-6", "-1e-6"]:
    tau, a, kk = mpf(4800), mpf(2700), mpf(k)
    for x in ["1000", "4800", "20000"]:
        yy = (mpf(x) - tau) / a
        t = mpmath.log(1 - kk * yy) / kk
        logf = t - mpmath.log(a) - mpmath.exp(t) - mpmath.log(1 - kk * yy)
        F = mpmath.exp(-mpmath.exp(t))
        print(f"    {{{r(tau)}, {r(a)}, {r(kk)}, {x}.0, {r(logf)}, {r(F)}}},")

print("// generalised Pareto: a, k, tau, x, ln f(x), F(x)")
for k in ["5e-4", "-1e-4", "1e-6", "-1e-8", "2e-10"]:
    a, kk, tau = mpf(40), mpf(k), mpf(48)
    for x in ["50", "120", "400"]:
        u = kk * (mpf(x) - tau) / a
        logf = (1 / kk - 1) * mpmath.log(1 - u) - mpmath.log(a)
        F = 1 - mpmath.exp(mpmath.log(1 - u) / kk)
        print(f"    {{{r(a)}, {r(kk)}, {r(tau)}, {x}.0, {r(logf)}, {r(F)}}},")
