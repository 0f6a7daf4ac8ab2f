#!/usr/bin/python3
"""Fits series with rating-error groups against the accurate integral of their
posterior: made-up series whose flows fix the error multiplier far more
tightly than 11 nodes lie apart (uniform annual maxima, levels: the comb the
11-point rule makes of the posterior), milder ones, one and two groups,
log-Pearson III, log-normal, Gumbel and GEV, with zero flows and censored
records, and the shipped examples with one group over all flows. Each series
is drawn with its own fixed seed.

Beside them, kinds like the held-out series of issue 64: Orestimba with two
groups and its zero-flow threshold below and above group 2's lower bound,
drought years recorded below the threshold, a generalised Pareto whose
location meets the smallest flow, log-Pearson III with exact zeros and a
positive skew, a GEV with a prior on the shape and with a second group from
near 0, Gumbel and log-normal with two groups.

Every series is fitted by both searches (B1 quasi-Newton, B2 global) as a
batch fit of the program in BIN and of the program in BASE (the build before
the change), each fit timed; the posterior of each series is integrated by
tools/reference/posterior_grid.py with the 41- and 81-point rules (two groups:
21 and 31, the node tree of 41 taking the grid an hour or more) and kept in
OUT/integrations/ (the same for every build). Prints a table: the series,
the 1-in-100 flood at the posterior mean with its 90 % limits by the finer
integration, the two integrations' largest difference, each build's row
with its largest relative error, how it ended and its time, and a summary:
per build the fits within 10 % of the accurate integral (the flood at the
posterior mean and both limits, beyond the two integrations' difference),
warned (results with a warning of the program's), off and silent, failed (a
message and no results) and stopped (a fatal stop), the quasi-Newton
search's refusals, the medians and largest of the wall time and their
ratios.

Usage (from the repository's top folder, after a build; SciPy 1.10 of Debian):
    /usr/bin/python3 tools/rating_error_fits.py --bin build/bin --base BASE_BIN
        --out build/rating-error-fits [--jobs 3] [--only PATTERN]
        [--nodes 41,81] [--two-group-nodes 21,31] [--write-series DIR]
BASE_BIN holds VombraNivra and libpellix.so of the earlier build (its Tools/
is taken from BIN). --write-series only writes the data files into DIR.
"""
import os

for _var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import argparse  # noqa: E402
import concurrent.futures  # noqa: E402
import csv  # noqa: E402
import hashlib  # noqa: E402
import json  # noqa: E402
import re  # noqa: E402
import shutil  # noqa: E402
import statistics  # noqa: E402
import sys  # noqa: E402
import time  # noqa: E402
import traceback  # noqa: E402
from pathlib import Path  # noqa: E402

import numpy as np  # noqa: E402
from scipy import stats  # noqa: E402

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(TOOLS / "reference"))
from campaign_common import (  # noqa: E402
    data_file, lp3_draws, parse_report, read_example, rounded, with_one_group)
from scaled_fits import fit as batch_fit  # noqa: E402
import posterior_grid  # noqa: E402

REPO = TOOLS.parent
SEARCHES = {1: "B1", 2: "B2"}


# ------------------------------------------------------------------ series

def gauged(values, first_year=1950, group_of=lambda q: 1):
    return [(q, 0, first_year + i, group_of(q)) for i, q in enumerate(values)]


def series_table():
    """name -> (title, model, zero threshold, flows, censored, groups)."""
    out = {}

    def add(name, title, model, flows, groups, censored=(), zero=0.0, prior=None):
        out[name] = (title, model, zero, flows, list(censored), groups, prior)

    # The comb: the location fixed to sd(ln q)/sqrt(n), far below the
    # 11 nodes' central spacing of about 0.94 sd of ln e.
    rng = np.random.default_rng(5901)
    add("lp3_60_cv03", "LP3, 60 flows, sd ln 0.1, CV 0.3", 2,
        gauged(rounded(lp3_draws(rng, 60, 3.5, 0.1, 0.2))), [(0.3, 0.0)])
    rng = np.random.default_rng(5902)
    add("lp3_93_cv02", "LP3, 93 flows, sd ln 0.1, CV 0.2", 2,
        gauged(rounded(lp3_draws(rng, 93, 2.6, 0.1, -0.1)), 1920), [(0.2, 0.0)])
    rng = np.random.default_rng(5903)
    add("gev_82_cv02", "GEV, 82 flows, scale 1 around 10, CV 0.2", 4,
        gauged(rounded(stats.genextreme.rvs(0.1, loc=10, scale=1.0, size=82,
                                            random_state=rng)), 1930),
        [(0.2, 0.0)])
    rng = np.random.default_rng(5904)
    add("gev_74_cv03", "GEV, 74 flows, scale 0.5 around 12, CV 0.3", 4,
        gauged(rounded(stats.genextreme.rvs(-0.05, loc=12, scale=0.5, size=74, random_state=rng)),
               1940), [(0.3, 0.0)])
    rng = np.random.default_rng(5905)
    add("lp3_45_cv03", "LP3, 45 flows, sd ln 0.1, CV 0.3", 2,
        gauged(rounded(lp3_draws(rng, 45, 4.0, 0.1, 0.3))), [(0.3, 0.0)])
    rng = np.random.default_rng(5906)
    add("ln_100_cv01", "Log-normal, 100 flows, sd ln 0.05, CV 0.1", 1,
        gauged(rounded(np.exp(rng.normal(5.0, 0.05, 100))), 1910), [(0.1, 0.0)])
    rng = np.random.default_rng(5907)
    add("gumbel_70_cv02", "Gumbel, 70 flows, scale 3 around 50, CV 0.2", 3,
        gauged(rounded(stats.gumbel_r.rvs(loc=50, scale=3, size=70, random_state=rng))),
        [(0.2, 0.0)], ())
    rng = np.random.default_rng(5908)
    add("lp3_150_cv05", "LP3, 150 flows, sd ln 0.15, CV 0.5", 2,
        gauged(rounded(lp3_draws(rng, 150, 3.0, 0.15, 0.0)), 1860), [(0.5, 0.0)])
    # Milder: spacing ratios from 0.2 to 0.6.
    rng = np.random.default_rng(5911)
    add("lp3_40_cv02_mild", "LP3, 40 flows, sd ln 0.3, CV 0.2", 2,
        gauged(rounded(lp3_draws(rng, 40, 5.0, 0.3, 0.0))), [(0.2, 0.0)])
    rng = np.random.default_rng(5912)
    add("gev_30_cv01_mild", "GEV, 30 flows, scale 90 around 300, CV 0.1", 4,
        gauged(rounded(stats.genextreme.rvs(0.1, loc=300, scale=90, size=30, random_state=rng))),
        [(0.1, 0.0)])
    # Censored records: a historical flood (gauged, with the other 40 years
    # below its threshold), and floods of unknown count above a threshold.
    rng = np.random.default_rng(5921)
    q = rounded(lp3_draws(rng, 60, 3.5, 0.1, 0.2))
    flood = float(f"{1.35 * max(q):.4g}")
    flows = gauged(q + [flood], 1950)
    flows[-1] = (flood, 0, 1890, 1)
    add("lp3_60_cv02_flood", "LP3, 60 flows and a flood in 100 years, CV 0.2", 2, flows,
        [(0.2, 0.0)], [(float(f"{1.2 * max(q):.3g}"), 0, 40, 1)])
    rng = np.random.default_rng(5922)
    q = rounded(stats.genextreme.rvs(0.1, loc=10, scale=1.0, size=82, random_state=rng))
    add("gev_82_cv02_censored", "GEV, 82 flows, 3 floods above 14 in 30 earlier years, CV 0.2", 4,
        gauged(q, 1930), [(0.2, 0.0)], [(14.0, 3, 27, 1)])
    # Two groups: the flows from a percentile on rated from it with their own CV.
    def two_groups(q, percentile, cvs, first_year):
        bound = float(f"{np.percentile(q, percentile):.3g}")
        return (gauged(q, first_year, lambda v: 2 if v >= bound else 1),
                [(cvs[0], 0.0), (cvs[1], bound)])

    rng = np.random.default_rng(5931)
    add("lp3_80_two", "LP3, 80 flows, sd ln 0.12, CV 0.1 and 0.3 from the upper quartile", 2,
        *two_groups(rounded(lp3_draws(rng, 80, 3.0, 0.12, 0.1)), 75, (0.1, 0.3), 1930))
    rng = np.random.default_rng(5932)
    add("gev_70_two", "GEV, 70 flows, CV 0.05 and 0.2 from the 80th percentile, a censored record",
        4, *two_groups(rounded(stats.genextreme.rvs(0.1, loc=10, scale=1.0, size=70,
                                                    random_state=rng)), 80, (0.05, 0.2), 1940),
        [(14.0, 2, 28, 2)])
    rng = np.random.default_rng(5933)
    add("lp3_40_two_resolved", "LP3, 40 flows, sd ln 0.5, CV 0.1 and 0.2 (resolved)", 2,
        *two_groups(rounded(lp3_draws(rng, 40, 5.0, 0.5, 0.2)), 70, (0.1, 0.2), 1970))
    # Zero flows under a rating error (threshold 1): zeros and small flows.
    rng = np.random.default_rng(5941)
    q = rounded(lp3_draws(rng, 76, 3.0, 1.0, -0.3))
    q = [0.0 if v < 1.0 else v for v in q] + [0.0] * 10 + [0.6, 0.9]
    add("lp3_zero_cv03", "LP3, 88 flows, 12 or more at or below 1, CV 0.3", 2,
        gauged(q, 1920), [(0.3, 0.0)], zero=1.0)
    rng = np.random.default_rng(5942)
    q = rounded(np.exp(rng.normal(2.0, 0.8, 40)))
    q = [0.0 if v < 0.5 else v for v in q] + [0.0] * 4 + [0.3]
    add("ln_zero_cv02_censored", "Log-normal, 45 flows, zeros below 0.5, a flood record, CV 0.2",
        1, gauged(q, 1970), [(0.2, 0.0)], [(float(f"{2.5 * max(q):.3g}"), 0, 30, 1)], zero=0.5)
    rng = np.random.default_rng(5943)
    q = rounded(lp3_draws(rng, 70, 3.0, 0.1, 0.2)) + [0.0] * 8
    add("lp3_zero_comb_cv03", "LP3, 70 flows of sd ln 0.1 and 8 zeros, CV 0.3", 2,
        gauged(q, 1930), [(0.3, 0.0)], zero=1.0)
    held_out_like(add, two_groups)
    return out


def held_out_like(add, two_groups):
    """Kinds of series beside the first campaign's: the zero-flow threshold
    under two groups, below and above group 2's lower bound; drought years
    recorded below the threshold; supports that an error's interval reaches
    (generalised Pareto, log-Pearson III with exact zeros and a positive
    skew, GEV with a prior on the shape and with a second group from near 0);
    the Gumbel and log-normal with two groups."""
    flows, zero = orestimba()
    for model, pct, cvs in [(2, 80, (0.1, 0.3)), (2, 90, (0.1, 0.4)), (1, 80, (0.1, 0.3))]:
        name = f"orestimba_two_{'lp3' if model == 2 else 'ln'}_p{pct}"
        bound = float(f"{np.percentile([q for q, *_ in flows], pct):.3g}")
        add(name, f"Orestimba, CV {cvs[0]} and {cvs[1]} from the {pct}th percentile ({bound})",
            model, gauged_with(flows, bound), [(cvs[0], 0.0), (cvs[1], bound)], zero=zero)
    for model in (2, 1):
        name = f"orestimba_two_{'lp3' if model == 2 else 'ln'}_from5"
        add(name, "Orestimba, CV 0.1 and 0.3 from 5, below the zero threshold 10", model,
            gauged_with(flows, 5.0), [(0.1, 0.0), (0.3, 5.0)], zero=zero)
    # Drought years recorded as small flows below the threshold 5.
    rng = np.random.default_rng(6401)
    q = rounded(lp3_draws(rng, 44, 5.5, 0.2, 0.1)) + [float(f"{v:.2g}") for v in
                                                        rng.uniform(0.8, 4.1, 6)]
    add("lp3_drought_cv03", "LP3, 44 flows and 6 drought years below 5, CV 0.3", 2,
        gauged(q, 1960), [(0.3, 0.0)], zero=5.0)
    rng = np.random.default_rng(6402)
    q = rounded(np.exp(rng.normal(6.0, 0.4, 40))) + [float(f"{v:.2g}") for v in
                                                     rng.uniform(1.0, 9.0, 5)]
    add("ln_drought_cv02", "Log-normal, 40 flows and 5 drought years below 10, CV 0.2", 1,
        gauged(q, 1970), [(0.2, 0.0)], zero=10.0)
    # The generalised Pareto's location against the smallest flow.
    rng = np.random.default_rng(6403)
    q = [float(f"{v:.3g}") for v in stats.genpareto.rvs(-0.25, loc=40.0, scale=7.0, size=60,
                                                         random_state=rng)]
    add("gp_60_cv02", "Generalised Pareto, 60 flows above 40, CV 0.2", 5, gauged(q, 1950),
        [(0.2, 0.0)])
    # The same kind spread over 40.1 to 63.8, the held-out series' range.
    rng = np.random.default_rng(6410)
    q = stats.genpareto.rvs(-0.25, size=60, random_state=rng)
    q = [float(f"{v:.3g}") for v in 40.1 + (q - q.min()) * (63.8 - 40.1) / (q.max() - q.min())]
    add("gp_60_cv02_wide", "Generalised Pareto, 60 flows from 40.1 to 63.8, CV 0.2", 5,
        gauged(q, 1950), [(0.2, 0.0)])
    rng = np.random.default_rng(6404)
    q = rounded(stats.genpareto.rvs(0.1, loc=50.0, scale=40.0, size=30, random_state=rng))
    add("gp_30_cv01", "Generalised Pareto, 30 flows, CV 0.1", 5, gauged(q, 1980), [(0.1, 0.0)])
    # Log-Pearson III with exact zeros and a positive skew of ln q.
    rng = np.random.default_rng(6405)
    q = rounded(lp3_draws(rng, 60, 4.0, 0.8, 1.0)) + [0.0] * 12
    add("lp3_zeros_positive_cv02", "LP3 of skew 1, 60 flows and 12 zeros, CV 0.2", 2,
        gauged(q, 1940), [(0.2, 0.0)], zero=0.0)
    # GEV with a prior on the shape, and with a second group from near 0.
    rng = np.random.default_rng(6406)
    q = rounded(stats.genextreme.rvs(0.1, loc=100.0, scale=30.0, size=26, random_state=rng))
    out_prior = (4, [100.0, 3.4, 0.0], [1000.0, 10.0, 0.2])
    add("gev_26_cv03_prior", "GEV, 26 flows, CV 0.3, a prior on the shape", 4, gauged(q, 1990),
        [(0.3, 0.0)], prior=out_prior)
    rng = np.random.default_rng(6407)
    q = rounded(stats.genextreme.rvs(0.2, loc=10.0, scale=3.0, size=40, random_state=rng))
    for bound in (5.0, 0.05):
        add(f"gev_two_from{bound:g}", f"GEV, 40 flows, CV 0.05 and 0.2 from {bound:g}", 4,
            gauged(q, 1960, lambda v, b=bound: 2 if v >= b else 1), [(0.05, 0.0), (0.2, bound)])
    rng = np.random.default_rng(6408)
    add("gumbel_two", "Gumbel, 50 flows, CV 0.1 and 0.25 from the upper quartile", 3,
        *two_groups(rounded(stats.gumbel_r.rvs(loc=200, scale=60, size=50, random_state=rng)), 75,
                    (0.1, 0.25), 1950))
    rng = np.random.default_rng(6409)
    add("ln_two_censored",
        "Log-normal, 50 flows, CV 0.05 and 0.2 from the 80th percentile, a flood", 1,
        *two_groups(rounded(np.exp(rng.normal(5.0, 0.6, 50))), 80, (0.05, 0.2), 1950),
        [(2000.0, 1, 60, 2)])


def orestimba():
    """Orestimba Creek's flows (flow, flag, year) and its zero-flow threshold."""
    _, _, zero, flows, _ = read_example(REPO / "data/Examples/orestimba.nvd")
    return flows, zero


def gauged_with(flows, bound):
    """(flow, flag, year, group) of a shipped example's flows, group 2 from bound."""
    return [(q, flag, year, 2 if q >= bound else 1) for q, flag, year in flows]


def examples_table():
    """The shipped examples with one group over all flows: name -> (path, model, cv)."""
    ex = REPO / "data/Examples"
    return {
        "orestimba_lp3_cv01": (ex / "orestimba.nvd", 2, 0.1),
        "orestimba_lp3_cv03": (ex / "orestimba.nvd", 2, 0.3),
        "backcreek_lp3_cv02": (ex / "backcreek.nvd", 2, 0.2),
        "santacruz_lp3_cv03": (ex / "santacruz.nvd", 2, 0.3),
    }


def data_files():
    """(name, search) -> the data file's text."""
    texts = {}
    for name, (title, model, zero, flows, censored, groups, prior) in series_table().items():
        for search in SEARCHES:
            texts[(name, search)] = data_file(title, name, model, search, zero, flows, censored,
                                              groups, prior[0] if prior else 0, prior)
    for name, (path, model, cv) in examples_table().items():
        for search in SEARCHES:
            texts[(name, search)] = with_one_group(path, model, search, cv)
    return texts


# ------------------------------------------------------------------- fits

def program_copy(bin_dir, tools_from, folder):
    folder.mkdir(parents=True, exist_ok=True)
    for name in ["VombraNivra", "libpellix.so"]:
        shutil.copy2(bin_dir / name, folder / name)
    if not (folder / "Tools").exists():
        shutil.copytree(tools_from / "Tools", folder / "Tools")
    return folder


def one_fit(task):
    start = time.perf_counter()
    status, err = batch_fit(task)
    report = parse_report(task[2])
    return {"status": status, "stderr": err, "seconds": time.perf_counter() - start,
            "q100": report.get("q100") if report.get("report") else None,
            "warnings": report.get("warnings", [])}


OFF = 0.10  # a fit more than this off the accurate integral (relative) is off
QUASI_NEWTON_REFUSALS = ("Cannot find lower point", "Modified Newton search failed", "uncmnd")


def ending(fit, ref, spread=0.0):
    """within / warned / off / failed / stopped: results within 10 % of the
    accurate integral (the flood at the posterior mean and both limits,
    beyond the integration's own uncertainty spread) and no warning; results
    with a warning of the program's; results off and no warning; a message
    and no results; a fatal stop ("f-" text), a signal or a timeout."""
    text = fit["stderr"]
    if fit["status"] == "timeout" or not isinstance(fit["status"], int) or fit["status"] < 0 or \
            text.startswith("f-") or " f-" in text:
        return "stopped"
    if not fit["q100"] or any(v is None for v in fit["q100"]):
        return "failed"
    if fit["warnings"]:
        return "warned"
    error = worst_error(fit["q100"], ref)
    if error is None or error - spread > OFF:
        return "off"
    return "within"


def refused(fit):
    """The quasi-Newton search's own refusals: no lower point, or its failure."""
    return any(word in fit["stderr"] for word in QUASI_NEWTON_REFUSALS)


def run_fits(builds, out, fits, jobs):
    """builds: label -> program folders (one per job); fits: [(name, search,
    path)]. Returns {(label, name, search): result}; each folder runs one fit
    at a time."""
    reports = out / "reports"
    reports.mkdir(exist_ok=True)
    # each fit by both builds in turn, so that the load the machine has is shared by both
    tasks = [(label, name, search, path) for name, search, path in fits for label in builds]
    free = {label: list(folders) for label, folders in builds.items()}
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        pending, index = {}, 0
        while index < len(tasks) or pending:
            while index < len(tasks) and len(pending) < jobs and free[tasks[index][0]]:
                label, name, search, path = tasks[index]
                folder = free[label].pop()
                report = reports / f"{label}_{name}_{SEARCHES[search]}.txt"
                pending[pool.submit(one_fit, (folder, path, report))] = (tasks[index], folder)
                index += 1
            finished, _ = concurrent.futures.wait(pending, return_when="FIRST_COMPLETED")
            for future in finished:
                (label, name, search, _), folder = pending.pop(future)
                results[(label, name, search)] = future.result()
                free[label].append(folder)
    return results


# ------------------------------------------------------------ integrations

RULES = {"one": (41, 81), "two": (21, 31)}


def nodes_of(text):
    """The rules of the accurate integral: 41 and 81 nodes, or for two groups
    (whose node tree the grid takes an hour or more to integrate at 41 nodes)
    21 and 31; --nodes and --two-group-nodes change them."""
    lines = text.splitlines()
    two = lines[6].split()[0] != "0" and int(lines[7].split()[0]) == 2
    return RULES["two" if two else "one"]


def integrate_one(task):
    name, path, nodes, cache = task
    log = []
    try:
        data = posterior_grid.read_nvd(path)
        result = posterior_grid.integrate_posterior(data, data["model"], log=log.append,
                                                    nodes=nodes)
    except Exception as fault:  # kept: the same series fails the same way
        result = {"failed": f"{type(fault).__name__}: {fault}", "trace": traceback.format_exc()}
    result["log"] = log
    cache.write_text(json.dumps(result, indent=1))
    return name, nodes


def run_integrations(out, first, jobs):
    folder = out / "integrations"
    folder.mkdir(exist_ok=True)
    tasks, caches = [], {}
    for name, path in first.items():
        text = path.read_text()
        lines = text.splitlines()
        lines[3] = lines[3][:5] + lines[3][10:]  # the search method does not matter
        key = hashlib.sha1("\n".join(lines).encode()).hexdigest()[:16]
        for nodes in nodes_of(text):
            cache = folder / f"{name}_{key}_n{nodes}.json"
            caches[(name, nodes)] = cache
            if not cache.exists():
                tasks.append((name, path, nodes, cache))
    if tasks:
        # the largest first, so that the pool ends together
        tasks.sort(key=lambda t: -t[2])
        print(f"integrating {len(tasks)} posteriors", file=sys.stderr)
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, jobs)) as pool:
            for name, nodes in pool.map(integrate_one, tasks):
                print(f"  integrated {name} with {nodes} nodes", file=sys.stderr)
    return {key: json.loads(cache.read_text()) for key, cache in caches.items()}


# ------------------------------------------------------------------ table

def fmt_row(q):
    return "" if q is None else f"{q[0]:.4g} ({q[1]:.4g}-{q[2]:.4g})"


def worst_error(q, ref):
    if q is None or ref is None:
        return None
    return max(abs(a / b - 1) for a, b in zip(q, ref))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin")
    parser.add_argument("--base")
    parser.add_argument("--out")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--only", help="regular expression: only the series whose name it matches")
    parser.add_argument("--write-series", help="only write the data files into this folder")
    parser.add_argument("--nodes", default="41,81",
                        help="the rules of one group's accurate integral, the finer last")
    parser.add_argument("--two-group-nodes", default="21,31", help="the same for two groups")
    args = parser.parse_args()
    RULES["one"] = tuple(int(n) for n in args.nodes.split(","))
    RULES["two"] = tuple(int(n) for n in args.two_group_nodes.split(","))
    texts = data_files()
    if args.write_series:
        folder = Path(args.write_series)
        folder.mkdir(parents=True, exist_ok=True)
        for (name, search), text in texts.items():
            (folder / f"{name}_{SEARCHES[search]}.nvd").write_text(text)
        return 0
    if not (args.bin and args.base and args.out):
        parser.error("--bin, --base and --out are needed")
    bin_dir, base_dir = Path(args.bin).resolve(), Path(args.base).resolve()
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    series = out / "series"
    series.mkdir(exist_ok=True)
    fits, first = [], {}
    for (name, search), text in texts.items():
        if args.only and not re.search(args.only, name):
            continue
        path = series / f"{name}_{SEARCHES[search]}.nvd"
        path.write_text(text)
        fits.append((name, search, path))
        if search == 1:
            first[name] = path
    jobs = max(1, args.jobs)
    builds = {"base": [program_copy(base_dir, bin_dir, out / f"base-{j}") for j in range(jobs)],
              "new": [program_copy(bin_dir, bin_dir, out / f"new-{j}") for j in range(jobs)]}
    grids = run_integrations(out, first, jobs)
    results = run_fits(builds, out, fits, jobs)

    rows = []
    for name, search, _ in fits:
        rules = sorted((nodes for (n, nodes) in grids if n == name), reverse=True)
        fine, coarse = rules[0], rules[-1]
        ref = grids[(name, fine)].get("q100")
        other = grids[(name, coarse)].get("q100")
        agree = worst_error(other, ref) if coarse != fine else None
        spread = max(agree or 0.0, grids[(name, fine)].get("change_quantiles") or 0.0)
        row = {"series": name, "search": SEARCHES[search],
               "nodes": f"{coarse}/{fine}" if coarse != fine else f"{fine}",
               "accurate": ref, "rules_differ": agree,
               "grid_change": grids[(name, fine)].get("change_quantiles"),
               "grid_failed": grids[(name, fine)].get("failed", "")}
        for label in ("base", "new"):
            r = results[(label, name, search)]
            row[f"{label}_status"] = r["status"]
            row[f"{label}_q100"] = r["q100"]
            row[f"{label}_error"] = worst_error(r["q100"], ref)
            row[f"{label}_ending"] = ending(r, ref, spread) if ref else "unsure"
            row[f"{label}_refused"] = refused(r)
            row[f"{label}_seconds"] = r["seconds"]
            row[f"{label}_warnings"] = " / ".join(r["warnings"])
            row[f"{label}_stderr"] = r["stderr"]
        rows.append(row)
    with open(out / "results.csv", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)

    print("| series | search | accurate integral (nodes) | rules differ | base | error | s | "
          "new | error | s |")
    print("|---|---|---|---|---|---|---|---|---|---|")

    def cell(row, label):
        q, e = row[f"{label}_q100"], row[f"{label}_error"]
        what = fmt_row(q) if q else \
            f"status {row[f'{label}_status']}: {row[f'{label}_stderr'][:40]}"
        if q and row[f"{label}_ending"] != "within":
            what += f" ({row[f'{label}_ending']})"
        return f"{what} | {'' if e is None else f'{100 * e:.1f}%'} | {row[f'{label}_seconds']:.2f}"

    for row in rows:
        acc = row["grid_failed"][:40] if row["grid_failed"] else \
            f"{fmt_row(row['accurate'])} ({row['nodes']})"
        differ = "" if row["rules_differ"] is None else f"{100 * row['rules_differ']:.1f}%"
        print(f"| {row['series']} | {row['search']} | {acc} | {differ} | {cell(row, 'base')} | "
              f"{cell(row, 'new')} |")
    kinds = ("within", "warned", "off", "failed", "stopped")
    print("\n| build | fits | " + " | ".join(kinds) + " | quasi-Newton refusals | median s | "
          "largest s |")
    print("|---|---|" + "---|" * (len(kinds) + 3))
    for label in ("base", "new"):
        sure = [r for r in rows if r[f"{label}_ending"] != "unsure"]
        counts = [sum(1 for r in sure if r[f"{label}_ending"] == k) for k in kinds]
        quasi = [r for r in rows if r["search"] == "B1"]
        times = sorted(r[f"{label}_seconds"] for r in rows)
        print(f"| {label} | {len(sure)} | " + " | ".join(str(c) for c in counts) +
              f" | {sum(1 for r in quasi if r[f'{label}_refused'])} of {len(quasi)} | "
              f"{statistics.median(times):.2f} | {times[-1]:.2f} |")
    ratios = sorted((r["new_seconds"] / r["base_seconds"], r["series"], r["search"])
                    for r in rows if r["base_seconds"] > 0)
    print(f"\ntime new/base: median {statistics.median(t for t, _, _ in ratios):.2f}, "
          f"largest {ratios[-1][0]:.2f} ({ratios[-1][1]} {ratios[-1][2]})")
    # a failed fit ends at once: the ratios of the fits with results in both builds
    both = sorted(r["new_seconds"] / r["base_seconds"] for r in rows
                  if r["base_q100"] and r["new_q100"] and r["base_seconds"] > 0)
    if both:
        print(f"time new/base of the {len(both)} fits with results in both: "
              f"median {statistics.median(both):.2f}, largest {both[-1]:.2f}")
    print("\nchanged endings:")
    for r in rows:
        if r["base_ending"] != r["new_ending"] or r["new_ending"] not in ("within",):
            why = r["new_stderr"][:90] if r["new_ending"] in ("failed", "stopped") else ""
            print(f"  {r['series']} {r['search']}: {r['base_ending']} -> {r['new_ending']}  {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
