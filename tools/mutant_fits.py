#!/usr/bin/env python3
"""Fits mutants of the data files the tests and examples keep: each file with
one flow multiplied or divided by a large factor, negated or set to 0, or with
every flow negated or scaled, fitted as the file asks (its model and methods;
a negated series also as a GEV) as a batch fit of the built program. Prints how many fits ended with each exit
status and, for every status other than 0 and 1, the mutant and the message
the program wrote to standard error; writes every outcome to OUT/outcomes.csv.

Usage (from the repository's top folder, after a build):
    python3 tools/mutant_fits.py [--bin build/bin] [--out build/mutant-fits]
                                 [--jobs 3] [--against OLD/outcomes.csv]

The files are those of version 310 under tests/engine/data, data/Examples,
tests/fuzz/seeds and tests/fuzz/corpus/whole_fit, each content once. A file
with n flows gives MUTANTS_PER_FILE mutants: the one-flow mutations at the
largest flow, the smallest and one drawn with the file's own fixed seed, and
the whole-series ones. A scaled series scales its thresholds with it (as
tools/scaled_fits.py does, the zero-flow threshold held at the largest the
data editor takes); a negated one keeps them. With --against, the
fits whose status differs from that campaign's are listed too.
"""
import argparse
import csv
import hashlib
import random
import re
import sys
from collections import Counter
from pathlib import Path

from make_examples import fmt_e, fmt_i
from scaled_fits import LARGEST_ZERO_THRESHOLD, run_fits

FOLDERS = ["tests/engine/data", "data/Examples", "tests/fuzz/seeds", "tests/fuzz/corpus/whole_fit"]
# One flow: (label, what it becomes).
ONE_FLOW = [("x1e3", lambda q: q * 1e3), ("x2.29e5", lambda q: q * 2.29e5),
            ("x1e7", lambda q: q * 1e7), ("div1e3", lambda q: q / 1e3),
            ("neg", lambda q: -q), ("zero", lambda q: 0.0)]
# Every flow: (label, what each becomes, factor on the thresholds, the model
# fitted or None for the file's own). The GEV takes flows of either sign.
GEV = 4
ALL_FLOWS = [("all_neg", lambda q: -q, 1.0, None), ("all_neg_gev", lambda q: -q, 1.0, GEV),
             ("all_x1e-4", lambda q: q * 1e-4, 1e-4, None),
             ("all_x1e4", lambda q: q * 1e4, 1e4, None)]
MUTANTS_PER_FILE = 3 * len(ONE_FLOW) + len(ALL_FLOWS)


def layout(lines):
    """Indices of the flow records and of the records of the flows' own
    thresholds: the rated lower bounds of the rating-error groups (option 2)
    and the censoring thresholds (version 310)."""
    i = 6
    option = int(lines[i].split()[0])
    i += 1
    bounds = []
    if option != 0:
        groups = int(lines[i].split()[0])
        if option == 2:
            bounds = list(range(i + 1, i + 1 + groups))
        i += 1 + groups
    count = int(lines[i].split()[0])
    flows = list(range(i + 1, i + 1 + count))
    i += 1 + count
    censored = int(lines[i].split()[0])
    return flows, bounds, list(range(i + 1, i + 1 + censored))


# A record's first value: what the reader takes up to a blank, comma or slash.
FIRST_VALUE = re.compile(r"^\s*([^\s,/]+)")


def first_value(line):
    return float(FIRST_VALUE.match(line).group(1))


def with_first_value(line, value, width):
    """The record with its first value written again, the rest as it was."""
    end = FIRST_VALUE.match(line).end()
    return fmt_e(value, width, 7) + line[end:]


def mutated(lines, bounds, censored, change, threshold_factor=1.0, model=None):
    """The records with each flow record changed by change (a dict of index to
    function), the thresholds scaled by threshold_factor and the model set."""
    out = list(lines)
    if model is not None:
        out[3] = fmt_i(model, 5) + lines[3][5:]
    for i, f in change.items():
        out[i] = with_first_value(lines[i], f(first_value(lines[i])), 14)
    if threshold_factor != 1.0:
        s = lines[3].split()
        zero = min(float(s[2]) * threshold_factor, LARGEST_ZERO_THRESHOLD)
        out[3] = lines[3][:10] + fmt_e(zero, 15, 7) + lines[3][25:]
        for i in bounds:
            cv, lower = lines[i].split()[:2]
            out[i] = fmt_e(float(cv), 14, 7) + fmt_e(float(lower) * threshold_factor, 14, 7)
        for i in censored:
            out[i] = with_first_value(lines[i], first_value(lines[i]) * threshold_factor, 14)
    return "\n".join(out) + "\n"


def mutants(path):
    """(label, text) of each mutant of the data file, or none when it is not
    of version 310 or its flows cannot be read."""
    lines = path.read_text(errors="surrogateescape").splitlines()
    if not lines or lines[0][15:20] != "  310":
        return []
    try:
        flows, bounds, censored = layout(lines)
        values = [first_value(lines[i]) for i in flows]
        for i in bounds:
            float(lines[i].split()[1])
        for i in censored:
            first_value(lines[i])
        float(lines[3].split()[2])
    except (IndexError, ValueError, AttributeError):
        return []
    if not flows:
        return []
    order = sorted(range(len(flows)), key=lambda k: values[k])
    rng = random.Random(int(hashlib.sha256(path.name.encode()).hexdigest()[:8], 16))
    at = {"largest": order[-1], "smallest": order[0], "drawn": rng.randrange(len(flows))}
    out = []
    for where, k in at.items():
        for label, f in ONE_FLOW:
            out.append((f"{where}_{label}", mutated(lines, bounds, censored, {flows[k]: f})))
    for label, f, factor, model in ALL_FLOWS:
        out.append((label, mutated(lines, bounds, censored, {i: f for i in flows}, factor, model)))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--out", default="build/mutant-fits")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--against", help="outcomes.csv of an earlier campaign")
    args = parser.parse_args()
    bin_dir = Path(args.bin).resolve()
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)

    seen, files = set(), []
    for folder in FOLDERS:
        for path in sorted(Path(folder).glob("*.nvd")):
            digest = hashlib.sha256(path.read_bytes()).hexdigest()
            if digest not in seen:
                seen.add(digest)
                files.append(path)
    tasks, keys = [], []
    for path in files:
        for label, text in mutants(path):
            name = f"{path.stem}__{label}"
            data = out / f"{name}.nvd"
            data.write_text(text, errors="surrogateescape")
            tasks.append((data, out / f"{name}_report.txt"))
            keys.append(name)

    results = run_fits(bin_dir, out, tasks, args.jobs)

    with open(out / "outcomes.csv", "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["mutant", "status", "message"])
        for key, (status, message) in zip(keys, results):
            writer.writerow([key, status, message])

    counts = Counter(str(s) for s, _ in results)
    print(f"{len(results)} mutants of {len(files)} files\n")
    print("| exit status | fits |\n|---|---|")
    for status, number in sorted(counts.items()):
        print(f"| {status} | {number} |")
    stops = [(k, s, m) for k, (s, m) in zip(keys, results) if s not in (0, 1)]
    if stops:
        print("\nStatuses other than 0 and 1:")
        for key, status, message in stops:
            print(f"  {key}: {status}: {message}")
    if args.against:
        with open(args.against, newline="") as f:
            before = {row["mutant"]: row["status"] for row in csv.DictReader(f)}
        changed = [(k, before[k], str(s)) for k, (s, _) in zip(keys, results)
                   if k in before and before[k] != str(s)]
        print(f"\n{len(changed)} statuses differ from {args.against}:")
        for key, old, new in changed:
            print(f"  {key}: {old} -> {new}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
