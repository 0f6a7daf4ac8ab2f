#!/usr/bin/python3
"""Reference values for the starting-value tests (tests/engine/bayes/search_setup_test.cpp).

Run with Debian's python3-scipy:  /usr/bin/python3 tools/reference/starting_values.py

MOMENTS: mean, sd (divisor m - 1) and the skew index sum d^3/(sd^3 m (m-1) (m-2)).
PWM_GEV: Hosking, Wallis and Wood (1985), Technometrics 27:251, with plotting
positions (j - 0.35)/n: c = (2 b1 - b0)/(3 b2 - b0) - ln 2/ln 3,
k = 7.8590 c + 2.9554 c^2, alpha = (2 b1 - b0) k/((1 - 2^-k) Gamma(1 + k)),
xi = b0 + (Gamma(1 + k) - 1) alpha/k; Gamma from scipy.special.
The Gumbel limit (k = 0): alpha = (2 b1 - b0)/ln 2, xi = b0 - Euler's gamma alpha
(Hosking 1986, the Gumbel PWM estimator).
"""
import math

import numpy as np
from scipy import special

GAUGED = [120.0, 95.0, 80.0, 150.0, 60.0, 72.0, 88.0, 101.0, 66.0, 130.0]


def moments(v):
    v = np.array(v, dtype=float)
    m = len(v)
    mean = v.mean()
    d = v - mean
    sd = math.sqrt((d * d).sum() / (m - 1))
    skew = (d ** 3).sum() / (sd ** 3 * m * (m - 1) * (m - 2))
    return mean, sd, skew


def pwm(v):
    x = np.sort(np.array(v, dtype=float))
    n = len(x)
    p = (np.arange(1, n + 1) - 0.35) / n
    b0, b1, b2 = x.mean(), (p * x).mean(), (p * p * x).mean()
    c = (2 * b1 - b0) / (3 * b2 - b0) - math.log(2) / math.log(3)
    k = 7.8590 * c + 2.9554 * c * c
    if k == 0.0:
        a = (2 * b1 - b0) / math.log(2)
        return b0 - np.euler_gamma * a, math.log(a), 0.0
    g = special.gamma(1 + k)
    a = (2 * b1 - b0) * k / ((1 - 2 ** -k) * g)
    return b0 + (g - 1) * a / k, math.log(a), k


print("logs:", [repr(x) for x in moments(np.log(GAUGED))])
print("flows:", [repr(x) for x in moments(GAUGED)])
print("pwm:", [repr(x) for x in pwm(GAUGED)])
print("pwm Gumbel limit:", [repr(x) for x in pwm([1.0, 2.0, 3.683616825902814])])
print("logs, negative skew:", [repr(x) for x in moments(np.log([100.0, 95.0, 90.0, 85.0, 20.0]))])
