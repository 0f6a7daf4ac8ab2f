#!/usr/bin/python3
"""Measures the 90 % limits of the 1-in-100 flood that importance sampling
reports against an independent grid integration of the posterior
(tools/reference/posterior_grid.py), on made-up series like those where the
sample's weight lies in few draws: log-Pearson III with flows below a
positive zero-flow threshold, historical floods of known count (the flood as
a gauged flow and a censored record of the other years, below its threshold)
and of unknown count (a censored record with years above and below),
rating errors with a prior, GEV and generalised Pareto near their bounds,
some ordinary series, and the named cases: the GEV fuzz file
gev_line_search_cubic_overflow_2 (rating error and prior) and Santa Cruz as
generalised Pareto. Every series is fitted by both searches (B1
quasi-Newton, B2 global) as a batch fit of the program in BIN; the
integration of each series runs once and is kept in OUT/integrations/ (the
same for every build).

Writes OUT/results.csv and prints a table: series, search, how the fit
ended (result; result with values too wide, printed as asterisks; warning,
with its text; message; stop), the effective sample
size the report prints (a line with the words "effective sample size" and a
number) and the one of the sample file, (sum w)^2 / sum w^2, with the
largest weight's share, the 1-in-100 row (quantile at the posterior mean and
90 % limits) against the integration and the relative errors, then a
summary: the fits with a limit off by more than 10 % (beyond the
integration's own uncertainty; series whose integration is unsure by more
than 5 % are left out), their effective sizes, and which of them warn naming
the effective sample size, and the same by kind of series and search.

Usage (from the repository's top folder, after a build; SciPy 1.10 of Debian):
    /usr/bin/python3 tools/thin_sample_fits.py --bin build/bin --out build/thin-sample-fits
        [--jobs 3] [--only PATTERN]
PATTERN is a regular expression searched in the series' names. With more than
one job each fit runs in a copy of the program's run-time files under OUT
(every batch fit writes its sample file to Tools/ of its current folder);
at most 4 integrations run at once.
"""
import os

for _var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import concurrent.futures  # noqa: E402
import csv  # noqa: E402
import re  # noqa: E402
import sys  # noqa: E402
from pathlib import Path  # noqa: E402

import numpy as np  # noqa: E402

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
from campaign_common import (  # noqa: E402
    campaign_arguments, data_file, named_files, parse_report, run_integrations, series_table)
from scaled_fits import fit as batch_fit, run_time_copy, scaled_file  # noqa: E402

SEARCHES = {1: "B1", 2: "B2"}
OFF = 0.10  # a limit off by more than this counts
UNSURE = 0.05


# ------------------------------------------------------------------ series

def write_series(out, only):
    """Writes both searches' data files; returns [(series, search, path)] and
    {series: the search-1 file (for the integration)}."""
    folder = out / "series"
    folder.mkdir(parents=True, exist_ok=True)
    fits, first = [], {}
    texts = {}
    for name, (title, model, zero, flows, censored, groups, pm, prior) in series_table().items():
        for search in SEARCHES:
            texts[(name, search)] = data_file(title, name, model, search, zero, flows, censored, groups,
                                              pm, prior)
    for name, (path, model) in named_files().items():
        lines = path.read_text().splitlines()
        for search in SEARCHES:
            texts[(name, search)] = scaled_file(lines, 1.0, model or int(lines[3].split()[0]), search, 1,
                                                0)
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

def sample_file_summary(path):
    """Effective size (sum w)^2 / sum w^2 and the largest weight's share, from
    the sample file (first record n and count, then w and n parameters each)."""
    try:
        # an exponent of three digits is written without its E
        items = re.sub(r"(?<=\d)([-+]\d{3})(?=\s)", r"E\1", path.read_text()).split()
        n, count = int(items[0]), int(items[1])
        w = np.array(items[2:2 + (n + 1) * count], dtype=float).reshape(count, n + 1)[:, 0]
    except (OSError, ValueError, IndexError):
        return None, None
    total = w.sum()
    if not total > 0:
        return 0.0, None
    return float(total ** 2 / (w * w).sum()), float(w.max() / total)


def one_fit(folder, data, report):
    samples = folder / "Tools" / "nivra_Bayes_Pars.txt"
    if samples.exists():
        samples.unlink()
    status, err = batch_fit((folder, data, report))
    ess, share = sample_file_summary(samples)
    return {"status": status, "stderr": err, "sample_ess": ess, "largest_share": share}


def run_all_fits(bin_dir, out, fits, jobs):
    """Runs the fits, each folder one at a time; returns a result per fit."""
    reports = out / "reports"
    reports.mkdir(exist_ok=True)
    folders = [run_time_copy(bin_dir, out / f"program-{j}") for j in range(max(1, jobs))]
    results = [None] * len(fits)
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(folders)) as pool:
        free, pending, index = list(folders), {}, 0
        while index < len(fits) or pending:
            while free and index < len(fits):
                folder = free.pop()
                name, search, data = fits[index]
                report = reports / f"{name}_{SEARCHES[search]}_report.txt"
                pending[pool.submit(one_fit, folder, data, report)] = (index, folder, report)
                index += 1
            finished, _ = concurrent.futures.wait(pending, return_when="FIRST_COMPLETED")
            for future in finished:
                i, folder, report = pending.pop(future)
                results[i] = dict(future.result(), **parse_report(report))
                free.append(folder)
    return results


# ------------------------------------------------------------------ table

def ending(fit):
    if fit["status"] == 0:
        return "result"
    if fit["status"] == 1 and "printed as asterisks" in fit["stderr"]:
        return "result, too wide"
    if fit["status"] == 1 and fit.get("q100"):
        return "warning"
    if fit["status"] == 1:
        return "message"
    return f"stop ({fit['status']})"


def fmt(v, spec=".4g"):
    return "" if v is None else format(v, spec)


def main():
    args, bin_dir, out = campaign_arguments(__doc__.splitlines()[0])

    fits, first = write_series(out, args.only)
    fit_results = run_all_fits(bin_dir, out, fits, args.jobs)
    grids = run_integrations(out, first, args.jobs)

    rows = []
    for (name, search, _), fit in zip(fits, fit_results):
        grid = grids[name]
        ref = grid.get("q100")
        eng = fit.get("q100")
        errors = [None, None, None]
        if ref and eng:
            errors = [None if e is None else e / r - 1 for e, r in zip(eng, ref)]
        spread = grid.get("change_quantiles")
        if grid.get("mc") and ref:
            spread = max(spread or 0.0, max(abs(a / b - 1) for a, b in zip(grid["mc"]["q100"], ref)))
        warned_ess = any("effective sample" in w.lower() for w in fit.get("warnings", [])) or \
            "effective sample" in fit["stderr"].lower()
        rows.append({
            "series": name, "search": SEARCHES[search], "ended": ending(fit),
            "status": fit["status"], "report_ess": fit.get("report_ess"),
            "sample_ess": fit["sample_ess"], "largest_share": fit["largest_share"],
            "q100": eng[0] if eng else None, "lower": eng[1] if eng else None,
            "upper": eng[2] if eng else None,
            "grid_q100": ref[0] if ref else None, "grid_lower": ref[1] if ref else None,
            "grid_upper": ref[2] if ref else None,
            "err_q100": errors[0], "err_lower": errors[1], "err_upper": errors[2],
            "grid_change": grid.get("change_quantiles"), "grid_face": grid.get("face"),
            "grid_uncertainty": spread,
            "grid_failed": grid.get("failed", ""), "warned_ess": warned_ess,
            "first_order": fit.get("first_order", False),
            "warnings": " | ".join(fit.get("warnings", [])), "stderr": fit["stderr"],
        })
    with open(out / "results.csv", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)

    print("| series | search | ended | ESS report | ESS samples (largest w) | 1-in-100 fit | "
          "integration (its uncertainty) | error at mean, lower, upper |")
    print("|---|---|---|---|---|---|---|---|")
    for r in rows:
        fit_row = "" if r["q100"] is None else \
            f"{r['q100']:.4g} ({fmt(r['lower'])}-{fmt(r['upper'])})" + \
            (" first-order" if r["first_order"] else "")
        grid_row = r["grid_failed"][:40] if r["grid_failed"] else \
            f"{r['grid_q100']:.4g} ({r['grid_lower']:.4g}-{r['grid_upper']:.4g}) " \
            f"({fmt(r['grid_uncertainty'], '.1%')})"
        errs = ", ".join("" if e is None else f"{100 * e:+.1f}%" for e in
                         (r["err_q100"], r["err_lower"], r["err_upper"]))
        share = "" if r["largest_share"] is None else f" ({100 * r['largest_share']:.0f}%)"
        ended = r["ended"]
        if not ended.startswith("result"):
            ended += f": {r['warnings'] or r['stderr']}"[:70]
        print(f"| {r['series']} | {r['search']} | {ended} | {fmt(r['report_ess'], '.1f')} | "
              f"{fmt(r['sample_ess'], '.1f')}{share} | {fit_row} | {grid_row} | {errs} |")

    # A limit counts as off when its error exceeds OFF by more than the
    # integration's own uncertainty; integrations unsure by more than UNSURE are left out.
    compared = [r for r in rows if r["err_lower"] is not None and r["err_upper"] is not None
                and (r["grid_uncertainty"] or 0) <= UNSURE]
    unsettled = sorted({r["series"] for r in rows if (r["grid_uncertainty"] or 0) > UNSURE})
    off = [r for r in compared
           if max(abs(r["err_lower"]), abs(r["err_upper"])) - (r["grid_uncertainty"] or 0) > OFF]
    unwarned = [r for r in off if not r["warned_ess"]]
    print(f"\n{len(rows)} fits of {len(first)} series; {len(compared)} with limits to compare "
          f"against an integration settled within {100 * UNSURE:.0f} % "
          f"({sum(1 for r in rows if r['ended'].startswith('result'))} results, "
          f"{sum(1 for r in rows if r['ended'] == 'warning')} warnings, "
          f"{sum(1 for r in rows if r['ended'] == 'message')} messages, "
          f"{sum(1 for r in rows if r['ended'].startswith('stop'))} stops); "
          f"{sum(1 for g in grids.values() if 'failed' in g)} integrations failed.")
    if unsettled:
        print(f"Left out, the integration not settled within {100 * UNSURE:.0f} %: {', '.join(unsettled)}.")
    print(f"A limit off by more than {100 * OFF:.0f} % (beyond the integration's uncertainty): "
          f"{len(off)} fits; of these {len(unwarned)} "
          f"without a warning naming the effective sample size.")
    for r in sorted(off, key=lambda r: r["sample_ess"] or 0):
        print(f"  {r['series']} {r['search']}: effective size {fmt(r['sample_ess'], '.1f')} "
              f"(report {fmt(r['report_ess'], '.1f')}), lower {100 * r['err_lower']:+.1f}%, "
              f"upper {100 * r['err_upper']:+.1f}%{'' if r['warned_ess'] else ', no warning'}")
    print("\n| kind | search | fits compared | a limit off > 10 % | ESS of those | ESS of the others |")
    print("|---|---|---|---|---|---|")
    kinds = sorted({re.sub(r"_\d+$", "", r["series"]) for r in compared})
    for kind in kinds:
        for search in SEARCHES.values():
            these = [r for r in compared
                     if re.sub(r"_\d+$", "", r["series"]) == kind and r["search"] == search]
            if not these:
                continue
            bad = [r for r in these if r in off]
            span = lambda rs: "" if not rs else \
                f"{min(r['sample_ess'] or 0 for r in rs):.0f}-{max(r['sample_ess'] or 0 for r in rs):.0f}"
            print(f"| {kind} | {search} | {len(these)} | {len(bad)} | {span(bad)} | "
                  f"{span([r for r in these if r not in off])} |")
    within = [r["sample_ess"] for r in compared if r not in off and r["sample_ess"] is not None]
    if within:
        print(f"Within {100 * OFF:.0f} %: {len(within)} fits, effective sizes "
              f"{min(within):.1f} to {max(within):.1f}.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
