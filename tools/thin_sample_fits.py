#!/usr/bin/python3
"""Measures the 90 % limits of the 1-in-100 flood that importance sampling
reports against an independent grid integration of the posterior
(tools/reference/posterior_grid.py), on made-up series like those where the
sample's weight lies in few draws: log-Pearson III with flows below a
positive zero-flow threshold, historical floods of known count (the flood as
a gauged flow and a censored record of the other years, below its threshold)
and of unknown count (a censored record with years above and below),
rating errors with a prior, GEV and generalised Pareto near their bounds,
some ordinary series, and the named cases: the GEV fuzz file
gev_line_search_cubic_overflow_2 (rating error and prior) and Santa Cruz as
generalised Pareto. Every series is fitted by both searches (B1
quasi-Newton, B2 global) as a batch fit of the program in BIN; the
integration of each series runs once and is kept in OUT/integrations/ (the
same for every build).

Writes OUT/results.csv and prints a table: series, search, how the fit
ended (result; result with values too wide, printed as asterisks; warning,
with its text; message; stop), the effective sample
size the report prints (a line with the words "effective sample size" and a
number) and the one of the sample file, (sum w)^2 / sum w^2, with the
largest weight's share, the 1-in-100 row (quantile at the posterior mean and
90 % limits) against the integration and the relative errors, then a
summary: the fits with a limit off by more than 10 % (beyond the
integration's own uncertainty; series whose integration is unsure by more
than 5 % are left out), their effective sizes, and which of them warn naming
the effective sample size, and the same by kind of series and search.

Usage (from the repository's top folder, after a build; SciPy 1.10 of Debian):
    /usr/bin/python3 tools/thin_sample_fits.py --bin build/bin --out build/thin-sample-fits
        [--jobs 3] [--only PATTERN]
PATTERN is a regular expression searched in the series' names. With more than
one job each fit runs in a copy of the program's run-time files under OUT
(every batch fit writes its sample file to Tools/ of its current folder);
at most 4 integrations run at once.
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
import sys  # noqa: E402
import traceback  # noqa: E402
from pathlib import Path  # noqa: E402

import numpy as np  # noqa: E402
from scipy import stats  # noqa: E402

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(TOOLS / "reference"))
from make_bayes_fixtures import data_file  # noqa: E402
from scaled_fits import fit as batch_fit, run_time_copy, scaled_file  # noqa: E402
import posterior_grid  # noqa: E402

REPO = TOOLS.parent
SEARCHES = {1: "B1", 2: "B2"}
OFF = 0.10  # a limit off by more than this counts
UNSURE = 0.05


# ------------------------------------------------------------------ series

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


def write_series(out, only):
    """Writes both searches' data files; returns [(series, search, path)] and
    {series: the search-1 file (for the integration)}."""
    folder = out / "series"
    folder.mkdir(parents=True, exist_ok=True)
    fits, first = [], {}
    texts = {}
    for name, (title, model, zero, flows, censored, groups, pm, prior) in series_table().items():
        for search in SEARCHES:
            texts[(name, search)] = data_file(title, name, model, search, zero, flows, censored, groups,
                                              pm, prior)
    for name, (path, model) in named_files().items():
        lines = path.read_text().splitlines()
        for search in SEARCHES:
            texts[(name, search)] = scaled_file(lines, 1.0, model or int(lines[3].split()[0]), search, 1,
                                                0)
    for (name, search), text in texts.items():
        if only and not re.search(only, name):
            continue
        path = folder / f"{name}_{SEARCHES[search]}.nvd"
        path.write_text(text)
        fits.append((name, search, path))
        if search == 1:
            first[name] = path
    return fits, first


# ------------------------------------------------------------------- fits

def sample_file_summary(path):
    """Effective size (sum w)^2 / sum w^2 and the largest weight's share, from
    the sample file (first record n and count, then w and n parameters each)."""
    try:
        # an exponent of three digits is written without its E
        items = re.sub(r"(?<=\d)([-+]\d{3})(?=\s)", r"E\1", path.read_text()).split()
        n, count = int(items[0]), int(items[1])
        w = np.array(items[2:2 + (n + 1) * count], dtype=float).reshape(count, n + 1)[:, 0]
    except (OSError, ValueError, IndexError):
        return None, None
    total = w.sum()
    if not total > 0:
        return 0.0, None
    return float(total ** 2 / (w * w).sum()), float(w.max() / total)


def one_fit(folder, data, report):
    samples = folder / "Tools" / "nivra_Bayes_Pars.txt"
    if samples.exists():
        samples.unlink()
    status, err = batch_fit((folder, data, report))
    ess, share = sample_file_summary(samples)
    return {"status": status, "stderr": err, "sample_ess": ess, "largest_share": share}


def run_all_fits(bin_dir, out, fits, jobs):
    """Runs the fits, each folder one at a time; returns a result per fit."""
    reports = out / "reports"
    reports.mkdir(exist_ok=True)
    folders = [run_time_copy(bin_dir, out / f"program-{j}") for j in range(max(1, jobs))]
    results = [None] * len(fits)
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(folders)) as pool:
        free, pending, index = list(folders), {}, 0
        while index < len(fits) or pending:
            while free and index < len(fits):
                folder = free.pop()
                name, search, data = fits[index]
                report = reports / f"{name}_{SEARCHES[search]}_report.txt"
                pending[pool.submit(one_fit, folder, data, report)] = (index, folder, report)
                index += 1
            finished, _ = concurrent.futures.wait(pending, return_when="FIRST_COMPLETED")
            for future in finished:
                i, folder, report = pending.pop(future)
                results[i] = dict(future.result(), **parse_report(report))
                free.append(folder)
    return results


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


# ------------------------------------------------------------------ table

def ending(fit):
    if fit["status"] == 0:
        return "result"
    if fit["status"] == 1 and "printed as asterisks" in fit["stderr"]:
        return "result, too wide"
    if fit["status"] == 1 and fit.get("q100"):
        return "warning"
    if fit["status"] == 1:
        return "message"
    return f"stop ({fit['status']})"


def fmt(v, spec=".4g"):
    return "" if v is None else format(v, spec)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--only", help="regular expression: only the series whose name it matches")
    args = parser.parse_args()
    bin_dir, out = Path(args.bin).resolve(), Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)

    fits, first = write_series(out, args.only)
    fit_results = run_all_fits(bin_dir, out, fits, args.jobs)
    grids = run_integrations(out, first, args.jobs)

    rows = []
    for (name, search, _), fit in zip(fits, fit_results):
        grid = grids[name]
        ref = grid.get("q100")
        eng = fit.get("q100")
        errors = [None, None, None]
        if ref and eng:
            errors = [None if e is None else e / r - 1 for e, r in zip(eng, ref)]
        spread = grid.get("change_quantiles")
        if grid.get("mc") and ref:
            spread = max(spread or 0.0, max(abs(a / b - 1) for a, b in zip(grid["mc"]["q100"], ref)))
        warned_ess = any("effective sample" in w.lower() for w in fit.get("warnings", [])) or \
            "effective sample" in fit["stderr"].lower()
        rows.append({
            "series": name, "search": SEARCHES[search], "ended": ending(fit),
            "status": fit["status"], "report_ess": fit.get("report_ess"),
            "sample_ess": fit["sample_ess"], "largest_share": fit["largest_share"],
            "q100": eng[0] if eng else None, "lower": eng[1] if eng else None,
            "upper": eng[2] if eng else None,
            "grid_q100": ref[0] if ref else None, "grid_lower": ref[1] if ref else None,
            "grid_upper": ref[2] if ref else None,
            "err_q100": errors[0], "err_lower": errors[1], "err_upper": errors[2],
            "grid_change": grid.get("change_quantiles"), "grid_face": grid.get("face"),
            "grid_uncertainty": spread,
            "grid_failed": grid.get("failed", ""), "warned_ess": warned_ess,
            "first_order": fit.get("first_order", False),
            "warnings": " | ".join(fit.get("warnings", [])), "stderr": fit["stderr"],
        })
    with open(out / "results.csv", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)

    print("| series | search | ended | ESS report | ESS samples (largest w) | 1-in-100 fit | "
          "integration (its uncertainty) | error at mean, lower, upper |")
    print("|---|---|---|---|---|---|---|---|")
    for r in rows:
        fit_row = "" if r["q100"] is None else \
            f"{r['q100']:.4g} ({fmt(r['lower'])}-{fmt(r['upper'])})" + \
            (" first-order" if r["first_order"] else "")
        grid_row = r["grid_failed"][:40] if r["grid_failed"] else \
            f"{r['grid_q100']:.4g} ({r['grid_lower']:.4g}-{r['grid_upper']:.4g}) " \
            f"({fmt(r['grid_uncertainty'], '.1%')})"
        errs = ", ".join("" if e is None else f"{100 * e:+.1f}%" for e in
                         (r["err_q100"], r["err_lower"], r["err_upper"]))
        share = "" if r["largest_share"] is None else f" ({100 * r['largest_share']:.0f}%)"
        ended = r["ended"]
        if not ended.startswith("result"):
            ended += f": {r['warnings'] or r['stderr']}"[:70]
        print(f"| {r['series']} | {r['search']} | {ended} | {fmt(r['report_ess'], '.1f')} | "
              f"{fmt(r['sample_ess'], '.1f')}{share} | {fit_row} | {grid_row} | {errs} |")

    # A limit counts as off when its error exceeds OFF by more than the
    # integration's own uncertainty; integrations unsure by more than UNSURE are left out.
    compared = [r for r in rows if r["err_lower"] is not None and r["err_upper"] is not None
                and (r["grid_uncertainty"] or 0) <= UNSURE]
    unsettled = sorted({r["series"] for r in rows if (r["grid_uncertainty"] or 0) > UNSURE})
    off = [r for r in compared
           if max(abs(r["err_lower"]), abs(r["err_upper"])) - (r["grid_uncertainty"] or 0) > OFF]
    unwarned = [r for r in off if not r["warned_ess"]]
    print(f"\n{len(rows)} fits of {len(first)} series; {len(compared)} with limits to compare "
          f"against an integration settled within {100 * UNSURE:.0f} % "
          f"({sum(1 for r in rows if r['ended'].startswith('result'))} results, "
          f"{sum(1 for r in rows if r['ended'] == 'warning')} warnings, "
          f"{sum(1 for r in rows if r['ended'] == 'message')} messages, "
          f"{sum(1 for r in rows if r['ended'].startswith('stop'))} stops); "
          f"{sum(1 for g in grids.values() if 'failed' in g)} integrations failed.")
    if unsettled:
        print(f"Left out, the integration not settled within {100 * UNSURE:.0f} %: {', '.join(unsettled)}.")
    print(f"A limit off by more than {100 * OFF:.0f} % (beyond the integration's uncertainty): "
          f"{len(off)} fits; of these {len(unwarned)} "
          f"without a warning naming the effective sample size.")
    for r in sorted(off, key=lambda r: r["sample_ess"] or 0):
        print(f"  {r['series']} {r['search']}: effective size {fmt(r['sample_ess'], '.1f')} "
              f"(report {fmt(r['report_ess'], '.1f')}), lower {100 * r['err_lower']:+.1f}%, "
              f"upper {100 * r['err_upper']:+.1f}%{'' if r['warned_ess'] else ', no warning'}")
    print("\n| kind | search | fits compared | a limit off > 10 % | ESS of those | ESS of the others |")
    print("|---|---|---|---|---|---|")
    kinds = sorted({re.sub(r"_\d+$", "", r["series"]) for r in compared})
    for kind in kinds:
        for search in SEARCHES.values():
            these = [r for r in compared
                     if re.sub(r"_\d+$", "", r["series"]) == kind and r["search"] == search]
            if not these:
                continue
            bad = [r for r in these if r in off]
            span = lambda rs: "" if not rs else \
                f"{min(r['sample_ess'] or 0 for r in rs):.0f}-{max(r['sample_ess'] or 0 for r in rs):.0f}"
            print(f"| {kind} | {search} | {len(these)} | {len(bad)} | {span(bad)} | "
                  f"{span([r for r in these if r not in off])} |")
    within = [r["sample_ess"] for r in compared if r not in off and r["sample_ess"] is not None]
    if within:
        print(f"Within {100 * OFF:.0f} %: {len(within)} fits, effective sizes "
              f"{min(within):.1f} to {max(within):.1f}.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
