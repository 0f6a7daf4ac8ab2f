#!/usr/bin/python3
"""Follows the thin-sample warning's advice: fits each series at the program's
20000 parameter samples and, wherever the run's message advises another count
("Fit again with M parameter samples"), fits it again with M, and so on until
the warning goes, the fit fails or no count is advised. The series: those of
tools/thin_sample_fits.py (both searches), the shipped examples in the units
of tools/scaled_fits.py and their own, and the engine's data files of
tests/engine/data, each under the five models by both searches, and the fuzz
seeds of tests/fuzz/seeds by both searches. Every fit runs with the engine of
BIN (its fit_outputs --one, one thread, the Monte Carlo errors printed) in a
folder of its own.

Writes OUT/results.csv (one row per fit) and prints the fits that warned of a
thin sample at 20000 samples: the effective sample size, the weights' tail
shape and the 1-in-100 limits' Monte Carlo error as the warning takes it
(relative to the limit), the advice, and how each fit after it ended (the
errors of each in OUT/results.csv); then the range of those errors among the
fits the advice mended (no warning at the end), among those it did not, and
among those advised no count.

Usage (from the repository's top folder, after a build; SciPy 1.10 of Debian):
    /usr/bin/python3 tools/thin_sample_advice.py --bin build/bin --out build/thin-sample-advice
        [--jobs 3] [--only PATTERN]
PATTERN is a regular expression searched in the series' names.
"""
import os

for _var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import concurrent.futures  # noqa: E402
import csv  # noqa: E402
import re  # noqa: E402
import shutil  # noqa: E402
import subprocess  # noqa: E402
import sys  # noqa: E402
from pathlib import Path  # noqa: E402

TOOLS = Path(__file__).resolve().parent
REPO = TOOLS.parent
sys.path.insert(0, str(TOOLS))
from campaign_common import campaign_arguments  # noqa: E402
from scaled_fits import FACTORS, MODELS, scaled_file  # noqa: E402
from thin_sample_fits import SEARCHES, write_series  # noqa: E402

FIRST = 20000


def bayesian(lines, model, search):
    """The data file fitted by Bayesian inference with the model and search,
    every other item as written (record 4 in free format, as fit_outputs
    writes it)."""
    items = lines[3].split()
    items[0], items[1], items[3] = str(model), str(search), "1"
    return "\n".join(lines[:3] + [" " + " ".join(items)] + lines[4:]) + "\n"


def series(out, only):
    """name -> data file: thin_sample_fits' series, then the examples and the seeds."""
    fits, _ = write_series(out, only)
    paths = {f"{name}_{SEARCHES[search]}": path for name, search, path in fits}
    texts = {}
    for example in sorted((REPO / "data" / "Examples").glob("*.nvd")):
        lines = example.read_text().splitlines()
        for factor in [1.0] + FACTORS:
            for model, model_name in MODELS.items():
                for s, label in SEARCHES.items():
                    texts[f"{example.stem}_x{factor:g}_{model_name}_{label}"] = scaled_file(
                        lines, factor, model, s, 1, 0)
    for fixture in sorted((REPO / "tests" / "engine" / "data").glob("*.nvd")):
        lines = fixture.read_text().splitlines()
        if not lines[0].endswith(" 310"):
            continue
        for model, model_name in MODELS.items():
            for s, label in SEARCHES.items():
                texts[f"fixture_{fixture.stem}_{model_name}_{label}"] = bayesian(lines, model, s)
    for seed in sorted((REPO / "tests" / "fuzz" / "seeds").glob("*.nvd")):
        lines = seed.read_text().splitlines()
        for s, label in SEARCHES.items():
            texts[f"seed_{seed.stem}_{label}"] = scaled_file(lines, 1.0, int(lines[3].split()[0]),
                                                             s, 1, 0)
    for name, text in texts.items():
        if only and not re.search(only, name):
            continue
        paths[name] = out / "series" / f"{name}.nvd"
        paths[name].write_text(text if text.endswith("\n") else text + "\n")
    return paths


def fit(bin_dir, folder, samples):
    """One fit of folder/data.nvd: its status, message and errors."""
    run = subprocess.run([str(bin_dir / "fit_outputs"), "--one", "data.nvd", "1", "0", str(samples),
                          "0", "1"], cwd=folder, capture_output=True, text=True, timeout=7200)
    out = run.stdout
    result = {"samples": samples, "status": None, "message": run.stderr.strip()[-200:], "ess": None,
              "tail": None, "limit_error": None}
    if m := re.search(r"^status (-?\d+)$", out, re.M):
        result["status"] = int(m.group(1))
    if m := re.search(r"^message (.*)$", out, re.M):
        result["message"] = m.group(1).strip().replace("&", " ")
    if m := re.search(r"^sampling errors ess (\S+) tail (\S+)", out, re.M):
        result["ess"], result["tail"] = float(m.group(1)), float(m.group(2))
    if m := re.search(r"^result errors (\S+) (\S+) (\S+)$", out, re.M):
        result["limit_error"] = max(float(m.group(2)), float(m.group(3)))
    return result


def thin(result):
    return "effective sample" in result["message"]


def advised(result):
    m = re.search(r"Fit again with (\d+) parameter samples", result["message"])
    return int(m.group(1)) if m else None


def follow(bin_dir, out, name, path):
    folder = out / "fits" / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    shutil.copyfile(path, folder / "data.nvd")
    steps = [fit(bin_dir, folder, FIRST)]
    while thin(steps[-1]) and (advised(steps[-1]) or 0) > steps[-1]["samples"]:
        steps.append(fit(bin_dir, folder, advised(steps[-1])))
    return name, steps


def ending(result):
    if result["status"] == 1:
        return "failed"
    return "thin" if thin(result) else "mended"


def main():
    args, bin_dir, out = campaign_arguments(__doc__.splitlines()[0])
    paths = series(out, args.only)
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for future in concurrent.futures.as_completed(
                [pool.submit(follow, bin_dir, out, name, path) for name, path in paths.items()]):
            name, steps = future.result()
            results[name] = steps
    with open(out / "results.csv", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=["series", "step", "samples", "status", "ess", "tail",
                                               "limit_error", "message"])
        writer.writeheader()
        for name in sorted(results):
            for step, r in enumerate(results[name]):
                writer.writerow({"series": name, "step": step, **r})

    warned = {name: steps for name, steps in results.items() if thin(steps[0])}
    print(f"{len(results)} series; {len(warned)} warned of a thin sample at {FIRST} samples.\n")
    print("| series | effective size | tail shape | limits' error | advice | then |")
    print("|---|---|---|---|---|---|")
    mended, not_mended, other = [], [], []
    for name in sorted(warned, key=lambda n: warned[n][0]["limit_error"] or 0):
        steps = warned[name]
        first = steps[0]
        advice = advised(first) or ("a prior or another model" if "will not settle" in
                                    first["message"] else "none")
        then = ", ".join(f"{r['samples']}: {ending(r)}" for r in steps[1:]) or "-"
        print(f"| {name} | {first['ess']:.1f} | {first['tail']:.2f} | {first['limit_error']:.3g} | "
              f"{advice} | {then} |")
        if len(steps) == 1:
            other.append(first)
        else:
            (mended if ending(steps[-1]) == "mended" else not_mended).append(first)
    print()
    for label, fits in (("Mended by the advice", mended), ("Not", not_mended),
                        ("Advised no count", other)):
        if fits:
            errors = sorted(r["limit_error"] for r in fits)
            print(f"{label}: {len(fits)}, limits' errors {errors[0]:.3g} to {errors[-1]:.3g}.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
