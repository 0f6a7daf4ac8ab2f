#!/usr/bin/env python3
"""Fits series in many units: each series times the factors that make its
spread (largest gauged flow minus the smallest) each power of 10 from
--spreads, under every model, by Bayesian inference with both searches (B1
quasi-Newton, B2 global), each as a batch fit of the built program. Prints,
for each series, model and search, how far the mean of log10 of the 1-in-100
flood, converted back to the series' own unit, lies from the fit's at the
largest spread (the reference), in the reference's posterior standard
deviations, and the message any fit ended with; writes every outcome to
OUT/outcomes.csv.

Usage (from the repository's top folder, after a build):
    python3 tools/unit_fits.py [--bin build/bin] [--out build/unit-fits]
                               [--jobs 3] [--spreads -8,-7,...,4]
                               [--series backcreek,narrow,FILE.nvd]
                               [--models 1,2,3,4,5] [--table-only]

The series: the shipped examples (Back Creek, Santa Cruz, Orestimba) with
their censored records, Port Pirie's sea levels, the LH fixture's 30 flows,
and three made-up series of 50 flows ("gumbel50", the help's example
"gev50", and flows from 10.00 to 10.30, "narrow"; see made_up()); or any
data file named by its path. --table-only prints the table of an earlier
run.
"""
import argparse
import csv
import math
import sys
from pathlib import Path

from make_examples import data_file
from scaled_fits import run_fits, scaled_file

MODELS = {1: "LN", 2: "LP3", 3: "Gumbel", 4: "GEV", 5: "GP"}
SEARCHES = {1: "B1", 2: "B2"}
SPREADS = list(range(-8, 5))
FILES = {
    "backcreek": "data/Examples/backcreek.nvd",
    "santacruz": "data/Examples/santacruz.nvd",
    "orestimba": "data/Examples/orestimba.nvd",
    "portpirie": "tests/engine/data/portpirie.nvd",
    "lh30": "tests/engine/data/lh_fixture.nvd",
}


def gumbel_positions(n):
    """The standard Gumbel quantiles at Gringorten's plotting positions
    (i - 0.44)/(n + 0.12), i = 1..n, smallest first."""
    return [-math.log(-math.log((i - 0.44) / (n + 0.12))) for i in range(1, n + 1)]


def made_up():
    """The made-up series, each as its gauged flows, rounded to 2 decimals.
    gumbel50: 50 flows 40 + 20 y, y the standard Gumbel quantiles at the
    plotting positions (9.94 to 129.77); gev50, the help's example: the GEV
    quantiles 100 + 40 (1 - e^(-0.3 y))/(-0.3) of the same y, shape -0.3
    (a lower bound at -33.33; flows 51.61 to 479.24); narrow: the shape of
    gumbel50 spread from 10.00 to 10.30."""
    y = gumbel_positions(50)
    gumbel50 = [round(40 + 20 * v, 2) for v in y]
    gev50 = [round(100 + 40 * (1 - math.exp(0.3 * v)) / -0.3, 2) for v in y]
    narrow = [round(10 + 0.3 * (v - y[0]) / (y[-1] - y[0]), 2) for v in y]
    return {"gumbel50": gumbel50, "gev50": gev50, "narrow": narrow}


def gauged_flows(lines):
    """The gauged flows (censor flag 0) of a data file's records."""
    i = 6
    option = int(lines[i].split()[0])
    i += 1 + (1 + int(lines[i + 1].split()[0]) if option != 0 else 0)
    count = int(lines[i].split()[0])
    flows = []
    for record in lines[i + 1:i + 1 + count]:
        f = record.split()
        if f[-2] == "0":
            flows.append(float(f[0]))
    return flows


def series_lines(name):
    """The data file's records of a series, as written in its own unit: a
    name above, or the path of a data file (version 310, no error groups)."""
    if name.endswith(".nvd"):
        return Path(name).read_text().splitlines()
    if name in FILES:
        return Path(FILES[name]).read_text().splitlines()
    flows = made_up()[name]
    text = data_file(f"Unit fits: {name}", "Made-up flows", 4, 0.0,
                     [(1951 + i, q) for i, q in enumerate(flows)], [])
    return text.splitlines()


def hundred_year_row(report):
    """(flood, lower, upper, mean of log10 q, its standard deviation) of the
    1-in-100 row, None where the report holds no table; a field of asterisks
    is None."""
    if not report.exists():
        return None
    for line in report.read_text(errors="replace").splitlines():
        f = line.split()
        if len(f) == 6 and f[0] == "100.000":
            return tuple(None if "*" in v else float(v) for v in f[1:])
    return None


def fit_all(args, out):
    """Writes and fits every file; writes OUT/outcomes.csv."""
    bin_dir = Path(args.bin).resolve()
    spreads = [float(s) for s in args.spreads.split(",")]
    models = [int(m) for m in args.models.split(",")]
    tasks, keys = [], []
    for name in args.series.split(","):
        lines = series_lines(name)
        flows = gauged_flows(lines)
        spread = max(flows) - min(flows)
        for power in spreads:
            factor = 10.0**power / spread
            for model in models:
                for search in SEARCHES:
                    stem = f"{Path(name).stem}_s{power:g}_m{model}_{SEARCHES[search]}"
                    data = out / f"{stem}.nvd"
                    data.write_text(scaled_file(lines, factor, model, search, 1, 0))
                    tasks.append((data, out / f"{stem}_report.txt"))
                    keys.append((name, power, factor, max(flows) * factor, model, search))
    results = run_fits(bin_dir, out, tasks, args.jobs)
    with open(out / "outcomes.csv", "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["series", "spread_power", "factor", "largest", "model", "search",
                         "status", "message", "q100", "lower", "upper", "mean_log10",
                         "sd_log10"])
        for key, task, (status, message) in zip(keys, tasks, results):
            row = hundred_year_row(task[1])
            name, power, factor, largest, model, search = key
            writer.writerow([name, f"{power:g}", repr(factor), f"{largest:.6g}", model,
                             SEARCHES[search], status, message]
                            + ["" if v is None else v for v in (row or [None] * 5)])


def table(out):
    """One line per series, model and search: at each spread the posterior
    mean of log10 of the 1-in-100 flood, converted back to the series' own
    unit, less the reference's (the largest spread), in the reference's
    posterior standard deviations; and the number of the message the fit
    ended with, if any (a warning follows printed results)."""
    rows = list(csv.DictReader(open(out / "outcomes.csv")))
    spreads = sorted({float(r["spread_power"]) for r in rows})
    by_key = {(r["series"], float(r["spread_power"]), r["model"], r["search"]): r for r in rows}
    reference_power = max(spreads)
    messages = {}
    print("| series | model | search | " + " | ".join(f"1e{p:g}" for p in spreads) + " |")
    print("|---|---|---|" + "---|" * len(spreads))
    for series in dict.fromkeys(r["series"] for r in rows):
        for model in dict.fromkeys(r["model"] for r in rows):
            for search in SEARCHES.values():
                ref = by_key[(series, reference_power, model, search)]
                ref_ok = ref["status"] == "0" and ref["mean_log10"] and ref["sd_log10"]
                cells = []
                for power in spreads:
                    r = by_key[(series, power, model, search)]
                    cell = ""
                    if r["mean_log10"] and r["sd_log10"] and ref_ok:
                        level = float(r["mean_log10"]) - math.log10(float(r["factor"]))
                        ref_level = (float(ref["mean_log10"])
                                     - math.log10(float(ref["factor"])))
                        cell = f"{(level - ref_level) / float(ref['sd_log10']):+.2f}"
                    elif r["status"] == "0":
                        cell = "ok"
                    if r["status"] != "0":
                        number = messages.setdefault(r["message"], len(messages) + 1)
                        cell = f"{cell} ({number})".strip()
                    cells.append(cell)
                print(f"| {Path(series).stem} | {MODELS[int(model)]} | {search} | "
                      + " | ".join(cells)
                      + " |")
    print()
    for message, number in messages.items():
        print(f"({number}) {message}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--out", default="build/unit-fits")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--spreads", default=",".join(str(s) for s in SPREADS),
                        help="powers of 10 of the spread, the largest the reference")
    parser.add_argument("--series", default=",".join(list(FILES) + list(made_up())))
    parser.add_argument("--models", default="1,2,3,4,5")
    parser.add_argument("--table-only", action="store_true",
                        help="print the table of an earlier run's OUT/outcomes.csv")
    args = parser.parse_args()
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    if not args.table_only:
        fit_all(args, out)
    table(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
