// The LH-moment path of RUNBAYESNIVRA: the gauged flows, largest first, go to
// FITLHMOMENTS with the data set's shift and titles.
#include <span>

#include "engine/analysis_data.h"
#include "engine/lh_moments.h"
#include "engine/run_paths.h"

namespace engine_run {

void runLhMomentPath(const RunRequest& request, int& errorStatus, std::string& message) {
    GEVLHMOMENTS::resetState();
    const auto& data = NIVRAINCMOD::analysisData;
    // The fit takes the names in their fixed lengths of 300 and 1024 characters.
    const std::string reportName = request.reportFileName.substr(0, 300);
    const std::string sampleName = request.sampleFileName.substr(0, 1024);
    FITLHMOMENTS(data.model, std::span<const double>(data.gauged.data(), data.gaugedCount),
                 data.gaugedCount, data.lhShift, data.title1, data.title2, request.sampleCount,
                 reportName, sampleName, errorStatus, message);
}

}  // namespace engine_run
