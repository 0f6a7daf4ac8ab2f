#!/usr/bin/python3
"""Fits made-up log-Pearson III series, with and without zero flows, by both
searches with two builds of the program, and compares how each fit ended:
the cases where the posterior mode may lie on the support's wall. Each series
is drawn from a log-Pearson III of ln q with mean 5 and the given skew and
standard deviation, 25 to 80 flows, two seeds a cell, in four variants: no
zero flows; a tenth of the flows entered as 0 with a zero-flow threshold of 0;
the same zeros with the threshold at half the smallest other flow; a tenth of
the flows entered as small positive flows, 0.1 to 0.9 of a threshold at half
the smallest other flow (drought years recorded below it). Prints, for each
build, how the fits ended (a result, a result with a posterior standard
deviation printed as 0.00000, a message by text, a stop), the transitions
between the builds, and for fits that completed in both the largest relative
change of the 1-in-100 flood and of its limits; writes every outcome to
OUT/outcomes.csv.

With --integrate the series with zero flows of the first seed, sds 0.2 and
0.8 and 25 and 80 flows are integrated on a grid by
tools/reference/posterior_grid.py (the support tested where a density is
taken: at the flows above the threshold), once, kept in OUT/integrations/,
and each build's fits are counted against it as tools/rating_error_fits.py
counts them: within 10 % (the flood at the posterior mean and both limits),
warned, off and silent, failed, stopped; by the sign of the skew and in all.

Usage (from the repository's top folder, after a build):
    /usr/bin/python3 tools/lp3_wall_fits.py --before OLD/bin --after build/bin
                                            [--out build/lp3-wall-fits] [--jobs 3]
                                            [--integrate]
"""
import argparse
import collections
import concurrent.futures
import csv
import json
import re
import sys
from pathlib import Path

import numpy as np
from scipy import stats

sys.path.insert(0, str(Path(__file__).parent))
from edge_fits import outcome  # noqa: E402
from make_examples import data_file  # noqa: E402
from scaled_fits import run_fits  # noqa: E402

SKEWS = [-0.3, 0.0, 0.3, 0.8, 1.3]
SDS = [0.05, 0.2, 0.8]
COUNTS = [25, 50, 80]
VARIANTS = ["plain", "zeros_at_0", "zeros_under_threshold", "small_under_threshold"]
SEEDS = [1, 2]
# The series integrated with --integrate: seed 1, these sds and counts.
INTEGRATED_SDS = (0.2, 0.8)
INTEGRATED_COUNTS = (25, 80)


def series(skew, sd, count, variant, seed):
    """(zero-flow threshold, flows) of one cell."""
    rng = np.random.default_rng([seed, int(skew * 10) + 10, int(sd * 100), count])
    y = stats.pearson3.rvs(skew, loc=5.0, scale=sd, size=count, random_state=rng)
    flows = [float(f"{q:.5g}") for q in np.exp(y)]
    if variant == "plain":
        return 0.0, flows
    chosen = rng.choice(count, size=max(1, count // 10), replace=False)
    for i in chosen:
        flows[i] = 0.0
    if variant == "zeros_at_0":
        return 0.0, flows
    threshold = float(f"{0.5 * min(q for q in flows if q > 0):.5g}")
    if variant == "small_under_threshold":
        for i in chosen:
            flows[i] = float(f"{threshold * rng.uniform(0.1, 0.9):.4g}")
    return threshold, flows


def report_values(path):
    """(smallest posterior sd printed, 1-in-100 flood, lower limit, upper limit)."""
    try:
        text = Path(path).read_text()
    except (FileNotFoundError, UnicodeDecodeError):
        return None
    sds = []
    block = text.split("Summary of Posterior Moments from Importance Sampling")
    if len(block) > 1:
        for line in block[1].splitlines()[3:]:
            if line.startswith("---"):
                break
            parts = line.split()
            if len(parts) >= 2 and parts[0].isdigit():
                numbers = [p for p in parts if re.fullmatch(r"-?\d+\.\d+", p)]
                if len(numbers) >= 2:
                    sds.append(float(numbers[1]))
    row = re.search(r"^\s+100\.000\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s", text, re.M)
    try:
        values = tuple(float(v) for v in row.groups()) if row else (None, None, None)
    except ValueError:  # columns run together
        values = (None, None, None)
    return (min(sds) if sds else None, *values)


def classify(status, message, values):
    kind, text = outcome(status, message)
    if kind == "result" and values and values[0] is not None and values[0] <= 0.0:
        return "result with a parameter without spread", text
    return kind, text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--before", required=True)
    parser.add_argument("--after", required=True)
    parser.add_argument("--out", default="build/lp3-wall-fits")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--integrate", action="store_true",
                        help="count the fits with zero flows against grid integrations")
    args = parser.parse_args()
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)

    keys, files = [], []
    for skew in SKEWS:
        for sd in SDS:
            for count in COUNTS:
                for variant in VARIANTS:
                    for seed in SEEDS:
                        threshold, flows = series(skew, sd, count, variant, seed)
                        for search in (1, 2):
                            stem = f"g{skew:g}_s{sd:g}_n{count}_{variant}_{seed}_B{search}"
                            text = data_file(f"LP3 wall fit {stem}", "made up", 2, threshold,
                                             [(1901 + i, q) for i, q in enumerate(flows)], [],
                                             search=search)
                            (out / f"{stem}.nvd").write_text(text)
                            files.append(out / f"{stem}.nvd")
                            keys.append((skew, sd, count, variant, seed, search))

    ended = {}
    for label, bin_dir in (("before", args.before), ("after", args.after)):
        folder = out / label
        folder.mkdir(exist_ok=True)
        tasks = [(f, folder / f"{f.stem}_report.txt") for f in files]
        results = run_fits(Path(bin_dir).resolve(), folder, tasks, args.jobs)
        ended[label] = []
        for (status, message), (data, report) in zip(results, tasks):
            ENDINGS[(label, data.stem)] = (status, message)
            values = report_values(report) if status == 0 else None
            ended[label].append((*classify(status, message, values), values))

    with open(out / "outcomes.csv", "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["skew", "sd", "flows", "variant", "seed", "search", "before", "after",
                         "before q100", "after q100", "before message", "after message"])
        for key, b, a in zip(keys, ended["before"], ended["after"]):
            writer.writerow([*key, b[0], a[0], b[2] and b[2][1:], a[2] and a[2][1:], b[1], a[1]])

    print(f"{len(files)} fits: {len(SKEWS)} skews x {len(SDS)} sds x {len(COUNTS)} counts x "
          f"{len(VARIANTS)} variants x {len(SEEDS)} seeds x 2 searches\n")
    for label in ("before", "after"):
        count = collections.Counter((k, t) for k, t, _ in ended[label])
        print(f"{label}:")
        for (kind, text), n in sorted(count.items(), key=lambda item: -item[1]):
            print(f"  {n:4d} {kind}{': ' + text if text else ''}")
    moves = collections.Counter((b[0], a[0]) for b, a in zip(ended["before"], ended["after"])
                                if b[0] != a[0])
    print("\ntransitions:")
    for (b, a), n in sorted(moves.items(), key=lambda item: -item[1]):
        print(f"  {n:4d} {b} -> {a}")
    changed, worst = 0, []
    for key, b, a in zip(keys, ended["before"], ended["after"]):
        if b[0] == a[0] == "result" and b[2] and a[2] and b[2][1] and a[2][1]:
            rel = [abs(x - y) / abs(y) for x, y in zip(a[2][1:], b[2][1:]) if y]
            if max(rel) > 0:
                changed += 1
                worst.append((max(rel), key, b[2][1:], a[2][1:]))
    print(f"\nresults in both builds: {changed} changed their 1-in-100 row")
    for rel, key, b, a in sorted(worst, reverse=True)[:25]:
        print(f"  {rel:.3%} {key}: {b} -> {a}")
    if args.integrate:
        against_integrations(out, keys, files, args.jobs)
    return 0


def against_integrations(out, keys, files, jobs):
    """The fits with zero flows counted against the grid integration of their
    posterior (rating_error_fits' endings)."""
    import rating_error_fits as ref
    from campaign_common import parse_report
    cache = out / "integrations"
    cache.mkdir(exist_ok=True)
    series = {}
    for key, path in zip(keys, files):
        skew, sd, count, variant, seed, search = key
        if variant != "plain" and search == 1 and seed == 1 and sd in INTEGRATED_SDS and \
                count in INTEGRATED_COUNTS:
            series[key[:5]] = path
    tasks = [(str(key), path, 11, cache / f"{path.stem[:-3]}.json") for key, path in series.items()
             if not (cache / f"{path.stem[:-3]}.json").exists()]
    if tasks:
        print(f"\nintegrating {len(tasks)} posteriors", file=sys.stderr)
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, jobs)) as pool:
            list(pool.map(ref.integrate_one, tasks))
    grids = {key: json.loads((cache / f"{path.stem[:-3]}.json").read_text())
             for key, path in series.items()}
    kinds = ("within", "warned", "off", "failed", "stopped")
    rows = []
    for label in ("before", "after"):
        for key, path in zip(keys, files):
            if key[:5] not in grids:
                continue
            grid = grids[key[:5]]
            reference, spread = grid.get("q100"), grid.get("change_quantiles") or 0.0
            if not reference or spread > 0.05:
                continue
            status, message = ENDINGS[(label, path.stem)]
            report = parse_report(out / label / f"{path.stem}_report.txt")
            fit = {"status": status, "stderr": message,
                   "q100": report.get("q100") if report.get("report") else None,
                   "warnings": report.get("warnings", [])}
            rows.append((label, key, ref.ending(fit, reference, spread), fit["q100"], reference))
    print("\nagainst the grid integrations (series whose grid settled within 5 %):")
    print("| build | skew | fits | " + " | ".join(kinds) + " |")
    print("|---|---|---|" + "---|" * len(kinds))
    for label in ("before", "after"):
        for sign, test in (("negative", lambda g: g < 0), ("0", lambda g: g == 0),
                           ("positive", lambda g: g > 0), ("all", lambda g: True)):
            chosen = [r for r in rows if r[0] == label and test(r[1][0])]
            counts = [sum(1 for r in chosen if r[2] == k) for k in kinds]
            print(f"| {label} | {sign} | {len(chosen)} | " + " | ".join(str(c) for c in counts)
                  + " |")
    with open(out / "integrated.csv", "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["build", "skew", "sd", "flows", "variant", "seed", "search", "ended",
                         "q100", "reference"])
        for label, key, ended, q, reference in rows:
            writer.writerow([label, *key, ended, q, reference])


# (build, data file's stem) -> (status, message) of each fit.
ENDINGS = {}


if __name__ == "__main__":
    sys.exit(main())
