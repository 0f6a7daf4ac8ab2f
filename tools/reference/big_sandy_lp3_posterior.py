#!/usr/bin/python3
"""The flat-prior log-Pearson III posterior of the Big Sandy series
(tests/engine/data/big_sandy_*.nvd: 47 gauged peaks, 37 years below 18000
ft3/s), integrated on a grid over the search coordinates (m, ln s, g) of ln q,
independently of the engine: the posterior mean and standard deviation of each
coordinate, and for the 1-in-100 flood the quantile at the posterior mean of
(m, ln s, g) (the report's "Exp parameter quantile") and the 5 % and 95 %
posterior percentiles of the sample quantiles (the 90 % limits).
A flow or threshold whose logarithm lies within 0.1 of the distribution's bound
has no likelihood, as in the engine.  Run:  /usr/bin/python3 tools/reference/big_sandy_lp3_posterior.py
SciPy 1.10.1, NumPy 1.24.2 (Debian 12)."""
import sys
from pathlib import Path

import numpy as np
from scipy import optimize, stats

sys.path.insert(0, str(Path(__file__).parent.parent))
from make_bayes_fixtures import BIG_SANDY  # noqa: E402

Y = np.log(np.array(sorted(BIG_SANDY.values()), dtype=float))
THRESHOLD, BELOW = np.log(18000.0), 37


def log_likelihood(m, log_s, g):
    s = np.exp(log_s)
    g = np.where(np.abs(g) < 1e-5, 1e-5, g)
    bound = m - 2.0 * s / g
    ll = np.zeros(np.broadcast(m, log_s, g).shape)
    feasible = np.ones(ll.shape, dtype=bool)
    for y in np.append(Y, THRESHOLD):
        feasible &= np.where(g > 0, y > bound + 0.1, y < bound - 0.1)
    for y in Y:
        ll += stats.pearson3.logpdf(y, g, loc=m, scale=s) - y
    ll += BELOW * stats.pearson3.logcdf(THRESHOLD, g, loc=m, scale=s)
    return np.where(feasible, ll, -np.inf)


def main():
    mode = optimize.minimize(lambda t: -log_likelihood(*t), [Y.mean(), np.log(Y.std()), 0.0],
                             method="Nelder-Mead", options={"xatol": 1e-10, "fatol": 1e-12,
                                                            "maxiter": 20000}).x
    half = (0.7, 0.8, 2.2)  # the half-widths of the grid, about 6 posterior sd each
    axes = [np.linspace(c - h, c + h, 121) for c, h in zip(mode, half)]
    m, log_s, g = np.meshgrid(*axes, indexing="ij")
    ll = log_likelihood(m, log_s, g)
    w = np.exp(ll - ll.max())
    w /= w.sum()
    edge = max(w[0].sum(), w[-1].sum(), w[:, 0].sum(), w[:, -1].sum(), w[:, :, 0].sum(),
               w[:, :, -1].sum())
    q100 = np.exp(stats.pearson3.ppf(0.99, np.where(np.abs(g) < 1e-5, 1e-5, g), loc=m,
                                     scale=np.exp(log_s)))
    order = np.argsort(q100, axis=None)
    cum = np.cumsum(w.ravel()[order])
    q_sorted = q100.ravel()[order]
    print("mode (m, ln s, g):", " ".join(f"{v:.6f}" for v in mode))
    means = []
    for name, c in (("m", m), ("ln s", log_s), ("g", g)):
        means.append((w * c).sum())
        sd = np.sqrt((w * (c - means[-1]) ** 2).sum())
        print(f"posterior {name}: mean {means[-1]:.5f} sd {sd:.5f}")
    at_mean = np.exp(stats.pearson3.ppf(0.99, means[2], loc=means[0], scale=np.exp(means[1])))
    print(f"1-in-100 flood: at the posterior mean {at_mean:.1f}, "
          f"5 % {q_sorted[np.searchsorted(cum, 0.05)]:.1f}, "
          f"95 % {q_sorted[np.searchsorted(cum, 0.95)]:.1f}")
    print(f"largest posterior mass on a face of the grid: {edge:.2e}")


if __name__ == "__main__":
    main()
