#!/usr/bin/python3
"""Closed forms of the log-normal Bayesian fit without prior (flat in m and ln s)
for tests/engine/data/bayes_lognormal50.nvd, printed as C++ table rows for
tests/engine/bayes/importance_sampling_test.cpp. With y = ln q, mean ybar, standard
deviation S (divisor n - 1) and n values:
  - the posterior predictive of y is Student t with n - 1 degrees of freedom,
    centre ybar and scale S sqrt(1 + 1/n);
  - the posterior 5 % and 95 % points of the quantile y_p = m + z_p s are
    ybar + (S / sqrt(n)) t, t the 0.05 and 0.95 quantiles of the noncentral t
    with n - 1 degrees of freedom and noncentrality z_p sqrt(n);
  - the posterior's normalising constant, the integral over m and ln s of the
    likelihood of the flows (the density of ln q times 1/q):
    ln Z = -(n/2) ln 2 pi + (1/2) ln(2 pi / n) - sum ln q + ln Gamma((n - 1)/2)
           - ln 2 - ((n - 1)/2) ln(SS / 2), SS = sum (y - ybar)^2.
SciPy 1.10 (Debian python3-scipy). Run: /usr/bin/python3 tools/reference/lognormal_predictive.py
"""
import math

from scipy import stats

PERIODS = [1.01, 1.1, 1.25, 1.5, 1.75, 2, 3, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000,
           20000, 50000, 100000, 200000, 500000, 1000000]


def flows(path):
    lines = open(path).read().splitlines()
    n = int(lines[7])
    return [float(lines[8 + i].split()[0]) for i in range(n)]


def main():
    y = [math.log(q) for q in flows("tests/engine/data/bayes_lognormal50.nvd")]
    n = len(y)
    ybar = sum(y) / n
    s = math.sqrt(sum((v - ybar) ** 2 for v in y) / (n - 1))
    print(f"// n = {n}, ybar = {ybar!r}, S = {s!r}")
    print("// 1 in Y, lower 5 % and upper 95 % posterior limits of the quantile (flow units)")
    for period in PERIODS:
        zp = stats.norm.ppf(1.0 - 1.0 / period)
        delta = zp * math.sqrt(n)
        lo = stats.nct.ppf(0.05, n - 1, delta)
        hi = stats.nct.ppf(0.95, n - 1, delta)
        print(f"    {{{period!r}, {math.exp(ybar + s / math.sqrt(n) * lo)!r}, "
              f"{math.exp(ybar + s / math.sqrt(n) * hi)!r}}},")
    ss = sum((v - ybar) ** 2 for v in y)
    log_z = (-n / 2 * math.log(2 * math.pi) + 0.5 * math.log(2 * math.pi / n) - sum(y)
             + math.lgamma((n - 1) / 2) - math.log(2) - (n - 1) / 2 * math.log(ss / 2))
    print(f"// ln Z = {log_z!r}")
    print("// Student t distribution function with n - 1 degrees of freedom, spot values")
    for t in (-2.5, -1.0, 0.3, 1.7, 3.2):
        print(f"    {{{t!r}, {stats.t.cdf(t, n - 1)!r}}},")


if __name__ == "__main__":
    main()
