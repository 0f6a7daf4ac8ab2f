#!/usr/bin/python3
"""Reference values for the gamma quantile, the log-Pearson III quantile and the
generalised Pareto distribution function where double precision runs out: p
within 1e-15 of 1 (P(a, x) = 1 - Q takes values 2^-53 apart there), p far
below 1e-15, probabilities that round to 0 or 1 after the zero-flow mixture,
flows far beyond a bound. Printed as C++ table rows for
tests/engine/numerics/statistical_functions_test.cpp and probability_models_test.cpp.

Run with Debian's python3-scipy (exact parts in Python's decimal, 50 digits):
    /usr/bin/python3 tools/reference/flat_and_far_tails.py

Near p = 1 a quantile is an interval, the x whose Q(a, x) rounds with 1 - Q
to the p in hand: Q within 2^-54 of 1 - p (half a unit of 2^-53), widened by
1e-9 for the engine's incomplete gamma. After the zero-flow mixture p0 + (1 -
p0)(p - p0)... the engine's p is itself rounded by up to 2^-54: Q within 2^-53
of the exact 1 - p there. Elsewhere the search's 1e-10 in x and the incomplete
gamma's 1e-9 relative make the interval.
"""
import decimal
import math
from decimal import Decimal as D

import scipy
from scipy import special

decimal.getcontext().prec = 50
SRC = f"flat_and_far_tails.py, SciPy {scipy.__version__}"
HALF = 2.0 ** -54  # half a unit in the last place just below 1


def upper_quantile(a, q):
    """x with Q(a, x) = q; infinity for q <= 0."""
    return float(special.gammainccinv(a, q)) if q > 0 else math.inf


def flat_interval(a, q, half):
    """The x whose upper tail lies within half of q (and 1e-9 of it)."""
    return upper_quantile(a, (q + half) * (1 + 1e-9)), upper_quantile(a, (q - half) * (1 - 1e-9))


print(f"// {SRC}")
print("// gamma quantile within 1e-15 of p = 1: p, a, lowest and highest x")
# Each p equals P(a, 2a 2^j) in the engine's double precision: the search's
# doubled end lands on a residual of exactly 0.
for p, a in [(0.9999999999999998, 0.25), (0.9999999999999873, 1.0), (0.9999999999999981, 100.0)]:
    lo, hi = flat_interval(a, 1.0 - p, HALF)  # 1 - p is exact here
    print(f"    {{{p!r}, {a!r}, {lo!r}, {hi!r}}},")

print("// gamma quantile at tiny p: p, a, x (absolute tolerance 1e-10, relative 1e-9)")
for p, a in [(1e-60, 99.0), (1e-100, 0.5), (1e-300, 1.0), (1.4225344740673609e-21, 0.16917411493650281),
             (3.5917405242552878e-25, 0.30658612961934989)]:
    print(f"    {{{p!r}, {a!r}, {float(special.gammaincinv(a, p))!r}}},")

print("// log-Pearson III quantile: theta (m, ln s, g[, logit p0]), zero-flow threshold "
      "(0: none), p, lowest and highest q")


def lp3_parts(m, ln_s, g):
    s = math.exp(ln_s)
    alpha = 4.0 / (g * g)
    beta = 2.0 / (s * g)
    return alpha, beta, m - alpha / beta


def lp3_cdf(m, ln_s, g, x):
    alpha, beta, xi = lp3_parts(m, ln_s, g)
    z = (math.log(x) - xi) * beta
    if z <= 0:
        return -1.0
    p = special.gammainc(alpha, z)
    return p if beta > 0 else 1.0 - p


def lp3_row(theta, threshold, p, note):
    m, ln_s, g = theta[:3]
    alpha, beta, xi = lp3_parts(m, ln_s, g)
    if threshold > 0:
        p0 = 1 / (1 + (-D(theta[3])).exp())
        fz = min(0.999999999, max(1e-9, lp3_cdf(m, ln_s, g, threshold)))
        upper = (1 - D(fz)) * (1 - D(p)) / (1 - p0)  # 1 - the mixture's p, exactly
        lower = 1 - upper
        half = 2 * HALF
    else:
        lower, upper = D(p), 1 - D(p)
        half = HALF
    # the gamma variable's lower and upper tail probabilities
    gl, gu = (lower, upper) if beta > 0 else (upper, lower)
    if threshold > 0 and gl < D(HALF):
        # the gamma variable's p, 1 - the mixture's p, rounds to 0: its quantile 0
        xs = (0.0, 0.0)
        note += "; the bound"
    elif gu < D(HALF):
        # its p rounds to 1: the quantile of the largest double below 1
        xs = flat_interval(alpha, 2 * HALF, HALF)
        note += "; the quantile at 1 - 2^-53"
    elif gu < 1e-12:
        xs = flat_interval(alpha, float(gu), half)
    else:
        x = float(special.gammaincinv(alpha, float(gl)))
        xs = (x - 1e-10 - 1e-9 * x, x + 1e-10 + 1e-9 * x)
    qs = sorted(math.exp(xi + x / beta) for x in xs)
    print(f"    {{{{{', '.join(repr(v) for v in theta)}}}, {threshold!r}, {p!r}, {qs[0]!r}, "
          f"{qs[1]!r}}},  // {note}")


lp3_row([1.0, -0.5, 0.8, -3.0], 1e4, 1.0 - 1.0 / 1e6, "1 in 10^6, F at the threshold 1 - 1e-9")
lp3_row([1.0, -0.5, 0.8, -3.0], 1e4, 0.99999999, "the mixture's p rounds to 1")
lp3_row([1.0, -0.5, -0.8, -3.0], 12.3, 0.99999999, "the same, negative skew")
lp3_row([1.0, -0.5, -0.8], 0.0, 1e-17, "negative skew, 1 - p rounds to 1")
lp3_row([1.0, -0.5, 0.5], 0.0, 1e-80, "tiny p")
lp3_row([1.0, -0.5, 2.0], 0.0, 1e-100, "tiny p at a small shape")

print("// generalised Pareto (a, k, tau) with k (x - tau)/a past the range of a double: x, F")
for a, k, tau, x in [(1e-296, -1e4, 0.0, 1e10), (1e-300, -1e6, 0.0, 1e5)]:
    y = (D(x) - D(tau)) / D(a)
    F = 1 - ((1 + D(-k) * y).ln() / D(k)).exp()
    print(f"    {{{{{a!r}, {k!r}, {tau!r}}}, {x!r}, {float(F)!r}}},")

print("// log-densities where k (x - location)/a runs past -2^511 (LOGE's bound): model, theta, x, "
      "ln f")
for u, ln_a, k, x in [(-1000217.0, -353.8245, -51877.15, 120.0),
                      (-497083.5, -353.8511, -105972.6, 66.0)]:
    # GEV (u, ln a, k): ln f = -ln a + (1/k - 1) ln(1 - k z) - (1 - k z)^(1/k), z = (x - u)/a
    a = D(ln_a).exp()
    base = 1 - D(k) * (D(x) - D(u)) / a
    logf = -D(ln_a) + (1 / D(k) - 1) * base.ln() - (base.ln() / D(k)).exp()
    print(f"    {{4, {{{u!r}, {ln_a!r}, {k!r}}}, {x!r}, {float(logf)!r}}},")
for a, k, tau, x in [(1e-150, -5e4, 0.0, 120.0), (1e-150, -1e4, 0.0, 1e6)]:
    # generalised Pareto (a, k, tau): ln f = -ln a + (1/k - 1) ln(1 - k (x - tau)/a)
    base = 1 - D(k) * (D(x) - D(tau)) / D(a)
    logf = -D(a).ln() + (1 / D(k) - 1) * base.ln()
    print(f"    {{5, {{{a!r}, {k!r}, {tau!r}}}, {x!r}, {float(logf)!r}}},")
