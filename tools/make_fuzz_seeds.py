#!/usr/bin/env python3
"""Writes the whole_fit fuzz seeds of tests/fuzz/seeds that hold data a
hydrologist has but the first seeds did not: the shipped examples in other
units (every flow, censored threshold and zero-flow threshold times a factor)
and series whose largest flows are tied. Run from the repository's top folder:
    python3 tools/make_fuzz_seeds.py
"""
from pathlib import Path

from make_examples import fmt_e, fmt_i

# Example, factor, model (1 log-normal, 2 log-Pearson III, 3 Gumbel, 4 GEV,
# 5 generalised Pareto), method: each example in each unit, every model and
# method more than once.
SCALED = [
    ("backcreek", 1e-3, 2, "lh"),
    ("backcreek", 700, 4, "bayes_global"),
    ("backcreek", 1e4, 4, "bayes_global"),
    ("backcreek", 3e4, 3, "lh"),
    ("orestimba", 1e-3, 1, "bayes_quasi_newton"),
    ("orestimba", 700, 2, "bayes_global"),
    ("orestimba", 1e4, 5, "lh"),
    ("orestimba", 3e4, 1, "bayes_quasi_newton"),
    ("santacruz", 1e-3, 5, "bayes_global"),
    ("santacruz", 700, 3, "bayes_quasi_newton"),
    ("santacruz", 1e4, 2, "lh"),
    ("santacruz", 3e4, 4, "bayes_quasi_newton"),
]

TEN_TIED = [100] * 5 + [90, 80, 70, 60, 50]
EIGHT_TIED = [100] * 8 + [50, 60]
# Name, flows, model, method, LH shift (-1 the best shift).
TIED = [
    ("tied_ten_gev_lh_shift4", TEN_TIED, 4, "lh", 4),
    ("tied_ten_gev_lh_best_shift", TEN_TIED, 4, "lh", -1),
    ("tied_eight_gev_lh_shift2", EIGHT_TIED, 4, "lh", 2),
    ("tied_eight_gev_lh_best_shift", EIGHT_TIED, 4, "lh", -1),
    ("tied_eight_gp_lh_shift2", EIGHT_TIED, 5, "lh", 2),
    ("tied_ten_gev_bayes_global", TEN_TIED, 4, "bayes_global", 0),
]

MODELS = {1: "lognormal", 2: "lp3", 3: "gumbel", 4: "gev", 5: "gp"}
# Method: search method, inference method.
METHODS = {"lh": (1, 2), "bayes_quasi_newton": (1, 1), "bayes_global": (2, 1)}


def rewrite(text, titles, model, method, shift=0, factor=1.0, flows=None):
    """An example data file (no rating errors) with other titles (None keeps
    one), model, method and shift, its flows and thresholds times factor, or
    its gauged flows replaced by flows (then with no censored records)."""
    lines = text.split("\n")
    for i, title in enumerate(titles):
        if title is not None:
            lines[1 + i] = title.ljust(70)
    search, inference = METHODS[method]
    settings = lines[3].split()
    assert lines[6].split() == ["0"], "rating-error groups are not rewritten"
    zero = float(settings[2]) * factor
    lines[3] = (fmt_i(model, 5) + fmt_i(search, 5) + fmt_e(zero, 15, 7) + fmt_i(inference, 5)
                + fmt_i(shift, 5) + settings[5].rjust(5) + fmt_e(float(settings[6]), 15, 7))
    count = int(lines[7])
    values = [line.split() for line in lines[8:8 + count]]
    censored_line = lines[8 + count]
    censored = [line.split() for line in lines[9 + count:9 + count + int(censored_line.split()[0])]]
    rest = lines[9 + count + len(censored):]
    if flows is not None:
        values = [[str(flow), "0", str(2001 + i)] for i, flow in enumerate(flows)]
        censored_line = "    0" + censored_line[5:]
        censored = []
    out = lines[:7] + [fmt_i(len(values), 5)]
    out += [fmt_e(float(v) * factor, 14, 7) + fmt_i(int(flag), 5) + fmt_i(int(year), 5)
            for v, flag, year in values]
    out.append(censored_line)
    out += [fmt_e(float(c[0]) * factor, 14, 7) + "".join(fmt_i(int(n), 12) for n in c[1:])
            for c in censored]
    return "\n".join(out + rest)


def main():
    examples = Path("data/Examples")
    seeds = Path("tests/fuzz/seeds")
    for example, factor, model, method in SCALED:
        text = (examples / f"{example}.nvd").read_text()
        name = f"scaled_{example}_x{factor:g}_{MODELS[model]}_{method}.nvd"
        title = f"Every flow and threshold times {factor:g}"
        (seeds / name).write_text(rewrite(text, (None, title), model, method, factor=factor))
    template = (examples / "backcreek.nvd").read_text()
    for name, flows, model, method, shift in TIED:
        titles = ("Fuzz seed: " + name.replace("_", " "), "Largest flows tied")
        (seeds / f"{name}.nvd").write_text(rewrite(template, titles, model, method, shift, flows=flows))


if __name__ == "__main__":
    main()
