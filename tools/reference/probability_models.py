#!/usr/bin/python3
"""Reference values for the probability-model tests, printed as C++ table rows.

Run with Debian's python3-scipy:  /usr/bin/python3 tools/reference/probability_models.py
Sign conventions: GEV is genextreme(c = k); generalised Pareto genpareto(c = -k);
log-Pearson III is pearson3(skew, loc, scale) on ln q.
Rows: model, theta (search vector), p, q(p), F(q), ln f(q).
The rows are pasted into tests/engine/models/probability_models_test.cpp.
"""
import math
import scipy
from scipy import stats

print(f"// source: probability_models.py, SciPy {scipy.__version__}")

PS = [1e-4, 0.01, 0.1, 0.5, 0.9, 0.99, 0.9999]


def emit(model, theta, dist, on_log=False, ps=PS):
    for p in ps:
        if on_log:
            y = dist.ppf(p)
            q = math.exp(y)
            F = dist.cdf(y)
            logf = dist.logpdf(y) - y
        else:
            q = dist.ppf(p)
            F = dist.cdf(q)
            logf = dist.logpdf(q)
        th = ", ".join(repr(t) for t in theta)
        print(f"    {{{model}, {{{th}}}, {p!r}, {q!r}, {F!r}, {logf!r}}},")


# 1 log-normal: theta = (m, ln s) of ln x.
for m, lns in [(4.0, math.log(0.6)), (-1.0, math.log(1.5))]:
    emit(1, (m, lns), stats.norm(m, math.exp(lns)), on_log=True)
# 2 log-Pearson III: theta = (m, ln s, g) of ln x.
for m, lns, g in [(4.0, math.log(0.5), 0.6), (5.0, math.log(0.8), -0.9), (3.0, math.log(0.4), 0.15),
                  (2.0, math.log(0.3), 2.5)]:
    emit(2, (m, lns, g), stats.pearson3(g, loc=m, scale=math.exp(lns)), on_log=True)
# 3 Gumbel: theta = (tau, ln a).
for tau, lna in [(100.0, math.log(40.0)), (0.5, math.log(0.02))]:
    emit(3, (tau, lna), stats.gumbel_r(loc=tau, scale=math.exp(lna)))
# 4 GEV: theta = (tau, ln a, k); genextreme(c = k).
for tau, lna, k in [(100.0, math.log(50.0), 0.2), (100.0, math.log(50.0), -0.25),
                    (20.0, math.log(5.0), 5e-7)]:
    emit(4, (tau, lna, k), stats.genextreme(k, loc=tau, scale=math.exp(lna)))
# 5 generalised Pareto: theta = (a, k, tau); genpareto(c = -k).
for a, k, tau in [(30.0, 0.3, 10.0), (30.0, -0.2, 10.0), (2.0, 1e-12, 0.0)]:
    emit(5, (a, k, tau), stats.genpareto(-k, loc=tau, scale=a))

print("// zero flows: model, theta (with logit p0 last), threshold, p, q(p)")
# G(x) = p0 + (1 - p0) (F(x) - F(z)) / (1 - F(z)) above the threshold z.
def zero_rows(model, theta, dist, z, ps):
    p0 = 1.0 / (1.0 + math.exp(-theta[-1]))
    Fz = dist.cdf(math.log(z)) if z > 0 else 0.0
    for p in ps:
        if p <= p0:
            q = z
        else:
            q = math.exp(dist.ppf(Fz + (1 - Fz) * (p - p0) / (1 - p0)))
        th = ", ".join(repr(t) for t in theta)
        print(f"    {{{model}, {{{th}}}, {z!r}, {p!r}, {q!r}}},")


zero_rows(1, (4.0, math.log(0.6), math.log(0.1 / 0.9)), stats.norm(4.0, 0.6), 0.0,
          [0.05, 0.1, 0.2, 0.5, 0.99])
zero_rows(1, (4.0, math.log(0.6), math.log(0.2 / 0.8)), stats.norm(4.0, 0.6), 20.0,
          [0.2, 0.25, 0.5, 0.9, 0.999])
zero_rows(2, (4.0, math.log(0.5), 0.6, math.log(0.15 / 0.85)),
          stats.pearson3(0.6, loc=4.0, scale=0.5), 10.0, [0.1, 0.3, 0.5, 0.99])

print("// generalised Pareto moments: (a, k, tau) -> mean, sd, skew")
for a, k, tau in [(30.0, 0.3, 10.0), (30.0, -0.2, 10.0), (5.0, 0.0, 1.0), (1.0, 2.0, 0.0),
                  (10.0, -0.3, 50.0)]:
    mean, var, skew = stats.genpareto(-k, loc=tau, scale=a).stats('mvs')
    print(f"    {{{a!r}, {k!r}, {tau!r}, {float(mean)!r}, {math.sqrt(var)!r}, {float(skew)!r}}},")
