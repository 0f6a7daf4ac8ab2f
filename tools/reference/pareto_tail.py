#!/usr/bin/python3
"""The generalised Pareto shape k-hat of the largest importance weights, as
Pareto smoothed importance sampling estimates it (Vehtari, Simpson, Gelman,
Yao and Gabry 2024, "Pareto smoothed importance sampling", JMLR 25(72),
section 3 and appendix), by the estimator of Zhang and Stephens (2009, "A new
and efficient estimation method for the generalized Pareto distribution",
Technometrics 51, 316-325): the M = min(N/5, 3 sqrt N) largest of N positive
weights less the next largest; a grid of m = 30 + floor(sqrt M) values
theta_j = 1/x_max + (1 - sqrt(m/(j - 1/2)))/(3 x_(floor(M/4 + 1/2))),
j = 1..m, each weighted by its profile likelihood
L_j = M (ln(-theta_j/k_j) - k_j - 1), k_j = mean ln(1 - theta_j x); theta-hat
their weighted mean, k = mean ln(1 - theta-hat x), shrunk towards 0.5 by
10 pseudo-observations: (M k + 5)/(M + 10).
Prints the C++ rows frozen in tests/engine/numerics/pareto_tail_test.cpp: weight
series given by the quantile functions of known tails at the plotting
positions (i - 1/2)/N, with k-hat to 17 digits.
Run:  /usr/bin/python3 tools/reference/pareto_tail.py   (NumPy 1.24, Debian 12)
"""
import numpy as np


def pareto_tail_shape(weights):
    w = np.sort(np.asarray(weights, dtype=float))
    w = w[w > 0]
    count = len(w)
    n = int(min(0.2 * count, 3 * np.sqrt(count)))
    if n < 5:
        return 10.0
    x = w[-n:] - w[-n - 1]
    m = 30 + int(np.sqrt(n))
    j = np.arange(1, m + 1)
    theta = 1 / x[-1] + (1 - np.sqrt(m / (j - 0.5))) / (3 * x[int(n / 4 + 0.5) - 1])
    k_j = np.mean(np.log1p(-theta[:, None] * x), axis=1)
    log_l = n * (np.log(-theta / k_j) - k_j - 1)
    weight = np.exp(log_l - log_l.max())
    theta_hat = np.sum(theta * weight) / np.sum(weight)
    k = np.mean(np.log1p(-theta_hat * x))
    return (n * k + 10 * 0.5) / (n + 10)


def series():
    """(name, weights): N = 20000 unless stated."""
    u = (np.arange(1, 20001) - 0.5) / 20000
    return [
        ("Pareto tail k = 0.7 (x = u^-0.7)", u ** -0.7),
        ("Pareto tail k = 0.3 (x = u^-0.3)", u ** -0.3),
        ("exponential (x = -ln u)", -np.log(u)),
        ("bounded, uniform (x = 1 - u)", 1 - u),
        ("200 weights, k = 0.5", ((np.arange(1, 201) - 0.5) / 200) ** -0.5),
    ]


if __name__ == "__main__":
    for name, w in series():
        print(f"    // {name}")
        print(f"    {pareto_tail_shape(w)!r}")
