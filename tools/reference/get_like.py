#!/usr/bin/python3
"""Direct evaluations of the log-posterior for the GET_LIKE test tables.

Run with Debian's python3-scipy:  /usr/bin/python3 tools/reference/get_like.py
Prints the C++ rows frozen in tests/engine/bayes/log_posterior_test.cpp and
rating_quadrature_test.cpp.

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


LN_TINY = math.log(2.0 ** -511)  # the engine's logarithm of 0 or less


def lnx(x):
    return math.log(x) if x > 2.0 ** -511 else LN_TINY


def inside(model, th, x):
    """The engine's support test, margins included: 0.1 of ln x inside the
    log-Pearson III's bound, 0.1 inside the GEV's and generalised Pareto's
    (a generalised Pareto flow may equal its location)."""
    if model == 2:
        g = th[2] if abs(th[2]) >= 1e-5 else 1e-5
        bound = th[0] - 2 * math.exp(th[1]) / g
        return lnx(x) > bound + 0.1 if g > 0 else lnx(x) < bound - 0.1
    if model == 4:
        k, a = th[2], math.exp(th[1])
        if k > 0:
            return x < th[0] + a / k - 0.1
        return x > th[0] + a / k + 0.1 if k < 0 else True
    if model == 5:
        a, k, tau = th
        return x >= tau and (k <= 0 or x - tau < a / k - 0.1)
    return True


def logpdf(model, th, x):
    d = dist(model, th)
    if model in (1, 2):
        return d.logpdf(math.log(x)) - math.log(x)
    return d.logpdf(x)


def cdf(model, th, x):
    # The engine's distribution function is clamped into [1e-9, 1 - 1e-9];
    # only the far nodes of the wide error intervals reach the clamp.
    d = dist(model, th)
    F = d.cdf(lnx(x)) if model in (1, 2) else d.cdf(x)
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

    th = (2.4, math.log(1.1), 1.0, math.log(0.3 / 0.7))
    row("lp3_zero_positive_skew",
        -loglik(2, th, LN_ZERO, [(0.3, 1, 5), (60.0, 1, 20)], zero=0.5, npar=4),
        "log-Pearson III of skew 1 (ln q bound 0.2): zero flows and a record below it take p0")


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
    threshold z, a reading) the zero-flow model with p0 = th[npar - 1];
    -inf where a flow or threshold whose term takes a density or a
    threshold's probability (not a zero flow, nor a threshold read at or below
    z) lies outside the support."""
    true = lambda v: (v - bound) / e + offset
    tested = [q for q in flows if zero is None or q > zero] + \
        [t for t, _, _ in records if zero is None or t > zero]
    if not all(inside(model, th, true(v)) for v in tested):
        return -math.inf
    total = 0.0
    if zero is None:
        for q in flows:
            total += logpdf(model, th, true(q)) - math.log(e)
        for t, a, b in records:
            F = cdf(model, th, true(t))
            total += a * math.log1p(-F) + b * math.log(F)
        return total
    p0 = 1.0 / (1.0 + math.exp(-th[npar - 1]))
    Fz = cdf(model, th, true(zero))
    for q in flows:
        if q <= zero:
            total += math.log(p0)
        else:
            total += logpdf(model, th, true(q)) - math.log(e) + math.log((1 - p0) / (1 - Fz))
    for t, a, b in records:
        F = p0 if t <= zero else p0 + (1 - p0) * (cdf(model, th, true(t)) - Fz) / (1 - Fz)
        total += a * math.log1p(-F) + b * math.log(F)
    return total


def gl(fn, lo, hi, n=11):
    x, w = np.polynomial.legendre.leggauss(n)
    m, h = (lo + hi) / 2, (hi - lo) / 2
    return h * sum(wi * fn(m + h * xi) for xi, wi in zip(x, w))


def nodes(rule):
    """The node count of a rule argument: True the 11-point rule, a number that rule."""
    return 11 if rule is True else int(rule)


def feasible_range(ok, lo, hi, scan=201):
    """The part of [lo, hi] where ok holds, taken to be an interval: its ends
    by a scan and bisection to the last place; None where no point of the
    scan holds."""
    if ok(lo) and ok(hi):
        return lo, hi
    xs = np.linspace(lo, hi, scan)
    good = [x for x in xs if ok(x)]
    if not good:
        return None

    def edge(inner, outer):
        for _ in range(200):
            mid = (inner + outer) / 2
            if mid in (inner, outer):
                break
            inner, outer = (mid, outer) if ok(mid) else (inner, mid)
        return inner

    a = lo if ok(lo) else edge(good[0], xs[max(np.searchsorted(xs, good[0]) - 1, 0)])
    b = hi if ok(hi) else edge(good[-1], xs[min(np.searchsorted(xs, good[-1]) + 1, scan - 1)])
    return a, b


def integral(fn, lo, hi, rule, points=()):
    """The integral of fn over [lo, hi]: the rule's nodes placed on it, or quad."""
    if rule:
        return gl(fn, lo, hi, nodes(rule))
    pts = [p for p in points if lo < p < hi]
    return integrate.quad(fn, lo, hi, points=pts or None, epsabs=0, epsrel=1e-12, limit=400)[0]


def one_group(model, th, flows, records, cv, lognormal, rule=False, zero=None, npar=None):
    """The likelihood of one group: over the multipliers that keep every
    tested flow and threshold inside the support (the rule placed there;
    nodes outside add nothing), by the rule or by quad."""
    lo, hi, dens = error_density(cv, lognormal)
    ll = lambda e: group_loglik(model, th, flows, records, e, 0, 0, zero, npar)
    span = feasible_range(lambda e: math.isfinite(ll(e)), lo, hi)
    if span is None:
        return -math.inf
    a, b = span
    ref = ll(1.0) if a <= 1.0 <= b else ll((a + b) / 2)
    # the integrand's peak, so that quad does not step over a narrow one
    peak = optimize.minimize_scalar(lambda e: -(ll(e) + math.log(dens(e))), bounds=(a, b),
                                    method="bounded", options={"xatol": 1e-12}).x
    return ref + math.log(integral(lambda e: dens(e) * math.exp(ll(e) - ref), a, b, rule, [peak]))


def nested(loglik_at, cv1, cv2, lognormal, rule):
    """Two nested groups: the outer integral over e1, the inner over e2, each
    over the multipliers that leave a path; rule: False (quad), True (11 and
    11 nodes) or (n1, n2)."""
    n1, n2 = (11, 11) if rule is True else (rule or (0, 0))
    lo1, hi1, d1 = error_density(cv1, lognormal)
    lo2, hi2, d2 = error_density(cv2, lognormal)
    ref = loglik_at(1.0, 1.0)
    if not math.isfinite(ref):
        grid = [(x, y) for x in np.linspace(lo1, hi1, 41) for y in np.linspace(lo2, hi2, 41)]
        ref = max(loglik_at(x, y) for x, y in grid)

    def span2(e1):
        return feasible_range(lambda e2: math.isfinite(loglik_at(e1, e2)), lo2, hi2)

    def inner(e1):
        span = span2(e1)
        if span is None:
            return 0.0
        g = lambda e2: d2(e2) * math.exp(loglik_at(e1, e2) - ref)
        return d1(e1) * integral(g, span[0], span[1], n2)

    span1 = feasible_range(lambda e1: span2(e1) is not None, lo1, hi1, scan=101)
    if span1 is None:
        return -math.inf
    if rule:
        return ref + math.log(gl(inner, span1[0], span1[1], n1))
    val, _ = integrate.quad(inner, span1[0], span1[1], epsabs=0, epsrel=1e-10, limit=200)
    return ref + math.log(val)


def two_groups(model, th, flows, records, bound2, cv1, cv2, lognormal, rule=False):
    """rule: False (quad), True (11 and 11 nodes) or (n1, n2)."""
    f1 = [q for q in flows if q < bound2]
    f2 = [q for q in flows if q >= bound2]

    def loglik_at(e1, e2):
        a = group_loglik(model, th, f1, [], e1, 0.0, 0.0)
        return a + group_loglik(model, th, f2, records, e2, bound2, bound2 / e1) if \
            math.isfinite(a) else a

    return nested(loglik_at, cv1, cv2, lognormal, rule)


def two_groups_zero(model, th, flows, records, bound2, cv1, cv2, lognormal, zero, npar, rule=False):
    """Two groups (group 2 from bound2 on) with zero flows, the threshold z a
    reading: its true flow on a path is read through the group whose range
    holds it (group 2 when bound2 <= z), the same for every flow and record.
    flows: values, each in the group whose range holds it, or (value, group)
    pairs; records: (threshold, above, below, group). rule: False (quad),
    True (11 and 11 nodes)."""
    p0 = 1.0 / (1.0 + math.exp(-th[npar - 1]))
    bounds = (0.0, bound2)

    def loglik_at(e1, e2):
        es, offsets = (e1, e2), (0.0, bound2 / e1)
        true = lambda v, g: (v - bounds[g]) / es[g] + offsets[g]
        h = 1 if bound2 <= zero else 0
        Fz = cdf(model, th, true(zero, h))
        total = 0.0
        for flow in flows:
            if isinstance(flow, tuple):
                q, g = flow[0], flow[1] - 1
            else:
                q, g = flow, int(flow >= bound2)
            if q <= zero:
                total += math.log(p0)
                continue
            if not inside(model, th, true(q, g)):
                return -math.inf
            total += logpdf(model, th, true(q, g)) - math.log(es[g]) + math.log((1 - p0) / (1 - Fz))
        for t, a, b, g in records:
            if t <= zero:
                F = p0
            else:
                if not inside(model, th, true(t, g - 1)):
                    return -math.inf
                F = p0 + (1 - p0) * (cdf(model, th, true(t, g - 1)) - Fz) / (1 - Fz)
            total += a * math.log1p(-F) + b * math.log(F)
        return total

    return nested(loglik_at, cv1, cv2, lognormal, rule)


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

    th = (2.4, math.log(1.1), 1.0, math.log(0.3 / 0.7))
    error_row("lp3_zero_positive_skew_cv0.3",
              lambda r: one_group(2, th, LN_ZERO, [(0.3, 1, 5), (60.0, 1, 20)], 0.3, True, r,
                                  zero=0.5, npar=4),
              "log-Pearson III of skew 1, CV 0.3: the flow 3 leaves the support above e = 2.2")

    print("// The support cutting the node interval: name, the rule placed on the part left, "
          "integral")
    th = (85.0, math.log(25.0), 0.2)
    error_row("gev_upper_bound_cv0.2", lambda r: one_group(4, th, GAUGED, [], 0.2, True, r),
              "GEV of upper bound 209.9 (margin in), CV 0.2: the flow 150 leaves below e = 0.715")
    th = (40.0, -0.1, 55.0)
    error_row("gpareto_location_cv0.1", lambda r: one_group(5, th, GAUGED, [], 0.1, True, r),
              "generalised Pareto of location 55, CV 0.1: the flow 60 leaves above e = 1.09")
    th = (85.0, math.log(25.0), 0.3)
    error_row("gev_two_groups_cut",
              lambda r: two_groups(4, th, GAUGED, [], 100.0, 0.2, 0.15, True, r),
              "GEV of upper bound 168.2, CV 0.2 and 0.15 from 100: group 2 leaves group 1 e > 0.72")

    th = (100.0, math.log(50.0), 0.2)
    for n in (41, 641):
        error_row(f"gev_three_flows_cut_n{n}",
                  lambda r: one_group(4, th, [247.0, 200.0, 150.0], [], 0.1, True,
                                      n if r else False),
                  f"GEV of upper bound 349.9, CV 0.1, {n} nodes: the flow 247 leaves below "
                  "e = 0.706")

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
