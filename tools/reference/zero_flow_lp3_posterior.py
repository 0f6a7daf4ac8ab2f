#!/usr/bin/python3
"""The flat-prior log-Pearson III posteriors of three series with zero flows
(tests/engine/data/lp3_wall_*.nvd, zero-flow threshold 0), integrated on a grid
over the search coordinates (m, ln s, g) of ln q and the logit of the zero-flow
probability p0, independently of the engine. The support is tested where a
density is taken, at the flows above the threshold: a zero flow's term ln p0
says nothing of where the distribution starts (tested there too, as LOGE's
floor ln(2^-511) = -354.198, it put a wall at a skew of about 2 s / (m + 354.3)
on which the mode lay).
The zero-flow term of a flow above the threshold is ln((1 - p0)/(1 - F_z))
with F_z = F(ln 0), which is 0 to double precision on the whole grid (checked),
so p0 is independent of (m, ln s, g): with a flat prior on logit p0 its
posterior is Beta(k, n - k) (k zeros of n flows). Printed: the posterior mean
and standard deviation of each coordinate, and for the 1-in-100 flood the
quantile at the posterior mean of the four coordinates (the report's "Exp
parameter quantile") and the 5 % and 95 % posterior percentiles of the
sample quantiles (the 90 % limits). For the ten flows, also the expected
probability of floods near the 1-in-1.1 row: E[p0 + (1 - p0) F(x)] = k/n +
(1 - k/n) E[F(x)], F(x) = 0 where the distribution starts above x (p0 is
independent of the rest), and the share of the posterior that starts above x.
Run:  /usr/bin/python3 tools/reference/zero_flow_lp3_posterior.py
SciPy 1.10.1, NumPy 1.24.2 (Debian 12)."""
import sys
from pathlib import Path

import numpy as np
from scipy import special, stats

sys.path.insert(0, str(Path(__file__).parent.parent))
from make_bayes_fixtures import LP3_WALL_SERIES  # noqa: E402

LN_TINY = -354.19820926613204  # LOGE's floor, ln(2^-511)
MARGIN = 0.1  # the support test's margin in ln-flow units
SKEW_FLOOR = 1e-5
# Floods whose expected probability is printed.
EXPECTED_FLOODS = {"lp3_wall_ten_flows.nvd": [190.0, 195.0, 200.0, 205.0, 210.0]}


def log_likelihood(y, zeros, m, log_s, g):
    """Of the flows above the threshold (logs y), each tested against the
    support; -inf where infeasible."""
    s = np.exp(log_s)
    g = np.where(np.abs(g) < SKEW_FLOOR, SKEW_FLOOR, g)
    bound = m - 2.0 * s / g
    feasible = np.ones(np.broadcast(m, log_s, g).shape, dtype=bool)
    for v in y:
        feasible &= np.where(g > 0, v > bound + MARGIN, v < bound - MARGIN)
    ll = np.zeros(feasible.shape)
    for v in y:
        ll += stats.pearson3.logpdf(v, g, loc=m, scale=s) - v
    if zeros:
        fz = stats.pearson3.cdf(LN_TINY, g, loc=m, scale=s)
        assert np.all(np.where(feasible, fz, 0.0) < 1e-12), "F(ln 0) is not negligible"
    return np.where(feasible, ll, -np.inf)


def grid_posterior(y, zeros, axes):
    m, log_s, g = np.meshgrid(*axes, indexing="ij")
    ll = log_likelihood(y, zeros, m, log_s, g)
    w = np.exp(ll - ll.max())
    return (m, log_s, g), w / w.sum()


def moments(coords, w):
    means = [(w * c).sum() for c in coords]
    sds = [np.sqrt((w * (c - mu) ** 2).sum()) for c, mu in zip(coords, means)]
    return means, sds


def summary(name, flows):
    y = np.log(np.array([q for q in flows if q > 0.0]))
    n, k = len(flows), sum(1 for q in flows if q <= 0.0)
    # Coarse passes over a wide box and then around what it found locate the
    # posterior (a spread narrower than a coarse step counts as one step);
    # a fine pass integrates it.
    axes = [np.linspace(y.mean() - 1.5, y.mean() + 1.5, 41),
            np.linspace(np.log(y.std()) - 1.5, np.log(y.std()) + 1.5, 41),
            np.linspace(-4.0, 4.0, 81)]
    for count in (41, 81):
        means, sds = moments(*grid_posterior(y, k > 0, axes))
        steps = [a[1] - a[0] for a in axes]
        sds = [max(sd, step) for sd, step in zip(sds, steps)]
        axes = [np.linspace(mu - 7 * sd, mu + 7 * sd, n)
                for mu, sd, n in zip(means, sds, (count, count, 4 * count))]
    coords, w = grid_posterior(y, k > 0, axes)
    means, sds = moments(coords, w)
    edge = max(w[0].sum(), w[-1].sum(), w[:, 0].sum(), w[:, -1].sum(), w[:, :, 0].sum(),
               w[:, :, -1].sum())
    # p0 ~ Beta(k, n - k): the mean of its logit, and equal-probability nodes;
    # without zero flows p0 is 0.
    if k > 0:
        logit_mean = special.digamma(k) - special.digamma(n - k)
        logit_sd = np.sqrt(special.polygamma(1, k) + special.polygamma(1, n - k))
        nodes = stats.beta.ppf((np.arange(32) + 0.5) / 32, k, n - k)
    else:
        logit_mean, logit_sd, nodes = -np.inf, 0.0, np.array([0.0])

    def flood(p0, m, log_s, g):
        f = (0.99 - p0) / (1.0 - p0)
        g = np.where(np.abs(g) < SKEW_FLOOR, SKEW_FLOOR, g)
        return np.exp(stats.pearson3.ppf(f, g, loc=m, scale=np.exp(log_s)))

    at_mean = flood(special.expit(logit_mean), *means)
    keep = w.ravel() > 1e-12 * w.max()
    cells = [c.ravel()[keep] for c in coords]
    q = np.concatenate([flood(p0, *cells) for p0 in nodes])
    wq = np.tile(w.ravel()[keep], len(nodes))
    order = np.argsort(q)
    cum = np.cumsum(wq[order]) / wq.sum()
    lower, upper = q[order][np.searchsorted(cum, 0.05)], q[order][np.searchsorted(cum, 0.95)]
    print(name)
    for label, mu, sd in zip(("m", "ln s", "g"), means, sds):
        print(f"  posterior {label}: mean {mu:.5f} sd {sd:.5f}")
    if k > 0:
        print(f"  posterior logit p0: mean {logit_mean:.5f} sd {logit_sd:.5f}")
    print(f"  1-in-100 flood: at the posterior mean {at_mean:.4g}, 5 % {lower:.4g}, 95 % {upper:.4g}")
    print(f"  largest posterior mass on a face of the grid: {edge:.2e}")
    if name in EXPECTED_FLOODS:
        m, log_s, g = cells
        g = np.where(np.abs(g) < SKEW_FLOOR, SKEW_FLOOR, g)
        s = np.exp(log_s)
        bound = m - 2.0 * s / g
        cw = w.ravel()[keep]
        print("  flood  expected probability  share starting above it")
        for x in EXPECTED_FLOODS[name]:
            f = stats.pearson3.cdf(np.log(x), g, loc=m, scale=s)
            expected = k / n + (1.0 - k / n) * (cw * f).sum() / cw.sum()
            above = (cw * ((g > 0) & (bound >= np.log(x)))).sum() / cw.sum()
            print(f"  {x:5.0f}  {expected:.5f}  {above:.5f}")


def main():
    np.seterr(divide="ignore")  # densities of 0 far out on the grid
    for name, flows in LP3_WALL_SERIES.items():
        summary(name, flows)



if __name__ == "__main__":
    main()
