#!/usr/bin/env python3
"""Writes the example data files data/Examples/*.nvd from the public USGS
annual-peak series (see data/Examples/README.md), in the layout the data-file
writer uses for version 310. Run from the repository's top folder:
    python3 tools/make_examples.py /work/shared/data
"""
import csv
import math
import sys
from pathlib import Path


def fmt_e(x, w, d):
    """Fortran Ew.d: "0.", d digits, "E", sign, two exponent digits."""
    if x == 0:
        body, e = "0" * d, 0
    else:
        e = math.floor(math.log10(abs(x))) + 1
        body = f"{abs(x) / 10**e:.{d}f}"
        if body.startswith("1."):  # rounding carried into the next decade
            e += 1
            body = f"{abs(x) / 10**e:.{d}f}"
        body = body[2:]
    exponent = f"E{'+' if e >= 0 else '-'}{abs(e):02d}"
    return (("-" if x < 0 else "") + "0." + body + exponent).rjust(w)


def fmt_i(v, w):
    return str(v).rjust(w)


def fmt_f(v, w, d):
    return f"{v:.{d}f}".rjust(w)


def default_priors():
    # A prior for every model, none of them used (prior model 0): means 1,
    # standard deviations 1e8, correlations 0.
    records = []
    for npar in (2, 3, 2, 3, 3):
        records.append("".join(fmt_e(1.0, 15, 7) for _ in range(npar)))
        for k in range(1, npar + 1):
            records.append("".join(fmt_e(v, 15, 7) for v in [0.0] * (k - 1) + [1e8]))
    return records


def data_file(title1, title2, model, zero_threshold, peaks, censored, search=2, inference=1, shift=0,
              cv=None):
    """A data file (version 310) of the gauged peaks [(year, flow)] and censored records
    [(threshold, first year, last year)]; cv, when given, is the coefficient of variation of
    one rating-error group (option 1) for every value."""
    group = [] if cv is None else [1]
    records = ["NIVRA data file" + fmt_i(310, 5), title1.ljust(70), title2.ljust(70)]
    records.append(fmt_i(model, 5) + fmt_i(search, 5) + fmt_e(zero_threshold, 15, 7) + fmt_i(inference, 5)
                   + fmt_i(shift, 5) + fmt_i(0, 5) + fmt_e(500.0, 15, 7))
    records += ["Peak flow".ljust(20), "ft^3/s".ljust(10)]
    records += [fmt_i(0, 5)] if cv is None else [fmt_i(1, 5), fmt_i(1, 5), fmt_e(cv, 14, 7)]
    records.append(fmt_i(len(peaks), 5))
    records += [fmt_e(flow, 14, 7) + "".join(fmt_i(v, 5) for v in group + [0, year]) for year, flow in peaks]
    records.append(fmt_i(len(censored), 5) + fmt_f(10, 7, 2) + fmt_f(0.5, 7, 2) + fmt_f(50, 7, 2) + fmt_i(0, 5)
                   + fmt_e(-1.0, 14, 6))
    # Years below the threshold only: the unrecorded years saw no flood above it.
    records += [fmt_e(threshold, 14, 7) + "".join(fmt_i(v, 12) for v in [0, last - first + 1, first, last] + group)
                for threshold, first, last in censored]
    records.append(fmt_i(0, 5))
    records += default_priors()
    return "\n".join(records) + "\n"


def peaks(path):
    with open(path, newline="") as f:
        return [(int(row["year"]), float(row["peak_cfs"])) for row in csv.DictReader(f)]


def main(source):
    out = Path("data/Examples")
    out.mkdir(parents=True, exist_ok=True)
    src = Path(source)
    (out / "backcreek.nvd").write_text(data_file(
        "Back Creek near Jones Springs, WV (USGS 01614000)",
        "Annual peaks 1929-2012; unrecorded years below 21000 ft3/s",
        2, 0.0, peaks(src / "backcreek_01614000.csv"),
        [(21000.0, 1932, 1935), (21000.0, 1937, 1938), (21000.0, 1976, 1992), (21000.0, 1999, 2003)]))
    (out / "orestimba.nvd").write_text(data_file(
        "Orestimba Creek near Newman, CA (USGS 11274500)",
        "Annual peaks 1932-2013; peaks at or below 10 ft3/s as zero flows",
        2, 10.0, peaks(src / "orestimba_11274500.csv"), []))
    (out / "santacruz.nvd").write_text(data_file(
        "Santa Cruz River near Lochiel, AZ (USGS 09480000)",
        "Annual peaks 1949-2013; no flood above 12000 ft3/s in 1927-1948",
        2, 0.0, peaks(src / "santacruz_09480000.csv"), [(12000.0, 1927, 1948)]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/work/shared/data")
