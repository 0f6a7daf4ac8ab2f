#!/usr/bin/python3
"""Monte Carlo reference for the low-outlier probability.

For each case (n, k, w): draw many samples of n standard normal values, take
the statistic of the k-th smallest (its distance from the mean of the n - k
larger values, in their sample standard deviations) and report the empirical
probability P(W <= w) with its binomial standard error.

Run: /usr/bin/python3 tools/reference/grubbs_beck_mc.py   (NumPy from Debian's python3-numpy)
"""
import numpy as np

CASES = [
    # n, k, w
    (10, 1, -2.6),
    (10, 3, -2.0),
    (20, 1, -2.9),
    (20, 4, -2.1),
    (30, 2, -2.5),
    (50, 1, -3.3),
    (50, 10, -1.6),
    (100, 5, -2.0),
    # two and three larger values: the approximation's degenerate region
    (3, 1, -2.8),
    (5, 2, -3.84),
]
SIMULATIONS = 2_000_000
CHUNK = 200_000


def statistic(sorted_desc, k):
    n = sorted_desc.shape[1]
    larger = sorted_desc[:, : n - k]
    mean = larger.mean(axis=1)
    sd = larger.std(axis=1, ddof=1)
    return (sorted_desc[:, n - k] - mean) / sd


def main():
    rng = np.random.default_rng(20261214)
    print(f"numpy {np.__version__}, seed 20261214, {SIMULATIONS} samples per case")
    for n, k, w in CASES:
        hits = 0
        for _ in range(SIMULATIONS // CHUNK):
            x = -np.sort(-rng.standard_normal((CHUNK, n)), axis=1)
            hits += int(np.count_nonzero(statistic(x, k) <= w))
        p = hits / SIMULATIONS
        se = (p * (1 - p) / SIMULATIONS) ** 0.5
        print(f"    {{{n}, {k}, {w}, {p:.6f}, {se:.6f}}},")


def lower_points(n, kmax, alphas):
    """Lower alpha percent points of W_k, k = 1..kmax, in n normal values."""
    rng = np.random.default_rng(7)
    x = -np.sort(-rng.standard_normal((SIMULATIONS, n)), axis=1)
    print(f"lower percent points {alphas} of W_k, n = {n}")
    for k in range(1, kmax + 1):
        w = statistic(x, k)
        print("    {%d, %s}," % (k, ", ".join("%.4f" % np.percentile(w, a) for a in alphas)))


if __name__ == "__main__":
    main()
    lower_points(10, 3, [10.0, 0.5])
