#!/usr/bin/env python3
"""Fits data at the edges of what the program accepts, each as a batch fit of
the built program: flows with a spread of a few units in the seventh digit,
many ties, zeros beside a far outlier, and the shipped examples, each shape
at scales from 1e-12 to 1e12, under every model, by Bayesian inference with
both searches (B1 quasi-Newton, B2 global) and by LH moments (the best shift,
and shift 0 for the GEV). Each made-up shape comes plain, with a censored
record above its flows, and with rating errors. Prints how many files it
tried and how they ended: results, messages by text, and stops (a fatal "f-"
text, a floating-point stop, any other status); writes every outcome to
OUT/outcomes.csv.

Usage (from the repository's top folder, after a build):
    python3 tools/edge_fits.py [--bin build/bin] [--out build/edge-fits]
                               [--jobs 3] [--scales 1e-12,1e-6,...]

The data files keep seven significant digits, as the program writes them: a
spread below that is a tie. A scale above what the report prints (flows up
to 999999999.99) is refused by the data editor's checks, and counted so.
"""
import argparse
import collections
import csv
import random
import re
import sys
from pathlib import Path

from make_examples import data_file
from scaled_fits import run_fits, scaled_file

SCALES = [1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12]
MODELS = {1: "LN", 2: "LP3", 3: "Gumbel", 4: "GEV", 5: "GP"}
# (label, search, inference, LH shift, models)
METHODS = [("B1", 1, 1, 0, MODELS),
           ("B2", 2, 1, 0, MODELS),
           ("LH", 1, 2, -1, MODELS),
           ("LH0", 1, 2, 0, {4: "GEV"})]
# What a made-up shape comes with: nothing; a censored record of 20 years
# before the gauged ones, its threshold above every flow; rating errors of CV 0.1.
VARIANTS = ["plain", "censored", "rated"]


def shape_file(name, flows, variant, scale, model, search, inference, shift):
    flows = [q * scale for q in flows]
    censored = [(1.5 * max(flows), 1901, 1920)] if variant == "censored" and max(flows) > 0 else []
    return data_file(f"Edge fit: {name.replace('_', ' ')} ({variant})", f"Flows times {scale:g}",
                     model, 0.0, [(2001 + i, q) for i, q in enumerate(flows)], censored, search,
                     inference, shift, 0.1 if variant == "rated" else None)


def shapes():
    """Name and gauged flows (of about 1 before scaling) of each shape."""
    rng = random.Random(45)
    seventh = [1 + j * 1e-6 for j in range(10)]
    return {
        # A spread of a few units in the seventh digit.
        "five_in_seventh_digit": [1.000000, 1.000003, 1.000001, 1.000002, 1.000000],
        "ten_in_seventh_digit": seventh,
        "twenty_in_sixth_digit": [1 + rng.randrange(10) * 1e-5 for _ in range(20)],
        "thirty_lognormal_cv_1e-6": [rng.lognormvariate(0, 1e-6) for _ in range(30)],
        "thirty_lognormal_cv_1e-4": [rng.lognormvariate(0, 1e-4) for _ in range(30)],
        # Ties.
        "thirty_in_five_values": [1 + (i % 5) * 0.1 for i in range(30)],
        "two_values": [1.0] * 10 + [2.0] * 10,
        "nineteen_equal_one_above": [1.0] * 19 + [1.5],
        "nineteen_equal_one_below": [1.0] * 19 + [0.5],
        "all_but_largest_equal": [0.3] * 9 + [7.0],
        "tied_top_half": [1.0] * 10 + [0.5 + 0.04 * i for i in range(10)],
        # Zeros with an outlier.
        "zeros_one_flow_34": [0.0] * 34 + [1.0],
        "zeros_one_flow_7": [0.0] * 7 + [1.0],
        "zeros_two_flows": [0.0] * 10 + [1.0, 0.8],
        "zeros_small_and_far_outlier": [0.0] * 20 + [1e-6 * (1 + i) for i in range(5)] + [1.0],
        "zeros_and_spread": [0.0] * 10 + [0.1 * (1 + i) for i in range(10)],
        "one_far_outlier": [1 + 0.01 * i for i in range(29)] + [1e6],
        "one_far_low": [1e6 * (1 + 0.01 * i) for i in range(29)] + [1.0],
        "lognormal_thirty": [rng.lognormvariate(0, 1) for _ in range(30)],
    }


def outcome(status, message):
    """(kind, text): a result (some of whose values may be too wide for the
    report, which a batch fit says with status 1), a message, or a stop."""
    text = re.sub(r'"[^"]*\.nvd"', '"NAME"', message)
    text = re.sub(r"record \d+ \(gauged value \d+\)", "record N (gauged value I)", text)
    text = re.sub(r"from \S+ to \S+,", "from X to Y,", text)
    if status == 0:
        return "result", ""
    if status == 1 and "printed as asterisks" in text:
        return "result, too wide", text
    if status == 1 and "f-" not in text[:3] and "stopped" not in text:
        return "message", text
    if status == 70:
        return "floating-point stop", text
    if status == 1:
        return "fatal stop", text
    return f"status {status}", text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--out", default="build/edge-fits")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--scales", default=",".join(repr(f) for f in SCALES))
    parser.add_argument("--examples", default="data/Examples")
    args = parser.parse_args()
    bin_dir = Path(args.bin).resolve()
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    scales = [float(f) for f in args.scales.split(",")]
    examples = sorted(Path(args.examples).glob("*.nvd"))

    tasks, keys = [], []
    for scale in scales:
        for label, search, inference, shift, models in METHODS:
            for model in models:
                files = {}
                for name, flows in shapes().items():
                    for variant in VARIANTS:
                        files[f"{name}_{variant}"] = shape_file(name, flows, variant, scale, model,
                                                                search, inference, shift)
                for example in examples:
                    lines = example.read_text().splitlines()
                    files[example.stem] = scaled_file(lines, scale, model, search, inference, shift)
                for name, text in files.items():
                    stem = f"{name}_x{scale:g}_m{model}_{label}"
                    (out / f"{stem}.nvd").write_text(text)
                    tasks.append((out / f"{stem}.nvd", out / f"{stem}_report.txt"))
                    keys.append((name, scale, model, label))

    results = run_fits(bin_dir, out, tasks, args.jobs)
    ended = [outcome(status, message) for status, message in results]
    with open(out / "outcomes.csv", "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["shape", "scale", "model", "method", "status", "outcome", "message"])
        for key, (status, message), (kind, _) in zip(keys, results, ended):
            writer.writerow([key[0], f"{key[1]:g}", MODELS[key[2]], key[3], status, kind, message])

    kinds = ["result", "result, too wide", "message", "fatal stop", "floating-point stop"]
    kinds += sorted({k for k, _ in ended} - set(kinds))
    per_scale = len(shapes()) * len(VARIANTS) + len(examples)
    runs = sum(len(models) for *_, models in METHODS)
    print(f"{len(tasks)} files: {len(shapes())} made-up shapes x {len(VARIANTS)} variants and "
          f"{len(examples)} examples ({per_scale}), x {len(scales)} scales, x {runs} models and "
          f"methods\n")
    print("| model, method | " + " | ".join(kinds) + " |")
    print("|---|" + "---|" * len(kinds))
    for label, *_, models in METHODS:
        for model in models:
            count = collections.Counter(k for key, (k, _) in zip(keys, ended)
                                        if key[2] == model and key[3] == label)
            print(f"| {MODELS[model]} {label} | " + " | ".join(str(count[k]) for k in kinds) + " |")
    total = collections.Counter(k for k, _ in ended)
    print("| all | " + " | ".join(str(total[k]) for k in kinds) + " |\n")
    texts = collections.Counter((k, t) for k, t in ended if not k.startswith("result"))
    for (kind, text), count in sorted(texts.items(), key=lambda item: (item[0][0], -item[1])):
        print(f"{count:5d} {kind}: {text}")
    for key, (kind, _) in zip(keys, ended):
        if kind not in ("result", "message"):
            print(f"{kind}: {key[0]} x{key[1]:g} {MODELS[key[2]]} {key[3]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
