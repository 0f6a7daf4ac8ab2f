#!/usr/bin/python3
"""Measures refined importance samples against independent grid integrations
of the posterior (tools/reference/posterior_grid.py): the series of
tools/thin_sample_fits.py, and held-out kinds beside them: log-Pearson III
with a long ridge in the mean (126 flows, 22 at or below a positive zero-flow
threshold, two historical floods), variants of the GEV fuzz file with a
rating error and a prior (one flow changed by 0.1-2 %), and log-Pearson III
with a positive threshold whose sampling reaches far rows of the gamma
quantile; log-Pearson III ridges of other kinds (ridge_kinds) and 68 more
ordinary series, none of which may warn. Every series is fitted by both
searches (B1, B2) with the engine of BIN (its fit_outputs --one, which fits in
the program's way with a given number of parameter samples) in a process of
its own; its wall time and peak memory are measured.

Each fit ends as: "within" (the 1-in-100 flood at the posterior mean and both
90 % limits within 10 % of the integration, beyond its own uncertainty, no
warning), "warned" (results and a warning of this program's own: thin
sample, weights' tail, expected parameters), "off" (a value more than 10 %
off and no warning), "failed" (a message, no results) or "stopped" (a fatal
stop, an "f-" text, or any other end). Series whose integration is unsure by
more than 5 % are counted apart.

Writes OUT/results.csv and prints the table of counts, the fits with each kind
of warning (the ordinary series together), the largest errors of the fits
without one, the fits that are off or stopped, and the medians of time and
peak memory. With --before BIN2 the
same fits run with a second engine into OUT/before and the table shows both.
With --replicates R the fits of each build run R times over independent
random streams (fit_outputs --one ... REPLICATE 1, which also prints the
1-in-100 row and its error estimates, and in builds that give them how far
taking the soft ranges' penalties out of the weights moves the row):
OUT/replicates.csv keeps BIN's, a table sets each column's spread over the
replicates against the fit's own estimate of its error
(estimates_against_seeds), another counts for each build and kind of warning
the fits warned on every replicate and those whose decision changes between
replicates (decisions_between_replicates), and the fits warned that a soft
range sets their results are listed with the moves (soft_range_moves).

Usage (from the repository's top folder, after a build; SciPy 1.10 of Debian):
    /usr/bin/python3 tools/refined_sample_fits.py --bin build/bin --out build/refined-fits
        [--before OTHER/bin] [--samples 20000] [--threads 2] [--jobs 3] [--only PATTERN]
        [--integrations DIR] [--replicates R] [--results NAME.csv]
DIR keeps the integrations (the same for every build and sample count); by
default OUT/integrations.
"""
import os

for _var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import argparse  # noqa: E402
import concurrent.futures  # noqa: E402
import csv  # noqa: E402
import re  # noqa: E402
import statistics  # noqa: E402
import subprocess  # noqa: E402
import sys  # noqa: E402
import time  # noqa: E402
from pathlib import Path  # noqa: E402

import numpy as np  # noqa: E402
from scipy import stats  # noqa: E402

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(TOOLS / "reference"))
from campaign_common import (  # noqa: E402
    data_file, gauged, gev_rating_variants, lp3_draws, named_files, parse_report, ridge_kinds,
    ridge_series, rounded, run_integrations, series_table)
from scaled_fits import scaled_file  # noqa: E402

REPO = TOOLS.parent
SEARCHES = {1: "B1", 2: "B2"}
OFF = 0.10
UNSURE = 0.05


# ------------------------------------------------------------------ series

def ordinary_series(count=68):
    """Ordinary series, beside the twelve of tools/thin_sample_fits.py: every
    model, 20 to 100 flows drawn with their own seeds, some with a historical
    flood; no zero-flow threshold, rating error or prior. None may warn."""
    out = {}
    for i in range(count):
        rng = np.random.default_rng(3000 + i)
        n = int(rng.integers(20, 101))
        model = 1 + i % 5
        if model == 1:
            q = np.exp(rng.normal(rng.uniform(3, 7), rng.uniform(0.3, 1.0), n))
        elif model == 2:
            q = lp3_draws(rng, n, rng.uniform(3, 7), rng.uniform(0.3, 0.9),
                               rng.uniform(-0.6, 0.8))
        elif model == 3:
            q = stats.gumbel_r.rvs(loc=rng.uniform(100, 1000), scale=rng.uniform(30, 300), size=n,
                                   random_state=rng)
        elif model == 4:
            q = stats.genextreme.rvs(rng.uniform(-0.2, 0.2), loc=rng.uniform(100, 1000),
                                     scale=rng.uniform(30, 300), size=n, random_state=rng)
        else:
            q = stats.genpareto.rvs(rng.uniform(-0.2, 0.2), loc=rng.uniform(0, 100),
                                    scale=rng.uniform(30, 300), size=n, random_state=rng)
        q = rounded(np.maximum(q, 0.01))
        flows, censored = gauged(q, 1940), []
        if i % 4 == 3:
            flood = float(f"{1.3 * max(q):.4g}")
            flows.append((flood, 0, 1900, 1))
            censored = [(float(f"{0.9 * flood:.3g}"), 0, 39, 1)]
        out[f"ordinary_more_{i}"] = ("Ordinary series", model, 0.0, flows, censored, None, 0, None)
    return out


def write_all(out, only):
    folder = out / "series"
    folder.mkdir(parents=True, exist_ok=True)
    texts = {}
    table = {**series_table(), **ridge_series(), **ridge_kinds(), **ordinary_series()}
    for name, (title, model, zero, flows, censored, groups, pm, prior) in table.items():
        for search in SEARCHES:
            texts[(name, search)] = data_file(title, name, model, search, zero, flows, censored,
                                              groups,
                                              pm, prior)
    named = named_files()
    for name, (path, model) in named.items():
        lines = path.read_text().splitlines()
        for search in SEARCHES:
            model_number = model or int(lines[3].split()[0])
            texts[(name, search)] = scaled_file(lines, 1.0, model_number, search, 1, 0)
    for name, lines in gev_rating_variants().items():
        for search in SEARCHES:
            texts[(name, search)] = scaled_file(lines, 1.0, 4, search, 1, 0)
    fits, first = [], {}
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

COLUMNS = ("flood at the mean", "lower limit", "upper limit", "10^mean log10 q", "sd log10 q",
           "expected AEP", "AEP lower limit", "AEP upper limit")


def run_fits(program, out, fits, threads, samples, jobs, replicate=None):
    """Each fit in a child of its own, jobs at a time; the peak memory is read
    from a wrapper (/usr/bin/time) so that each child's own is known. With a
    replicate number the fit draws that replicate's random stream and prints
    its error estimates (a build that takes them: fit_outputs --one ...
    REPLICATE 1)."""
    results = [None] * len(fits)

    def task(i):
        name, search, data = fits[i]
        label = f"{name}_{SEARCHES[search]}" + ("" if replicate is None else f"_r{replicate}")
        folder = out / "runs" / label
        folder.mkdir(parents=True, exist_ok=True)
        for old in ("report.txt", "samples.txt"):
            (folder / old).unlink(missing_ok=True)
        (folder / data.name).write_text(data.read_text())
        extra = [] if replicate is None else [str(replicate), "1"]
        start = time.monotonic()
        proc = subprocess.run(["/usr/bin/time", "-f", "PEAK_KB %M", str(program), "--one",
                               data.name, str(threads), "0", str(samples)] + extra,
                              cwd=folder, capture_output=True, text=True)
        wall = time.monotonic() - start
        peak = re.search(r"PEAK_KB (\d+)", proc.stderr)
        text = proc.stdout + proc.stderr
        status = re.search(r"^status (-?\d+)", proc.stdout, re.M)
        message = re.search(r"^message (.*)$", proc.stdout, re.M)
        errors = re.search(
            r"^sampling errors ess (\S+) tail (\S+) limit (\S+) mean (\S+) columns(.*)$",
            proc.stdout, re.M)
        values = re.search(r"^sampling values (.*)$", proc.stdout, re.M)
        warned = re.search(r"^result errors (.*)$", proc.stdout, re.M)
        moves = re.search(r"^soft range moves (\S+) (\S+) (\S+) errors (\S+) (\S+) (\S+)$",
                          proc.stdout, re.M)
        estimates = None
        if errors and values:
            estimates = {"ess": float(errors.group(1)), "tail": float(errors.group(2)),
                         "limit": float(errors.group(3)), "mean": float(errors.group(4)),
                         "columns": [float(v) for v in errors.group(5).split()],
                         "values": [float(v) for v in values.group(1).split()]}
            if warned:
                estimates["warned"] = [float(v) for v in warned.group(1).split()]
            if moves:
                estimates["moves"] = [float(v) for v in moves.groups()[:3]]
                estimates["move_errors"] = [float(v) for v in moves.groups()[3:]]
        return {"estimates": estimates, "exit": proc.returncode,
                "status": int(status.group(1)) if status else None,
                "message": message.group(1).strip() if message else "",
                "fatal": "f-" in text and not status, "console": text[-400:], "wall": wall,
                "peak_mb": int(peak.group(1)) / 1024 if peak else None,
                **parse_report(folder / "report.txt"), **report_extras(folder / "report.txt")}

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for i, r in zip(range(len(fits)), pool.map(task, range(len(fits)))):
            results[i] = r
    return results


def estimates_against_seeds(replicates):
    """replicates: (the replicates of a fit, its label). For each column of
    COLUMNS, over the fits whose every replicate gave results (a replicate
    that fails prints its estimates as zeros, its effective size 0): the
    standard deviation of the column over the replicates, relative to its
    mean, against the fit's own estimate of its standard error (the root mean
    square over the replicates of the jackknife's, and for the flood at the
    posterior mean and the limits also of the error as the warning takes it,
    which the build prints (the larger of the jackknife's and the weights'
    delta-method estimate where it does not): the limits together, the
    larger of their two spreads against the larger estimate): the median and
    the largest ratio with its fit, and how many fits had a ratio above 2; how
    many fits were left out because a replicate failed, and those of them
    whose other replicates gave results."""
    rows = []

    def add(name, pairs):
        ratios = [(seen / own, label) for seen, own, label in pairs if own > 0]
        if ratios:
            worst = max(ratios)
            rows.append((name, len(ratios), statistics.median(r for r, _ in ratios), worst[0],
                         worst[1], sum(1 for r, _ in ratios if r > 2)))

    def spread(values):
        values = np.array(values)
        if not np.all(np.isfinite(values)) or values.mean() == 0:
            return None
        return values.std(ddof=1) / abs(values.mean())

    def rms(values):
        return float(np.sqrt(np.mean(np.square(values))))

    def gave_results(r):
        return r["estimates"] is not None and r["estimates"]["ess"] > 0

    gave = [all(gave_results(r) for r in reps) for reps, _ in replicates]
    kept = [(reps, label) for (reps, label), ok in zip(replicates, gave) if ok]
    for c, name in enumerate(COLUMNS):
        pairs = []
        for reps, label in kept:
            seen = spread([r["estimates"]["values"][c] for r in reps])
            if seen is not None:
                pairs.append((seen, rms([r["estimates"]["columns"][c] for r in reps]), label))
        add(name + " (jackknife)", pairs)
    mean, limits = [], []
    def as_warned(e):
        """The errors of the flood at the mean and of the limits as the warning takes them."""
        if "warned" in e:
            return e["warned"][0], max(e["warned"][1:3])
        return max(e["mean"], e["columns"][0]), max(e["limit"], *e["columns"][1:3])

    for reps, label in kept:
        seen = spread([r["estimates"]["values"][0] for r in reps])
        if seen is not None:
            mean.append((seen, rms([as_warned(r["estimates"])[0] for r in reps]), label))
        lower = spread([r["estimates"]["values"][1] for r in reps])
        upper = spread([r["estimates"]["values"][2] for r in reps])
        if lower is not None and upper is not None:
            limits.append((max(lower, upper), rms([as_warned(r["estimates"])[1] for r in reps]),
                           label))
    add("flood at the mean, as warned", mean)
    add("the limits, as warned", limits)
    some = [label for (reps, label), ok in zip(replicates, gave)
            if not ok and any(gave_results(r) for r in reps)]
    return rows, sum(1 for ok in gave if not ok), some


def report_extras(path):
    """The proposal line's source and the number of refined passes."""
    try:
        text = path.read_text(errors="replace")
    except OSError:
        return {"source": "", "stopped_refining": False}
    found = re.search(r"proposal covariance: (.*)", text)
    return {"source": found.group(1).strip() if found else "",
            "stopped_refining": "Refining the proposal was tried and stopped" in text}


# ------------------------------------------------------------------ table

def ending(fit, grid):
    """within / warned / off / failed / stopped, and the three relative errors."""
    if fit["status"] is None:
        return "stopped", [None] * 3
    if not fit.get("q100"):
        return "failed", [None] * 3
    ref = grid.get("q100")
    errors = [None] * 3
    if ref:
        errors = [None if e is None else e / r - 1 for e, r in zip(fit["q100"], ref)]
    if fit.get("warnings"):
        return "warned", errors
    if any(e is None for e in errors):
        return "off", errors
    spread = grid.get("uncertainty") or 0.0
    if max(abs(e) for e in errors) - spread > OFF:
        return "off", errors
    return "within", errors


# Each kind by the texts of its warnings, this build's and earlier builds'.
WARNING_KINDS = (("soft range, sample", ("Without the soft range", "beyond the soft range")),
                 ("soft range, mode", ("soft range pulls",)),
                 ("thin sample", ("effective sample",)))


def warning_kinds(warnings):
    """The kinds of a fit's warnings (WARNING_KINDS, or "other")."""
    found = set()
    for text in warnings.split(" | ") if warnings else []:
        found.add(next((k for k, keys in WARNING_KINDS if any(key in text for key in keys)),
                       "other"))
    return found


def decisions_between_replicates(runs, fits):
    """runs: build -> the replicates of each fit (lists of run_fits results).
    For each build and kind of warning: the fits warned on every replicate,
    those whose decision changes between replicates, and the soft-range fits
    that change, with the replicates that warned."""
    names = [k for k, _ in WARNING_KINDS] + ["other"]
    print("\nDecisions between replicates (fits warned on every replicate / on some, the "
          "decision changing / on none):")
    print("| build | replicates | " + " | ".join(names) + " |")
    print("|---|---|" + "---|" * len(names))
    changing = {}
    for build, replicates in runs.items():
        cells = []
        for kind in names:
            every = some = none = 0
            for (name, search, _), reps in zip(fits, replicates):
                warned = [kind in warning_kinds(" | ".join(r.get("warnings", []))) for r in reps]
                if all(warned):
                    every += 1
                elif any(warned):
                    some += 1
                    if kind == names[0]:
                        changing.setdefault(build, []).append(
                            f"{name} {SEARCHES[search]} ({sum(warned)} of {len(warned)})")
                else:
                    none += 1
            cells.append(f"{every}/{some}/{none}")
        print(f"| {build} | {len(replicates[0]) if replicates else 0} | " + " | ".join(cells) + " |")
    for build, labels in changing.items():
        print(f"{build}: soft-range decisions that change between replicates: {', '.join(labels)}")


def soft_range_moves(replicates, fits):
    """The fits warned that a soft range sets their results on any replicate
    (in a build that prints the moves): the median over the replicates of how
    far taking the ranges' penalties out moves the 1-in-100 flood at the
    posterior mean and its limits, each with the median of its paired error,
    and on how many replicates the fit warned; then the largest moves of the
    fits never so warned."""
    rows, silent = [], []
    for (name, search, _), reps in zip(fits, replicates):
        moved = [r["estimates"] for r in reps if r["estimates"] and "moves" in r["estimates"]]
        if not moved:
            continue
        warned = sum(1 for r in reps
                     if "soft range, sample" in warning_kinds(" | ".join(r.get("warnings", []))))
        move = [statistics.median(e["moves"][c] for e in moved) for c in range(3)]
        error = [statistics.median(e["move_errors"][c] for e in moved) for c in range(3)]
        row = (f"{name} {SEARCHES[search]}", warned, len(reps), move, error)
        (rows if warned else silent).append(row)
    if not rows and not silent:
        return
    print("\nFits warned that a soft range sets their results (median over the replicates of the "
          "move with the ranges' penalties taken out, +- its paired error: flood at the mean, "
          "lower limit, upper limit):")
    for label, warned, count, move, error in rows:
        print(f"  {label}: warned on {warned} of {count}; " +
              ", ".join(f"{100 * m:+.1f} % (+- {100 * e:.1f})" for m, e in zip(move, error)))
    silent.sort(key=lambda r: -max(abs(m) for m in r[3]))
    print("the largest moves of the fits never so warned:")
    for label, _, count, move, error in silent[:10]:
        print(f"  {label}: " +
              ", ".join(f"{100 * m:+.1f} % (+- {100 * e:.1f})" for m, e in zip(move, error)))


def warnings_table(shown):
    """Every fit's warnings by kind of series, sure or not: the ordinary
    series (ordinary_*) together, then each kind with any warning."""
    names = [k for k, _ in WARNING_KINDS] + ["other"]
    print("\nFits with each warning, every fit (" + " / ".join(names) + "):")
    print("| kind | fits | " + " | ".join(f"{b}: warned" for b in shown) + " | "
          + " | ".join(f"{b}: by warning" for b in shown) + " |")
    print("|---|---|" + "---|" * (2 * len(shown)))

    def row(label, keep):
        cells, counts, fits = [], [], 0
        for rows in shown.values():
            these = [r for r in rows if keep(re.sub(r"_\d+$", "", r["series"]))]
            fits = len(these)
            kinds = [warning_kinds(r["warnings"]) for r in these]
            cells.append(str(sum(1 for k in kinds if k)))
            counts.append("/".join(str(sum(1 for k in kinds if n in k)) for n in names))
        if label.startswith("ordinary") or any(c != "0" for c in cells):
            print(f"| {label} | {fits} | " + " | ".join(cells + counts) + " |")

    first = next(iter(shown.values()))
    series = {r["series"] for r in first if r["series"].startswith("ordinary")}
    if series:
        row(f"ordinary, {len(series)} series", lambda kind: kind.startswith("ordinary"))
    for kind in sorted({re.sub(r"_\d+$", "", r["series"]) for r in first}):
        if not kind.startswith("ordinary"):
            row(kind, lambda k, kind=kind: k == kind)


def within(row):
    """The flood at the mean and both limits within 10 % beyond the
    integration's own uncertainty."""
    errors = [row["err_mean"], row["err_lower"], row["err_upper"]]
    return all(e is not None for e in errors) and \
        max(abs(e) for e in errors) - (row["grid_uncertainty"] or 0.0) <= OFF


def silent_errors(shown):
    """The largest error of the flood at the posterior mean and of the limits
    in the fits that end with results and no warning (sure ones), and how many
    of the warned fits are within 10 % all the same."""
    print()
    for label, rows in shown.items():
        warned = [r for r in rows if r["sure"] and r["ended"] == "warned"]
        print(f"{label}: warned fits within 10 % all the same: "
              f"{sum(1 for r in warned if within(r))} of {len(warned)}")
        silent = [r for r in rows if r["sure"] and not r["warnings"] and r["err_mean"] is not None]
        if not silent:
            continue
        mean = max(silent, key=lambda r: abs(r["err_mean"]))
        limits = max(silent, key=lambda r: max(abs(r["err_lower"] or 0), abs(r["err_upper"] or 0)))
        worst = max(abs(limits["err_lower"] or 0), abs(limits["err_upper"] or 0))
        print(f"{label}: {len(silent)} silent fits; the largest error of the flood at the mean "
              f"{100 * mean['err_mean']:+.1f} % ({mean['series']} {mean['search']}), of a limit "
              f"{100 * worst:.1f} % ({limits['series']} {limits['search']})")


def grid_uncertainty(grid):
    spread = grid.get("change_quantiles")
    ref = grid.get("q100")
    if grid.get("mc") and ref:
        spread = max(spread or 0.0, max(abs(a / b - 1) for a, b in zip(grid["mc"]["q100"], ref)))
    return spread


def tabulate(label, rows):
    compared = [r for r in rows if r["sure"]]
    counts = {k: sum(1 for r in compared if r["ended"] == k)
              for k in ("within", "warned", "off", "failed", "stopped")}
    walls = [r["wall"] for r in rows if r["wall"] is not None]
    peaks = [r["peak_mb"] for r in rows if r["peak_mb"] is not None]
    print(f"| {label} | {len(compared)} | " + " | ".join(str(counts[k]) for k in counts) +
          f" | {statistics.median(walls):.2f} | {max(walls):.2f} | "
          f"{statistics.median(peaks):.0f} | {max(peaks):.0f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--before")
    parser.add_argument("--alone", help="a build that never refines: the time and peak memory of "
                        "each refined fit's first sample alone")
    parser.add_argument("--out", required=True)
    parser.add_argument("--samples", type=int, default=20000)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--only")
    parser.add_argument("--integrations")
    parser.add_argument("--replicates", type=int, default=0,
                        help="fit BIN's fits this many times over independent random streams and "
                        "compare their spread with the fits' own error estimates")
    parser.add_argument("--results", default="results.csv")
    args = parser.parse_args()
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    fits, first = write_all(out, args.only)
    if args.integrations:
        link = out / "integrations"
        if not link.exists():
            link.symlink_to(Path(args.integrations).resolve())
    grids = run_integrations(out, first, args.jobs)
    builds = [("after", Path(args.bin).resolve() / "fit_outputs")]
    if args.before:
        builds.insert(0, ("before", Path(args.before).resolve() / "fit_outputs"))
    if args.alone:
        builds.append(("alone", Path(args.alone).resolve() / "fit_outputs"))
    table = {}
    replicates = None
    replicate_runs = {}
    for label, program in builds:
        if label != "alone" and args.replicates > 0:
            runs = [run_fits(program, out / label, fits, args.threads, args.samples, args.jobs, r)
                    for r in range(args.replicates)]
            results = runs[0]
            replicate_runs[label] = [[runs[r][i] for r in range(args.replicates)]
                                     for i in range(len(fits))]
            if label == "after":
                replicates = replicate_runs[label]
        else:
            results = run_fits(program, out / label, fits, args.threads, args.samples, args.jobs)
        rows = []
        for (name, search, _), fit in zip(fits, results):
            grid = grids[name]
            grid["uncertainty"] = grid_uncertainty(grid)
            ended, errors = ending(fit, grid)
            sure = "failed" not in grid and (grid["uncertainty"] or 0.0) <= UNSURE
            rows.append({"build": label, "series": name, "search": SEARCHES[search], "ended": ended,
                         "sure": sure, "status": fit["status"], "wall": fit["wall"],
                         "peak_mb": fit["peak_mb"], "report_ess": fit.get("report_ess"),
                         "source": fit.get("source"),
                         "stopped_refining": fit.get("stopped_refining"),
                         "q100": None if not fit.get("q100") else fit["q100"][0],
                         "lower": None if not fit.get("q100") else fit["q100"][1],
                         "upper": None if not fit.get("q100") else fit["q100"][2],
                         "grid": grid.get("q100"), "err_mean": errors[0], "err_lower": errors[1],
                         "err_upper": errors[2], "grid_uncertainty": grid["uncertainty"],
                         "warnings": " | ".join(fit.get("warnings", [])),
                         "message": fit["message"],
                         "console": fit["console"] if ended == "stopped" else ""})
        table[label] = rows
    with open(out / args.results, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(next(iter(table.values()))[0]))
        writer.writeheader()
        for rows in table.values():
            writer.writerows(rows)

    print(f"{len(fits)} fits of {len(first)} series, {args.samples} samples, "
          f"{args.threads} threads; counted: those whose integration is sure within "
          f"{100 * UNSURE:.0f} %")
    print("| build | fits | within 10 % | warned | off, silent | failed | stopped | "
          "median s | largest s | median MB | largest MB |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for label, rows in table.items():
        if label != "alone":
            tabulate(label, rows)
    kinds = sorted({re.sub(r"_\d+$", "", r["series"]) for r in next(iter(table.values()))})
    shown = {b: rows for b, rows in table.items() if b != "alone"}
    print("\n| kind | " + " | ".join(f"{b}: within/warned/off/failed/stopped" for b in shown)
          + " |")
    print("|---|" + "---|" * len(shown))
    for kind in kinds:
        cells = []
        for rows in shown.values():
            these = [r for r in rows if re.sub(r"_\d+$", "", r["series"]) == kind and r["sure"]]
            cells.append("/".join(str(sum(1 for r in these if r["ended"] == k))
                                  for k in ("within", "warned", "off", "failed", "stopped")))
        print(f"| {kind} | " + " | ".join(cells) + " |")
    warnings_table(shown)
    silent_errors(shown)
    for label, rows in shown.items():
        bad = [r for r in rows if r["ended"] in ("off", "stopped") and r["sure"]]
        print(f"\n{label}: off or stopped ({len(bad)})")
        for r in bad:
            errs = ", ".join("" if e is None else f"{100 * e:+.1f}%"
                             for e in (r["err_mean"], r["err_lower"], r["err_upper"]))
            print(f"  {r['series']} {r['search']}: {r['ended']} {errs} ess {r['report_ess']} "
                  f"{r['source'][:40]} {r['console'][:120]!r}")
    if replicates:
        with open(out / "replicates.csv", "w", newline="") as f:
            writer = csv.writer(f)
            row = ("flood at the mean", "lower limit", "upper limit")
            writer.writerow(["series", "search", "replicate", "status", "ess", "tail", "limit",
                             "mean"] + [f"value {c}" for c in COLUMNS]
                            + [f"error {c}" for c in COLUMNS]
                            + [f"warned error {c}" for c in row]
                            + [f"soft-range move {c}" for c in row]
                            + [f"soft-range move error {c}" for c in row])
            for (name, search, _), reps in zip(fits, replicates):
                for r, fit in enumerate(reps):
                    e = fit["estimates"]
                    writer.writerow([name, SEARCHES[search], r, fit["status"]] +
                                    ([e["ess"], e["tail"], e["limit"], e["mean"]] + e["values"] +
                                     e["columns"] + e.get("warned", [""] * 3) +
                                     e.get("moves", [""] * 3) + e.get("move_errors", [""] * 3)
                                     if e else []))
        print(f"\nError estimates against the spread over {args.replicates} replicates "
              "(standard deviation over the replicates / the fit's own standard error):")
        print("| column | fits | median ratio | largest ratio | its fit | fits above 2 |")
        print("|---|---|---|---|---|---|")
        labelled = [(reps, f"{name} {SEARCHES[search]}")
                    for (name, search, _), reps in zip(fits, replicates)]
        rows, failed, some = estimates_against_seeds(labelled)
        for name, count, median, largest, worst, above in rows:
            print(f"| {name} | {count} | {median:.2f} | {largest:.2f} | {worst} | {above} |")
        print(f"left out, a replicate ended without results: {failed}; of them with results "
              f"in another replicate: {len(some)} ({', '.join(some)})")
        soft_range_moves(replicates, fits)
    if replicate_runs:
        decisions_between_replicates(replicate_runs, fits)
    if "before" in table:
        pairs = [(b, a) for b, a in zip(table["before"], table["after"])]
        ratios = [a["wall"] / b["wall"] for b, a in pairs if b["wall"] and a["wall"]]
        mem = [a["peak_mb"] / b["peak_mb"] for b, a in pairs if b["peak_mb"] and a["peak_mb"]]
        print(f"\nafter / before: wall time median {statistics.median(ratios):.2f} "
              f"(largest {max(ratios):.2f}); peak memory median {statistics.median(mem):.2f} "
              f"(largest {max(mem):.2f})")
    if "alone" in table:
        pairs = [(a, b) for a, b in zip(table["alone"], table["after"])
                 if b["source"].startswith("refitted") and a["wall"] and b["wall"]]
        if pairs:
            ratios = [b["wall"] / a["wall"] for a, b in pairs]
            mem = [b["peak_mb"] / a["peak_mb"] for a, b in pairs if a["peak_mb"] and b["peak_mb"]]
            print(f"\nrefined fits ({len(pairs)}) against their first sample alone: wall time "
                  f"median {statistics.median(ratios):.2f} (largest {max(ratios):.2f}); peak "
                  f"memory median {statistics.median(mem):.2f} (largest {max(mem):.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
