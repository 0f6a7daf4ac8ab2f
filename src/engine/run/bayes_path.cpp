// The Bayesian path of RUNBAYESNIVRA.
#include <optional>

#include "engine/analysis_data.h"
#include "engine/bayes_report.h"
#include "engine/bayes_results.h"
#include "engine/bayes_search.h"
#include "engine/lh_moments.h"
#include "engine/posterior.h"
#include "engine/posterior_state.h"
#include "engine/probability_models.h"
#include "engine/report_checks.h"
#include "engine/result_file.h"
#include "engine/run_paths.h"
#include "engine/sce_search.h"
#include "engine/search_setup.h"
#include "engine/ui_seam.h"
#include "textio/termination.h"

namespace engine_run {

void resetBayesianState() {
    NIVRACONMOD::resetSearchState();
    NIVRACONMOD::resetSceState();
    POSTERIORMOD::resetPosteriorState();
    BAYESREPORTMOD::resetReportState();
}

void resetRunState() {
    NIVRAINCMOD::resetAnalysisData();
    resetModelParameters();
    resetBayesianState();
    GEVLHMOMENTS::resetState();
}

void runBayesianPath(const RunRequest& request, bool& reportDone, bool& samplingDone,
                     int& errorStatus, std::string& message) {
    resetBayesianState();
    ResultFile report(request.reportFileName, ResultFile::AtFatalStop::Commit);
    if (!report.good()) FATALQUIT("Cannot create report file " + report.failureReason());
    startReportChecks();
    MostProbableSearch search;
    bool resultsWritten = false;
    std::optional<ResultFile> sampleFile;
    if (searchMostProbableParameters(request.dataFileNameAsGiven, report.stream(), search,
                                     errorStatus, message))
        resultsWritten = finishBayesianPath(request, report.stream(), search, reportDone,
                                            samplingDone, errorStatus, message, sampleFile);
    // The report takes its name on every return, holding what the run wrote (the
    // echo alone after a failed search). One that could not be written whole (a
    // full disk) ends the run as a report that cannot be created does: never as
    // a success. A run stopped before its results says why, the minimiser's
    // warnings included; results written without sampling say so themselves.
    if (!resultsWritten && errorStatus != 0) writeRunStopped(report.stream(), message);
    if (resultsWritten) closeRunWarnings(report.stream(), errorStatus, message);
    closeReportChecks(report.stream());
    const auto cannotWriteReport = [&] {
        FATALQUIT("Cannot write report file " + report.failureReason());
    };
    if (!report.finish()) cannotWriteReport();
    // The sample file, on the disk since sampling ended, takes its name just
    // before the report: a run stopped before then leaves the earlier sample
    // file with the earlier report, and a termination signal waits until both
    // have their names. One that cannot take its name fails the run, and the
    // earlier report stays too.
    bool reportCommitted = false;
    {
        const textio::HeldTermination held;
        if (sampleFile && !sampleFile->commit() && errorStatus <= 0) {
            errorStatus = 1;
            message = "Error writing " + sampleFile->failureReason();
            return;
        }
        reportCommitted = report.commit();
    }
    if (!reportCommitted) cannotWriteReport();
}

}  // namespace engine_run
