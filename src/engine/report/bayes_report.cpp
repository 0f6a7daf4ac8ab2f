/*
 * Writes the results part of the Bayesian calibration report to a stream. REPORT packs its
 * arguments into a ReportRequest and has computeReportTables derive every number first. That step
 * can clear hessianFlag, set errorStatus and message, and fill POSTERIORMOD::returnPeriodColumns.
 * writeResults then prints the sections in a fixed order, only formatting what the request and
 * tables hold, and calls engine_run::checkReportTable after each table. The data file name in the
 * header comes from a module-level string that resetReportState empties.
 */
#include "engine/bayes_report.h"

#include <cmath>
#include <string_view>

#include "bayes_report_tables.h"
#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/posterior_state.h"
#include "engine/report_checks.h"
#include "engine/safe_arithmetic.h"
#include "engine/ui_seam.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"

namespace BAYESREPORTMOD {

namespace {

// The only state kept between calls: the data file name that REPORT copies into each request.
struct ReportState {
    std::string reportDataFileName;
};
ReportState state;

}  // namespace

// A reference to the member of the one static state object. resetReportState assigns to that
// object rather than replacing it, so the reference stays valid and sees the emptied name.
std::string& reportDataFileName = state.reportDataFileName;

// After this the header prints the data file name as blanks padded to 60 columns.
void resetReportState() {
    state = ReportState{};
}

}  // namespace BAYESREPORTMOD

using BAYESREPORTMOD::detail::ReportRequest;
using BAYESREPORTMOD::detail::ReportRun;
using BAYESREPORTMOD::detail::ReportTables;
using NIVRAMODELMOD::ProbabilityModel;
using NIVRAMODELMOD::SearchMethod;

namespace {

using textio::fieldF;
using textio::fieldG;
using textio::fieldI;

// With the default empty text this writes a blank line; most sections use it for spacing.
void line(std::ostream& out, std::string_view text = {}) {
    out << text << '\n';
}

std::string dashes(int count) {
    return std::string(static_cast<std::size_t>(count), '-');
}

// The label of parameter k (0-based): the zero-flow parameter, when modelled,
// is the last one and has no entry among the model's names.
std::string parameterName(const ReportTables& t, int k, int npar) {
    // With a zero-flow parameter and npar = 4, k = 3 gets the zero-flow label, while k = 0..2 use
    // the model's names.
    if (t.run.zeroFlow && k == npar - 1)
        return textio::padTo(BAYESREPORTMOD::kZeroFlowParameterName, 30);
    // Indices 3 and up, other than the zero-flow one, get 30 blanks so the numeric columns still
    // line up.
    return k < 3 ? t.parameterNames[k] : std::string(30, ' ');
}

// I3, one blank, the name, then the tab to column 31.
std::string parameterRowStart(const ReportTables& t, int k, int npar) {
    // The 3-wide index, a blank and the 30-wide name make 34 characters, cut to 30. Only the first
    // 26 characters of a name show. For example, k = 0 gives "  1 Mean (loge flow)" padded to 30.
    return (fieldI(k + 1, 3) + " " + parameterName(t, k, npar)).substr(0, 30);
}

// The bound line of the fitted distribution of model at the parameters theta.
void writeBound(std::ostream& out, int model, const double* theta) {
    // Only log-Pearson III, GEV and generalised Pareto have a finite bound; every other model
    // prints nothing.
    switch (model) {
        // theta is mean, loge sd and skew of loge flow. alpha/beta reduces to 2s/g, so the sign of
        // the skew picks a lower or upper bound. For example, mean 5, theta[1] = 0 (s = 1) and g =
        // 0.5 give alpha = 16, beta = 4 and bound exp(1).
        case ProbabilityModel::LogPearson3: {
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
        // theta is location, loge scale and shape k. k = 0 has no bound. For example, u = 100,
        // scale 20 and k = 0.2 give an upper bound of 200; a negative k gives a lower bound.
        case ProbabilityModel::Gev: {
            const double k = theta[2];
            if (k == 0) return;
            const double bound = theta[0] + EXPO(theta[1]) / k;
            line(out);
            line(out,
                 std::string(k > 0 ? " Upper bound =" : " Lower bound =") + fieldG(bound, 14, 6));
            return;
        }
        // theta is scale a (not log-transformed here), shape k and threshold. Only k > 0 bounds
        // the flows from above. For example, a = 50, k = 0.5 and threshold 10 give 110.
        case ProbabilityModel::GeneralisedPareto: {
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

// The writer: every function below formats what the request and the tables
// hold and changes nothing.

void writeSearch(std::ostream& out, const ReportRequest& r, const ReportTables& t) {
    const ReportRun& run = t.run;
    const int npar = r.npar;
    // The search-box table appears only for the global search and reads the bounds that takeRun
    // copied from searchSetup; quasi-Newton prints just its name.
    if (run.searchMethod == SearchMethod::GlobalSearch) {
        line(out);
        line(out, " >>> Fitting algorithm: Global probabilistic search");
        line(out);
        line(out, " Parameter   Lower bound   Upper bound");
        line(out, " " + dashes(37));
        for (int k = 0; k < npar; ++k)
            line(out, fieldI(k + 1, 10) + fieldF(run.lowerBound[k], 14, 5) +
                          fieldF(run.upperBound[k], 14, 5));
        engine_run::checkReportTable("search bounds");
    } else if (run.searchMethod == SearchMethod::QuasiNewton) {
        line(out);
        line(out, " >>> Fitting algorithm: Quasi-Newton gradient search");
    }
    if (r.penalties) line(out, " >>> PENALTIES were added to log-posterior density <<<");
    line(out);
    line(out, std::string(" Incremental error model: ") +
                  (run.logNormalErrorModel ? "Log-normal" : "Normal"));

    // Which of three outcomes is reported depends on iterations and terminationCode. The objective
    // is minimised, so its negation is printed as the log-posterior density.
    const std::string tableHead = " No Parameter                     Initial value";
    // Zero or negative iterations mean the start was infeasible. That takes precedence over
    // searchSuccess.
    if (r.iterations <= 0) {
        line(out);
        line(out, " Initial parameters were INFEASIBLE");
        line(out, " NO iterations were completed");
        line(out);
        line(out, tableHead + "    Best value obtained");
    } else if (r.searchSuccess && r.terminationCode < 3) {
        line(out);
        line(out, " Solution PROBABLY found in" + fieldI(r.iterations, 5) + " iterations");
        line(out);
        line(out, " Maximized log-posterior density = " + fieldG(-r.minimumObjective, 14, 6));
        line(out);
        line(out, tableHead + "    Most probable value");
    } else {
        line(out);
        line(out, " Solution NOT found in" + fieldI(r.iterations, 5) + " iterations");
        line(out);
        line(out, " Lowest log-posterior density obtained = " + fieldG(-r.minimumObjective, 14, 6));
        line(out);
        line(out, tableHead + "    Best value obtained");
    }
    line(out, " " + dashes(69));
    // Each row shows the initial value beside the mode. mode and initial must each hold npar
    // values.
    for (int k = 0; k < npar; ++k)
        line(out, parameterRowStart(t, k, npar) + fieldF(r.initial[k], 17, 5) +
                      fieldF(r.mode[k], 23, 5));
    engine_run::checkReportTable("most probable parameters");
}

}  // namespace

// The npar argument is unused. The model comes from analysisData, the same source takeRun uses for
// the report's own bound line.
void REPORTBOUNDS(std::ostream& out, int /*npar*/, const double* theta) {
    writeBound(out, NIVRAINCMOD::analysisData.model, theta);
}

namespace {

// Titles and the data file name appear only in verbose format; the model name is written in either
// format.
void writeHeader(std::ostream& out, const ReportRequest& r, const ReportRun& run) {
    if (run.verbose) {
        line(out);
        line(out);
        line(out);
        line(out, " " + dashes(79));
        line(out, " Calibration Results");
        line(out);
        line(out, " Data file: " + textio::padTo(r.dataFileName, 60));
        line(out);
        line(out, " " + textio::padTo(run.title1, 70));
        line(out, " " + textio::padTo(run.title2, 70));
    }
    line(out);
    line(out, " Flood model: " + textio::padTo(run.modelName, 30));
}

void writeSkewWarning(std::ostream& out) {
    line(out);
    line(out);
    line(out, " WARNING: The absolute value of skew exceeds 2");
    line(out, "           It is suggested not using the LP III");
    line(out, "           Try GEV or generalised Pareto instead");
    line(out);
}

// When zero flows are modelled, the last parameter is the logit of P, and its mode is shown back
// as the most probable P through BINTRAN. This needs npar >= 1.
void writeZeroFlows(std::ostream& out, const ReportRequest& r, const ReportRun& run) {
    line(out);
    line(out, dashes(50));
    line(out, "Zero flow threshold: " + fieldG(run.zeroFlowThreshold, 12, 4));
    line(out, " Number of gauged flows at or below flow threshold =" + fieldI(run.zeroCount, 5));
    if (run.zeroFlow) {
        line(out, " Parameter" + fieldI(r.npar, 2) +
                      " = loge(P/(1-P)) where P is probability of flow <= flow threshold");
        line(out,
             "The most probable value of P is" + fieldF(BINTRAN(r.mode[r.npar - 1], 1), 10, 4));
    }
    engine_run::checkReportTable("zero flows");
}

// How many equally weighted draws the importance sample is worth, where its
// proposal came from, and why refining stopped when it was tried in vain.
void writeSamplingSummary(std::ostream& out, const POSTERIORMOD::SamplingSummary& summary,
                          int sampleCount) {
    // A Refined proposal reports passes - 1. A proposal value outside the three cases leaves the
    // text empty.
    std::string source;
    switch (summary.proposal) {
        case POSTERIORMOD::ProposalSource::Hessian:
            source = "the Hessian's";
            break;
        case POSTERIORMOD::ProposalSource::Conservative:
            source = "the bootstrap's (conservative)";
            break;
        case POSTERIORMOD::ProposalSource::Refined:
            source = "refitted to the sample," + fieldI(summary.passes - 1, 3) + " passes";
            break;
    }
    line(out, " Effective sample size" + fieldF(summary.effectiveSize, 10, 1) + " of" +
                  fieldI(sampleCount, 7) + " draws; proposal covariance: " + source);
    if (summary.modeMoved)
        line(out,
             " The most probable parameters were moved: a refined draw was far more probable "
             "than the search's, and the search went on from it.");
    // The stop reason is printed only when refining was tried; None adds no line.
    switch (summary.refiningStop) {
        case POSTERIORMOD::RefiningStop::None:
            break;
        case POSTERIORMOD::RefiningStop::NotPositiveDefinite:
            line(out,
                 " Refining the proposal was tried and stopped: the refitted covariance is not "
                 "positive definite.");
            break;
        case POSTERIORMOD::RefiningStop::PassFailed:
            line(out,
                 " Refining the proposal was tried and stopped: a refitted proposal gave 50 "
                 "draws in a row that the model cannot take.");
            break;
    }
}

// The posterior moments of the sample, or why there are no limits.
void writePosteriorMoments(std::ostream& out, const ReportRequest& r, const ReportTables& t) {
    const int npar = r.npar;
    // This is the same condition under which computeReportTables fills posteriorSd and
    // correlation, so the table never reads unfilled values. With a Hessian that inverted but with
    // skip set or no sampling, nothing is printed.
    if (t.hessianComputed && r.inversionStatus == 0 && !r.skip && r.samplingDone) {
        line(out);
        line(out);
        line(out, " Summary of Posterior Moments from Importance Sampling");
        line(out, " No Parameter                           Mean       Std dev  Correlation");
        line(out, " " + dashes(78));
        for (int k = 0; k < npar; ++k) {
            std::string row = parameterRowStart(t, k, npar) + fieldF(r.posteriorMean[k], 14, 5) +
                              fieldF(t.posteriorSd[k], 14, 5);
            // Only the lower triangle is printed, ending with the diagonal 1.000. Row k = 2, for
            // example, shows the correlations with parameters 1 and 2, then 1.000.
            for (int j = 0; j < k; ++j) row += fieldF(t.correlation[k][j], 7, 3);
            row += fieldF(1.0, 7, 3);
            line(out, row);
        }
        line(out, dashes(78));
        writeSamplingSummary(out, r.sample, r.sampleCount);
        engine_run::checkReportTable("Summary of Posterior Moments from Importance Sampling");
        line(out,
             " Note: Posterior expected parameters are the most accurate in the mean-squared-error "
             "sense.");
        line(out, "       They should be used in preference to the most probable parameters");
        line(out);
    } else if (t.hessianComputed && r.inversionStatus != 0) {
        line(out);
        line(out, " >>> Failed to invert Hessian of parameters");
        line(out, "     Cannot compute 90% quantile probability limits");
    } else if (!t.hessianComputed) {
        line(out);
        line(out, " >>> Failed to compute Hessian of parameters");
        line(out, "     Cannot compute quantile 90% probability limits");
    }
}

void writeQuantileTable(std::ostream& out, const ReportRequest& r, const ReportTables& t) {
    line(out);
    // The sampled and first-order tables have different headers and column sets, and the same
    // choice is repeated per row below.
    if (r.samplingDone) {
        line(out, BAYESREPORTMOD::kPosteriorQuantileHeader);
        line(out, "                quantile             probability limits");
        line(out, " " + dashes(87));
    } else {
        line(out, "  AEP  1 in Y    Most probable  Standard     APPROXIMATE 90% quantile");
        line(out, "                quantile          error       probability limits");
        line(out, " " + dashes(67));
    }

    // Counts only the rows actually printed, including "not available" rows, for
    // engine_run::noteQuantileRows.
    int rows = 0;
    for (int i = 0; i < POSTERIORMOD::periodCount; ++i) {
        const auto& row = t.quantileRows[i];
        const double y = row.period, q = row.quantile;
        // computeQuantileRows marks a row shown only when its quantile is positive and its period
        // is within maxReturnPeriod.
        if (!row.shown) continue;
        ++rows;
        // limitsAvailable holds only when the Hessian was computed and inverted. Otherwise each
        // shown row gives just the quantile.
        if (!t.limitsAvailable) {
            line(out, fieldF(y, 11, 3) + fieldF(q, 15, 0) + "        not available");
            continue;
        }
        const double lower = row.lower, upper = row.upper;
        const double standardError = row.standardError;
        if (r.samplingDone) {
            const double marker = POSTERIORMOD::limitOfNoPositiveQuantile;
            // Sampled limits print only when both exceed -1e19 and are not the paired marker for a
            // period with no positive quantile. Otherwise the row says Not computed.
            if (lower > -1e19 && upper > -1e19 && !(lower == -marker && upper == marker)) {
                line(out, fieldF(y, 11, 3) + fieldF(q, 15, 2) + fieldF(lower, 15, 2) +
                              fieldF(upper, 15, 1) + fieldF(row.meanLog10, 15, 4) +
                              fieldF(row.sdLog10, 15, 4));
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
    engine_run::checkReportTable("quantile table");
    engine_run::noteQuantileRows(rows);
    // The caveat belongs only to the first-order limits, so it is skipped when sampling was done
    // or no limits were available.
    if (!r.samplingDone && t.limitsAvailable) {
        line(out, " " + dashes(67));
        line(out, " Note: Probability limits were computed using first-order theory and");
        line(out, "       assume the distribution of the T-year quantile is log-normal");
        line(out, "       They can be grossly in error");
    }
}

// Shared by the expected-quantile and expected-probability sections; the title line is the only
// difference.
void writeSampleLines(std::ostream& out, const ReportRequest& r, const char* title) {
    line(out);
    line(out);
    line(out, title);
    line(out, "          Monte Carlo samples =" + fieldI(r.sampleCount, 6));
    line(out, "          Probability weight  = " + fieldF(r.mixtureWeight, 5, 3));
    line(out, "          Scalng factor       =" + fieldF(r.proposalScale, 6, 3));
    engine_run::checkReportTable("Monte Carlo samples");
}

// Rows exist only for periods above 1.00001 and only when expected quantiles were requested. The
// CV column is the standard error divided by the expected value.
void writeExpectedQuantiles(std::ostream& out, const ReportRequest& r, const ReportTables& t) {
    writeSampleLines(out, r, "   Expected Flood Quantiles based on:");
    line(out);
    line(out, "       AEP <------------Flood quantile------------->");
    line(out, "    1 in Y  Expected value  Standard error        CV");
    line(out, " " + dashes(51));
    for (const auto& row : t.expectedQuantiles)
        line(out, fieldF(row.period, 10, 3) + fieldF(row.expected, 16, 2) +
                      fieldF(row.standardError, 16, 2) + fieldF(row.cv, 9, 5));
    engine_run::checkReportTable("Expected Flood Quantiles");
    line(out, " " + dashes(50));
    line(out, " NOTE: For some kurtotic probability models the expected");
    line(out, "       value may not exist. In such cases the expected value");
    line(out, "       will not converge with increasing Monte Carlo sample size");
}

// Periods come from 1/(1 − probability). A probability of 1, or a limit of 1, prints as 1e10.
void writeExpectedProbabilities(std::ostream& out, const ReportTables& t) {
    line(out);
    line(out);
    line(out, BAYESREPORTMOD::kExpectedProbabilityHeader);
    line(out, "      magnitude    probability    1 in Y       90% limits");
    line(out, " " + dashes(59));
    for (const auto& row : t.expectedProbabilities)
        line(out, fieldF(row.flood, 15, 2) + fieldF(row.probability, 15, 5) + " " +
                      fieldF(row.period, 9, 2) + " " + fieldF(row.lowerPeriod, 9, 2) + " " +
                      fieldG(row.upperPeriod, 10, 2));
    engine_run::checkReportTable("expected probability table");
}

// Rows are periods from 4 up to a fifth of twice the number of ranked floods. A run with 1000
// floods, for example, reaches periods up to 400.
void writeDesignFloods(std::ostream& out, const ReportRequest& r, const ReportTables& t) {
    line(out);
    line(out, " AEP 1 in Y       APPROXIMATE");
    line(out, "               Expected prob flood");
    line(out, " " + dashes(34));
    for (const auto& row : t.designFloods)
        line(out, fieldF(row.period, 8, 1) + fieldF(row.flood, 26, 0));
    line(out, " " + dashes(51));
    line(out, " Note: Accuracy of expected flood distribution depends");
    line(out, "       on adequacy of multinormal approximation for");
    line(out, "       the flood frequency parameters");
    line(out, "       AND on the number of Monte Carlo samples which was" +
                  fieldI(r.sampleCount, 6) + ".");
    engine_run::checkReportTable("Expected prob flood");
}

// The section order fixes the report layout. The search details and the skew warning belong to
// verbose format only, and the bound line always follows the posterior moments.
void writeResults(std::ostream& out, const ReportRequest& r, const ReportTables& t) {
    writeHeader(out, r, t.run);
    if (t.run.verbose) {
        writeSearch(out, r, t);
        if (t.skewWarning) writeSkewWarning(out);
    }
    writeZeroFlows(out, r, t.run);
    writePosteriorMoments(out, r, t);
    writeBound(out, t.run.model, t.theta.data());
    engine_run::checkReportTable("distribution bound");
    writeQuantileTable(out, r, t);
    // This matches the condition under which computeReportTables built the expected rows, so the
    // tables printed here are never stale.
    if (!r.skip && (r.samplingLevel == 1 || r.samplingLevel == 2)) {
        if (r.expectedQuantileSwitch) writeExpectedQuantiles(out, r, t);
        if (t.run.verbose) writeSampleLines(out, r, "   Expected Probability Flood based on");
        writeExpectedProbabilities(out, t);
    }
    // When sampling was cancelled at the status line, designFloodsDrawn stays false and the table
    // is omitted.
    if (r.samplingLevel == 4 && t.designFloodsDrawn) writeDesignFloods(out, r, t);
    // The four blank lines close the results part.
    for (int i = 0; i < 4; ++i) line(out);
}

}  // namespace

// hessianFlag is read and rewritten: on return it is true only if it was true and inversionStatus
// is 0. errorStatus becomes -1 and message a warning only for a log-Pearson III fit in verbose
// format with |skew| above 2; otherwise both are left untouched.
void REPORT(std::ostream& out, bool searchSuccess, int npar, const double* mode,
            const double* initial, int iterations, double minimumObjective, int terminationCode,
            bool& hessianFlag, int inversionStatus, const double* posteriorMean,
            double proposalScale, double mixtureWeight, bool skip, int samplingLevel,
            int sampleCount, bool expectedQuantileSwitch, bool samplingDone, double maxReturnPeriod,
            int& errorStatus, std::string& message, bool penalties,
            const POSTERIORMOD::SamplingSummary& sample) {
    int textOnly = engine_seam::progressTextOnly;
    MESSAGE1("Writing to output file", textOnly);
    const ReportRequest request{searchSuccess,
                                npar,
                                mode,
                                initial,
                                iterations,
                                minimumObjective,
                                terminationCode,
                                inversionStatus,
                                posteriorMean,
                                proposalScale,
                                mixtureWeight,
                                skip,
                                samplingLevel,
                                sampleCount,
                                expectedQuantileSwitch,
                                samplingDone,
                                maxReturnPeriod,
                                BAYESREPORTMOD::reportDataFileName,
                                penalties,
                                sample};
    // All numbers are derived before any line is written, so every section reads one consistent
    // snapshot. This step also writes the shared return-period result columns.
    const ReportTables tables =
        BAYESREPORTMOD::detail::computeReportTables(request, hessianFlag, errorStatus, message);
    writeResults(out, request, tables);
}
