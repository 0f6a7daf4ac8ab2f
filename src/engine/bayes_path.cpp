// The Bayesian path of RUNBAYESNIVRA.
#include <fstream>

#include "engine/bayes_results.h"
#include "engine/bayes_search.h"
#include "engine/run_paths.h"
#include "engine/ui_seam.h"
#include "textio/host_path.h"

namespace engine_run {

void runBayesianPath(const RunRequest& request, bool& reportDone, bool& samplingDone,
                     int& errorStatus, std::string& message) {
    std::ofstream report(textio::hostPath(request.reportFileName), std::ios::out | std::ios::trunc);
    if (!report) FATALQUIT("Cannot create report file " + textio::hostPath(request.reportFileName));
    // A fatal stop ends the process without closing the file: every record
    // goes to the file as it is written, so the report keeps what came before.
    report << std::unitbuf;
    MostProbableSearch search;
    if (searchMostProbableParameters(request.dataFileNameAsGiven, report, search, errorStatus,
                                     message))
        finishBayesianPath(request, report, search, reportDone, samplingDone, errorStatus, message);
    // A report that could not be written whole (a full disk) ends the run as a
    // report that cannot be created does: never as a success.
    if (!report) FATALQUIT("Cannot write report file " + textio::hostPath(request.reportFileName));
}

}  // namespace engine_run
