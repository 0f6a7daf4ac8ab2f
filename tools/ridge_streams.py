#!/usr/bin/python3
"""Measures a build's Bayesian fits of hard log-Pearson III ridge stand-ins
(tools/ridge_standins/) over many random streams against their references:
series with 15-35 % of the flows at or below a positive zero-flow threshold,
whose posterior of (m, ln s, g) runs along a long curved ridge that the data
leave free, so that the 1-in-100 flood at the posterior mean depends on how
far the sample reaches along it.

Each file is fitted as `fit_outputs --one FILE 1 0 SAMPLES SEED 1` for SEED
1..STREAMS, one process each, JOBS at a time (niced), from a copy of the
build's bin folder (VombraNivra, libpellix.so, fit_outputs) in OUT. Printed
per file: the reference; per stream the errors of the 1-in-100 flood at the
posterior mean and of its 5 % and 95 % limits, whether it warned (status not
0 or a WARNING in the report) and its user CPU seconds; over the unwarned
streams the mean |error| and the mean signed error of the flood at the mean
with the standard error of that mean; the spread (sd) of the flood at the
mean over the streams against the median of the fit's own error of it (the
"result errors" line's first value, where the build prints it, and the
"sampling errors ... mean" value); the silent runs more than 10 % off at the
mean or 5 % at a limit; the median user CPU seconds per fit. With --before
BIN2 both builds run and their CPU is paired per stream (median and largest
ratio BIN / BIN2).

Usage (after a build; SciPy of Debian 12):
    /usr/bin/python3 tools/ridge_streams.py --bin build/bin [--before OTHER/bin]
        [--out build/ridge-streams] [--samples 20000] [--streams 24] [--jobs 4]
        [--only PATTERN]
    /usr/bin/python3 tools/ridge_streams.py --write    # the data files again
    /usr/bin/python3 tools/ridge_streams.py --references [--only PATTERN] [--jobs 4]
--references integrates each stand-in's posterior (tools/reference/posterior_grid.py,
p0 integrated out at each point where it does not factorise) on grids of
100^3 and 140^3 points, and of 200^3 where those differ by more than 1 %,
checks it by importance sampling with 2 million draws, and writes
tools/ridge_standins/NAME.ref.json.
The stand-ins, how each was drawn and its reference are in STANDINS below and
tools/ridge_standins/README.md.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

import numpy as np

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(TOOLS / "reference"))
import posterior_grid  # noqa: E402
from campaign_common import data_file, gauged, lp3_draws, lp3_quantile, parse_report, rounded  # noqa: E402

FOLDER = TOOLS / "ridge_standins"
OFF_MEAN, OFF_LIMIT = 0.10, 0.05

# name: (seed, flows in all, m, s, g of ln flow, gauged flows at or below the
# threshold, return periods of the historical floods, search method),
# reference of the 1-in-100 row (flood at the posterior mean, 5 %, 95 %) from
# NAME.ref.json (None: read from there); its checks in the README.
STANDINS = {
    "ridge_a_7016": ((7016, 126, 7.96, 0.379, 0.16, 22, [120, 300], 2),
                    (5808.6, 6487.9, 8300.6)),
    "ridge_b_6021": ((6021, 158, 7.49, 0.401, 0.29, 34, [], 1),
                    (3740.7, 4202.5, 5626.1)),
    "ridge_b_6017": ((6017, 158, 6.03, 0.504, 0.36, 34, [], 1),
                    (899.08, 1170.6, 1557.6)),
    "ridge_floods3_7014": ((7014, 150, 7.35, 0.396, 0.39, 25, [60, 150, 400], 1),
                    (3683.6, 3886.6, 5085.6)),
    "ridge_a_7044": ((7044, 126, 8.61, 0.463, 0.37, 22, [120, 300], 2),
                    (14950, 16966, 26115)),
    "ridge_c_7030": ((7030, 133, 5.93, 0.356, 0.2, 35, [150], 2),
                    (703.57, 774.51, 1001.5)),
}


def standin(seed, n, m, s, g, below, floods, search):
    """Log-Pearson III: n flows in all, of them one historical flood per
    return period in floods (the LP3 quantile, gauged 10, 25, ... years
    before the record, with a censored record of the other historical years
    below 0.9 times the smallest flood) and n - len(floods) gauged flows drawn
    with the seed, the threshold just above the below-th smallest of them."""
    rng = np.random.default_rng(seed)
    count = n - len(floods)
    q = np.sort(lp3_draws(rng, count, m, s, g))
    zero = float(f"{q[below - 1] * 1.0001:.4g}")
    q = rounded(q)
    rng.shuffle(q)
    first = 2020 - count
    flows = gauged(q, first)
    censored = []
    if floods:
        heights = [float(f"{lp3_quantile(1 - 1 / y, m, s, g):.4g}") for y in floods]
        flows += [(h, 0, first - 10 - 15 * k, 1) for k, h in enumerate(heights)]
        censored = [(float(f"{0.9 * min(heights):.3g}"), 0, 40 + 19 * len(floods), 1)]
    return data_file(f"LP3 ridge stand-in, seed {seed}",
                     f"m {m} s {s} g {g}, {n} flows, {below} below, floods {floods}",
                     2, search, zero, flows, censored)


def write_files():
    FOLDER.mkdir(exist_ok=True)
    for name, (draw, _) in STANDINS.items():
        (FOLDER / f"{name}.nvd").write_text(standin(*draw))
        print(f"wrote {FOLDER / name}.nvd")


def reference(name):
    """The grid integration at 140 (and 200) points per axis and its check
    by importance sampling, kept in NAME.ref.json."""
    path = FOLDER / f"{name}.nvd"
    data = posterior_grid.read_nvd(path)
    log = []
    for cells in (140, 200):
        result = posterior_grid.integrate_posterior(data, 2, log=log.append, cells=cells,
                                                    mix_p0=True)
        if result["change_quantiles"] <= 0.01:
            break
    result["mc"] = posterior_grid.monte_carlo(data, 2, result, 2_000_000)
    result["log"] = log
    (FOLDER / f"{name}.ref.json").write_text(json.dumps(result, indent=1))
    return name, result


def write_references(names, jobs):
    os.nice(5)
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        for name, r in pool.map(reference, names):
            mc = r["mc"]["q100"]
            print(f"{name}: grid {r['n']}^{r['dim']}, change {100 * r['change_quantiles']:.2f} %: "
                  f"1 in 100 at the mean {r['q100'][0]:.5g} ({r['q100'][1]:.5g}, "
                  f"{r['q100'][2]:.5g}); importance sampling (effective size "
                  f"{r['mc']['ess']:.0f}) " + ", ".join(
                      f"{100 * (a / b - 1):+.2f} %" for a, b in zip(mc, r["q100"])), flush=True)


# ------------------------------------------------------------------- fits

def copy_bin(source, to):
    to.mkdir(parents=True, exist_ok=True)
    for name in ("VombraNivra", "libpellix.so", "fit_outputs"):
        # a new file renamed over the old one: a fit may still run the old
        shutil.copy2(Path(source) / name, to / f"{name}.new")
        os.replace(to / f"{name}.new", to / name)
    return to / "fit_outputs"


def fit(program, folder, data, samples, seed):
    """One stream: status, the 1-in-100 row (flood at the mean, limits), the
    fit's own errors of the flood at the mean, warnings and user CPU s."""
    folder.mkdir(parents=True, exist_ok=True)
    stamp = [str(program.resolve()), samples, seed, (program.parent / "libpellix.so").stat().st_mtime,
             data.read_text()]
    kept = folder / "run.json"
    if kept.exists():
        run = json.loads(kept.read_text())
        if run.pop("stamp") == stamp:
            return run
    for old in ("report.txt", "samples.txt"):
        (folder / old).unlink(missing_ok=True)
    shutil.copy2(data, folder / data.name)
    proc = subprocess.run(["nice", "-n", "5", "/usr/bin/time", "-f", "USER_S %U", str(program),
                           "--one", data.name, "1", "0", str(samples), str(seed), "1"],
                          cwd=folder, capture_output=True, text=True)
    (folder / "console.txt").write_text(proc.stdout + proc.stderr)

    def line(pattern):
        return re.search(pattern, proc.stdout, re.M)

    status = line(r"^status (-?\d+)")
    values = line(r"^sampling values (\S+) (\S+) (\S+)")
    errors = line(r"^sampling errors ess \S+ tail \S+ limit \S+ mean (\S+)")
    result = line(r"^result errors (\S+)")
    cpu = re.search(r"USER_S (\S+)", proc.stderr)
    report = parse_report(folder / "report.txt")
    run = {"status": int(status.group(1)) if status else None,
            "row": [float(v) for v in values.groups()] if values else None,
            "own_mean": float(errors.group(1)) if errors else None,
            "own_result": float(result.group(1)) if result else None,
            "warnings": report.get("warnings", []),
            "cpu": float(cpu.group(1)) if cpu else None}
    kept.write_text(json.dumps({**run, "stamp": stamp}))
    return run


def warned(run):
    return run["status"] != 0 or bool(run["warnings"]) or run["row"] is None


def run_build(program, out, files, samples, streams, jobs):
    tasks = [(name, seed) for name in files for seed in range(1, streams + 1)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        runs = pool.map(lambda t: fit(program, out / t[0] / f"s{t[1]}", FOLDER / f"{t[0]}.nvd",
                                      samples, t[1]), tasks)
        table = {name: [] for name in files}
        for (name, _), run in zip(tasks, runs):
            table[name].append(run)
    return table


# ---------------------------------------------------------------- printing

def pct(v):
    return "    -  " if v is None else f"{100 * v:+6.1f}%"


def summarise(name, label, runs, reference):
    """Prints one build's streams of one file; returns its summary row."""
    ref = reference
    print(f"\n{name}, {label}: reference {ref[0]:.5g} ({ref[1]:.5g}, {ref[2]:.5g})")
    print("  stream  at mean   5 %     95 %   status warned  CPU s")
    errs = []
    for seed, r in enumerate(runs, start=1):
        e = [v / x - 1 for v, x in zip(r["row"], ref)] if r["row"] else [None] * 3
        errs.append(e)
        print(f"  {seed:6d} {pct(e[0])} {pct(e[1])} {pct(e[2])} {str(r['status']):>6} "
              f"{'yes' if warned(r) else 'no':>6} {r['cpu'] if r['cpu'] is not None else '-':>6}")
    quiet = [e for r, e in zip(runs, errs) if not warned(r)]
    shown = [str(k) for k, r in enumerate(runs, start=1) if warned(r)]
    print(f"  warned streams: {', '.join(shown) if shown else 'none'}")
    row = {"name": name, "label": label, "warned": len(shown), "unwarned": len(quiet)}
    if quiet:
        at_mean = np.array([e[0] for e in quiet])
        se = at_mean.std(ddof=1) / np.sqrt(len(at_mean)) if len(at_mean) > 1 else float("nan")
        row.update(abs=float(np.abs(at_mean).mean()), signed=float(at_mean.mean()), se=float(se))
        print(f"  unwarned {len(quiet)}: mean |error| {100 * row['abs']:.1f} %, mean signed error "
              f"{100 * row['signed']:+.1f} % +- {100 * se:.1f} % (standard error)")
    values = [r["row"][0] for r in runs if r["row"]]
    own_result = [r["own_result"] for r in runs if r["own_result"] is not None]
    own_mean = [r["own_mean"] for r in runs if r["own_mean"] is not None]
    if len(values) > 1:
        spread = float(np.std(values, ddof=1) / np.mean(values))
        def median(values):
            return f"{100 * statistics.median(values):.1f} %" if values else "-"

        print(f"  spread of the flood at the mean over streams: sd {100 * spread:.1f} %; median own "
              f"error: result errors {median(own_result)}, sampling errors mean {median(own_mean)}")
        row["spread"] = spread
    row["silent_off"] = sum(1 for r, e in zip(runs, errs) if not warned(r) and (
        abs(e[0]) > OFF_MEAN or abs(e[1]) > OFF_LIMIT or abs(e[2]) > OFF_LIMIT))
    cpu = [r["cpu"] for r in runs if r["cpu"] is not None]
    row["cpu"] = statistics.median(cpu) if cpu else None
    print(f"  silent runs more than {100 * OFF_MEAN:.0f} % off at the mean or "
          f"{100 * OFF_LIMIT:.0f} % at a limit: {row['silent_off']}; median user CPU "
          f"{row['cpu'] if row['cpu'] is not None else float('nan'):.2f} s")
    return row


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin")
    parser.add_argument("--before")
    parser.add_argument("--name", default="this build", help="what to call BIN's build")
    parser.add_argument("--out", default=str(TOOLS.parent / "build" / "ridge-streams"))
    parser.add_argument("--samples", type=int, default=20000)
    parser.add_argument("--streams", type=int, default=24)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--only")
    parser.add_argument("--write", action="store_true", help="write the data files and stop")
    parser.add_argument("--references", action="store_true",
                        help="integrate the stand-ins' posteriors and stop")
    args = parser.parse_args()
    files = [n for n in STANDINS if not args.only or re.search(args.only, n)]
    if args.write:
        write_files()
        return 0
    if args.references:
        write_references(files, args.jobs)
        return 0
    if not args.bin:
        parser.error("--bin is needed")
    out = Path(args.out).resolve()
    builds = [(args.name, args.bin)] + ([("before", args.before)] if args.before else [])
    tables = {}
    for label, source in builds:
        # each build's fits in a folder of its own, named by its library's contents
        tag = "build-" + hashlib.sha1((Path(source) / "libpellix.so").read_bytes()).hexdigest()[:10]
        program = copy_bin(source, out / f"{tag}-copy")
        tables[label] = run_build(program, out / tag, files, args.samples, args.streams,
                                  args.jobs)
    print(f"{len(files)} files, {args.streams} streams, {args.samples} samples; {args.name} "
          f"{args.bin}" + (f", before {args.before}" if args.before else ""))
    rows = []
    for name in files:
        ref = STANDINS[name][1] or json.loads((FOLDER / f"{name}.ref.json").read_text())["q100"]
        for label in tables:
            rows.append(summarise(name, label, tables[label][name], ref))
        if args.before:
            ratios = [a["cpu"] / b["cpu"] for a, b in zip(tables[args.name][name],
                                                          tables["before"][name])
                      if a["cpu"] and b["cpu"]]
            if ratios:
                print(f"  CPU {args.name} / before, paired per stream: median "
                      f"{statistics.median(ratios):.2f}, largest {max(ratios):.2f}")
    print("\n| file | build | unwarned | mean abs error | mean signed error | sd over streams "
          "| silent off | warned | median CPU s |")
    print("|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        print(f"| {r['name']} | {r['label']} | {r['unwarned']} | "
              + (f"{100 * r['abs']:.1f} % | {100 * r['signed']:+.1f} +- {100 * r['se']:.1f} % | "
                 if "abs" in r else "- | - | ")
              + (f"{100 * r['spread']:.1f} % | " if "spread" in r else "- | ")
              + f"{r['silent_off']} | {r['warned']} | "
              + (f"{r['cpu']:.2f} |" if r["cpu"] is not None else "- |"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
