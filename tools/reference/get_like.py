#!/usr/bin/python3
"""Direct evaluations of the log-posterior for the GET_LIKE test tables.

Run with Debian's python3-scipy:  /usr/bin/python3 tools/reference/get_like.py
Prints the C++ rows frozen in tests/engine/log_posterior_test.cpp.

Conventions (engine search vector -> SciPy):
  1 log-normal (m, ln s):      ln x ~ norm(m, s), density of x = f(ln x)/x
  2 log-Pearson III (m, ln s, g): ln x ~ pearson3(skew=g, loc=m, scale=s)
  3 Gumbel (tau, ln a):        gumbel_r(loc=tau, scale=a)
  4 GEV (tau, ln a, k):        genextreme(c=k, loc=tau, scale=a)
  5 gen. Pareto (a, k, tau):   genpareto(c=-k, loc=tau, scale=a)
Zero flows: q <= z contributes ln p0; q > z contributes
ln f(q) + ln((1 - p0)/(1 - F(z))); a censored threshold t has
F = p0 (t <= z) or p0 + (1 - p0)(F(t) - F(z))/(1 - F(z)).
The objective is f = -(log-likelihood - 0.5 (theta - mu)' P (theta - mu)).

Rating errors: the likelihood is integrated over the multiplier e of each
group on the same interval as the engine's quadrature (+-3.5 sd; the normal
model's lower end no lower than 0.001), twice: with scipy.integrate.quad (the
integral itself) and with NumPy's 11-point Gauss-Legendre rule (the engine's
rule, nested the same way), which the engine must reproduce to rounding; for
a group that 11 nodes do not resolve, with NumPy's N-point rule, every node
summed (the engine sums only where the terms matter).
With zero flows under a rating error the threshold z is a reading: a flow
read at or below z contributes ln p0 (no 1/e); one read above z contributes
ln f(x) - ln e + ln((1 - p0)/(1 - F(x_z))), x = (q - L)/e + b its true flow and
x_z = (z - L_h)/e_h + b_h the threshold's, read through the group h whose
range holds it (the last whose lower bound L_h is at or below z), the same for
every flow and record of the path; a censored threshold t read at or below z
has F = p0, above it p0 + (1 - p0)(F(x_t) - F(x_z))/(1 - F(x_z)).
"""
import math

import numpy as np
import scipy
from scipy import integrate, optimize, stats

GAUGED = [120.0, 95.0, 80.0, 150.0, 60.0, 72.0, 88.0, 101.0, 66.0, 130.0]
LN_ZERO = [0.0, 0.2, 0.5, 3.0, 12.0, 25.0, 7.0, 40.0, 18.0, 9.0]
# 40 flows of sd 0.05 in ln q about 100, drawn once (NumPy seed 59) and rounded.
NARROW = [float(f"{v:.5g}") for v in np.exp(np.random.default_rng(59).normal(math.log(100.0), 0.05, 40))]


def dist(model, th):
    if model == 1:
        return stats.norm(th[0], math.exp(th[1]))
    if model == 2:
        return stats.pearson3(th[2], loc=th[0], scale=math.exp(th[1]))
    if model == 3:
        return stats.gumbel_r(loc=th[0], scale=math.exp(th[1]))
    if model == 4:
        return stats.genextreme(th[2], loc=th[0], scale=math.exp(th[1]))
    if model == 5:
        return stats.genpareto(-th[1], loc=th[2], scale=th[0])
    raise ValueError(model)


def logpdf(model, th, x):
    d = dist(model, th)
    if model in (1, 2):
        return d.logpdf(math.log(x)) - math.log(x)
    return d.logpdf(x)


def cdf(model, th, x):
    # The engine's distribution function is clamped into [1e-9, 1 - 1e-9];
    # only the far nodes of the wide error intervals reach the clamp.
    d = dist(model, th)
    F = d.cdf(math.log(x)) if model in (1, 2) else d.cdf(x)
    return min(0.999999999, max(1e-9, F))


def loglik(model, th, flows, records, zero=None, npar=None):
    """records: (threshold, above, below)."""
    total = 0.0
    if zero is None:
        for q in flows:
            total += logpdf(model, th, q)
        for t, a, b in records:
            F = cdf(model, th, t)
            total += a * math.log1p(-F) + b * math.log(F)
        return total
    p0 = 1.0 / (1.0 + math.exp(-th[npar - 1]))
    Fz = cdf(model, th, zero)
    for q in flows:
        if q <= zero:
            total += math.log(p0)
        else:
            total += logpdf(model, th, q) + math.log((1 - p0) / (1 - Fz))
    for t, a, b in records:
        F = p0 if t <= zero else p0 + (1 - p0) * (cdf(model, th, t) - Fz) / (1 - Fz)
        total += a * math.log1p(-F) + b * math.log(F)
    return total


def row(name, f, note):
    print(f'    {{"{name}", {f!r}}},  // {note}')


def plain_cases():
    print("// Exact cases (no rating error): SciPy", scipy.__version__)
    th = (85.0, math.log(25.0), 0.1)
    rec = [(200.0, 1, 40)]
    row("gev_censored", -loglik(4, th, GAUGED, rec), "GEV, one censored record")

    mu = np.array([80.0, math.log(20.0), 0.0])
    sd = np.array([20.0, 0.5, 0.2])
    corr = np.array([[1.0, 0.3, 0.0], [0.3, 1.0, -0.2], [0.0, -0.2, 1.0]])
    C = corr * np.outer(sd, sd)
    P = np.linalg.inv(C)
    d = np.array(th) - mu
    row("gev_prior", -(loglik(4, th, GAUGED, rec) - 0.5 * d @ P @ d), "GEV with a prior")
    print("// inverse prior covariance, column-major:",
          ", ".join(repr(v) for v in P.flatten(order="F")))

    th = (85.0, math.log(25.0))
    row("gumbel", -loglik(3, th, GAUGED, [(180.0, 2, 30), (90.0, 0, 0)]),
        "Gumbel; a record with no years adds 0")

    th = (40.0, -0.1, 50.0)
    row("gpareto", -loglik(5, th, GAUGED, [(170.0, 1, 25)]), "generalised Pareto")

    th = (4.5, math.log(0.3), -0.3)
    row("lp3", -loglik(2, th, GAUGED, [(250.0, 1, 30)]), "log-Pearson III, negative skew")

    th = (2.3, math.log(1.2), math.log(0.3 / 0.7))
    row("ln_zero", -loglik(1, th, LN_ZERO, [(0.3, 1, 5), (60.0, 1, 20)], zero=0.5, npar=3),
        "log-normal, three zero flows at or below 0.5, records below and above it")


def error_density(cv, lognormal):
    if lognormal:
        var = math.log(1 + cv * cv)
        s = math.sqrt(var)
        m = -var / 2
        lo, hi = math.exp(m - 3.5 * s), math.exp(m + 3.5 * s)
        dens = lambda e: math.exp(-0.5 * ((math.log(e) - m) / s) ** 2) / (math.sqrt(2 * math.pi) * s * e)
    else:
        lo, hi = max(1 - 3.5 * cv, 0.001), 1 + 3.5 * cv
        dens = lambda e: math.exp(-0.5 * ((e - 1) / cv) ** 2) / (math.sqrt(2 * math.pi) * cv)
    return lo, hi, dens


def group_loglik(model, th, flows, records, e, bound, offset, zero=None, npar=None):
    """One group's log-likelihood at the multiplier e; with zero (the
    threshold z, a reading) the zero-flow model with p0 = th[npar - 1]."""
    total = 0.0
    if zero is None:
        for q in flows:
            total += logpdf(model, th, (q - bound) / e + offset) - math.log(e)
        for t, a, b in records:
            F = cdf(model, th, (t - bound) / e + offset)
            total += a * math.log1p(-F) + b * math.log(F)
        return total
    p0 = 1.0 / (1.0 + math.exp(-th[npar - 1]))
    Fz = cdf(model, th, (zero - bound) / e + offset)
    for q in flows:
        if q <= zero:
            total += math.log(p0)
        else:
            total += (logpdf(model, th, (q - bound) / e + offset) - math.log(e)
                      + math.log((1 - p0) / (1 - Fz)))
    for t, a, b in records:
        F = p0 if t <= zero else p0 + (1 - p0) * (cdf(model, th, (t - bound) / e + offset) - Fz) / (1 - Fz)
        total += a * math.log1p(-F) + b * math.log(F)
    return total


def gl(fn, lo, hi, n=11):
    x, w = np.polynomial.legendre.leggauss(n)
    m, h = (lo + hi) / 2, (hi - lo) / 2
    return h * sum(wi * fn(m + h * xi) for xi, wi in zip(x, w))


def nodes(rule):
    """The node count of a rule argument: True the 11-point rule, a number that rule."""
    return 11 if rule is True else int(rule)


def one_group(model, th, flows, records, cv, lognormal, rule=False, zero=None, npar=None):
    lo, hi, dens = error_density(cv, lognormal)
    ll = lambda e: group_loglik(model, th, flows, records, e, 0, 0, zero, npar)
    ref = ll(1.0)
    if rule:
        return ref + math.log(gl(lambda e: dens(e) * math.exp(ll(e) - ref), lo, hi, nodes(rule)))
    # the integrand's peak and its width, so that quad does not step over a narrow one
    peak = optimize.minimize_scalar(lambda e: -(ll(e) + math.log(dens(e))), bounds=(lo, hi),
                                    method="bounded", options={"xatol": 1e-12}).x
    val, _ = integrate.quad(lambda e: dens(e) * math.exp(ll(e) - ref), lo, hi, points=[peak],
                            epsabs=0, epsrel=1e-12, limit=400)
    return ref + math.log(val)


def two_groups(model, th, flows, records, bound2, cv1, cv2, lognormal, rule=False):
    """rule: False (quad), True (11 and 11 nodes) or (n1, n2)."""
    n1, n2 = (11, 11) if rule is True else (rule or (0, 0))
    f1 = [q for q in flows if q < bound2]
    f2 = [q for q in flows if q >= bound2]
    lo1, hi1, d1 = error_density(cv1, lognormal)
    lo2, hi2, d2 = error_density(cv2, lognormal)
    ref = group_loglik(model, th, flows, records, 1.0, 0.0, 0.0)

    def inner(e1):
        a = group_loglik(model, th, f1, [], e1, 0.0, 0.0)
        off = bound2 / e1
        g = lambda e2: d2(e2) * math.exp(a + group_loglik(model, th, f2, records, e2, bound2, off) - ref)
        v = gl(g, lo2, hi2, n2) if rule else integrate.quad(g, lo2, hi2, epsabs=0, epsrel=1e-12, limit=200)[0]
        return d1(e1) * v

    if rule:
        return ref + math.log(gl(inner, lo1, hi1, n1))
    val, _ = integrate.quad(inner, lo1, hi1, epsabs=0, epsrel=1e-10, limit=200)
    return ref + math.log(val)


def two_groups_zero(model, th, flows, records, bound2, cv1, cv2, lognormal, zero, npar, rule=False):
    """Two groups (group 2 from bound2 on) with zero flows, the threshold z a
    reading: its true flow on a path is read through the group whose range
    holds it (group 2 when bound2 <= z), the same for every flow and record.
    flows: values, each in the group whose range holds it, or (value, group)
    pairs; records: (threshold, above, below, group). rule: False (quad),
    True (11 and 11 nodes)."""
    lo1, hi1, d1 = error_density(cv1, lognormal)
    lo2, hi2, d2 = error_density(cv2, lognormal)
    p0 = 1.0 / (1.0 + math.exp(-th[npar - 1]))
    bounds = (0.0, bound2)

    def loglik_at(e1, e2):
        es, offsets = (e1, e2), (0.0, bound2 / e1)
        h = 1 if bound2 <= zero else 0
        Fz = cdf(model, th, (zero - bounds[h]) / es[h] + offsets[h])
        total = 0.0
        for flow in flows:
            q, g = (flow[0], flow[1] - 1) if isinstance(flow, tuple) else (flow, int(flow >= bound2))
            if q <= zero:
                total += math.log(p0)
            else:
                x = (q - bounds[g]) / es[g] + offsets[g]
                total += logpdf(model, th, x) - math.log(es[g]) + math.log((1 - p0) / (1 - Fz))
        for t, a, b, g in records:
            if t <= zero:
                F = p0
            else:
                x = (t - bounds[g - 1]) / es[g - 1] + offsets[g - 1]
                F = p0 + (1 - p0) * (cdf(model, th, x) - Fz) / (1 - Fz)
            total += a * math.log1p(-F) + b * math.log(F)
        return total

    ref = loglik_at(1.0, 1.0)

    def inner(e1):
        g = lambda e2: d2(e2) * math.exp(loglik_at(e1, e2) - ref)
        v = gl(g, lo2, hi2) if rule else integrate.quad(g, lo2, hi2, epsabs=0, epsrel=1e-12, limit=200)[0]
        return d1(e1) * v

    if rule:
        return ref + math.log(gl(inner, lo1, hi1))
    val, _ = integrate.quad(inner, lo1, hi1, epsabs=0, epsrel=1e-10, limit=200)
    return ref + math.log(val)


def error_row(name, fn, note):
    print(f'    {{"{name}", {-fn(True)!r}, {-fn(False)!r}}},  // {note}')


def error_cases():
    print("// Rating-error rows: name, 11-point rule (NumPy leggauss), integral (scipy.integrate.quad)")
    th = (4.4, math.log(0.35))
    rec = [(250.0, 1, 30)]
    error_row("ln_lognormal_cv01", lambda r: one_group(1, th, GAUGED, rec, 0.1, True, r),
              "log-normal model, one group CV 0.1, log-normal error")
    th = (85.0, math.log(25.0))
    rec = [(180.0, 2, 30)]
    for cv in (0.05, 0.1, 0.2, 0.295):
        error_row(f"gumbel_normal_cv{cv}", lambda r: one_group(3, th, GAUGED, rec, cv, False, r),
                  f"Gumbel, one group CV {cv}, normal error")
    error_row("gumbel_two_groups", lambda r: two_groups(3, th, GAUGED, rec, 100.0, 0.05, 0.15, True, r),
              "Gumbel, groups CV 0.05 below 100 and CV 0.15 from 100, log-normal error")

    print("// Zero flows under a rating error: name, 11-point rule, integral")
    th = (2.3, math.log(1.2), math.log(0.3 / 0.7))
    rec = [(0.3, 1, 5), (60.0, 1, 20)]
    for cv in (0.1, 0.3):
        error_row(f"ln_zero_cv{cv}",
                  lambda r: one_group(1, th, LN_ZERO, rec, cv, True, r, zero=0.5, npar=3),
                  f"log-normal, three zero flows at or below 0.5 (0.5 itself read at it), CV {cv}")
    th = (2.4, math.log(1.1), -0.3, math.log(0.3 / 0.7))
    error_row("lp3_zero_cv0.2_normal",
              lambda r: one_group(2, th, LN_ZERO, [(60.0, 1, 20)], 0.2, False, r, zero=0.5, npar=4),
              "log-Pearson III (skew -0.3), the same flows, a record above z, normal error CV 0.2")
    th = (2.3, math.log(1.2), math.log(0.3 / 0.7))
    rec = [(0.3, 1, 5, 1), (60.0, 1, 20, 2)]
    error_row("ln_zero_two_groups_below",
              lambda r: two_groups_zero(1, th, LN_ZERO, rec, 10.0, 0.1, 0.3, True, 0.5, 3, r),
              "log-normal, zero flows, CV 0.1 and 0.3 from 10: the threshold read through group 1")
    error_row("ln_zero_two_groups_above",
              lambda r: two_groups_zero(1, th, LN_ZERO, rec, 0.4, 0.1, 0.3, True, 0.5, 3, r),
              "the same with group 2 from 0.4: the threshold 0.5 read through group 2")
    mixed = [(q, 2 if q in (0.5, 12.0, 25.0, 40.0) else 1) for q in LN_ZERO]
    rec = [(0.3, 1, 5, 1), (60.0, 1, 20, 1)]
    error_row("ln_zero_two_groups_mixed",
              lambda r: two_groups_zero(1, th, mixed, rec, 0.4, 0.1, 0.3, True, 0.5, 3, r),
              "group 2 from 0.4 holding 0.5, 12, 25 and 40, group 1 the others and both records")

    print("// Finer rules: name, N-point rule (NumPy), integral")
    th = (math.log(100.0), math.log(0.08))
    for n in (41, 641):
        error_row(f"ln_narrow_cv0.3_n{n}",
                  lambda r: one_group(1, th, NARROW, [], 0.3, True, n if r else False),
                  f"log-normal, 40 flows of sd ln 0.05, CV 0.3, {n} nodes")
    th = (math.log(100.0), math.log(0.4))
    error_row("ln_narrow_wide_cv0.3_n641",
              lambda r: one_group(1, th, NARROW, [], 0.3, True, 641 if r else False),
              "the same flows where the model's sd of ln q is 0.4: the integrand is 8 times wider")
    th = (85.0, math.log(25.0))
    error_row("gumbel_two_groups_n41",
              lambda r: two_groups(3, th, GAUGED, [(180.0, 2, 30)], 100.0, 0.05, 0.15, True,
                                   (41, 11) if r else False),
              "Gumbel, the two groups with group 1 by 41 nodes")


if __name__ == "__main__":
    plain_cases()
    error_cases()
