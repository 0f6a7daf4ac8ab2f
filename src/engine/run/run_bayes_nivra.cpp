#include "engine/run_bayes_nivra.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/nivra_file_names.h"
#include "engine/probability_models.h"
#include "engine/read_nivra_data.h"
#include "engine/report_checks.h"
#include "engine/run_paths.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"

namespace {

// Whether two written names open the same file once written: one file under
// two names (links included), or one place that a name's links lead to,
// whether or not a file is there yet.
bool sameFile(const std::string& writtenA, const std::string& writtenB) {
    namespace fs = std::filesystem;
    const fs::path a = textio::hostPath(writtenA), b = textio::hostPath(writtenB);
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const std::string targetA = textio::ReplacingFile::targetOf(a);
    return !targetA.empty() && targetA == textio::ReplacingFile::targetOf(b);
}

// An output written over the data file would destroy it, one written over the
// program's own files would leave a program that no longer starts, and a
// report and a sample file of one name would leave only one of them: refused
// before anything is written. Empty when the names are apart.
std::string clashingNames(const std::string& dataFileName, const engine_run::RunRequest& request) {
    const std::string report(textio::trimRight(request.reportFileName));
    const std::string sample(textio::trimRight(request.sampleFileName));
    if (sameFile(request.reportFileName, dataFileName))
        return "Report file is the data file: " + report;
    if (sameFile(request.sampleFileName, dataFileName))
        return "Sample file is the data file: " + sample;
    if (sameFile(request.reportFileName, request.sampleFileName))
        return "Report file and sample file are the same file: " + report;
    for (const std::string& own : NIVRAFILENAMES::ProgramFiles) {
        if (sameFile(request.reportFileName, own))
            return "Report file is the program's own file: " + report;
        if (sameFile(request.sampleFileName, own))
            return "Sample file is the program's own file: " + sample;
    }
    return {};
}

// A run that could not write its results must fail before it fits, leaving
// the earlier report and sample file as they were. Empty when both can be
// written.
std::string unwritableOutput(const engine_run::RunRequest& request) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"report", &request.reportFileName}, {"sample", &request.sampleFileName}};
    for (const auto& [what, name] : outputs) {
        if (textio::trimRight(*name).empty()) continue;
        const std::string path = textio::hostPath(*name);
        if (const int error = textio::ReplacingFile::checkWritable(path); error != 0)
            return std::string("Cannot write ") + what + " file " + path + ": " +
                   textio::systemReason(error);
    }
    return {};
}

}  // namespace

namespace engine_run {

RunRequest makeRunRequest(int inferenceMethod, const std::string& dataFileName,
                          double maxReturnPeriod, const std::optional<std::string>& reportFileName,
                          const std::optional<std::string>& sampleFileName,
                          const std::optional<int>& sampleCount) {
    const auto& defaults = NIVRAFILENAMES::EngineOutputFiles;
    const bool lh = inferenceMethod == NIVRAMODELMOD::InferenceMethod::LhMomentFit;
    RunRequest request;
    request.reportFileName =
        reportFileName.value_or(lh ? defaults.lhReportFile : defaults.bayesReportFile);
    request.sampleFileName =
        sampleFileName.value_or(lh ? defaults.lhSampleFile : defaults.bayesSampleFile);
    request.sampleCount = sampleCount.value_or(20000);
    request.sampleCountGiven = sampleCount.has_value();
    request.maxReturnPeriod = maxReturnPeriod;
    request.dataFileName = dataFileName.substr(0, 60);
    request.dataFileNameAsGiven = dataFileName;
    return request;
}

}  // namespace engine_run

void RUNBAYESNIVRA(const std::string& dataFileName, double maxReturnPeriod, int& errorStatus,
                   bool& reportDone, bool& samplingDone, std::string& message,
                   const std::optional<std::string>& reportFileName,
                   const std::optional<std::string>& sampleFileName,
                   const std::optional<int>& sampleCount) {
    GETCONSTANTS();
    engine_run::reseedRandomStream();
    // Every run starts from the state of a fresh program: nothing a previous
    // fit left in the module records can reach this one.
    NIVRAINCMOD::resetAnalysisData();
    resetModelParameters();
    engine_run::startReportChecks();
    errorStatus = 0;
    message = "OK";

    {
        std::ifstream dataFile;
        if (const int error =
                textio::openToRead(dataFile, textio::hostPath(dataFileName), std::ios::in);
            error != 0) {
            errorStatus = error;
            message = "Failed to open NIVRA file: " + std::string(textio::trimRight(dataFileName)) +
                      ": " + textio::systemReason(error);
            message.resize(std::min(message.size(), engine_run::kRunMessageLength));
            return;
        }
        READNIVRADATA(dataFile, errorStatus, message, dataFileName);
        if (errorStatus != 0) return;
    }

    const int inferenceMethod = NIVRAINCMOD::analysisData.inferenceMethod;
    const auto request = engine_run::makeRunRequest(inferenceMethod, dataFileName, maxReturnPeriod,
                                                    reportFileName, sampleFileName, sampleCount);
    std::string refusal = clashingNames(dataFileName, request);
    if (refusal.empty()) refusal = unwritableOutput(request);
    if (!refusal.empty()) {
        errorStatus = 1;
        message = std::move(refusal);
        message.resize(std::min(message.size(), engine_run::kRunMessageLength));
        return;
    }
    if (inferenceMethod == NIVRAMODELMOD::InferenceMethod::LhMomentFit) {
        engine_run::runLhMomentPath(request, errorStatus, message);
    } else {
        engine_run::runBayesianPath(request, reportDone, samplingDone, errorStatus, message);
    }
    message.resize(std::min(message.size(), engine_run::kRunMessageLength));
}
