#!/usr/bin/python3
"""Reference values for tests/app/regional_prior_test.cpp: the GEV that
L moments fit to the flows of a log-Pearson III distribution (ln flow
Pearson III with mean m, standard deviation s and skew g), as the mean of the
GEV priors a regional prior of vanishing spread converts to.

Population L moments of the flow quantile exp(pearson3.ppf(u, g, m, s)) by
numerical integration against shifted Legendre polynomials (Hosking 1990,
eq. 2.4); the GEV by Hosking's exact inversion (Hosking, Wallis and Wood
1985): tau3 = 2(1 - 3^-k)/(1 - 2^-k) - 3 solved for k, then
a = lambda2 k / ((1 - 2^-k) Gamma(1 + k)), tau = lambda1 - a (1 - Gamma(1 + k))/k.
SciPy 1.10 (Debian python3-scipy).
Run: /usr/bin/python3 tools/reference/regional_prior_gev.py
"""
import math

from scipy import integrate, optimize, stats


def flow_lmoments(m, s, g):
    ppf = lambda u: math.exp(stats.pearson3.ppf(u, g, loc=m, scale=s))
    polys = [lambda u: 1.0, lambda u: 2 * u - 1, lambda u: 6 * u * u - 6 * u + 1]
    pts = [1e-10, 0.001, 0.01, 0.1, 0.5, 0.9, 0.99, 0.999, 1 - 1e-10]
    out = []
    for p in polys:
        total = 0.0
        for a, b in zip([0.0] + pts, pts + [1.0]):
            total += integrate.quad(lambda u: ppf(u) * p(u), a, b, limit=500,
                                    epsabs=1e-12, epsrel=1e-12)[0]
        out.append(total)
    return out


def gev_from_lmoments(l1, l2, l3):
    t3 = l3 / l2
    k = optimize.brentq(lambda k: 2 * (1 - 3 ** -k) / (1 - 2 ** -k) - 3 - t3, -0.99, 5.0,
                        xtol=1e-14)
    a = l2 * k / ((1 - 2 ** -k) * math.gamma(1 + k))
    tau = l1 - a * (1 - math.gamma(1 + k)) / k
    return tau, a, k


def main():
    for m, s, g in ((3.812, 1.105, -0.352),):
        l1, l2, l3 = flow_lmoments(m, s, g)
        tau, a, k = gev_from_lmoments(l1, l2, l3)
        print(f"m {m}, s {s}, g {g}: tau {tau!r}, a {a!r}, k {k!r}")


if __name__ == "__main__":
    main()
