// The LH-moment fit from start to end, and its report file.
//
// Data sheet
//   Log Normal and Log Pearson III work on log10 flows throughout; only the
//   quantile table converts back. Other models use h = 0; GEV uses the
//   nominated shift 0..4 or, for any other value, the shift scan.
//   Report: titles, shift line, ranked-flow table (Cunnane plotting
//   probabilities), LH-moment table, fit results with bootstrap statistics,
//   the quantile table at 19 return periods with 95 % bootstrap limits. The
//   quantile table's header and row layout are read back by the Front end.
//   Failures: a sample the method cannot fit returns status 1 before any file
//   is written (fitRefusal: a log model with a flow at or below zero, all
//   flows equal, too few flows for the shift, the largest flows equal, an LH
//   skewness no model of the kind has, for the best shift no shift from 0 to
//   4 that can be fitted; and fewer than 2 replicates), and so
//   does an output file that cannot be opened; a bootstrap whose replicates
//   spread too little to be correlated (the Gumbel, GEV and generalised
//   Pareto fitted to flows below about 1e-160) returns status 1 with the
//   report so far and the text of flows too small to be fitted
//   (tiny_flows.h), and one whose storage cannot be had returns status 1
//   with the report so far and kNoReplicateStorage; the method's internal
//   failures are fatal with their "f-" texts.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/constants.h"
#include "engine/lh_moments.h"
#include "engine/lh_numeric.h"
#include "engine/random_numbers.h"
#include "engine/report_checks.h"
#include "engine/result_file.h"
#include "engine/shared_work.h"
#include "engine/tiny_flows.h"
#include "engine/ui_seam.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "textio/termination.h"

using NIVRAMODELMOD::ProbabilityModel;

namespace GEVLHMOMENTS {

ModuleState state;

void resetState() {
    state = ModuleState{};
}

const std::array<double, LhReturnPeriodCount> lhReturnPeriods = {
    1.01,  1.1,   1.25,  1.5,    1.75,   2.0,    5.0,     10.0,    20.0,   50.0,
    100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0, 50000.0};

namespace {

struct ModelReportText {
    const char* title;
    const char* names[3];
};

const ModelReportText reportText[5] = {
    {"Log normal Fit Results", {"     mean", "    sigma", ""}},
    {"Log Pearson 3 Fit Results", {"     mean", "    sigma", "     skew"}},
    {"Gumbel Fit Results", {"      tau", "        a", ""}},
    {"GEV Fit Results", {"      tau", "        a", "        k"}},
    {"Generalised Pareto Fit Results", {"      tau", "     beta", "        k"}},
};

}  // namespace

namespace {

// "0", "0 or 1", "0, 1 or 2".
std::string shiftList(const std::vector<int>& shifts) {
    std::string text;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        if (i > 0) text += i + 1 == shifts.size() ? " or " : ", ";
        text += std::to_string(shifts[i]);
    }
    return text;
}

std::string fixed3(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// The estimator of the model at shift h on the ascending sample; false when
// it cannot fit, with the LH skewness it met in t3.
bool estimatorFits(int model, int h, std::span<const double> sorted, int n, double& t3) {
    LhMoments lh{};
    LhParameters params{};
    int status = 0;
    std::string message;
    ESTLHMOM(sorted.data(), n, h, lh, status, message);
    if (status != 0) return false;
    t3 = lh[1] > 0.0 ? lh[2] / lh[1] : 0.0;
    GETMODELPAR(model, h, lh, params, status);
    return status == 0;
}

}  // namespace

int flowsNeeded(int model, int shift) {
    if (model != ProbabilityModel::Gev) return 4;
    return (shift >= 0 && shift <= 4 ? shift : 4) + 4;
}

std::optional<std::string> fitRefusal(int model, int shift, std::span<const double> flows, int n,
                                      std::span<double> sorted) {
    const bool logModel = NIVRAMODELMOD::isLogModel(model);
    if (logModel &&
        std::any_of(flows.begin(), flows.begin() + n, [](double q) { return q <= 0.0; }))
        return "LH moments: Log Normal and Log Pearson III need every gauged flow to be above "
               "zero.&Exclude the flows at or below zero (mark them X on the page \"Observed "
               "values\"), or choose another model or Bayesian inference, which takes zero "
               "flows (page \"General\").";
    for (int i = 0; i < n; ++i) sorted[i] = logModel ? std::log10(flows[i]) : flows[i];
    HEAPSORT(sorted.data(), n);
    if (n >= 2 && sorted[0] == sorted[n - 1])
        return "LH moments: all gauged flows are equal, so no model can be fitted";

    const std::string count = std::to_string(n);
    if (n < 4) return "LH moments need at least 4 gauged flows, and there are " + count;
    // The GEV's shift scan fits shifts 0 to 4; every other fit one shift.
    const bool scan = model == ProbabilityModel::Gev && (shift < 0 || shift > 4);
    const int top = flowsNeeded(model, shift) - 4;
    const std::string most = std::to_string(n - 4);
    if (n < top + 4) {
        if (scan)
            return "LH moments: the best shift is chosen from shifts 0 to 4, which needs at least "
                   "8 gauged flows, and there are " +
                   count + ": choose a shift of at most " + most + " in place of Best";
        return "LH moments of shift " + std::to_string(top) + " need at least " +
               std::to_string(top + 4) + " gauged flows, and there are " + count +
               ": choose a shift of at most " + most;
    }
    // LH moments of shift h weigh the h + 2 largest of every h + 2 flows: with
    // n - h or more of the flows equal to the largest, the second moment is 0.
    const int equal =
        static_cast<int>(std::count(sorted.begin(), sorted.begin() + n, sorted[n - 1]));
    if (scan) {
        // The scan passes over the shifts it cannot fit and chooses among the
        // others: only when none of them can be fitted is there no best shift.
        // The flows are not all equal, so shift 0 has spread: its skewness is
        // what fits no GEV.
        double skewOfShift0 = 0.0;
        for (int h = 0; h <= 4; ++h) {
            double t3 = 0.0;
            if (equal < n - h && estimatorFits(model, h, sorted, n, t3)) return std::nullopt;
            if (h == 0) skewOfShift0 = t3;
        }
        return "LH moments: the best shift cannot be chosen, as no shift from 0 to 4 fits a GEV "
               "(the LH skewness of shift 0 is " +
               fixed3(skewOfShift0) + "): choose another model";
    }
    if (equal >= n - top) {
        const std::string largest = std::to_string(equal);
        const std::string below = std::to_string(n - equal - 1);
        return "LH moments of shift " + std::to_string(top) + " cannot be estimated, as the " +
               largest + " largest gauged flows are equal: choose a shift of at most " + below;
    }
    // Every flow but the largest equal: the L skewness is 1 exactly (in
    // rounding, a little either side), which no generalised Pareto has.
    if (model == ProbabilityModel::GeneralisedPareto &&
        std::count(sorted.begin(), sorted.begin() + n, sorted[0]) == n - 1)
        return "LH moments: all gauged flows but the largest are equal, so the L skewness is 1, "
               "which no Generalised Pareto has: choose another model";
    // Every other fit is of the one shift.
    const int h = top;
    double t3 = 0.0;
    if (estimatorFits(model, h, sorted, n, t3)) return std::nullopt;
    const std::string name(textio::trimRight(NIVRAMODELMOD::ProbabilityModelTable[model - 1].name));
    if (model != ProbabilityModel::Gev)
        return "LH moments: the L skewness of the " + std::string(logModel ? "log " : "") +
               "flows, " + fixed3(t3) + ", fits no " + name + ": choose another model";
    std::vector<int> fitting;
    for (int k = 0; k <= std::min(4, n - 4); ++k) {
        double other = 0.0;
        if (equal < n - k && estimatorFits(model, k, sorted, n, other)) fitting.push_back(k);
    }
    const std::string what =
        "the LH skewness of shift " + std::to_string(h) + ", " + fixed3(t3) + ", fits no GEV";
    const std::string change =
        fitting.empty() ? "choose another model" : "choose shift " + shiftList(fitting);
    return "LH moments: " + what + ": " + change;
}

std::optional<std::string> fitRefusal(int model, int shift, std::span<const double> flows) {
    const int n = static_cast<int>(flows.size());
    std::vector<double> sorted(flows.size());
    return fitRefusal(model, shift, flows, n, sorted);
}

namespace {

// The moments and parameters of the sample into state: L moments for every
// model but the GEV, LH moments of the nominated shift for it, or of the
// shift the scan chooses. Returns the line's text; state.shift the shift.
const char* fitMoments(std::span<double> sorted, int n, int model, int shift) {
    int h = 0;
    const char* shiftText = "Nominated L momemt shift =";
    int stepStatus = 0;
    std::string stepMessage;
    if (model != ProbabilityModel::Gev) {
        ESTLHMOM(sorted.data(), n, 0, state.moments, stepStatus, stepMessage);
        if (stepStatus != 0) FATALQUIT("f-LMomentFit/Failed to estimate L moments");
        GETMODELPAR(model, 0, state.moments, state.parameters, stepStatus);
        if (stepStatus != 0)
            FATALQUIT("f-getModelPar/Failed to get model parameters from L moments");
    } else if (shift >= 0 && shift <= 4) {
        h = shift;
        ESTLHMOM(sorted.data(), n, h, state.moments, stepStatus, stepMessage);
        if (stepStatus != 0) FATALQUIT("f-LMomentFit/Failed to estimate LH moments for GEV");
        GETGEVPAR(h, state.moments, state.parameters[0], state.parameters[1], state.parameters[2],
                  stepStatus);
        if (stepStatus != 0)
            FATALQUIT("f-getModelPar/Failed to get model parameters from L moments");
    } else {
        // A shift that cannot be fitted is passed over; fitRefusal has made
        // sure that one can.
        std::array<bool, 5> fitted{};
        for (int s = 0; s < 5; ++s)
            fitted[s] = detail::scanShift(sorted.data(), n, s, stepStatus, stepMessage);
        h = detail::chooseShift(state.scanZ, fitted);
        if (h < 0) FATALQUIT("f-LMomentFit/Failed to estimate optimized LH moments for GEV");
        state.moments = state.scanMoments[h];
        state.parameters = state.scanParameters[h];
        shiftText = "Optimized L moment shift =";
    }
    state.shift = h;
    return shiftText;
}

// The ranked flows with their plotting positions (into probability) and the
// sample's moments.
void writeRankedFlows(std::ostream& out, std::span<const double> sorted,
                      std::span<double> probability, int n) {
    textio::writeRecord(out, "(/,A,/,58('-'))",
                        {"Rank    Ranked flow   AEP 1 in yrs  Gumbel reduced variate"});
    for (int i = 1; i <= n; ++i) {
        probability[i - 1] = 1.0 - (i - 0.4) / (n + 0.2);
        const double gumbel = std::log(-std::log(1.0 - probability[i - 1]));
        textio::writeRecord(out, "(I4,F15.2,F15.3,F24.2)",
                            {i, sorted[i - 1], probability[i - 1], gumbel});
    }
    engine_run::checkReportTable("ranked flows");
    textio::writeRecord(out, "(/,A)", {" L moment     Value"});
    textio::writeRecord(out, "(A)", {"-------------------"});
    for (int r = 1; r <= 4; ++r) textio::writeRecord(out, "(I9,F10.3)", {r, state.moments[r - 1]});
    engine_run::checkReportTable("L moments");
}

// The bootstrap's means, standard deviations and correlations of the
// parameters.
struct ParameterSpread {
    std::array<double, 3> mean{}, sd{};
    std::array<std::array<double, 3>, 3> corr{};
};

// The fitted parameters beside the bootstrap's spread.
void writeParameters(std::ostream& out, int model, const ParameterSpread& spread) {
    const int npar = NIVRAMODELMOD::ProbabilityModelTable[model - 1].parameterCount;
    const auto& [mean, sd, corr] = spread;
    const ModelReportText& text = reportText[model - 1];
    textio::writeRecord(out, "(/,/,A,/,A,/,70('-'))",
                        {text.title, "Parameter        LH      Mean   Std dev   Correlation"});
    for (int i = 0; i < npar; ++i) {
        std::vector<textio::Item> items = {text.names[i], state.parameters[i], mean[i], sd[i]};
        for (int k = 0; k <= i; ++k) items.emplace_back(corr[i][k]);
        textio::writeRecord(out, "(A,3F10.3,2X,3F7.3)", std::span<const textio::Item>(items));
    }
    engine_run::checkReportTable("parameters");
}

// The quantile table with its 90 % limits; status and message are the last
// period's.
void writeQuantiles(std::ostream& out, int model, bool logModel, int& status,
                    std::string& message) {
    textio::writeRecord(out, "(/,/,A,/,62('-'))", {kLhQuantileHeader});
    // Each period's limits rank every replicate: they are worked out on the
    // engine's threads first. A period whose work met a fatal stop is worked
    // out again below, where one thread would have stopped on it.
    std::array<int, LhReturnPeriodCount> limitStatus{};
    std::array<std::string, LhReturnPeriodCount> limitMessage;
    auto limitsOf = [&](int r) {
        GETCLIMITS(0.05, 1.0 - 1.0 / lhReturnPeriods[r], model, state.parameters, state.quantile[r],
                   state.lower[r], state.upper[r], limitStatus[r], limitMessage[r]);
    };
    const int stopped =
        engine::detail::shareItems(LhReturnPeriodCount, 1, engine::detail::sharedWorkThreads(),
                                   [&](int r, int) { limitsOf(r); });
    for (int r = 0; r < LhReturnPeriodCount; ++r) {
        const double y = lhReturnPeriods[r];
        const double p = 1.0 - 1.0 / y;
        if (r == stopped) limitsOf(r);
        status = limitStatus[r];
        message = limitMessage[r];
        double q = state.quantile[r], lower = state.lower[r], upper = state.upper[r];
        if (logModel) {
            // A wild bootstrapped skew can put a log10 quantile past 308: held
            // at 1e100, as the flood quantiles of the Bayesian fit are.
            const auto flow = [](double log10Flow) {
                return std::pow(10.0, std::min(log10Flow, 100.0));
            };
            q = flow(q);
            lower = flow(lower);
            upper = flow(upper);
        }
        textio::writeRecord(out, "(F8.2,3F10.1,F24.2)",
                            {y, q, lower, upper, std::log(-std::log(p))});
    }
    engine_run::checkReportTable("quantiles");
}

}  // namespace

void LMOMENTFIT(int n, std::span<const double> flows, int model, int shift, int replicateCount,
                std::string_view title1, std::string_view title2, std::string_view reportFileName,
                std::string_view sampleFileName, std::span<double> sorted,
                std::span<double> probability, int& status, std::string& message) {
    status = 0;
    message = "OK";
    if (!NIVRAMODELMOD::isProbabilityModel(model)) FATALQUIT("f-getModelPar/Unexpected model");
    const bool logModel = NIVRAMODELMOD::isLogModel(model);
    if (auto refusal = fitRefusal(model, shift, flows, n, sorted)) {
        status = 1;
        message = std::move(*refusal);
        return;
    }

    engine_run::ResultFile report(reportFileName, engine_run::ResultFile::AtFatalStop::Commit);
    if (!report.good()) {
        status = 1;
        message = "Failed to open LH report file " + report.path() + ": " +
                  textio::systemReason(report.error() != 0 ? report.error() : EIO);
        return;
    }
    std::ostream& out = report.stream();
    engine_run::startReportChecks();
    // The titles come first: a fatal stop in the fit commits them.
    textio::writeRecord(out, "(A,A)", {"Title: ", textio::padTo(title1, 70)});
    textio::writeRecord(out, "(A,A)", {"       ", textio::padTo(title2, 70)});
    const char* shiftText = fitMoments(sorted, n, model, shift);
    textio::writeRecord(out, "(A,I2)", {shiftText, state.shift});
    engine_run::checkReportTable("L moment shift");
    writeRankedFlows(out, sorted, probability, n);

    // The report so far, as after any failure, saying why it stops there.
    const auto stopHere = [&] {
        engine_run::writeRunStopped(out, message);
        engine_run::closeReportChecks(out);
        (void)report.commit();
    };
    std::optional<engine_run::ResultFile> sampleFile;
    // The replicates and the limits' work arrays are the fit's large storage:
    // one that cannot be had ends the run with its report so far, as a failed
    // sampling of the Bayesian fit does, instead of ending the program.
    try {
        BOOTSTRAP(n, state.shift, replicateCount, model, state.parameters, sampleFileName, status,
                  message, sampleFile);
        if (status != 0) {
            stopHere();
            return;
        }
        ParameterSpread spread;
        GETPARCOV(model, spread.mean, spread.sd, spread.corr, status, message);
        if (status != 0) {
            // Only flows far smaller than any site records leave the
            // replicates no spread to correlate.
            if (status == 2) {
                const auto [smallest, largest] =
                    std::minmax_element(flows.begin(), flows.begin() + n);
                message = engine::flowsTooSmallText("LH moments: the", *smallest, *largest);
            }
            status = 1;
            stopHere();
            return;
        }
        writeParameters(out, model, spread);
        writeQuantiles(out, model, logModel, status, message);
    } catch (const std::bad_alloc&) {
        sampleFile.reset();
        std::vector<double>().swap(state.replicates);
        state.haveReplicates = false;
        status = 1;
        message = kNoReplicateStorage;
        engine_run::noteShortOfMemory();
        stopHere();
        return;
    }

    engine_run::closeReportChecks(out);
    // The sample file, on the disk since the bootstrap, takes its name just
    // before the report, once the report is on the disk too: a run stopped
    // or failed before then leaves the earlier sample file with the earlier
    // report, and a termination signal waits until both have their names.
    const bool reportWhole = report.finish();
    bool written = false;
    {
        const textio::HeldTermination held;
        if (reportWhole && sampleFile && !sampleFile->commit()) {
            status = 1;
            message = "Failed to write LH sample file " + sampleFile->failureReason();
            return;
        }
        written = reportWhole && report.commit();
    }
    state.replicates.clear();
    state.replicates.shrink_to_fit();
    state.haveReplicates = false;
    // A report that could not be written whole (a full disk) is no success.
    if (!written) {
        status = 1;
        message = "Failed to write LH report file " + report.path() + ": " +
                  textio::systemReason(report.error() != 0 ? report.error() : EIO);
        return;
    }
    status = 0;
    message = "OK";
}

}  // namespace GEVLHMOMENTS

void FITLHMOMENTS(int model, std::span<const double> flows, int n, int shift,
                  std::string_view title1, std::string_view title2, int replicateCount,
                  std::string_view reportFileName, std::string_view sampleFileName, int& status,
                  std::string& message) {
    // One replicate leaves no spread to measure and none leaves no rank for a
    // limit: refused before anything is written.
    if (replicateCount < 2) {
        status = 1;
        message = "At least 2 bootstrap replicates are needed";
        return;
    }
    std::vector<double> sorted(std::max(n, 0)), probability(std::max(n, 0));
    GEVLHMOMENTS::LMOMENTFIT(n, flows, model, shift, replicateCount, title1, title2, reportFileName,
                             sampleFileName, sorted, probability, status, message);
}
