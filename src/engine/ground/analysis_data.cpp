/*
 * Holds the single engine-wide AnalysisData and resets it to defaults.
 */
#include "engine/analysis_data.h"

namespace NIVRAINCMOD {

AnalysisData analysisData;

void resetAnalysisData() {
    analysisData = AnalysisData{};
}

}  // namespace NIVRAINCMOD
