#!/usr/bin/env python3
"""Fits the shipped examples in other units: every flow and threshold of each
data file under data/Examples times each factor, with each of the five models,
by Bayesian inference with both searches (1 quasi-Newton, 2 global) and by
LH-moments (the best shift), each as a batch fit of the built program. Prints a
table of the exit statuses and, for each non-zero status, the message the
program wrote to standard error; writes every outcome to OUT/outcomes.csv.

Usage (from the repository's top folder, after a build):
    python3 tools/scaled_fits.py [--bin build/bin] [--out build/scaled-fits]
                                 [--jobs 3] [--factors 0.001,0.01,...]

The zero-flow threshold is scaled too but held at the largest the data editor
takes (10), so that a scaled file still reaches the fit; a flow of 0 stays 0.
With more than one job each job runs in a copy of the program's run-time files
(the program, its libraries and Tools/), as every batch fit writes its sample
file to the Tools/ folder beside the program.
"""
import argparse
import concurrent.futures
import csv
import os
import shutil
import subprocess
import sys
from pathlib import Path

from make_examples import fmt_e, fmt_i

FACTORS = [1e-3, 1e-2, 0.1, 10, 100, 700, 1000, 3000, 1e4, 3e4]
MODELS = {1: "LN", 2: "LP3", 3: "Gumbel", 4: "GEV", 5: "GP"}
# (label, search method, inference method, LH shift)
METHODS = [("B1", 1, 1, 0), ("B2", 2, 1, 0), ("LH", 1, 2, -1)]
LARGEST_ZERO_THRESHOLD = 10.0


def scaled_file(lines, factor, model, search, inference, shift):
    """The data file's records with the flows and thresholds scaled and the
    model and methods set. The records follow the writer's layout (version 310)."""
    out = list(lines[:3])
    s = lines[3].split()
    zero = min(float(s[2]) * factor, LARGEST_ZERO_THRESHOLD)
    out.append(fmt_i(model, 5) + fmt_i(search, 5) + fmt_e(zero, 15, 7) + fmt_i(inference, 5)
               + fmt_i(shift, 5) + fmt_i(int(s[5]), 5) + fmt_e(float(s[6]), 15, 7))
    out += lines[4:6]
    i = 6
    option = int(lines[i].split()[0])
    out.append(lines[i])
    i += 1
    if option != 0:
        groups = int(lines[i].split()[0])
        out.append(lines[i])
        i += 1
        for _ in range(groups):
            f = lines[i].split()
            if option == 2:
                out.append(fmt_e(float(f[0]), 14, 7) + fmt_e(float(f[1]) * factor, 14, 7))
            else:
                out.append(lines[i])
            i += 1
    count = int(lines[i].split()[0])
    out.append(lines[i])
    i += 1
    for _ in range(count):
        f = lines[i].split()
        out.append(fmt_e(float(f[0]) * factor, 14, 7) + "".join(fmt_i(int(v), 5) for v in f[1:]))
        i += 1
    f = lines[i].split()
    censored = int(f[0])
    outlier = float(f[5])
    if outlier > 0:
        outlier *= factor
    out.append(lines[i][:31] + fmt_e(outlier, 14, 6))
    i += 1
    for _ in range(censored):
        f = lines[i].split()
        out.append(fmt_e(float(f[0]) * factor, 14, 7) + "".join(fmt_i(int(v), 12) for v in f[1:]))
        i += 1
    out += lines[i:]
    return "\n".join(out) + "\n"


def run_time_copy(bin_dir, folder):
    folder.mkdir(parents=True, exist_ok=True)
    for name in ["VombraNivra", "libpellix.so", "libplatform_gtk.so"]:
        if (bin_dir / name).exists():
            shutil.copy2(bin_dir / name, folder / name)
    if not (folder / "Tools").exists():
        shutil.copytree(bin_dir / "Tools", folder / "Tools")
    return folder


def fit(task):
    program_dir, data, report = task
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    try:
        done = subprocess.run(["./VombraNivra", str(data), str(report)], cwd=program_dir, env=env,
                              capture_output=True, text=True, timeout=1800)
        status, err = done.returncode, done.stderr
    except subprocess.TimeoutExpired:
        status, err = "timeout", ""
    lines = [l.strip() for l in err.splitlines() if l.strip()]
    return status, " / ".join(lines)


def run_fits(bin_dir, out, tasks, jobs):
    """Runs each (data file, report file) of tasks as a batch fit; returns
    (status, standard error's lines joined) per task, in order. With more than
    one job each job runs in a copy of the run-time files under out."""
    jobs = max(1, jobs)
    folders = [bin_dir] if jobs == 1 else [run_time_copy(bin_dir, out / f"program-{j}")
                                           for j in range(jobs)]
    # Each folder runs one fit at a time.
    results = [None] * len(tasks)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        free = list(folders)
        pending = {}
        index = 0
        while index < len(tasks) or pending:
            while free and index < len(tasks):
                folder = free.pop()
                data, report = tasks[index]
                pending[pool.submit(fit, (folder, data, report))] = (index, folder)
                index += 1
            finished, _ = concurrent.futures.wait(pending, return_when="FIRST_COMPLETED")
            for future in finished:
                i, folder = pending.pop(future)
                results[i] = future.result()
                free.append(folder)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--out", default="build/scaled-fits")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--factors", default=",".join(repr(f) for f in FACTORS))
    parser.add_argument("--examples", default="data/Examples")
    args = parser.parse_args()
    bin_dir = Path(args.bin).resolve()
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    factors = [float(f) for f in args.factors.split(",")]
    examples = sorted(Path(args.examples).glob("*.nvd"))

    tasks, keys = [], []
    for example in examples:
        lines = example.read_text().splitlines()
        for factor in factors:
            for model in MODELS:
                for label, search, inference, shift in METHODS:
                    name = f"{example.stem}_x{factor:g}_m{model}_{label}"
                    data = out / f"{name}.nvd"
                    data.write_text(scaled_file(lines, factor, model, search, inference, shift))
                    tasks.append((data, out / f"{name}_report.txt"))
                    keys.append((example.stem, factor, model, label))

    results = run_fits(bin_dir, out, tasks, args.jobs)

    with open(out / "outcomes.csv", "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["file", "factor", "model", "method", "status", "message"])
        for key, (status, message) in zip(keys, results):
            writer.writerow([key[0], f"{key[1]:g}", key[2], key[3], status, message])

    # The table: one row per file and factor, one column per model and method.
    columns = [(m, label) for m in MODELS for label, *_ in METHODS]
    print("| file | factor | " + " | ".join(f"{MODELS[m]} {l}" for m, l in columns) + " |")
    print("|---|---|" + "---|" * len(columns))
    messages = {}
    outcome = {k: r for k, r in zip(keys, results)}
    for example in examples:
        for factor in factors:
            cells = []
            for m, label in columns:
                status, message = outcome[(example.stem, factor, m, label)]
                if status == 0:
                    cells.append("0")
                else:
                    number = messages.setdefault(message, len(messages) + 1)
                    cells.append(f"{status} ({number})")
            print(f"| {example.stem} | {factor:g} | " + " | ".join(cells) + " |")
    print()
    for message, number in messages.items():
        print(f"({number}) {message}")
    stops = sum(1 for s, _ in results if s not in (0, 1))
    print(f"\n{len(results)} fits, {sum(1 for s, _ in results if s == 0)} with status 0, "
          f"{stops} with a status other than 0 or 1.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
