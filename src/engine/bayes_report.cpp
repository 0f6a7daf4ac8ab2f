/*
 * Writes the calibration report of a Bayesian fit to a text stream, in order: the search summary,
 * the zero-flow line, the posterior moments, the bounds of the fitted distribution, the quantile
 * table, the expected-quantile and expected-probability tables, and optionally Monte Carlo design
 * floods. REPORT is the entry point and reads analysisData, searchSetup and the posterior
 * covariance. It writes the quantiles, limits and design floods it computes back into
 * POSTERIORMOD's returnPeriodColumns, and it narrows the caller's hessianFlag. setParameterNames
 * must run before any parameter row is written, because parameterRowStart reads the names it
 * stores.
 */
#include "engine/bayes_report.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/importance_sampling.h"
#include "engine/log_posterior.h"
#include "engine/matrix_routines.h"
#include "engine/posterior.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/search_setup.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"
#include "engine/verbose_report_format.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"

namespace {

// The standard normal 95% point: the first-order limits are 90% limits.
constexpr double normal95 = 1.645;

using textio::fieldF;
using textio::fieldG;
using textio::fieldI;

// Called with no text, it writes a blank line.
void line(std::ostream& out, std::string_view text = {}) {
    out << text << '\n';
}

std::string dashes(int count) {
    return std::string(static_cast<std::size_t>(count), '-');
}

// Only model numbers 1 to 5 set names; any other number leaves the stored names as they were. Each
// name is padded to 30 characters so the following columns line up.
void setParameterNames(int model) {
    auto& names = BAYESREPORTMOD::ParameterNames;
    auto set = [&](int i, const char* name) { names[i] = textio::padTo(name, 30); };
    switch (model) {
        case 1:
            set(0, "Mean (loge flow)");
            set(1, "loge [Std dev (loge flow)]");
            break;
        case 2:
            set(0, "Mean (loge flow)");
            set(1, "loge [Std dev (loge flow)]");
            set(2, "Skew (loge flow)");
            break;
        case 3:
            set(0, "Location u");
            set(1, "loge (Scale a)");
            break;
        case 4:
            set(0, "Location u");
            set(1, "loge (Scale a)");
            set(2, "Shape k");
            break;
        case 5:
            set(0, "Scale a");
            set(1, "Shape k");
            set(2, "Thresh");
            break;
        default:
            break;
    }
}

// The label of parameter k (0-based): the zero-flow parameter, when modelled,
// is the last one and has no entry among the model's names.
std::string parameterName(int k, int npar) {
    // The zero-flow logit is the last parameter whenever searchSetup.zeroFlow is set, so it takes
    // the label before the model's own names are consulted.
    if (NIVRACONMOD::searchSetup.zeroFlow && k == npar - 1)
        return textio::padTo(BAYESREPORTMOD::kZeroFlowParameterName, 30);
    // An index of 3 or more that is not the zero-flow parameter gets a blank label of the same
    // width.
    return k < 3 ? BAYESREPORTMOD::ParameterNames[k] : std::string(30, ' ');
}

// I3, one blank, the name, then the tab to column 31.
std::string parameterRowStart(int k, int npar) {
    // Cut to 30 characters: for k = 0 this is "  1 " followed by the first 26 characters of the
    // name.
    return (fieldI(k + 1, 3) + " " + parameterName(k, npar)).substr(0, 30);
}

// The parameters are copied into a local array of npx entries, so GET_QUANTILE works on a copy and
// npar must not exceed npx.
double quantileAt(int npar, const double* theta, double p) {
    double v[CONSTANTSMOD::npx];
    std::copy(theta, theta + npar, v);
    double q = 0;
    GET_QUANTILE(npar, v, p, q);
    return q;
}

void writeSearch(std::ostream& out, bool searchSuccess, int npar, const double* mode,
                 const double* initial, int iterations, double minimumObjective,
                 int terminationCode) {
    const auto& data = NIVRAINCMOD::analysisData;
    // Method 2 also lists the search box from searchSetup, method 1 only names itself, and any
    // other value writes no algorithm heading.
    if (data.searchMethod == 2) {
        line(out);
        line(out, " >>> Fitting algorithm: Global probabilistic search");
        line(out);
        line(out, " Parameter   Lower bound   Upper bound");
        line(out, " " + dashes(37));
        for (int k = 0; k < npar; ++k)
            line(out, fieldI(k + 1, 10) + fieldF(NIVRACONMOD::searchSetup.lowerBound[k], 14, 5) +
                          fieldF(NIVRACONMOD::searchSetup.upperBound[k], 14, 5));
    } else if (data.searchMethod == 1) {
        line(out);
        line(out, " >>> Fitting algorithm: Quasi-Newton gradient search");
    }
    if (NIVRACONMOD::PenaltyFlag)
        line(out, " >>> PENALTIES were added to log-posterior density <<<");
    line(out);
    line(out, std::string(" Incremental error model: ") +
                  (data.logNormalErrorModel ? "Log-normal" : "Normal"));

    const std::string tableHead = " No Parameter                     Initial value";
    // No completed iteration means the starting point was infeasible. In that case the second
    // column holds whatever best value the search returned.
    if (iterations <= 0) {
        line(out);
        line(out, " Initial parameters were INFEASIBLE");
        line(out, " NO iterations were completed");
        line(out);
        line(out, tableHead + "    Best value obtained");
    } else if (searchSuccess && terminationCode < 3) {
        line(out);
        line(out, " Solution PROBABLY found in" + fieldI(iterations, 5) + " iterations");
        line(out);
        // minimumObjective is the minimised negative log-posterior, so it is negated for display.
        line(out, " Maximized log-posterior density = " + fieldG(-minimumObjective, 14, 6));
        line(out);
        line(out, tableHead + "    Most probable value");
    } else {
        line(out);
        line(out, " Solution NOT found in" + fieldI(iterations, 5) + " iterations");
        line(out);
        line(out, " Lowest log-posterior density obtained = " + fieldG(-minimumObjective, 14, 6));
        line(out);
        line(out, tableHead + "    Best value obtained");
    }
    line(out, " " + dashes(69));
    for (int k = 0; k < npar; ++k)
        line(out, parameterRowStart(k, npar) + fieldF(initial[k], 17, 5) + fieldF(mode[k], 23, 5));
}

// Design floods of the expected-probability distribution by plain Monte Carlo
// from the multinormal approximation (sampling level 4; the run sequence
// never asks for it). Each parameter vector is drawn with its normal
// deviates clamped to 3 standard deviations, and a flood is kept at a uniform
// probability above 0.5; the kept floods, ranked, give the design flood of
// each return period from 4 to a fifth of twice their number.
void writeMonteCarloDesignFloods(std::ostream& out, int npar, const double* mode, int sampleCount) {
    constexpr int ld = POSTERIORMOD::ld;
    auto& col = POSTERIORMOD::returnPeriodColumns;
    const auto& periods = CONSTANTSMOD::returnPeriods;
    // -1 marks every return period that gets no Monte Carlo design flood, including all of them
    // when the run is cancelled.
    col.designFlood.fill(-1.0);
    if (npar > ld) FATALQUIT("f-norm_gen/npx dimension overflow");
    double* curvature = POSTERIORMOD::posteriorApproximation.curvature.data();
    double sd[ld], factor[ld * ld];
    // The diagonal of the shared curvature array is taken as each parameter's scale and then
    // overwritten with 1. The Cholesky factor is therefore taken of the unit-diagonal matrix, and
    // the shared array stays changed after the call.
    for (int k = 0; k < npar; ++k) {
        sd[k] = curvature[k + k * ld];
        curvature[k + k * ld] = 1.0;
    }
    CHOLESKY(curvature, npar, factor, ld);
    const char* text = "/Computing expected prob distribution";
    int progress = engine_seam::progressNewBar;
    MESSAGE1(text, progress);
    bool cancelled = progress == engine_seam::progressCancelled;
    const int n = sampleCount;
    // Below 40 floods every stored flood is shown.
    const int pace = std::max(1, n / 40);
    std::vector<float> floods;
    floods.reserve(static_cast<std::size_t>(std::max(n, 0)));
    // Rejected draws do not count, so about 2n parameter vectors are drawn to store n floods.
    while (!cancelled && static_cast<int>(floods.size()) < n) {
        double z[ld], theta[ld];
        for (int k = 0; k < npar; ++k) {
            int fault = 0;
            z[k] = PPND(UNIRAN(), fault);
            if (fault != 0) FATALQUIT("f-znorm/fault in normal deviate");
        }
        for (int k = 0; k < npar; ++k) {
            double v = 0;
            // The lower-triangular factor, stored column-major with leading dimension ld,
            // correlates the independent deviates.
            for (int j = 0; j <= k; ++j) v += factor[k + j * ld] * z[j];
            // The clamp to ±3 applies to the correlated deviate before it is scaled by the
            // parameter's own scale.
            theta[k] = mode[k] + sd[k] * std::clamp(v, -3.0, 3.0);
        }
        const double u = UNIRAN();
        // Only probabilities above 0.5 are kept, so the m stored floods stand for the upper half
        // of about 2m draws; t = 2m below restores that count.
        if (!(u > 0.5)) continue;
        double q = 0;
        GET_QUANTILE(npar, theta, u, q);
        floods.push_back(static_cast<float>(q));
        const int stored = static_cast<int>(floods.size());
        if (stored % pace == 0) {
            progress = static_cast<int>(std::lround(100.0 * stored / n));
            MESSAGE1(text, progress);
            cancelled = progress == engine_seam::progressCancelled;
        }
    }
    if (!cancelled) {
        const int m = static_cast<int>(floods.size());
        REALSORT(floods.data(), nullptr, 0, m, 1);
        const int t = 2 * m;
        line(out);
        line(out, " AEP 1 in Y       APPROXIMATE");
        line(out, "               Expected prob flood");
        line(out, " " + dashes(34));
        for (int i = 0; i < POSTERIORMOD::periodCount; ++i) {
            const double y = periods[i];
            // Example: m = 1000 gives t = 2000, so periods from 4 to 400 are shown (t / 5 is
            // integer division). For y = 100 the rank is round(2001 / 100) = 20, so floods[19] is
            // used. The limit of 4 keeps the rank near m / 2 or below, inside the stored floods.
            if (!(y >= 4 && y <= t / 5)) continue;
            const long rank = std::lround((t + 1) / y);
            col.designFlood[i] = floods[static_cast<std::size_t>(rank - 1)];
            line(out, fieldF(y, 8, 1) + fieldF(col.designFlood[i], 26, 0));
        }
        line(out, " " + dashes(51));
        line(out, " Note: Accuracy of expected flood distribution depends");
        line(out, "       on adequacy of multinormal approximation for");
        line(out, "       the flood frequency parameters");
        line(out, "       AND on the number of Monte Carlo samples which was" + fieldI(n, 6) + ".");
    }
    // These probabilities are filled even when the run was cancelled.
    for (int i = 0; i < POSTERIORMOD::periodCount; ++i)
        col.ExpectedProbability[i] = 1.0 - 1.0 / periods[i];
}

}  // namespace

void REPORTBOUNDS(std::ostream& out, int /*npar*/, const double* theta) {
    switch (NIVRAINCMOD::analysisData.model) {
        // For log-Pearson III, alpha = 4/g² and beta = 2/(s·g), and the bound is exp(mean −
        // alpha/beta). Example: s = 0.5 and g = 0.5 give alpha = 16 and beta = 8, so the bound is
        // exp(mean − 2). The sign of beta follows the sign of the skew: positive skew gives a
        // lower bound, negative skew an upper bound.
        case 2: {
            const double s = EXPO(theta[1]);
            const double g = theta[2];
            const double alpha = 4.0 / (g * g);
            const double beta = 2.0 / (s * g);
            const double bound = EXPO(theta[0] - alpha / beta);
            if (beta > 0) {
                line(out);
                line(out, " Lower bound =" + fieldG(bound, 14, 6));
            } else if (beta < 0) {
                line(out);
                line(out, " Upper bound =" + fieldG(bound, 14, 6));
            }
            return;
        }
        // For the GEV the bound is u + a/k. Example: u = 100, a = e^θ1 = 20 and k = 0.2 give an
        // upper bound of 200. A negative k makes the same formula a lower bound, and k = 0 (the
        // Gumbel case) has no bound.
        case 4: {
            const double k = theta[2];
            if (k == 0) return;
            const double bound = theta[0] + EXPO(theta[1]) / k;
            line(out);
            line(out,
                 std::string(k > 0 ? " Upper bound =" : " Lower bound =") + fieldG(bound, 14, 6));
            return;
        }
        // For the generalised Pareto the parameters are ordered scale, shape, threshold. Only a
        // positive shape gives an upper bound, at threshold + scale/k.
        case 5: {
            const double k = theta[1];
            if (k > 0) {
                line(out);
                line(out, " Upper bound =" + fieldG(theta[2] + theta[0] / k, 14, 6));
            }
            return;
        }
        default:
            return;
    }
}

void REPORT(std::ostream& out, bool searchSuccess, int npar, const double* mode,
            const double* initial, int iterations, double minimumObjective, int terminationCode,
            bool& hessianFlag, int inversionStatus, const double* posteriorMean,
            double proposalScale, double mixtureWeight, bool skip, int samplingLevel,
            int sampleCount, bool expectedQuantileSwitch, bool samplingDone, double maxReturnPeriod,
            int& errorStatus, std::string& message) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int model = data.model;
    const bool verbose = VerboseReportFormat;
    const auto& periods = CONSTANTSMOD::returnPeriods;
    auto& col = POSTERIORMOD::returnPeriodColumns;
    const double* cov = POSTERIORMOD::posteriorApproximation.covariance.data();
    constexpr int ld = POSTERIORMOD::ld;

    // MESSAGE1 takes its progress argument by reference, so a named variable is needed even for a
    // text-only message.
    int textOnly = engine_seam::progressTextOnly;
    MESSAGE1("Writing to output file", textOnly);

    if (verbose) {
        line(out);
        line(out);
        line(out);
        line(out, " " + dashes(79));
        line(out, " Calibration Results");
        line(out);
        line(out, " Data file: " + textio::padTo(BAYESREPORTMOD::reportDataFileName, 60));
        line(out);
        line(out, " " + textio::padTo(data.title1, 70));
        line(out, " " + textio::padTo(data.title2, 70));
    }
    line(out);
    line(out, " Flood model: " +
                  textio::padTo(NIVRAMODELMOD::ProbabilityModelTable[model - 1].name, 30));
    setParameterNames(model);

    if (verbose) {
        writeSearch(out, searchSuccess, npar, mode, initial, iterations, minimumObjective,
                    terminationCode);
        // Model 2 (LP III) with a most probable |skew| above 2 sets errorStatus to −1 and a
        // message whose parts are separated by '&'.
        if (model == 2 && std::fabs(mode[2]) > 2.0) {
            line(out);
            line(out);
            line(out, " WARNING: The absolute value of skew exceeds 2");
            line(out, "           It is suggested not using the LP III");
            line(out, "           Try GEV or generalised Pareto instead");
            line(out);
            message =
                "WARNING&The absolute value of skew exceeds 2&It is suggested not using the LP III&"
                "Try GEV or generalised Pareto instead";
            errorStatus = -1;
        }
    }

    line(out);
    line(out, dashes(50));
    line(out, "Zero flow threshold: " + fieldG(data.zeroFlowThreshold, 12, 4));
    line(out, " Number of gauged flows at or below flow threshold =" + fieldI(data.zeroCount, 5));
    if (NIVRACONMOD::searchSetup.zeroFlow) {
        line(out, " Parameter" + fieldI(npar, 2) +
                      " = loge(P/(1-P)) where P is probability of flow <= flow threshold");
        // BINTRAN with flag 1 turns the logit back into a probability. Example: a mode of −2 gives
        // P ≈ 0.1192.
        line(out, "The most probable value of P is" + fieldF(BINTRAN(mode[npar - 1], 1), 10, 4));
    }

    // The moments table needs a Hessian that was both computed and inverted, sampling not skipped,
    // and sampling completed.
    if (hessianFlag && inversionStatus == 0 && !skip && samplingDone) {
        line(out);
        line(out);
        line(out, " Summary of Posterior Moments from Importance Sampling");
        line(out, " No Parameter                           Mean       Std dev  Correlation");
        line(out, " " + dashes(78));
        for (int k = 0; k < npar; ++k) {
            // The covariance is column-major with leading dimension ld. Each row shows the
            // correlations with the earlier parameters and ends with 1 on the diagonal.
            const double sdk = std::sqrt(cov[k + k * ld]);
            std::string row =
                parameterRowStart(k, npar) + fieldF(posteriorMean[k], 14, 5) + fieldF(sdk, 14, 5);
            for (int j = 0; j < k; ++j) {
                // A parameter the samples did not spread (all the weight on one
                // sample) has no correlation to show: 0.
                const double scale = std::sqrt(cov[k + k * ld] * cov[j + j * ld]);
                row += fieldF(scale > 0.0 ? cov[k + j * ld] / scale : 0.0, 7, 3);
            }
            row += fieldF(1.0, 7, 3);
            line(out, row);
        }
        line(out, dashes(78));
        line(out,
             " Note: Posterior expected parameters are the most accurate in the mean-squared-error "
             "sense.");
        line(out, "       They should be used in preference to the most probable parameters");
        line(out);
    } else if (hessianFlag && inversionStatus != 0) {
        line(out);
        line(out, " >>> Failed to invert Hessian of parameters");
        line(out, "     Cannot compute 90% quantile probability limits");
    } else if (!hessianFlag) {
        line(out);
        line(out, " >>> Failed to compute Hessian of parameters");
        line(out, "     Cannot compute quantile 90% probability limits");
    }

    // After sampling, the bounds and quantiles come from the posterior mean; otherwise they come
    // from the most probable parameters.
    const double* theta = samplingDone ? posteriorMean : mode;
    REPORTBOUNDS(out, npar, theta);

    // From here on, and for the caller, hessianFlag means the Hessian was computed and also
    // inverted.
    hessianFlag = hessianFlag && inversionStatus == 0;

    line(out);
    if (samplingDone) {
        line(out, BAYESREPORTMOD::kPosteriorQuantileHeader);
        line(out, "                quantile             probability limits");
        line(out, " " + dashes(87));
    } else {
        line(out, "  AEP  1 in Y    Most probable  Standard     APPROXIMATE 90% quantile");
        line(out, "                quantile          error       probability limits");
        line(out, " " + dashes(67));
    }

    for (int i = 0; i < POSTERIORMOD::periodCount; ++i) {
        const double y = periods[i];
        // p is the non-exceedance probability: y = 100 gives 0.99.
        const double p = 1.0 - 1.0 / y;
        const double q = quantileAt(npar, theta, p);
        col.quantile[i] = q;
        // Every quantile is stored, but a row is printed only for a positive quantile whose return
        // period is within maxReturnPeriod.
        const bool shown = q > 0 && y <= maxReturnPeriod;
        if (!hessianFlag) {
            if (shown) line(out, fieldF(y, 11, 3) + fieldF(q, 15, 0) + "        not available");
            continue;
        }
        double standardError = 0;
        // First-order limits: a central-difference gradient of the quantile, with step
        // max(smallestStep, 0.001·|mode|), gives the variance gᵀCg, and s is the quantile's
        // relative standard deviation. Example: q = 500 with a standard deviation of 100 gives s =
        // 0.2, limits 500·e^(∓0.329) ≈ 360 and 695, and a standard error of 100. After sampling,
        // the limits already held in returnPeriodColumns are printed as they stand.
        if (!samplingDone && q > 0) {
            double g[CONSTANTSMOD::npx];
            for (int k = 0; k < npar; ++k) {
                const double h = std::max(POSTERIORMOD::smallestStep, std::fabs(0.001 * mode[k]));
                double up[CONSTANTSMOD::npx], down[CONSTANTSMOD::npx];
                std::copy(mode, mode + npar, up);
                std::copy(mode, mode + npar, down);
                up[k] += h;
                down[k] -= h;
                g[k] = (quantileAt(npar, up, p) - quantileAt(npar, down, p)) / (2.0 * h);
            }
            double gcg = 0;
            for (int a = 0; a < npar; ++a)
                for (int b = 0; b < npar; ++b) gcg += g[a] * cov[a + b * ld] * g[b];
            const double s = std::sqrt(gcg) / q;
            col.LowerQuantileLimit[i] = EXPO(LOGE(q) - normal95 * s);
            col.UpperQuantileLimit[i] = EXPO(LOGE(q) + normal95 * s);
            standardError = q * s;
        }
        if (!shown) continue;
        const double lower = col.LowerQuantileLimit[i], upper = col.UpperQuantileLimit[i];
        if (samplingDone) {
            // A limit at or below −1e19 is printed as not computed instead of as a number.
            if (lower > -1e19 && upper > -1e19) {
                line(out, fieldF(y, 11, 3) + fieldF(q, 15, 2) + fieldF(lower, 15, 2) +
                              fieldF(upper, 15, 1) + fieldF(col.MeanLog10Quantile[i], 15, 4) +
                              fieldF(col.SdLog10Quantile[i], 15, 4));
            } else {
                line(out, fieldF(y, 11, 3) + fieldF(q, 15, 0) + "      " + "   Not computed");
            }
        } else if (upper < 1e8) {
            line(out, fieldF(y, 11, 3) + fieldF(q, 15, 2) + fieldF(standardError, 15, 2) +
                          fieldF(lower, 15, 2) + fieldF(upper, 15, 2));
        } else {
            line(out, fieldF(y, 10, 2) + fieldF(q, 15, 0) + fieldG(standardError, 15, 5) +
                          fieldF(lower, 15, 0) + fieldG(upper, 15, 5));
        }
    }
    if (!samplingDone && hessianFlag) {
        line(out, " " + dashes(67));
        line(out, " Note: Probability limits were computed using first-order theory and");
        line(out, "       assume the distribution of the T-year quantile is log-normal");
        line(out, "       They can be grossly in error");
    }

    // Sampling levels 1 and 2 write the sampling tables; level 4 is handled separately below.
    if (!skip && (samplingLevel == 1 || samplingLevel == 2)) {
        const auto sampleLines = [&](const char* title) {
            line(out);
            line(out);
            line(out, title);
            line(out, "          Monte Carlo samples =" + fieldI(sampleCount, 6));
            line(out, "          Probability weight  = " + fieldF(mixtureWeight, 5, 3));
            line(out, "          Scalng factor       =" + fieldF(proposalScale, 6, 3));
        };
        if (expectedQuantileSwitch) {
            sampleLines("   Expected Flood Quantiles based on:");
            line(out);
            line(out, "       AEP <------------Flood quantile------------->");
            line(out, "    1 in Y  Expected value  Standard error        CV");
            line(out, " " + dashes(51));
            for (int i = 0; i < POSTERIORMOD::periodCount; ++i) {
                // A return period of about 1 (p ≈ 0) is skipped in both tables.
                if (!(periods[i] > 1.00001)) continue;
                const double eq = col.ExpectedQuantile[i], err = col.ExpectedQuantileError[i];
                line(out, fieldF(periods[i], 10, 3) + fieldF(eq, 16, 2) + fieldF(err, 16, 2) +
                              fieldF(err / eq, 9, 5));
            }
            line(out, " " + dashes(50));
            line(out, " NOTE: For some kurtotic probability models the expected");
            line(out, "       value may not exist. In such cases the expected value");
            line(out, "       will not converge with increasing Monte Carlo sample size");
        }
        if (verbose) sampleLines("   Expected Probability Flood based on");
        line(out);
        line(out);
        line(out, BAYESREPORTMOD::kExpectedProbabilityHeader);
        line(out, "      magnitude    probability    1 in Y       90% limits");
        line(out, " " + dashes(59));
        // A probability of 1 has no finite return period; it prints as 1e10,
        // the value the upper limit has always had there.
        const auto returnPeriodOf = [](double probability) {
            return probability < 1.0 ? 1.0 / (1.0 - probability) : 1e10;
        };
        for (int i = 0; i < POSTERIORMOD::periodCount; ++i) {
            if (!(periods[i] > 1.00001)) continue;
            // The design flood of each shown period is replaced by the quantile at the posterior
            // mean before it is printed.
            col.designFlood[i] = col.QuantileAtPosteriorMean[i];
            const double pr = col.ExpectedProbability[i];
            // ProbabilityLimits[0] and [1] are the two probability limits, each shown as a return
            // period.
            const double y1 = returnPeriodOf(col.ProbabilityLimits[0][i]);
            const double y2 = returnPeriodOf(col.ProbabilityLimits[1][i]);
            if (periods[i] <= maxReturnPeriod && col.designFlood[i] >= 0) {
                line(out, fieldF(col.designFlood[i], 15, 2) + fieldF(pr, 15, 5) + " " +
                              fieldF(returnPeriodOf(pr), 9, 2) + " " + fieldF(y1, 9, 2) + " " +
                              fieldG(y2, 10, 2));
            }
        }
    }

    // Level 4 appends the Monte Carlo design floods after all the other tables.
    if (samplingLevel == 4) writeMonteCarloDesignFloods(out, npar, mode, sampleCount);

    // Four blank lines close the report section.
    for (int i = 0; i < 4; ++i) line(out);
}
