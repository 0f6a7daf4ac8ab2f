#!/usr/bin/python3
"""The posterior of a Bayesian fit integrated on a grid, independently of the
engine: reads a data file (version 310) and a model number, finds the
posterior mode, integrates the posterior on a grid in the engine's search
coordinates and prints the posterior mean and standard deviation of each
coordinate and, for the 1-in-10, 1-in-100 and 1-in-1000 floods, the quantile
at the posterior mean (the report's "Exp parameter quantile") and the 5 % and
95 % posterior percentiles of the quantile (the report's 90 % limits).

Run:  /usr/bin/python3 tools/reference/posterior_grid.py DATA.nvd [MODEL] [--nodes N] [--json FILE]
                                                          [--no-soft-ranges] [--cells N] [--mix-p0]
      /usr/bin/python3 tools/reference/posterior_grid.py --check
MODEL (1 log-normal, 2 log-Pearson III, 3 Gumbel, 4 GEV, 5 generalised
Pareto) replaces the file's model. --nodes N integrates each rating-error
group by the N-point Gauss-Legendre rule in place of the 11-point one (41 and
81 give the accurate integral where 11 nodes do not resolve a group; check
that the two agree). --no-soft-ranges leaves the soft ranges' penalties out
(where the data leave a parameter free, that posterior may have no bound and
no grid holds it). --cells N goes on refining the fine grids to N points
per axis whatever the change (the last two grids then N/1.4 and N). --mix-p0
integrates a zero-flow probability that does not factorise out exactly at
each grid point (a mixture of Beta distributions, below) in place of a fourth
grid coordinate, which makes 100 and more points per axis affordable.
--check compares the log-posterior with
tools/reference/get_like.py's direct evaluations (they agree to 1e-12).
SciPy 1.10.1, NumPy 1.24.2 (Debian 12).

The posterior (written from the program's description of its log-posterior,
not from its code):
  - search vectors: 1 (m, ln s) and 2 (m, ln s, g) of y = ln q, 3 (tau, ln a),
    4 (tau, ln a, k), 5 (a, k, tau), then the logit of the zero-flow
    probability p0 when a gauged flow lies at or below the zero-flow threshold
    z (models 1 and 2 only; the others have no threshold);
  - densities and distribution functions: log-normal; log-Pearson III as a
    gamma distribution of y with shape 4/g^2, rate 2/(s g) and bound
    m - 2 s / g; Gumbel; GEV F = exp(-(1 - k (x - tau)/a)^(1/k)); generalised
    Pareto F = 1 - (1 - k (x - tau)/a)^(1/k); F clamped to [1e-9, 1 - 1e-9]
    where it enters the likelihood (censored records and F(z));
  - soft ranges, subtracted from the log-posterior as 10 (v - bound)^2:
    log-normal m in [-50, 50] and ln s in [-5, 5]; log-Pearson III m in
    [-5, 25], ln s and g in [-5, 5]; Gumbel scale above 0.01; scales below
    1e10; a log-Pearson III skew of magnitude below 1e-5 counts as +1e-5;
  - support: every gauged flow and censored threshold whose term takes a
    density or a threshold's probability (with zero flows, those read above
    the threshold z; a zero flow's term ln p0 says nothing of where the
    distribution starts) must lie 0.1 inside the distribution's bounds (in
    ln-flow units for log-Pearson III, flow units for GEV and generalised
    Pareto; a generalised Pareto flow may equal tau); under a rating error a
    node path on which one does not adds nothing to the integral (the
    integrand is 0 there), and the density is 0 where no path is left;
  - a gauged flow x contributes ln f(x), or with zero flows ln p0 when x <= z
    and ln f(x) + ln((1 - p0)/(1 - F(z))) above; a censored record (threshold
    t, A years above, B below) A ln(1 - F) + B ln F, F = F(t), or with zero
    flows p0 when t <= z and p0 + (1 - p0)(F(t) - F(z))/(1 - F(z)) above;
    under a rating error the threshold z is a reading like the flows: a flow
    or a censored threshold read at or below z is below it at every node,
    and z's own true value on the path, (z - L_h)/e_h + b_h, read through the
    group h whose range holds it (the last whose lower bound L_h is at or
    below z), takes the place of z in F(z) for every flow and record;
  - rating errors: each group g multiplies the true flows from its rated lower
    bound L_g on by an error e_g (normal, mean 1 and sd CV, or log-normal of
    mean 1 and that CV); the observed flow q of group g is the true flow
    x = (q - L_g)/e_g + b, b the true flow at L_g, b = sum over the groups
    before it of (L_(h+1) - L_h)/e_h, with the Jacobian 1/e_g per gauged flow
    read above the zero-flow threshold (a zero flow's term is a probability);
    the likelihood is integrated over e_1 ... e_G (nested) by the 11-point
    Gauss-Legendre rule, or the N-point one (5 points below CV 1e-7, none at
    CV 0) on mean +- 3.5 sd (log-normal: exp(mu +- 3.5 sigma); normal: from
    no lower than 0.001);
  - the prior, when the file's prior model is the fitted model: normal in the
    model's own parameters with the file's means, standard deviations and
    correlations, inverted as a correlation matrix with 1e-6 added to its
    diagonal; no prior on the zero-flow coordinate (flat in its logit);
  - the importance sampler's own limits, which the engine's results obey:
    1e-6 < p0 < 0.99999, and for the generalised Pareto a > 0 and tau >= 0.
Quantiles: log-Pearson III by the gamma quantile; with zero flows p <= p0
gives z and otherwise the model's quantile at F(z) + (1 - F(z))(p - p0)/(1 - p0).

The zero-flow probability: when no censored record above z has years
below it (the flows and years at or below z are the same at every node path,
z being a reading), the likelihood is
p0^K (1 - p0)^M times a function of the model's parameters, so p0 is
independent of them with a Beta(K, M) posterior (flat prior on its logit),
truncated to the sampler's limits; the grid then covers the model's own
parameters and the quantile's distribution function averages over that Beta
exactly. Otherwise the logit of p0 is one more grid coordinate, or with
--mix-p0 (no rating errors) it is integrated out at each grid point: each
censored record above z with B years below it adds (p0 + (1 - p0) r)^B,
r = (F(t) - F(z))/(1 - F(z)), and expanded in powers of p0 and 1 - p0 the
integral over p0 is a mixture of Beta(K + J, M + Btot - J), J = 0..Btot.

The grid: the mode from Nelder-Mead searches from moment starts, a scale per
coordinate from where the log-posterior falls by 2 along it, then coarse
passes that take the posterior mean and covariance and lay the grid on the
principal frame (Cholesky factor) over a box wide enough that the posterior
mass on each face of the box is below 1e-7 of the total (the box is widened
until it is; hard walls of the support lie inside the box). Fine passes
refine the same box (more points per axis) until the printed results move by
less than 0.1 % between two passes; the printed "change" is that last move
(the check of accuracy), and the face mass the largest of the last pass.
"""
import argparse
import json
import math
import sys

import numpy as np
from scipy import integrate, optimize, special, stats

TINY = 2.0 ** -511
LN_TINY = math.log(TINY)  # -354.198..., the floor of the engine's logarithm
SQRT_TINY = math.sqrt(TINY)
NPAR = {1: 2, 2: 3, 3: 2, 4: 3, 5: 3}
NAMES = {1: ["m", "ln s"], 2: ["m", "ln s", "g"], 3: ["tau", "ln a"], 4: ["tau", "ln a", "k"],
         5: ["a", "k", "tau"]}
PERIODS = (10.0, 100.0, 1000.0)
P0_LOW, P0_HIGH = 1e-6, 0.99999  # the sampler's limits of p0
FACE_LIMIT = 1e-7
# --no-soft-ranges clears it: the posterior without the soft ranges'
# penalties, which the engine predicts by taking them out of its weights.
SOFT_RANGES = True


# ---------------------------------------------------------------- data file

class Records:
    """Free-format reading: each read starts at the next record and takes its
    items across records as needed; items left over are dropped."""

    def __init__(self, text):
        self.lines = text.splitlines()
        self.at = 0

    def line(self):
        self.at += 1
        return self.lines[self.at - 1]

    def items(self, n):
        out = []
        while len(out) < n:
            out += self.line().replace(",", " ").split()
        return out[:n]


def read_nvd(path):
    """The fields of a version-310 data file that the fit uses."""
    r = Records(open(path).read())
    header = r.line()
    if header[15:20].strip() != "310":
        raise ValueError(f"{path}: version {header[15:20].strip()}, not 310")
    titles = [r.line(), r.line()]
    s = r.items(6)
    data = {"titles": titles, "model": int(s[0]), "search": int(s[1]), "zero": float(s[2]),
            "lognormal_error": int(s[5]) != 1}
    r.line(), r.line()  # quantity name, units
    option = int(r.items(1)[0])
    groups = [(0.0, 0.0)]
    if option in (1, 2):
        count = int(r.items(1)[0])
        groups = []
        for _ in range(count):
            f = r.items(2 if option == 2 else 1)
            groups.append((float(f[0]), float(f[1]) if option == 2 else 0.0))
    elif option != 0:
        raise ValueError(f"rating-error option {option}")
    groups[0] = (groups[0][0], 0.0)
    n = int(r.items(1)[0])
    flows = []
    for _ in range(n):
        f = r.items(3 if option == 0 else 4)
        if option == 0:
            q, g, flag = float(f[0]), 1, int(f[1])
        else:
            q, g, flag = float(f[0]), int(f[1]), int(f[2])
        if flag == 0:
            flows.append((q, g))
    ncens = int(r.items(1)[0])
    records = []
    for _ in range(ncens):
        f = r.items(3 if option == 0 else 6)
        records.append((float(f[0]), int(f[1]), int(f[2]), 1 if option == 0 else int(f[5])))
    data["prior_model"] = int(r.items(1)[0])
    means, matrices = {}, {}
    for m in range(1, 6):
        p = NPAR[m]
        means[m] = [float(v) for v in r.items(p)]
        matrices[m] = [[float(v) for v in r.items(k + 1)] for k in range(p)]
    data.update(groups=groups, flows=flows, records=records, prior_means=means,
                prior_matrix=matrices)
    return data


# ------------------------------------------------------------------ models

def loge(x):
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(x > TINY, np.log(np.maximum(x, TINY)), LN_TINY)


class Params:
    """The distribution parameters of a batch of search vectors (SETPAR):
    arrays with one trailing axis of length 1 per axis of x to come."""

    def __init__(self, model, th):
        self.model = model
        self.penalty = np.zeros(th.shape[0])
        self.ok = np.ones(th.shape[0], dtype=bool)

        def soft(v, lo, hi):
            if SOFT_RANGES:
                self.penalty -= (np.where(v < lo, 10 * (v - lo) ** 2, 0)
                                 + np.where(v > hi, 10 * (v - hi) ** 2, 0))

        if model == 1:
            self.m, self.s = th[:, 0], np.exp(th[:, 1])
            soft(th[:, 0], -50, 50)
            soft(th[:, 1], -5, 5)
        elif model == 2:
            g = np.where(np.abs(th[:, 2]) < 1e-5, 1e-5, th[:, 2])
            s = np.exp(th[:, 1])
            self.ok &= np.abs(s * g) >= TINY
            soft(th[:, 0], -5, 25)
            soft(th[:, 1], -5, 5)
            soft(g, -5, 5)
            self.m, self.s, self.g = th[:, 0], s, g
            self.alpha = 4.0 / g ** 2
            self.beta = 2.0 / (s * g)
            self.ok &= np.abs(self.beta) > SQRT_TINY
            self.xi = th[:, 0] - self.alpha / self.beta
        elif model in (3, 4):
            self.tau, self.a = th[:, 0], np.exp(th[:, 1])
            self.ln_a = th[:, 1]
            self.k = th[:, 2] if model == 4 else np.zeros(th.shape[0])
            if model == 3:
                soft(self.a, 0.01, np.inf)
            soft(self.a, -np.inf, 1e10)
        elif model == 5:
            self.ok &= th[:, 0] > 0
            self.a, self.k, self.tau = np.maximum(th[:, 0], TINY), th[:, 1], th[:, 2]
            self.ln_a = np.log(self.a)
            soft(self.a, -np.inf, 1e10)
        self.stored_a = np.minimum(self.a, 1e6) if model >= 3 else None

    def expand(self, ndim):
        """The same parameters with ndim trailing axes, for x of ndim axes."""
        out = Params.__new__(Params)
        out.__dict__ = {k: (v.reshape(v.shape + (1,) * ndim) if isinstance(v, np.ndarray) else v)
                        for k, v in self.__dict__.items()}
        return out


def inside(p, x):
    """The support test with its margins."""
    m = p.model
    if m == 2:
        y = loge(x)
        return np.where(p.beta > 0, y > p.xi + 0.1, y < p.xi - 0.1)
    if m == 4:
        bound = p.tau + p.stored_a / np.where(p.k == 0, 1.0, p.k)
        return np.where(p.k > 0, x < bound - 0.1, np.where(p.k < 0, x > bound + 0.1, True))
    if m == 5:
        span = p.stored_a / np.where(p.k == 0, 1.0, p.k)
        return (x >= p.tau) & np.where(p.k > 0, x - p.tau < span - 0.1, True)
    return np.ones(np.broadcast(x, p.penalty).shape, dtype=bool)


def gev_t(k, y):
    with np.errstate(divide="ignore", invalid="ignore"):
        ks = np.where(k == 0, 1.0, k)
        return np.where(k == 0, -y, np.log1p(-ks * y) / ks)


def lp3_offset(p, y):
    """d = z/alpha - 1 of the log-Pearson III's gamma variate z = (y - bound) rate,
    computed without the bound: d = (y - m) g / (2 s)."""
    return (y - p.m) * p.g / (2 * p.s)


def log_density(p, x):
    m = p.model
    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        if m == 1:
            z = (loge(x) - p.m) / p.s
            return -0.5 * z * z - np.log(math.sqrt(2 * math.pi) * p.s) - loge(x)
        if m == 2:
            y = loge(x)
            d = lp3_offset(p, y)
            a = p.alpha
            lnz = np.log(a) + np.log1p(d)
            # Stirling's series for ln a - a - ln Gamma(a) keeps large shapes (small
            # skews) from cancelling; exact to double precision from a = 100 on.
            big = a > 100
            ab = np.where(big, a, 100.0)
            stirling = (0.5 * np.log(ab / (2 * math.pi)) - 1 / (12 * ab) + 1 / (360 * ab ** 3)
                        - ab * (d - np.log1p(d)) - lnz)
            direct = (a - 1) * lnz - a * (1 + d) - special.gammaln(a)
            return np.where(big, stirling, direct) + np.log(np.abs(p.beta)) - y
        if m == 3:
            y = (x - p.tau) / p.stored_a
            return -np.exp(-y) - y - p.ln_a
        if m == 4:
            y = (x - p.tau) / p.stored_a
            t = gev_t(p.k, y)
            return t - p.ln_a - np.exp(t) - np.log(1 - p.k * y)
        if m == 5:
            u = (x - p.tau) / p.stored_a
            small = np.abs(p.k) <= 1e-10
            ks = np.where(small, 1.0, p.k)
            return np.where(small, -u, (1 / ks - 1) * np.log1p(-ks * u)) - p.ln_a
    raise ValueError(m)


def cdf(p, x, clamp=True):
    m = p.model
    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        if m == 1:
            F = special.ndtr((loge(x) - p.m) / p.s)
        elif m == 2:
            d = lp3_offset(p, loge(x))
            z = p.alpha * (1 + d)
            zp = np.maximum(z, 0.0)
            F = np.where(p.beta > 0, special.gammainc(p.alpha, zp), special.gammaincc(p.alpha, zp))
            # SciPy's incomplete gamma loses its tails above a shape of about 1e7
            # (at 1e8, 4.6 sd below the mean it is 40 % low): Wilson-Hilferty
            # there, within 1e-5 of the gamma from a shape of 1e6 on.
            wh = special.ndtr(3 * np.sqrt(p.alpha) * (np.expm1(np.log1p(np.maximum(d, -1 + 1e-300)) / 3)
                                                      + 1 / (9 * p.alpha)))
            F = np.where(p.alpha > 1e6, np.where(p.beta > 0, wh, 1 - wh), F)
            F = np.where(z <= 0, 0.0 if not clamp else -1.0, F)
            if not clamp:  # beyond an upper bound
                F = np.where((z <= 0) & (p.beta < 0), 1.0, F)
        elif m == 3:
            F = np.exp(-np.exp(-(x - p.tau) / p.stored_a))
        elif m == 4:
            y = (x - p.tau) / p.stored_a
            inner = 1 - p.k * y
            F = np.where(inner > 0, np.exp(-np.exp(gev_t(p.k, y))), np.where(p.k > 0, 1.0, 0.0))
        elif m == 5:
            u = (x - p.tau) / p.stored_a
            small = np.abs(p.k) <= 1e-10
            ks = np.where(small, 1.0, p.k)
            base = np.maximum(1 - ks * u, 0.0)
            F = np.where(small, -np.expm1(-u), 1 - base ** (1 / ks))
            F = np.where(u < 0, 0.0, F)
    if clamp:
        return np.clip(F, 1e-9, 1 - 1e-9)
    return F


def model_quantile(model, th, p):
    """The model's quantile at non-exceedance p (arrays), from search vectors th."""
    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        if model == 1:
            return np.exp(th[..., 0] + special.ndtri(p) * np.exp(th[..., 1]))
        if model == 2:
            g = np.where(np.abs(th[..., 2]) < 1e-5, 1e-5, th[..., 2])
            s = np.exp(th[..., 1])
            alpha, beta = 4 / g ** 2, 2 / (s * g)
            xi = th[..., 0] - alpha / beta
            pp = np.where(beta > 0, p, 1 - p)
            y = xi + special.gammaincinv(alpha, pp) / beta
            # Wilson-Hilferty where the gamma shape is too large for the incomplete gamma
            z = special.ndtri(p)
            wh = th[..., 0] + s * (2 / g) * ((1 + g * z / 6 - g * g / 36) ** 3 - 1)
            return np.exp(np.where(alpha > 1e6, wh, y))
        if model == 3:
            return th[..., 0] - np.exp(th[..., 1]) * np.log(-np.log(p))
        if model == 4:
            k, a = th[..., 2], np.exp(th[..., 1])
            small = np.abs(k) <= 1e-10
            ks = np.where(small, 1.0, k)
            return th[..., 0] + np.where(small, -a * np.log(-np.log(p)),
                                         a * (1 - (-np.log(p)) ** ks) / ks)
        if model == 5:
            a, k, tau = th[..., 0], th[..., 1], th[..., 2]
            small = np.abs(k) < 1e-10
            ks = np.where(small, 1.0, k)
            return tau + np.where(small, -a * np.log1p(-p), a * (1 - (1 - p) ** ks) / ks)
    raise ValueError(model)


# ------------------------------------------------------------ log-posterior

class Posterior:
    def __init__(self, data, model, nodes=11):
        self.model = model
        self.npm = NPAR[model]
        self.z = data["zero"] if model in (1, 2) else -1e100
        flows = data["flows"]
        self.zero_on = any(q <= self.z for q, _ in flows)
        self.lognormal = data["lognormal_error"]
        self.groups = data["groups"]
        G = len(self.groups)
        self.flows = [np.array([q for q, g in flows if g == h + 1]) for h in range(G)]
        self.records = [[r for r in data["records"] if r[3] == h + 1] for h in range(G)]
        self.q_min = min([q for q, _ in flows], default=math.inf)
        # Prior
        self.prior = None
        if data["prior_model"] == model:
            sd = np.array([row[-1] for row in data["prior_matrix"][model]])
            R = np.eye(self.npm) * (1 + 1e-6)
            for k, row in enumerate(data["prior_matrix"][model]):
                for j in range(k):
                    R[k, j] = R[j, k] = row[j]
            P = np.linalg.inv(R) / np.outer(sd, sd)
            self.prior = (np.array(data["prior_means"][model]), P)
        # Rating-error nodes per group and the node-path offsets
        gx, gw = np.polynomial.legendre.leggauss(nodes)
        g5x, g5w = np.polynomial.legendre.leggauss(5)
        self.nodes = []
        for cv, _ in self.groups:
            if cv <= 2.2250738585072014e-306:
                self.nodes.append(None)
                continue
            if self.lognormal:
                sig = math.sqrt(math.log(1 + cv * cv))
                mu = -sig * sig / 2
                lo, hi = math.exp(mu - 3.5 * sig), math.exp(mu + 3.5 * sig)
            else:
                sig, mu = cv, 1.0
                lo, hi = max(1 - 3.5 * cv, 0.001), 1 + 3.5 * cv
            x, w = (g5x, g5w) if cv < 1e-7 else (gx, gw)
            h, mid = (hi - lo) / 2, (hi + lo) / 2
            e = mid + h * x
            omega = ((np.log(e) if self.lognormal else e) - mu) / sig
            extra = np.log(e) if self.lognormal else 0.0
            # log of (rule weight x half-width x error density) at each node
            logw = np.log(h * w) - math.log(math.sqrt(2 * math.pi) * sig) - extra - omega ** 2 / 2
            self.nodes.append((e, logw))
        # Per group: the offsets b of its combinations (node paths of the groups before)
        self.offsets = [np.zeros(1)]
        for h in range(G - 1):
            e = self.nodes[h][0] if self.nodes[h] else np.ones(1)
            step = self.groups[h + 1][1] - self.groups[h][1]
            self.offsets.append((step / e[None, :] + self.offsets[h][:, None]).ravel())
        # The group whose range holds the zero-flow threshold: the last whose
        # lower bound is at or below it.
        self.zero_group = max([h for h in range(G) if h == 0 or self.groups[h][1] <= self.z])
        self._zero_counts()

    def _true_values(self, h):
        """True flows and thresholds of group h at each of its combinations and
        nodes, and the true value of the zero-flow threshold on each of them
        (None where the path has not yet reached the group that holds it)."""
        e = self.nodes[h][0] if self.nodes[h] else np.ones(1)
        L = self.groups[h][1]
        b = self.offsets[h]
        xq = (self.flows[h][None, None, :] - L) / e[None, :, None] + b[:, None, None]
        t = np.array([r[0] for r in self.records[h]])
        xt = (t[None, None, :] - L) / e[None, :, None] + b[:, None, None]
        H = self.zero_group
        if h < H:
            xz = None
        elif h == H:
            xz = (self.z - L) / e[None, :] + b[:, None]
        else:  # two groups, the threshold in group 1's range: through group 1's node
            xz = np.broadcast_to((self.z / self.parent_nodes()[:, None]), (len(b), len(e)))
        return e, xq, xt, xz

    def parent_nodes(self):
        """Group 1's multiplier on each combination of group 2."""
        return self.nodes[0][0] if self.nodes[0] else np.ones(1)

    def _zero_counts(self):
        """Whether p0 factorises out, and its Beta counts (K, M) when it does.
        The threshold being a reading, the counts are those of the readings."""
        self.factorised = False
        self.mixed = False
        self.mixture_records = []
        if not self.zero_on:
            return
        K = M = 0
        ok = True
        for h in range(len(self.groups)):
            self.mixture_records += [(r[0], r[2]) for r in self.records[h]
                                     if r[0] > self.z and r[2] > 0]
            below = int((self.flows[h] <= self.z).sum())
            A = np.array([r[1] for r in self.records[h]], dtype=float)
            B = np.array([r[2] for r in self.records[h]], dtype=float)
            tb = np.array([r[0] <= self.z for r in self.records[h]], dtype=bool)
            if np.any((~tb) & (B > 0)):
                ok = False
            K += below + float((tb * B).sum())
            M += len(self.flows[h]) - below + float(A.sum())
        self.K, self.M = float(K), float(M)
        if ok and K >= 1 and M >= 1:
            self.factorised = True
            lo, hi = stats.beta.cdf([P0_LOW, P0_HIGH], K, M)
            self.beta_range = (lo, hi)

    def marginalise_p0(self):
        """Integrate p0 out at each point of the model's parameters where it
        does not factorise, in place of a grid coordinate (one group, no
        rating error). A censored record above the threshold z (threshold t, B
        years below) gives (p0 + (1 - p0) r)^B, r = (F(t) - F(z))/(1 - F(z));
        expanded in powers of p0 and 1 - p0 and times the flat prior on the
        logit, p0^(K-1) (1-p0)^(M-1), its integral over p0 is a mixture of
        Beta(K + J, M + Btot - J), J = 0..Btot, with weights C_J(r) B(K + J,
        M + Btot - J) (truncated to the sampler's limits): exact, all terms
        positive."""
        if not self.zero_on or self.factorised:
            return False
        if len(self.groups) > 1 or self.nodes[0] is not None or self.K < 1:
            raise ValueError("p0 is integrated out only without rating errors")
        self.factorised = self.mixed = True
        self.Btot = int(sum(b for _, b in self.mixture_records))
        J = np.arange(self.Btot + 1)
        self.mix_a, self.mix_b = self.K + J, self.M + self.Btot - J
        lo = special.betainc(self.mix_a, self.mix_b, P0_LOW)
        hi = special.betainc(self.mix_a, self.mix_b, P0_HIGH)
        self.mix_mass = (lo, hi)
        self.mix_log = special.betaln(self.mix_a, self.mix_b) + np.log(hi - lo)
        return True

    def mixture(self, th):
        """The log of the integral over p0 of its factors at each of the
        search vectors th (the model's parameters), and each Beta
        component's share (N x (Btot + 1))."""
        par = Params(self.model, np.atleast_2d(th)[:, :self.npm])
        with np.errstate(divide="ignore", invalid="ignore"):
            fz = cdf(par, np.array(self.z))
            lc = np.zeros((len(fz), 1))
            for t, b in self.mixture_records:
                r = np.clip((cdf(par, np.array(t)) - fz) / (1 - fz), 0.0, 1.0)
                j = np.arange(b + 1)
                term = (special.gammaln(b + 1) - special.gammaln(j + 1) - special.gammaln(b - j + 1)
                        + np.where(j < b, (b - j) * np.log(r)[:, None], 0.0))
                # the product of the records' polynomials: a convolution in J
                out = np.full((len(fz), lc.shape[1] + b), -np.inf)
                for k in range(b + 1):
                    out[:, k:k + lc.shape[1]] = np.logaddexp(out[:, k:k + lc.shape[1]],
                                                             lc + term[:, k:k + 1])
                lc = out
            lc = lc + self.mix_log
            total = special.logsumexp(lc, axis=1)
            share = np.exp(lc - total[:, None])
        return total, np.nan_to_num(share)

    def _record_terms(self, h, p3, xt, fz, p0, waiting=False):
        """The terms of group h's censored records at their true thresholds xt
        (combination x node x record); fz as in log_post, None where the
        threshold's true value waits for a later group (the records read above
        it are then taken there: waiting marks that later call, which takes
        only those)."""
        A = np.array([r[1] for r in self.records[h]], dtype=float)
        B = np.array([r[2] for r in self.records[h]], dtype=float)
        Ft = cdf(p3, xt[None])
        if not self.zero_on:
            return (A * np.log1p(-Ft) + B * np.log(Ft)).sum(axis=3)
        tb = np.array([r[0] <= self.z for r in self.records[h]])[None, None, None, :]
        if fz is None:
            fz, keep = 0.5, tb  # no value of its own: only the records below are taken
        else:
            keep = ~tb if waiting else np.ones_like(tb)
        if p0 is None:  # factorised: the p0 factors are in the Beta
            term = np.where(tb, 0.0, A * np.log((1 - Ft) / (1 - fz)))
        else:
            p0b = p0[:, None, None, None]
            F = np.where(tb, p0b, p0b + (1 - p0b) * (Ft - fz) / (1 - fz))
            term = A * np.log1p(-F) + B * np.log(F)
            term = np.where((F <= 0) | (F >= 1), -1e10, term)
        return np.where(keep, term, 0.0).sum(axis=3)

    @property
    def dim(self):
        return self.npm + (1 if self.zero_on and not self.factorised else 0)

    def names(self):
        return NAMES[self.model] + (["logit p0"] if self.zero_on else [])

    def log_post(self, th):
        """Log-posterior of search vectors th (N x dim), -inf where the density
        is 0; in the factorised case without the p0 factor."""
        th = np.atleast_2d(np.asarray(th, dtype=float))
        N = th.shape[0]
        par = Params(self.model, th[:, :self.npm])
        ok = par.ok.copy()
        if self.model == 5:
            ok &= th[:, 2] >= 0
        p0 = None
        if self.zero_on and not self.factorised:
            p0 = special.expit(th[:, self.npm])
            ok &= (p0 > P0_LOW) & (p0 < P0_HIGH)
            lp0, l1p0 = np.log(p0), np.log1p(-p0)
        p3 = par.expand(3)
        child = None
        G = len(self.groups)
        with np.errstate(invalid="ignore", divide="ignore", over="ignore"):
            for h in reversed(range(G)):
                e, xq, xt, xz = self._true_values(h)
                C, n = xq.shape[0], xq.shape[1]
                T = np.zeros((N, C, n))
                # F of the zero-flow threshold's true value on each path
                fz = cdf(p3, xz[None, :, :, None]) if self.zero_on and xz is not None else None
                # the normaliser of a flow read above the threshold, 0 where
                # it waits for the group that holds the threshold
                norm = -np.log(1 - fz) if fz is not None else 0.0
                # a node at which a tested flow or threshold of the path lies
                # outside the support adds nothing
                node_ok = np.ones((N, C, n), dtype=bool)
                if xq.shape[2]:
                    tested = self.flows[h] > self.z if self.zero_on else np.ones(xq.shape[2], bool)
                    node_ok &= (inside(p3, xq[None]) | ~tested).all(axis=3)
                    lf = log_density(p3, xq[None])
                    above_count = xq.shape[2]
                    if self.zero_on:
                        zero = (self.flows[h] <= self.z)[None, None, None, :]
                        above_count = int((~zero).sum())
                        above = lf + norm
                        if self.factorised:
                            term = np.where(zero, 0.0, above)
                        else:
                            term = np.where(zero, lp0[:, None, None, None],
                                            above + l1p0[:, None, None, None])
                    else:
                        term = lf
                    # the change from true to read flow, for the flows read above the threshold
                    T += term.sum(axis=3) - above_count * np.log(e)[None, None, :]
                if xt.shape[2]:
                    tested = np.array([r[0] > self.z or not self.zero_on for r in self.records[h]])
                    node_ok &= (inside(p3, xt[None]) | ~tested).all(axis=3)
                    T += self._record_terms(h, p3, xt, fz, p0)
                if self.zero_on and h == self.zero_group and h > 0:
                    # group 1's parts that take the threshold's true value
                    waiting = int((self.flows[0] > self.z).sum())
                    T += waiting * norm[..., 0]
                    if self.records[0]:
                        t0 = np.array([r[0] for r in self.records[0]])
                        x0 = np.broadcast_to(t0[None, None, :] / self.parent_nodes()[:, None, None],
                                             (C, n, len(t0)))
                        T += self._record_terms(0, p3, x0, fz, p0, waiting=True)
                T = np.where(node_ok, T, -np.inf)
                if child is not None:
                    T = T + child.reshape(N, C, n)
                if self.nodes[h] is None:
                    child = T[:, :, 0]
                else:
                    child = special.logsumexp(T + self.nodes[h][1][None, None, :], axis=2)
        out = child[:, 0] + par.penalty
        if self.mixed:
            out = out + self.mixture(th)[0]
        if self.prior is not None:
            d = th[:, :self.npm] - self.prior[0]
            out -= 0.5 * np.einsum("ni,ij,nj->n", d, self.prior[1], d)
        out = np.where(ok & np.isfinite(out), out, -np.inf)
        return out

    # The grid's coordinates: the search vector, with the generalised Pareto
    # scale a as ln a (the density then carries the Jacobian a), which keeps
    # the posterior of (a, k) from curving far from its principal frame.
    def to_search(self, u):
        if self.model != 5:
            return u
        th = np.array(u, dtype=float)
        th[..., 0] = np.exp(u[..., 0])
        return th

    def to_grid(self, th):
        if self.model != 5:
            return np.asarray(th, dtype=float)
        u = np.array(th, dtype=float)
        u[..., 0] = np.log(th[..., 0])
        return u

    def log_target(self, u, chunk=None):
        """Log-posterior density in the grid's coordinates."""
        u = np.atleast_2d(u)
        lp = self.log_post_chunked(self.to_search(u), chunk)
        return lp + u[:, 0] if self.model == 5 else lp

    def log_post_chunked(self, th, chunk=None):
        if chunk is None:
            per = max(1, sum(len(f) + len(r) for f, r in zip(self.flows, self.records)))
            paths = sum(len(o) * (len(n[0]) if n else 1) for o, n in zip(self.offsets, self.nodes))
            chunk = max(256, int(4e6 / (per * paths)))
        return np.concatenate([self.log_post(th[i:i + chunk]) for i in range(0, len(th), chunk)])

    # quantiles
    def quantile(self, th, p, p0=None):
        """GET_QUANTILE for search vectors th (with the logit of p0 last when
        the zero-flow model is on, unless p0 is given)."""
        th = np.asarray(th, dtype=float)
        if not self.zero_on:
            return model_quantile(self.model, th, p)
        if p0 is None:
            p0 = special.expit(th[..., self.npm])
        par = Params(self.model, th.reshape(-1, th.shape[-1])[:, :self.npm])
        Fz = cdf(par, np.array(self.z)).reshape(th.shape[:-1])
        pp = Fz + (1 - Fz) * (p - p0) / (1 - p0)
        q = model_quantile(self.model, th, np.clip(pp, 1e-300, 1 - 1e-16))
        return np.where(p <= p0, self.z, q)


# --------------------------------------------------------------- the mode

def starts(post, data):
    q = np.array([f for f, _ in data["flows"]])
    qp = q[q > max(post.z, 0)] if post.model in (1, 2) else q
    out = []
    if post.model in (1, 2):
        y = np.log(qp)
        m, s = y.mean(), y.std(ddof=1)
        if post.model == 1:
            out = [[m, math.log(s)]]
        else:
            g = stats.skew(y, bias=False)
            out = [[m, math.log(s), gg] for gg in (g, 0.05, -0.05, -0.3, 0.3, -1.0)]
    else:
        m, s = q.mean(), q.std(ddof=1)
        a = math.sqrt(6) * s / math.pi
        if post.model == 3:
            out = [[m - 0.5772 * a, math.log(a)]]
        elif post.model == 4:
            out = [[m - 0.5772 * a, math.log(a), k] for k in (0.05, -0.05, -0.2, 0.2)]
        else:
            lm = sorted(q)
            n = len(lm)
            b0 = np.mean(lm)
            b1 = sum(i * v for i, v in enumerate(lm)) / (n * (n - 1))
            b2 = sum(i * (i - 1) * v for i, v in enumerate(lm)) / (n * (n - 1) * (n - 2))
            l1, l2, l3 = b0, 2 * b1 - b0, 6 * b2 - 6 * b1 + b0
            t3 = l3 / l2
            for k in ((1 - 3 * t3) / (1 + t3), 0.0, -0.2, 0.2):
                aa = (1 + k) * (2 + k) * l2
                tau = min(l1 - aa / (1 + k), q.min() - 0.1 * (q.max() - q.min()) / n)
                tau = max(tau, 0.0)
                out.append([aa, k, tau])
    if post.dim > post.npm:
        k = sum(1 for f in q if f <= post.z)
        out = [s + [math.log(k / (len(q) - k))] for s in out]
    return out


def find_mode(post, data):
    def f(x):
        v = post.log_target(np.array([x]))[0]
        return 1e10 if not np.isfinite(v) else -v

    best = None
    for x0 in starts(post, data):
        x0 = post.to_grid(np.array(x0))
        if f(x0) >= 1e10:
            continue
        x = np.array(x0, dtype=float)
        for _ in range(3):
            r = optimize.minimize(f, x, method="Nelder-Mead",
                                  options={"xatol": 1e-9, "fatol": 1e-10, "maxiter": 5000,
                                           "maxfev": 5000, "adaptive": True})
            if np.allclose(r.x, x, rtol=1e-9, atol=1e-12):
                break
            x = r.x
        if best is None or r.fun < best.fun:
            best = r
    if best is None:
        raise RuntimeError("no feasible starting vector")
    return best.x, -best.fun


def axis_scales(post, mode, top):
    """Per coordinate, half the distance from the mode at which the
    log-posterior has fallen by 2 (or the density ends), the larger side."""
    scales = []
    for i in range(len(mode)):
        widths = []
        for sign in (1, -1):
            step = 1e-4 * max(abs(mode[i]), 1e-2)
            while step < 1e8:
                x = mode.copy()
                x[i] += sign * step
                if not post.log_target(x[None])[0] > top - 2:
                    break
                step *= 2
            widths.append(step)
        scales.append(max(widths) / 2)
    return np.array(scales)


# ---------------------------------------------------------------- the grid

STRETCH = 2.5  # z = STRETCH sinh(v / STRETCH): even steps of v near the centre, longer in the tails


def stretched(v):
    return STRETCH * np.sinh(np.asarray(v) / STRETCH)


def unstretched(z):
    return STRETCH * np.arcsinh(np.asarray(z) / STRETCH)


class Grid:
    """Cell midpoints of n per axis over a box in v, each axis of the frame
    taking z = STRETCH sinh(v / STRETCH) standard units: the search vector is
    centre + frame z (the generalised Pareto scale as ln a). The weights are
    the normalised posterior density times the cells' volume."""

    def __init__(self, post, centre, frame, box, n):
        self.post, self.centre, self.frame, self.box, self.n = post, centre, frame, box, n
        d = len(centre)
        axes = [lo + (np.arange(n) + 0.5) * (hi - lo) / n for lo, hi in box]
        v = np.stack([a.ravel() for a in np.meshgrid(*axes, indexing="ij")], axis=1)
        self.grid_points = centre + stretched(v) @ frame.T
        self.points = post.to_search(self.grid_points)
        lp = post.log_target(self.grid_points) + np.log(np.cosh(v / STRETCH)).sum(axis=1)
        top = lp.max()
        if not np.isfinite(top):
            raise RuntimeError("no grid point inside the support")
        w = np.exp(lp - top)
        self.weights = w / w.sum()
        self.shape = (n,) * d

    def face_masses(self):
        w = self.weights.reshape(self.shape)
        out = []
        for i in range(len(self.shape)):
            m = w.sum(axis=tuple(j for j in range(len(self.shape)) if j != i))
            out.append((m[0], m[-1], m))
        return out

    def moments(self, search=True):
        """Posterior mean and covariance, of the search vector or of the
        grid's coordinates."""
        w = self.weights
        pts = self.points if search else self.grid_points
        mean = w @ pts
        d = pts - mean
        cov = (d * w[:, None]).T @ d
        return mean, cov


def fit_box(grid):
    """The box (in v) trimmed, on each axis, to leave out at each end the
    cells whose marginal mass adds up to less than 1e-9, and widened by half
    on each side whose face holds more than FACE_LIMIT. Returns the new box
    and whether it was widened."""
    box, widened = [], False
    for (lo, hi), (first, last, m) in zip(grid.box, grid.face_masses()):
        h = (hi - lo) / grid.n
        low = np.nonzero(np.cumsum(m) > 1e-9)[0][0]
        high = np.nonzero(np.cumsum(m[::-1]) > 1e-9)[0][0]
        nlo = lo + max(low - 1, 0) * h
        nhi = hi - max(high - 1, 0) * h
        if first > FACE_LIMIT:
            nlo, widened = nlo - 0.5 * (nhi - nlo), True
        if last > FACE_LIMIT:
            nhi, widened = nhi + 0.5 * (nhi - nlo), True
        box.append((nlo, nhi))
    return box, widened


def frame_of(cov):
    """The principal frame of a covariance, turned by a fixed rotation of no
    special direction: a lattice whose rows lie along a wall of the support
    (tau >= 0 of the generalised Pareto, say) would make the wall's error of
    the order of the step; at a slant its cells fall on both sides alike."""
    d = len(cov)
    try:
        L = np.linalg.cholesky(cov)
    except np.linalg.LinAlgError:
        L = np.diag(np.sqrt(np.maximum(np.diag(cov), 1e-30)))
    turn, _ = np.linalg.qr(np.random.default_rng(7).normal(size=(d, d)))
    return L @ turn


# ------------------------------------------------------------ the results

class BetaP0:
    """The posterior of p0 when it factorises: Beta(K, M) truncated to the
    sampler's limits."""

    def __init__(self, K, M, rng):
        self.K, self.M, self.lo, self.hi = K, M, rng[0], rng[1]

    def sf(self, c):
        """P(p0 >= c)."""
        F = stats.beta.cdf(np.clip(c, 0, 1), self.K, self.M)
        return np.clip((self.hi - F) / (self.hi - self.lo), 0, 1)

    def logit_moments(self):
        pdf = lambda x: stats.beta.pdf(special.expit(x), self.K, self.M) * \
            special.expit(x) * special.expit(-x) / (self.hi - self.lo)
        a, b = special.logit(P0_LOW), special.logit(P0_HIGH)
        mid = special.logit(self.K / (self.K + self.M))
        pts = [mid]
        m1 = integrate.quad(lambda x: x * pdf(x), a, b, points=pts, limit=400, epsabs=0, epsrel=1e-10)[0]
        m2 = integrate.quad(lambda x: (x - m1) ** 2 * pdf(x), a, b, points=pts, limit=400, epsabs=0,
                            epsrel=1e-10)[0]
        return m1, math.sqrt(m2)


class MixtureP0:
    """The posterior of p0 where it is integrated out at each grid point
    (Posterior.marginalise_p0): at point i a mixture of truncated Beta
    components with shares share[i]. P(p0 >= c) of each component is
    tabulated on a fine even grid of c and interpolated linearly (the
    components' densities are smooth: the table's error is a few 1e-6 at
    most, for counts of a few tens)."""

    TABLE = 20001

    def __init__(self, post, pts):
        share = np.concatenate([post.mixture(pts[i:i + 50_000])[1]
                                for i in range(0, len(pts), 50_000)])
        used = np.nonzero(share.max(axis=0) > 1e-13)[0]
        J = slice(used[0], used[-1] + 1)
        self.share = share[:, J]
        self.a, self.b = post.mix_a[J], post.mix_b[J]
        lo, hi = post.mix_mass[0][J], post.mix_mass[1][J]
        self.c = np.linspace(0.0, 1.0, self.TABLE)
        F = special.betainc(self.a[:, None], self.b[:, None],
                            np.clip(self.c, P0_LOW, P0_HIGH)[None, :])
        self.table = np.clip((hi[:, None] - F) / (hi - lo)[:, None], 0.0, 1.0)

    def sf(self, c):
        """P(p0 >= c[i]) at each point i."""
        x = np.clip(c, 0.0, 1.0) * (self.TABLE - 1)
        k = np.minimum(x.astype(int), self.TABLE - 2)
        f = x - k
        return ((self.table[:, k].T * (1 - f)[:, None] + self.table[:, k + 1].T * f[:, None])
                * self.share).sum(axis=1)

    def logit_moments(self, w, pts, mean):
        """The posterior mean and sd of the logit of p0 (of each Beta:
        psi(a) - psi(b) and psi'(a) + psi'(b), their truncation negligible
        where the counts are not tiny) and its covariance with the model's
        parameters."""
        m_j = special.digamma(self.a) - special.digamma(self.b)
        v_j = special.polygamma(1, self.a) + special.polygamma(1, self.b)
        m_i = self.share @ m_j
        s_i = self.share @ (v_j + m_j * m_j)
        lm = float(w @ m_i)
        ls = math.sqrt(max(float(w @ s_i) - lm * lm, 0.0))
        cross = (w * (m_i - lm)) @ (pts - mean)
        return lm, ls, cross


def weighted_percentiles(q, w, levels):
    order = np.argsort(q)
    q, w = q[order], w[order]
    c = np.cumsum(w) - 0.5 * w
    c /= w.sum()
    return [float(np.interp(l, c, q)) for l in levels]


def results_of(grid, post, hint=None):
    """Mean and sd of each coordinate; per return period the quantile at the
    posterior mean and the 5 % and 95 % percentiles of the quantile."""
    mean, cov = grid.moments()
    sd = np.sqrt(np.diag(cov))
    keep = grid.weights > 1e-14
    pts, w = grid.points[keep], grid.weights[keep]
    out = {"mean": list(mean), "sd": list(sd)}
    if post.zero_on and post.mixed:
        beta = MixtureP0(post, pts)
        lm, ls, cross = beta.logit_moments(w, pts, mean)
        full_cov = np.zeros((len(mean) + 1,) * 2)
        full_cov[:-1, :-1], full_cov[-1, :-1], full_cov[:-1, -1] = cov, cross, cross
        full_cov[-1, -1] = ls * ls
        out.update(full_mean=list(mean) + [lm], full_cov=full_cov.tolist())
    elif post.zero_on and post.factorised:
        beta = BetaP0(post.K, post.M, post.beta_range)
        lm, ls = beta.logit_moments()
    if post.zero_on and post.factorised:
        out["mean"].append(lm)
        out["sd"].append(ls)
        full_mean = np.append(mean, lm)
        par = Params(post.model, pts)
        Fz = cdf(par, np.array(post.z))
    else:
        full_mean = mean
    for Y in PERIODS:
        p = 1 - 1 / Y
        at_mean = float(post.quantile(full_mean, p))
        if post.zero_on and post.factorised:
            def prob_below(q):
                if q <= post.z:
                    return 0.0
                Fq = cdf(par, np.array(q), clamp=False)
                r = (Fq - Fz) / (1 - Fz)
                c = np.where(r >= 1, -1.0, (p - r) / np.where(r >= 1, 1.0, 1 - r))
                # p0 >= p gives the threshold itself
                return float(w @ beta.sf(np.minimum(c, p)))

            lo_q = post.quantile(pts, p, p0=np.full(len(w), P0_HIGH)).min()
            hi_q = post.quantile(pts, p, p0=np.full(len(w), P0_LOW)).max()
            limits = []
            for j, level in enumerate((0.05, 0.95)):
                g = lambda lq: prob_below(math.exp(lq)) - level
                a, b = math.log(max(lo_q, post.z, 1e-300)) * (1 - 1e-12), math.log(hi_q) + 1e-9
                if g(a) >= 0:  # the percentile is the threshold itself
                    limits.append(max(post.z, 0.0))
                    continue
                if hint is not None and hint[f"q{Y:g}"][j + 1] > 0:
                    # a bracket around the previous grid's value, when it holds the root
                    c = math.log(hint[f"q{Y:g}"][j + 1])
                    if a < c - 0.02 and c + 0.02 < b and g(c - 0.02) < 0 < g(c + 0.02):
                        a, b = c - 0.02, c + 0.02
                limits.append(math.exp(optimize.brentq(g, a, b, xtol=1e-8, rtol=1e-8)))
        else:
            q = post.quantile(pts, p)
            limits = weighted_percentiles(q, w, (0.05, 0.95))
        out[f"q{Y:g}"] = [at_mean] + limits
    return out


def changes(a, b):
    """Largest relative change of the quantiles, and of the means and sds in
    units of the sd, between two results."""
    rq = max(abs(a[k][i] / b[k][i] - 1) for k in a if k.startswith("q") for i in range(3))
    sd = np.array(b["sd"])
    rm = max(np.max(np.abs(np.array(a["mean"]) - b["mean"]) / sd),
             np.max(np.abs(np.array(a["sd"]) / sd - 1)))
    return rq, rm


def fine_sizes(d, cells=None):
    """The fine passes' points per axis: the default ladder, or with cells
    the ladder's sizes below cells / 1.4, then steps of 1.4 up to cells (so
    that the last two grids both have many points per axis)."""
    sizes = {2: [80, 160, 320, 640], 3: [24, 36, 54, 80, 110], 4: [14, 20, 28, 36, 44]}[d]
    if not cells:
        return sizes
    top = [int(round(cells / 1.4)), int(cells)]
    return [n for n in sizes if n < 0.9 * top[0]] + top


def integrate_posterior(data, model, log=print, tolerance=1e-3, factorise=True, nodes=11,
                        cells=None, mix_p0=False):
    """With cells the fine passes go on to that many points per axis whatever
    the change (fine_sizes); with mix_p0 a p0 that does not factorise is
    integrated out at each grid point (Posterior.marginalise_p0) in place of
    being a grid coordinate."""
    post = Posterior(data, model, nodes)
    if not factorise:
        post.factorised = False
    mixed = mix_p0 and post.marginalise_p0()
    mode, top = find_mode(post, data)
    log(f"mode {np.array2string(post.to_search(mode), precision=6)}  log-posterior {top:.6f}"
        + ("  (p0 integrated out at each point: a mixture of %d Betas)" % (post.Btot + 1)
           if mixed else "  (p0 factorises: Beta(%g, %g))" % (post.K, post.M)
           if post.factorised else ""))
    d = post.dim
    coarse = {2: 41, 3: 21, 4: 13}[d]
    centre, frame = mode, np.diag(axis_scales(post, mode, top))
    box = [(-5.0, 5.0)] * d  # in v: z up to 2.5 sinh 2 = 9 scales
    # Coarse passes: the frame from the posterior covariance, the box from the mass.
    for it in range(12):
        grid = Grid(post, centre, frame, box, coarse)
        mean, cov = grid.moments(search=False)
        new_box, widened = fit_box(grid)
        if widened:
            box = new_box
            continue
        # re-centre on the mean, principal frame, box in its units
        new_frame = frame_of(cov)
        corners = np.array(np.meshgrid(*new_box, indexing="ij")).reshape(d, -1).T
        pts = centre + stretched(corners) @ frame.T
        zs = np.linalg.solve(new_frame, (pts - mean).T).T
        span = unstretched(np.max(np.abs(zs), axis=0))
        settled = it > 0 and np.allclose(np.diag(cov), np.diag(frame @ frame.T), rtol=0.1) \
            and np.all(np.abs(mean - centre) < 0.1 * np.sqrt(np.diag(cov)))
        centre, frame = mean, new_frame
        box = [(-min(s, 8.0), min(s, 8.0)) for s in span]
        if settled:
            break
    # Fine passes on the settled frame.
    sizes = fine_sizes(d, cells)
    previous = None
    result = None
    for n in sizes:
        for _ in range(10):
            grid = Grid(post, centre, frame, box, n)
            new_box, widened = fit_box(grid)
            if not widened:
                break
            box = new_box
        result = results_of(grid, post, previous)
        faces = max(max(a, b) for a, b, _ in grid.face_masses())
        gmean, gcov = grid.moments(search=False)
        result.update(grid_mean=list(gmean), grid_cov=gcov.tolist())
        if mixed:  # the logit of p0 beside them, for monte_carlo's proposal
            result.update(grid_mean=result.pop("full_mean"), grid_cov=result.pop("full_cov"))
        result.update(n=n, points=int(n ** d), face=float(faces), largest_cell=float(grid.weights.max()),
                      mode=list(post.to_search(mode)), log_post_mode=top,
                      factorised=post.factorised, names=post.names(), dim=d)
        if previous is not None:
            rq, rm = changes(result, previous)
            result.update(change_quantiles=rq, change_moments=rm)
            log(f"  {n}^{d} points: largest change of a quantile {rq:.2e}, of a mean or sd "
                f"{rm:.2e} sd; face mass {faces:.1e}")
            if rq < tolerance and rm < 0.01 and not (cells and n < sizes[-1]):
                break
        else:
            log(f"  {n}^{d} points: face mass {faces:.1e}")
        previous = result
        # keep the box fitted to the mass for the next refinement
        box = new_box
    return result


def print_results(r):
    print(f"grid {r['n']}^{r['dim']} points; largest posterior mass on a face {r['face']:.1e}, "
          f"in a cell {r['largest_cell']:.1e}; "
          f"change from the previous grid: quantiles {r.get('change_quantiles', float('nan')):.1e}, "
          f"means and sds {r.get('change_moments', float('nan')):.1e} sd")
    for name, m, s in zip(r["names"], r["mean"], r["sd"]):
        print(f"  posterior {name:9s} mean {m:14.6g}  sd {s:12.6g}")
    print("  1 in Y    at posterior mean           5 %          95 %")
    for Y in PERIODS:
        q = r[f"q{Y:g}"]
        print(f"  {Y:6g}  {q[0]:19.6g} {q[1]:13.6g} {q[2]:13.6g}")


def monte_carlo(data, model, result, draws=2_000_000, seed=1, nodes=11):
    """A check of the grid by plain importance sampling of the same
    log-posterior: a multivariate t proposal (4 degrees of freedom) on the
    grid's mean and 1.5 times its covariance, in the grid's coordinates;
    where p0 factorises, p0 drawn from its Beta. Returns the quantile at the
    posterior mean and the 5 % and 95 % points per return period, and the
    effective sample size."""
    post = Posterior(data, model, nodes)
    rng = np.random.default_rng(seed)
    mean, cov = np.array(result["grid_mean"]), 1.5 * np.array(result["grid_cov"])
    d, nu = len(mean), 4.0
    L = np.linalg.cholesky(cov)
    logs, pts = [], []
    for start in range(0, draws, 200_000):
        n = min(200_000, draws - start)
        z = rng.standard_normal((n, d))
        chi = rng.chisquare(nu, n)
        u = mean + (z / np.sqrt(chi / nu)[:, None]) @ L.T
        sol = np.linalg.solve(L, (u - mean).T).T
        log_q = -0.5 * (nu + d) * np.log1p((sol * sol).sum(axis=1) / nu)
        logs.append(post.log_target(u) - log_q)
        pts.append(post.to_search(u))
    lw, th = np.concatenate(logs), np.concatenate(pts)
    w = np.exp(lw - lw.max())
    keep = w > 0
    w, th = w[keep] / w[keep].sum(), th[keep]
    out = {"ess": float(1 / (w * w).sum())}
    mean_th = w @ th
    p0 = None
    if post.zero_on and post.factorised:
        lo, hi = post.beta_range
        p0 = stats.beta.ppf(rng.uniform(lo, hi, len(w)), post.K, post.M)
        mean_th = np.append(mean_th, w @ special.logit(p0))
    for Y in PERIODS:
        p = 1 - 1 / Y
        q = post.quantile(th, p, p0=p0)
        out[f"q{Y:g}"] = [float(post.quantile(mean_th, p))] + weighted_percentiles(q, w, (0.05, 0.95))
    return out


def check_against_get_like():
    """The log-posterior here against tools/reference/get_like.py's direct
    evaluations (its rows of the engine's log-posterior tests): censored
    records, zero flows with records on both sides of the threshold, and
    rating errors by the 11-point rule, one group and two nested groups."""
    import get_like as gl

    def data(model, flows, records, groups=((0.0, 0.0),), lognormal=True, zero=-1e100):
        return {"model": model, "zero": zero, "lognormal_error": lognormal, "groups": list(groups),
                "flows": flows, "records": records, "prior_model": 0}

    G = gl.GAUGED
    one = [(q, 1) for q in G]
    cases = [
        ("GEV, censored", data(4, one, [(200.0, 1, 40, 1)]), (85.0, math.log(25.0), 0.1),
         lambda th: gl.loglik(4, th, G, [(200.0, 1, 40)])),
        ("generalised Pareto", data(5, one, [(170.0, 1, 25, 1)]), (40.0, -0.1, 50.0),
         lambda th: gl.loglik(5, th, G, [(170.0, 1, 25)])),
        ("log-Pearson III", data(2, one, [(250.0, 1, 30, 1)]), (4.5, math.log(0.3), -0.3),
         lambda th: gl.loglik(2, th, G, [(250.0, 1, 30)])),
        ("log-normal, zero flows", data(1, [(q, 1) for q in gl.LN_ZERO], [(0.3, 1, 5, 1), (60.0, 1, 20, 1)],
                                        zero=0.5), (2.3, math.log(1.2), math.log(0.3 / 0.7)),
         lambda th: gl.loglik(1, th, gl.LN_ZERO, [(0.3, 1, 5), (60.0, 1, 20)], zero=0.5, npar=3)),
        ("log-normal, error CV 0.1", data(1, one, [(250.0, 1, 30, 1)], [(0.1, 0.0)]),
         (4.4, math.log(0.35)), lambda th: gl.one_group(1, th, G, [(250.0, 1, 30)], 0.1, True, True)),
        ("Gumbel, normal error CV 0.2", data(3, one, [(180.0, 2, 30, 1)], [(0.2, 0.0)], False),
         (85.0, math.log(25.0)), lambda th: gl.one_group(3, th, G, [(180.0, 2, 30)], 0.2, False, True)),
        ("Gumbel, two groups", data(3, [(q, 1 if q < 100 else 2) for q in G], [(180.0, 2, 30, 2)],
                                    [(0.05, 0.0), (0.15, 100.0)]), (85.0, math.log(25.0)),
         lambda th: gl.two_groups(3, th, G, [(180.0, 2, 30)], 100.0, 0.05, 0.15, True, True)),
    ]
    # Two groups with zero flows: the threshold through the group that holds it.
    Z = gl.LN_ZERO
    zth = (2.3, math.log(1.2), math.log(0.3 / 0.7))
    zrec = [(0.3, 1, 5, 1), (60.0, 1, 20, 2)]
    for bound2, flows, recs in [
            (10.0, [(q, 2 if q >= 10.0 else 1) for q in Z], zrec),
            (0.4, [(q, 2 if q >= 0.4 else 1) for q in Z], zrec),
            (0.4, [(q, 2 if q in (0.5, 12.0, 25.0, 40.0) else 1) for q in Z],
             [(0.3, 1, 5, 1), (60.0, 1, 20, 1)])]:
        cases.append((f"log-normal, zero flows, from {bound2}",
                      data(1, flows, recs, [(0.1, 0.0), (0.3, bound2)], zero=0.5), zth,
                      lambda th, f=flows, r=recs, b=bound2: gl.two_groups_zero(
                          1, th, [(q, g) for q, g in f], r, b, 0.1, 0.3, True, 0.5, 3, True)))
    worst = 0.0
    for name, d, th, ref in cases:
        post = Posterior(d, d["model"])
        post.factorised = False
        mine, theirs = post.log_post(np.array([th]))[0], ref(th)
        worst = max(worst, abs(mine - theirs))
        print(f"  {name:30s} {mine:.12f}  get_like.py {theirs:.12f}")
    print(f"largest difference {worst:.1e}")
    return 0 if worst < 1e-9 and check_mixture() < 1e-9 else 1


def check_mixture():
    """p0 integrated out exactly (Posterior.marginalise_p0) against adaptive
    quadrature of the four-coordinate log-posterior over the logit of p0:
    log-Pearson III, zero flows, and one or two censored records above the
    threshold with years below it."""
    import get_like as gl

    flows = [(q, 1) for q in gl.LN_ZERO]
    worst = 0.0
    for records in ([(60.0, 0, 20, 1)], [(30.0, 1, 6, 1), (60.0, 0, 20, 1), (0.3, 1, 5, 1)]):
        d = {"model": 2, "zero": 0.5, "lognormal_error": True, "groups": [(0.0, 0.0)],
             "flows": flows, "records": records, "prior_model": 0}
        full, mixed = Posterior(d, 2), Posterior(d, 2)
        mixed.marginalise_p0()
        for th in ((2.3, math.log(1.2), 0.3), (2.0, math.log(1.5), -0.4)):
            lp = mixed.log_post(np.array([th]))[0]
            peak = full.log_post(np.array([list(th) + [-0.5]]))[0]
            f = lambda u: math.exp(full.log_post(np.array([list(th) + [u]]))[0] - peak)
            lo, hi = special.logit(P0_LOW), special.logit(P0_HIGH)
            area = integrate.quad(f, lo, hi, points=[-3, -1, 0, 1], limit=400, epsabs=0,
                                  epsrel=1e-12)[0]
            ref = peak + math.log(area)
            worst = max(worst, abs(lp - ref))
            print(f"  p0 integrated out, {len(records)} records  {lp:.12f}  quadrature {ref:.12f}")
    print(f"largest difference {worst:.1e}")
    return worst


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    if "--check" in sys.argv[1:]:
        return check_against_get_like()
    parser.add_argument("data")
    parser.add_argument("model", nargs="?", type=int)
    parser.add_argument("--json", help="also write the results to this file")
    parser.add_argument("--monte-carlo", type=int, metavar="DRAWS",
                        help="also check the grid by importance sampling with this many draws")
    parser.add_argument("--no-factorise", action="store_true",
                        help="keep the logit of p0 on the grid even where it factorises (a check)")
    parser.add_argument("--nodes", type=int, default=11,
                        help="nodes of the Gauss-Legendre rule of each rating-error group (default 11)")
    parser.add_argument("--no-soft-ranges", action="store_true",
                        help="integrate the posterior without the soft ranges' penalties")
    parser.add_argument("--cells", type=int,
                        help="go on refining the grid up to this many points per axis")
    parser.add_argument("--mix-p0", action="store_true",
                        help="where p0 does not factorise, integrate it out exactly at each grid "
                        "point (a mixture of Betas) in place of a grid coordinate")
    args = parser.parse_args()
    global SOFT_RANGES
    SOFT_RANGES = not args.no_soft_ranges
    data = read_nvd(args.data)
    model = args.model or data["model"]
    r = integrate_posterior(data, model, log=lambda s: print(s, file=sys.stderr),
                            factorise=not args.no_factorise, nodes=args.nodes, cells=args.cells,
                            mix_p0=args.mix_p0)
    r["nodes"] = args.nodes
    print(f"{args.data}, model {model}, {args.nodes}-point rule for rating errors")
    print_results(r)
    if args.monte_carlo:
        mc = monte_carlo(data, model, r, args.monte_carlo, nodes=args.nodes)
        print(f"importance sampling, {args.monte_carlo} draws of a t proposal, effective size "
              f"{mc['ess']:.0f}: the same, relative to the grid")
        for Y in PERIODS:
            k = f"q{Y:g}"
            print(f"  {Y:6g}  " + "  ".join(f"{v:12.6g} ({v / g - 1:+.2%})" for v, g in zip(mc[k], r[k])))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(r, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
