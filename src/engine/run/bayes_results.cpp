#include "engine/bayes_results.h"

#include "engine/analysis_data.h"
#include "engine/bayes_report.h"
#include "engine/bayes_search.h"
#include "engine/sampling_warnings.h"
#include "engine/constants.h"
#include "engine/importance_sampling.h"
#include "engine/log_posterior.h"
#include "engine/posterior.h"
#include "engine/posterior_state.h"
#include "engine/report_checks.h"

namespace {

constexpr double kProposalScale = 2.5;
constexpr double kMixtureWeight = 0.75;
constexpr double kPeriodThreshold = 1.00001;
// A refined draw far more probable than the mode moves the mode at most this
// many times: each move is a search that ends more probable than the last.
constexpr int kMostModeMoves = 3;

}  // namespace

bool finishBayesianPath(const engine_run::RunRequest& request, std::ostream& report,
                        MostProbableSearch& search, bool& reportDone, bool& samplingDone,
                        int& errorStatus, std::string& message,
                        std::optional<engine_run::ResultFile>& sampleFile) {
    const int npar = search.npar;
    int parameterCounts[5];
    for (int m = 0; m < 5; ++m)
        parameterCounts[m] = NIVRAMODELMOD::ProbabilityModelTable[m].parameterCount;

    const std::string messageBefore = message;
    COVARIANCE(search.mostProbable.data(), npar, parameterCounts, errorStatus, message);
    // The report's penalties line tells of the last evaluation before it:
    // the approximation's, or after sampling the sample's last draw.
    bool penalties = NIVRACONMOD::PenaltyFlag;
    POSTERIORMOD::returnPeriodColumns.designFlood.fill(-1.0);

    int samplingLevel = 0;
    // A failed approximation reaches the report as a failed inversion, so that
    // it writes the failed-Hessian block instead of limits from a matrix the
    // failure left undefined.
    int inversionStatus = 0;
    std::string approximationFailure;
    if (errorStatus == 0) {
        const auto sample = [&] {
            samplingDone = true;
            // The sampling needs no smooth objective: a finer rating-error
            // rule may be summed by a coarser rule where the integrand is wide.
            GETEXPLIKE(request.sampleCount, search.mostProbable.data(), npar, kProposalScale,
                       kMixtureWeight, CONSTANTSMOD::returnPeriods.data(),
                       CONSTANTSMOD::ReturnPeriodCount, kPeriodThreshold, -search.minObjective,
                       request.sampleFileName, NIVRACONMOD::WindowedSums::CoarserWhereWide,
                       samplingDone, errorStatus, message, sampleFile);
        };
        sample();
        // The Hessian's approximation of a shape model whose sample collapsed
        // (a mode on a constraint, where curvature misleads): the
        // conservative covariance gets its chance before the fit gives up.
        if (errorStatus != 0 && POSTERIORMOD::sampleCollapsed() &&
            !POSTERIORMOD::posteriorApproximation.conservative &&
            POSTERIORMOD::hasShapeParameter(NIVRAINCMOD::analysisData.model)) {
            const std::string collapsedMessage = message;
            if (POSTERIORMOD::takeConservativeCovariance(search.mostProbable.data(), npar,
                                                         parameterCounts)) {
                errorStatus = 0;
                message = POSTERIORMOD::kBootstrapWarning;
                sample();
            } else {
                message = collapsedMessage;
            }
        }
        // A refined draw far more probable than the search's mode (a weight
        // above 1e30): the search goes on from it, and the sampling from the
        // mode it then finds; the fit fails with the weight's message only
        // where that search ends no more probable, or the approximation at its
        // mode fails.
        bool modeMoved = false;
        for (int move = 0; errorStatus != 0 && move < kMostModeMoves; ++move) {
            const auto& draw = POSTERIORMOD::moreProbableDraw();
            if (!draw) break;
            MostProbableSearch moved = search;
            if (!continueSearchFrom(draw->data(), moved)) break;
            int status = 0;
            std::string approximated = messageBefore;
            COVARIANCE(moved.mostProbable.data(), npar, parameterCounts, status, approximated);
            if (status != 0) break;
            search = moved;
            modeMoved = true;
            errorStatus = 0;
            message = approximated;
            sample();
        }
        if (errorStatus != 0) return false;
        POSTERIORMOD::samplingSummary.modeMoved = modeMoved;
        penalties = POSTERIORMOD::samplingSummary.lastDrawPenalised;
        samplingLevel = 2;
        // Results sampled about a mode a soft range pulled say so; results
        // at the starting values, after a failed approximation, are not.
        if (!warnOfSoftRanges(search)) {
            const std::string moved = softRangeMoveWarning(POSTERIORMOD::samplingSummary);
            if (!moved.empty()) engine_run::addRunWarning(moved);
        }
        const std::string thin = thinSampleWarning(POSTERIORMOD::samplingSummary,
                                                   request.sampleCount, request.sampleCountGiven);
        if (!thin.empty()) engine_run::addRunWarning(thin);
        const std::string unsettled = unsettledChainsWarning(
            POSTERIORMOD::samplingSummary, request.sampleCount, request.sampleCountGiven);
        if (!unsettled.empty()) engine_run::addRunWarning(unsettled);
    } else {
        samplingDone = false;
        inversionStatus = errorStatus;
        approximationFailure = message;
        search.mostProbable = search.firstStart;
    }

    reportDone = true;
    bool hessianFlag = reportDone;
    BAYESREPORTMOD::reportDataFileName = request.dataFileName;
    REPORT(report, search.success, npar, search.mostProbable.data(), search.secondStart.data(),
           search.iterations, search.minObjective, search.terminationCode, hessianFlag,
           inversionStatus, POSTERIORMOD::PosteriorMean.data(), kProposalScale, kMixtureWeight,
           false, samplingLevel, request.sampleCount, false, samplingDone, request.maxReturnPeriod,
           errorStatus, message, penalties, POSTERIORMOD::samplingSummary);
    if (samplingLevel == 0) {
        // The results stand at the first starting vector as the search left
        // it, not at the most probable parameters: the report says so, with
        // the approximation's reason, whatever status the report itself set.
        const char* resultsAt =
            NIVRAINCMOD::analysisData.searchMethod == NIVRAMODELMOD::SearchMethod::QuasiNewton
                ? "the search's last accepted point"
                : "the starting values";
        engine_run::writeRunStoppedBeforeSampling(report, resultsAt, approximationFailure);
    }
    return true;
}
