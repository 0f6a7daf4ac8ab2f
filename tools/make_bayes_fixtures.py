#!/usr/bin/python3
"""Writes the small data files of the Bayesian-fit tests, tests/engine/data/bayes_*.nvd,
in the version-310 layout of the data-file writer. The flows are drawn once from
the named distributions with a fixed seed and rounded; Port Pirie is the annual
maximum sea level series of R's evd package (Coles 2001, section 3.4.1); Big Sandy
River at Bruceton, TN (USGS 03606500) is the annual-peak series 1930-1973 with the
floods of 1897, 1919 and 1927 from the site's published flood history (no flood
above 18000 ft3/s in the other 37 years of 1890-1929), written with those 37 years
in several censored records that give one likelihood.
Run from the repository's top folder:  /usr/bin/python3 tools/make_bayes_fixtures.py
"""
import sys
from pathlib import Path

import numpy as np
from scipy import stats

sys.path.insert(0, str(Path(__file__).parent))
from campaign_common import (  # noqa: E402
    data_file, gev_rating_variants, ridge_kinds, series_table, with_one_group)

PORTPIRIE = [4.03, 3.83, 3.65, 3.88, 4.01, 4.08, 4.18, 3.8, 4.36, 3.96, 3.98, 4.69, 3.85, 3.96, 3.85,
             3.93, 3.75, 3.63, 3.57, 4.25, 3.97, 4.05, 4.24, 4.22, 3.73, 4.37, 4.06, 3.71, 3.96, 4.06,
             4.55, 3.79, 3.89, 4.11, 3.85, 3.86, 3.86, 4.21, 4.01, 4.11, 4.24, 3.96, 4.21, 3.74, 3.85,
             3.88, 3.66, 4.11, 3.71, 4.18, 3.9, 3.78, 3.91, 3.72, 4.0, 3.66, 3.62, 4.33, 4.55, 3.75,
             4.08, 3.9, 3.88, 3.94, 4.33]

BIG_SANDY = {
    1897: 25000, 1919: 21000, 1927: 18500,
    1930: 9100, 1931: 2060, 1932: 7820, 1933: 3220, 1934: 5580, 1935: 17000, 1936: 6740,
    1937: 13800, 1938: 4270, 1939: 5940, 1940: 1680, 1941: 1200, 1942: 10100, 1943: 3780,
    1944: 5340, 1945: 5630, 1946: 12000, 1947: 3980, 1948: 6130, 1949: 4740, 1950: 9880,
    1951: 5230, 1952: 4260, 1953: 5000, 1954: 3320, 1955: 5480, 1956: 11800, 1957: 5150,
    1958: 3350, 1959: 2400, 1960: 1460, 1961: 3770, 1962: 7480, 1963: 2740, 1964: 3100,
    1965: 7180, 1966: 1920, 1967: 9060, 1968: 3080, 1969: 2800, 1970: 4330, 1971: 5080,
    1972: 12000, 1973: 7640,
}

# The 37 years of 1890-1929 without a flood above 18000 ft3/s, as censored
# records (threshold, years above, years below): one record, the periods
# between the floods (1890-1896, 1898-1918, 1920-1926, 1928-1929), and those
# periods merged into three; then a layout with a second threshold.
BIG_SANDY_LAYOUTS = {
    "big_sandy_one_record.nvd": [(18000.0, 0, 37)],
    "big_sandy_three_records.nvd": [(18000.0, 0, 7), (18000.0, 0, 21), (18000.0, 0, 9)],
    "big_sandy_four_records.nvd": [(18000.0, 0, 7), (18000.0, 0, 21), (18000.0, 0, 7),
                                   (18000.0, 0, 2)],
    "big_sandy_two_thresholds.nvd": [(16000.0, 0, 20), (18000.0, 0, 17)],
}



def four_zeros_series():
    """34 flows: 30 drawn from a log-Pearson III (skew of ln q 0.8), four zeros."""
    rng = np.random.default_rng(2)
    y = stats.pearson3.rvs(0.8, loc=5.0, scale=0.6, size=30, random_state=rng)
    q = [float(f"{v:.4g}") for v in np.exp(y)] + [0.0] * 4
    rng.shuffle(q)
    return q


# Log-Pearson III series with zero flows (threshold 0) whose posterior mode lies
# on the support's wall: ten flows with one below zero; 34 flows with four
# zeros; Port Pirie with its 1959 value entered as 0.
LP3_WALL_SERIES = {
    "lp3_wall_ten_flows.nvd": [310.0, 420.0, 515.0, 260.0, 380.0, 700.0, 455.0, 290.0, 610.0, -5.0],
    "lp3_wall_four_zeros.nvd": four_zeros_series(),
    "lp3_wall_portpirie_zero.nvd": [0.0 if year == 1959 else q
                                    for year, q in enumerate(PORTPIRIE, start=1923)],
}
LP3_WALL_TITLES = {
    "lp3_wall_ten_flows.nvd": ("Ten flows, one below the zero threshold", 2000),
    "lp3_wall_four_zeros.nvd": ("34 flows, four of them zero", 1980),
    "lp3_wall_portpirie_zero.nvd": ("Port Pirie sea level with 1959 entered as 0", 1923),
}

# Log-Pearson III, quasi-Newton search, one rating-error group of CV 0.05: two
# flows above the zero-flow threshold of 10, both within the rating error of
# it, four below. At the largest error node every flow lies below the
# threshold, so the search takes the zero-flow probability to 1 in double
# precision (a logit of about 45). Found among made-up series of 5 to 12 flows
# like the 63-flow series that ran for ever.
ZERO_PROBABILITY_ONE = [10.1, 2.967, 10.42, 3.058, 3.214, 4.934]
# 25 log-Pearson III draws (m 3.0, s 1.4, g -0.6, NumPy seed 1112) to 4 digits,
# the zero-flow threshold 10.05 just above the seventh smallest: a sample of
# this fit reaches the gamma quantile within 1e-15 of p = 1.
LP3_ZERO_FLAT_TAIL = [23.53, 54.6, 49.24, 21.21, 45.93, 7.01, 4.873, 2.634, 19.53, 10.41, 25.38,
                      12.67, 10.62, 54.66, 10.05, 205.9, 13.52, 30.63, 4.798, 38.96, 8.385, 3.839,
                      67.35, 34.03, 14.27]

def series(values, first_year=1960, group_of=lambda q: 1, censor_of=lambda i: 0):
    return [(q, censor_of(i), first_year + i, group_of(q)) for i, q in enumerate(values)]


def main():
    out = Path("tests/engine/data")
    rng = np.random.default_rng(20240611)

    ln50 = np.round(np.exp(rng.normal(5.0, 0.6, 50)), 1)
    ln20 = ln50[:20]
    lp3 = np.round(np.exp(stats.pearson3.rvs(0.5, loc=4.0, scale=0.8, size=25, random_state=rng)), 1)
    lp3[[3, 11, 17]] = [0.0, 0.0, 0.5]
    gum = np.round(stats.gumbel_r.rvs(loc=200, scale=60, size=24, random_state=rng), 1)
    gev = np.round(stats.genextreme.rvs(0.1, loc=300, scale=90, size=30, random_state=rng), 1)
    gp = np.round(stats.genpareto.rvs(-0.1, loc=50, scale=40, size=22, random_state=rng), 1)
    ln_zero = np.round(np.exp(rng.normal(3.0, 1.0, 24)), 1)
    ln_zero[[2, 9]] = [0.0, 0.0]
    skewed = np.round(np.exp(stats.pearson3.rvs(3.0, loc=3.0, scale=1.0, size=40, random_state=rng)), 1)

    files = {
        # Log-normal, 50 flows, no prior: the closed-form test of importance sampling.
        "bayes_lognormal50.nvd": data_file(
            "Log-normal sample of 50 flows", "m = 5, s = 0.6 of ln q", 1, 1, 0.0, series(ln50)),
        "bayes_lognormal.nvd": data_file(
            "Log-normal sample of 20 flows", "No prior, no censoring", 1, 1, 0.0, series(ln20)),
        # Log-normal with two zero flows and a prior on (m, ln s).
        "bayes_lognormal_zero_prior.nvd": data_file(
            "Log-normal with zero flows", "Zero-flow threshold 1, prior on m and ln s", 1, 1, 1.0,
            series(ln_zero), prior_model=1, prior=(1, [3.0, 0.0], [1.0, 0.5], {(1, 0): 0.2})),
        # Log-Pearson III with zero flows (two zeros and a flow below the threshold).
        "bayes_lp3_zero.nvd": data_file(
            "Log-Pearson III with zero flows", "Zero-flow threshold 1", 2, 1, 1.0, series(lp3)),
        # Gumbel with two censored records and one censored gauged flow.
        "bayes_gumbel_censored.nvd": data_file(
            "Gumbel with censored records", "Two historical thresholds", 3, 1, 0.0,
            series(gum, censor_of=lambda i: 1 if i == 5 else 0),
            censored=[(450.0, 1, 30, 1), (600.0, 0, 40, 1)]),
        # GEV with one rating-error group and a prior.
        "bayes_gev_rating_prior.nvd": data_file(
            "GEV with a rating-error group", "CV 0.1 above 0, prior on the shape", 4, 1, 0.0,
            series(gev), groups=[(0.1, 0.0)], prior_model=4,
            prior=(4, [300.0, 4.5, 0.0], [1000.0, 10.0, 0.2], {})),
        # GEV with two rating-error groups and a censored record, global search.
        "bayes_gev_two_groups.nvd": data_file(
            "GEV with two rating-error groups", "Global search, one censored record", 4, 2, 0.0,
            series(gev, group_of=lambda q: 2 if q >= 400 else 1),
            censored=[(700.0, 0, 25, 2)], groups=[(0.05, 0.0), (0.2, 400.0)]),
        "bayes_gp.nvd": data_file(
            "Generalised Pareto", "Peaks over 50, global search", 5, 2, 0.0, series(gp)),
        # Log-Pearson III whose fitted skew of ln q exceeds 2.
        "bayes_lp3_skewed.nvd": data_file(
            "Log-Pearson III, strongly skewed", "Skew of ln q about 3, global search", 2, 2, 0.0,
            series(skewed)),
        "bayes_portpirie.nvd": data_file(
            "Port Pirie annual maximum sea level", "1923-1987, R package evd", 4, 1, 0.0,
            series(PORTPIRIE, first_year=1923)),
    }
    # Port Pirie as GEV with every level negated, one rating-error group of
    # CV 0.01: no flood of the fit is above zero, so the quantile table has no
    # row. Less 4 m: the floods up to about 1 in 2 are not above zero, the
    # rarer ones are.
    files["gev_all_negative.nvd"] = data_file(
        "Port Pirie sea level, every level negated", "One rating-error group of CV 0.01", 4, 1,
        0.0, series([-q for q in PORTPIRIE], first_year=1923), groups=[(0.01, 0.0)],
        units="m")
    files["gev_partly_negative.nvd"] = data_file(
        "Port Pirie sea level less 4 m", "Frequent floods below zero", 4, 1, 0.0,
        series([round(q - 4.0, 2) for q in PORTPIRIE], first_year=1923), units="m")
    files["lp3_zero_probability_one.nvd"] = data_file(
        "Six flows, four below the zero threshold", "Rating-error CV 0.05, quasi-Newton search",
        2, 1, 10.0, series(ZERO_PROBABILITY_ONE, first_year=1990), groups=[(0.05, 0.0)])
    files["lp3_zero_flat_tail.nvd"] = data_file(
        "Log-Pearson III, 25 flows, 7 at or below the zero threshold",
        "A sample reaches the gamma quantile's flat tail; quasi-Newton search",
        2, 1, 10.05, series(LP3_ZERO_FLAT_TAIL))
    # A GEV of 15 flows (shape -0.4 drawn, as tools/thin_sample_fits.py draws
    # gev_bound_4): a first sample large enough whose 1-in-100 limits carry a
    # Monte Carlo error of about 11 %, the program's thin-sample warning.
    thin = np.random.default_rng(604)
    thin_flows = [float(f"{v:.4g}") for v in
                  stats.genextreme.rvs(-0.4, loc=100, scale=30, size=15, random_state=thin)]
    files["gev_thin_limits.nvd"] = data_file(
        "GEV, shape -0.4, 15 flows", "Limits with a large Monte Carlo error; quasi-Newton search",
        4, 1, 0.0, series(thin_flows, first_year=1950))
    # Two series of the refined-sample campaign, as it writes them: the GEV fuzz
    # file with a rating error and a prior, one flow changed by 1.4 %, whose
    # first sample's weight lies in one draw (global search); log-Pearson III,
    # 158 flows, 54 at or below a positive zero-flow threshold, whose mean of
    # ln flow runs along a ridge to its soft range (quasi-Newton search).
    from scaled_fits import scaled_file
    variant = gev_rating_variants(1)["gev_rating_variant_0"]
    files["gev_rating_prior_collapsed.nvd"] = scaled_file(variant, 1.0, 4, 2, 1, 0)
    title, model, zero, flows, censored, groups, pm, prior = \
        series_table()["lp3_zero_158_0"]
    files["lp3_zero_ridge.nvd"] = data_file(title, "lp3_zero_158_0", model, 1, zero, flows,
                                            censored, groups, pm, prior)
    # Another series of that kind whose refining chains walk on along the
    # ridge, which the proposals reach through the chains' part.
    title, model, zero, flows, censored, groups, pm, prior = \
        series_table()["lp3_zero_158_11"]
    files["lp3_zero_ridge_reach.nvd"] = data_file(title, "lp3_zero_158_11", model, 1, zero,
                                                  flows, censored, groups, pm, prior)
    # Log-Pearson III, 50 flows, 10 at or below a positive zero-flow threshold,
    # the flows above it few and flat: the posterior runs on into the soft
    # range of the mean of ln flow (quasi-Newton search).
    title, model, zero, flows, censored, groups, pm, prior = \
        ridge_kinds()["lp3_soft_5"]
    files["lp3_soft_range.nvd"] = data_file(title, "lp3_soft_5", model, 1, zero, flows, censored,
                                            groups, pm, prior)
    # Log-Pearson III, negative skew, 58 flows, 8 at or below a positive
    # zero-flow threshold, three historical floods: taking the soft range of
    # the mean of ln flow out moves the 1-in-100 flood at the posterior mean
    # by about -12 %, the limits hardly (quasi-Newton search).
    title, model, zero, flows, censored, groups, pm, prior = \
        ridge_kinds()["lp3_negative_floods_6"]
    files["lp3_negative_floods.nvd"] = data_file(title, "lp3_negative_floods_6", model, 1, zero,
                                                 flows, censored, groups, pm, prior)
    # Log-Pearson III, 100 flows of sd 0.05 in ln q whose mean of ln flow is
    # the soft range's end, -5: half the posterior lies beyond it, every
    # penalty there below 0.01 (quasi-Newton search).
    edge = stats.pearson3.rvs(0.3, loc=0.0, scale=0.05, size=100,
                              random_state=np.random.default_rng(7))
    edge = [float(f"{v:.4g}") for v in np.exp(edge - edge.mean() - 5.0)]
    files["lp3_soft_range_edge.nvd"] = data_file(
        "Log-Pearson III, 100 flows, mean of ln flow -5", "The soft range's end at the mode", 2, 1,
        0.0, series(edge, first_year=1900))
    # Log-Pearson III, negative skew, 58 flows, 8 at or below a positive
    # zero-flow threshold, three historical floods (global search): ridges of
    # the mean of ln flow whose chains do not mix in four stages and walk on,
    # one refined in two rounds, one whose chains do not settle at 2000
    # samples.
    for name, fixture in [("lp3_negative_floods_4", "lp3_ridge_two_rounds.nvd"),
                          ("lp3_negative_floods_3", "lp3_ridge_unsettled.nvd")]:
        title, model, zero, flows, censored, groups, pm, prior = ridge_kinds()[name]
        files[fixture] = data_file(title, name, model, 2, zero, flows, censored, groups, pm,
                                   prior)
    # The same kind by quasi-Newton: chains that walk on to the twelfth stage
    # without mixing but whose pooled means no longer move.
    title, model, zero, flows, censored, groups, pm, prior = \
        ridge_kinds()["lp3_negative_floods_1"]
    files["lp3_ridge_settled.nvd"] = data_file(title, "lp3_negative_floods_1", model, 1, zero,
                                               flows, censored, groups, pm, prior)
    # A ridge whose far end the exploration chains do not reach (the stand-in
    # ridge_a_7016 of tools/ridge_streams.py: 126 flows, 22 at or below the
    # zero-flow threshold, two historical floods, global search), and one
    # that two rounds pool (ridge_b_6021: 158 flows, 34 at or below it,
    # quasi-Newton).
    import ridge_streams
    for name, fixture in [("ridge_a_7016", "lp3_ridge_traced.nvd"),
                          ("ridge_b_6021", "lp3_ridge_pooled.nvd")]:
        files[fixture] = ridge_streams.standin(*ridge_streams.STANDINS[name][0])
    # A GEV whose chains walk on by population steps without mixing (the
    # campaign's gev_bound_7: shape -0.3, 10 flows, global search).
    title, model, zero, flows, censored, groups, pm, prior = series_table()["gev_bound_7"]
    files["gev_walk_on.nvd"] = data_file(title, "gev_bound_7", model, 2, zero, flows, censored,
                                         groups, pm, prior)
    big_sandy = [(q, 0, year, 1) for year, q in sorted(BIG_SANDY.items())]
    for name, layout in BIG_SANDY_LAYOUTS.items():
        files[name] = data_file(
            "Big Sandy River at Bruceton, TN (USGS 03606500)",
            "Peaks 1930-73; floods of 1897, 1919, 1927; 37 years below 18000", 2, 2,
            0.0, big_sandy, censored=[(t, a, b, 1) for t, a, b in layout], units="ft^3/s")
    for name, flows in LP3_WALL_SERIES.items():
        title, first_year = LP3_WALL_TITLES[name]
        files[name] = data_file(title, "Log-Pearson III, zero threshold 0, global search", 2, 2,
                                0.0, series(flows, first_year=first_year))
    # Log-Pearson III, 45 flows of sd 0.1 in ln q, one group of CV 0.3: the
    # flows fix the multiplier to about 0.015 in ln e, the 11 nodes lie about
    # 0.28 apart there (a comb of the posterior).
    comb = np.exp(stats.pearson3.rvs(0.3, loc=4.0, scale=0.1, size=45,
                                     random_state=np.random.default_rng(5905)))
    files["rating_comb_lp3.nvd"] = data_file(
        "Log-Pearson III, 45 flows of sd 0.1 in ln q", "One rating-error group of CV 0.3", 2, 2,
        0.0, series([float(f"{v:.4g}") for v in comb], first_year=1970), groups=[(0.3, 0.0)])
    files["orestimba_rating_cv03.nvd"] = with_one_group("data/Examples/orestimba.nvd", 2, 2, 0.3)
    # Series of the rating-error campaign (tools/rating_error_fits.py), global
    # search: Orestimba with group 2 from its 80th percentile (the zero-flow
    # threshold in group 1's range), a generalised Pareto whose location meets
    # the smallest flow, and log-Pearson III with drought years below the
    # zero-flow threshold.
    import rating_error_fits
    table = rating_error_fits.series_table()
    for name, fixture in [("orestimba_two_lp3_p80", "orestimba_two_groups.nvd"),
                          ("gp_60_cv02", "gp_rating_cv02.nvd"),
                          ("lp3_drought_cv03", "lp3_drought_cv03.nvd")]:
        title, model, zero, flows, censored, groups, prior = table[name]
        files[fixture] = data_file(title, name, model, 2, zero, flows, censored, groups,
                                   units="ft^3/s" if name.startswith("orestimba") else "m^3/s")
    for name, text in files.items():
        (out / name).write_text(text)


if __name__ == "__main__":
    main()
