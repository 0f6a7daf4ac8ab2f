#!/usr/bin/python3
"""Reference quantiles for the LH-moment fit's five models and the gamma quantile.

Log Normal and Log Pearson III quantiles are of log10 flows (SciPy's norm and
pearson3 with loc = mean, scale = sigma); GEV and generalised Pareto use
Hosking's sign of k (SciPy genextreme c = k, genpareto c = -k).

Run: /usr/bin/python3 tools/reference/lh_quantiles.py   (SciPy 1.10)
"""
import scipy
from scipy import stats

P = [0.01, 0.5, 0.9, 0.99, 0.99998]


def main():
    print("SciPy", scipy.__version__)
    cases = [
        ("1, {3.0, 0.25, 0.0}", stats.norm(loc=3.0, scale=0.25)),
        ("2, {3.0, 0.25, 0.4}", stats.pearson3(0.4, loc=3.0, scale=0.25)),
        ("2, {3.0, 0.25, -0.8}", stats.pearson3(-0.8, loc=3.0, scale=0.25)),
        ("2, {3.0, 0.25, 0.1}", stats.pearson3(0.1, loc=3.0, scale=0.25)),
        ("3, {100.0, 30.0, 0.0}", stats.gumbel_r(loc=100.0, scale=30.0)),
        ("4, {100.0, 30.0, -0.1}", stats.genextreme(-0.1, loc=100.0, scale=30.0)),
        ("4, {100.0, 30.0, 0.2}", stats.genextreme(0.2, loc=100.0, scale=30.0)),
        ("5, {10.0, 5.0, 0.15}", stats.genpareto(-0.15, loc=10.0, scale=5.0)),
        ("5, {10.0, 5.0, -0.2}", stats.genpareto(0.2, loc=10.0, scale=5.0)),
        ("5, {10.0, 5.0, 0.0}", stats.expon(loc=10.0, scale=5.0)),
    ]
    for label, dist in cases:
        for p in P:
            print("    {%s, %r, %.15g}," % (label, p, dist.ppf(p)))
    print("gamma quantile: shape, p, x")
    for a in [0.3, 1.0, 2.5, 16.0, 99.0, 150.0]:
        for p in [0.001, 0.5, 0.95]:
            print("    {%r, %r, %.15g}," % (a, p, stats.gamma(a).ppf(p)))


if __name__ == "__main__":
    main()
