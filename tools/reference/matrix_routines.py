#!/usr/bin/python3
"""Reference values for the matrix-routine tests.

Run with Debian's python3-scipy:  /usr/bin/python3 tools/reference/matrix_routines.py
"""
import numpy as np
import scipy
from scipy import stats

print(f"// source: matrix_routines.py, SciPy {scipy.__version__}")
sigma = np.array([[4, 2, 0.4], [2, 9, -3], [0.4, -3, 2]])
mean = np.array([1.0, 2.0, 3.0])
for x in ([2.0, 0.0, 4.0], [1.0, 2.0, 3.0], [-3.0, 7.5, 1.0]):
    print(f"// multivariate_normal logpdf at {x}: {stats.multivariate_normal(mean, sigma).logpdf(x)!r}")
print(f"// log det sigma: {np.linalg.slogdet(sigma)[1]!r}")
r = np.array([[1, 0.9, 0.9], [0.9, 1, -0.9], [0.9, -0.9, 1]])
print(f"// det of the correlation matrix {r.tolist()}: {np.linalg.det(r)!r}")
