"""What the Bayesian campaigns and the fixtures they share take from one place:
the data-file writer (data_file, in the version-310 layout), the made-up
series of tools/thin_sample_fits.py and the ridges and GEV variants of
tools/refined_sample_fits.py (each drawn with its own fixed seed), the named
files both campaigns fit, the reading of a report's 1-in-100 row and warnings,
and the grid integrations of the posterior (tools/reference/posterior_grid.py)
kept in OUT/integrations/. tools/make_bayes_fixtures.py writes some of these
series as test fixtures. A module to import, not to run.
"""
import concurrent.futures
import hashlib
import json
import re
import sys
import traceback
from pathlib import Path

import numpy as np
from scipy import stats

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(TOOLS / "reference"))
from make_examples import fmt_e, fmt_f, fmt_i  # noqa: E402
import posterior_grid  # noqa: E402

REPO = TOOLS.parent


# --------------------------------------------------------------- data files

NPAR = (2, 3, 2, 3, 3)


def campaign_arguments(description):
    """The campaigns' command line (--bin, --out, --jobs, --only): the
    arguments, the program's folder and the output folder, made."""
    import argparse
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--only", help="regular expression: only the series whose name it matches")
    args = parser.parse_args()
    bin_dir, out = Path(args.bin).resolve(), Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    return args, bin_dir, out


def priors(model=None, mean=None, sd=None, corr=None):
    """A prior block for every model: the non-informative default, except for
    `model`, which gets the given means, standard deviations and correlations."""
    records = []
    for m, npar in enumerate(NPAR, start=1):
        if m == model:
            means, sds = mean, sd
            c = corr or {}
        else:
            means, sds, c = [1.0] * npar, [1e8] * npar, {}
        records.append("".join(fmt_e(v, 15, 7) for v in means))
        for k in range(npar):
            row = [c.get((k, j), 0.0) for j in range(k)] + [sds[k]]
            records.append("".join(fmt_e(v, 15, 7) for v in row))
    return records


def data_file(title1, title2, model, search, zero_threshold, flows, censored=(), groups=None,
              prior_model=0, prior=None, error_model=0, units="m^3/s"):
    """flows: (flow, censor flag, year, group); censored: (threshold, above, below, group);
    groups: None, or a list of (cv, rated lower bound)."""
    records = ["NIVRA data file" + fmt_i(310, 5), title1.ljust(70), title2.ljust(70)]
    records.append(fmt_i(model, 5) + fmt_i(search, 5) + fmt_e(zero_threshold, 15, 7) + fmt_i(1, 5)
                   + fmt_i(0, 5) + fmt_i(error_model, 5) + fmt_e(500.0, 15, 7))
    records += ["Peak flow".ljust(20), units.ljust(10)]
    if groups is None:
        records.append(fmt_i(0, 5))
    else:
        records += [fmt_i(2, 5), fmt_i(len(groups), 5)]
        records += [fmt_e(cv, 15, 7) + fmt_e(lower, 15, 7) for cv, lower in groups]
    records.append(fmt_i(len(flows), 5))
    for flow, flag, year, group in flows:
        if groups is None:
            records.append(fmt_e(flow, 14, 7) + fmt_i(flag, 5) + fmt_i(year, 5))
        else:
            records.append(fmt_e(flow, 14, 7) + fmt_i(group, 5) + fmt_i(flag, 5) + fmt_i(year, 5))
    records.append(fmt_i(len(censored), 5) + fmt_f(10, 7, 2) + fmt_f(0.5, 7, 2) + fmt_f(50, 7, 2)
                   + fmt_i(0, 5) + fmt_e(-1.0, 14, 6))
    for threshold, above, below, group in censored:
        rec = fmt_e(threshold, 14, 7) + fmt_i(above, 12) + fmt_i(below, 12)
        if groups is not None:
            rec += fmt_i(1800, 12) + fmt_i(1800 + above + below - 1, 12) + fmt_i(group, 12)
        records.append(rec)
    records.append(fmt_i(prior_model, 5))
    records += priors(*prior) if prior else priors()
    return "\n".join(records) + "\n"


# ------------------------------------------------------------------ series

def read_example(path):
    """Titles, zero threshold, flows (flow, censor flag, year) and censored
    records (threshold, above, below) of a version-310 file without rating
    errors."""
    lines = Path(path).read_text().splitlines()
    head = lines[3].split()
    if lines[6].split()[0] != "0":
        raise ValueError(f"{path} has rating errors already")
    n = int(lines[7].split()[0])
    flows = []
    for line in lines[8:8 + n]:
        f = line.split()
        flows.append((float(f[0]), int(f[1]), int(f[2])))
    at = 8 + n
    count = int(lines[at].split()[0])
    records = []
    for line in lines[at + 1:at + 1 + count]:
        f = line.split()
        records.append((float(f[0]), int(f[1]), int(f[2])))
    return lines[1].strip(), lines[2].strip(), float(head[2]), flows, records


def with_one_group(path, model, search, cv, units="ft^3/s"):
    """A shipped example with one rating-error group of the given CV over all
    its flows and censored records."""
    title1, _, zero, flows, records = read_example(path)
    return data_file(title1, f"One rating-error group of CV {cv} over all flows", model, search,
                     zero, [(q, flag, year, 1) for q, flag, year in flows],
                     [(t, a, b, 1) for t, a, b in records], [(cv, 0.0)], units=units)


def rounded(values, digits=4):
    return [float(f"{v:.{digits}g}") for v in values]


def lp3_draws(rng, n, m, s, g):
    return np.exp(stats.pearson3.rvs(g, loc=m, scale=s, size=n, random_state=rng))


def lp3_quantile(p, m, s, g):
    return float(np.exp(stats.pearson3.ppf(p, g, loc=m, scale=s)))


def gauged(values, first_year=1950):
    return [(q, 0, first_year + i, 1) for i, q in enumerate(values)]


def series_table():
    """name -> (title, model, zero threshold, flows, censored, groups, prior_model, prior);
    every series drawn with its own fixed seed, the kinds of the issue's table twice."""
    out = {}

    def add(name, title, model, zero, flows, censored=(), groups=None, prior_model=0, prior=None):
        out[name] = (title, model, zero, flows, list(censored), groups, prior_model, prior)

    # Log-Pearson III, 87 flows, 27 at or below a positive threshold, one
    # historical flood in 138 years (the flood gauged, 51 years below its threshold).
    for i, (m, s, g) in enumerate([(3.0, 1.4, -0.6), (2.5, 1.6, -0.3), (4.0, 1.2, -0.9),
                                   (3.0, 1.3, 0.2), (3.5, 1.5, -0.5), (2.0, 1.8, -0.2),
                                   (3.0, 1.4, -0.6), (4.5, 1.0, -1.1)] * 2):
        rng = np.random.default_rng(100 + i)
        q = np.sort(lp3_draws(rng, 86, m, s, g))
        zero = float(f"{q[26] * 1.0001:.4g}")
        q = rounded(q)
        if i % 3 == 2:  # some of them with flows of exactly 0
            q = [0.0 if v <= zero and j % 2 == 0 else v for j, v in enumerate(q)]
        flood = float(f"{lp3_quantile(1 - 1 / 150, m, s, g):.4g}")
        threshold = float(f"{0.8 * flood:.3g}")
        flows = gauged(q + [flood], 1885)
        flows[-1] = (flood, 0, 1880, 1)
        add(f"lp3_zero_flood_{i}", "LP3, 87 flows, 27 at or below the zero threshold, a flood in 138 years",
            2, zero, flows, [(threshold, 0, 51, 1)])
    # Log-Pearson III, 158 flows, 54 at or below a positive threshold.
    for i, (m, s, g) in enumerate([(5.0, 1.3, -0.7), (5.5, 1.1, -0.4), (4.0, 1.6, -1.0),
                                   (6.0, 0.9, -0.2), (5.0, 1.5, 0.1), (4.5, 1.2, -0.8)] * 2):
        rng = np.random.default_rng(200 + i)
        q = np.sort(lp3_draws(rng, 158, m, s, g))
        zero = float(f"{q[53] * 1.0001:.4g}")
        q = rounded(q)
        if i % 2 == 1:
            q = [0.0 if v <= zero and j % 3 == 0 else v for j, v in enumerate(q)]
        rng.shuffle(q)
        add(f"lp3_zero_158_{i}", "LP3, 158 flows, 54 at or below the zero threshold", 2, zero,
            gauged(q, 1860))
    # Log-Pearson III, 30 flows and 3 floods of unknown count in the 25 years before them.
    for i, (m, s, g) in enumerate([(6.0, 0.6, 0.3), (6.0, 0.5, -0.2), (5.0, 0.8, 0.6),
                                   (6.5, 0.4, 0.0), (5.5, 0.7, -0.5), (6.0, 0.6, 0.9)] * 2):
        rng = np.random.default_rng(300 + i)
        q = rounded(lp3_draws(rng, 30, m, s, g))
        threshold = float(f"{lp3_quantile(0.92, m, s, g):.3g}")
        add(f"lp3_unknown_count_{i}", "LP3, 30 flows, 3 floods above a threshold in 25 earlier years",
            2, 0.0, gauged(q, 1985), [(threshold, 3, 22, 1)])
    # Log-Pearson III, 26 flows, 2 below a threshold of 15.15.
    for i, (m, s, g) in enumerate([(4.0, 1.0, -0.5), (3.5, 1.2, 0.4), (4.5, 0.8, -1.2),
                                   (4.0, 1.1, 1.0), (3.8, 1.3, -0.2), (4.2, 0.9, 0.0)] * 2):
        rng = np.random.default_rng(400 + i)
        q = np.sort(lp3_draws(rng, 24, m, s, g))
        q = q[q > 15.15 * 1.2]
        while len(q) < 24:
            q = np.sort(np.append(q, lp3_draws(rng, 1, m, s, g)))
            q = q[q > 15.15 * 1.2]
        low = [float(f"{v:.4g}") for v in rng.uniform(2.0, 15.0, 2)]
        add(f"lp3_threshold_15_{i}", "LP3, 26 flows, 2 below a zero threshold of 15.15", 2, 15.15,
            gauged(rounded(list(q)) + low, 1990))
    # GEV with rating errors, an outlier and a prior on the shape.
    for i, (k, cv, outlier) in enumerate([(0.0, 0.14, 8.0), (0.1, 0.14, 5.0), (-0.1, 0.1, 10.0),
                                          (0.0, 0.2, 6.0), (0.2, 0.14, 0.0), (-0.2, 0.1, 0.0)] * 2):
        rng = np.random.default_rng(500 + i)
        q = stats.genextreme.rvs(k, loc=300, scale=80, size=30, random_state=rng)
        if outlier:
            q[3] = 300 + outlier * 80
        prior = (4, [300.0, 4.5, 0.0], [1e4, 10.0, 0.2], {})
        add(f"gev_rating_prior_{i}", "GEV, rating error, prior on the shape", 4, 0.0,
            gauged(rounded(q)), groups=[(cv, 0.0)], prior_model=4, prior=prior)
    # GEV near its bounds: upper bound close above the largest flow, or a heavy lower-bounded tail.
    for i, (k, n) in enumerate([(0.4, 20), (0.5, 30), (0.3, 15), (0.6, 40), (-0.4, 15),
                                (-0.5, 25), (0.45, 12), (-0.3, 10)]):
        rng = np.random.default_rng(600 + i)
        q = stats.genextreme.rvs(k, loc=100, scale=30, size=n, random_state=rng)
        add(f"gev_bound_{i}", f"GEV, shape {k}, {n} flows", 4, 0.0, gauged(rounded(q)))
    # Generalised Pareto near its bounds.
    for i, (k, n, tau) in enumerate([(0.4, 20, 50.0), (0.6, 30, 10.0), (0.3, 15, 100.0),
                                     (-0.3, 20, 5.0), (-0.5, 30, 1.0), (0.8, 25, 20.0),
                                     (0.2, 12, 0.5), (-0.2, 40, 0.1)]):
        rng = np.random.default_rng(700 + i)
        q = stats.genpareto.rvs(-k, loc=tau, scale=40, size=n, random_state=rng)
        add(f"gp_bound_{i}", f"Generalised Pareto, shape {k}, {n} flows", 5, 0.0, gauged(rounded(q)))
    # Ordinary series, one of each model and a few sizes.
    for i, n in enumerate((25, 50)):
        rng = np.random.default_rng(800 + i)
        add(f"ordinary_ln_{n}", "Log-normal", 1, 0.0, gauged(rounded(np.exp(rng.normal(5, 0.6, n)))))
        add(f"ordinary_lp3_{n}", "Log-Pearson III", 2, 0.0,
            gauged(rounded(lp3_draws(rng, n, 5, 0.6, 0.3))))
        add(f"ordinary_gumbel_{n}", "Gumbel", 3, 0.0,
            gauged(rounded(stats.gumbel_r.rvs(loc=200, scale=60, size=n, random_state=rng))))
        add(f"ordinary_gev_{n}", "GEV", 4, 0.0,
            gauged(rounded(stats.genextreme.rvs(0.1, loc=300, scale=90, size=n, random_state=rng))))
        add(f"ordinary_gp_{n}", "Generalised Pareto", 5, 0.0,
            gauged(rounded(stats.genpareto.rvs(0.1, loc=50, scale=40, size=n, random_state=rng))))
        # historical flood without zero flows
        q = rounded(lp3_draws(rng, n, 6.0, 0.7, -0.2))
        flood = float(f"{1.3 * max(q):.4g}")
        add(f"ordinary_lp3_flood_{n}", "LP3 with a historical flood", 2, 0.0,
            gauged(q + [flood]), [(float(f"{0.9 * flood:.3g}"), 0, 60, 1)])
    return out


def named_files():
    """The issue's named cases, the examples, and test fixtures whose samples are
    large (checks of the integration against the engine): name -> (path, model
    or None for the file's own)."""
    fixtures = ["bayes_lognormal50", "bayes_lognormal_zero_prior", "bayes_lp3_zero", "bayes_gumbel_censored",
                "bayes_gev_rating_prior", "bayes_gev_two_groups", "bayes_gp", "bayes_portpirie",
                "big_sandy_one_record", "lp3_wall_four_zeros"]
    return {**{f"fixture_{name}": (REPO / f"tests/engine/data/{name}.nvd", None) for name in fixtures},
        "gev_fuzz_rating_prior": (REPO / "tests/fuzz/corpus/whole_fit/gev_line_search_cubic_overflow_2.nvd",
                                  4),
        "santacruz_gp": (REPO / "data/Examples/santacruz.nvd", 5),
        "santacruz_lp3": (REPO / "data/Examples/santacruz.nvd", 2),
        "orestimba_lp3": (REPO / "data/Examples/orestimba.nvd", 2),
        "backcreek_lp3": (REPO / "data/Examples/backcreek.nvd", 2),
        "backcreek_gev": (REPO / "data/Examples/backcreek.nvd", 4),
    }


RIDGES = ((4.5, 1.3, -0.8), (5.0, 1.1, -0.6), (4.0, 1.5, -1.0),
          (4.8, 1.2, -0.4), (5.2, 1.0, -0.9), (4.2, 1.4, -0.7))


def ridge_series(prefix="lp3_ridge", parameters=RIDGES, first_seed=900):
    """Log-Pearson III, 124 gauged flows of which 22 at or below a positive
    threshold, and two historical floods gauged with a censored record of the
    other years below the lower flood: the mean of ln flow runs along a ridge
    on which the 1-in-100 flood barely moves. One series of each (m, s, g),
    named prefix_i, drawn with the seed first_seed + i."""
    out = {}
    for i, (m, s, g) in enumerate(parameters):
        rng = np.random.default_rng(first_seed + i)
        q = np.sort(lp3_draws(rng, 124, m, s, g))
        zero = float(f"{q[21] * 1.0001:.4g}")
        q = rounded(q)
        rng.shuffle(q)
        floods = [float(f"{lp3_quantile(1 - 1 / y, m, s, g):.4g}") for y in (120.0, 300.0)]
        flows = gauged(q, 1890)
        flows += [(floods[0], 0, 1870, 1), (floods[1], 0, 1850, 1)]
        threshold = float(f"{0.9 * floods[0]:.3g}")
        out[f"{prefix}_{i}"] = ("LP3, 126 flows, 22 at or below the zero threshold, two floods",
                                2, zero, flows, [(threshold, 0, 38, 1)], None, 0, None)
    return out


def ridge_kinds():
    """More series of the kinds whose flood at the posterior mean runs along a
    ridge: log-Pearson III with flows at or below a positive threshold, so that
    only the flows above it inform the distribution (the flood at the
    posterior mean is the posterior's least sure result there):
    - lp3_ridge_more: as ridge_series, other parameters and seeds;
    - lp3_zero_34: 158 flows, 34 at or below the threshold;
    - lp3_negative_floods: negative skew, 55 flows, 8 at or below the
      threshold and three historical floods in 120 earlier years;
    - lp3_soft: 50 flows, 10 at or below the threshold, few and flat above
      it, whose posterior mean of ln flow runs down to its soft range."""
    out = ridge_series("lp3_ridge_more", [(4.6, 1.2, -0.7), (5.1, 1.0, -0.5), (4.1, 1.4, -0.9),
                                          (4.9, 1.3, -0.3), (5.3, 1.1, -0.8), (4.3, 1.5, -0.6),
                                          (4.4, 1.3, -1.1), (5.0, 1.2, -0.2)], 1900)
    for i, (m, s, g) in enumerate([(5.0, 1.3, -0.7), (5.5, 1.1, -0.4), (4.0, 1.6, -1.0),
                                   (6.0, 0.9, -0.2), (5.0, 1.5, 0.1), (4.5, 1.2, -0.8),
                                   (5.2, 1.4, -0.5), (4.8, 1.0, -0.9)]):
        rng = np.random.default_rng(2200 + i)
        q = np.sort(lp3_draws(rng, 158, m, s, g))
        zero = float(f"{q[33] * 1.0001:.4g}")
        q = rounded(q)
        rng.shuffle(q)
        out[f"lp3_zero_34_{i}"] = ("LP3, 158 flows, 34 at or below the zero threshold", 2, zero,
                                   gauged(q, 1860), [], None, 0, None)
    for i, (m, s, g) in enumerate([(3.8, 0.8, -0.8), (4.2, 0.7, -1.0), (3.5, 0.9, -0.6),
                                   (4.0, 0.6, -1.2), (3.9, 0.8, -0.5), (4.4, 0.7, -0.9),
                                   (3.6, 1.0, -0.7), (4.1, 0.9, -1.1)]):
        rng = np.random.default_rng(2400 + i)
        q = np.sort(lp3_draws(rng, 55, m, s, g))
        zero = float(f"{q[7] * 1.0001:.4g}")
        q = rounded(q)
        rng.shuffle(q)
        floods = [float(f"{lp3_quantile(1 - 1 / y, m, s, g):.4g}")
                  for y in (60.0, 100.0, 200.0)]
        flows = gauged(q, 1960)
        flows += [(floods[0], 0, 1930, 1), (floods[1], 0, 1900, 1), (floods[2], 0, 1870, 1)]
        threshold = float(f"{0.95 * floods[0]:.3g}")
        out[f"lp3_negative_floods_{i}"] = (
            "LP3, negative skew, 58 flows, 8 at or below the zero threshold, three floods", 2, zero,
            flows, [(threshold, 0, 87, 1)], None, 0, None)
    for i, (m, s, g) in enumerate([(1.5, 2.0, 0.0), (2.0, 1.8, -0.3), (1.0, 2.2, 0.3),
                                   (1.5, 2.5, -0.5), (2.5, 1.6, 0.2), (1.2, 2.4, -0.2)]):
        rng = np.random.default_rng(2600 + i)
        q = np.sort(lp3_draws(rng, 50, m, s, g))
        zero = float(f"{q[9] * 1.0001:.4g}")
        q = rounded(q)
        rng.shuffle(q)
        out[f"lp3_soft_{i}"] = ("LP3, 50 flows, 10 at or below the zero threshold", 2, zero,
                                gauged(q, 1970), [], None, 0, None)
    return out


def gev_rating_variants(count=10):
    """The GEV fuzz file with a rating error (CV 0.14) and a prior on the
    shape, one flow changed by 0.1-2 % in each variant."""
    path = REPO / "tests/fuzz/corpus/whole_fit/gev_line_search_cubic_overflow_2.nvd"
    lines = path.read_text().splitlines()
    out = {}
    rng = np.random.default_rng(1000)
    first = 11  # the first gauged record
    for v in range(count):
        changed = list(lines)
        row = first + int(rng.integers(0, 30))
        f = changed[row].split()
        value = float(f[0].replace("E", "e")) * (1 + rng.choice([-1, 1]) * rng.uniform(0.001, 0.02))
        changed[row] = fmt_e(value, 14, 7) + "".join(fmt_i(int(x), 5) for x in f[1:])
        out[f"gev_rating_variant_{v}"] = changed
    return out


# ------------------------------------------------------------------ reports

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"


def parse_report(path):
    """The 1-in-100 row, the effective sample size line and the WARNING records."""
    try:
        lines = path.read_text(errors="replace").splitlines()
    except OSError:
        return {"report": False}
    out = {"report": True, "q100": None, "first_order": False, "report_ess": None, "warnings": []}
    for i, line in enumerate(lines):
        if line.startswith(("  AEP 1 in Y    Exp parameter", "  AEP  1 in Y    Most probable")):
            out["first_order"] = "Most probable" in line
            for row in lines[i + 3:]:
                if not row.strip():
                    break
                f = row.split()
                try:
                    if abs(float(f[0]) - 100.0) < 1e-6:
                        if "Not computed" in row:
                            out["q100"] = [float(f[1]), None, None]
                        elif out["first_order"]:
                            out["q100"] = [float(f[1]), float(f[3]), float(f[4])]
                        else:
                            out["q100"] = [float(f[1]), float(f[2]), float(f[3])]
                except (ValueError, IndexError):
                    out["q100"] = None  # asterisks
        found = re.search(r"effective\s+sample\s+size\D{0,40}?(" + NUMBER + ")", line, re.IGNORECASE)
        if found and out["report_ess"] is None:
            out["report_ess"] = float(found.group(1))
        if line.startswith(" WARNING:"):
            text = [line[len(" WARNING:"):].strip()]
            for more in lines[i + 1:]:
                if not more.startswith("          ") or not more.strip():
                    break
                text.append(more.strip())
            out["warnings"].append(" ".join(text))
    return out


# ------------------------------------------------------------ integrations

def integration_key(path):
    """The data file's text with the search method blanked: the same for both searches."""
    lines = path.read_text().splitlines()
    lines[3] = lines[3][:5] + lines[3][10:]
    return hashlib.sha1("\n".join(lines).encode()).hexdigest()[:16]


def integrate_one(task):
    name, path, cache = task
    log = []
    try:
        data = posterior_grid.read_nvd(path)
        result = posterior_grid.integrate_posterior(data, data["model"], log=log.append)
        if (result.get("change_quantiles") or 1.0) > 0.005:
            # not settled to 0.5 %: importance sampling of the same posterior as a second opinion
            result["mc"] = posterior_grid.monte_carlo(data, data["model"], result, 1_000_000)
    except Exception as fault:  # kept in the cache: the same series fails the same way
        result = {"failed": f"{type(fault).__name__}: {fault}", "trace": traceback.format_exc()}
    result["log"] = log
    cache.write_text(json.dumps(result, indent=1))
    return name


def run_integrations(out, first, jobs):
    folder = out / "integrations"
    folder.mkdir(exist_ok=True)
    results, tasks = {}, []
    for name, path in first.items():
        cache = folder / f"{name}_{integration_key(path)}.json"
        if not cache.exists():
            tasks.append((name, path, cache))
        else:
            kept = json.loads(cache.read_text())
            if "failed" not in kept and (kept.get("change_quantiles") or 1.0) > 0.005 and "mc" not in kept:
                tasks.append((name, path, cache))
        results[name] = cache
    if tasks:
        print(f"integrating {len(tasks)} series ({len(first) - len(tasks)} cached)", file=sys.stderr)
        with concurrent.futures.ProcessPoolExecutor(max_workers=min(4, max(1, jobs))) as pool:
            for done in pool.map(integrate_one, tasks):
                print(f"  integrated {done}", file=sys.stderr)
    return {name: json.loads(cache.read_text()) for name, cache in results.items()}

